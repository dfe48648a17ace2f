// Converting a row of a 16-bit format to ARGB (sixteen pixels at a time where the CPU allows)
// gives exactly what reading each pixel gives, for every code of every 16-bit format; the
// row's length is not a multiple of sixteen, so the tail is converted too. Shorter rows take
// every count of sixteen-pixel steps modulo four (the loop's unrolling) and none at all.
#include <gtest/gtest.h>

#include <vector>

#include "device/raster/PixelFormat.h"

namespace vt {
namespace {

TEST(RowConversion, EveryCodeOfEvery16BitFormatReadsAsOnePixelDoes) {
  for (size_t length : {65536 + 5, 16 * 5 + 15, 16 * 6, 16 * 7 + 1, 16 * 4, 9}) {
    std::vector<uint16_t> row(length);
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint16_t(i * 40503u);  // every code, shuffled
    std::vector<uint32_t> argb(row.size());
    for (Format format : {Format::R5G6B5, Format::X1R5G5B5, Format::A1R5G5B5, Format::A4R4G4B4}) {
      raster::ConvertRowToArgb(format, row.data(), argb.data(), uint32_t(row.size()));
      size_t mismatches = 0;
      for (size_t i = 0; i < row.size(); ++i)
        mismatches += argb[i] != raster::ReadArgb(format, reinterpret_cast<const uint8_t*>(&row[i]));
      EXPECT_EQ(mismatches, 0u) << "format " << int(format) << " length " << length;
    }
  }
}

}  // namespace
}  // namespace vt
