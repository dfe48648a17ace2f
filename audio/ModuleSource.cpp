// Tracker modules through libopenmpt, rendered at 44.1 kHz stereo.
//
// A module plays once, from its first order, with linear interpolation between sample points
// (what the tracker players of the module's era did) and the library's default volume ramping.
// The library's log goes nowhere: a problem becomes our one line, not its chatter.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "audio/MusicSource.h"

namespace vt {
namespace {

// The library plays a module whose end is cut off without complaint, as far as it got. The
// ProTracker family states every size in its header, so for it a cut is found here: returns
// the size the header promises, or 0 when the file is not of that family.
size_t ProTrackerSize(const std::vector<uint8_t>& data) {
  if (data.size() < 1084) return 0;
  const char* tag = reinterpret_cast<const char*>(&data[1080]);
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  int channels = 0;
  if (!std::memcmp(tag, "M.K.", 4) || !std::memcmp(tag, "M!K!", 4) || !std::memcmp(tag, "M&K!", 4) ||
      !std::memcmp(tag, "N.T.", 4) || !std::memcmp(tag, "FLT4", 4))
    channels = 4;
  else if (!std::memcmp(tag, "CD81", 4) || !std::memcmp(tag, "OKTA", 4) || !std::memcmp(tag, "OCTA", 4))
    channels = 8;
  else if (digit(tag[0]) && !std::memcmp(tag + 1, "CHN", 3))
    channels = tag[0] - '0';
  else if (digit(tag[0]) && digit(tag[1]) && tag[2] == 'C' && tag[3] == 'H')
    channels = (tag[0] - '0') * 10 + (tag[1] - '0');
  if (channels <= 0) return 0;
  int patterns = 0;  // every entry of the order table counts, used or not
  for (int i = 0; i < 128; ++i) patterns = std::max(patterns, data[952 + i] + 1);
  size_t size = 1084 + size_t(patterns) * 64 * size_t(channels) * 4;
  for (int i = 0; i < 31; ++i) size += 2 * (size_t(data[20 + 30 * i + 22]) << 8 | data[20 + 30 * i + 23]);
  return size;
}

class ModuleSource final : public MusicSource {
 public:
  ~ModuleSource() override { Destroy(); }

  bool Open(const std::string& file, std::string& problem) {
    if (!ReadMusicFile(file, data_, problem)) return false;
    if (const size_t promised = ProTrackerSize(data_); data_.size() < promised) {
      problem =
          "the module is truncated (" + std::to_string(data_.size()) + " of " + std::to_string(promised) + " bytes)";
      return false;
    }
    if (!Create()) {
      problem = "not a tracker module";
      return false;
    }
    const double seconds = openmpt_module_get_duration_seconds(module_);
    length_ = seconds > 0.0 ? int64_t(seconds * kMusicRate + 0.5) : 0;
    if (length_ <= 0) {
      problem = "the module plays nothing";
      return false;
    }
    return true;
  }

  // A module is played again from a fresh copy: repositioning a playing one keeps some of its
  // mixing state, and a start must sound exactly like the first.
  void Seek(int64_t frame) override {
    frame = std::max<int64_t>(frame, 0);
    ended_ = frame >= length_ || !Create();
    if (!ended_ && frame > 0) openmpt_module_set_position_seconds(module_, double(frame) / kMusicRate);
  }

  size_t Pull(int16_t* interleaved, size_t frames) override {
    size_t got = 0;
    while (!ended_ && got < frames) {
      const size_t n = openmpt_module_read_interleaved_stereo(module_, kMusicRate, frames - got, interleaved + 2 * got);
      got += n;
      if (n == 0) ended_ = true;
    }
    std::fill(interleaved + 2 * got, interleaved + 2 * frames, int16_t(0));
    return got;
  }

  int64_t LengthFrames() const override { return length_; }

 private:
  bool Create() {
    Destroy();
    // The song stops at its end (no fade-out of the library's own), is not dithered (so the
    // same start always gives the same samples) and is interpolated linearly, the Amiga
    // emulation being off so that the interpolation setting applies to every format.
    static const openmpt_module_initial_ctl ctls[] = {
        {"play.at_end", "stop"},    {"dither", "0"},    {"render.resampler.emulate_amiga", "0"},
        {"seek.sync_samples", "1"}, {nullptr, nullptr},
    };
    int error = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    module_ = openmpt_module_create_from_memory2(data_.data(), data_.size(), openmpt_log_func_silent, nullptr,
                                                 openmpt_error_func_store, nullptr, &error, &message, ctls);
    openmpt_free_string(message);  // only ever "error loading file": says nothing ours does not
    if (!module_) return false;
    openmpt_module_set_repeat_count(module_, 0);
    openmpt_module_set_render_param(module_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    return true;
  }

  void Destroy() {
    if (module_) openmpt_module_destroy(module_);
    module_ = nullptr;
  }

  std::vector<uint8_t> data_;  // kept to start the module afresh
  openmpt_module* module_ = nullptr;
  int64_t length_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<MusicSource> OpenModuleSource(const std::string& file, std::string& problem) {
  auto source = std::make_unique<ModuleSource>();
  if (!source->Open(file, problem)) return nullptr;
  return source;
}

}  // namespace vt
