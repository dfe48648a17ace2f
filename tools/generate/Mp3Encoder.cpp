// LAME wrapper: constant bit rate, 44.1 kHz joint stereo, Info tag patched in at the end.
#include "tools/generate/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vt {
namespace {

// Frames handed to LAME per call; bounds the scratch buffer whatever the caller passes.
constexpr size_t kBlockFrames = 8192;
// LAME's documented worst case for the output of one call: 1.25 × samples + 7,200 bytes.
constexpr size_t kChunkBytes = kBlockFrames * 5 / 4 + 7200;

}  // namespace

// Failures are kept in error_ rather than thrown; Ok() then stays false, and Encode and Finish
// refuse to run.
Mp3Encoder::Mp3Encoder(const Mp3EncodeOptions& options) {
  if (options.bitrateKbps < 32 || options.bitrateKbps > 320) {
    error_ = "bit rate " + std::to_string(options.bitrateKbps) + " kbit/s is outside 32..320";
    return;
  }
  lame_ = lame_init();
  if (!lame_) {
    error_ = "the MP3 encoder could not be created";
    return;
  }
  lame_set_in_samplerate(lame_, 44100);
  lame_set_out_samplerate(lame_, 44100);
  lame_set_num_channels(lame_, 2);
  lame_set_mode(lame_, JOINT_STEREO);
  lame_set_VBR(lame_, vbr_off);
  lame_set_brate(lame_, options.bitrateKbps);
  lame_set_quality(lame_, std::clamp(options.quality, 0, 9));
  lame_set_bWriteVbrTag(lame_, 1);
  // With no automatic ID3 tag, the placeholder Info frame is the first thing in out_, which Finish
  // relies on when it overwrites the start.
  lame_set_write_id3tag_automatic(lame_, 0);
  // Has to come after the settings it checks. On failure the handle stays set for the destructor
  // to close, and error_ alone makes Ok() false.
  if (lame_init_params(lame_) < 0) {
    error_ = "the MP3 encoder refused its parameters";
    return;
  }
  chunk_.resize(kChunkBytes);
}

Mp3Encoder::~Mp3Encoder() {
  if (lame_) lame_close(lame_);
}

bool Mp3Encoder::Encode(const int16_t* interleaved, size_t frames) {
  if (!Ok() || finished_) {
    // An earlier error is kept. If there is none, the only way here is a call after Finish.
    if (error_.empty()) error_ = "the encoder is already finished";
    return false;
  }
  while (frames > 0) {
    // 20,000 frames go in as 8192, 8192 and 3616; zero frames skip the loop and succeed.
    const size_t n = std::min(frames, kBlockFrames);
    // LAME's prototype is not const-correct; it does not write to the input.
    const int bytes =
        lame_encode_buffer_interleaved(lame_, const_cast<short*>(reinterpret_cast<const short*>(interleaved)),
                                       static_cast<int>(n), chunk_.data(), static_cast<int>(chunk_.size()));
    if (bytes < 0) {
      error_ = "the MP3 encoder failed (code " + std::to_string(bytes) + ")";
      return false;
    }
    // LAME holds samples back between calls, so bytes can be 0 and this appends nothing.
    out_.insert(out_.end(), chunk_.begin(), chunk_.begin() + bytes);
    interleaved += 2 * n;
    frames -= n;
  }
  return true;
}

bool Mp3Encoder::Finish(std::vector<uint8_t>& mp3) {
  if (!Ok() || finished_) {
    if (error_.empty()) error_ = "the encoder is already finished";
    return false;
  }
  // Set before flushing, so that a failed attempt spends the encoder as well.
  finished_ = true;
  const int bytes = lame_encode_flush(lame_, chunk_.data(), static_cast<int>(chunk_.size()));
  if (bytes < 0) {
    error_ = "the MP3 encoder failed to flush (code " + std::to_string(bytes) + ")";
    return false;
  }
  out_.insert(out_.end(), chunk_.begin(), chunk_.begin() + bytes);

  // The placeholder Info frame LAME emitted first has the same size as the final one.
  const size_t tagBytes = lame_get_lametag_frame(lame_, chunk_.data(), chunk_.size());
  // LAME returns the size it needs, without writing the frame, when the buffer is too small, hence
  // the check against chunk_. The check against out_ keeps the copy inside the encoded data.
  if (tagBytes == 0 || tagBytes > chunk_.size() || tagBytes > out_.size()) {
    error_ = "the MP3 encoder produced no Info tag";
    return false;
  }
  std::copy(chunk_.begin(), chunk_.begin() + tagBytes, out_.begin());
  // Assigned only on success, so a failure leaves mp3 untouched. A moved-from vector has
  // unspecified contents, hence the clear.
  mp3 = std::move(out_);
  out_.clear();
  return true;
}

bool EncodeMp3(const int16_t* interleaved, size_t frames, std::vector<uint8_t>& mp3, std::string* error,
               const Mp3EncodeOptions& options) {
  Mp3Encoder encoder(options);
  if (encoder.Encode(interleaved, frames) && encoder.Finish(mp3)) return true;
  if (error) *error = encoder.Error();
  return false;
}

bool WriteMp3File(const std::string& path, const int16_t* interleaved, size_t frames, std::string* error,
                  const Mp3EncodeOptions& options) {
  std::vector<uint8_t> mp3;
  // Encoding is complete before the file is opened, so an encoding error leaves an existing file
  // as it was.
  if (!EncodeMp3(interleaved, frames, mp3, error, options)) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = path + ": cannot create: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(mp3.data(), 1, mp3.size(), f) == mp3.size();
  // Closed even after a short write, and tested because buffered data may fail only when it is
  // flushed here.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    if (error) *error = path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace vt
