// Clipping and emission of edges as line-list vertices.
//
// Lines are confined to the last pixel row and column (width - 1, height - 1), unlike triangles.
// Sub-pixel edges are dropped before anything else, since small and distant meshes produce many.
// Clipping works on private copies of the two ends, so the caller's records never change.
#include <cmath>
#include <cstdint>

#include "pipeline/RasterContext.h"
#include "pipeline/VertexValues.h"

namespace vt {
namespace {

struct LineEnd {
  double x, y, d;
  double r, g, b;
};

// Moves p along the edge towards o until its coordinate `c` (x or y) equals e. The other
// screen coordinate and the shade are linear in t; depth goes through its reciprocal.
inline void MoveOnto(LineEnd& p, const LineEnd& o, bool alongY, double e) {
  const double pc = alongY ? p.y : p.x;
  const double oc = alongY ? o.y : o.x;
  const double t = (1.0 / (pc - oc)) * (e - oc);
  if (alongY)
    p.x = (p.x - o.x) * t + o.x;
  else
    p.y = (p.y - o.y) * t + o.y;
  p.d = 1.0 / ((1.0 / p.d - 1.0 / o.d) * t + 1.0 / o.d);
  p.r = (p.r - o.r) * t + o.r;
  p.g = (p.g - o.g) * t + o.g;
  p.b = (p.b - o.b) * t + o.b;
  if (alongY)
    p.y = e;
  else
    p.x = e;
}

// Clips both ends onto [0, last] along one axis; false when the edge lies wholly outside.
inline bool ClipAxis(LineEnd& a, LineEnd& b, bool alongY, double last) {
  const double ac = alongY ? a.y : a.x;
  const double bc = alongY ? b.y : b.x;
  if ((ac < 0.0 && bc < 0.0) || (ac > last && bc > last)) return false;
  if (ac < 0.0)
    MoveOnto(a, b, alongY, 0.0);
  else if (bc < 0.0)
    MoveOnto(b, a, alongY, 0.0);
  if ((alongY ? a.y : a.x) > last)
    MoveOnto(a, b, alongY, last);
  else if ((alongY ? b.y : b.x) > last)
    MoveOnto(b, a, alongY, last);
  return true;
}

inline bool OnTarget(const LineEnd& p, double lastX, double lastY) {
  return p.x >= 0.0 && p.x <= lastX && p.y >= 0.0 && p.y <= lastY;
}

inline void WriteEnd(const RasterContext& c, const LineEnd& p, TLVertex& v) {
  v.x = static_cast<float>(p.x);
  v.y = static_cast<float>(p.y);
  v.z = DepthValue(p.d);
  v.rhw = 1.0f;
  if (c.fogRange != 0.0) v.specular = FogSpecular(FogFactor(c.fogRange, p.d));
  v.diffuse = ShadedColour(c.colour, p.r, p.g, p.b);
}

inline LineEnd Copy(const ScreenPoint& p, const Shade& s) { return {p.x, p.y, p.z, s.r, s.g, s.b}; }

}  // namespace

void RasterContext::EmitLine(int32_t first, int32_t second) {
  const ScreenPoint& pa = *points[first];
  const ScreenPoint& pb = *points[second];
  if (std::fabs(pa.y - pb.y) < 0.6 && std::fabs(pa.x - pb.x) < 0.6) return;

  VertexBatch& out = *batch;
  // The room check comes before visibility: a full batch is flushed even for an edge that
  // then turns out to be off the target.
  if (out.count >= out.capacity - 2) {
    out.FlushLines(device);
    out.count = 0;
  }

  LineEnd a = Copy(pa, *shades[first]);
  LineEnd b = Copy(pb, *shades[second]);
  // An end that is not a finite number has no place on the target.
  if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return;
  const double lastX = double(width - 1);
  const double lastY = double(height - 1);
  if (!(OnTarget(a, lastX, lastY) && OnTarget(b, lastX, lastY))) {
    if (!ClipAxis(a, b, true, lastY)) return;
    if (!ClipAxis(a, b, false, lastX)) return;
  }

  if (!out.CanWrite() || out.count + 2 > out.capacity) return;
  WriteEnd(*this, a, out.vertices[out.count]);
  WriteEnd(*this, b, out.vertices[out.count + 1]);
  out.count += 2;
}

void RasterContext::EmitTriangleEdges() {
  EmitLine(0, 1);
  EmitLine(0, 2);
  EmitLine(1, 2);
}

}  // namespace vt
