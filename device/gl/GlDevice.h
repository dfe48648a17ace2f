// The graphics device on OpenGL 3.3 core (or OpenGL ES 3.0 / WebGL 2 in the browser): the same fixed-function behaviour
// and pixel rules as SoftwareDevice (pixel centres at integers, depth LESSEQUAL on quantised codes, fog before the
// alpha test and blending), drawn by whatever GL the context has. Vertices are streamed per draw
// call into one ring buffer; one shader pair serves every state. `GlGraphicsSystem` makes it
// on a context it owns.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/GraphicsDevice.h"
#include "device/StateKeepingDevice.h"
#include "device/TLVertex.h"
#include "device/gl/GlApi.h"
#include "device/gl/GlContext.h"
#include "device/gl/GlProgram.h"
#include "device/gl/GlResources.h"

namespace vt {

struct GlDeviceOptions {
  // What GetAvailableTextureMem reports.
  uint32_t textureMemory = 64u << 20;
};

class GlGraphicsSystem;

class GlDevice final : public StateKeepingDevice {
 public:
  // The system's context must be current. Fails on an unsupported format, a size of 0 or a
  // driver that refuses the shaders. presenter may be null.
  static DeviceResult Create(GlGraphicsSystem& system, const PresentParameters& parameters, Presenter* presenter,
                             GraphicsDevice** device);
  ~GlDevice() override;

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

  // Beyond the interface: for tests and tools.
  GlSurface* BackBuffer() { return backBuffer_; }

 private:
  GlDevice(GlGraphicsSystem& system, const PresentParameters& parameters, Presenter* presenter, uint32_t width,
           uint32_t height);
  bool InitialiseGl(std::string& error);
  // The fixed-function states GL keeps, as last sent.
  struct PipelineState {
    bool depthTest = false;
    bool depthWrite = true;
    GLenum depthFunc = GL_LEQUAL;
    bool blend = false;
    GLenum srcBlend = GL_ONE, destBlend = GL_ZERO;
    GLenum srcBlendAlpha = GL_ONE, destBlendAlpha = GL_ZERO;
    GLenum cullFace = 0;  // 0: no culling
    GLuint texture = 0;
    GLint filter = GL_NEAREST;
    GLint wrapU = GL_REPEAT, wrapV = GL_REPEAT;
    bool operator==(const PipelineState&) const = default;
  };
  GlTexture* BoundTexture() const { return static_cast<GlTexture*>(texture_); }
  bool BuildStates(PipelineState& pipeline, gl::ProgramState& program);
  // texture: what state.texture names when the draw samples (null otherwise).
  void ApplyPipeline(const PipelineState& state, GlTexture* texture);
  // The software device's pixels of each line, as points: GL's own rule leaves out the end pixel
  // and rounds the steps another way. Fills linePoints_.
  void WalkLines(const uint8_t* data, uint32_t stride, uint64_t lineCount, const gl::ProgramState& program);
  void AttachTargets();
  // Copies `bytes` of vertices into the ring; returns the first vertex's index there, or -1 when
  // the driver refused to map the ring. flatTriangles: a flat-shaded triangle list.
  GLint StreamVertices(const uint8_t* data, size_t bytes, uint32_t stride, bool flatTriangles);

  std::atomic<uint32_t> refs_{1};
  GlGraphicsSystem& system_;  // holds a reference
  PresentParameters parameters_;
  Presenter* presenter_;

  GlVertexBuffer* stream_ = nullptr;  // holds a reference
  uint32_t stride_ = 0;

  GlSurface* backBuffer_ = nullptr;    // holds a reference
  GlSurface* renderTarget_ = nullptr;  // holds a reference
  GlSurface* depthTarget_ = nullptr;   // holds a reference; may be null

  std::unique_ptr<gl::Program> program_;
  gl::ProgramState programState_;
  PipelineState sent_;
  // Holds a reference to the texture sent_.texture names: deleted, its name could come back as
  // another texture's while the cache still took it for bound.
  GlTexture* sentTexture_ = nullptr;
  GLint maxTextureSize_ = 0;  // the driver's
  std::vector<TLVertex> linePoints_;
  std::vector<uint8_t> rotated_;  // ES: flat triangles turned to their last vertex
  GLuint drawFramebuffer_ = 0;
  GLuint sampler_ = 0;
  GLuint vertexArrays_[2] = {};  // TLVertex, FontVertex
  GLuint ring_ = 0;
  size_t ringSize_ = 0;
  size_t ringUsed_ = 0;
};

class GlGraphicsSystem final : public GraphicsSystem {
 public:
  // presenter may be null (then the desktop is 1024 x 768, X8R8G8B8, and Present shows nothing).
  GlGraphicsSystem(std::unique_ptr<GlContext> context, Presenter* presenter, const GlDeviceOptions& options = {});

  uint32_t AddRef() override;
  uint32_t Release() override;
  DeviceResult GetAdapterDisplayMode(DisplayMode& mode) override;
  DeviceResult CheckDeviceFormat(Format adapterFormat, uint32_t usage, Format format) override;
  DeviceResult CreateDevice(const PresentParameters& parameters, GraphicsDevice** device) override;

  GlDeviceOptions options;
  // Why the last CreateDevice failed, when it did.
  std::string error;

 private:
  std::atomic<uint32_t> refs_{1};
  std::unique_ptr<GlContext> context_;
  Presenter* presenter_;
};

}  // namespace vt
