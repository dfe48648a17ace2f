// A video through the ffmpeg program. The frames go down a pipe into a video-only file
// while the music is written beside it as WAV; at the end a second ffmpeg run puts both into
// the container (the video copied, the sound encoded), and only that file is renamed to the
// final name. H.264 in both containers; AAC sound in MP4, FLAC in Matroska. Frames are converted
// to YUV 4:2:0 here (Pack), down the pipe at 1.5 bytes a pixel with no conversion left to ffmpeg;
// 16-bit frames are widened first as the PNG frames are, so both show the same colours.
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/raster/PixelFormat.h"
#include "tools/render/ChildProcess.h"
#include "tools/render/FrameSink.h"
#include "tools/render/WavWriter.h"
#include "tools/render/Yuv420.h"

namespace vt::tool {
namespace {

// The cores this process (and so ffmpeg) may run on, as x264 counts them; 0 when unknown.
int UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

bool CanConvert(Format format) {
  switch (format) {
    case Format::X8R8G8B8:
    case Format::A8R8G8B8:
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
      return true;
    default:
      return false;
  }
}

class VideoSink final : public FrameSink {
 public:
  VideoSink(std::string path, bool matroska)
      : path_(std::move(path)),
        container_(matroska ? "matroska" : "mp4"),
        videoPart_(path_ + ".video.part"),
        wavPart_(path_ + ".wav.part"),
        finalPart_(path_ + ".part") {}
  ~VideoSink() override { Abandon(); }

  bool Begin(uint32_t width, uint32_t height, Format format, int32_t fps, std::string& error) override {
    if (!CanConvert(format)) {
      error = "the back buffer's format cannot be handed to ffmpeg";
      return false;
    }
    if (width % 2 != 0 || height % 2 != 0) {
      error =
          "a video needs an even width and height (got " + std::to_string(width) + "x" + std::to_string(height) + ")";
      return false;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    frameBytes_ = Yuv420Bytes(width, height);
    yuv_.resize(frameBytes_);
    if (BytesPerPixel(format) != 4) wide_.resize(size_t(width) * height);
    loop_ = BestYuv420Loop();
    if (!wav_.Open(wavPart_, error)) return false;
    wavOpen_ = true;
    std::vector<std::string> argv = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "yuv420p",
        // What the frames are (limited range, the BT.601 matrix), so the file says so and a
        // player turns them back into the colours drawn.
        "-color_range", "tv", "-colorspace", "smpte170m", "-video_size",
        std::to_string(width) + "x" + std::to_string(height), "-framerate", std::to_string(fps), "-i", "pipe:0", "-an",
        "-c:v", "libx264",
        // The fastest preset: about 4 ms of CPU a 1024x768 frame against 12 for superfast and 23 for
        // veryfast, so the encoder leaves the rasteriser its cores; the file is 1.3 x superfast's
        // and 1.5 x veryfast's at the same crf.
        "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p", "-f", container_, videoPart_};
    // On two cores shared with the drawing, one encoding thread made the render faster than x264's
    // own choice (three frame threads), for the same file size; with more cores x264 chooses.
    if (UsableCpus() <= 2) argv.insert(std::find(argv.begin(), argv.end(), "-preset"), {"-threads", "1"});
    if (!ffmpeg_.Start(argv, true, error)) return false;
    ffmpeg_.GrowPipe(frameBytes_);
    return true;
  }

  size_t PackedBytes() const override { return frameBytes_; }
  // Called on the drawing thread (ThreadedFrameSink) or in Write, never both at once: wide_ is
  // this conversion's alone.
  void Pack(const uint8_t* pixels, uint8_t* packed) const override {
    if (!wide_.empty()) {
      const size_t stride = size_t(width_) * size_t(BytesPerPixel(format_));
      for (uint32_t y = 0; y < height_; ++y)
        raster::ConvertRowToArgb(format_, pixels + y * stride, wide_.data() + size_t(y) * width_, width_);
      pixels = reinterpret_cast<const uint8_t*>(wide_.data());
    }
    ConvertToYuv420(pixels, width_, height_, packed, loop_);
  }

  bool Write(int64_t index, const uint8_t* pixels, const int16_t* samples, size_t sampleFrames,
             std::string& error) override {
    Pack(pixels, yuv_.data());
    return WritePacked(index, yuv_.data(), samples, sampleFrames, error);
  }

  bool WritePacked(int64_t, const uint8_t* packed, const int16_t* samples, size_t sampleFrames,
                   std::string& error) override {
    if (!ffmpeg_.Write(packed, frameBytes_)) {
      int code = ffmpeg_.Finish();
      error = "ffmpeg stopped taking frames (" + std::string(std::strerror(EPIPE)) + ", exit code " +
              std::to_string(code) + "); its message is above";
      return false;
    }
    ++frames_;
    return wav_.Write(samples, sampleFrames, error);
  }

  bool Finish(std::string& error) override {
    wavOpen_ = false;
    if (!wav_.Close(error)) return false;
    int code = ffmpeg_.Finish();
    if (code != 0) {
      error = "ffmpeg failed making the video (exit code " + std::to_string(code) + "); its message is above";
      return false;
    }
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                     "-i",     videoPart_,     "-i",       wavPart_,    "-map",  "0:v:0",
                                     "-map",   "1:a:0",        "-c:v",     "copy"};
    if (container_ == "mp4") {
      for (const char* a : {"-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart"}) argv.push_back(a);
    } else {
      for (const char* a : {"-c:a", "flac"}) argv.push_back(a);
    }
    argv.insert(argv.end(), {"-f", container_, finalPart_});
    code = RunProgram(argv, error);
    if (code != 0) {
      if (code > 0)
        error = "ffmpeg failed putting the sound in (exit code " + std::to_string(code) + "); its message is above";
      return false;
    }
    if (std::rename(finalPart_.c_str(), path_.c_str()) != 0) {
      error = path_ + ": cannot rename: " + std::strerror(errno);
      return false;
    }
    std::remove(videoPart_.c_str());
    std::remove(wavPart_.c_str());
    done_ = true;
    return true;
  }

  void Abandon() override {
    if (done_) return;
    ffmpeg_.Kill();
    if (wavOpen_) {
      std::string ignored;
      wav_.Close(ignored);
      wavOpen_ = false;
    }
    std::remove(videoPart_.c_str());
    std::remove(wavPart_.c_str());
    std::remove(finalPart_.c_str());
  }

  std::string Describe() const override { return std::to_string(frames_) + " frames with sound in " + path_; }

 private:
  std::string path_, container_, videoPart_, wavPart_, finalPart_;
  uint32_t width_ = 0, height_ = 0;
  Format format_ = Format::Unknown;
  mutable std::vector<uint32_t> wide_;  // a 16-bit frame widened to ARGB, made once in Begin
  Yuv420Loop loop_ = Yuv420Loop::Scalar;
  std::vector<uint8_t> yuv_;  // the converted frame of a Write, made once in Begin
  size_t frameBytes_ = 0;     // down the pipe a frame
  ChildProcess ffmpeg_;
  WavWriter wav_;
  bool wavOpen_ = false;
  bool done_ = false;
  int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<FrameSink> MakeVideoSink(const std::string& path, bool matroska) {
  return std::make_unique<VideoSink>(path, matroska);
}

}  // namespace vt::tool
