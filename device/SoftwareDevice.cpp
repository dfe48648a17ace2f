/*
 * Draws the device interface's primitives, clears and copies in memory on the processor. A draw
 * checks its range in the bound stream, turns the kept states into a `DrawState`, then either
 * joins the queue of `FastRasterizer` or is rasterised at once, as `Queueing()` decides. Queued
 * work points straight at pixel memory, so its surfaces and textures are held by a reference until
 * `FinishDrawing` has drawn the queue. Code that reads or changes pixels the queue still needs
 * must therefore finish it first, as presenting, copying, sampling and switching targets do here.
 * The factory at the end answers format questions from the options it also creates devices with.
 */
#include "device/SoftwareDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "device/raster/FastRasterizer.h"
#include "device/raster/PixelFormat.h"
#include "device/raster/ReferenceRasterizer.h"

namespace vt {

namespace {

// The cast relies on both enums numbering their operands alike; the assertion stops the build if
// one is reordered.
raster::Operand RasterOperand(StageOperand op) {
  static_assert(int(raster::Operand::Diffuse) == int(StageOperand::Diffuse) &&
                int(raster::Operand::Texture) == int(StageOperand::Texture) &&
                int(raster::Operand::One) == int(StageOperand::One));
  return raster::Operand(op);
}

// State values are stored unchecked and sorted out at draw time: 0 or 9 is no comparison and
// becomes `Always`, so the test passes everything.
Compare ValidCompare(uint32_t v) { return v >= 1 && v <= 8 ? Compare(v) : Compare::Always; }
// Factors outside 1..10 become the caller's fallback, since source and destination need different
// ones.
Blend ValidBlend(uint32_t v, Blend fallback) { return v >= 1 && v <= 10 ? Blend(v) : fallback; }

// Far beyond a frame of the show (a few MB), well within memory.
constexpr size_t kMaxQueuedBytes = size_t(64) << 20;

}  // namespace

// --- Creation --------------------------------------------------------------------------------

DeviceResult SoftwareDevice::Create(const PresentParameters& parameters, Presenter* presenter,
                                    const SoftwareDeviceOptions& options, GraphicsDevice** device) {
  if (device == nullptr) return DeviceResult::InvalidCall;
  *device = nullptr;
  // The size is resolved before the check, so a windowed request of 0 x 0 is judged by the
  // presenter's client size.
  uint32_t width = 0, height = 0;
  ResolveBackBufferSize(parameters, presenter, width, height);
  if (DeviceResult r = CheckPresentParameters(parameters, width, height, kMaxSurfaceSide); Failed(r)) return r;
  // Applies the same option as `CreateDepthStencilSurface` and `CheckDeviceFormat`, so a device
  // without D24S8 refuses it by each route.
  if (parameters.autoDepthStencil && parameters.autoDepthStencilFormat == Format::D24S8 && !options.supportD24S8)
    return DeviceResult::InvalidCall;
  // The constructor allocates the surfaces and rethrows on failure. The assignment then never
  // happens, so the caller gets an error code and a null device.
  try {
    *device = new SoftwareDevice(parameters, presenter, options, width, height);
  } catch (const std::bad_alloc&) {
    return DeviceResult::OutOfVideoMemory;
  }
  return DeviceResult::Ok;
}

SoftwareDevice::SoftwareDevice(const PresentParameters& parameters, Presenter* presenter,
                               const SoftwareDeviceOptions& options, uint32_t width, uint32_t height)
    : StateKeepingDevice(parameters.autoDepthStencil),
      parameters_(parameters),
      presenter_(presenter),
      options_(options) {
  // Replaces the requested size, which may be 0, with the resolved one.
  parameters_.backBufferWidth = width;
  parameters_.backBufferHeight = height;
  try {
    // This link is handed to each surface and texture the device makes. It must exist before the
    // first of them, and the destructor clears its pointer back to the device.
    drawing_ = std::make_shared<DrawingLink>(DrawingLink{this});
    held_.reserve(1024);
    backBuffer_ = new SoftwareSurface(width, height, parameters.backBufferFormat, Usage::RenderTarget, Pool::Default,
                                      parameters.lockableBackBuffer, nullptr, drawing_);
    renderTarget_ = backBuffer_;
    // The back buffer now has two references, one for each member. `SetRenderTarget` can thus
    // release it as the current target without destroying it.
    renderTarget_->AddRef();
    if (parameters.autoDepthStencil)
      depthTarget_ = new SoftwareSurface(width, height, parameters.autoDepthStencilFormat, Usage::DepthStencil,
                                         Pool::Default, false, nullptr, drawing_);
    fast_ = std::make_unique<raster::FastRasterizer>();
    // Needs `fast_`, so it comes after the rasteriser is made.
    SetThreads(options.threads);
  } catch (...) {
    ReleaseSurfaces();  // the destructor does not run for a constructor that throws
    throw;
  }
}

// The order matters: queued draws still use the textures and surfaces released below, so the queue
// is drawn first.
SoftwareDevice::~SoftwareDevice() {
  FinishDrawing();
  // A caller may still hold a surface or texture after the device has gone; clearing the pointer
  // keeps it from reaching a destroyed device.
  drawing_->queue = nullptr;
  fast_.reset();
  ReleaseTextures();
  if (stream_) stream_->Release();
  ReleaseSurfaces();
}

// Also runs for a half-built device, so each pointer may be null. They are nulled afterwards so
// that no released surface stays referenced.
void SoftwareDevice::ReleaseSurfaces() {
  if (depthTarget_) depthTarget_->Release();
  if (renderTarget_) renderTarget_->Release();
  if (backBuffer_) backBuffer_->Release();
  depthTarget_ = renderTarget_ = backBuffer_ = nullptr;
}

// Zero or a negative count means one thread per hardware thread. The queue is drawn before the
// change, and the options then record the count the rasteriser really uses.
void SoftwareDevice::SetThreads(int threads) {
  FinishDrawing();
  fast_->SetThreads(threads > 0 ? threads : raster::HardwareThreads());
  options_.threads = fast_->Threads();
}

void SoftwareDevice::SetVectorKernels(bool on) {
  FinishDrawing();
  fast_->SetVector(on);
}

// Ends a run: draws what is pending, gives back the held references and starts the next run. It
// also works with an empty queue and, during construction, without a rasteriser.
void SoftwareDevice::FinishDrawing() {
  if (fast_ && fast_->Pending()) fast_->Finish();
  // Released after the queue is drawn: the last reference may go here.
  for (DeviceObject* o : held_) o->Release();
  held_.clear();
  heldBytes_ = 0;
  // A new run number makes the `heldByRun` mark of each object out of date at once, without
  // visiting the objects.
  ++run_;
}

// Leaves the queue alone when it neither draws into the surface nor samples it, so work on
// unrelated surfaces does not break up a run.
void SoftwareDevice::FinishDrawingWith(const SoftwareSurface& surface) {
  if (QueueDrawsInto(surface) || QueueSamples(surface)) FinishDrawing();
}

// Held once per run of queued draws; what it holds counts towards the queue's bound, since a
// caller may release it at once and make the next.
template <class Resource>
void SoftwareDevice::Hold(Resource* object) {
  // Ten queued draws with one texture add one reference and count its bytes once, because the
  // first marks it with the current run.
  if (object == nullptr || object->heldByRun == run_) return;
  held_.push_back(object);  // before the reference is taken: this may throw
  object->AddRef();
  object->heldByRun = run_;
  heldBytes_ += object->Bytes();
}

// Adds the rasteriser's own queue, the memory of the held objects and the list of pointers to
// them. Many tiny objects thus count too.
size_t SoftwareDevice::QueuedBytes() const {
  return fast_->QueuedBytes() + heldBytes_ + held_.size() * sizeof(DeviceObject*);
}

void SoftwareDevice::KeepQueueBounded() {
  // A caller that draws or clears on and on without presenting or switching targets still gets
  // its pixels, and the queue stays bounded.
  if (QueuedBytes() > kMaxQueuedBytes) FinishDrawing();
}

uint32_t SoftwareDevice::AddRef() { return ++refs_; }

uint32_t SoftwareDevice::Release() {
  // The count is copied first because `refs_` must not be read once the object has deleted itself.
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// --- Frame -----------------------------------------------------------------------------------

DeviceResult SoftwareDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                                   uint32_t) {
  SoftwareSurface* rt = renderTarget_;
  // A locked colour or depth surface refuses the call whichever flags are given, before any pixel
  // changes.
  if (rt->IsLocked() || (depthTarget_ && depthTarget_->IsLocked())) return DeviceResult::InvalidCall;
  Rect whole{0, 0, int32_t(rt->Width()), int32_t(rt->Height())};
  if (rects == nullptr || count == 0) {
    rects = &whole;
    count = 1;
  }
  int bpp = BytesPerPixel(rt->GetFormat());
  uint32_t pixel = colour;
  // 32-bit targets take the ARGB value as it is; 16-bit ones need it packed into their own layout
  // first.
  if (bpp == 2) pixel = raster::PackArgb16(rt->GetFormat(), colour);
  SoftwareSurface* ds = depthTarget_;
  uint32_t code = 0;
  if (ds) code = raster::DepthCode(raster::MaxDepthCode(ds->GetFormat()), double(z));
  // Both paths take the same `FillRect`; queueing keeps a clear in order with the draws queued
  // around it.
  auto fill = [&](const raster::FillRect& f) {
    if (Queueing())
      fast_->QueueFill(f);
    else
      raster::DrawFill(f);
  };
  for (uint32_t i = 0; i < count; ++i) {
    // Each rectangle is cut to the viewport (the whole target).
    int32_t x0 = std::max(rects[i].left, 0), y0 = std::max(rects[i].top, 0);
    int32_t x1 = std::min(rects[i].right, whole.right), y1 = std::min(rects[i].bottom, whole.bottom);
    // On a 640 x 480 target, {-10, 5, 20, 700} is cut to {0, 5, 20, 480}. A rectangle that is
    // empty, reversed or wholly outside is skipped without an error.
    if (x0 >= x1 || y0 >= y1) continue;
    if (flags & ClearFlags::Target) fill(raster::FillRect{rt->Bits(), rt->Pitch(), bpp, pixel, x0, y0, x1, y1});
    if ((flags & ClearFlags::ZBuffer) && ds) {
      // The depth buffer has its own size, so the right and bottom edges are cut again to stay
      // inside its memory.
      int32_t dx1 = std::min(x1, int32_t(ds->Width())), dy1 = std::min(y1, int32_t(ds->Height()));
      int32_t depthBytes = ds->GetFormat() == Format::D16 ? 2 : 4;
      fill(raster::FillRect{ds->Bits(), ds->Pitch(), depthBytes, code, x0, y0, dx1, dy1});
    }
  }
  // The surfaces are held before the bound is checked, since that check may finish the run and
  // release them.
  if (Queueing()) {
    Hold(rt);
    if ((flags & ClearFlags::ZBuffer) && ds) Hold(ds);
    KeepQueueBounded();
  }
  rt->Touch();
  return DeviceResult::Ok;
}

// The presenter is handed the back buffer's own memory, so the queue must be drawn first. Without
// a presenter the queue is still drawn and the call succeeds.
DeviceResult SoftwareDevice::Present() {
  if (backBuffer_->IsLocked()) return DeviceResult::InvalidCall;
  FinishDrawing();
  if (presenter_)
    presenter_->Present(backBuffer_->Bits(), backBuffer_->Pitch(), backBuffer_->Width(), backBuffer_->Height(),
                        backBuffer_->GetFormat());
  return DeviceResult::Ok;
}

// --- Vertices and drawing --------------------------------------------------------------------

DeviceResult SoftwareDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                                                VertexBuffer** buffer) {
  if (buffer == nullptr) return DeviceResult::InvalidCall;
  *buffer = nullptr;
  if (DeviceResult r = CheckVertexBufferArguments(length); Failed(r)) return r;
  *buffer = new SoftwareVertexBuffer(length, usage, vertexFormat, pool);
  return DeviceResult::Ok;
}

DeviceResult SoftwareDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
  // There is one stream, number 0. The stride is only stored here; `DrawPrimitive` checks it
  // against the vertex format in use at the draw.
  if (stream != 0) return DeviceResult::InvalidCall;
  auto* b = static_cast<SoftwareVertexBuffer*>(buffer);
  // The new buffer gains its reference before the old one loses its own, so binding the same
  // buffer again cannot destroy it. Null unbinds.
  if (b) b->AddRef();
  if (stream_) stream_->Release();
  stream_ = b;
  stride_ = stride;
  return DeviceResult::Ok;
}

// Gathers all a draw needs into `st`. It returns false when the target, a depth buffer in use or
// the sampled texture's top level is locked. It may also draw the queue, when this draw samples
// pixels still waiting there.
bool SoftwareDevice::BuildDrawState(raster::DrawState& st) {
  using raster::Operand;
  auto rs = [&](RenderState s) { return renderStates_[size_t(s)]; };
  auto ts = [&](TextureStageState s) { return stageStates_[0][size_t(s)]; };
  SoftwareSurface* rt = renderTarget_;
  if (rt->IsLocked()) return false;
  st.target.colour = rt->Bits();
  st.target.pitch = rt->Pitch();
  st.target.format = rt->GetFormat();
  st.target.width = int32_t(rt->Width());
  st.target.height = int32_t(rt->Height());
  st.target.depth = nullptr;
  st.depthTest = false;
  st.depthWrite = false;
  // With `ZEnable` at 0 the depth buffer is left out entirely: no test, no writes whatever
  // `ZWriteEnable` says, and a locked one does not stop the draw.
  if (depthTarget_ && rs(RenderState::ZEnable) != 0) {
    if (depthTarget_->IsLocked()) return false;
    st.target.depth = depthTarget_->Bits();
    st.target.depthPitch = depthTarget_->Pitch();
    st.target.depthFormat = depthTarget_->GetFormat();
    st.depthTest = true;
    st.depthWrite = rs(RenderState::ZWriteEnable) != 0;
    st.depthFunc = ValidCompare(rs(RenderState::ZFunc));
    st.maxDepthCode = raster::MaxDepthCode(st.target.depthFormat);
  }

  const StageCombine stage = Stage0();
  st.colourA = RasterOperand(stage.colourA);
  st.colourB = RasterOperand(stage.colourB);
  st.alphaA = RasterOperand(stage.alphaA);
  st.alphaB = RasterOperand(stage.alphaB);
  st.textured = stage.textured;
  // A bound texture that no operand reads is skipped: it is not checked for a lock, does not
  // finish the queue and is not held.
  if (st.textured) {
    SoftwareSurface* top = BoundTexture()->Level(0);
    if (top->IsLocked()) return false;
    raster::Sampler& s = st.sampler;
    // A draw that samples what queued draws write (a picture of a scene) sees it drawn: the
    // queue is drawn first. One that samples the target it draws on sees the target as it was
    // before the draw, through a copy: in place, threads drawing bands would read rows others are
    // writing, and the vector loops pixels they just wrote.
    const bool sampled = top == rt;
    if (sampled || QueueDrawsInto(*top)) FinishDrawing();
    // Fetched after the queue has been dealt with, so that texels converted from a 16-bit surface
    // include what was drawn there.
    s.texels = BoundTexture()->SampleTexels(s.pitch, s.orMask);
    if (sampled && s.texels == reinterpret_cast<const uint32_t*>(top->Bits())) {  // 16-bit ones sample a copy
      // The pitch counts texels here, so 256 texels by 256 rows copies 65,536 of them. Overwriting
      // the previous copy is possible because a draw that samples its own target has just finished
      // the queue, leaving no queued draw to read it.
      sampledTarget_.assign(s.texels, s.texels + size_t(s.pitch) * top->Height());
      s.texels = sampledTarget_.data();
    }
    s.width = int32_t(top->Width());
    s.height = int32_t(top->Height());
    s.widthF = float(s.width);
    s.heightF = float(s.height);
    // The magnification filter alone decides for the whole draw; any value but `None` and `Point`
    // selects bilinear sampling.
    uint32_t filter = ts(TextureStageState::MagFilter);
    s.bilinear = filter != uint32_t(TextureFilter::None) && filter != uint32_t(TextureFilter::Point);
    s.clampU = ts(TextureStageState::AddressU) == uint32_t(TextureAddress::Clamp);
    s.clampV = ts(TextureStageState::AddressV) == uint32_t(TextureAddress::Clamp);
  }

  st.fog = rs(RenderState::FogEnable) != 0;
  st.fogColour = rs(RenderState::FogColor);
  st.alphaTest = rs(RenderState::AlphaTestEnable) != 0;
  st.alphaFunc = ValidCompare(rs(RenderState::AlphaFunc));
  // Only the low eight bits count, matching an 8-bit alpha: 0x180 compares as 0x80.
  st.alphaRef = rs(RenderState::AlphaRef) & 255;
  st.blend = rs(RenderState::AlphaBlendEnable) != 0;
  // The fallbacks `One` and `Zero` make an unknown pair of factors behave as no blending: the
  // source replaces the destination.
  st.srcBlend = ValidBlend(rs(RenderState::SrcBlend), Blend::One);
  st.destBlend = ValidBlend(rs(RenderState::DestBlend), Blend::Zero);
  st.flat = rs(RenderState::ShadeMode) == uint32_t(ShadeMode::Flat);
  uint32_t cull = rs(RenderState::CullMode);
  st.cull = cull >= 1 && cull <= 3 ? Cull(cull) : Cull::CounterClockwise;
  st.lastPixel = rs(RenderState::LastPixel) != 0;
  return true;
}

// `count` is a number of primitives, not vertices. Without the queue, triangles go through the
// reference rasteriser.
void SoftwareDevice::Rasterize(PrimitiveType type, const raster::DrawState& st, const TLVertex* v, uint32_t count) {
  switch (type) {
    case PrimitiveType::TriangleList:
      if (Queueing())
        fast_->QueueTriangles(st, v, count);
      else
        raster::DrawTrianglesReference(st, v, count);
      break;
    case PrimitiveType::LineList:
      if (Queueing())
        fast_->QueueLines(st, v, count);
      else
        raster::DrawLines(st, v, count);
      break;
    case PrimitiveType::PointList:
      if (Queueing())
        fast_->QueuePoints(st, v, count);
      else
        raster::DrawPoints(st, v, count);
      break;
  }
  // Holds just what this draw uses: depth only when tested, the texture only when sampled. The
  // bound is checked last, with these objects already counted.
  if (Queueing()) {
    Hold(renderTarget_);
    if (st.depthTest) Hold(depthTarget_);
    if (st.textured) Hold(BoundTexture());
    KeepQueueBounded();
  }
}

DeviceResult SoftwareDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  if (stream_ == nullptr || stream_->IsLocked()) return DeviceResult::InvalidCall;
  uint64_t vertexCount = 0;
  // Zero primitives end here with `Ok`, before any surface is looked at, so such a draw succeeds
  // even on a locked target.
  if (DeviceResult r =
          CheckDrawRange(type, startVertex, primitiveCount, vertexFormat_, stride_, stream_->Length(), vertexCount);
      Failed(r) || vertexCount == 0)
    return r;
  // The range check has matched the stride to the vertex format's size, so it is enough to tell
  // the 28-byte font vertex from the 32-byte one.
  const uint32_t size = stride_;
  raster::DrawState st;
  if (!BuildDrawState(st)) return DeviceResult::InvalidCall;

  // Widened before multiplying so a large start cannot wrap at 32 bits; vertex 100 of the font
  // format starts at byte 2,800.
  const uint8_t* bytes = stream_->Data() + size_t(startVertex) * stride_;
  const TLVertex* vertices = reinterpret_cast<const TLVertex*>(bytes);
  if (size == sizeof(FontVertex)) {  // no specular, so no fog
    // The scratch array only grows, so a run of text draws does not allocate each time.
    if (widened_.size() < vertexCount) widened_.resize(vertexCount);
    for (uint64_t i = 0; i < vertexCount; ++i) {
      FontVertex f;
      // Copied byte by byte, so the source needs no particular alignment.
      std::memcpy(&f, bytes + i * sizeof(FontVertex), sizeof f);
      widened_[i] = TLVertex{f.x, f.y, f.z, f.rhw, f.diffuse, 0xFF000000u, f.u, f.v};
    }
    vertices = widened_.data();
  }
  Rasterize(type, st, vertices, primitiveCount);
  renderTarget_->Touch();
  return DeviceResult::Ok;
}

// --- Surfaces and textures -------------------------------------------------------------------

DeviceResult SoftwareDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                           Format format, Pool pool, Texture** texture) {
  if (texture == nullptr) return DeviceResult::InvalidCall;
  *texture = nullptr;
  // The check may change `levels`, setting it to 1 for a render target, so the texture must be
  // made from the value it leaves.
  if (DeviceResult r = CheckTextureArguments(width, height, levels, usage, format, pool); Failed(r)) return r;
  // Comes after the argument check, so bad arguments still give `InvalidCall` on a device that
  // refuses such textures.
  if ((usage & Usage::RenderTarget) && options_.refuseRenderTargetTextures) return DeviceResult::NotAvailable;
  *texture = new SoftwareTexture(width, height, levels, usage, format, pool, drawing_);
  return DeviceResult::Ok;
}

DeviceResult SoftwareDevice::CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface) {
  if (surface == nullptr) return DeviceResult::InvalidCall;
  *surface = nullptr;
  if (DeviceResult r = CheckImageSurfaceArguments(width, height, format); Failed(r)) return r;
  *surface = new SoftwareSurface(width, height, format, 0, Pool::SystemMemory, true, nullptr, drawing_);
  return DeviceResult::Ok;
}

DeviceResult SoftwareDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Multisample,
                                                       Surface** surface) {
  if (surface == nullptr) return DeviceResult::InvalidCall;
  *surface = nullptr;
  if (DeviceResult r = CheckDepthSurfaceArguments(width, height, format); Failed(r)) return r;
  if (format == Format::D24S8 && !options_.supportD24S8) return DeviceResult::InvalidCall;
  *surface = new SoftwareSurface(width, height, format, Usage::DepthStencil, Pool::Default, false, nullptr, drawing_);
  return DeviceResult::Ok;
}

DeviceResult SoftwareDevice::GetDisplayMode(DisplayMode& mode) {
  // In a window the desktop decides the mode; full screen, or without a presenter, the back buffer
  // stands in with an unspecified refresh rate of 0.
  if (parameters_.windowed && presenter_) {
    mode = presenter_->GetDesktopMode();
    return DeviceResult::Ok;
  }
  mode.width = backBuffer_->Width();
  mode.height = backBuffer_->Height();
  mode.refreshRate = 0;
  mode.format = backBuffer_->GetFormat();
  return DeviceResult::Ok;
}

DeviceResult SoftwareDevice::GetRenderTarget(Surface** surface) {
  if (surface == nullptr) return DeviceResult::InvalidCall;
  // This reference belongs to the caller, who gives it back with `Release()`.
  renderTarget_->AddRef();
  *surface = renderTarget_;
  return DeviceResult::Ok;
}

DeviceResult SoftwareDevice::SetRenderTarget(Surface* target, Surface* depth) {
  auto* rt = target ? static_cast<SoftwareSurface*>(target) : renderTarget_;
  auto* ds = static_cast<SoftwareSurface*>(depth);
  SurfaceDesc targetDesc, depthDesc;
  rt->GetDesc(targetDesc);
  if (ds) ds->GetDesc(depthDesc);
  // Nothing has changed yet at this point, so a refused pair leaves the old targets in place.
  if (!RenderTargetsFit(targetDesc, ds ? &depthDesc : nullptr)) return DeviceResult::InvalidCall;
  // Queued draws keep their own targets: what they draw into the old one is drawn before a draw
  // samples it or a copy or lock reads it. Only a new target that queued draws sample must wait
  // for them, or bands drawing into it would change texels other bands have still to read.
  if (QueueSamples(*rt)) FinishDrawing();
  // New surfaces gain a reference before the old ones are released, so passing the current target
  // or depth buffer again is harmless.
  rt->AddRef();
  renderTarget_->Release();
  renderTarget_ = rt;
  if (ds) ds->AddRef();
  if (depthTarget_) depthTarget_->Release();
  depthTarget_ = ds;
  return DeviceResult::Ok;
}

DeviceResult SoftwareDevice::GetDepthStencilSurface(Surface** surface) {
  if (surface == nullptr) return DeviceResult::InvalidCall;
  *surface = depthTarget_;
  // Having no depth buffer is reported as a failure, with the caller's pointer already null.
  if (depthTarget_ == nullptr) return DeviceResult::NotAvailable;
  depthTarget_->AddRef();
  return DeviceResult::Ok;
}

DeviceResult SoftwareDevice::CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                                       const Point* points) {
  auto* src = static_cast<SoftwareSurface*>(source);
  auto* dst = static_cast<SoftwareSurface*>(destination);
  // Source and destination must differ, because `memcpy` cannot copy between overlapping rows.
  if (src == nullptr || dst == nullptr || src == dst) return DeviceResult::InvalidCall;
  if (src->GetFormat() != dst->GetFormat() || IsDepthFormat(src->GetFormat())) return DeviceResult::InvalidCall;
  if (src->IsLocked() || dst->IsLocked()) return DeviceResult::InvalidCall;
  CopyList list;
  if (!PrepareCopy(rects, count, points, src->Width(), src->Height(), dst->Width(), dst->Height(), list))
    return DeviceResult::InvalidCall;
  // Runs after all checks, so a refused copy costs no drawing, and before the first row is read or
  // written.
  FinishBeforeCopy(*src, *dst, list);
  size_t bpp = size_t(BytesPerPixel(src->GetFormat()));
  for (uint32_t i = 0; i < list.count; ++i) {
    const Rect& r = list.rects[i];
    Point at = list.At(i);
    // Rows are copied one by one because the pitches may differ. For {8, 4, 24, 6} at 2 bytes a
    // pixel, that is 32 bytes from each of rows 4 and 5.
    size_t rowBytes = size_t(r.right - r.left) * bpp;
    for (int32_t y = r.top; y < r.bottom; ++y)
      std::memcpy(dst->Bits() + size_t(at.y + (y - r.top)) * size_t(dst->Pitch()) + size_t(at.x) * bpp,
                  src->Bits() + size_t(y) * size_t(src->Pitch()) + size_t(r.left) * bpp, rowBytes);
  }
  dst->Touch();
  return DeviceResult::Ok;
}

// Brings the pixels a copy touches up to date with as little drawing as possible. If the queue
// neither draws into either surface nor samples the destination, nothing is drawn.
void SoftwareDevice::FinishBeforeCopy(const SoftwareSurface& src, const SoftwareSurface& dst, const CopyList& list) {
  const bool readsDrawn = QueueDrawsInto(src);
  const bool writesDrawn = QueueDrawsInto(dst);
  const bool writesSampled = QueueSamples(dst);
  if (!readsDrawn && !writesDrawn && !writesSampled) return;
  // Queued draws that sample the destination need its old texels, so all must run before the copy.
  // When both surfaces have draws waiting, a single range of rows would not cover the two.
  if (writesSampled || (readsDrawn && writesDrawn)) {
    FinishDrawing();
    return;
  }
  // One side is the queue's target: a copy of a few of its rows (a pixel read back and put back)
  // draws only those rows, and the threads keep the rest of the frame for later.
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (uint32_t i = 0; i < list.count; ++i) {
    const Rect& r = list.rects[i];
    // The rows are those of the surface being drawn into. A rectangle on rows 10 to 12 copied to y
    // = 50 needs rows 10 to 12 when the source has draws waiting, 50 to 52 when the destination
    // has.
    const int32_t first = readsDrawn ? r.top : list.At(i).y;
    top = std::min(top, first);
    bottom = std::max(bottom, first + (r.bottom - r.top));
  }
  // On one thread nothing is gained: the queue is drawn whole, in one pass.
  constexpr int32_t kRowsDrawnAhead = 32;
  // The span runs from the first row to the last, gaps included: one-row rectangles at 100 and 300
  // span 201 rows and draw the whole queue, while exactly 32 rows are still drawn ahead.
  if (bottom - top > kRowsDrawnAhead || fast_->Threads() < 2)
    FinishDrawing();
  else if (top < bottom)
    fast_->DrawRowsAhead(top, bottom);
}

// A fixed figure from the options; it does not fall as textures are made.
uint32_t SoftwareDevice::GetAvailableTextureMem() { return options_.textureMemory; }

DeviceResult SoftwareDevice::GetDeviceCaps(DeviceCaps& caps) {
  caps.maxTextureWidth = kMaxTextureSide;
  caps.maxTextureHeight = kMaxTextureSide;
  return DeviceResult::Ok;
}

// --- SoftwareGraphicsSystem ------------------------------------------------------------------

SoftwareGraphicsSystem::SoftwareGraphicsSystem(Presenter* presenter, const SoftwareDeviceOptions& options)
    : options(options), presenter_(presenter) {}

uint32_t SoftwareGraphicsSystem::AddRef() { return ++refs_; }

uint32_t SoftwareGraphicsSystem::Release() {
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

DeviceResult SoftwareGraphicsSystem::GetAdapterDisplayMode(DisplayMode& mode) {
  if (presenter_) {
    mode = presenter_->GetDesktopMode();
  } else {
    mode = DisplayMode{1024, 768, 60, Format::X8R8G8B8};
  }
  // A presenter that reports no known format counts as a failure, though `mode` has been filled
  // in.
  return mode.format == Format::Unknown ? DeviceResult::Fail : DeviceResult::Ok;
}

// The adapter's format plays no part. Depth usage is tested first, then render target, and
// anything else is judged as a plain texture.
DeviceResult SoftwareGraphicsSystem::CheckDeviceFormat(Format, uint32_t usage, Format format) {
  if (usage & Usage::DepthStencil) {
    if (format == Format::D16 || (format == Format::D24S8 && options.supportD24S8)) return DeviceResult::Ok;
    return DeviceResult::NotAvailable;
  }
  if (usage & Usage::RenderTarget) {
    // Mirrors `CreateTexture`, so a caller that asks first learns of the refusal before trying.
    if (options.refuseRenderTargetTextures || !IsRenderTargetFormat(format)) return DeviceResult::NotAvailable;
    return DeviceResult::Ok;
  }
  return IsTextureFormat(format) ? DeviceResult::Ok : DeviceResult::NotAvailable;
}

DeviceResult SoftwareGraphicsSystem::CreateDevice(const PresentParameters& parameters, GraphicsDevice** device) {
  return SoftwareDevice::Create(parameters, presenter_, options, device);
}

}  // namespace vt
