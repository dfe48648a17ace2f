// The covered span of each row of a triangle in turn, stepped from the row before: each sloped
// edge's bound (the first covered x of an edge that rises along x, the last of one that falls)
// is kept as an exact quotient and remainder of its edge function by its x step, so a row costs
// a few additions and compares. The spans are exactly RowSpan's, hence exactly Covered's pixels.
#pragma once

#include <cstdint>

#include "device/raster/TriangleSetup.h"

namespace vt::raster {

struct SpanStepper {
  enum Kind : uint8_t { Flat, Rising, Falling };  // ei == 0, > 0, < 0
  Kind kind[3];
  // Rising: -edge = d * bound - rest; falling: edge = d * bound + (d - 1 - rest); 0 <= rest < d.
  // A flat edge keeps its value in `rest` and its row step in `restStep`.
  int64_t bound[3], rest[3], d[3], boundStep[3], restStep[3];
  int64_t minX, maxX;

  // Positioned at row y.
  SpanStepper(const TriangleSetup& s, int32_t y);

  // The current row's span, as RowSpan gives it.
  bool Span(int32_t& x0, int32_t& x1) const {
    int64_t lo = minX, hi = maxX;
    for (int k = 0; k < 3; ++k) {
      if (kind[k] == Rising)
        lo = bound[k] > lo ? bound[k] : lo;
      else if (kind[k] == Falling)
        hi = bound[k] < hi ? bound[k] : hi;
      else if (rest[k] < 0)
        return false;
    }
    if (lo > hi) return false;
    x0 = int32_t(lo);
    x1 = int32_t(hi);
    return true;
  }

  void Next() {
    for (int k = 0; k < 3; ++k) {
      rest[k] -= restStep[k];
      if (kind[k] == Flat) continue;
      bound[k] += boundStep[k];
      if (rest[k] < 0) rest[k] += d[k], ++bound[k];
    }
  }
};

}  // namespace vt::raster
