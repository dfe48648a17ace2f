#include "device/raster/LineWalk.h"

#include <algorithm>

namespace vt::raster {

namespace {

bool Finite(const TLVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) < 1e7f && std::fabs(v.y) < 1e7f;
}

// Cuts the columns lo..hi of an x-major line to those whose row may lie in first..last. The row
// never falls as the column grows, or never rises (each step of its sum rounds monotonically), so
// each end is found from the line's own estimate by stepping to the exact column, or by halving
// when the estimate is far off; a margin of two columns keeps the cut safe against a last-bit
// difference, and the caller still tests every row.
void NarrowToRows(const LineWalk& w, int64_t& lo, int64_t& hi, int32_t first, int32_t last) {
  const bool rising = w.MinorAt(hi) >= w.MinorAt(lo);
  // Rows per column, for the estimates.
  const double slope = double(w.dMinor) / double(w.dMajor);
  // The first column in lo..hi + 1 from which `past(row)` holds (hi + 1 when none). `row` is the
  // row boundary, for the estimate.
  auto firstWhere = [&](double row, auto past) {
    int64_t a = lo, b = hi + 1;
    double guess = double(w.major0) + (row - double(w.minor0)) / slope;
    if (std::isfinite(guess)) {
      int64_t e = std::clamp<int64_t>(int64_t(std::clamp(guess, double(a) - 1, double(b) + 1)), a, b - 1);
      // A few steps from the estimate; past them, halve what is left.
      if (past(w.MinorAt(e))) {
        b = e;
        for (int i = 0; i < 4 && b > a && past(w.MinorAt(b - 1)); ++i) --b;
        if (b == a || !past(w.MinorAt(b - 1))) return b;
      } else {
        a = e + 1;
        for (int i = 0; i < 4 && a < b && !past(w.MinorAt(a)); ++i) ++a;
        if (a == b || past(w.MinorAt(a))) return std::min(a, b);
      }
    }
    while (a < b) {
      int64_t mid = a + (b - a) / 2;
      if (past(w.MinorAt(mid)))
        b = mid;
      else
        a = mid + 1;
    }
    return a;
  };
  int64_t from, to;
  if (rising) {
    from = firstWhere(first - 0.5, [&](int64_t row) { return row >= first; });
    to = firstWhere(last + 0.5, [&](int64_t row) { return row > last; }) - 1;
  } else {
    from = firstWhere(last + 0.5, [&](int64_t row) { return row <= last; });
    to = firstWhere(first - 0.5, [&](int64_t row) { return row < first; }) - 1;
  }
  lo = std::max(lo, from - 2);
  hi = std::min(hi, to + 2);
}

}  // namespace

bool WalkLine(const DrawState& st, const TLVertex& p0, const TLVertex& p1, int32_t rowFirst, int32_t rowLast,
              LineWalk& w) {
  if (!Finite(p0) || !Finite(p1)) return false;
  if (LineMissesRows(p0, p1, rowFirst, rowLast)) return false;
  float dx = p1.x - p0.x, dy = p1.y - p0.y;
  w.xMajor = std::fabs(dx) >= std::fabs(dy);
  w.major0 = w.xMajor ? p0.x : p0.y;
  w.minor0 = w.xMajor ? p0.y : p0.x;
  w.dMajor = w.xMajor ? dx : dy;
  w.dMinor = w.xMajor ? dy : dx;
  if (w.dMajor == 0.0f) {
    w.single = true;
    w.x = PixelOf(p0.x);
    w.y = PixelOf(p0.y);
    return w.x >= 0 && w.y >= 0 && w.x < st.target.width && w.y < st.target.height && w.y >= rowFirst && w.y <= rowLast;
  }
  w.single = false;
  float major1 = w.xMajor ? p1.x : p1.y;
  int64_t first = PixelOf(w.major0), last = PixelOf(major1);
  int64_t step = last >= first ? 1 : -1;
  // The pixels walked, first to last (the last one only with LASTPIXEL); only the part inside
  // the target is visited.
  int64_t lo = step > 0 ? first : (st.lastPixel ? last : last + 1);
  int64_t hi = step > 0 ? (st.lastPixel ? last : last - 1) : first;
  int64_t size = w.xMajor ? st.target.width : st.target.height;
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, size - 1);
  if (!w.xMajor) {
    lo = std::max<int64_t>(lo, rowFirst);
    hi = std::min<int64_t>(hi, rowLast);
  } else if (lo <= hi && (rowFirst > 0 || rowLast < st.target.height - 1)) {
    NarrowToRows(w, lo, hi, rowFirst, rowLast);
  }
  w.lo = lo;
  w.hi = hi;
  return lo <= hi;
}

}  // namespace vt::raster
