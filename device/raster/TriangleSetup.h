// Per-triangle set-up shared by both rasterisers: vertices snapped to a 1/256-pixel grid,
// integer edge functions carrying the top-left rule, the clipped pixel bounds, and attribute
// planes. Both rasterisers evaluate the same planes at the same points in the same order, which
// is what makes their pixels identical.
#pragma once

#include <cstdint>

#include "device/TLVertex.h"
#include "device/raster/DrawState.h"
#include "device/raster/PixelPipeline.h"

namespace vt::raster {

constexpr int kSubpixelBits = 8;
constexpr int64_t kSubpixel = 1 << kSubpixelBits;

// a + dx * x + dy * y, evaluated at offsets from the triangle's reference pixel.
struct Plane {
  float a = 0, dx = 0, dy = 0;
  float At(float x, float y) const { return (a + dx * x) + dy * y; }
};
struct PlaneD {
  double a = 0, dx = 0, dy = 0;
  double At(double x, double y) const { return (a + dx * x) + dy * y; }
};

struct TriangleSetup {
  // Edge k at pixel (i, j): e0 + ei * i + ej * j; the pixel is covered when all three are >= 0
  // (the bias of non-top-left edges is folded into e0).
  int64_t e0[3], ei[3], ej[3];
  int32_t minX, minY, maxX, maxY;  // inclusive pixel bounds, inside the target
  int32_t refX, refY;              // planes take (x - refX, y - refY)
  bool perspective;                // false: every rhw equal, attributes plainly linear
  bool constColour;                // flat shading or three equal colours
  bool constFog;
  uint32_t colour;   // when constColour
  uint32_t fog;      // when constFog
  Plane q;           // sum of lambda_i rhw_i (perspective only)
  Plane channel[4];  // b, g, r, a times q, in 0..255
  Plane fogPlane;    // fog factor times q, in 0..255
  Plane u, v;        // texture coordinates times q
  PlaneD z;
};

// False when nothing can be drawn (degenerate, culled, off target, or not finite).
bool SetupTriangle(const TLVertex& v0, const TLVertex& v1, const TLVertex& v2, const DrawState& state,
                   TriangleSetup& setup);

// The covered pixels of row y as [x0, x1] (inclusive), exactly those Covered() accepts; false
// when the row has none.
bool RowSpan(const TriangleSetup& s, int32_t y, int32_t& x0, int32_t& x1);

inline bool Covered(const TriangleSetup& s, int32_t x, int32_t y) {
  for (int k = 0; k < 3; ++k)
    if (s.e0[k] + s.ei[k] * x + s.ej[k] * y < 0) return false;
  return true;
}

// The interpolated inputs of pixel (x, y).
inline Fragment Interpolate(const TriangleSetup& s, int32_t x, int32_t y, bool fogOn) {
  float fx = float(x - s.refX), fy = float(y - s.refY);
  float w = 1.0f;
  if (s.perspective) w = 1.0f / s.q.At(fx, fy);
  Fragment f;
  if (s.constColour) {
    f.diffuse = s.colour;
  } else {
    f.diffuse = 0;
    for (int c = 0; c < 4; ++c) {
      float value = s.channel[c].At(fx, fy);
      if (s.perspective) value *= w;
      f.diffuse |= ToByte(value) << (8 * c);
    }
  }
  if (!fogOn)
    f.fog = 255;
  else if (s.constFog)
    f.fog = s.fog;
  else {
    float value = s.fogPlane.At(fx, fy);
    if (s.perspective) value *= w;
    f.fog = ToByte(value);
  }
  f.u = s.u.At(fx, fy);
  f.v = s.v.At(fx, fy);
  if (s.perspective) {
    f.u *= w;
    f.v *= w;
  }
  f.z = s.z.At(double(x - s.refX), double(y - s.refY));
  return f;
}

}  // namespace vt::raster
