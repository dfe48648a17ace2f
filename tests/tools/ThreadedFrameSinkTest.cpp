// The writer thread between drawing and encoding: frames reach the sink behind it in order and
// as they were when handed over (the drawing reuses its buffer at once), or as the sink behind it
// converts them when it does, music included; a failing sink's error comes back to the drawing
// side and nothing after the failed frame is written.
#include "tools/render/ThreadedFrameSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt::test {
namespace {

struct Written {
  int64_t index;
  std::vector<uint8_t> pixels;
  std::vector<int16_t> samples;
};

struct Record {
  std::vector<Written> frames;
  bool begun = false, finished = false, abandoned = false;
};

// A frame as a packing sink converts it: every second byte, flipped.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> packed(pixels.size() / 2);
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = uint8_t(pixels[2 * i] ^ 0x5A);
  return packed;
}

// Keeps copies of what it is given; fails at frame `failAt` when it is not negative. With
// `packs`, it converts frames (Pack) and records what WritePacked gets.
class RecordingSink final : public tool::FrameSink {
 public:
  RecordingSink(Record& record, int64_t failAt, bool packs = false) : record_(record), failAt_(failAt), packs_(packs) {}
  bool Begin(uint32_t width, uint32_t height, Format format, int32_t, std::string&) override {
    bytes_ = size_t(width) * height * size_t(BytesPerPixel(format));
    record_.begun = true;
    return true;
  }
  bool Write(int64_t index, const uint8_t* pixels, const int16_t* samples, size_t sampleFrames,
             std::string& error) override {
    if (index == failAt_) {
      error = "disk full at frame " + std::to_string(index);
      return false;
    }
    record_.frames.push_back({index, std::vector<uint8_t>(pixels, pixels + bytes_),
                              std::vector<int16_t>(samples, samples + sampleFrames * 2)});
    return true;
  }
  size_t PackedBytes() const override { return packs_ ? bytes_ / 2 : 0; }
  void Pack(const uint8_t* pixels, uint8_t* packed) const override {
    for (size_t i = 0; i < bytes_ / 2; ++i) packed[i] = uint8_t(pixels[2 * i] ^ 0x5A);
  }
  bool WritePacked(int64_t index, const uint8_t* packed, const int16_t* samples, size_t sampleFrames,
                   std::string&) override {
    record_.frames.push_back({index, std::vector<uint8_t>(packed, packed + bytes_ / 2),
                              std::vector<int16_t>(samples, samples + sampleFrames * 2)});
    return true;
  }
  bool Finish(std::string&) override {
    record_.finished = true;
    return true;
  }
  void Abandon() override { record_.abandoned = true; }
  std::string Describe() const override { return "recorded"; }

 private:
  Record& record_;
  int64_t failAt_;
  bool packs_;
  size_t bytes_ = 0;
};

constexpr uint32_t kWidth = 8, kHeight = 4;
constexpr int32_t kFps = 48;  // 918.75 sample frames a picture frame: 918 and 919 alternate

// Frame k's picture and music, drawn into the caller's buffers as the renderer reuses its own.
void DrawFrame(int64_t k, std::vector<uint8_t>& pixels, std::vector<int16_t>& samples) {
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(k * 7 + int64_t(i));
  samples.resize(size_t((k + 1) * 44100 / kFps - k * 44100 / kFps) * 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(k * 1000 + int64_t(i));
}

TEST(ThreadedFrameSink, FramesArriveInOrderAsTheyWereHandedOver) {
  for (size_t ringSize : {1u, 2u, 3u})
    for (bool packs : {false, true}) {
      Record record;
      tool::ThreadedFrameSink sink(std::make_unique<RecordingSink>(record, -1, packs), ringSize);
      std::string error;
      ASSERT_TRUE(sink.Begin(kWidth, kHeight, Format::X8R8G8B8, kFps, error)) << error;
      std::vector<uint8_t> pixels(kWidth * kHeight * 4);
      std::vector<int16_t> samples;
      const int64_t count = 200;
      for (int64_t k = 0; k < count; ++k) {
        DrawFrame(k, pixels, samples);
        ASSERT_TRUE(sink.Write(k, pixels.data(), samples.data(), samples.size() / 2, error)) << error;
      }
      ASSERT_TRUE(sink.Finish(error)) << error;
      EXPECT_TRUE(record.finished);
      ASSERT_EQ(record.frames.size(), size_t(count)) << "ring of " << ringSize;
      for (int64_t k = 0; k < count; ++k) {
        DrawFrame(k, pixels, samples);
        const Written& w = record.frames[size_t(k)];
        EXPECT_EQ(w.index, k);
        EXPECT_EQ(w.pixels, packs ? Packed(pixels) : pixels) << "frame " << k << ", ring of " << ringSize;
        EXPECT_EQ(w.samples, samples) << "frame " << k << ", ring of " << ringSize;
      }
    }
}

TEST(ThreadedFrameSink, AFailureComesBackAndStopsTheWriting) {
  Record record;
  tool::ThreadedFrameSink sink(std::make_unique<RecordingSink>(record, 5), 2);
  std::string error;
  ASSERT_TRUE(sink.Begin(kWidth, kHeight, Format::R5G6B5, kFps, error)) << error;
  std::vector<uint8_t> pixels(kWidth * kHeight * 2);
  std::vector<int16_t> samples;
  // The drawing side hears of the failure at a later frame or, at the latest, when finishing.
  bool failed = false;
  for (int64_t k = 0; k < 1000 && !failed; ++k) {
    DrawFrame(k, pixels, samples);
    failed = !sink.Write(k, pixels.data(), samples.data(), samples.size() / 2, error);
  }
  if (!failed) failed = !sink.Finish(error);
  ASSERT_TRUE(failed);
  EXPECT_EQ(error, "disk full at frame 5");
  EXPECT_FALSE(record.finished);
  ASSERT_EQ(record.frames.size(), 5u);
  EXPECT_EQ(record.frames.back().index, 4);
  sink.Abandon();
  EXPECT_TRUE(record.abandoned);
}

TEST(ThreadedFrameSink, AbandoningWithFramesQueuedEndsTheWriter) {
  Record record;
  {
    tool::ThreadedFrameSink sink(std::make_unique<RecordingSink>(record, -1), 3);
    std::string error;
    ASSERT_TRUE(sink.Begin(kWidth, kHeight, Format::X8R8G8B8, kFps, error)) << error;
    std::vector<uint8_t> pixels(kWidth * kHeight * 4);
    std::vector<int16_t> samples;
    for (int64_t k = 0; k < 10; ++k) {
      DrawFrame(k, pixels, samples);
      ASSERT_TRUE(sink.Write(k, pixels.data(), samples.data(), samples.size() / 2, error)) << error;
    }
    sink.Abandon();
    EXPECT_TRUE(record.abandoned);
    EXPECT_FALSE(record.finished);
  }
  // Whatever was written before the abandoning came in order.
  for (size_t i = 0; i < record.frames.size(); ++i) EXPECT_EQ(record.frames[i].index, int64_t(i));
}

}  // namespace
}  // namespace vt::test
