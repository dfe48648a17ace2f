/*
 * Turns display settings into a ready device: it picks back-buffer and depth formats, creates the
 * device, sets its default states and sizes the two batches. The Create overloads that take a
 * presenter build a graphics system and funnel into the one that takes a system, which does the
 * work. That one begins with Release, so a repeated set-up starts from empty fields, and whatever
 * a failed attempt leaves behind is dropped by the next Release.
 */
#include "host/GraphicsSetup.h"

#include "device/SoftwareDevice.h"
#include "device/gl/GlDevice.h"

namespace vt {

Format ChooseBackBufferFormat(const DisplaySettings& settings, const DisplayMode& desktop) {
  if (settings.windowed && !settings.backBufferAsAsked) return desktop.format;
  return settings.bitsPerPixel == 32 ? Format::X8R8G8B8 : Format::R5G6B5;
}

// The probe always names the 32-bit adapter format, whatever the desktop's.
Format ChooseDepthFormat(GraphicsSystem& system, Format backBufferFormat) {
  // D24S8 is used only when the probe succeeds and the back buffer is not 16-bit: bitsPerPixel 16
  // in full screen gives R5G6B5 and so D16, even where D24S8 is available.
  if (Failed(system.CheckDeviceFormat(Format::X8R8G8B8, Usage::DepthStencil, Format::D24S8))) return Format::D16;
  if (backBufferFormat == Format::R5G6B5) return Format::D16;
  return Format::D24S8;
}

DeviceResult GraphicsSetup::Create(Presenter& presenter, const DisplaySettings& settings) {
  return Create(new SoftwareGraphicsSystem(&presenter), settings);
}

DeviceResult GraphicsSetup::Create(Presenter& presenter, const DisplaySettings& settings, DeviceKind kind,
                                   std::string& error) {
  // The software path leaves `error` untouched, so only a GL failure fills it.
  if (kind == DeviceKind::Software) return Create(presenter, settings);
  std::unique_ptr<GlContext> context = CreateHeadlessGlContext(error);
  if (!context) return DeviceResult::Fail;
  auto* system = new GlGraphicsSystem(std::move(context), &presenter);
  system->AddRef();  // set-up takes one reference; this one reads the reason
  DeviceResult result = Create(system, settings);
  if (Failed(result)) error = system->error.empty() ? "the GL device refused the output's settings" : system->error;
  system->Release();
  return result;
}

DeviceResult GraphicsSetup::Create(GraphicsSystem* system, const DisplaySettings& settings) {
  Release();
  if (system == nullptr) return DeviceResult::Fail;
  // Stored before the first call that can fail, so the reference taken over is given back by
  // Release on every later path.
  system_ = system;
  DisplayMode desktop;
  if (Failed(system->GetAdapterDisplayMode(desktop))) return DeviceResult::Fail;

  // The device's own window rules (client size, the desktop's format) or the full-screen ones.
  const bool windowRules = settings.windowed && !settings.backBufferAsAsked;
  PresentParameters parameters;
  parameters.windowed = windowRules;
  // With window rules the size is passed as zero, and the real one is read back from the render
  // target below. A window with backBufferAsAsked takes the other branch: 1024 x 768 is requested
  // as such, with windowed false.
  parameters.backBufferWidth = windowRules ? 0 : settings.width;
  parameters.backBufferHeight = windowRules ? 0 : settings.height;
  parameters.backBufferFormat = ChooseBackBufferFormat(settings, desktop);
  parameters.autoDepthStencil = true;
  parameters.autoDepthStencilFormat = ChooseDepthFormat(*system, parameters.backBufferFormat);
  parameters.lockableBackBuffer = true;
  depthFormat = parameters.autoDepthStencilFormat;

  if (Failed(system->CreateDevice(parameters, &device)) || device == nullptr) {
    device = nullptr;
    return DeviceResult::Fail;
  }

  device->SetRenderState(RenderState::CullMode, Cull::None);
  device->SetRenderState(RenderState::Lighting, 0u);
  device->SetRenderState(RenderState::ZEnable, 1u);
  // Stage 0 multiplies texture colour by vertex diffuse, but takes alpha from the diffuse alone,
  // so a texture's own alpha has no effect until a drawing routine changes AlphaOp or AlphaArg1.
  device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);

  // Their results are not examined: writers check CanWrite() before storing.
  batchA.capacity = kBatchCapacity;
  batchA.Create(device);
  batchB.capacity = kBatchCapacity;
  batchB.Create(device);

  Surface* backBuffer = nullptr;
  // If this fails, set-up still returns Ok, with the size left at 0 and the format Unknown from
  // Release.
  if (Succeeded(device->GetRenderTarget(&backBuffer))) {
    SurfaceDesc desc;
    backBuffer->GetDesc(desc);
    backBufferFormat = desc.format;
    width = desc.width;
    height = desc.height;
    backBuffer->Release();
  }
  return DeviceResult::Ok;
}

PlayerOutput GraphicsSetup::OutputFor(int32_t outputWidth, int32_t outputHeight) {
  // The result borrows the device and points at this object's own batches, so it must not be used
  // after Release or once this object is gone.
  return PlayerOutput{device, outputWidth, outputHeight, &batchA, &batchB, depthFormat};
}

void GraphicsSetup::Release() {
  // Users go before what they were made from: batches, then device, then system. Nulling the
  // pointers makes a second call harmless.
  batchA.Release();
  batchB.Release();
  if (device) device->Release();
  device = nullptr;
  if (system_) system_->Release();
  system_ = nullptr;
  depthFormat = Format::D16;
  backBufferFormat = Format::Unknown;
  width = 0;
  height = 0;
}

}  // namespace vt
