/*
 * Implements surfaces, textures and vertex buffers over GL objects and plain memory. Locking a GPU
 * surface reads the rectangle back if the memory copy is stale and returns a pointer into that
 * copy; unlocking uploads the same rectangle. A texture owns its level surfaces and passes lock
 * calls to them, while they pass reference counting back to it. Vertex buffers make no GL calls
 * here. Creating, locking and destroying GPU surfaces needs the GL context current.
 */
#include "device/gl/GlResources.h"

#include <cstring>

#include "device/gl/EsPixelLayout.h"

namespace vt {

namespace {

// Resource work binds on a unit the device never samples from, so the device's own texture
// binding on unit 0 stays as it left it.
constexpr GLenum kScratchUnit = GL_TEXTURE1;

// Right and bottom are exclusive and empty rectangles are refused: on a 4 x 4 surface 0, 0, 4, 4
// passes, but 2, 2, 2, 3 does not.
bool ValidRect(const Rect& r, uint32_t width, uint32_t height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= int32_t(width) &&
         r.bottom <= int32_t(height);
}

}  // namespace

// --- GlSurface -------------------------------------------------------------------------------

GlSurface::GlSurface(uint32_t width, uint32_t height, Format format, uint32_t usage, Pool pool, bool lockable,
                     Storage storage, GlTexture* container)
    : pitch_(int32_t(width) * BytesPerPixel(format)), lockable_(lockable), storage_(storage), container_(container) {
  desc_.format = format;
  desc_.usage = usage;
  desc_.pool = pool;
  desc_.width = width;
  desc_.height = height;
  gl::DescribeFormat(format, info_);
  if (storage == Storage::Renderbuffer) {
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, info_.internalFormat, GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Leaves bits_ empty: a renderbuffer has no memory rows, and LockRect refuses it.
    return;
  }
  // Surfaces start zeroed, as in memory.
  bits_.assign(size_t(pitch_) * height, 0);
  if (storage == Storage::Memory) return;
  glActiveTexture(kScratchUnit);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // The default minifying filter expects mipmaps, so a texture with one level would be incomplete
  // unless the range ends at level 0.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // WriteRect leaves its own row length set; 0 means rows as long as the image, which matches
  // pitch_.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(info_.internalFormat), GLsizei(width), GLsizei(height), 0, info_.format,
               info_.type, bits_.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  if (usage & Usage::RenderTarget) {
    // Drawn into far more often than locked: the memory copy is made when first locked.
    bits_.clear();
    // clear alone keeps the capacity, so this asks for the memory back.
    bits_.shrink_to_fit();
    // Makes the first lock read from the GPU rather than hand out the fresh zeros from Bits.
    memoryCurrent_ = false;
  }
}

GlSurface::~GlSurface() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
}

uint32_t GlSurface::AddRef() {
  // Counting on the texture keeps it, and so this level, alive while anyone holds the level.
  if (container_) return container_->AddRef();
  return ++refs_;
}

uint32_t GlSurface::Release() {
  // This may delete the texture and this surface with it, so no member may be touched afterwards.
  if (container_) return container_->Release();
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

DeviceResult GlSurface::GetDesc(SurfaceDesc& desc) {
  desc = desc_;
  return DeviceResult::Ok;
}

uint8_t* GlSurface::Bits() {
  // Brings back the rows a render target dropped in the constructor. They are zeros, not the GPU
  // contents, until ReadRect fills them.
  if (bits_.empty() && storage_ != Storage::Renderbuffer) bits_.assign(size_t(pitch_) * desc_.height, 0);
  return bits_.data();
}

// Returns 0 for a surface without a texture. Only the call that creates the framebuffer binds it,
// so callers must bind the result themselves.
GLuint GlSurface::Framebuffer() {
  if (framebuffer_ == 0 && texture_ != 0) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  }
  return framebuffer_;
}

// destination is where the rectangle's first pixel goes, not the start of the surface. The read
// framebuffer binding stays changed afterwards.
void GlSurface::ReadRect(const Rect& r, uint8_t* destination, int32_t pitch) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer());
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
#if VT_GL_ES
  // ES reads only RGBA bytes, in whole rows of the rectangle: read those, then repack each row.
  const size_t rowBytes = size_t(w) * 4;
  esRows_.resize(rowBytes * size_t(h));
  glReadPixels(r.left, r.top, w, h, GL_RGBA, GL_UNSIGNED_BYTE, esRows_.data());
  for (int32_t y = 0; y < h; ++y)
    gl::FromRgbaBytes(desc_.format, esRows_.data() + size_t(y) * rowBytes, destination + size_t(y) * size_t(pitch),
                      size_t(w));
#else
  // GL counts row length in pixels: a pitch of 1280 bytes at 2 bytes per pixel is 640. Stepping by
  // the full pitch leaves memory beside the rectangle untouched.
  glPixelStorei(GL_PACK_ROW_LENGTH, pitch / BytesPerPixel(desc_.format));
  glReadPixels(r.left, r.top, w, h, info_.format, info_.type, destination);
#endif
}

// source points at the rectangle's first pixel. Unit 0 is active again on return.
void GlSurface::WriteRect(const Rect& r, const uint8_t* source, int32_t pitch) {
  glActiveTexture(kScratchUnit);
  glBindTexture(GL_TEXTURE_2D, texture_);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
#if VT_GL_ES
  // ES has neither our layouts nor (in WebGL's upload) rows longer than the rectangle: the rows
  // go up repacked and tight.
  const size_t bpp = size_t(BytesPerPixel(desc_.format)), rowBytes = size_t(w) * bpp;
  esRows_.resize(rowBytes * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    gl::ToEsLayout(desc_.format, source + size_t(y) * size_t(pitch), esRows_.data() + size_t(y) * rowBytes, size_t(w));
  glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, w, h, info_.format, info_.type, esRows_.data());
#else
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / BytesPerPixel(desc_.format));
  glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, w, h, info_.format, info_.type, source);
#endif
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

// One lock at a time per surface; the flags are ignored. The pointer returned is the rectangle's
// top left pixel, but the pitch is that of the whole surface.
DeviceResult GlSurface::LockRect(LockedRect& locked, const Rect* rect, uint32_t) {
  if (!lockable_ || locked_ || storage_ == Storage::Renderbuffer) return DeviceResult::InvalidCall;
  Rect r{0, 0, int32_t(desc_.width), int32_t(desc_.height)};
  if (rect) {
    if (!ValidRect(*rect, desc_.width, desc_.height)) return DeviceResult::InvalidCall;
    r = *rect;
  }
  // For 2-byte pixels and a pitch of 200, left 10 and top 3 give 3 * 200 + 10 * 2 = 620.
  size_t offset = size_t(r.top) * size_t(pitch_) + size_t(r.left) * size_t(BytesPerPixel(desc_.format));
  uint8_t* at = Bits() + offset;
  // memoryCurrent_ stays false, because only this rectangle was refreshed and the rest of the copy
  // is still stale.
  if (storage_ == Storage::Texture && !memoryCurrent_) ReadRect(r, at, pitch_);
  locked.pitch = pitch_;
  locked.bits = at;
  lockedRect_ = r;
  locked_ = true;
  return DeviceResult::Ok;
}

DeviceResult GlSurface::UnlockRect() {
  if (!locked_) return DeviceResult::InvalidCall;
  locked_ = false;
  // The whole locked rectangle goes up even if the caller only read it. Memory surfaces need no
  // upload, as the caller wrote to the real contents.
  if (storage_ == Storage::Texture) {
    const Rect& r = lockedRect_;
    WriteRect(r, bits_.data() + size_t(r.top) * size_t(pitch_) + size_t(r.left) * size_t(BytesPerPixel(desc_.format)),
              pitch_);
  }
  return DeviceResult::Ok;
}

// --- GlTexture -------------------------------------------------------------------------------

GlTexture::GlTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool) {
  uint32_t chain = 1;
  // Counts halvings until both sides reach 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1 gives a chain of 4.
  for (uint32_t w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) ++chain;
  if (levels == 0 || levels > chain) levels = chain;
  for (uint32_t i = 0; i < levels; ++i) {
    // Only level 0 is ever sampled or drawn into.
    auto storage = i == 0 ? GlSurface::Storage::Texture : GlSurface::Storage::Memory;
    // Passing this as container makes the level forward its references here; the unique_ptr alone
    // deletes it.
    levels_.push_back(std::make_unique<GlSurface>(width, height, format, usage, pool, true, storage, this));
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
}

uint32_t GlTexture::AddRef() { return ++refs_; }

uint32_t GlTexture::Release() {
  // The count is kept in a local because the object may be gone by the return.
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

DeviceResult GlTexture::GetLevelDesc(uint32_t level, SurfaceDesc& desc) {
  if (level >= levels_.size()) return DeviceResult::InvalidCall;
  return levels_[level]->GetDesc(desc);
}

DeviceResult GlTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
  if (surface == nullptr || level >= levels_.size()) return DeviceResult::InvalidCall;
  // The caller's reference is taken on the texture, and releasing the surface gives it back there.
  AddRef();
  *surface = levels_[level].get();
  return DeviceResult::Ok;
}

DeviceResult GlTexture::LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) {
  if (level >= levels_.size()) return DeviceResult::InvalidCall;
  // Lock state is per level, so different levels can be locked at the same time.
  return levels_[level]->LockRect(locked, rect, flags);
}

DeviceResult GlTexture::UnlockRect(uint32_t level) {
  if (level >= levels_.size()) return DeviceResult::InvalidCall;
  return levels_[level]->UnlockRect();
}

// --- GlVertexBuffer --------------------------------------------------------------------------

GlVertexBuffer::GlVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool)
    : data_(new uint8_t[length]()) {
  desc_.length = length;
  desc_.usage = usage;
  desc_.vertexFormat = vertexFormat;
  desc_.pool = pool;
}

uint32_t GlVertexBuffer::AddRef() { return ++refs_; }

uint32_t GlVertexBuffer::Release() {
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

DeviceResult GlVertexBuffer::GetDesc(VertexBufferDesc& desc) {
  desc = desc_;
  return DeviceResult::Ok;
}

DeviceResult GlVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
  if (data == nullptr) return DeviceResult::InvalidCall;
  // Testing offset first keeps the subtraction from wrapping, and subtracting avoids overflow in
  // offset + size. With length 100 and offset 60, size 50 exceeds the 40 left and fails. Size 0
  // skips the size test, so offset 100 is accepted and yields a pointer just past the end.
  if (locked_ || offset > desc_.length || (size != 0 && size > desc_.length - offset)) {
    *data = nullptr;
    return DeviceResult::InvalidCall;
  }
  locked_ = true;
  *data = data_.get() + offset;
  return DeviceResult::Ok;
}

// Only ends the lock; the bytes are already in data_, where Data reads them.
DeviceResult GlVertexBuffer::Unlock() {
  if (!locked_) return DeviceResult::InvalidCall;
  locked_ = false;
  return DeviceResult::Ok;
}

}  // namespace vt
