// Builders for the audio tests' music files.
#include "TestMusic.h"

#include <lame/lame.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

#include "tools/generate/Mp3Encoder.h"

namespace vt::test {

std::vector<int16_t> TimeCodedPcm(size_t frames) {
  std::vector<int16_t> pcm(frames * 2);
  double phase = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    // The integer division keeps hz constant within a second: frames 0 to 44099 give 300 Hz, frame
    // 44100 gives 340 Hz.
    const double hz = 300.0 + 40.0 * double(i / 44100);
    // Accumulating the phase keeps the sine continuous where hz steps; computing it from i * hz
    // would make the wave jump there.
    phase += 2.0 * std::numbers::pi * hz / 44100.0;
    const double s = 10000.0 * std::sin(phase);
    pcm[2 * i] = int16_t(std::lround(s));
    pcm[2 * i + 1] = int16_t(std::lround(-0.5 * s));
  }
  return pcm;
}

std::vector<uint8_t> TinyModule() {
  // The header is 20 title bytes, 31 sample records of 30 bytes, song length, restart byte, 128
  // orders and the 4-byte tag: 1084 in all.
  std::vector<uint8_t> mod(1084, 0);
  std::memcpy(mod.data(), "velturna test", 13);
  // Sample 1: 32 bytes (16 words), volume 64, looped whole.
  uint8_t* s1 = mod.data() + 20;
  std::memcpy(s1, "square", 6);
  s1[22] = 0, s1[23] = 16;                                 // length in words, big-endian
  s1[24] = 0;                                              // finetune
  s1[25] = 64;                                             // volume
  s1[26] = 0, s1[27] = 0;                                  // loop start
  s1[28] = 0, s1[29] = 16;                                 // loop length
  for (int i = 1; i < 31; ++i) mod[20 + 30 * i + 29] = 1;  // unused samples: "no loop" = 1 word
  mod[950] = 1;                                            // song length: one order
  mod[951] = 127;                                          // restart byte
  mod[952] = 0;                                            // order 0 plays pattern 0
  std::memcpy(mod.data() + 1080, "M.K.", 4);

  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  // Packs one 4-byte cell; the sample number is split across bytes 0 and 2, the period across 0
  // and 1. Sample 1 with period 428 (0x1AC) becomes 01 AC 10 00.
  auto note = [&](int row, int channel, int sample, int period, int effect, int param) {
    uint8_t* c = pattern.data() + (row * 4 + channel) * 4;
    c[0] = uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F));
    c[1] = uint8_t(period & 0xFF);
    c[2] = uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F));
    c[3] = uint8_t(param);
  };
  note(0, 0, 1, 428, 0, 0);  // C on the left
  note(0, 1, 1, 285, 0, 0);  // G on the right
  note(4, 0, 1, 214, 0, 0);  // C an octave up
  note(7, 2, 0, 0, 0xD, 0);  // pattern break: past the last order, so the song ends here
  // Sample data must follow the pattern directly, since the format stores no offsets: 1084 + 1024
  // + 32 = 2140 bytes.
  mod.insert(mod.end(), pattern.begin(), pattern.end());
  for (int i = 0; i < 32; ++i) mod.push_back(uint8_t(i < 16 ? 100 : -100));
  return mod;
}

std::vector<uint8_t> EncodeOtherFormat(const std::vector<int16_t>& pcm, int rate, int channels) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  // Without a fixed output rate LAME may choose its own and resample.
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, 96);
  lame_set_bWriteVbrTag(lame, 1);
  // With no ID3v2 tag in front, the frame reserved for the Info tag stays at offset 0, where the
  // copy below puts it.
  lame_set_write_id3tag_automatic(lame, 0);
  lame_init_params(lame);
  const int frames = int(pcm.size()) / channels;
  // LAME's worst case is 1.25 bytes per frame plus 7200; the second 7200 leaves room for the
  // flush.
  std::vector<uint8_t> out(size_t(frames) * 5 / 4 + 7200 + 7200);
  std::vector<int16_t> copy = pcm;  // LAME takes non-const input
  int n = channels == 1 ? lame_encode_buffer(lame, copy.data(), copy.data(), frames, out.data(), int(out.size()))
                        : lame_encode_buffer_interleaved(lame, copy.data(), frames, out.data(), int(out.size()));
  n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
  out.resize(size_t(n));
  unsigned char tag[4096];
  // The tag holds totals known only after the flush, so it is fetched last and overwrites the
  // reserved frame without changing the size.
  const size_t tagBytes = lame_get_lametag_frame(lame, tag, sizeof tag);
  std::copy(tag, tag + tagBytes, out.begin());
  lame_close(lame);
  return out;
}

std::string CachedMp3(const std::vector<int16_t>& pcm) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over the samples
  // The cast stops a negative sample from sign-extending into the upper 48 bits of the hash.
  for (int16_t v : pcm) hash = (hash ^ uint16_t(v)) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "audio-cache-%016llx.mp3", static_cast<unsigned long long>(hash));
  if (std::ifstream(name).good()) return name;
  const std::string temp = ProcessFileName(name);
  if (WriteMp3File(temp, pcm.data(), pcm.size() / 2)) std::rename(temp.c_str(), name);
  // After a successful rename nothing is left to remove; otherwise this clears a partial file.
  std::remove(temp.c_str());
  return name;
}

// The process id separates processes only: the same name asked for twice in one process gives the
// same file.
std::string ProcessFileName(const std::string& name) { return "audio-" + std::to_string(getpid()) + "-" + name; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators keep whitespace bytes; a file that cannot be opened yields an empty
  // vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace vt::test
