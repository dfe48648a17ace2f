/*
 * Allocates zero-filled memory for surfaces, textures and vertex buffers, counts references to
 * them, and hands out raw pointers through bounds-checked locks. A texture owns its level surfaces
 * and forwards level calls to them, while each level sends its reference counts back to the
 * texture, so the chain lives and dies as one. Unlocking a surface bumps its version, which
 * sampling compares to decide whether the ARGB copy of level 0 is stale. An object takes one lock
 * at a time, and each must be unlocked before the next.
 */
#include "device/SoftwareResources.h"

#include <cstring>
#include <utility>

#include "device/raster/PixelFormat.h"

namespace vt {

// --- SoftwareSurface -------------------------------------------------------------------------

SoftwareSurface::SoftwareSurface(uint32_t width, uint32_t height, Format format, uint32_t usage, Pool pool,
                                 bool lockable, SoftwareTexture* container, std::shared_ptr<const DrawingLink> drawing)
    : pitch_(int32_t(width) * BytesPerPixel(format)),
      lockable_(lockable),
      container_(container),
      drawing_(std::move(drawing)) {
  desc_.format = format;
  desc_.usage = usage;
  desc_.pool = pool;
  desc_.width = width;
  desc_.height = height;
  bits_.assign(size_t(pitch_) * height, 0);
}

uint32_t SoftwareSurface::AddRef() {
  if (container_) return container_->AddRef();
  return ++refs_;
}

uint32_t SoftwareSurface::Release() {
  // Dropping the last reference through a level deletes the texture and this surface with it, so
  // nothing here may touch members afterwards.
  if (container_) return container_->Release();
  // The count is kept in a local because the member is gone once the object deletes itself.
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

DeviceResult SoftwareSurface::GetDesc(SurfaceDesc& desc) {
  desc = desc_;
  return DeviceResult::Ok;
}

DeviceResult SoftwareSurface::LockRect(LockedRect& locked, const Rect* rect, uint32_t) {
  if (!lockable_ || locked_) return DeviceResult::InvalidCall;
  // Queued draws must land before the caller sees the memory, or it would read old pixels and
  // later have its writes drawn over.
  if (drawing_) drawing_->FinishWith(*this);
  int32_t x = 0, y = 0;
  if (rect) {
    // Right and bottom are exclusive: a 64-wide surface accepts left 63, right 64. Empty
    // rectangles fail, and a failure leaves the surface unlocked.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > int32_t(desc_.width) || rect->bottom > int32_t(desc_.height))
      return DeviceResult::InvalidCall;
    x = rect->left;
    y = rect->top;
  }
  locked.pitch = pitch_;
  // With a 16-bit format 64 pixels wide the pitch is 128, so a rectangle at x 3, y 2 starts at
  // byte 2 * 128 + 3 * 2 = 262.
  locked.bits = bits_.data() + size_t(y) * size_t(pitch_) + size_t(x) * size_t(BytesPerPixel(desc_.format));
  locked_ = true;
  return DeviceResult::Ok;
}

DeviceResult SoftwareSurface::UnlockRect() {
  if (!locked_) return DeviceResult::InvalidCall;
  locked_ = false;
  Touch();
  return DeviceResult::Ok;
}

// --- SoftwareTexture -------------------------------------------------------------------------

SoftwareTexture::SoftwareTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, std::shared_ptr<const DrawingLink> drawing) {
  uint32_t chain = 1;
  // Halves each side down to 1 separately: 8 x 2 goes through 4 x 1 and 2 x 1 to 1 x 1, a chain of
  // 4.
  for (uint32_t w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) ++chain;
  if (levels == 0 || levels > chain) levels = chain;
  for (uint32_t i = 0; i < levels; ++i) {
    // The level keeps a plain pointer to its texture and takes no reference, since a counted one
    // would keep the texture alive forever.
    levels_.push_back(std::make_unique<SoftwareSurface>(width, height, format, usage, pool, true, this, drawing));
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
}

uint32_t SoftwareTexture::AddRef() { return ++refs_; }

uint32_t SoftwareTexture::Release() {
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

DeviceResult SoftwareTexture::GetLevelDesc(uint32_t level, SurfaceDesc& desc) {
  if (level >= levels_.size()) return DeviceResult::InvalidCall;
  return levels_[level]->GetDesc(desc);
}

DeviceResult SoftwareTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
  if (surface == nullptr || level >= levels_.size()) return DeviceResult::InvalidCall;
  // Counted on the texture, where the caller's Release on the returned surface will also go.
  AddRef();
  *surface = levels_[level].get();
  return DeviceResult::Ok;
}

DeviceResult SoftwareTexture::LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) {
  if (level >= levels_.size()) return DeviceResult::InvalidCall;
  return levels_[level]->LockRect(locked, rect, flags);
}

DeviceResult SoftwareTexture::UnlockRect(uint32_t level) {
  if (level >= levels_.size()) return DeviceResult::InvalidCall;
  return levels_[level]->UnlockRect();
}

const uint32_t* SoftwareTexture::SampleTexels(int32_t& pitchInTexels, uint32_t& orMask) {
  SoftwareSurface& top = *levels_[0];
  Format format = top.GetFormat();
  orMask = 0;
  pitchInTexels = int32_t(top.Width());
  if (format == Format::A8R8G8B8 || format == Format::X8R8G8B8) {
    if (format == Format::X8R8G8B8) orMask = 0xFF000000u;
    return reinterpret_cast<const uint32_t*>(top.Bits());
  }
  // The copy's version starts at 0 and a surface's at 1, so the first call converts.
  if (argbVersion_ != top.Version()) {
    // The level's size is fixed, so later conversions overwrite the same memory, and a pointer
    // returned earlier then shows the new texels.
    argb_.resize(size_t(top.Width()) * top.Height());
    // Rows without padding between them are one run: the vector loop steps on over the rows'
    // ends instead of finishing each row's last few texels one at a time.
    if (top.Pitch() == int32_t(top.Width()) * BytesPerPixel(format))
      raster::ConvertRowToArgb(format, top.Bits(), argb_.data(), uint32_t(argb_.size()));
    else
      for (uint32_t y = 0; y < top.Height(); ++y)
        raster::ConvertRowToArgb(format, top.Bits() + size_t(y) * size_t(top.Pitch()),
                                 argb_.data() + size_t(y) * top.Width(), top.Width());
    argbVersion_ = top.Version();
  }
  return argb_.data();
}

size_t SoftwareTexture::Bytes() const {
  // Capacity, not size, is what the vector really occupies; it is 0 until a conversion has run.
  size_t bytes = argb_.capacity() * sizeof(uint32_t);
  for (const auto& level : levels_) bytes += level->Bytes();
  return bytes;
}

// --- SoftwareVertexBuffer --------------------------------------------------------------------

SoftwareVertexBuffer::SoftwareVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool)
    : data_(new uint8_t[length + 16]()) {
  desc_.length = length;
  desc_.usage = usage;
  desc_.vertexFormat = vertexFormat;
  desc_.pool = pool;
}

uint32_t SoftwareVertexBuffer::AddRef() { return ++refs_; }

uint32_t SoftwareVertexBuffer::Release() {
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

DeviceResult SoftwareVertexBuffer::GetDesc(VertexBufferDesc& desc) {
  desc = desc_;
  return DeviceResult::Ok;
}

DeviceResult SoftwareVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
  if (data == nullptr) return DeviceResult::InvalidCall;
  // Checking the offset first keeps the subtraction from wrapping, where offset + size could
  // overflow. With length 100 and offset 90, size 20 fails against the 10 bytes left; size 0
  // passes for any offset up to the length.
  if (locked_ || offset > desc_.length || (size != 0 && size > desc_.length - offset)) {
    *data = nullptr;
    return DeviceResult::InvalidCall;
  }
  locked_ = true;
  *data = data_.get() + offset;
  return DeviceResult::Ok;
}

DeviceResult SoftwareVertexBuffer::Unlock() {
  if (!locked_) return DeviceResult::InvalidCall;
  locked_ = false;
  return DeviceResult::Ok;
}

}  // namespace vt
