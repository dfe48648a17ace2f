// A video through the ffmpeg program. The frames go down a pipe into a video-only file, and the
// music down a second pipe to another ffmpeg that encodes it beside them into a sound-only file;
// at the end a last ffmpeg run copies both into the container, and only that file is renamed to
// the final name. H.264 in both containers; AAC sound in MP4, FLAC in Matroska. The sound is
// encoded as it comes, not after the last frame, so the cores are not left waiting on one
// encoder at the end (the whole show's AAC took 10 s of one core). Frames are converted
// to YUV 4:2:0 here (Pack), down the pipe at 1.5 bytes a pixel with no conversion left to ffmpeg;
// 16-bit frames are widened first as the PNG frames are, so both show the same colours.
#include <sched.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "device/raster/PixelFormat.h"
#include "tools/render/ChildProcess.h"
#include "tools/render/FrameSink.h"
#include "tools/render/Yuv420.h"

namespace vt::tool {
namespace {

// The cores this process (and so ffmpeg) may run on, as x264 counts them; 0 when unknown.
int UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// An ffmpeg command line: quiet but for errors, never reading the terminal, overwriting its
// output (a .part name of ours), then `rest`.
std::vector<std::string> Ffmpeg(std::initializer_list<std::string> rest) {
  std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
  argv.insert(argv.end(), rest);
  return argv;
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
        soundPart_(path_ + ".sound.part"),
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
    if (!StartSound(error)) return false;
    std::vector<std::string> argv =
        Ffmpeg({"-f", "rawvideo", "-pixel_format", "yuv420p",
                // What the frames are (limited range, the BT.601 matrix), so the file says so and a
                // player turns them back into the colours drawn.
                "-color_range", "tv", "-colorspace", "smpte170m", "-video_size",
                std::to_string(width) + "x" + std::to_string(height), "-framerate", std::to_string(fps), "-i", "pipe:0",
                "-an", "-c:v", "libx264",
                // The fastest preset: about 4 ms of CPU a 1024x768 frame against 12 for superfast and 23 for
                // veryfast, so the encoder leaves the rasteriser its cores; the file is 1.3 x superfast's
                // and 1.5 x veryfast's at the same crf.
                "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p", "-f", container_, videoPart_});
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
    static_assert(std::endian::native == std::endian::little, "the samples go down the pipe as s16le");
    if (sampleFrames > 0 && !sound_.Write(samples, sampleFrames * 2 * sizeof(int16_t))) {
      int code = sound_.Finish();
      error = "ffmpeg stopped taking the sound (exit code " + std::to_string(code) + "); its message is above";
      return false;
    }
    return true;
  }

  bool Finish(std::string& error) override {
    int code = sound_.Finish();
    if (code != 0) {
      error = "ffmpeg failed encoding the sound (exit code " + std::to_string(code) + "); its message is above";
      return false;
    }
    code = ffmpeg_.Finish();
    if (code != 0) {
      error = "ffmpeg failed making the video (exit code " + std::to_string(code) + "); its message is above";
      return false;
    }
    std::vector<std::string> argv =
        Ffmpeg({"-i", videoPart_, "-i", soundPart_, "-map", "0:v:0", "-map", "1:a:0", "-c", "copy", "-f", container_});
    if (container_ == "mp4") argv.insert(argv.end(), {"-movflags", "+faststart"});
    argv.push_back(finalPart_);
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
    std::remove(soundPart_.c_str());
    done_ = true;
    return true;
  }

  void Abandon() override {
    if (done_) return;
    ffmpeg_.Kill();
    sound_.Kill();
    std::remove(videoPart_.c_str());
    std::remove(soundPart_.c_str());
    std::remove(finalPart_.c_str());
  }

  std::string Describe() const override { return std::to_string(frames_) + " frames with sound in " + path_; }

 private:
  // The sound's encoder, reading 44.1 kHz 16-bit stereo samples as the frames bring them.
  bool StartSound(std::string& error) {
    std::vector<std::string> argv = Ffmpeg({"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:0"});
    if (container_ == "mp4")
      argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "256k", "-f", "mp4"});
    else
      argv.insert(argv.end(), {"-c:a", "flac", "-f", "flac"});
    argv.push_back(soundPart_);
    return sound_.Start(argv, true, error);
  }

  std::string path_, container_, videoPart_, soundPart_, finalPart_;
  uint32_t width_ = 0, height_ = 0;
  Format format_ = Format::Unknown;
  mutable std::vector<uint32_t> wide_;  // a 16-bit frame widened to ARGB, made once in Begin
  Yuv420Loop loop_ = Yuv420Loop::Scalar;
  std::vector<uint8_t> yuv_;  // the converted frame of a Write, made once in Begin
  size_t frameBytes_ = 0;     // down the pipe a frame
  ChildProcess ffmpeg_, sound_;
  bool done_ = false;
  int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<FrameSink> MakeVideoSink(const std::string& path, bool matroska) {
  return std::make_unique<VideoSink>(path, matroska);
}

}  // namespace vt::tool
