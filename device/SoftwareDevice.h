// The graphics device in software: surfaces, textures, vertex buffers and the rasteriser of
// pre-transformed vertices (see raster/), drawing with the states StateKeepingDevice keeps.
// Presenting hands the back buffer to a Presenter. `SoftwareGraphicsSystem` is the factory that
// makes it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "device/FontVertex.h"
#include "device/GraphicsDevice.h"
#include "device/SoftwareResources.h"
#include "device/StateKeepingDevice.h"
#include "device/TLVertex.h"
#include "device/raster/DrawState.h"

namespace vt {

namespace raster {
class FastRasterizer;
}

enum class RasterPath { Reference, Fast };

struct SoftwareDeviceOptions {
  // Refuse render-target textures (callers then take their copy fallbacks).
  bool refuseRenderTargetTextures = false;
  // What GetAvailableTextureMem reports.
  uint32_t textureMemory = 64u << 20;
  // Whether the system reports D24S8 as a usable depth format.
  bool supportD24S8 = true;
  RasterPath rasterPath = RasterPath::Fast;
  int threads = 0;  // rasteriser threads of the fast path; 0: every hardware thread
};

class SoftwareDevice final : public StateKeepingDevice, public QueuedDrawing {
 public:
  // Fails (null) on an unsupported format or a size of 0. presenter may be null.
  static DeviceResult Create(const PresentParameters& parameters, Presenter* presenter,
                             const SoftwareDeviceOptions& options, GraphicsDevice** device);
  ~SoftwareDevice() override;

  uint32_t AddRef() override;
  uint32_t Release() override;

  DeviceResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                     uint32_t stencil) override;
  DeviceResult Present() override;
  DeviceResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                                  VertexBuffer** buffer) override;
  DeviceResult SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
  DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
  DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                             Texture** texture) override;
  DeviceResult CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface) override;
  DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Multisample multisample,
                                         Surface** surface) override;
  DeviceResult GetDisplayMode(DisplayMode& mode) override;
  DeviceResult GetRenderTarget(Surface** surface) override;
  DeviceResult SetRenderTarget(Surface* target, Surface* depth) override;
  DeviceResult GetDepthStencilSurface(Surface** surface) override;
  DeviceResult CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                         const Point* points) override;
  uint32_t GetAvailableTextureMem() override;
  DeviceResult GetDeviceCaps(DeviceCaps& caps) override;

  // Beyond the interface: for tests, tools and benchmarks.
  SoftwareSurface* BackBuffer() { return backBuffer_; }
  void SetRasterPath(RasterPath path) {
    FinishDrawing();
    options_.rasterPath = path;
  }
  // Rasteriser threads; 0: every hardware thread.
  void SetThreads(int threads);
  raster::FastRasterizer& FastPath() { return *fast_; }
  // Off: the fast path runs its scalar loop (what CPUs without AVX2 get).
  void SetVectorKernels(bool on);
  const SoftwareDeviceOptions& Options() const { return options_; }
  // The fast path queues draws and clears; this draws them. Presenting does it, and so do
  // copies, locks and draws that read what is queued; tests reading surface memory directly call it.
  void FinishDrawing() override;
  void FinishDrawingWith(const SoftwareSurface& surface) override;
  // What the queue keeps: its draws and clears, and the objects it holds alive for them.
  size_t QueuedBytes() const;

 private:
  SoftwareDevice(const PresentParameters& parameters, Presenter* presenter, const SoftwareDeviceOptions& options,
                 uint32_t width, uint32_t height);
  SoftwareTexture* BoundTexture() const { return static_cast<SoftwareTexture*>(texture_); }
  bool BuildDrawState(raster::DrawState& state);
  void Rasterize(PrimitiveType type, const raster::DrawState& state, const TLVertex* vertices, uint32_t count);
  bool Queueing() const { return options_.rasterPath == RasterPath::Fast; }
  // Keeps an object a queued draw reads or writes alive until the queue is drawn.
  template <class Resource>
  void Hold(Resource* object);
  // Draws the queue once it keeps more than its bound.
  void KeepQueueBounded();
  // Whether queued draws write the surface (their target or depth), or sample it.
  bool QueueDrawsInto(const SoftwareSurface& surface) const { return surface.heldByRun == run_; }
  bool QueueSamples(const SoftwareSurface& surface) const {
    return surface.Container() != nullptr && surface.Container()->heldByRun == run_;
  }
  // Draws what a copy from src to dst must see first, and no more.
  void FinishBeforeCopy(const SoftwareSurface& src, const SoftwareSurface& dst, const CopyList& list);
  void ReleaseSurfaces();

  std::atomic<uint32_t> refs_{1};
  PresentParameters parameters_;
  Presenter* presenter_;
  SoftwareDeviceOptions options_;

  SoftwareVertexBuffer* stream_ = nullptr;  // holds a reference
  uint32_t stride_ = 0;

  SoftwareSurface* backBuffer_ = nullptr;    // holds a reference
  SoftwareSurface* renderTarget_ = nullptr;  // holds a reference
  SoftwareSurface* depthTarget_ = nullptr;   // holds a reference; may be null

  std::vector<TLVertex> widened_;  // 28-byte vertices widened to 32 bytes; grows, never shrinks
  std::unique_ptr<raster::FastRasterizer> fast_;
  std::shared_ptr<DrawingLink> drawing_;  // shared with every resource this device made
  std::vector<DeviceObject*> held_;       // references held for queued draws
  size_t heldBytes_ = 0;                  // the memory of the objects held
  uint64_t run_ = 1;                      // the run of queued draws: one per FinishDrawing
  std::vector<uint32_t> sampledTarget_;   // a draw sampling its own target samples this copy
};

class SoftwareGraphicsSystem final : public GraphicsSystem {
 public:
  // presenter may be null (then the desktop is 1024 x 768, X8R8G8B8, and Present shows nothing).
  explicit SoftwareGraphicsSystem(Presenter* presenter, const SoftwareDeviceOptions& options = {});

  uint32_t AddRef() override;
  uint32_t Release() override;
  DeviceResult GetAdapterDisplayMode(DisplayMode& mode) override;
  DeviceResult CheckDeviceFormat(Format adapterFormat, uint32_t usage, Format format) override;
  DeviceResult CreateDevice(const PresentParameters& parameters, GraphicsDevice** device) override;

  SoftwareDeviceOptions options;

 private:
  std::atomic<uint32_t> refs_{1};
  Presenter* presenter_;
};

}  // namespace vt
