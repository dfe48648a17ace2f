// The line walk's pixel rounding equals ceil(c - 0.5) in doubles, on both sides of zero, at
// ties and near the walk's limits; and cutting a walk to a band of rows keeps every pixel of the
// line in those rows, however far the estimate of the band's ends is off.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "device/raster/LineWalk.h"

namespace vt::raster {
namespace {

TEST(LineWalk, PixelOfRoundsHalvesUpAndLeft) {
  const float cases[] = {0.0f,         -0.0f,       0.5f,        -0.5f,      1.5f,   -1.5f,   0.49999997f,
                         -0.49999997f, 0.50000006f, 2.25f,       -2.25f,     1e-30f, -1e-30f, 8388607.5f,
                         -8388607.5f,  9999999.0f,  -9999999.0f, 123456.78f, -3.0f};
  for (float c : cases) EXPECT_EQ(PixelOf(c), int64_t(std::ceil(double(c) - 0.5))) << c;
  std::mt19937 rng(5);
  for (int i = 0; i < 100000; ++i) {
    float c = std::uniform_real_distribution<float>(-5000.0f, 5000.0f)(rng);
    ASSERT_EQ(PixelOf(c), int64_t(std::ceil(double(c) - 0.5))) << c;
  }
}

TEST(LineWalk, BandsKeepEveryPixelOfTheirRows) {
  DrawState st;
  st.target.width = 1000;
  st.target.height = 700;
  std::mt19937 rng(11);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int line = 0; line < 3000; ++line) {
    TLVertex p0{}, p1{};
    p0.x = uni(-100, 1100), p0.y = uni(-100, 800);
    float length = line % 3 ? uni(0, 2000) : uni(0, 20), angle = uni(0, 6.2832f);
    p1.x = p0.x + length * std::cos(angle), p1.y = p0.y + length * std::sin(angle) * (line % 5 ? 1.0f : 0.01f);
    st.lastPixel = line % 2;
    LineWalk whole;
    if (!WalkLine(st, p0, p1, 0, st.target.height - 1, whole) || whole.single) continue;
    // Each pixel of the whole walk, by row.
    std::vector<int> inRows(size_t(st.target.height), 0);
    for (int64_t m = whole.lo; m <= whole.hi; ++m) {
      int64_t y = whole.xMajor ? whole.MinorAt(m) : m;
      if (y >= 0 && y < st.target.height) ++inRows[size_t(y)];
    }
    for (int32_t first = 0; first < st.target.height; first += 16) {
      int32_t last = first + 15;
      int expected = 0;
      for (int32_t y = first; y <= last && y < st.target.height; ++y) expected += inRows[size_t(y)];
      LineWalk band;
      int found = 0;
      if (WalkLine(st, p0, p1, first, last, band))
        for (int64_t m = band.lo; m <= band.hi; ++m) {
          int64_t y = band.xMajor ? band.MinorAt(m) : m;
          found += y >= first && y <= last && y < st.target.height;
        }
      ASSERT_EQ(found, expected) << "line " << line << " rows " << first << ".." << last;
    }
  }
}

}  // namespace
}  // namespace vt::raster
