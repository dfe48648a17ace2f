// A FrameSink that hands each frame to another sink on a writer thread of its own, so the next
// frame is drawn while the last one is encoded or written. Frames are copied into a small ring
// of buffers made once in Begin and reused, so a frame costs a copy (or the inner sink's
// conversion, see FrameSink::Pack, which reads the frame once and stores less) and no allocation;
// the writer takes them in order. When the writer fails, the next Write or Finish returns its error.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/render/FrameSink.h"

namespace vt::tool {

class ThreadedFrameSink final : public FrameSink {
 public:
  // `ringSize` buffers (at least 1) stand between the drawing and the writing; Write waits
  // while all of them are taken.
  explicit ThreadedFrameSink(std::unique_ptr<FrameSink> inner, size_t ringSize = 3);
  ~ThreadedFrameSink() override;

  bool Begin(uint32_t width, uint32_t height, Format format, int32_t fps, std::string& error) override;
  bool Write(int64_t index, const uint8_t* pixels, const int16_t* samples, size_t sampleFrames,
             std::string& error) override;
  bool Finish(std::string& error) override;
  void Abandon() override;
  std::string Describe() const override { return inner_->Describe(); }

 private:
  struct Slot {
    int64_t index = 0;
    std::vector<uint8_t> pixels;
    std::vector<int16_t> samples;  // reserved for the longest frame's music in Begin
    size_t sampleFrames = 0;
  };

  void WriterLoop();
  // Ends the writer thread once it has written what is queued (or, with `drop`, at once after
  // the frame it is writing).
  void StopWriter(bool drop);

  std::unique_ptr<FrameSink> inner_;
  std::vector<Slot> ring_;
  size_t frameBytes_ = 0;
  bool packed_ = false;  // the slots hold the inner sink's converted frames
  std::thread writer_;

  std::mutex mutex_;
  std::condition_variable changed_;
  size_t head_ = 0;    // the next slot Write fills
  size_t queued_ = 0;  // slots filled and not yet written
  bool stopping_ = false;
  bool drop_ = false;
  bool failed_ = false;
  std::string writerError_;
};

}  // namespace vt::tool
