// A tiny four-channel tracker module (the "M.K." layout): two patterns, three instruments,
// a few seconds of music, enough to exercise the module path of the player.
#include <cmath>
#include <cstring>

#include "tools/generate/GenCommon.h"
#include "tools/generate/Generate.h"

namespace vt::gen {
namespace {

// Amiga periods of octaves 1 to 3, C to B, finetune 0.
const uint16_t kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                               428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                               214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Collects the file in memory in the module format's byte order, high byte first: U16(0x1234)
// appends 0x12, then 0x34.
struct Out {
  void U8(uint8_t v) { d.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v >> 8));
    U8(uint8_t(v));
  }
  void Text(const char* s, size_t n) {
    size_t len = std::strlen(s);
    for (size_t i = 0; i < n; ++i) U8(i < len ? uint8_t(s[i]) : 0);
  }
  std::vector<uint8_t> d;
};

struct Sample {
  const char* name;
  std::vector<int8_t> data;
  uint8_t volume;
  uint16_t loopStart, loopLength;  // in words; loop length 1 = no loop
};

// The sample number is split: its high four bits share a byte with the period's top bits, its low
// four with the effect. Sample 1, note 26 (period 190), effect 0xC, 20 gives 00 BE 1C 14. A
// negative note writes period 0; others must stay below 36.
void Note(uint8_t* cell, int sample, int note, int effect = 0, int param = 0) {
  uint16_t period = note < 0 ? 0 : kPeriods[note];
  cell[0] = uint8_t((sample & 0xF0) | (period >> 8));
  cell[1] = uint8_t(period & 0xFF);
  cell[2] = uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F));
  cell[3] = uint8_t(param);
}

}  // namespace

bool GenerateModule(const std::string& dir, GenerateStats& stats) {
  std::vector<Sample> samples;
  Sample lead{"pulse", {}, 40, 1, 32};
  // 66 bytes are 33 words: one silent word, then the 32-word loop, which repeats a single
  // 64-sample wave.
  lead.data.assign(66, 0);
  for (int i = 2; i < 66; ++i) lead.data[size_t(i)] = int8_t(((i - 2) % 64) < 24 ? 90 : -90);
  samples.push_back(lead);
  Sample bass{"saw", {}, 52, 1, 32};
  bass.data.assign(66, 0);
  for (int i = 2; i < 66; ++i) bass.data[size_t(i)] = int8_t(-120 + ((i - 2) % 64) * 240 / 63);
  samples.push_back(bass);
  Sample drum{"noise", {}, 64, 0, 1};
  Rng rng(0x40Du);
  for (int i = 0; i < 2400; ++i) {
    double env = std::exp(-i / 400.0);
    double tone = std::sin(i * 2 * kPi * 60.0 / 8287.0 * std::exp(-i / 900.0) * 2.0);
    drum.data.push_back(int8_t(std::lrint((rng.Range(-1, 1) * 0.5 + tone * 0.7) * env * 120)));
  }
  samples.push_back(drum);

  Out o;
  o.Text("velturna test tune", 20);
  // All 31 headers are written, 30 bytes each, because the format has fixed offsets: 20 + 31 * 30
  // + 2 + 128 puts the tag at byte 1080, where players look for it.
  for (int i = 0; i < 31; ++i) {
    if (i < int(samples.size())) {
      const Sample& s = samples[size_t(i)];
      o.Text(s.name, 22);
      o.U16(uint16_t(s.data.size() / 2));
      o.U8(0);
      o.U8(s.volume);
      o.U16(s.loopStart);
      o.U16(s.loopLength);
    } else {
      o.Text("", 22);
      o.U16(0);
      o.U8(0);
      o.U8(0);
      o.U16(0);
      o.U16(1);
    }
  }
  const uint8_t order[4] = {0, 1, 0, 1};
  o.U8(4);
  o.U8(127);
  // Players take the number of stored patterns from the highest entry of this table, here 1, so
  // two follow.
  for (int i = 0; i < 128; ++i) o.U8(i < 4 ? order[i] : 0);
  o.Text("M.K.", 4);

  // D minor again: channel 1 melody, 2 bass, 3 drum, 4 echo of the melody.
  const int melody[2][8] = {{14, 17, 21, 17, 14, 21, 19, 17}, {10, 14, 17, 14, 12, 16, 19, 21}};
  for (int p = 0; p < 2; ++p) {
    uint8_t pattern[64][4][4];
    std::memset(pattern, 0, sizeof pattern);
    for (int row = 0; row < 64; ++row) {
      if (row % 8 == 0) Note(pattern[row][0], 1, melody[p][row / 8] + 12);
      // Uses the same row / 8 as the main note, so the melody repeats three rows later, with
      // effect C setting volume 20, half the sample's 40.
      if (row % 8 == 3) Note(pattern[row][3], 1, melody[p][row / 8] + 12, 0xC, 20);
      if (row % 4 == 0) Note(pattern[row][1], 2, (p == 0 ? (row < 32 ? 2 : 10) : (row < 32 ? 7 : 9)));
      if (row % 8 == 0 || row % 8 == 6) Note(pattern[row][2], 3, 12);
    }
    // Runs after the note loop, since Note writes the whole cell; the mask keeps the low bits of
    // the sample number.
    if (p == 0) pattern[0][0][2] = uint8_t((pattern[0][0][2] & 0xF0) | 0xF), pattern[0][0][3] = 5;  // speed 5
    for (auto& row : pattern)
      for (auto& cell : row)
        for (uint8_t b : cell) o.U8(b);
  }
  // The file holds no sample offsets: players add up the header lengths, so the order must match
  // the headers and each size must be even.
  for (const Sample& s : samples)
    for (int8_t v : s.data) o.U8(uint8_t(v));
  stats.Add("tiny.mod", o.d.size());
  return WriteFileBytes(dir + "/tiny.mod", o.d);
}

}  // namespace vt::gen
