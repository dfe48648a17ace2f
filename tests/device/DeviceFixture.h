// A small device on an offscreen presenter, with helpers to draw vertex lists and read pixels
// back, shared by the device tests. Software unless a test running on each device (OnEachDevice)
// asks for the GL device.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <memory>
#include <string>

#include "device/DeviceKind.h"
#include "device/OffscreenPresenter.h"
#include "device/SoftwareDevice.h"
#include "device/TLVertex.h"
#include "device/gl/GlDevice.h"

namespace vt::test {

struct DeviceFixture {
  // The device the next fixtures make.
  static inline DeviceKind kind = DeviceKind::Software;

  explicit DeviceFixture(uint32_t width = 16, uint32_t height = 16, Format format = Format::X8R8G8B8,
                         Format depth = Format::D24S8, RasterPath path = RasterPath::Reference, int threads = 1)
      : presenter(width, height, format) {
    PresentParameters p;
    p.windowed = false;
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = format;
    p.autoDepthStencil = true;
    p.autoDepthStencilFormat = depth;
    SoftwareDeviceOptions options;
    options.rasterPath = path;
    options.threads = threads;
    if (kind == DeviceKind::Gl) {
      std::string error;
      auto context = CreateHeadlessGlContext(error);
      EXPECT_NE(context, nullptr) << error;
      auto* gl = new GlGraphicsSystem(std::move(context), &presenter);
      system = gl;
      EXPECT_EQ(gl->CreateDevice(p, &device), DeviceResult::Ok) << gl->error;
    } else {
      EXPECT_EQ(SoftwareDevice::Create(p, &presenter, options, &device), DeviceResult::Ok);
    }
    device->CreateVertexBuffer(4096 * 32, 0, VertexFormat::TLVertex, Pool::Default, &buffer);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
  }
  ~DeviceFixture() {
    buffer->Release();
    device->Release();
    if (system) system->Release();
  }
  DeviceFixture(const DeviceFixture&) = delete;
  DeviceFixture& operator=(const DeviceFixture&) = delete;

  DeviceResult Draw(PrimitiveType type, const std::vector<TLVertex>& v) {
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), DeviceResult::Ok);
    std::memcpy(data, v.data(), v.size() * sizeof(TLVertex));
    buffer->Unlock();
    device->SetStreamSource(0, buffer, 32);
    uint32_t n = type == PrimitiveType::TriangleList ? uint32_t(v.size() / 3)
                 : type == PrimitiveType::LineList   ? uint32_t(v.size() / 2)
                                                     : uint32_t(v.size());
    return device->DrawPrimitive(type, 0, n);
  }
  DeviceResult Triangles(const std::vector<TLVertex>& v) { return Draw(PrimitiveType::TriangleList, v); }

  SoftwareDevice* Software() { return kind == DeviceKind::Software ? static_cast<SoftwareDevice*>(device) : nullptr; }

  // The back buffer's raw pixels through LockRect (32-bit formats: whole words; 16-bit: codes).
  std::vector<uint32_t> RawPixels() {
    Surface* back = nullptr;
    device->GetRenderTarget(&back);
    SurfaceDesc desc;
    back->GetDesc(desc);
    LockedRect r;
    EXPECT_EQ(back->LockRect(r, nullptr, 0), DeviceResult::Ok);
    std::vector<uint32_t> pixels(size_t(desc.width) * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y)
      for (uint32_t x = 0; x < desc.width; ++x) {
        const uint8_t* p = static_cast<const uint8_t*>(r.bits) + size_t(y) * r.pitch;
        pixels[size_t(y) * desc.width + x] = BytesPerPixel(desc.format) == 4 ? reinterpret_cast<const uint32_t*>(p)[x]
                                                                             : reinterpret_cast<const uint16_t*>(p)[x];
      }
    back->UnlockRect();
    back->Release();
    width = desc.width;
    return pixels;
  }
  uint32_t Raw(int x, int y) { return RawPixels()[size_t(y) * width + size_t(x)]; }
  int CountNonZero() {
    int n = 0;
    for (uint32_t p : RawPixels()) n += p != 0;
    return n;
  }

  OffscreenPresenter presenter;
  GraphicsSystem* system = nullptr;  // the GL device's
  GraphicsDevice* device = nullptr;
  VertexBuffer* buffer = nullptr;
  uint32_t width = 0;
};

// Whether a GL device can be made here (once per process); `reason` says why not.
inline bool GlDeviceAvailable(std::string& reason) {
  static std::string why;
  static bool available = [] {
    auto context = CreateHeadlessGlContext(why);
    return context != nullptr;
  }();
  reason = why;
  return available;
}

// Base of the tests whose rules both devices share: each runs once per device, the GL one
// skipped (with the reason) where no GL context can be made.
class OnEachDevice : public ::testing::TestWithParam<DeviceKind> {
 protected:
  void SetUp() override {
    std::string reason;
    if (GetParam() == DeviceKind::Gl && !GlDeviceAvailable(reason))
      GTEST_SKIP() << "no OpenGL context can be made here (" << reason << ")";
    DeviceFixture::kind = GetParam();
  }
  void TearDown() override { DeviceFixture::kind = DeviceKind::Software; }
};

inline std::string DeviceParamName(const ::testing::TestParamInfo<DeviceKind>& info) {
  return info.param == DeviceKind::Gl ? "Gl" : "Software";
}

#define VT_ON_EACH_DEVICE(Suite)                                                                                \
  class Suite : public ::vt::test::OnEachDevice {};                                                             \
  INSTANTIATE_TEST_SUITE_P(Devices, Suite, ::testing::Values(::vt::DeviceKind::Software, ::vt::DeviceKind::Gl), \
                           ::vt::test::DeviceParamName)

inline TLVertex V(float x, float y, uint32_t diffuse = 0xFFFFFFFF, float z = 0.5f, float u = 0, float v = 0,
                  uint32_t specular = 0xFF000000u, float rhw = 1.0f) {
  return TLVertex{x, y, z, rhw, diffuse, specular, u, v};
}

// Two triangles covering [x0, x1) x [y0, y1) with texture coordinates [u0, u1] x [v0, v1].
inline std::vector<TLVertex> Quad(float x0, float y0, float x1, float y1, uint32_t c = 0xFFFFFFFF, float u0 = 0,
                                  float v0 = 0, float u1 = 1, float v1 = 1, float z = 0.5f) {
  return {V(x0, y0, c, z, u0, v0), V(x1, y0, c, z, u1, v0), V(x0, y1, c, z, u0, v1),
          V(x1, y0, c, z, u1, v0), V(x1, y1, c, z, u1, v1), V(x0, y1, c, z, u0, v1)};
}

// A texture filled from a function of (x, y) giving ARGB (32-bit formats only).
template <class F>
Texture* MakeTexture(GraphicsDevice* device, uint32_t w, uint32_t h, Format format, F colour) {
  Texture* t = nullptr;
  EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, Pool::Managed, &t), DeviceResult::Ok);
  LockedRect r;
  EXPECT_EQ(t->LockRect(0, r, nullptr, 0), DeviceResult::Ok);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch)[x] = colour(x, y);
  t->UnlockRect(0);
  return t;
}

}  // namespace vt::test
