// The encoder's output decodes gaplessly to exactly the frames that went in, and the same
// samples come back where they went in.
#include "tools/generate/Mp3Encoder.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace vt {
namespace {

std::vector<int16_t> Tone(size_t frames, double hz) {
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double s = std::sin(2.0 * std::numbers::pi * hz * double(i) / 44100.0);
    pcm[2 * i] = int16_t(std::lround(12000.0 * s));
    pcm[2 * i + 1] = int16_t(std::lround(-8000.0 * s));
  }
  return pcm;
}

// Decodes a file with libmpg123's defaults (gapless on) to 44.1 kHz stereo S16.
std::vector<int16_t> DecodeFile(const std::string& path) {
  std::vector<int16_t> out;
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (!mh) return out;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(mh);
  mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
    std::vector<unsigned char> buf(16384);
    for (;;) {
      size_t done = 0;
      const int r = mpg123_read(mh, buf.data(), buf.size(), &done);
      const int16_t* s = reinterpret_cast<const int16_t*>(buf.data());
      out.insert(out.end(), s, s + done / 2);
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(mh);
  }
  mpg123_delete(mh);
  return out;
}

TEST(Mp3Encoder, RoundTripKeepsLengthAndTiming) {
  for (size_t frames : {size_t(1), size_t(1152), size_t(44100), size_t(100003)}) {
    SCOPED_TRACE(frames);
    const std::vector<int16_t> pcm = Tone(frames, 440.0);
    const std::string path = "audio_encoder_roundtrip.mp3";
    std::string error;
    ASSERT_TRUE(WriteMp3File(path, pcm.data(), frames, &error)) << error;
    const std::vector<int16_t> back = DecodeFile(path);
    std::remove(path.c_str());
    ASSERT_EQ(back.size(), pcm.size());
    if (frames < 44100) continue;
    // Lossy, but in place: the decoded tone lines up with the input (no delay left over).
    double err = 0.0, energy = 0.0;
    for (size_t i = 4410; i < pcm.size() - 4410; ++i) {
      err += std::pow(double(back[i]) - pcm[i], 2);
      energy += std::pow(double(pcm[i]), 2);
    }
    EXPECT_LT(err / energy, 0.01);
  }
}

TEST(Mp3Encoder, StartsWithInfoTagAndNoId3) {
  const std::vector<int16_t> pcm = Tone(20000, 1000.0);
  std::vector<uint8_t> mp3;
  ASSERT_TRUE(EncodeMp3(pcm.data(), 20000, mp3));
  ASSERT_GT(mp3.size(), 200u);
  EXPECT_EQ(mp3[0], 0xFF);  // an MPEG frame header, not "ID3"
  EXPECT_EQ(mp3[1] & 0xE0, 0xE0);
  const std::string head(mp3.begin(), mp3.begin() + 200);
  EXPECT_NE(head.find("Info"), std::string::npos);
  EXPECT_NE(head.find("LAME"), std::string::npos);
}

TEST(Mp3Encoder, RefusesBadUse) {
  Mp3Encoder bad({.bitrateKbps = 7});
  EXPECT_FALSE(bad.Ok());
  EXPECT_FALSE(bad.Encode(nullptr, 0));
  std::vector<uint8_t> mp3;
  EXPECT_FALSE(bad.Finish(mp3));
  EXPECT_FALSE(bad.Error().empty());

  Mp3Encoder once;
  ASSERT_TRUE(once.Finish(mp3));  // an empty show is still a valid file
  EXPECT_FALSE(once.Finish(mp3));
  EXPECT_FALSE(once.Encode(nullptr, 0));

  std::string error;
  const std::vector<int16_t> pcm = Tone(100, 440.0);
  EXPECT_FALSE(WriteMp3File("no-such-dir/x.mp3", pcm.data(), 100, &error));
  EXPECT_NE(error.find("no-such-dir/x.mp3"), std::string::npos);
}

}  // namespace
}  // namespace vt
