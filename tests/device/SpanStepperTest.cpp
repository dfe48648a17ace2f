// Row spans stepped from the row before are exactly the spans worked out afresh for each row,
// from any starting row (a band of a threaded draw starts mid-triangle), for large, thin,
// off-target and grid-aligned triangles; on small ones both are exactly the pixels the edge
// functions cover.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "device/raster/SpanStepper.h"

namespace vt {
namespace {

TEST(SpanStepper, SteppedSpansEqualFreshSpansAndCoverage) {
  raster::DrawState state;
  state.target.width = 1024, state.target.height = 768;
  state.cull = Cull::None;
  std::mt19937 random(7);
  auto coordinate = [&](float range) { return float(std::uniform_real_distribution<double>(-range, range)(random)); };
  size_t rows = 0, mismatches = 0, coverageMismatches = 0;
  for (int i = 0; i < 4000; ++i) {
    // Wide triangles, slivers from nearly equal vertices, small ones within a few pixels, and
    // small ones on a quarter-pixel grid, whose edges pass exactly through many pixel centres
    // (where a remainder one off changes a span).
    const int kind = i % 4;
    const float range = kind == 0 ? 3000.0f : kind == 1 ? 1200.0f : kind == 2 ? 20.0f : 40.0f;
    TLVertex v[3] = {};
    for (auto& p : v) p.x = 512 + coordinate(range), p.y = 384 + coordinate(range), p.rhw = 1;
    if (kind == 1) v[2].x = v[0].x + coordinate(0.7f), v[2].y = v[0].y + coordinate(900.0f);
    if (kind == 3)
      for (auto& p : v) p.x = std::round(p.x * 4) / 4, p.y = std::round(p.y * 4) / 4;
    if (i % 7 == 0) v[1].y = v[0].y;  // a flat edge
    raster::TriangleSetup s;
    if (!raster::SetupTriangle(v[0], v[1], v[2], state, s)) continue;
    for (int32_t start : {s.minY, (s.minY + s.maxY) / 2}) {
      raster::SpanStepper spans(s, start);
      for (int32_t y = start; y <= s.maxY; ++y, spans.Next()) {
        int32_t a0 = 0, a1 = -1, b0 = 0, b1 = -1;
        bool fresh = raster::RowSpan(s, y, a0, a1), stepped = spans.Span(b0, b1);
        ++rows;
        mismatches += fresh != stepped || (fresh && (a0 != b0 || a1 != b1));
        if (range > 100.0f) continue;
        for (int32_t x = s.minX; x <= s.maxX; ++x)
          coverageMismatches += raster::Covered(s, x, y) != (stepped && x >= b0 && x <= b1);
      }
    }
  }
  EXPECT_GT(rows, 100000u);
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(coverageMismatches, 0u);
}

}  // namespace
}  // namespace vt
