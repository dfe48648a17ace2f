// The objects a GlDevice hands out. A surface the GPU draws into or samples (the back buffer,
// level 0 of every texture) lives in a GL texture; depth surfaces in GL renderbuffers; image
// surfaces and the lower texture levels (never sampled) only in memory. GPU surfaces keep a
// memory copy for LockRect that is read back lazily, only the rectangle asked for, and written
// back on unlock. Rows are stored top row first in GL as well, so nothing is ever flipped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/GraphicsDevice.h"
#include "device/gl/GlApi.h"
#include "device/gl/GlFormats.h"

namespace vt {

class GlTexture;

class GlSurface final : public Surface {
 public:
  enum class Storage { Memory, Texture, Renderbuffer };
  // container: the texture this is a level of (references then count on the texture), or null.
  GlSurface(uint32_t width, uint32_t height, Format format, uint32_t usage, Pool pool, bool lockable, Storage storage,
            GlTexture* container);
  ~GlSurface() override;

  uint32_t AddRef() override;
  uint32_t Release() override;
  DeviceResult GetDesc(SurfaceDesc& desc) override;
  DeviceResult LockRect(LockedRect& locked, const Rect* rect, uint32_t flags) override;
  DeviceResult UnlockRect() override;

  // For the device.
  Format GetFormat() const { return desc_.format; }
  uint32_t Width() const { return desc_.width; }
  uint32_t Height() const { return desc_.height; }
  uint32_t GetUsage() const { return desc_.usage; }
  bool IsLocked() const { return locked_; }
  Storage GetStorage() const { return storage_; }
  const gl::FormatInfo& Info() const { return info_; }
  GLuint TextureName() const { return texture_; }
  GLuint RenderbufferName() const { return renderbuffer_; }
  // A framebuffer with this surface as its only colour attachment (made on first use).
  GLuint Framebuffer();
  // The memory rows (Memory storage, or the lock copy of a GPU surface).
  uint8_t* Bits();
  int32_t Pitch() const { return pitch_; }
  // The GPU changed the contents: the memory copy is stale.
  void GpuWritten() { memoryCurrent_ = false; }
  // Copies `rect` of the GPU contents into rows of `pitch` bytes at `destination`.
  void ReadRect(const Rect& rect, uint8_t* destination, int32_t pitch);
  // Replaces `rect` of the GPU contents with rows of `pitch` bytes from `source`.
  void WriteRect(const Rect& rect, const uint8_t* source, int32_t pitch);

 private:
  SurfaceDesc desc_;
  gl::FormatInfo info_;
  int32_t pitch_;
  bool lockable_;
  Storage storage_;
  bool locked_ = false;
  Rect lockedRect_{};
  bool memoryCurrent_ = true;
  std::atomic<uint32_t> refs_{1};
  GlTexture* container_;
  GLuint texture_ = 0;
  GLuint renderbuffer_ = 0;
  GLuint framebuffer_ = 0;
  std::vector<uint8_t> bits_;
  std::vector<uint8_t> esRows_;  // ES only: rows repacked on their way up or down, kept for the next
};

class GlTexture final : public Texture {
 public:
  // levels 0: the full chain down to 1 x 1. Level 0 is a GL texture, the others live in memory.
  GlTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool);

  uint32_t AddRef() override;
  uint32_t Release() override;
  uint32_t GetLevelCount() override { return uint32_t(levels_.size()); }
  DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc& desc) override;
  DeviceResult GetSurfaceLevel(uint32_t level, Surface** surface) override;
  DeviceResult LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) override;
  DeviceResult UnlockRect(uint32_t level) override;

  GlSurface* Level(uint32_t level) { return levels_[level].get(); }

 private:
  std::vector<std::unique_ptr<GlSurface>> levels_;
  std::atomic<uint32_t> refs_{1};
};

class GlVertexBuffer final : public VertexBuffer {
 public:
  GlVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool);

  uint32_t AddRef() override;
  uint32_t Release() override;
  DeviceResult GetDesc(VertexBufferDesc& desc) override;
  DeviceResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
  DeviceResult Unlock() override;

  // Vertices are written in memory and streamed to the GPU by the draw call that uses them.
  const uint8_t* Data() const { return data_.get(); }
  uint32_t Length() const { return desc_.length; }
  bool IsLocked() const { return locked_; }

 private:
  VertexBufferDesc desc_;
  bool locked_ = false;
  std::atomic<uint32_t> refs_{1};
  std::unique_ptr<uint8_t[]> data_;
};

}  // namespace vt
