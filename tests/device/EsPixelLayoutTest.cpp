// The browser's GL uploads and reads pixels in ES layouts: every 16-bit code and a 32-bit pixel
// must reach GL as the same colour, and come back from GL's RGBA bytes as the code it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "device/gl/EsPixelLayout.h"

namespace vt::gl {
namespace {

uint8_t Expand(uint32_t code, uint32_t max) { return uint8_t(std::lround(double(code) * 255.0 / double(max))); }

// What GL stores for an upload in the ES layout of `format`, as the RGBA bytes it reads back.
void GlReadsBack(Format format, uint16_t es, uint8_t rgba[4]) {
  switch (format) {
    case Format::R5G6B5:
      rgba[0] = Expand(es >> 11, 31), rgba[1] = Expand((es >> 5) & 63, 63), rgba[2] = Expand(es & 31, 31);
      rgba[3] = 255;
      return;
    case Format::A4R4G4B4:
      rgba[0] = Expand(es >> 12, 15), rgba[1] = Expand((es >> 8) & 15, 15), rgba[2] = Expand((es >> 4) & 15, 15);
      rgba[3] = Expand(es & 15, 15);
      return;
    default:  // 5-5-5-1
      rgba[0] = Expand(es >> 11, 31), rgba[1] = Expand((es >> 6) & 31, 31), rgba[2] = Expand((es >> 1) & 31, 31);
      rgba[3] = (es & 1) ? 255 : 0;
      return;
  }
}

TEST(EsPixelLayout, EverySixteenBitCodeGoesUpAsItsColourAndComesBackUnchanged) {
  for (Format format : {Format::R5G6B5, Format::A1R5G5B5, Format::X1R5G5B5, Format::A4R4G4B4}) {
    int wrong = 0;
    for (uint32_t code = 0; code < 65536; ++code) {
      uint16_t ours = uint16_t(code), es = 0, back = 0;
      ToEsLayout(format, reinterpret_cast<const uint8_t*>(&ours), reinterpret_cast<uint8_t*>(&es), 1);
      uint8_t rgba[4];
      GlReadsBack(format, es, rgba);
      FromRgbaBytes(format, rgba, reinterpret_cast<uint8_t*>(&back), 1);
      if (back != ours && ++wrong <= 3)
        ADD_FAILURE() << int(format) << ": " << std::hex << code << " came back as " << back;
    }
    EXPECT_EQ(wrong, 0) << int(format);
  }
  // The channels land where GL looks for them: red in the top bits, alpha at the bottom.
  const struct {
    Format format;
    uint16_t ours, es;
  } cases[] = {
      {Format::A1R5G5B5, 0x8000, 0x0001}, {Format::A1R5G5B5, 0x7C00, 0xF800}, {Format::A1R5G5B5, 0x001F, 0x003E},
      {Format::A4R4G4B4, 0xF000, 0x000F}, {Format::A4R4G4B4, 0x0F00, 0xF000}, {Format::A4R4G4B4, 0x000F, 0x00F0},
      {Format::R5G6B5, 0xF800, 0xF800},
  };
  for (const auto& c : cases) {
    uint16_t es = 0;
    ToEsLayout(c.format, reinterpret_cast<const uint8_t*>(&c.ours), reinterpret_cast<uint8_t*>(&es), 1);
    EXPECT_EQ(es, c.es) << int(c.format) << " " << std::hex << c.ours;
  }
}

TEST(EsPixelLayout, ThirtyTwoBitPixelsSwapRedAndBlueAndKeepTheAlphaByte) {
  for (Format format : {Format::A8R8G8B8, Format::X8R8G8B8}) {
    const uint32_t ours[2] = {0x80112233u, 0x00FFEE01u};  // the X byte holds alpha as well
    uint8_t es[8];
    uint32_t back[2];  // our 32-bit pixels are stored as words
    ToEsLayout(format, reinterpret_cast<const uint8_t*>(ours), es, 2);
    const uint8_t want[8] = {0x11, 0x22, 0x33, 0x80, 0xFF, 0xEE, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(es, want, 8), 0) << int(format);
    FromRgbaBytes(format, es, reinterpret_cast<uint8_t*>(back), 2);
    EXPECT_EQ(std::memcmp(back, ours, 8), 0) << int(format);
  }
}

}  // namespace
}  // namespace vt::gl
