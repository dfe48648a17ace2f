/*
 * Passes frames from the calling thread to one writer thread through a ring guarded by a mutex.
 * Write fills the slot at head_ and queues it, and WriterLoop gives the oldest queued slot to the
 * inner sink; both handle the pixels unlocked, because queued_ keeps them on different slots.
 * Begin starts the thread, and Finish and Abandon join it before calling the inner sink
 * themselves.
 */
#include "tools/render/ThreadedFrameSink.h"

#include <algorithm>
#include <cstring>

namespace vt::tool {

ThreadedFrameSink::ThreadedFrameSink(std::unique_ptr<FrameSink> inner, size_t ringSize)
    : inner_(std::move(inner)), ring_(std::max<size_t>(ringSize, 1)) {}

ThreadedFrameSink::~ThreadedFrameSink() { StopWriter(true); }

bool ThreadedFrameSink::Begin(uint32_t width, uint32_t height, Format format, int32_t fps, std::string& error) {
  if (!inner_->Begin(width, height, format, fps, error)) return false;
  const size_t packedBytes = inner_->PackedBytes();
  packed_ = packedBytes > 0;
  frameBytes_ = packed_ ? packedBytes : size_t(width) * height * size_t(BytesPerPixel(format));
  // Frame k has k x 44100 / fps sample frames up to the next's: at most one more than the quotient.
  size_t mostSamples = 2 * (44100 / size_t(std::max(fps, 1)) + 1);
  for (Slot& slot : ring_) {
    slot.pixels.resize(frameBytes_);
    slot.samples.reserve(mostSamples);
  }
  writer_ = std::thread([this] { WriterLoop(); });
  return true;
}

bool ThreadedFrameSink::Write(int64_t index, const uint8_t* pixels, const int16_t* samples, size_t sampleFrames,
                              std::string& error) {
  std::unique_lock lock(mutex_);
  // Failure also ends the wait, since a failed writer frees no more slots.
  changed_.wait(lock, [&] { return failed_ || queued_ < ring_.size(); });
  if (failed_) {
    error = writerError_;
    return false;
  }
  // The slot is out of the writer's reach until it is queued, so it is filled unlocked.
  Slot& slot = ring_[head_];
  lock.unlock();
  slot.index = index;
  if (packed_)
    inner_->Pack(pixels, slot.pixels.data());
  else
    std::memcpy(slot.pixels.data(), pixels, frameBytes_);
  slot.samples.assign(samples, samples + sampleFrames * 2);
  slot.sampleFrames = sampleFrames;
  lock.lock();
  head_ = (head_ + 1) % ring_.size();
  ++queued_;
  changed_.notify_all();
  return true;
}

void ThreadedFrameSink::WriterLoop() {
  std::string error;
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queued_ > 0 || stopping_; });
    if (queued_ == 0 || drop_) return;
    // The oldest queued slot; adding the size first keeps the unsigned subtraction from wrapping.
    // With 3 slots, head_ 1 and queued_ 2, it is (1 + 3 - 2) % 3 = 2.
    Slot& slot = ring_[(head_ + ring_.size() - queued_) % ring_.size()];
    lock.unlock();
    bool ok = packed_
                  ? inner_->WritePacked(slot.index, slot.pixels.data(), slot.samples.data(), slot.sampleFrames, error)
                  : inner_->Write(slot.index, slot.pixels.data(), slot.samples.data(), slot.sampleFrames, error);
    lock.lock();
    // Lowered only once the inner sink is done with the slot, or Write could refill it while it is
    // being read.
    --queued_;
    if (!ok) {
      failed_ = true;
      writerError_ = error;
      changed_.notify_all();
      return;
    }
    changed_.notify_all();
  }
}

void ThreadedFrameSink::StopWriter(bool drop) {
  // Not joinable before Begin or after an earlier stop, so the destructor may follow Finish or
  // Abandon.
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    drop_ = drop;
  }
  changed_.notify_all();
  writer_.join();
}

bool ThreadedFrameSink::Finish(std::string& error) {
  StopWriter(false);
  // Read without the lock, as the writer has ended.
  if (failed_) {
    error = writerError_;
    return false;
  }
  return inner_->Finish(error);
}

void ThreadedFrameSink::Abandon() {
  StopWriter(true);
  inner_->Abandon();
}

}  // namespace vt::tool
