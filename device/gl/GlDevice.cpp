/*
 * Draws with OpenGL from the states the base class stores. Each DrawPrimitive turns those states
 * into a PipelineState for GL and a ProgramState for the shader, sends the pipeline values that
 * differ from sent_, copies the vertices into a ring buffer and draws into drawFramebuffer_, where
 * the current targets are attached. GL state changed outside ApplyPipeline must be put back, or
 * sent_ no longer tells the truth. GlGraphicsSystem::CreateDevice makes the context current before
 * anything here runs, and the device's reference on the system keeps that context alive until its
 * GL objects are deleted.
 */
#include "device/gl/GlDevice.h"

#include <algorithm>
#include <cstring>

#include "device/FontVertex.h"
#include "device/TLVertex.h"
#include "device/raster/LineWalk.h"

namespace vt {

namespace {

// 4 MiB, which holds 131,072 vertices of 32 bytes before a fresh store is needed.
constexpr size_t kRingBytes = 4u << 20;

GLint GlOperand(StageOperand op) {
  // The plain cast below is right only while both enums number their operands alike; renumbering
  // one of them stops the build here.
  static_assert(int(gl::Operand::Diffuse) == int(StageOperand::Diffuse) &&
                int(gl::Operand::Texture) == int(StageOperand::Texture) &&
                int(gl::Operand::One) == int(StageOperand::One));
  return GLint(op);
}

// A value outside 1 to 8 counts as Always, so a bad state lets pixels through instead of hiding
// them.
uint32_t ValidCompare(uint32_t v) { return v >= 1 && v <= 8 ? v : uint32_t(Compare::Always); }
// GL's eight comparisons are consecutive and in the same order: 1 gives GL_NEVER, 4 gives GL_NEVER
// + 3, which is GL_LEQUAL, and 8 gives GL_ALWAYS.
GLenum GlCompare(uint32_t v) { return GL_NEVER + (ValidCompare(v) - 1); }

// Destination alpha of a format without alpha reads as 1. xSource: the source alpha comes from
// the second blend source (see ProgramState::xBlend).
GLenum GlBlend(uint32_t v, GLenum fallback, bool targetHasAlpha, [[maybe_unused]] bool xSource) {
  switch (Blend(v)) {
    case Blend::Zero:
      return GL_ZERO;
    case Blend::One:
      return GL_ONE;
    case Blend::SrcColor:
      return GL_SRC_COLOR;
    case Blend::InvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
#if VT_GL_ES
    case Blend::SrcAlpha:
      return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
#else
    case Blend::SrcAlpha:
      return xSource ? GL_SRC1_ALPHA : GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
      return xSource ? GL_ONE_MINUS_SRC1_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
#endif
    case Blend::DestAlpha:
      return targetHasAlpha ? GL_DST_ALPHA : GL_ONE;
    case Blend::InvDestAlpha:
      return targetHasAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
    case Blend::DestColor:
      return GL_DST_COLOR;
    case Blend::InvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
  }
  // Reached by a value that names no factor. BuildStates passes GL_ONE for the source and GL_ZERO
  // for the destination, so such a state draws as if unblended.
  return fallback;
}

// Errors left by earlier calls, cleared so that the next check sees only its own call's.
void DrainGlErrors() {
  // The count is bounded because glGetError can go on reporting an error, for instance without a
  // usable context, and the loop must still end.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// After creating a texture or render buffer: whether the driver found the memory for it.
DeviceResult AllocationResult() {
  DeviceResult result = DeviceResult::Ok;
  for (int i = 0; i < 16; ++i) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    // Running out of memory outranks other errors whatever their order: an invalid value followed
    // by out of memory still gives OutOfVideoMemory. The answer is meaningful only if
    // DrainGlErrors ran before the creation.
    if (e == GL_OUT_OF_MEMORY)
      result = DeviceResult::OutOfVideoMemory;
    else if (result == DeviceResult::Ok)
      result = DeviceResult::Fail;
  }
  return result;
}

void SetEnabled(GLenum capability, bool on) {
  if (on)
    glEnable(capability);
  else
    glDisable(capability);
}

}  // namespace

// --- Creation --------------------------------------------------------------------------------

DeviceResult GlDevice::Create(GlGraphicsSystem& system, const PresentParameters& parameters, Presenter* presenter,
                              GraphicsDevice** device) {
  if (device == nullptr) return DeviceResult::InvalidCall;
  *device = nullptr;
  uint32_t width = 0, height = 0;
  ResolveBackBufferSize(parameters, presenter, width, height);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The limit is raised to 0 before the cast, since a negative value would turn into a huge
  // unsigned one and let any size pass.
  if (DeviceResult r = CheckPresentParameters(parameters, width, height, uint32_t(std::max(maxSize, 0))); Failed(r))
    return r;
  auto* made = new GlDevice(system, parameters, presenter, width, height);
  // A constructor cannot return a failure, so the GL setup is a second step. If it fails, the
  // Release below runs the destructor on a half-made device, which is why the destructor tests
  // names and pointers before freeing them.
  if (!made->InitialiseGl(system.error)) {
    made->Release();
    return DeviceResult::NotAvailable;
  }
  *device = made;
  return DeviceResult::Ok;
}

GlDevice::GlDevice(GlGraphicsSystem& system, const PresentParameters& parameters, Presenter* presenter, uint32_t width,
                   uint32_t height)
    : StateKeepingDevice(parameters.autoDepthStencil), system_(system), parameters_(parameters), presenter_(presenter) {
  system_.AddRef();
  // The copied parameters may still hold the size as it was asked for; from here on they hold the
  // resolved one.
  parameters_.backBufferWidth = width;
  parameters_.backBufferHeight = height;
  backBuffer_ = new GlSurface(width, height, parameters.backBufferFormat, Usage::RenderTarget, Pool::Default,
                              parameters.lockableBackBuffer, GlSurface::Storage::Texture, nullptr);
  // The back buffer is held twice, once as backBuffer_ and once as the render target.
  // SetRenderTarget can then release the target without destroying the back buffer.
  renderTarget_ = backBuffer_;
  renderTarget_->AddRef();
  if (parameters.autoDepthStencil)
    depthTarget_ = new GlSurface(width, height, parameters.autoDepthStencilFormat, Usage::DepthStencil, Pool::Default,
                                 false, GlSurface::Storage::Renderbuffer, nullptr);
}

bool GlDevice::InitialiseGl(std::string& error) {
  program_ = std::make_unique<gl::Program>();
  std::string log;
  if (!program_->Build(log)) {
    error = "the GL driver refused the device's shaders: " + log;
    return false;
  }
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  glDisable(GL_DITHER);  // on by default in GL; the software device never dithers
  // GL's default alignment of 4 would take a row of three 16-bit pixels as 8 bytes; with 1 it is
  // the 6 bytes it really has.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#if !VT_GL_ES
  // Depth is clamped like the software device's, never clipped at the near and far planes (ES:
  // the vertex shader clamps).
  glEnable(GL_DEPTH_CLAMP);
  // Flat shading takes vertex 0's colours (ES takes the last vertex's: see StreamVertices).
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glPointSize(1.0f);
#endif
  glFrontFace(GL_CCW);  // rows are not flipped, so screen-clockwise is GL's counter-clockwise
  // ApplyPipeline skips a value equal to the one in sent_, so the states set here and the
  // sampler's below have to agree with what sent_ starts with. Changing one side alone would leave
  // the first draws with the wrong state.
  glDepthFunc(GL_LEQUAL);
  glBlendFunc(GL_ONE, GL_ZERO);

  glGenSamplers(1, &sampler_);
  // A sampler object overrides the filter and wrap settings stored in the texture bound to the
  // same unit. One sampler therefore serves whatever texture is bound, and ApplyPipeline changes
  // its parameters when the states do.
  glBindSampler(0, sampler_);
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);

  glGenBuffers(1, &ring_);
  glBindBuffer(GL_ARRAY_BUFFER, ring_);
  ringSize_ = kRingBytes;
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ringSize_), nullptr, GL_STREAM_DRAW);
  glGenVertexArrays(2, vertexArrays_);
  // Array 0 reads TLVertex and array 1 FontVertex, both through the same attribute numbers, so one
  // shader serves both. glVertexAttribPointer records the buffer bound at the time, here ring_.
  // StreamVertices may replace the storage behind that name, but a new buffer name would need
  // these arrays set up again.
  for (int i = 0; i < 2; ++i) {
    bool font = i == 1;
    GLsizei stride = font ? GLsizei(sizeof(FontVertex)) : GLsizei(sizeof(TLVertex));
    glBindVertexArray(vertexArrays_[i]);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    // ARGB words go in as their bytes (b, g, r, a), which the shader reorders: ES has no BGRA
    // attribute size.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
    if (!font) {
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(20));
    }
    glEnableVertexAttribArray(3);
    // Position and rhw fill bytes 0 to 15 and diffuse 16 to 19. TLVertex then has specular at 20
    // and texture coordinates at 24; the font vertex has no specular, so its coordinates move up
    // to 20.
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(font ? 20 : 24));
  }
  // The font array leaves attribute 2 disabled, so its draws read this constant. The value belongs
  // to the context and not to a vertex array, which is why setting it once is enough.
  glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 1.0f);  // the font format has no specular: no fog

  glGenFramebuffers(1, &drawFramebuffer_);
  AttachTargets();
  // Starts as the software device's memory does: zeroed.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the GL driver cannot draw into the back buffer's format";
    return false;
  }
  // GL keeps an error until it is read, so this one check also covers earlier setup calls, such as
  // the ring's allocation. The comma expression stores the message and yields false.
  return glGetError() == GL_NO_ERROR || (error = "the GL driver failed to set up the device", false);
}

GlDevice::~GlDevice() {
  if (sentTexture_) sentTexture_->Release();
  // The base destructor would do this too, but it runs after this body, when the release of the
  // system below may already have taken the context away.
  ReleaseTextures();
  if (stream_) stream_->Release();
  if (depthTarget_) depthTarget_->Release();
  if (renderTarget_) renderTarget_->Release();
  if (backBuffer_) backBuffer_->Release();
  if (drawFramebuffer_) glDeleteFramebuffers(1, &drawFramebuffer_);
  if (sampler_) glDeleteSamplers(1, &sampler_);
  if (ring_) glDeleteBuffers(1, &ring_);
  if (vertexArrays_[0]) glDeleteVertexArrays(2, vertexArrays_);
  program_.reset();  // while the system's context still exists
  // Comes last because it may drop the system's final reference and destroy the context that the
  // deletions above need.
  system_.Release();
}

uint32_t GlDevice::AddRef() { return ++refs_; }

uint32_t GlDevice::Release() {
  // The count is copied because refs_ is gone once the object has deleted itself.
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// --- Frame -----------------------------------------------------------------------------------

DeviceResult GlDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t) {
  GlSurface* rt = renderTarget_;
  if (rt->IsLocked()) return DeviceResult::InvalidCall;
  GLbitfield mask = 0;
  if (flags & ClearFlags::Target) {
    mask |= GL_COLOR_BUFFER_BIT;
    // The word is ARGB while GL takes red, green, blue, alpha: 0x80FF0000 becomes red 1.0, green
    // and blue 0 and alpha 128 / 255, about 0.5.
    glClearColor(float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                 float(colour & 255) / 255.0f, float(colour >> 24) / 255.0f);
  }
  // A depth clear without a depth buffer is dropped quietly. If nothing else was asked for, the
  // mask stays 0 and the call still succeeds.
  if ((flags & ClearFlags::ZBuffer) && depthTarget_) {
    mask |= GL_DEPTH_BUFFER_BIT;
#if VT_GL_ES
    glClearDepthf(std::clamp(z, 0.0f, 1.0f));
#else
    glClearDepth(std::clamp(double(z), 0.0, 1.0));
#endif
    // glClear obeys the depth mask, so after a draw with depth writes off the depth buffer would
    // keep its old values. The mask is put back from sent_ below, which keeps ApplyPipeline's
    // comparison valid.
    glDepthMask(GL_TRUE);
  }
  if (mask == 0) return DeviceResult::Ok;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
  if (rects == nullptr || count == 0) {
    glClear(mask);
  } else {
    // glClear pays no attention to the viewport but does obey the scissor, so the scissor is what
    // confines the clear to a rectangle.
    glEnable(GL_SCISSOR_TEST);
    for (uint32_t i = 0; i < count; ++i) {
      // Each rectangle is cut to the viewport (the whole target); rows are GL's rows.
      int32_t x0 = std::max(rects[i].left, 0), y0 = std::max(rects[i].top, 0);
      // Right and bottom are exclusive. On a 640 by 480 target, the rectangle (-10, -10, 50, 50)
      // becomes a scissor at 0, 0 of size 50 by 50. One wholly outside ends up with no width or
      // height and is skipped, since glScissor rejects negative sizes.
      int32_t x1 = std::min(rects[i].right, int32_t(rt->Width())),
              y1 = std::min(rects[i].bottom, int32_t(rt->Height()));
      if (x0 >= x1 || y0 >= y1) continue;
      glScissor(x0, y0, x1 - x0, y1 - y0);
      glClear(mask);
    }
    // Draws and blits are cut by the scissor too, and PipelineState does not track it, so it must
    // not stay on.
    glDisable(GL_SCISSOR_TEST);
  }
  glDepthMask(sent_.depthWrite ? GL_TRUE : GL_FALSE);
  rt->GpuWritten();
  return DeviceResult::Ok;
}

DeviceResult GlDevice::Present() {
  if (backBuffer_->IsLocked()) return DeviceResult::InvalidCall;
  if (presenter_ == nullptr) return DeviceResult::Ok;
  uint32_t w = backBuffer_->Width(), h = backBuffer_->Height();
  // There are three ways out, cheapest first: the presenter takes the GL framebuffer itself, or it
  // wants no pixels and gets a null pointer, or the frame is read back into the back buffer's
  // memory and handed over.
  if (presenter_->PresentFramebuffer(backBuffer_->Framebuffer(), w, h)) {
    // The presenter may have bound a framebuffer of its own, so the device's is bound again.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    return DeviceResult::Ok;
  }
  if (!presenter_->WantsPixels()) {
    glFinish();  // the frame is done when its pixels are, as with the software device
    presenter_->Present(nullptr, backBuffer_->Pitch(), w, h, backBuffer_->GetFormat());
    return DeviceResult::Ok;
  }
  backBuffer_->ReadRect(Rect{0, 0, int32_t(w), int32_t(h)}, backBuffer_->Bits(), backBuffer_->Pitch());
  presenter_->Present(backBuffer_->Bits(), backBuffer_->Pitch(), w, h, backBuffer_->GetFormat());
  return DeviceResult::Ok;
}

// --- Vertices and drawing --------------------------------------------------------------------

DeviceResult GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                                          VertexBuffer** buffer) {
  if (buffer == nullptr) return DeviceResult::InvalidCall;
  *buffer = nullptr;
  if (DeviceResult r = CheckVertexBufferArguments(length); Failed(r)) return r;
  *buffer = new GlVertexBuffer(length, usage, vertexFormat, pool);
  return DeviceResult::Ok;
}

DeviceResult GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
  if (stream != 0) return DeviceResult::InvalidCall;
  auto* b = static_cast<GlVertexBuffer*>(buffer);
  // The new reference is taken before the old one is given back, so setting the buffer that is
  // already set cannot destroy it. Null unbinds the stream, and DrawPrimitive then refuses to
  // draw.
  if (b) b->AddRef();
  if (stream_) stream_->Release();
  stream_ = b;
  stride_ = stride;
  return DeviceResult::Ok;
}

// Works out both state sets without changing the tracked pipeline; ApplyPipeline sends it
// afterwards. False means the target, or a texture about to be sampled, is locked, and the draw is
// then given up before any pipeline state has changed.
bool GlDevice::BuildStates(PipelineState& p, gl::ProgramState& s) {
  auto rs = [&](RenderState state) { return renderStates_[size_t(state)]; };
  auto ts = [&](TextureStageState state) { return stageStates_[0][size_t(state)]; };
  if (renderTarget_->IsLocked()) return false;
  p.depthTest = depthTarget_ != nullptr && rs(RenderState::ZEnable) != 0;
  // GL writes depth only while the depth test is enabled, so a write without the test is recorded
  // as off.
  p.depthWrite = p.depthTest && rs(RenderState::ZWriteEnable) != 0;
  p.depthFunc = GlCompare(rs(RenderState::ZFunc));

  const StageCombine stage = Stage0();
  s.colourA = GlOperand(stage.colourA);
  s.colourB = GlOperand(stage.colourB);
  s.alphaA = GlOperand(stage.alphaA);
  s.alphaB = GlOperand(stage.alphaB);
  s.textured = stage.textured;
  // An untextured draw keeps the texture, filter and wrap modes already sent. ApplyPipeline then
  // finds no difference, and switching between textured and untextured draws costs no rebinding.
  p.texture = sent_.texture;
  if (s.textured) {
    GlSurface* top = BoundTexture()->Level(0);
    if (top->IsLocked()) return false;
    p.texture = top->TextureName();
    s.textureOpaque = top->Info().alphaIsOne;
    // The magnification filter alone decides for both directions. None and Point give nearest
    // sampling, and any other value gives linear.
    uint32_t filter = ts(TextureStageState::MagFilter);
    bool bilinear = filter != uint32_t(TextureFilter::None) && filter != uint32_t(TextureFilter::Point);
    p.filter = bilinear ? GL_LINEAR : GL_NEAREST;
    // Only Clamp is told apart; any other address mode repeats the texture.
    p.wrapU = ts(TextureStageState::AddressU) == uint32_t(TextureAddress::Clamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    p.wrapV = ts(TextureStageState::AddressV) == uint32_t(TextureAddress::Clamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  } else {
    // WebGL refuses any draw while the target's texture is bound where the shader's sampler
    // points, sampled or not: an untextured draw into it lets go of it.
    if (VT_GL_ES && p.texture == renderTarget_->TextureName()) p.texture = 0;
    p.filter = sent_.filter;
    p.wrapU = sent_.wrapU;
    p.wrapV = sent_.wrapV;
  }

  s.fog = rs(RenderState::FogEnable) != 0;
  s.fogColour = rs(RenderState::FogColor);
  // A disabled alpha test is passed on as Always, so the shader needs no separate switch for it.
  s.alphaFunc =
      rs(RenderState::AlphaTestEnable) != 0 ? GLint(ValidCompare(rs(RenderState::AlphaFunc))) : GLint(Compare::Always);
  // Only the low eight bits count: 0x180 is used as 0x80, or 128.
  s.alphaRef = GLint(rs(RenderState::AlphaRef) & 255);
  s.flat = rs(RenderState::ShadeMode) == uint32_t(ShadeMode::Flat);
  s.width = float(renderTarget_->Width());
  s.height = float(renderTarget_->Height());

  p.blend = rs(RenderState::AlphaBlendEnable) != 0;
  const gl::FormatInfo& target = renderTarget_->Info();
  bool xBlend = !VT_GL_ES && p.blend && target.alphaIsOne;  // an X byte that stores alpha
  s.xBlend = xBlend;
  s.srcFactor = GLint(rs(RenderState::SrcBlend));
  s.destFactor = GLint(rs(RenderState::DestBlend));
  p.srcBlend = GlBlend(rs(RenderState::SrcBlend), GL_ONE, target.hasAlpha, xBlend);
  p.destBlend = GlBlend(rs(RenderState::DestBlend), GL_ZERO, target.hasAlpha, xBlend);
  // With xBlend the colour factors read the second shader output, which leaves the first output's
  // alpha free to be the byte to store. ONE and ZERO write that byte unblended. Otherwise alpha
  // uses the same factors as colour.
  p.srcBlendAlpha = xBlend ? GL_ONE : p.srcBlend;
  p.destBlendAlpha = xBlend ? GL_ZERO : p.destBlend;
  switch (Cull(rs(RenderState::CullMode))) {
    case Cull::None:
      // Zero stands for culling switched off; ApplyPipeline tests for it before it calls
      // glCullFace.
      p.cullFace = 0;
      break;
    case Cull::Clockwise:  // screen-clockwise is GL's front face here
      p.cullFace = GL_FRONT;
      break;
    default:
      p.cullFace = GL_BACK;
      break;
  }
  return true;
}

void GlDevice::ApplyPipeline(const PipelineState& p, GlTexture* texture) {
  const PipelineState& was = sent_;
  if (p.depthTest != was.depthTest) SetEnabled(GL_DEPTH_TEST, p.depthTest);
  if (p.depthWrite != was.depthWrite) glDepthMask(p.depthWrite ? GL_TRUE : GL_FALSE);
  if (p.depthFunc != was.depthFunc) glDepthFunc(p.depthFunc);
  if (p.blend != was.blend) SetEnabled(GL_BLEND, p.blend);
  // GL sets the four factors in one call, so a change in one of them sends them all.
  if (p.srcBlend != was.srcBlend || p.destBlend != was.destBlend || p.srcBlendAlpha != was.srcBlendAlpha ||
      p.destBlendAlpha != was.destBlendAlpha)
    glBlendFuncSeparate(p.srcBlend, p.destBlend, p.srcBlendAlpha, p.destBlendAlpha);
  if (p.cullFace != was.cullFace) {
    SetEnabled(GL_CULL_FACE, p.cullFace != 0);
    if (p.cullFace) glCullFace(p.cullFace);
  }
  if (p.texture != was.texture) {
    // The reference follows the binding, not the texture state. GL may reuse the name of a deleted
    // texture, and a new texture with the old name would look already bound in the comparison
    // above. Holding the sent texture keeps its name taken.
    glBindTexture(GL_TEXTURE_2D, p.texture);
    if (texture) texture->AddRef();
    if (sentTexture_) sentTexture_->Release();
    sentTexture_ = texture;
  }
  if (p.filter != was.filter) {
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, p.filter);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, p.filter);
  }
  if (p.wrapU != was.wrapU) glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, p.wrapU);
  if (p.wrapV != was.wrapV) glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, p.wrapV);
  sent_ = p;
}

// Copies the vertices into the ring and returns the index of the first one for glDrawArrays, or -1
// if the copy failed. It leaves ring_ bound to GL_ARRAY_BUFFER.
GLint GlDevice::StreamVertices(const uint8_t* data, size_t bytes, uint32_t stride, bool flatTriangles) {
  glBindBuffer(GL_ARRAY_BUFFER, ring_);
  if (bytes > ringSize_) {  // a larger draw than any before: the ring grows once
    // Twice the size leaves room for another draw as large: 5 MiB of vertices make a ring of 10
    // MiB. Marking the ring as full leads into the branch below, which allocates the new size.
    ringSize_ = bytes * 2;
    ringUsed_ = ringSize_;
  }
  // The vertex arrays start at byte 0 and glDrawArrays counts whole vertices, so the start is
  // rounded up to a multiple of the stride. With 84 bytes used and a stride of 32, first is 3 and
  // the data goes to byte 96.
  size_t first = (ringUsed_ + stride - 1) / stride;
  if ((first * stride) + bytes > ringSize_) {
    // Full: start a fresh buffer store; the driver keeps the old one until its draws are done.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ringSize_), nullptr, GL_STREAM_DRAW);
    first = 0;
  }
  size_t offset = first * stride;
#if VT_GL_ES
  // WebGL maps no buffers: the vertices go up from memory. ES flat shading takes a triangle's
  // last vertex, so each flat triangle goes up turned one place (1, 2, 0), same winding.
  if (flatTriangles) {
    // The turned triangles go into a scratch copy, because the source is the caller's vertex
    // buffer and may be drawn again.
    rotated_.resize(bytes);
    for (size_t t = 0; t + 3 * size_t(stride) <= bytes; t += 3 * size_t(stride)) {
      std::memcpy(&rotated_[t], data + t + stride, 2 * size_t(stride));
      std::memcpy(&rotated_[t + 2 * size_t(stride)], data + t, stride);
    }
    data = rotated_.data();
  }
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
#else
  (void)flatTriangles;  // the provoking vertex is the first here
  // Unsynchronised mapping does not wait for the GPU. That works because ringUsed_ only moves
  // forward within one store, so a range that an earlier draw may still be reading is not written
  // again.
  void* target = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                                  GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
  // A failed map, or an unmap that reports the store lost, leaves the vertices unknown: the
  // next draw starts a fresh store.
  if (target == nullptr || (std::memcpy(target, data, bytes), glUnmapBuffer(GL_ARRAY_BUFFER) != GL_TRUE)) {
    ringUsed_ = ringSize_;
    return -1;
  }
#endif
  ringUsed_ = offset + bytes;
  return GLint(first);
}

DeviceResult GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  if (stream_ == nullptr || stream_->IsLocked()) return DeviceResult::InvalidCall;
  uint64_t vertexCount = 0;
  // The range is checked before the data pointer is formed, so the copy stays inside the buffer. A
  // draw of no vertices returns here too, with the successful result.
  if (DeviceResult r =
          CheckDrawRange(type, startVertex, primitiveCount, vertexFormat_, stride_, stream_->Length(), vertexCount);
      Failed(r) || vertexCount == 0)
    return r;
  bool font = vertexFormat_ == VertexFormat::FontVertex;
  PipelineState pipeline;
  if (!BuildStates(pipeline, programState_)) return DeviceResult::InvalidCall;

  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
  ApplyPipeline(pipeline, programState_.textured ? BoundTexture() : nullptr);
  // The program has to be in use first, because glUniform calls act on the current program.
  program_->Use();
  program_->Apply(programState_);
  const uint8_t* data = stream_->Data() + size_t(startVertex) * stride_;
  GLenum mode = type == PrimitiveType::TriangleList ? GL_TRIANGLES : GL_POINTS;
  GLint first = 0;
  // Lines are turned into single pixels on the CPU and drawn as points, so the covered pixels come
  // from the raster code's line walk and not from the driver's own line rule. The points are
  // TLVertex whatever the source format was, hence font is cleared.
  if (type == PrimitiveType::LineList) {
    WalkLines(data, stride_, primitiveCount, programState_);
    // No pixel of the lines falls inside the target, which is a success with nothing to draw.
    if (linePoints_.empty()) return DeviceResult::Ok;
    vertexCount = linePoints_.size();
    font = false;
    first = StreamVertices(reinterpret_cast<const uint8_t*>(linePoints_.data()), linePoints_.size() * sizeof(TLVertex),
                           sizeof(TLVertex), false);
  } else {
    first = StreamVertices(data, size_t(vertexCount) * stride_, stride_, mode == GL_TRIANGLES && programState_.flat);
  }
  if (first < 0) return DeviceResult::Fail;
  glBindVertexArray(vertexArrays_[font ? 1 : 0]);
  glDrawArrays(mode, first, GLsizei(vertexCount));
  renderTarget_->GpuWritten();
  return DeviceResult::Ok;
}

void GlDevice::WalkLines(const uint8_t* data, uint32_t stride, uint64_t lineCount, const gl::ProgramState& program) {
  linePoints_.clear();
  raster::DrawState st;
  st.target.width = int32_t(renderTarget_->Width());
  st.target.height = int32_t(renderTarget_->Height());
  st.lastPixel = renderStates_[size_t(RenderState::LastPixel)] != 0;
  st.flat = program.flat;
  st.fog = program.fog;
  auto vertexAt = [&](uint64_t i) {
    TLVertex v;
    // The stride tells the two formats apart. Vertices are copied out with memcpy because bytes in
    // a buffer need not be aligned for a float.
    if (stride == sizeof(TLVertex)) {
      std::memcpy(&v, data + i * stride, sizeof v);
    } else {  // no specular, so no fog
      FontVertex f;
      std::memcpy(&f, data + i * stride, sizeof f);
      v = TLVertex{f.x, f.y, f.z, f.rhw, f.diffuse, 0xFF000000u, f.u, f.v};
    }
    return v;
  };
  // A point covers one pixel and has nothing to interpolate, so rhw is 1. The fog factor returns
  // to the specular alpha, where the shader looks for it: 128 becomes 0x80000000.
  auto emit = [&](int64_t x, int64_t y, const raster::Fragment& f) {
    linePoints_.push_back(
        TLVertex{float(x), float(y), float(f.z), 1.0f, f.diffuse, f.fog << 24, float(f.u), float(f.v)});
  };
  for (uint64_t l = 0; l < lineCount; ++l) {
    const TLVertex p0 = vertexAt(l * 2), p1 = vertexAt(l * 2 + 1);
    raster::LineWalk walk;
    if (!raster::WalkLine(st, p0, p1, 0, st.target.height - 1, walk)) continue;
    // A line reduced to one pixel has no direction to step along, so it takes its values from the
    // first vertex, at t = 0.
    if (walk.single) {
      emit(walk.x, walk.y, raster::LineFragment(st, p0, p1, 0.0f));
      continue;
    }
    // m steps along the longer axis, one pixel at a time, and MinorAt gives the other coordinate.
    // For an x-major line m is x, otherwise it is y.
    for (int64_t m = walk.lo; m <= walk.hi; ++m) {
      float t = walk.T(m);
      int64_t minor = walk.MinorAt(m);
      int64_t x = walk.xMajor ? m : minor, y = walk.xMajor ? minor : m;
      // The minor coordinate can leave the target while m is still in range, so both are tested
      // for every pixel.
      if (x < 0 || y < 0 || x >= st.target.width || y >= st.target.height) continue;
      // A pixel centre can lie slightly beyond an end of the line. Clamping t to 0 to 1 keeps
      // colours and coordinates between those of the two vertices, and a t that is not a number
      // becomes 0.
      emit(x, y, raster::LineFragment(st, p0, p1, t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f));
    }
  }
}

// --- Surfaces and textures -------------------------------------------------------------------

DeviceResult GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                     Pool pool, Texture** texture) {
  if (texture == nullptr) return DeviceResult::InvalidCall;
  *texture = nullptr;
  if (DeviceResult r = CheckTextureArguments(width, height, levels, usage, format, pool); Failed(r)) return r;
  // The contract's own limits were checked above; this is the driver's, which may be lower.
  if (width > uint32_t(maxTextureSize_) || height > uint32_t(maxTextureSize_)) return DeviceResult::InvalidCall;
  // The order matters: old errors are cleared, the texture is made, and AllocationResult then
  // reads what the creation left. On failure the texture is released and the caller's pointer
  // stays null.
  DrainGlErrors();
  auto* made = new GlTexture(width, height, levels, usage, format, pool);
  if (DeviceResult r = AllocationResult(); Failed(r)) {
    made->Release();
    return r;
  }
  *texture = made;
  return DeviceResult::Ok;
}

DeviceResult GlDevice::CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface) {
  if (surface == nullptr) return DeviceResult::InvalidCall;
  *surface = nullptr;
  // The surface lives in system memory, so there is no driver allocation to check as for textures
  // and depth buffers.
  if (DeviceResult r = CheckImageSurfaceArguments(width, height, format); Failed(r)) return r;
  *surface = new GlSurface(width, height, format, 0, Pool::SystemMemory, true, GlSurface::Storage::Memory, nullptr);
  return DeviceResult::Ok;
}

DeviceResult GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Multisample,
                                                 Surface** surface) {
  if (surface == nullptr) return DeviceResult::InvalidCall;
  *surface = nullptr;
  if (DeviceResult r = CheckDepthSurfaceArguments(width, height, format); Failed(r)) return r;
  DrainGlErrors();
  auto* made = new GlSurface(width, height, format, Usage::DepthStencil, Pool::Default, false,
                             GlSurface::Storage::Renderbuffer, nullptr);
  if (DeviceResult r = AllocationResult(); Failed(r)) {
    made->Release();
    return r;
  }
  *surface = made;
  return DeviceResult::Ok;
}

DeviceResult GlDevice::GetDisplayMode(DisplayMode& mode) {
  // In a window the display mode is the desktop's, not the back buffer's. Full screen, or without
  // a presenter, the back buffer describes the mode and the refresh rate is reported as 0.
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

DeviceResult GlDevice::GetRenderTarget(Surface** surface) {
  if (surface == nullptr) return DeviceResult::InvalidCall;
  // The caller receives a reference of its own and has to release it.
  renderTarget_->AddRef();
  *surface = renderTarget_;
  return DeviceResult::Ok;
}

void GlDevice::AttachTargets() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, renderTarget_->TextureName(), 0);
  GLuint depth = depthTarget_ ? depthTarget_->RenderbufferName() : 0;
  bool stencil = depthTarget_ && depthTarget_->GetFormat() == Format::D24S8;
  // Attaching to the combined point sets depth and stencil together. Going from D24S8 to a
  // depth-only format would otherwise leave the old buffer attached as stencil, so both are
  // detached first.
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  // Without a depth target the name is 0, which leaves nothing attached.
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, depth);
  // GL does not resize the viewport with the attachments, so it is set here to cover the new
  // target.
  glViewport(0, 0, GLsizei(renderTarget_->Width()), GLsizei(renderTarget_->Height()));
}

DeviceResult GlDevice::SetRenderTarget(Surface* target, Surface* depth) {
  // Null keeps the current render target, whereas a null depth surface takes the depth buffer
  // away.
  auto* rt = target ? static_cast<GlSurface*>(target) : renderTarget_;
  auto* ds = static_cast<GlSurface*>(depth);
  SurfaceDesc targetDesc, depthDesc;
  rt->GetDesc(targetDesc);
  if (ds) ds->GetDesc(depthDesc);
  // Tested before any reference changes hands, so a refused call leaves the old targets in place.
  // The target must be a texture because AttachTargets attaches it as one.
  if (!RenderTargetsFit(targetDesc, ds ? &depthDesc : nullptr) || rt->GetStorage() != GlSurface::Storage::Texture)
    return DeviceResult::InvalidCall;
  // The surface may be the current target itself, so its reference is taken before the old one is
  // released. The depth surface below follows the same order.
  rt->AddRef();
  renderTarget_->Release();
  renderTarget_ = rt;
  if (ds) ds->AddRef();
  if (depthTarget_) depthTarget_->Release();
  depthTarget_ = ds;
  AttachTargets();
  return DeviceResult::Ok;
}

DeviceResult GlDevice::GetDepthStencilSurface(Surface** surface) {
  if (surface == nullptr) return DeviceResult::InvalidCall;
  *surface = depthTarget_;
  // The caller's pointer has already been set to null here, and no reference is handed out.
  if (depthTarget_ == nullptr) return DeviceResult::NotAvailable;
  depthTarget_->AddRef();
  return DeviceResult::Ok;
}

DeviceResult GlDevice::CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                                 const Point* points) {
  auto* src = static_cast<GlSurface*>(source);
  auto* dst = static_cast<GlSurface*>(destination);
  if (src == nullptr || dst == nullptr || src == dst) return DeviceResult::InvalidCall;
  if (src->GetFormat() != dst->GetFormat() || IsDepthFormat(src->GetFormat())) return DeviceResult::InvalidCall;
  if (src->IsLocked() || dst->IsLocked()) return DeviceResult::InvalidCall;
  CopyList list;
  if (!PrepareCopy(rects, count, points, src->Width(), src->Height(), dst->Width(), dst->Height(), list))
    return DeviceResult::InvalidCall;
  using Storage = GlSurface::Storage;
  bool srcGpu = src->GetStorage() == Storage::Texture, dstGpu = dst->GetStorage() == Storage::Texture;
  size_t bpp = size_t(BytesPerPixel(src->GetFormat()));
  for (uint32_t i = 0; i < list.count; ++i) {
    const Rect& r = list.rects[i];
    Point at = list.At(i);
    // The destination has the source's size, so nothing is scaled: (10, 20, 42, 36) copied to the
    // point (100, 50) fills (100, 50, 132, 66).
    Rect d{at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
    // A pointer is formed only for a side kept in memory; the branches below use the surface's own
    // calls for a side on the GPU. With a pitch of 256 and 4 bytes a pixel, row 2 and column 3
    // begin at byte 524.
    const uint8_t* from = srcGpu ? nullptr : src->Bits() + size_t(r.top) * size_t(src->Pitch()) + size_t(r.left) * bpp;
    uint8_t* to = dstGpu ? nullptr : dst->Bits() + size_t(at.y) * size_t(dst->Pitch()) + size_t(at.x) * bpp;
    if (srcGpu && dstGpu) {
      // Both names are fetched before either is bound, so a bind made while fetching one cannot
      // displace the other.
      GLuint read = src->Framebuffer(), draw = dst->Framebuffer();
      glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
      glBlitFramebuffer(r.left, r.top, r.right, r.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    } else if (srcGpu) {
      src->ReadRect(r, to, dst->Pitch());  // only the pixels asked for come back
    } else if (dstGpu) {
      dst->WriteRect(d, from, src->Pitch());
    } else {
      // Rows are copied singly because the two pitches can differ and a rectangle may be narrower
      // than its surface.
      size_t rowBytes = size_t(r.right - r.left) * bpp;
      for (int32_t y = 0; y < r.bottom - r.top; ++y)
        std::memcpy(to + size_t(y) * size_t(dst->Pitch()), from + size_t(y) * size_t(src->Pitch()), rowBytes);
    }
  }
  if (dstGpu) dst->GpuWritten();
  return DeviceResult::Ok;
}

uint32_t GlDevice::GetAvailableTextureMem() { return system_.options.textureMemory; }

DeviceResult GlDevice::GetDeviceCaps(DeviceCaps& caps) {
  // Reports the smaller of the contract's limit and the driver's, in line with the sizes
  // CreateTexture accepts.
  caps.maxTextureWidth = caps.maxTextureHeight = std::min(kMaxTextureSide, uint32_t(maxTextureSize_));
  return DeviceResult::Ok;
}

// --- GlGraphicsSystem ------------------------------------------------------------------------

GlGraphicsSystem::GlGraphicsSystem(std::unique_ptr<GlContext> context, Presenter* presenter,
                                   const GlDeviceOptions& options)
    : options(options), context_(std::move(context)), presenter_(presenter) {}

uint32_t GlGraphicsSystem::AddRef() { return ++refs_; }

uint32_t GlGraphicsSystem::Release() {
  uint32_t left = --refs_;
  // Destroys the context as well. Devices hold a reference on the system, so this cannot happen
  // while one of them still has GL objects to delete.
  if (left == 0) delete this;
  return left;
}

DeviceResult GlGraphicsSystem::GetAdapterDisplayMode(DisplayMode& mode) {
  if (presenter_) {
    mode = presenter_->GetDesktopMode();
  } else {
    mode = DisplayMode{1024, 768, 60, Format::X8R8G8B8};
  }
  // A presenter that cannot name its desktop format makes the call fail, although mode has been
  // filled in by then.
  return mode.format == Format::Unknown ? DeviceResult::Fail : DeviceResult::Ok;
}

DeviceResult GlGraphicsSystem::CheckDeviceFormat(Format, uint32_t usage, Format format) {
  // Depth use is looked at first, so a request with both usage flags is judged as a depth format.
  // The adapter format, the unnamed parameter, has no influence.
  if (usage & Usage::DepthStencil) return IsDepthFormat(format) ? DeviceResult::Ok : DeviceResult::NotAvailable;
  if (usage & Usage::RenderTarget) return IsRenderTargetFormat(format) ? DeviceResult::Ok : DeviceResult::NotAvailable;
  return IsTextureFormat(format) ? DeviceResult::Ok : DeviceResult::NotAvailable;
}

DeviceResult GlGraphicsSystem::CreateDevice(const PresentParameters& parameters, GraphicsDevice** device) {
  // GlDevice::Create asks GL for its limits at once, so the context has to be current before it is
  // called.
  if (!context_ || !context_->MakeCurrent()) {
    error = "the OpenGL context cannot be made current";
    // Create clears the caller's pointer itself, but this path returns before reaching it.
    if (device) *device = nullptr;
    return DeviceResult::NotAvailable;
  }
  return GlDevice::Create(*this, parameters, presenter_, device);
}

}  // namespace vt
