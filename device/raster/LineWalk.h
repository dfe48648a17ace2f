// The pixels a line covers, worked out once for the scalar and the vector line loops so both
// walk exactly the same pixels: one pixel per column (x-major) or row (y-major), from the pixel
// nearest the first end to the one nearest the last (drawn only with LASTPIXEL).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "device/TLVertex.h"
#include "device/raster/DrawState.h"
#include "device/raster/PixelPipeline.h"

namespace vt::raster {

// Pixel whose centre lies nearest to c, ties up/left: ceil(c - 0.5), for |c| < 2^62 (without a
// call to the library's ceil: the walk asks for it many times a line).
inline int64_t PixelOf(float c) {
  double d = double(c) - 0.5;
  int64_t i = int64_t(d);  // toward zero: one below the ceiling for positive fractions
  return i + (double(i) < d ? 1 : 0);
}

struct LineWalk {
  bool xMajor = true;
  float major0 = 0, minor0 = 0, dMajor = 0, dMinor = 0;
  int64_t lo = 0, hi = -1;  // the major coordinates walked, cut to the target and to the rows asked for
  // A line of zero length is the one pixel (x, y) nearest its first end, drawn with t = 0.
  bool single = false;
  int64_t x = 0, y = 0;
  // The minor coordinate at major coordinate m. The end pixels' centres may lie a little outside
  // the line: their position follows the line on, only colour, depth and fog stop at its ends.
  float T(int64_t m) const { return (float(m) - major0) / dMajor; }
  int64_t MinorAt(int64_t m) const { return PixelOf(minor0 + T(m) * dMinor); }
};

inline float Lerp(float a, float b, float t) { return a + t * (b - a); }

// The inputs of the pixel at t along the line (0 at p0, 1 at p1).
inline Fragment LineFragment(const DrawState& st, const TLVertex& a, const TLVertex& b, float t) {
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

// Every row a line touches lies within a pixel of its ends' rows (the end pixels follow the line
// on by at most half a pixel): true when it lies wholly outside rowFirst..rowLast. Cheap enough to
// pass over most of a band's lines before their walk.
inline bool LineMissesRows(const TLVertex& p0, const TLVertex& p1, int32_t rowFirst, int32_t rowLast) {
  return std::max(p0.y, p1.y) + 2.0f < float(rowFirst) || std::min(p0.y, p1.y) - 2.0f > float(rowLast);
}

// False when the line draws nothing in rows rowFirst..rowLast (not finite, or outside). The
// walk may still hold pixels outside the target or those rows near its ends: test each one.
bool WalkLine(const DrawState& st, const TLVertex& p0, const TLVertex& p1, int32_t rowFirst, int32_t rowLast,
              LineWalk& walk);

}  // namespace vt::raster
