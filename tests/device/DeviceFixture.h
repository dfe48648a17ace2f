// A small software device on an offscreen presenter, with helpers to draw vertex lists and read
// pixels back, shared by the device tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/OffscreenPresenter.h"
#include "device/SoftwareDevice.h"
#include "device/TLVertex.h"

namespace vt::test {

struct DeviceFixture {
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
    GraphicsDevice* d = nullptr;
    EXPECT_EQ(SoftwareDevice::Create(p, &presenter, options, &d), DeviceResult::Ok);
    device = static_cast<SoftwareDevice*>(d);
    device->CreateVertexBuffer(4096 * 32, 0, VertexFormat::TLVertex, Pool::Default, &buffer);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
  }
  ~DeviceFixture() {
    buffer->Release();
    device->Release();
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

  // A raw back-buffer pixel (32-bit formats: the whole word; 16-bit: the 16-bit code).
  uint32_t Raw(int x, int y) {
    SoftwareSurface* b = device->BackBuffer();
    const uint8_t* p = b->Bits() + size_t(y) * b->Pitch() + size_t(x) * BytesPerPixel(b->GetFormat());
    if (BytesPerPixel(b->GetFormat()) == 4) return *reinterpret_cast<const uint32_t*>(p);
    return *reinterpret_cast<const uint16_t*>(p);
  }
  int CountNonZero() {
    int n = 0;
    for (uint32_t y = 0; y < device->BackBuffer()->Height(); ++y)
      for (uint32_t x = 0; x < device->BackBuffer()->Width(); ++x) n += Raw(int(x), int(y)) != 0;
    return n;
  }

  OffscreenPresenter presenter;
  SoftwareDevice* device = nullptr;
  VertexBuffer* buffer = nullptr;
};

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
