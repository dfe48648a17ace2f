#include "device/raster/ReferenceRasterizer.h"

#include <algorithm>
#include <cmath>

#include "device/raster/PixelPipeline.h"
#include "device/raster/TriangleSetup.h"

namespace vt::raster {

void DrawTrianglesReference(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount, int32_t rowBegin,
                            int32_t rowEnd) {
  TriangleSetup s;
  for (uint32_t t = 0; t < triangleCount; ++t) {
    const TLVertex* v = vertices + size_t(t) * 3;
    if (!SetupTriangle(v[0], v[1], v[2], state, s)) continue;
    int32_t y0 = std::max(s.minY, rowBegin), y1 = std::min(s.maxY, rowEnd - 1);
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = s.minX; x <= s.maxX; ++x)
        if (Covered(s, x, y)) ShadeFragment(state, x, y, Interpolate(s, x, y, state.fog));
  }
}

namespace {

// Pixel whose centre lies nearest to c, ties up/left: ceil(c - 0.5).
int64_t PixelOf(float c) { return int64_t(std::ceil(double(c) - 0.5)); }

bool Inside(const DrawState& st, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < st.target.width && y < st.target.height;
}

float Lerp(float a, float b, float t) { return a + t * (b - a); }

Fragment LineFragment(const DrawState& st, const TLVertex& a, const TLVertex& b, float t) {
  Fragment f;
  if (st.flat) {
    f.diffuse = a.diffuse;
  } else {
    f.diffuse = 0;
    for (int c = 0; c < 32; c += 8)
      f.diffuse |= ToByte(Lerp(float((a.diffuse >> c) & 255), float((b.diffuse >> c) & 255), t)) << c;
  }
  f.fog = st.fog ? ToByte(Lerp(float(a.specular >> 24), float(b.specular >> 24), t)) : 255;
  f.u = Lerp(a.u, b.u, t);
  f.v = Lerp(a.v, b.v, t);
  f.z = double(a.z) + double(t) * (double(b.z) - double(a.z));
  return f;
}

bool Finite(const TLVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) < 1e7f && std::fabs(v.y) < 1e7f;
}

// Cuts the columns lo..hi of an x-major line to those whose row may lie in first..last. The row
// never falls as the column grows, or never rises (each step of its sum rounds monotonically), so
// a binary search finds the ends; a margin of two columns keeps the cut safe against a last-bit
// difference, and the caller still tests every row.
template <typename RowAt>
void NarrowToRows(int64_t& lo, int64_t& hi, RowAt rowAt, int32_t first, int32_t last) {
  const bool rising = rowAt(hi) >= rowAt(lo);
  // The first column from which `past(row)` holds up to hi (false when none).
  auto firstWhere = [&](auto past) {
    int64_t a = lo, b = hi + 1;
    while (a < b) {
      int64_t mid = a + (b - a) / 2;
      if (past(rowAt(mid)))
        b = mid;
      else
        a = mid + 1;
    }
    return a;
  };
  int64_t from, to;
  if (rising) {
    from = firstWhere([&](int64_t row) { return row >= first; });
    to = firstWhere([&](int64_t row) { return row > last; }) - 1;
  } else {
    from = firstWhere([&](int64_t row) { return row <= last; });
    to = firstWhere([&](int64_t row) { return row < first; }) - 1;
  }
  lo = std::max(lo, from - 2);
  hi = std::min(hi, to + 2);
}

}  // namespace

// Grid-intersection lines: one pixel per column (x-major) or row (y-major), end pixel drawn
// when LASTPIXEL is on.
void DrawLines(const DrawState& st, const TLVertex* vertices, uint32_t lineCount, int32_t rowFirst, int32_t rowLast) {
  for (uint32_t l = 0; l < lineCount; ++l) {
    const TLVertex& p0 = vertices[size_t(l) * 2];
    const TLVertex& p1 = vertices[size_t(l) * 2 + 1];
    if (!Finite(p0) || !Finite(p1)) continue;
    float dx = p1.x - p0.x, dy = p1.y - p0.y;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    float major0 = xMajor ? p0.x : p0.y, major1 = xMajor ? p1.x : p1.y;
    float minor0 = xMajor ? p0.y : p0.x, dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    int64_t first = PixelOf(major0), last = PixelOf(major1);
    int64_t step = last >= first ? 1 : -1;
    if (dMajor == 0.0f) {  // zero length: one pixel
      int64_t px = PixelOf(p0.x), py = PixelOf(p0.y);
      if (Inside(st, px, py) && py >= rowFirst && py <= rowLast) ShadeFragment(st, int32_t(px), int32_t(py), LineFragment(st, p0, p1, 0.0f));
      continue;
    }
    // The pixels walked, first to last (the last one only with LASTPIXEL); only the part
    // inside the target is visited.
    int64_t lo = step > 0 ? first : (st.lastPixel ? last : last + 1);
    int64_t hi = step > 0 ? (st.lastPixel ? last : last - 1) : first;
    int64_t size = xMajor ? st.target.width : st.target.height;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, size - 1);
    // The end pixels' centres may lie a little outside the line: their position follows the
    // line on, only colour, depth and fog stop at its ends.
    auto minorAt = [&](int64_t m) { return PixelOf(minor0 + (float(m) - major0) / dMajor * dMinor); };
    if (!xMajor) {
      lo = std::max<int64_t>(lo, rowFirst);
      hi = std::min<int64_t>(hi, rowLast);
    } else if (lo <= hi && (rowFirst > 0 || rowLast < st.target.height - 1)) {
      NarrowToRows(lo, hi, minorAt, rowFirst, rowLast);
    }
    for (int64_t m = lo; m <= hi; ++m) {
      float t = (float(m) - major0) / dMajor;
      int64_t minor = minorAt(m);
      int64_t x = xMajor ? m : minor, y = xMajor ? minor : m;
      float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
      if (Inside(st, x, y) && y >= rowFirst && y <= rowLast)
        ShadeFragment(st, int32_t(x), int32_t(y), LineFragment(st, p0, p1, clamped));
    }
  }
}

// A point covers the one pixel whose centre is nearest its position.
void DrawPoints(const DrawState& st, const TLVertex* vertices, uint32_t pointCount, int32_t first, int32_t last) {
  for (uint32_t i = 0; i < pointCount; ++i) {
    const TLVertex& p = vertices[i];
    if (!Finite(p)) continue;
    int64_t x = PixelOf(p.x), y = PixelOf(p.y);
    if (!Inside(st, x, y) || y < first || y > last) continue;
    Fragment f{p.diffuse, st.fog ? (p.specular >> 24) : 255u, p.u, p.v, double(p.z)};
    ShadeFragment(st, int32_t(x), int32_t(y), f);
  }
}

void DrawFill(const FillRect& f, int32_t first, int32_t last) {
  int32_t y0 = std::max(f.top, first), y1 = std::min(f.bottom - 1, last);
  for (int32_t y = y0; y <= y1; ++y) {
    uint8_t* row = f.base + size_t(y) * size_t(f.pitch);
    if (f.bytesPerPixel == 4)
      std::fill(reinterpret_cast<uint32_t*>(row) + f.left, reinterpret_cast<uint32_t*>(row) + f.right, f.value);
    else
      std::fill(reinterpret_cast<uint16_t*>(row) + f.left, reinterpret_cast<uint16_t*>(row) + f.right,
                uint16_t(f.value));
  }
}

}  // namespace vt::raster
