#include "device/raster/TriangleSetup.h"

#include <algorithm>
#include <cmath>

namespace vt::raster {

namespace {

// Vertices farther out than this are not drawn (the emitters clip to the screen long before).
constexpr float kGuard = 1048576.0f;

// Adding and taking away 1.5 * 2^52 rounds to the nearest integer, ties to even, as nearbyint
// does in the default rounding mode: exact for every magnitude below 2^51 (the guard keeps
// snapped values below 2^28), and no library call.
constexpr double kRoundingBias = 6755399441055744.0;

bool Snap(float value, int64_t& out) {
  if (!(value > -kGuard && value < kGuard)) return false;  // also rejects NaN
  const double scaled = double(value) * double(kSubpixel);
  out = int64_t((scaled + kRoundingBias) - kRoundingBias);
  return true;
}

// Floor and ceiling of a / 256 (C++20 shifts signed values arithmetically).
int64_t FloorSubpixel(int64_t a) { return a >> kSubpixelBits; }
int64_t CeilSubpixel(int64_t a) { return -(-a >> kSubpixelBits); }

// The vertices' differences are the same for every attribute, so they are taken once.
struct PlaneBuilder {
  double x0, y0, dx1, dy1, dx2, dy2, invDet, rx0, ry0;  // dxk = xk - x0; rx0 = refX - x0
  __attribute__((always_inline)) PlaneD Build(double a0, double a1, double a2) const {
    PlaneD p;
    if (a0 == a1 && a1 == a2) {
      p.a = a0;
      return p;
    }
    p.dx = ((a1 - a0) * dy2 - (a2 - a0) * dy1) * invDet;
    p.dy = ((a2 - a0) * dx1 - (a1 - a0) * dx2) * invDet;
    p.a = a0 + p.dx * rx0 + p.dy * ry0;
    return p;
  }
  __attribute__((always_inline)) Plane BuildF(double a0, double a1, double a2) const {
    PlaneD d = Build(a0, a1, a2);
    return Plane{float(d.a), float(d.dx), float(d.dy)};
  }
};

}  // namespace

bool SetupTriangle(const TLVertex& v0, const TLVertex& in1, const TLVertex& in2, const DrawState& state,
                   TriangleSetup& s) {
  int64_t X[3], Y[3];
  if (!Snap(v0.x, X[0]) || !Snap(v0.y, Y[0]) || !Snap(in1.x, X[1]) || !Snap(in1.y, Y[1]) || !Snap(in2.x, X[2]) ||
      !Snap(in2.y, Y[2]))
    return false;
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  if (state.cull == Cull::CounterClockwise && area < 0) return false;
  if (state.cull == Cull::Clockwise && area > 0) return false;
  const TLVertex* v[3] = {&v0, &in1, &in2};
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }

  const int64_t minXs = std::min(std::min(X[0], X[1]), X[2]), maxXs = std::max(std::max(X[0], X[1]), X[2]);
  const int64_t minYs = std::min(std::min(Y[0], Y[1]), Y[2]), maxYs = std::max(std::max(Y[0], Y[1]), Y[2]);
  const int64_t minX = std::max<int64_t>(CeilSubpixel(minXs), 0);
  const int64_t minY = std::max<int64_t>(CeilSubpixel(minYs), 0);
  const int64_t maxX = std::min<int64_t>(FloorSubpixel(maxXs), state.target.width - 1);
  const int64_t maxY = std::min<int64_t>(FloorSubpixel(maxYs), state.target.height - 1);
  if (minX > maxX || minY > maxY) return false;
  s.minX = int32_t(minX);
  s.minY = int32_t(minY);
  s.maxX = int32_t(maxX);
  s.maxY = int32_t(maxY);

  // Edge k runs from vertex a to vertex b; written out three times, with no index arithmetic.
  auto edge = [&](int k, int a, int b) __attribute__((always_inline)) {
    const int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    // E(p) = dx (py - ay) - dy (px - ax) with p = (256 i, 256 j).
    s.ei[k] = -dy * kSubpixel;
    s.ej[k] = dx * kSubpixel;
    s.e0[k] = dy * X[a] - dx * Y[a] - (topLeft ? 0 : 1);
  };
  edge(0, 0, 1);
  edge(1, 1, 2);
  edge(2, 2, 0);

  s.refX = s.minX;
  s.refY = s.minY;
  const double x0 = double(X[0]) / kSubpixel, y0 = double(Y[0]) / kSubpixel;
  const double x1 = double(X[1]) / kSubpixel, y1 = double(Y[1]) / kSubpixel;
  const double x2 = double(X[2]) / kSubpixel, y2 = double(Y[2]) / kSubpixel;
  PlaneBuilder pb;
  pb.x0 = x0;
  pb.y0 = y0;
  pb.dx1 = x1 - x0;
  pb.dy1 = y1 - y0;
  pb.dx2 = x2 - x0;
  pb.dy2 = y2 - y0;
  pb.invDet = 1.0 / (pb.dx1 * pb.dy2 - pb.dx2 * pb.dy1);
  pb.rx0 = double(s.refX) - x0;
  pb.ry0 = double(s.refY) - y0;

  double q[3] = {v[0]->rhw, v[1]->rhw, v[2]->rhw};
  s.perspective = !(q[0] == q[1] && q[1] == q[2]);
  if (!s.perspective) q[0] = q[1] = q[2] = 1.0;
  s.q = pb.BuildF(q[0], q[1], q[2]);

  // Flat shading takes the first vertex's colour as given, before any reordering.
  s.constColour = state.flat || (v[0]->diffuse == v[1]->diffuse && v[1]->diffuse == v[2]->diffuse);
  s.colour = v0.diffuse;
  if (!s.constColour)
    for (int c = 0; c < 4; ++c) {
      auto ch = [&](int i) { return double((v[i]->diffuse >> (8 * c)) & 255) * q[i]; };
      s.channel[c] = pb.BuildF(ch(0), ch(1), ch(2));
    }
  uint32_t f0 = v[0]->specular >> 24, f1 = v[1]->specular >> 24, f2 = v[2]->specular >> 24;
  s.constFog = f0 == f1 && f1 == f2;
  s.fog = f0;
  if (!s.constFog) s.fogPlane = pb.BuildF(f0 * q[0], f1 * q[1], f2 * q[2]);
  if (state.textured) {
    s.u = pb.BuildF(double(v[0]->u) * q[0], double(v[1]->u) * q[1], double(v[2]->u) * q[2]);
    s.v = pb.BuildF(double(v[0]->v) * q[0], double(v[1]->v) * q[1], double(v[2]->v) * q[2]);
  } else {
    s.u = s.v = Plane{};
  }
  s.z = pb.Build(v[0]->z, v[1]->z, v[2]->z);
  return true;
}

bool RowSpan(const TriangleSetup& s, int32_t y, int32_t& x0, int32_t& x1) {
  int64_t lo = s.minX, hi = s.maxX;
  for (int k = 0; k < 3 && lo <= hi; ++k) {
    int64_t c = s.e0[k] + s.ej[k] * y, step = s.ei[k];
    const double invStep = step != 0 ? 1.0 / double(step) : 0.0;
    // Edge k accepts x where c + step x >= 0: an estimate in doubles, then exact corrections.
    if (step == 0) {
      if (c < 0) return false;
    } else if (step > 0) {
      double estimate = std::ceil(double(-c) * invStep);
      int64_t x = estimate < double(lo) ? lo : estimate > double(hi + 1) ? hi + 1 : int64_t(estimate);
      while (x <= hi && c + step * x < 0) ++x;
      while (x > lo && c + step * (x - 1) >= 0) --x;
      lo = x;
    } else {
      double estimate = std::floor(double(c) * -invStep);
      int64_t x = estimate > double(hi) ? hi : estimate < double(lo - 1) ? lo - 1 : int64_t(estimate);
      while (x >= lo && c + step * x < 0) --x;
      while (x < hi && c + step * (x + 1) >= 0) ++x;
      hi = x;
    }
  }
  if (lo > hi) return false;
  x0 = int32_t(lo);
  x1 = int32_t(hi);
  return true;
}

}  // namespace vt::raster
