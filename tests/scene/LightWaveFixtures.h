// Small LightWave object and scene files written by the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vt::test {

// An LWOB object built chunk by chunk.
class Lwob {
 public:
  std::vector<uint8_t> body;  // everything after "FORM" + length + "LWOB"

  // The length field holds the size without padding. Odd data gets one zero byte after it, so that
  // the next chunk starts at an even offset as IFF requires: 3 bytes of data have length 3 but
  // take up 4. Chunks appear in the file in the order of the calls.
  Lwob& Chunk(const char* tag, const std::vector<uint8_t>& data) {
    Tag(body, tag);
    U32(body, uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    if (data.size() % 2) body.push_back(0);
    return *this;
  }
  Lwob& Srfs(const std::vector<std::string>& names) {
    std::vector<uint8_t> d;
    // Each name ends in a zero byte, with a second one where needed to reach an even size: "Hull"
    // takes 6 bytes, and so does "Other".
    for (const auto& n : names) {
      d.insert(d.end(), n.begin(), n.end());
      d.push_back(0);
      if (d.size() % 2) d.push_back(0);
    }
    return Chunk("SRFS", d);
  }
  Lwob& Pnts(const std::vector<float>& xyz) {
    std::vector<uint8_t> d;
    for (float v : xyz) F32(d, v);
    return Chunk("PNTS", d);
  }
  // Each polygon: its indices then its surface index.
  Lwob& Pols(const std::vector<std::vector<int>>& polygons) {
    std::vector<uint8_t> d;
    for (const auto& p : polygons) {
      // The count leaves out the surface index at the end: {0, 1, 2, 1} is written as 3, 0, 1, 2,
      // 1. Each entry therefore needs at least its surface index, or the subtraction wraps around.
      U16(d, uint16_t(p.size() - 1));
      for (int v : p) U16(d, uint16_t(int16_t(v)));
    }
    return Chunk("POLS", d);
  }
  // Writes the words unchanged, for records that Pols cannot express, such as a false point count
  // or detail polygons.
  Lwob& RawPols(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> d;
    for (uint16_t w : words) U16(d, w);
    return Chunk("POLS", d);
  }
  // A SURF chunk from sub-chunks made with Sub().
  Lwob& Surf(const std::string& name, const std::vector<uint8_t>& subs) {
    std::vector<uint8_t> d(name.begin(), name.end());
    d.push_back(0);
    if (d.size() % 2) d.push_back(0);
    d.insert(d.end(), subs.begin(), subs.end());
    return Chunk("SURF", d);
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    Tag(out, "FORM");
    // The FORM length counts the four bytes of "LWOB" and the chunks, but not its own 8-byte
    // header, so the file is 8 bytes longer than this value.
    U32(out, uint32_t(body.size() + 4));
    Tag(out, "LWOB");
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

  // A sub-chunk has a 16-bit length where a chunk has 32 bits. No padding is added here, so data
  // must already have an even size, as it does in the helpers below.
  static std::vector<uint8_t> Sub(const char* tag, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> d;
    Tag(d, tag);
    U16(d, uint16_t(data.size()));
    d.insert(d.end(), data.begin(), data.end());
    return d;
  }
  static std::vector<uint8_t> Colr(uint8_t r, uint8_t g, uint8_t b) { return Sub("COLR", {r, g, b, 0}); }
  static std::vector<uint8_t> Word(const char* tag, uint16_t v) { return Sub(tag, {uint8_t(v >> 8), uint8_t(v)}); }
  // The padding is part of the data and so counts in the length, unlike in Chunk: a text of 4
  // characters gives a length of 6.
  static std::vector<uint8_t> Text(const char* tag, const std::string& text) {
    std::vector<uint8_t> d(text.begin(), text.end());
    d.push_back(0);
    if (d.size() % 2) d.push_back(0);
    return Sub(tag, d);
  }
  static std::vector<uint8_t> Tsiz(float x, float y, float z) {
    std::vector<uint8_t> d;
    F32(d, x);
    F32(d, y);
    F32(d, z);
    return Sub("TSIZ", d);
  }
  static std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  // Copies exactly four characters, so tag must have at least that many.
  static void Tag(std::vector<uint8_t>& d, const char* tag) {
    for (int i = 0; i < 4; ++i) d.push_back(uint8_t(tag[i]));  // (a range insert trips a GCC 12 warning)
  }
  // High byte first, the byte order of IFF. U32 and F32 are built on this and inherit it.
  static void U16(std::vector<uint8_t>& d, uint16_t v) {
    d.push_back(uint8_t(v >> 8));
    d.push_back(uint8_t(v));
  }
  static void U32(std::vector<uint8_t>& d, uint32_t v) {
    U16(d, uint16_t(v >> 16));
    U16(d, uint16_t(v));
  }
  static void F32(std::vector<uint8_t>& d, float f) {
    // Copies the bit pattern instead of converting the value: 1.0f is written as 3F 80 00 00.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(d, v);
  }
};

}  // namespace vt::test
