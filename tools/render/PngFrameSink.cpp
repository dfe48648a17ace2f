// PNG frames: frame000000.png, frame000001.png, ... and the music as audio.wav, in a folder made
// when missing. Each file is written under a ".part" name and renamed when complete.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/PngWriter.h"
#include "tools/render/FrameSink.h"
#include "tools/render/WavWriter.h"

namespace vt::tool {

// framePart_ and wavPart_ name the files still to be completed. Each is set before its file is
// opened and cleared once the rename has worked, so Abandon, which the destructor also calls,
// removes only unfinished files. Frames already renamed stay in the folder.
class PngFrameSink final : public FrameSink {
 public:
  explicit PngFrameSink(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  }
  ~PngFrameSink() override { Abandon(); }

  bool Begin(uint32_t width, uint32_t height, Format format, int32_t, std::string& error) override {
    width_ = width;
    height_ = height;
    format_ = format;
    // A folder that is already there is fine. mkdir makes only the last part of the path, so its
    // parents must exist.
    if (mkdir(folder_.c_str(), 0777) != 0 && errno != EEXIST) {
      error = folder_ + ": cannot make the folder: " + std::strerror(errno);
      return false;
    }
    wavPart_ = folder_ + "audio.wav.part";
    return wav_.Open(wavPart_, error);
  }

  bool Write(int64_t index, const uint8_t* pixels, const int16_t* samples, size_t sampleFrames,
             std::string& error) override {
    char name[32];
    // Zero padding makes sorting by name follow frame order: index 42 gives frame000042.png.
    std::snprintf(name, sizeof name, "frame%06lld.png", static_cast<long long>(index));
    std::string final = folder_ + name;
    framePart_ = final + ".part";
    // Rows are packed, so the pitch is width times bytes per pixel: 640 pixels of 4 bytes make
    // 2560.
    if (!WriteImagePng(pixels, int32_t(width_) * BytesPerPixel(format_), width_, height_, format_, framePart_)) {
      error = framePart_ + ": cannot write the frame";
      return false;
    }
    if (std::rename(framePart_.c_str(), final.c_str()) != 0) {
      error = final + ": cannot rename: " + std::strerror(errno);
      return false;
    }
    // Cleared before the music is written, so a failure there leaves the finished picture alone.
    framePart_.clear();
    ++frames_;
    return wav_.Write(samples, sampleFrames, error);
  }

  bool Finish(std::string& error) override {
    // The sound file is closed before it takes its final name. If closing or renaming fails,
    // wavPart_ keeps the temporary name for Abandon to remove.
    if (!wav_.Close(error)) return false;
    std::string final = folder_ + "audio.wav";
    if (std::rename(wavPart_.c_str(), final.c_str()) != 0) {
      error = final + ": cannot rename: " + std::strerror(errno);
      return false;
    }
    wavPart_.clear();
    return true;
  }

  void Abandon() override {
    std::string ignored;
    // Closed before the removal below; an error no longer matters for a file being dropped.
    wav_.Close(ignored);
    if (!framePart_.empty()) std::remove(framePart_.c_str());
    if (!wavPart_.empty()) std::remove(wavPart_.c_str());
    framePart_.clear();
    wavPart_.clear();
  }

  std::string Describe() const override { return std::to_string(frames_) + " PNG frames and audio.wav in " + folder_; }

 private:
  std::string folder_;
  uint32_t width_ = 0, height_ = 0;
  Format format_ = Format::Unknown;
  WavWriter wav_;
  std::string wavPart_, framePart_;
  int64_t frames_ = 0;
};

std::unique_ptr<FrameSink> MakePngFrameSink(const std::string& folder) {
  return std::make_unique<PngFrameSink>(folder);
}

}  // namespace vt::tool
