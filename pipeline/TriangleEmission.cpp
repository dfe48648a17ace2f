// Screen clipping and emission of filled triangles.
//
// A triangle is clipped by recursive splitting: the first edge (left, right, top, bottom) that
// one or two corners lie beyond is cut, the pieces are handed back to the same emitter, and the
// nested calls deal with the remaining edges. New corners land exactly on the edge, so each level
// settles one edge for good: at most four levels and 16 emitted triangles per input triangle.
// Substitute corners live in each level's stack frame and are swapped into the context's slots
// for the nested call, then the caller's slots are put back.
//
// Two guards keep the recursion finite whatever the input: a triangle with a corner that is not
// a finite number (a NaN or infinite x, y or depth, which would make every cut corner NaN again)
// is dropped, and a piece still needing cuts after kMaxDepth levels (possible only through
// rounding of the interpolated coordinate by an ulp) is written as it stands.
#include <cmath>
#include <cstdint>

#include "pipeline/RasterContext.h"
#include "pipeline/VertexValues.h"

namespace vt {
namespace {

enum class Edge { Left, Right, Top, Bottom };

// Four edges need four levels; the rest is headroom for rounding.
constexpr int kMaxDepth = 12;

// A corner made by the clipper.
struct ClipCorner {
  ScreenPoint point;
  Shade shade;
  TexCoord texCoord;
};

// On an edge counts as inside; anything not provably inside the left or top edge (NaN) is out.
inline bool Beyond(Edge edge, const ScreenPoint& p, double width, double height) {
  switch (edge) {
    case Edge::Left:
      return !(p.x >= 0.0);
    case Edge::Right:
      return p.x > width;
    case Edge::Top:
      return !(p.y >= 0.0);
    case Edge::Bottom:
      return p.y > height;
  }
  return false;
}

// The corner where edge P-Q (P and Q strictly on opposite sides) crosses the edge line at E.
// Depth is interpolated through its reciprocal, shades linearly on the screen and texture
// coordinates perspective-correctly.
template <bool kTextured>
void Intersect(const RasterContext& c, int p, int q, bool vertical, double e, ClipCorner& n) {
  const ScreenPoint& P = *c.points[p];
  const ScreenPoint& Q = *c.points[q];
  const double pa = vertical ? P.x : P.y;
  const double qa = vertical ? Q.x : Q.y;
  const double pb = vertical ? P.y : P.x;
  const double qb = vertical ? Q.y : Q.x;
  const double span = qa - pa;
  const double k = e - pa;

  const double b = ((qb - pb) / span) * k + pb;
  if (vertical) {
    n.point.x = e;
    n.point.y = b;
  } else {
    n.point.x = b;
    n.point.y = e;
  }
  const double reciprocal = ((1.0 / Q.z - 1.0 / P.z) / span) * k + 1.0 / P.z;
  n.point.z = 1.0 / reciprocal;

  const Shade& Ps = *c.shades[p];
  const Shade& Qs = *c.shades[q];
  n.shade.r = ((Qs.r - Ps.r) / span) * k + Ps.r;
  n.shade.g = ((Qs.g - Ps.g) / span) * k + Ps.g;
  n.shade.b = ((Qs.b - Ps.b) / span) * k + Ps.b;

  if constexpr (kTextured) {
    const TexCoord& Pt = *c.texCoords[p];
    const TexCoord& Qt = *c.texCoords[q];
    n.texCoord.u = (((Qt.u / Q.z - Pt.u / P.z) / span) * k + Pt.u / P.z) * n.point.z;
    n.texCoord.v = (((Qt.v / Q.z - Pt.v / P.z) / span) * k + Pt.v / P.z) * n.point.z;
  }
}

template <bool kTextured>
inline void PutCorner(RasterContext& c, int slot, const ClipCorner& corner) {
  c.points[slot] = &corner.point;
  c.shades[slot] = &corner.shade;
  if constexpr (kTextured) c.texCoords[slot] = &corner.texCoord;
}

// The caller's pointers of one slot, to be put back after the nested calls.
struct SlotSave {
  const ScreenPoint* point;
  const Shade* shade;
  const TexCoord* texCoord;
};

inline SlotSave SaveSlot(const RasterContext& c, int slot) {
  return {c.points[slot], c.shades[slot], c.texCoords[slot]};
}

inline void RestoreSlot(RasterContext& c, int slot, const SlotSave& save) {
  c.points[slot] = save.point;
  c.shades[slot] = save.shade;
  c.texCoords[slot] = save.texCoord;
}

template <bool kTextured>
void Emit(RasterContext& c, int depth);

// One corner beyond the edge: the quad left over becomes (N1, Q, R) and (N1, N2, R).
template <bool kTextured>
void ClipOneBeyond(RasterContext& c, Edge edge, double e, double width, double height, int depth) {
  int i = 0;
  for (int s = 0; s < 3; ++s)
    if (Beyond(edge, *c.points[s], width, height)) i = s;
  const int q = (i + 1) % 3;
  const int r = (i + 2) % 3;
  const bool vertical = edge == Edge::Left || edge == Edge::Right;

  ClipCorner n1, n2;
  Intersect<kTextured>(c, i, q, vertical, e, n1);
  Intersect<kTextured>(c, i, r, vertical, e, n2);

  const SlotSave savedP = SaveSlot(c, i);
  const SlotSave savedQ = SaveSlot(c, q);
  PutCorner<kTextured>(c, i, n1);
  Emit<kTextured>(c, depth + 1);
  PutCorner<kTextured>(c, q, n2);
  Emit<kTextured>(c, depth + 1);
  RestoreSlot(c, q, savedQ);
  RestoreSlot(c, i, savedP);
}

// Two corners beyond the edge: what is left is the one triangle (P, N1, N2).
template <bool kTextured>
void ClipTwoBeyond(RasterContext& c, Edge edge, double e, double width, double height, int depth) {
  int i = 0;
  for (int s = 0; s < 3; ++s)
    if (!Beyond(edge, *c.points[s], width, height)) i = s;
  const int q = (i + 1) % 3;
  const int r = (i + 2) % 3;
  const bool vertical = edge == Edge::Left || edge == Edge::Right;

  ClipCorner n1, n2;
  Intersect<kTextured>(c, i, q, vertical, e, n1);
  Intersect<kTextured>(c, i, r, vertical, e, n2);

  const SlotSave savedQ = SaveSlot(c, q);
  const SlotSave savedR = SaveSlot(c, r);
  PutCorner<kTextured>(c, q, n1);
  PutCorner<kTextured>(c, r, n2);
  Emit<kTextured>(c, depth + 1);
  RestoreSlot(c, r, savedR);
  RestoreSlot(c, q, savedQ);
}

// Writes the three slots as vertices; the triangle is known to be on the target.
template <bool kTextured>
void WriteTriangle(RasterContext& c) {
  VertexBatch& batch = *c.batch;
  if (batch.count >= batch.capacity - 3) {
    batch.FlushTriangles(c.device);
    batch.count = 0;
  }
  // A batch whose lock failed, or one too small for a triangle, takes nothing.
  if (!batch.CanWrite() || batch.count + 3 > batch.capacity) return;

  TLVertex* out = batch.vertices + batch.count;
  for (int s = 0; s < 3; ++s) {
    const ScreenPoint& p = *c.points[s];
    const Shade& shade = *c.shades[s];
    TLVertex& v = out[s];
    v.x = static_cast<float>(p.x);
    v.y = static_cast<float>(p.y);
    v.z = DepthValue(p.z);
    if constexpr (kTextured) {
      v.rhw = static_cast<float>(1.0 / p.z);
      uint32_t diffuse = IntensityColour(shade.r, shade.g, shade.b);
      if (c.transparency != -1) diffuse += OpacityAlpha(c.transparency);
      if (c.fogRange != 0.0) {
        const int32_t fog = FogFactor(c.fogRange, p.z);
        v.specular = FogSpecular(fog);
        if (fog >= 0 && c.fogFadesAlpha) diffuse += uint32_t(fog) << 24;
      }
      v.diffuse = diffuse;
      v.u = static_cast<float>(c.texCoords[s]->u);
      v.v = static_cast<float>(c.texCoords[s]->v);
    } else {
      v.rhw = 1.0f;
      if (c.fogRange != 0.0) v.specular = FogSpecular(FogFactor(c.fogRange, p.z));
      uint32_t diffuse = ShadedColour(c.colour, shade.r, shade.g, shade.b);
      if (c.transparency != -1) diffuse += OpacityAlpha(c.transparency);
      v.diffuse = diffuse;
    }
  }
  batch.count += 3;
}

template <bool kTextured>
void Emit(RasterContext& c, int depth) {
  const double width = double(c.width);
  const double height = double(c.height);
  int left = 0, right = 0, top = 0, bottom = 0;
  for (int s = 0; s < 3; ++s) {
    const ScreenPoint& p = *c.points[s];
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) return;
    left += Beyond(Edge::Left, p, width, height);
    right += Beyond(Edge::Right, p, width, height);
    top += Beyond(Edge::Top, p, width, height);
    bottom += Beyond(Edge::Bottom, p, width, height);
  }
  if (left == 3 || right == 3 || top == 3 || bottom == 3) return;
  if (depth >= kMaxDepth) return WriteTriangle<kTextured>(c);

  if (left == 1) return ClipOneBeyond<kTextured>(c, Edge::Left, 0.0, width, height, depth);
  if (left == 2) return ClipTwoBeyond<kTextured>(c, Edge::Left, 0.0, width, height, depth);
  if (right == 1) return ClipOneBeyond<kTextured>(c, Edge::Right, width, width, height, depth);
  if (right == 2) return ClipTwoBeyond<kTextured>(c, Edge::Right, width, width, height, depth);
  if (top == 1) return ClipOneBeyond<kTextured>(c, Edge::Top, 0.0, width, height, depth);
  if (top == 2) return ClipTwoBeyond<kTextured>(c, Edge::Top, 0.0, width, height, depth);
  if (bottom == 1) return ClipOneBeyond<kTextured>(c, Edge::Bottom, height, width, height, depth);
  if (bottom == 2) return ClipTwoBeyond<kTextured>(c, Edge::Bottom, height, width, height, depth);
  WriteTriangle<kTextured>(c);
}

}  // namespace

void RasterContext::EmitTriangle() { Emit<false>(*this, 0); }

void RasterContext::EmitTexturedTriangle() { Emit<true>(*this, 0); }

}  // namespace vt
