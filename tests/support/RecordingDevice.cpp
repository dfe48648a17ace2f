/*
 * Backs a graphics device with plain byte arrays so that tests can inspect what was asked of it
 * and which bytes a draw would read. Creation calls build a memory object, hand out its raw
 * pointer and keep it in owned_ until the device is destroyed, so reference counts are tracked but
 * free nothing. State and block setters go through StateKeepingDevice first and are logged only on
 * success, while the other logged calls write their line before any check, so refused ones still
 * show. DrawPrimitive joins the parts: it reads the buffer, stride and vertex format set earlier
 * and stores them with the base class's texture and render states. The casts to memory classes
 * need objects created here.
 */
#include "tests/support/RecordingDevice.h"

#include <cstring>
#include <tuple>

namespace vt::test {

// Pixels are kept as tightly packed rows, top row first, and start as zeros. The pitch has no
// padding: at 2 bytes per pixel, a surface 256 wide has a pitch of 512.
class MemorySurface : public Surface {
 public:
  MemorySurface(uint32_t width, uint32_t height, Format format, uint32_t usage, Pool pool) {
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.usage = usage;
    desc.pool = pool;
    pitch = int32_t(width) * BytesPerPixel(format);
    pixels.assign(size_t(pitch) * height, 0);
  }
  uint32_t AddRef() override { return ++refs; }
  // Stops at zero instead of wrapping, and never deletes: a unique_ptr in the device or in a
  // texture owns the surface, so the count has no effect on its lifetime.
  uint32_t Release() override { return refs > 0 ? --refs : 0; }
  DeviceResult GetDesc(SurfaceDesc& out) override {
    out = desc;
    return DeviceResult::Ok;
  }
  // One lock at a time: a second one fails until UnlockRect. A null rect locks the whole surface.
  // Otherwise right and bottom are exclusive, and an empty, inverted or overhanging rect is
  // refused, leaving `locked` and the lock flag untouched. The flags are ignored.
  DeviceResult LockRect(LockedRect& locked, const Rect* rect, uint32_t) override {
    if (isLocked) return DeviceResult::InvalidCall;
    int32_t x = rect ? rect->left : 0, y = rect ? rect->top : 0;
    if (rect && (rect->left < 0 || rect->top < 0 || rect->right > int32_t(desc.width) ||
                 rect->bottom > int32_t(desc.height) || rect->left >= rect->right || rect->top >= rect->bottom))
      return DeviceResult::InvalidCall;
    locked.pitch = pitch;
    // Points at the rect's first pixel, while the pitch stays that of the whole surface. With
    // pitch 512 and 2 bytes per pixel, left 3 and top 2 give offset 2 * 512 + 3 * 2 = 1030.
    locked.bits = pixels.data() + size_t(y) * pitch + size_t(x) * BytesPerPixel(desc.format);
    isLocked = true;
    return DeviceResult::Ok;
  }
  DeviceResult UnlockRect() override {
    if (!isLocked) return DeviceResult::InvalidCall;
    isLocked = false;
    return DeviceResult::Ok;
  }
  SurfaceDesc desc;
  int32_t pitch = 0;
  std::vector<uint8_t> pixels;
  uint32_t refs = 1;
  bool isLocked = false;
};

// A mip chain of separate surfaces, largest first. The texture owns its levels, and they keep
// their own reference counts and locks, apart from the texture's.
class MemoryTexture : public Texture {
 public:
  MemoryTexture(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage, Format format, Pool pool) {
    // Zero asks for the full chain down to 1x1. For 8x2 the loop passes (8,2), (4,1) and (2,1),
    // raising the count from 1 to 4: levels 8x2, 4x1, 2x1 and 1x1.
    if (levelCount == 0) {
      levelCount = 1;
      for (uint32_t w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) ++levelCount;
    }
    for (uint32_t i = 0; i < levelCount; ++i) {
      levels.push_back(std::make_unique<MemorySurface>(width, height, format, usage, pool));
      // A side that has reached 1 stays there, so a long narrow texture gets no level with a zero
      // side.
      width = width > 1 ? width / 2 : 1;
      height = height > 1 ? height / 2 : 1;
    }
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return refs > 0 ? --refs : 0; }
  uint32_t GetLevelCount() override { return uint32_t(levels.size()); }
  DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc& desc) override {
    if (level >= levels.size()) return DeviceResult::InvalidCall;
    return levels[level]->GetDesc(desc);
  }
  // The reference added here is the caller's to release. It does not keep the level alive beyond
  // the texture. A level out of range leaves *surface unwritten.
  DeviceResult GetSurfaceLevel(uint32_t level, Surface** surface) override {
    if (level >= levels.size()) return DeviceResult::InvalidCall;
    levels[level]->AddRef();
    *surface = levels[level].get();
    return DeviceResult::Ok;
  }
  // Only the named level is locked, so different levels may be locked at the same time.
  DeviceResult LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) override {
    if (level >= levels.size()) return DeviceResult::InvalidCall;
    return levels[level]->LockRect(locked, rect, flags);
  }
  DeviceResult UnlockRect(uint32_t level) override {
    if (level >= levels.size()) return DeviceResult::InvalidCall;
    return levels[level]->UnlockRect();
  }
  std::vector<std::unique_ptr<MemorySurface>> levels;
  uint32_t refs = 1;
};

// Vertex bytes in one array that starts zeroed and never changes size, so a pointer from Lock
// stays valid as long as the buffer does.
class MemoryVertexBuffer : public VertexBuffer {
 public:
  explicit MemoryVertexBuffer(const VertexBufferDesc& d) : desc(d), bytes(d.length) {}
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return refs > 0 ? --refs : 0; }
  DeviceResult GetDesc(VertexBufferDesc& out) override {
    out = desc;
    return DeviceResult::Ok;
  }
  // Gives direct access to the stored bytes, so writes take effect without a copy at Unlock. The
  // size and flags play no part. The lock must be ended before drawing, because DrawPrimitive
  // refuses a locked buffer.
  DeviceResult Lock(uint32_t offset, uint32_t, void** data, uint32_t) override {
    if (isLocked || offset > desc.length) return DeviceResult::InvalidCall;
    *data = bytes.data() + offset;
    isLocked = true;
    return DeviceResult::Ok;
  }
  DeviceResult Unlock() override {
    if (!isLocked) return DeviceResult::InvalidCall;
    isLocked = false;
    return DeviceResult::Ok;
  }
  VertexBufferDesc desc;
  std::vector<uint8_t> bytes;
  uint32_t refs = 1;
  bool isLocked = false;
};

// The enumerator's value is the index, so the names must stand in enum order. These strings end up
// in the log lines that tests compare against.
const char* RenderStateName(RenderState state) {
  static const char* names[] = {
      "ZEnable",        "FillMode",      "ShadeMode",       "ZWriteEnable",     "AlphaTestEnable",
      "LastPixel",      "SrcBlend",      "DestBlend",       "CullMode",         "ZFunc",
      "AlphaRef",       "AlphaFunc",     "DitherEnable",    "AlphaBlendEnable", "FogEnable",
      "SpecularEnable", "FogColor",      "FogTableMode",    "StencilEnable",    "Clipping",
      "Lighting",       "EdgeAntialias", "ClipPlaneEnable", "VertexBlend",      "IndexedVertexBlendEnable",
      "PointSize"};
  // Catches an enumerator added or removed without its name. It compares counts only, so a changed
  // order would pass and give wrong names.
  static_assert(sizeof(names) / sizeof(names[0]) == size_t(RenderState::Count));
  return names[size_t(state)];
}

// Indexed by enumerator value like RenderStateName, with the same need to keep table and enum in
// step.
const char* StageStateName(TextureStageState state) {
  static const char* names[] = {"ColorOp",
                                "ColorArg1",
                                "ColorArg2",
                                "AlphaOp",
                                "AlphaArg1",
                                "AlphaArg2",
                                "AddressU",
                                "AddressV",
                                "MagFilter",
                                "MinFilter",
                                "MipFilter",
                                "TexCoordIndex",
                                "TextureTransformFlags"};
  static_assert(sizeof(names) / sizeof(names[0]) == size_t(TextureStageState::Count));
  return names[size_t(state)];
}

RecordingDevice::RecordingDevice(uint32_t width, uint32_t height, Format backBufferFormat) : StateKeepingDevice(true) {
  mode_ = DisplayMode{width, height, 60, backBufferFormat};
  auto back = std::make_unique<MemorySurface>(width, height, backBufferFormat, Usage::RenderTarget, Pool::Default);
  auto depth = std::make_unique<MemorySurface>(width, height, Format::D24S8, Usage::DepthStencil, Pool::Default);
  // The raw pointers are taken before the moves below, which leave `back` and `depth` null. Both
  // surfaces also become the current targets, so GetRenderTarget and GetDepthStencilSurface work
  // on a fresh device.
  backBuffer_ = back.get();
  depthBuffer_ = depth.get();
  renderTarget_ = backBuffer_;
  depthTarget_ = depthBuffer_;
  owned_.push_back(std::move(back));
  owned_.push_back(std::move(depth));
}

// The textures the states hold are owned here: they are given back before they go.
RecordingDevice::~RecordingDevice() { ReleaseTextures(); }

Surface* RecordingDevice::BackBuffer() const { return backBuffer_; }

// Keeps no scene state: draws are accepted outside a scene, and only the log shows the order.
DeviceResult RecordingDevice::BeginScene() {
  Log("BeginScene");
  return DeviceResult::Ok;
}
DeviceResult RecordingDevice::EndScene() {
  Log("EndScene");
  return DeviceResult::Ok;
}
// Logs the number of rects but not their corners, and leaves the target's pixels as they were.
// std::to_string writes z with six decimals, so 1.0f appears as 1.000000.
DeviceResult RecordingDevice::Clear(uint32_t count, const Rect*, uint32_t flags, uint32_t colour, float z,
                                    uint32_t stencil) {
  Log("Clear " + std::to_string(count) + " " + std::to_string(flags) + " " + std::to_string(colour) + " " +
      std::to_string(z) + " " + std::to_string(stencil));
  return DeviceResult::Ok;
}
DeviceResult RecordingDevice::Present() {
  Log("Present");
  return DeviceResult::Ok;
}

// The base class decides first, so a value it refuses leaves no line. The value is logged in
// decimal, even for colours and float bits.
DeviceResult RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
  DeviceResult result = StateKeepingDevice::SetRenderState(state, value);
  if (Succeeded(result)) Log(std::string("SetRenderState ") + RenderStateName(state) + " " + std::to_string(value));
  return result;
}
DeviceResult RecordingDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  DeviceResult result = StateKeepingDevice::SetTextureStageState(stage, state, value);
  if (Succeeded(result))
    Log("SetTextureStageState " + std::to_string(stage) + " " + StageStateName(state) + " " + std::to_string(value));
  return result;
}
DeviceResult RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
  DeviceResult result = StateKeepingDevice::SetTexture(stage, texture);
  // Says only whether a texture was given. An address would differ from run to run and could not
  // be matched in a test.
  if (Succeeded(result)) Log(std::string("SetTexture ") + std::to_string(stage) + (texture ? " texture" : " null"));
  return result;
}
// Accepts any value and keeps it for later draws, which copy it into their record.
DeviceResult RecordingDevice::SetVertexShader(uint32_t vertexFormat) {
  Log("SetVertexShader " + std::to_string(vertexFormat));
  vertexFormat_ = vertexFormat;
  return DeviceResult::Ok;
}

// The block calls are logged by name when the device takes them.
DeviceResult RecordingDevice::BeginStateBlock() {
  DeviceResult result = StateKeepingDevice::BeginStateBlock();
  if (Succeeded(result)) Log("BeginStateBlock");
  return result;
}
DeviceResult RecordingDevice::EndStateBlock(StateBlockToken& token) {
  DeviceResult result = StateKeepingDevice::EndStateBlock(token);
  if (Succeeded(result)) Log("EndStateBlock");
  return result;
}
DeviceResult RecordingDevice::CaptureStateBlock(StateBlockToken token) {
  DeviceResult result = StateKeepingDevice::CaptureStateBlock(token);
  if (Succeeded(result)) Log("CaptureStateBlock");
  return result;
}
DeviceResult RecordingDevice::ApplyStateBlock(StateBlockToken token) {
  DeviceResult result = StateKeepingDevice::ApplyStateBlock(token);
  if (Succeeded(result)) Log("ApplyStateBlock");
  return result;
}

// The line is logged before the refusal, so a test can count attempts. On failure *buffer is left
// as it was, and on success the device keeps ownership of the new buffer.
DeviceResult RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                                                 VertexBuffer** buffer) {
  Log("CreateVertexBuffer " + std::to_string(length));
  if (failCreateVertexBuffer || length == 0) return DeviceResult::Fail;
  auto vb = std::make_unique<MemoryVertexBuffer>(VertexBufferDesc{length, usage, vertexFormat, pool});
  *buffer = vb.get();
  owned_.push_back(std::move(vb));
  return DeviceResult::Ok;
}
// There is one stream slot: the number is logged but does not select anything, so the latest call
// wins. No reference is taken, and a null buffer makes the next DrawPrimitive fail.
DeviceResult RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
  Log("SetStreamSource " + std::to_string(stream) + (buffer ? " buffer " : " null ") + std::to_string(stride));
  stream_ = buffer;
  stride_ = stride;
  return DeviceResult::Ok;
}
// Needs SetStreamSource first and an unlocked buffer. A refused draw leaves its log line but adds
// nothing to `draws`, so the two can differ in length.
DeviceResult RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  Log("DrawPrimitive " + std::to_string(uint32_t(type)) + " " + std::to_string(startVertex) + " " +
      std::to_string(primitiveCount));
  auto* vb = static_cast<MemoryVertexBuffer*>(stream_);
  if (vb == nullptr || vb->isLocked) return DeviceResult::InvalidCall;
  // Lists use 3 vertices per triangle and 2 per line; every other type is counted as one vertex
  // per primitive.
  uint32_t vertexCount = type == PrimitiveType::TriangleList ? primitiveCount * 3
                         : type == PrimitiveType::LineList   ? primitiveCount * 2
                                                             : primitiveCount;
  // Widened to size_t before multiplying by the stride. Four triangles from vertex 0 with stride
  // 28 cover 12 * 28 = 336 bytes, and the range must end within the buffer.
  size_t begin = size_t(startVertex) * stride_, end = begin + size_t(vertexCount) * stride_;
  if (end > vb->bytes.size()) return DeviceResult::InvalidCall;
  // Filled by position, so this list must follow the field order of RecordedDraw. The two empty
  // braces are the vertex bytes and the render states, filled in below.
  RecordedDraw draw{type, primitiveCount, vertexFormat_, {}, stride_, {}, texture_};
  // Copied out because the same buffer may be locked and overwritten for the next batch.
  draw.vertexBytes.assign(vb->bytes.begin() + long(begin), vb->bytes.begin() + long(end));
  // Takes every state, not just changed ones, so a test can look up any of them after the device
  // has moved on.
  for (size_t i = 0; i < size_t(RenderState::Count); ++i) draw.renderStates[RenderState(i)] = renderStates_[i];
  draws.push_back(std::move(draw));
  return DeviceResult::Ok;
}

DeviceResult RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                            Format format, Pool pool, Texture** texture) {
  Log("CreateTexture " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(levels) + " " +
      std::to_string(usage));
  // Depth formats are refused here but accepted by CreateDepthStencilSurface. A format without a
  // byte size cannot be stored.
  if (width == 0 || height == 0 || BytesPerPixel(format) == 0 || IsDepthFormat(format))
    return DeviceResult::InvalidCall;
  // Checked after the arguments, so bad sizes still give InvalidCall and NotAvailable means the
  // test's option was the cause.
  if ((usage & Usage::RenderTarget) && refuseRenderTargetTextures) return DeviceResult::NotAvailable;
  auto t = std::make_unique<MemoryTexture>(width, height, levels, usage, format, pool);
  *texture = t.get();
  owned_.push_back(std::move(t));
  return DeviceResult::Ok;
}
// Placed in system memory with no usage flags. Unlike CreateTexture, it does not turn away depth
// formats.
DeviceResult RecordingDevice::CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface) {
  Log("CreateImageSurface " + std::to_string(width) + " " + std::to_string(height));
  if (width == 0 || height == 0 || BytesPerPixel(format) == 0) return DeviceResult::InvalidCall;
  auto s = std::make_unique<MemorySurface>(width, height, format, 0, Pool::SystemMemory);
  *surface = s.get();
  owned_.push_back(std::move(s));
  return DeviceResult::Ok;
}
// The multisample setting is ignored: the surface has one sample per pixel.
DeviceResult RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Multisample,
                                                        Surface** surface) {
  Log("CreateDepthStencilSurface " + std::to_string(width) + " " + std::to_string(height));
  if (width == 0 || height == 0 || !IsDepthFormat(format)) return DeviceResult::InvalidCall;
  auto s = std::make_unique<MemorySurface>(width, height, format, Usage::DepthStencil, Pool::Default);
  *surface = s.get();
  owned_.push_back(std::move(s));
  return DeviceResult::Ok;
}
DeviceResult RecordingDevice::GetDisplayMode(DisplayMode& mode) {
  mode = mode_;
  return DeviceResult::Ok;
}
// Adds a reference for the caller to release, as GetDepthStencilSurface does.
DeviceResult RecordingDevice::GetRenderTarget(Surface** surface) {
  Log("GetRenderTarget");
  renderTarget_->AddRef();
  *surface = renderTarget_;
  return DeviceResult::Ok;
}
// The two arguments treat null differently: a null target keeps the current one, while a null
// depth removes the depth surface. Neither surface gains a reference.
DeviceResult RecordingDevice::SetRenderTarget(Surface* target, Surface* depth) {
  Log(std::string("SetRenderTarget") + (target == backBuffer_ ? " backbuffer" : target ? " surface" : " null"));
  if (target) renderTarget_ = target;
  depthTarget_ = depth;
  return DeviceResult::Ok;
}
DeviceResult RecordingDevice::GetDepthStencilSurface(Surface** surface) {
  Log("GetDepthStencilSurface");
  // Reached after SetRenderTarget was given a null depth.
  if (!depthTarget_) return DeviceResult::NotAvailable;
  depthTarget_->AddRef();
  *surface = depthTarget_;
  return DeviceResult::Ok;
}
// Copies bytes between two different surfaces of the same format, with no conversion or scaling.
DeviceResult RecordingDevice::CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                                        const Point* points) {
  Log("CopyRects " + std::to_string(count));
  auto* src = static_cast<MemorySurface*>(source);
  auto* dst = static_cast<MemorySurface*>(destination);
  if (!src || !dst || src == dst || src->desc.format != dst->desc.format) return DeviceResult::InvalidCall;
  int bpp = BytesPerPixel(src->desc.format);
  Rect whole{0, 0, int32_t(src->desc.width), int32_t(src->desc.height)};
  // Without rects the count and points are ignored, and the whole source goes to the destination's
  // top left corner.
  uint32_t n = rects ? count : 1;
  for (uint32_t i = 0; i < n; ++i) {
    Rect r = rects ? rects[i] : whole;
    // Rects without points land at the same position they had in the source.
    Point p = (rects && points) ? points[i] : Point{r.left, r.top};
    if (!rects) p = {0, 0};
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Nothing is clipped: a rect that is empty or overhangs either surface ends the call. Rects
    // before it in the list have already been copied.
    if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > int32_t(src->desc.width) ||
        r.bottom > int32_t(src->desc.height) || p.x < 0 || p.y < 0 || p.x + w > int32_t(dst->desc.width) ||
        p.y + h > int32_t(dst->desc.height))
      return DeviceResult::InvalidCall;
    // Goes row by row because the two pitches may differ. The rect {2, 1, 6, 3} copies 2 rows of 4
    // pixels.
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(dst->pixels.data() + size_t(p.y + y) * dst->pitch + size_t(p.x) * bpp,
                  src->pixels.data() + size_t(r.top + y) * src->pitch + size_t(r.left) * bpp, size_t(w) * bpp);
  }
  return DeviceResult::Ok;
}
uint32_t RecordingDevice::GetAvailableTextureMem() { return availableTextureMemory; }
// A fixed limit that CreateTexture does not check. Tests that need a smaller one override this
// method.
DeviceResult RecordingDevice::GetDeviceCaps(DeviceCaps& caps) {
  caps.maxTextureWidth = caps.maxTextureHeight = 4096;
  return DeviceResult::Ok;
}

}  // namespace vt::test
