// Where rendered frames and their music go: numbered PNG files in a folder, or a video file
// made by ffmpeg. Nothing appears under a final name until it is complete; Abandon removes
// whatever was written under temporary names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "device/GraphicsDevice.h"

namespace vt::tool {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // False with `error` set on failure (the message names the file and the reason).
  virtual bool Begin(uint32_t width, uint32_t height, Format format, int32_t fps, std::string& error) = 0;
  // One frame: rows packed in `format`, then its music (interleaved stereo, 44.1 kHz).
  virtual bool Write(int64_t index, const uint8_t* pixels, const int16_t* samples, size_t sampleFrames,
                     std::string& error) = 0;
  // A sink that converts frames (needing nothing but the pixels) may say so: after Begin,
  // PackedBytes() > 0 is the size of a converted frame, Pack converts one (safe to call from
  // another thread while WritePacked runs) and WritePacked takes it in place of Write. A sink that
  // hands frames to a writer thread keeps them converted, not copied as drawn. By default frames
  // go as drawn.
  virtual size_t PackedBytes() const { return 0; }
  virtual void Pack(const uint8_t* /*pixels*/, uint8_t* /*packed*/) const {}
  virtual bool WritePacked(int64_t index, const uint8_t* packed, const int16_t* samples, size_t sampleFrames,
                           std::string& error) {
    return Write(index, packed, samples, sampleFrames, error);
  }
  virtual bool Finish(std::string& error) = 0;
  virtual void Abandon() = 0;
  // What was made, for the closing line.
  virtual std::string Describe() const = 0;
};

// `out` ending in "/" or naming a folder: PNG frames; ".mp4" or ".mkv": a video. Null with
// `error` set for anything else.
std::unique_ptr<FrameSink> MakeFrameSink(const std::string& out, std::string& error);

}  // namespace vt::tool
