// The objects a SoftwareDevice hands out: surfaces in their own pixel format, textures made of
// level surfaces, and vertex buffers. Each checks its arguments and its lock state, so bad
// input gets an error result and never touches memory outside the object.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/GraphicsDevice.h"

namespace vt {

class SoftwareSurface;
class SoftwareTexture;

// Drawing the device has queued but not yet done. A resource finishes what concerns it before
// its memory is handed out (a lock); the link outlives the device when resources do, and the
// device unhooks itself when it goes.
class QueuedDrawing {
 public:
  virtual void FinishDrawing() = 0;
  // Finishes the queue when it draws into or samples the surface.
  virtual void FinishDrawingWith(const SoftwareSurface& surface) = 0;

 protected:
  ~QueuedDrawing() = default;
};
struct DrawingLink {
  QueuedDrawing* queue = nullptr;
  void FinishWith(const SoftwareSurface& surface) const {
    if (queue) queue->FinishDrawingWith(surface);
  }
};

class SoftwareSurface final : public Surface {
 public:
  // container: the texture this is a level of (references then count on the texture), or null.
  // drawing: the device's queue, finished before a lock (may be null).
  SoftwareSurface(uint32_t width, uint32_t height, Format format, uint32_t usage, Pool pool, bool lockable,
                  SoftwareTexture* container, std::shared_ptr<const DrawingLink> drawing = nullptr);

  uint32_t AddRef() override;
  uint32_t Release() override;
  DeviceResult GetDesc(SurfaceDesc& desc) override;
  DeviceResult LockRect(LockedRect& locked, const Rect* rect, uint32_t flags) override;
  DeviceResult UnlockRect() override;

  // For the device.
  uint8_t* Bits() { return bits_.data(); }
  const uint8_t* Bits() const { return bits_.data(); }
  int32_t Pitch() const { return pitch_; }
  Format GetFormat() const { return desc_.format; }
  uint32_t Width() const { return desc_.width; }
  uint32_t Height() const { return desc_.height; }
  uint32_t GetUsage() const { return desc_.usage; }
  bool IsLocked() const { return locked_; }
  SoftwareTexture* Container() const { return container_; }
  // Bumped whenever the contents may have changed (unlock, draw, clear, copy).
  uint64_t Version() const { return version_; }
  void Touch() { ++version_; }
  // The memory its pixels take.
  size_t Bytes() const { return bits_.size(); }

  // The device's queue: the run of queued draws that holds a reference to it (0: none).
  uint64_t heldByRun = 0;

 private:
  SurfaceDesc desc_;
  int32_t pitch_;
  bool lockable_;
  bool locked_ = false;
  uint64_t version_ = 1;
  std::atomic<uint32_t> refs_{1};
  SoftwareTexture* container_;
  std::shared_ptr<const DrawingLink> drawing_;
  std::vector<uint8_t> bits_;
};

class SoftwareTexture final : public Texture {
 public:
  // levels 0: the full chain down to 1 x 1.
  SoftwareTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                  std::shared_ptr<const DrawingLink> drawing = nullptr);

  uint32_t AddRef() override;
  uint32_t Release() override;
  uint32_t GetLevelCount() override { return uint32_t(levels_.size()); }
  DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc& desc) override;
  DeviceResult GetSurfaceLevel(uint32_t level, Surface** surface) override;
  DeviceResult LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) override;
  DeviceResult UnlockRect(uint32_t level) override;

  SoftwareSurface* Level(uint32_t level) { return levels_[level].get(); }
  // Level 0 as ARGB rows for sampling. 32-bit formats are read in place (orMask forces the
  // alpha of X8R8G8B8); 16-bit formats go through a copy refreshed when the level changed.
  const uint32_t* SampleTexels(int32_t& pitchInTexels, uint32_t& orMask);
  // The memory its levels and its copy for sampling take.
  size_t Bytes() const;

  // The device's queue: the run of queued draws that holds a reference to it (0: none).
  uint64_t heldByRun = 0;

 private:
  std::vector<std::unique_ptr<SoftwareSurface>> levels_;
  std::atomic<uint32_t> refs_{1};
  std::vector<uint32_t> argb_;
  uint64_t argbVersion_ = 0;
};

class SoftwareVertexBuffer final : public VertexBuffer {
 public:
  SoftwareVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool);

  uint32_t AddRef() override;
  uint32_t Release() override;
  DeviceResult GetDesc(VertexBufferDesc& desc) override;
  DeviceResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
  DeviceResult Unlock() override;

  const uint8_t* Data() const { return data_.get(); }
  uint32_t Length() const { return desc_.length; }
  bool IsLocked() const { return locked_; }

 private:
  VertexBufferDesc desc_;
  bool locked_ = false;
  std::atomic<uint32_t> refs_{1};
  std::unique_ptr<uint8_t[]> data_;  // 16-byte aligned so 32-byte vertices are read in place
};

}  // namespace vt
