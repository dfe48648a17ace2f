// A picture loop's record of the two texel rows whose blends along the row it keeps per pixel
// (an upright picture magnified downwards): which rows, over which pixels, and which of its two
// buffers holds the upper row. Moving down one texel row, the old lower row becomes the new
// upper one, so only the new lower row is blended.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vt::raster {

struct KeptTexelRows {
  int upper = 0;                 // which of the two buffers holds the upper row
  int32_t rowA = -1, rowB = -1;  // the texel rows kept, upper and lower
  int32_t first = 0, last = -1;  // the pixels kept

  // Brings the kept blends to texel rows a (upper) and b (lower) over pixels xa..xb.
  // keep(x0, x1, upperRow, lowerRow) blends the rows asked for over x0..x1 into the buffers
  // `upper` names; it is called only for what is not kept already.
  template <class Keep>
  void Cover(int32_t a, int32_t b, int32_t xa, int32_t xb, Keep&& keep) {
    if (a != rowA || b != rowB || last < first) {
      if (last >= first && a == rowB) {
        upper ^= 1;
        keep(xa, xb, false, true);
        if (xa < first) keep(xa, std::min(xb, first - 1), true, false);
        if (xb > last) keep(std::max(xa, last + 1), xb, true, false);
      } else {
        keep(xa, xb, true, true);
      }
      rowA = a, rowB = b;
      first = xa, last = xb;
    } else {
      if (xa < first) keep(xa, first - 1, true, true), first = xa;
      if (xb > last) keep(last + 1, xb, true, true), last = xb;
    }
  }
};

// The steps along the row whose values a picture loop has found (once per step, the same for
// every row): one range, grown to each range asked for (and the gap between, if any).
struct KeptSteps {
  int32_t first = 0, last = -1;

  // find(g) for each step of a..b not found yet.
  template <class Find>
  void Cover(int32_t a, int32_t b, Find&& find) {
    if (last < first) {
      for (int32_t g = a; g <= b; ++g) find(g);
      first = a, last = b;
      return;
    }
    for (int32_t g = a; g < first; ++g) find(g);
    for (int32_t g = last + 1; g <= b; ++g) find(g);
    first = std::min(first, a), last = std::max(last, b);
  }
  // The same, one call find(from, to) for each run of steps from..to not found yet.
  template <class Find>
  void CoverRuns(int32_t a, int32_t b, Find&& find) {
    if (last < first) {
      find(a, b);
      first = a, last = b;
      return;
    }
    if (a < first) find(a, first - 1);
    if (b > last) find(last + 1, b);
    first = std::min(first, a), last = std::max(last, b);
  }
};

}  // namespace vt::raster
