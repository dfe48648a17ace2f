/*
 * Draws triangles, lines, points and solid rectangles pixel by pixel, limited to the rows the
 * caller gives. Triangles, lines and points produce a Fragment per covered pixel, and
 * ShadeFragment takes it through shading, tests and store; fills write straight to memory instead.
 * Primitives are drawn in array order, which blending and depth results depend on. Triangle rows
 * end before rowEnd, while the other functions include their last row.
 */
#include "device/raster/ReferenceRasterizer.h"

#include <algorithm>
#include <cmath>

#include "device/raster/LineWalk.h"
#include "device/raster/PixelPipeline.h"
#include "device/raster/TriangleSetup.h"

namespace vt::raster {

void DrawTrianglesReference(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount, int32_t rowBegin,
                            int32_t rowEnd) {
  TriangleSetup s;
  for (uint32_t t = 0; t < triangleCount; ++t) {
    const TLVertex* v = vertices + size_t(t) * 3;
    if (!SetupTriangle(v[0], v[1], v[2], state, s)) continue;
    // rowEnd is exclusive and maxY inclusive: bounds 3..9 with rows [0, 8) give 3..7. A band that
    // misses the triangle leaves y0 > y1 and draws nothing.
    int32_t y0 = std::max(s.minY, rowBegin), y1 = std::min(s.maxY, rowEnd - 1);
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = s.minX; x <= s.maxX; ++x)
        if (Covered(s, x, y)) ShadeFragment(state, x, y, Interpolate(s, x, y, state.fog));
  }
}

namespace {

bool Inside(const DrawState& st, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < st.target.width && y < st.target.height;
}

bool Finite(const TLVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) < 1e7f && std::fabs(v.y) < 1e7f;
}

}  // namespace

// Grid-intersection lines: one pixel per column (x-major) or row (y-major), end pixel drawn
// when LASTPIXEL is on.
void DrawLines(const DrawState& st, const TLVertex* vertices, uint32_t lineCount, int32_t rowFirst, int32_t rowLast) {
  for (uint32_t l = 0; l < lineCount; ++l) {
    const TLVertex& p0 = vertices[size_t(l) * 2];
    const TLVertex& p1 = vertices[size_t(l) * 2 + 1];
    LineWalk walk;
    if (!WalkLine(st, p0, p1, rowFirst, rowLast, walk)) continue;
    // This path makes no bounds or row test of its own, so it relies on WalkLine accepting only a
    // drawable pixel.
    if (walk.single) {
      ShadeFragment(st, int32_t(walk.x), int32_t(walk.y), LineFragment(st, p0, p1, 0.0f));
      continue;
    }
    for (int64_t m = walk.lo; m <= walk.hi; ++m) {
      float t = walk.T(m);
      int64_t minor = walk.MinorAt(m);
      int64_t x = walk.xMajor ? m : minor, y = walk.xMajor ? minor : m;
      // Keeps the interpolation parameter within 0..1 at the line's ends; a NaN becomes 0.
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
  // bottom and right are exclusive, last is inclusive: top 2, bottom 5 and last 3 fill rows 2 and
  // 3. Columns are not clipped, so left and right must already lie within the row.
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
