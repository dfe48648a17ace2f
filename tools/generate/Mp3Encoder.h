// Encoding 44.1 kHz stereo 16-bit PCM into an MP3 file that decodes back to exactly the same
// number of sample frames.
//
// The first MPEG frame of the output is LAME's Info tag (encoder delay and padding, frame and
// byte counts), so a gapless decoder trims the encoder's priming and padding and a sample
// position in the decoded stream is the same sample position in the PCM that went in. The
// output rate is pinned to 44,100 Hz whatever the bit rate (the encoder would otherwise pick a
// lower rate for low bit rates). No ID3 tag is written.
//
// Usage, all at once:
//     std::vector<int16_t> pcm = ...;               // L, R, L, R, ... at 44,100 Hz
//     std::string error;
//     if (!vt::WriteMp3File("data/music.mp3", pcm.data(), pcm.size() / 2, &error)) ...
// or piece by piece (a long show need not be held as PCM):
//     vt::Mp3Encoder encoder;                       // options: bit rate, quality
//     encoder.Encode(block, blockFrames);           // as often as needed
//     std::vector<uint8_t> mp3;
//     encoder.Finish(mp3);                          // the whole file, Info tag in place
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lame_global_struct;

namespace vt {

struct Mp3EncodeOptions {
  int bitrateKbps = 192;  // constant bit rate: 32 ... 320
  int quality = 5;        // LAME's algorithm quality: 0 best and slowest ... 9 fastest
};

class Mp3Encoder {
 public:
  explicit Mp3Encoder(const Mp3EncodeOptions& options = {});
  ~Mp3Encoder();
  Mp3Encoder(const Mp3Encoder&) = delete;
  Mp3Encoder& operator=(const Mp3Encoder&) = delete;

  // False when the encoder could not be set up; Error() says why.
  bool Ok() const { return lame_ != nullptr && error_.empty(); }
  const std::string& Error() const { return error_; }

  // Appends `frames` sample frames (2 × frames values, left first). False after a failure.
  bool Encode(const int16_t* interleaved, size_t frames);

  // Flushes the encoder, writes the final Info tag over the placeholder frame at the start and
  // hands over the whole file. The encoder is spent afterwards. False after a failure.
  bool Finish(std::vector<uint8_t>& mp3);

 private:
  lame_global_struct* lame_ = nullptr;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> chunk_;
  std::string error_;
  bool finished_ = false;
};

// One call: `frames` stereo sample frames in, the MP3 bytes out.
bool EncodeMp3(const int16_t* interleaved, size_t frames, std::vector<uint8_t>& mp3, std::string* error = nullptr,
               const Mp3EncodeOptions& options = {});

// One call: encodes and writes the file at `path` (replacing it).
bool WriteMp3File(const std::string& path, const int16_t* interleaved, size_t frames, std::string* error = nullptr,
                  const Mp3EncodeOptions& options = {});

}  // namespace vt
