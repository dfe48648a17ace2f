// The graphics device every drawing routine talks to.
//
// It rasterises pre-transformed, pre-lit vertices into surfaces, with the small fixed-function
// state set the show uses (depth test, blending, alpha test, vertex fog, one texture stage).
// Everything above it is written against this interface only; `SoftwareDevice` implements it
// in software and `RecordingDevice` (tests) logs the calls.
//
// Objects follow one ownership rule: whatever a Create... or Get... call hands out carries one
// reference that its receiver gives back with Release(). Results are `DeviceResult` codes;
// negative values are failures.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vt {

enum class DeviceResult : int32_t {
  Ok = 0,
  Fail = int32_t(0x80004005),
  InvalidCall = int32_t(0x8876086C),
  NotAvailable = int32_t(0x8876086A),
  OutOfVideoMemory = int32_t(0x8876017C),
};
inline bool Failed(DeviceResult r) { return int32_t(r) < 0; }
inline bool Succeeded(DeviceResult r) { return int32_t(r) >= 0; }

// Pixel formats of surfaces and textures (values are our own).
enum class Format : uint32_t {
  Unknown = 0,  // for loaders: "the file's own format"
  A8R8G8B8,
  X8R8G8B8,
  R5G6B5,
  A1R5G5B5,
  X1R5G5B5,
  A4R4G4B4,
  D16,
  D24S8,
};
int BytesPerPixel(Format format);  // 0 for Unknown
bool IsDepthFormat(Format format);

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMemory = 2 };

namespace Usage {
constexpr uint32_t RenderTarget = 0x1;
constexpr uint32_t DepthStencil = 0x2;
constexpr uint32_t WriteOnly = 0x8;
constexpr uint32_t Dynamic = 0x200;
}  // namespace Usage

namespace LockFlags {
constexpr uint32_t Discard = 0x2000;
}

namespace ClearFlags {
constexpr uint32_t Target = 0x1;
constexpr uint32_t ZBuffer = 0x2;
constexpr uint32_t Stencil = 0x4;
}  // namespace ClearFlags

// Vertex formats the device understands (the flag words of the old API, kept as identifiers).
namespace VertexFormat {
constexpr uint32_t TLVertex = 0x1C4;    // x y z rhw, diffuse, specular, u v: 32 bytes
constexpr uint32_t FontVertex = 0x144;  // x y z rhw, diffuse, u v: 28 bytes
}  // namespace VertexFormat

enum class PrimitiveType : uint32_t { PointList = 1, LineList = 2, TriangleList = 4 };

enum class RenderState : uint32_t {
  ZEnable,
  FillMode,
  ShadeMode,
  ZWriteEnable,
  AlphaTestEnable,
  LastPixel,
  SrcBlend,
  DestBlend,
  CullMode,
  ZFunc,
  AlphaRef,
  AlphaFunc,
  DitherEnable,
  AlphaBlendEnable,
  FogEnable,
  SpecularEnable,
  FogColor,
  FogTableMode,
  StencilEnable,
  Clipping,
  Lighting,
  EdgeAntialias,
  ClipPlaneEnable,
  VertexBlend,
  IndexedVertexBlendEnable,
  PointSize,  // a float stored by its bits
  Count
};

enum class TextureStageState : uint32_t {
  ColorOp,
  ColorArg1,
  ColorArg2,
  AlphaOp,
  AlphaArg1,
  AlphaArg2,
  AddressU,
  AddressV,
  MagFilter,
  MinFilter,
  MipFilter,
  TexCoordIndex,
  TextureTransformFlags,
  Count
};
constexpr int kTextureStages = 2;  // stage 0 is used; stage 1 exists to be disabled

enum class Blend : uint32_t {
  Zero = 1,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor,
};
enum class Compare : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Cull : uint32_t { None = 1, Clockwise, CounterClockwise };
enum class Fill : uint32_t { Point = 1, Wireframe, Solid };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud };  // values of RenderState::ShadeMode
enum class FogMode : uint32_t { None = 0, Exp, Exp2, Linear };
enum class TextureOp : uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate };
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2 };
enum class TextureAddress : uint32_t { Wrap = 1, Mirror, Clamp };
enum class TextureFilter : uint32_t { None = 0, Point, Linear };
enum class Multisample : uint32_t { None = 0 };

struct Rect {
  int32_t left, top, right, bottom;
};
struct Point {
  int32_t x, y;
};

struct SurfaceDesc {
  Format format = Format::Unknown;
  uint32_t usage = 0;
  Pool pool = Pool::Default;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct LockedRect {
  int32_t pitch = 0;     // bytes per row
  void* bits = nullptr;  // first pixel of the locked rectangle
};

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshRate = 0;
  Format format = Format::Unknown;
};

struct DeviceCaps {
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
};

// The largest side the devices make: of a texture (what their caps report), and of a surface
// (back buffer, image and depth surfaces).
constexpr uint32_t kMaxTextureSide = 8192;
constexpr uint32_t kMaxSurfaceSide = 16384;

struct VertexBufferDesc {
  uint32_t length = 0;  // bytes
  uint32_t usage = 0;
  uint32_t vertexFormat = 0;
  Pool pool = Pool::Default;
};

// Reference counting shared by every device object.
class DeviceObject {
 public:
  virtual ~DeviceObject() = default;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

class Surface : public DeviceObject {
 public:
  virtual DeviceResult GetDesc(SurfaceDesc& desc) = 0;
  // rect null: the whole surface.
  virtual DeviceResult LockRect(LockedRect& locked, const Rect* rect, uint32_t flags) = 0;
  virtual DeviceResult UnlockRect() = 0;
};

class Texture : public DeviceObject {
 public:
  virtual uint32_t GetLevelCount() = 0;
  virtual DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc& desc) = 0;
  virtual DeviceResult GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
  virtual DeviceResult LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) = 0;
  virtual DeviceResult UnlockRect(uint32_t level) = 0;
};

class VertexBuffer : public DeviceObject {
 public:
  virtual DeviceResult GetDesc(VertexBufferDesc& desc) = 0;
  // offset and size in bytes; size 0 locks to the end.
  virtual DeviceResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual DeviceResult Unlock() = 0;
};

using StateBlockToken = uint32_t;  // 0 = none

class GraphicsDevice : public DeviceObject {
 public:
  // Frame.
  virtual DeviceResult BeginScene() = 0;
  virtual DeviceResult EndScene() = 0;
  // rects null (count 0): the whole viewport. colour is ARGB; z in 0..1.
  virtual DeviceResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                             uint32_t stencil) = 0;
  // Hands the finished back buffer to the presenter.
  virtual DeviceResult Present() = 0;

  // State. Every state stays as last set until it is set again.
  virtual DeviceResult SetRenderState(RenderState state, uint32_t value) = 0;
  virtual DeviceResult GetRenderState(RenderState state, uint32_t& value) = 0;
  virtual DeviceResult SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
  virtual DeviceResult GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t& value) = 0;
  virtual DeviceResult SetTexture(uint32_t stage, Texture* texture) = 0;
  virtual DeviceResult SetVertexShader(uint32_t vertexFormat) = 0;

  // State blocks: Begin/End records the state calls made in between (without applying them);
  // Capture refreshes a block's recorded states from the device; Apply sets them.
  virtual DeviceResult BeginStateBlock() = 0;
  virtual DeviceResult EndStateBlock(StateBlockToken& token) = 0;
  virtual DeviceResult CaptureStateBlock(StateBlockToken token) = 0;
  virtual DeviceResult ApplyStateBlock(StateBlockToken token) = 0;
  virtual DeviceResult DeleteStateBlock(StateBlockToken token) = 0;

  // Vertices.
  virtual DeviceResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                                          VertexBuffer** buffer) = 0;
  virtual DeviceResult SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
  virtual DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;

  // Surfaces and textures.
  virtual DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                     Pool pool, Texture** texture) = 0;
  virtual DeviceResult CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface) = 0;
  virtual DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                 Multisample multisample, Surface** surface) = 0;
  virtual DeviceResult GetDisplayMode(DisplayMode& mode) = 0;
  virtual DeviceResult GetRenderTarget(Surface** surface) = 0;
  // target null keeps the colour buffer; depth null leaves no depth buffer.
  virtual DeviceResult SetRenderTarget(Surface* target, Surface* depth) = 0;
  virtual DeviceResult GetDepthStencilSurface(Surface** surface) = 0;
  // Raw same-format copy. rects null: the whole source to (0, 0). points null: each rect
  // lands at its own position.
  virtual DeviceResult CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                                 const Point* points) = 0;
  virtual uint32_t GetAvailableTextureMem() = 0;
  virtual DeviceResult GetDeviceCaps(DeviceCaps& caps) = 0;

  // Typed conveniences so callers can pass our enums directly.
  template <class E>
  DeviceResult SetRenderState(RenderState state, E value) requires(!std::is_same_v<E, uint32_t>) {
    return SetRenderState(state, static_cast<uint32_t>(value));
  }
  template <class E>
  DeviceResult SetTextureStageState(uint32_t stage, TextureStageState state,
                                    E value) requires(!std::is_same_v<E, uint32_t>) {
    return SetTextureStageState(stage, state, static_cast<uint32_t>(value));
  }
};

// Window mode and back buffer of a device (what the old presentation parameters carried).
struct PresentParameters {
  bool windowed = true;
  uint32_t backBufferWidth = 0;  // 0 in windowed mode: the window's client size
  uint32_t backBufferHeight = 0;
  Format backBufferFormat = Format::X8R8G8B8;
  bool autoDepthStencil = true;
  Format autoDepthStencilFormat = Format::D24S8;
  bool lockableBackBuffer = true;
};

// Receives finished back buffers (a window, an offscreen sink, a video encoder).
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Client size of the output, used for windowed back buffers.
  virtual void GetClientSize(uint32_t& width, uint32_t& height) = 0;
  // The desktop's (or the sink's) display mode.
  virtual DisplayMode GetDesktopMode() = 0;
  // pixels: rows of the back buffer in its own format, pitch bytes apart.
  virtual void Present(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format) = 0;
  // False: the presenter drops the pixels it is given (a benchmark), so a device that would
  // have to fetch them first only finishes the frame and passes null.
  virtual bool WantsPixels() { return true; }
  // Devices on OpenGL offer the back buffer as a framebuffer object of the current context
  // first: true when the presenter showed it, false when it wants pixels instead.
  virtual bool PresentFramebuffer(uint32_t /*framebuffer*/, uint32_t /*width*/, uint32_t /*height*/) { return false; }
};

// The factory that stands where the old API's top-level object stood.
class GraphicsSystem : public DeviceObject {
 public:
  virtual DeviceResult GetAdapterDisplayMode(DisplayMode& mode) = 0;
  // Can a resource of the given usage and format be made on an adapter in adapterFormat?
  virtual DeviceResult CheckDeviceFormat(Format adapterFormat, uint32_t usage, Format format) = 0;
  virtual DeviceResult CreateDevice(const PresentParameters& parameters, GraphicsDevice** device) = 0;
};

}  // namespace vt
