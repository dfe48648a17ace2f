// The frames' conversion to YUV 4:2:0: known colours to their limited-range BT.601 codes, chroma
// from the mean of each 2x2 block, and the AVX2 loop's bytes equal to the scalar loop's at widths
// that leave it every kind of remainder.
#include "tools/render/Yuv420.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vt::test {
namespace {

using tool::ConvertToYuv420;
using tool::Yuv420Bytes;
using tool::Yuv420Loop;

// A frame of one colour (0xAARRGGBB words, stored as B, G, R, A bytes).
std::vector<uint8_t> Flat(uint32_t width, uint32_t height, uint32_t argb) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4)
    for (int c = 0; c < 4; ++c) pixels[i + c] = uint8_t(argb >> (8 * c));
  return pixels;
}

TEST(Yuv420, KnownColoursGiveTheirCodes) {
  struct Case {
    uint32_t argb;
    uint8_t y, u, v;
  };
  // 16 + 219 x Y', 128 + 224 x (B' - Y') / 1.772 and 128 + 224 x (R' - Y') / 1.402, rounded.
  const Case cases[] = {
      {0xFF000000u, 16, 128, 128}, {0xFFFFFFFFu, 235, 128, 128}, {0x00808080u, 126, 128, 128},
      {0xFFFF0000u, 81, 90, 240},  {0xFF00FF00u, 145, 54, 34},   {0xFF0000FFu, 41, 240, 110},
      {0xFFFFFF00u, 210, 16, 146}, {0xFF00FFFFu, 170, 166, 16},  {0xFFFF00FFu, 106, 202, 222},
  };
  for (Yuv420Loop loop : {Yuv420Loop::Scalar, Yuv420Loop::Avx2}) {
    for (const Case& c : cases) {
      // 64 pixels wide: the AVX2 loop converts all of it.
      const uint32_t width = 64, height = 4;
      std::vector<uint8_t> pixels = Flat(width, height, c.argb), out(Yuv420Bytes(width, height));
      ConvertToYuv420(pixels.data(), width, height, out.data(), loop);
      const size_t luma = size_t(width) * height, chroma = luma / 4;
      for (size_t i = 0; i < luma; ++i) ASSERT_EQ(out[i], c.y) << std::hex << c.argb << " at " << std::dec << i;
      for (size_t i = 0; i < chroma; ++i) {
        ASSERT_EQ(out[luma + i], c.u) << std::hex << c.argb << " at " << std::dec << i;
        ASSERT_EQ(out[luma + chroma + i], c.v) << std::hex << c.argb << " at " << std::dec << i;
      }
    }
  }
}

TEST(Yuv420, ChromaIsTheMeanOfEachBlockAndLumaStaysPerPixel) {
  // Each 2x2 block: red, blue, black, white in its corners; the block to its right all grey.
  const uint32_t width = 64, height = 2;
  std::vector<uint8_t> pixels = Flat(width, height, 0xFF808080u);
  auto set = [&](uint32_t x, uint32_t y, uint32_t argb) {
    for (int c = 0; c < 4; ++c) pixels[(size_t(y) * width + x) * 4 + c] = uint8_t(argb >> (8 * c));
  };
  for (uint32_t x = 0; x < width; x += 4) {
    set(x, 0, 0xFFFF0000u);
    set(x + 1, 0, 0xFF0000FFu);
    set(x, 1, 0xFF000000u);
    set(x + 1, 1, 0xFFFFFFFFu);
  }
  for (Yuv420Loop loop : {Yuv420Loop::Scalar, Yuv420Loop::Avx2}) {
    std::vector<uint8_t> out(Yuv420Bytes(width, height));
    ConvertToYuv420(pixels.data(), width, height, out.data(), loop);
    const uint8_t* u = out.data() + width * height;
    const uint8_t* v = u + (width / 2) * (height / 2);
    for (uint32_t x = 0; x < width; x += 4) {
      EXPECT_EQ(out[x], 81);
      EXPECT_EQ(out[x + 1], 41);
      EXPECT_EQ(out[width + x], 16);
      EXPECT_EQ(out[width + x + 1], 235);
      EXPECT_EQ(out[x + 2], 126);
      // The mean (R, G, B) = (127.5, 63.75, 127.5).
      EXPECT_EQ(u[x / 2], 147) << x;
      EXPECT_EQ(v[x / 2], 151) << x;
      EXPECT_EQ(u[x / 2 + 1], 128) << x;
      EXPECT_EQ(v[x / 2 + 1], 128) << x;
    }
  }
}

TEST(Yuv420, Avx2LoopEqualsScalarLoop) {
  std::mt19937 random(7);
  for (uint32_t width : {2u, 30u, 32u, 34u, 62u, 96u, 160u, 1026u}) {
    const uint32_t height = 6;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (uint8_t& b : pixels) b = uint8_t(random());
    // Extremes where the sums are largest and smallest.
    for (size_t i = 0; i < 16 && i < pixels.size(); ++i) pixels[i] = 255;
    std::vector<uint8_t> scalar(Yuv420Bytes(width, height)), vector(scalar.size());
    ConvertToYuv420(pixels.data(), width, height, scalar.data(), Yuv420Loop::Scalar);
    ConvertToYuv420(pixels.data(), width, height, vector.data(), Yuv420Loop::Avx2);
    for (size_t i = 0; i < scalar.size(); ++i) ASSERT_EQ(vector[i], scalar[i]) << "width " << width << " byte " << i;
  }
}

}  // namespace
}  // namespace vt::test
