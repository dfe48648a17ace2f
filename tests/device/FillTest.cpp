// A clear drawn with vector stores writes exactly the bytes the plain loop writes: every width
// from one pixel up past two stores (the row's tail), both pixel sizes, rectangles that start
// at odd pixels, and only the rows of the band asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/raster/Avx2Fill.h"
#include "device/raster/Avx2Triangles.h"
#include "device/raster/ReferenceRasterizer.h"

namespace vt {
namespace {

TEST(VectorFill, WritesTheBytesThePlainLoopWrites) {
  if (!raster::Supports(raster::KernelFamily::Avx2)) GTEST_SKIP() << "the CPU has no AVX2";
  constexpr int32_t kPitch = 160, kRows = 12;
  for (int32_t bytesPerPixel : {2, 4})
    for (int32_t left : {0, 1, 3})
      for (int32_t width = 1; width <= 2 * 32 / bytesPerPixel + 9; ++width) {
        std::vector<uint8_t> expected(size_t(kPitch) * kRows), actual;
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(i * 7);
        actual = expected;
        const uint32_t value = bytesPerPixel == 4 ? 0x00FFFFFFu : 0xF81Fu;
        raster::FillRect f{expected.data(), kPitch, bytesPerPixel, value, left, 2, left + width, 10};
        raster::DrawFill(f, 4, 8);
        f.base = actual.data();
        raster::DrawFillAvx2(f, 4, 8);
        EXPECT_EQ(std::memcmp(expected.data(), actual.data(), expected.size()), 0)
            << bytesPerPixel << " bytes a pixel, from " << left << ", " << width << " wide";
      }
}

}  // namespace
}  // namespace vt
