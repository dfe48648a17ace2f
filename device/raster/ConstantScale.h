// Mul255 by one value for a whole draw as one rounding high multiply: for each a, a factor k
// with (x * k + 2^14) >> 15 equal to Mul255(x, a) for every x in 0..255 (the vector loops' mulhrs).
// Found when compiled, by trying the factors next to 32768 a / 255; the build checks that every a
// has one.
#pragma once

#include <array>
#include <cstdint>

#include "device/raster/PixelPipeline.h"

namespace vt::raster {

constexpr bool ScalesAsMul255(int32_t k, uint32_t a) {
  for (uint32_t x = 0; x < 256; ++x)
    if (uint32_t((int32_t(x) * k + 16384) >> 15) != Mul255(x, a)) return false;
  return true;
}

constexpr std::array<int16_t, 256> ConstantScales() {
  std::array<int16_t, 256> scales{};
  for (uint32_t a = 0; a < 256; ++a) {
    const int32_t near = int32_t(32768 * a / 255);
    int32_t found = -1;
    for (int32_t k : {near, near + 1, near - 1, near + 2, near - 2})
      if (found < 0 && k >= 0 && k <= 32767 && ScalesAsMul255(k, a)) found = k;
    scales[a] = int16_t(found);
  }
  return scales;
}

inline constexpr std::array<int16_t, 256> kConstantScale = ConstantScales();
static_assert(
    [] {
      for (int16_t k : kConstantScale)
        if (k < 0) return false;
      return true;
    }(),
    "a factor for every alpha");

}  // namespace vt::raster
