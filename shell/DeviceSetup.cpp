/*
 * Builds the drawing device from the display settings and keeps it, with its graphics system and
 * two vertex batches, in one static state. The overloads that take a Presenter only choose and
 * make a system; the overload that takes the system picks the formats, creates the device, sets
 * its starting states and fills the GraphicsSetup. The pointers handed out there belong to the
 * static state until ReleaseGraphicsDevice, which also clears up after a creation that stopped
 * half-way.
 */
#include "shell/DeviceSetup.h"

#include "device/SoftwareDevice.h"
#include "device/gl/GlDevice.h"

namespace vt {

namespace {

struct GraphicsState {
  GraphicsSystem* system = nullptr;
  GraphicsDevice* device = nullptr;
  VertexBatch batchA;
  VertexBatch batchB;
};
GraphicsState& State() {
  static GraphicsState state;
  return state;
}

}  // namespace

Format ChooseBackBufferFormat(const DisplaySettings& settings, const DisplayMode& desktop) {
  if (settings.windowed) return desktop.format;
  // Anything but 32 means 16 bits: a setting of 24 gives R5G6B5 just as 16 does.
  return settings.bitsPerPixel == 32 ? Format::X8R8G8B8 : Format::R5G6B5;
}

// The probe always names the 32-bit adapter format, whatever the desktop's.
Format ChooseDepthFormat(GraphicsSystem& system, Format backBufferFormat) {
  if (Failed(system.CheckDeviceFormat(Format::X8R8G8B8, Usage::DepthStencil, Format::D24S8))) return Format::D16;
  // A 16-bit back buffer gets D16 even where D24S8 passed the probe.
  if (backBufferFormat == Format::R5G6B5) return Format::D16;
  return Format::D24S8;
}

DeviceResult CreateGraphicsDevice(Presenter& presenter, const DisplaySettings& settings, GraphicsSetup& setup) {
  return CreateGraphicsDevice(new SoftwareGraphicsSystem(&presenter), settings, setup);
}

DeviceResult CreateGraphicsDevice(Presenter& presenter, const DisplaySettings& settings, GraphicsSetup& setup,
                                  DeviceKind kind, std::string& error) {
  if (kind == DeviceKind::Software) return CreateGraphicsDevice(presenter, settings, setup);
  std::unique_ptr<GlContext> context = CreateHeadlessGlContext(error);
  if (!context) return DeviceResult::Fail;
  auto* system = new GlGraphicsSystem(std::move(context), &presenter);
  system->AddRef();  // set-up takes one reference; this one reads the reason
  DeviceResult result = CreateGraphicsDevice(system, settings, setup);
  if (Failed(result)) error = system->error.empty() ? "the GL device refused the output's settings" : system->error;
  // Drops only the extra reference. The one in the static state stays, after a failure too, until
  // ReleaseGraphicsDevice.
  system->Release();
  return result;
}

DeviceResult CreateGraphicsDevice(GraphicsSystem* system, const DisplaySettings& settings, GraphicsSetup& setup) {
  GraphicsState& g = State();
  setup = GraphicsSetup{};
  if (system == nullptr) return DeviceResult::Fail;
  // Stored before the first step that can fail, so that ReleaseGraphicsDevice finds the system
  // whichever step returns early.
  g.system = system;
  DisplayMode desktop;
  if (Failed(system->GetAdapterDisplayMode(desktop))) return DeviceResult::Fail;

  PresentParameters parameters;
  parameters.windowed = settings.windowed;
  // Windowed output asks for 0 by 0; the size that results is read back from the render target
  // further down.
  parameters.backBufferWidth = settings.windowed ? 0 : settings.width;
  parameters.backBufferHeight = settings.windowed ? 0 : settings.height;
  parameters.backBufferFormat = ChooseBackBufferFormat(settings, desktop);
  parameters.autoDepthStencil = true;
  parameters.autoDepthStencilFormat = ChooseDepthFormat(*system, parameters.backBufferFormat);
  parameters.lockableBackBuffer = true;
  setup.depthFormat = parameters.autoDepthStencilFormat;

  GraphicsDevice* device = nullptr;
  if (Failed(system->CreateDevice(parameters, &device)) || device == nullptr) return DeviceResult::Fail;
  g.device = device;

  device->SetRenderState(RenderState::CullMode, Cull::None);
  device->SetRenderState(RenderState::Lighting, 0u);
  device->SetRenderState(RenderState::ZEnable, 1u);
  device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
  // Colour is texture times diffuse, so 0.5 and 0.5 give 0.25, but alpha comes from the diffuse
  // colour alone: the texture's own alpha has no effect under these starting states.
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);

  // Their results are not examined: writers check CanWrite() before storing.
  g.batchA.capacity = kBatchCapacity;
  g.batchA.Create(device);
  g.batchB.capacity = kBatchCapacity;
  g.batchB.Create(device);

  setup.device = device;
  setup.batchA = &g.batchA;
  setup.batchB = &g.batchB;
  Surface* backBuffer = nullptr;
  // If this fails the device still counts as made, and format, width and height keep the defaults
  // of GraphicsSetup.
  if (Succeeded(device->GetRenderTarget(&backBuffer))) {
    SurfaceDesc desc;
    backBuffer->GetDesc(desc);
    setup.backBufferFormat = desc.format;
    setup.width = desc.width;
    setup.height = desc.height;
    backBuffer->Release();
  }
  return DeviceResult::Ok;
}

// The size is the caller's and may differ from the one in `setup`; the device and batches are
// passed on as plain pointers.
PlayerOutput PlayerOutputOf(const GraphicsSetup& setup, int32_t width, int32_t height) {
  return PlayerOutput{setup.device, width, height, setup.batchA, setup.batchB, setup.depthFormat};
}

// Goes from the dependent objects to what they were made from: batches, device, system. The null
// checks and resets allow a call after a failed creation or a second call.
void ReleaseGraphicsDevice() {
  GraphicsState& g = State();
  g.batchA.Release();
  g.batchB.Release();
  if (g.device) g.device->Release();
  g.device = nullptr;
  if (g.system) g.system->Release();
  g.system = nullptr;
}

}  // namespace vt
