// The per-polygon scheme shared by the per-object draw routines: cull (near plane, fog, screen,
// facing), clip against the near plane, light, project and hand the pieces to the emitters.
//
// The routines differ along three lines, fixed at compile time: how corners are lit (smooth:
// per point before the loop, interpolated when clipped; flat: per drawn corner with the face
// normal), whether they are textured, and what they draw (triangles, triangles then their
// outline into the line batch, or edges only). Everything lives on the stack: the three local
// corner slots take the corners of a polygon that crosses the near plane.
#pragma once

#include <cmath>
#include <cstdint>

#include "pipeline/FrameContext.h"
#include "pipeline/RasterContext.h"
#include "scene/Light.h"
#include "scene/Polygon.h"
#include "scene/SceneObject.h"

namespace vt::drawing {

// Camera-space depth below which nothing is projected.
constexpr double kNearPlane = 0.5;

enum class Lighting { Smooth, Flat };
enum class Output { Triangles, TrianglesAndOutline, EdgesOnly };

// One corner of the polygon being drawn. `point` is camera space until it is projected in place;
// `screen` and `shade` are the copies the context reads.
struct Corner {
  Vec3 point;
  Vec3 colour;
  TexCoord uv;
  ScreenPoint screen;
  Shade shade;
};

template <Lighting kLighting, bool kTextured, Output kOutput>
class PolygonScheme {
 public:
  // fogCull: whether polygons wholly beyond the fog distance are skipped (when fog is on).
  PolygonScheme(SceneObject& object, Light* lights, const FrameContext& frame, bool fogCull)
      : object_(object), lights_(lights), frame_(frame), fogCull_(fogCull && frame.fogDistance != 0.0) {
    context_.Reset();
    context_.width = frame.width;
    context_.height = frame.height;
    context_.device = frame.device;
    context_.batch = frame.triangleBatch;
    context_.fogRange = frame.fogDistance;
    PointContextAt(0, 1, 2);
  }

  void DrawAll() {
    for (int32_t p = 0; p < object_.polygonCount; ++p) DrawPolygon(object_.polygons[size_t(p)]);
  }

 private:
  void DrawPolygon(const Polygon& polygon) {
    const int32_t* index = polygon.indices;
    if (index[2] == -1) {
      // Edges without a face: a line in edge-only drawing, nothing elsewhere.
      if constexpr (kOutput == Output::EdgesOnly) DrawTwoPointPolygon(polygon);
      return;
    }
    const Vec3* camera = object_.cameraPoints.data();
    const double z[3] = {camera[index[0]].z, camera[index[1]].z, camera[index[2]].z};

    const int behind = (z[0] < kNearPlane) + (z[1] < kNearPlane) + (z[2] < kNearPlane);
    if (behind == 3) return;

    if (fogCull_) {
      const double fog = frame_.fogDistance;
      if (z[0] >= fog && z[1] >= fog && z[2] >= fog) return;
    }

    if (behind == 0 && OffTarget(index)) return;

    Vec3 normal;
    if constexpr (kLighting == Lighting::Flat) {
      // Drawn only when the face normal points towards the camera.
      object_.FaceNormal(polygon, normal);
      const Vec3& p0 = camera[index[0]];
      const double c = std::sqrt(p0.x * p0.x + p0.y * p0.y + p0.z * p0.z) *
                       std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
      if (c == 0.0) return;
      if ((p0.x * normal.x + p0.y * normal.y + p0.z * normal.z) / c >= 0.0) return;
    }

    context_.colour = polygon.colour;

    if (behind == 0)
      DrawUnclipped(polygon, normal);
    else
      DrawNearClipped(polygon, normal, z, behind);
  }

  // The cheap rejection of polygons wholly off one side of the target.
  bool OffTarget(const int32_t* index) const {
    const Vec3& a = object_.screenPoints[size_t(index[0])];
    const Vec3& b = object_.screenPoints[size_t(index[1])];
    const Vec3& c = object_.screenPoints[size_t(index[2])];
    const double right = double(frame_.width - 1);
    const double bottom = double(frame_.height - 1);
    if (a.x > right && b.x > right && c.x > right) return true;
    if (a.x < 0.0 && b.x < 0.0 && c.x < 0.0) return true;
    if (a.y > bottom && b.y > bottom && c.y > bottom) return true;
    if (a.y < 0.0 && b.y < 0.0 && c.y < 0.0) return true;
    return false;
  }

  void DrawUnclipped(const Polygon& polygon, const Vec3& normal) {
    const int32_t* index = polygon.indices;
    if constexpr (kLighting == Lighting::Flat) {
      const double* ambient = frame_.ambient;
      for (int k = 0; k < 3; ++k) object_.colours[size_t(index[k])] = Vec3{ambient[0], ambient[1], ambient[2]};
      for (const Light* light = lights_; light; light = light->next)
        for (int k = 0; k < 3; ++k)
          object_.LightVertex(object_.cameraPoints[size_t(index[k])], object_.colours[size_t(index[k])], normal,
                              *light);
    }
    for (int k = 0; k < 3; ++k) {
      Corner& slot = slots_[k];
      const Vec3& s = object_.screenPoints[size_t(index[k])];
      const Vec3& c = object_.colours[size_t(index[k])];
      slot.screen = ScreenPoint{s.x, s.y, s.z};
      slot.shade = Shade{c.x, c.y, c.z};
      if constexpr (kTextured) slot.uv = TexCoord{polygon.uv[k][0], polygon.uv[k][1]};
    }
    PointContextAt(0, 1, 2);
    DrawTriangle();
    if constexpr (kOutput != Output::Triangles) {
      UseLineBatch();
      context_.EmitTriangleEdges();
      UseTriangleBatch();
    }
  }

  void DrawNearClipped(const Polygon& polygon, const Vec3& normal, const double* z, int behind) {
    const int32_t* index = polygon.indices;
    for (int k = 0; k < 3; ++k) {
      Corner& slot = slots_[k];
      slot.point = object_.cameraPoints[size_t(index[k])];
      if constexpr (kLighting == Lighting::Smooth) slot.colour = object_.colours[size_t(index[k])];
      if constexpr (kTextured) slot.uv = TexCoord{polygon.uv[k][0], polygon.uv[k][1]};
    }

    if (behind == 1) {
      int d = 0;
      while (!(z[d] < kNearPlane)) ++d;
      const int e = (d + 1) % 3;
      const int g = (d + 2) % 3;
      const double t = kNearPlane - z[d];
      Corner p1, p2;
      OnNearPlane(slots_[d], slots_[e], t, p1);
      OnNearPlane(slots_[d], slots_[g], t, p2);

      Take(slots_[d], p1);
      for (int k = 0; k < 3; ++k) Finish(slots_[k], normal);
      PointContextAt(0, 1, 2);
      DrawTriangle();
      Edge(d, e);
      Edge(e, g);

      Take(slots_[e], p2);
      Finish(slots_[e], normal);
      // Smooth routines swap the first two slots so the second half keeps the quad's winding
      // for the screen-space facing test.
      if constexpr (kLighting == Lighting::Smooth && kOutput != Output::EdgesOnly) PointContextAt(1, 0, 2);
      DrawTriangle();
      PointContextAt(0, 1, 2);
      Edge(e, g);
    } else {
      int f = 0;
      while (z[f] < kNearPlane) ++f;
      const int e = (f + 1) % 3;
      const int g = (f + 2) % 3;
      const double t = kNearPlane - z[f];
      Corner q1, q2;
      OnNearPlane(slots_[f], slots_[e], t, q1);
      OnNearPlane(slots_[f], slots_[g], t, q2);
      Take(slots_[e], q1);
      Take(slots_[g], q2);
      for (int k = 0; k < 3; ++k) Finish(slots_[k], normal);
      PointContextAt(0, 1, 2);
      DrawTriangle();
      Edge(f, e);
      Edge(f, g);
    }
  }

  // The corner where the edge from `from` towards `to` reaches the near plane; t = 0.5 - from.z.
  static void OnNearPlane(const Corner& from, const Corner& to, double t, Corner& out) {
    const double span = to.point.z - from.point.z;
    out.point.x = (to.point.x - from.point.x) / span * t + from.point.x;
    out.point.y = (to.point.y - from.point.y) / span * t + from.point.y;
    out.point.z = kNearPlane;
    if constexpr (kLighting == Lighting::Smooth) {
      out.colour.x = (to.colour.x - from.colour.x) / span * t + from.colour.x;
      out.colour.y = (to.colour.y - from.colour.y) / span * t + from.colour.y;
      out.colour.z = (to.colour.z - from.colour.z) / span * t + from.colour.z;
    }
    if constexpr (kTextured) {
      out.uv.u = (to.uv.u - from.uv.u) / span * t + from.uv.u;
      out.uv.v = (to.uv.v - from.uv.v) / span * t + from.uv.v;
    }
  }

  static void Take(Corner& slot, const Corner& from) {
    slot.point = from.point;
    if constexpr (kLighting == Lighting::Smooth) slot.colour = from.colour;
    if constexpr (kTextured) slot.uv = from.uv;
  }

  // Lights a slot still in camera space (flat routines), projects it in place and fills the
  // records the context reads.
  void Finish(Corner& slot, const Vec3& normal) {
    if constexpr (kLighting == Lighting::Flat) {
      const double* ambient = frame_.ambient;
      slot.colour = Vec3{ambient[0], ambient[1], ambient[2]};
      for (const Light* light = lights_; light; light = light->next)
        object_.LightVertex(slot.point, slot.colour, normal, *light);
    }
    object_.ProjectPoint(slot.point);
    slot.screen = ScreenPoint{slot.point.x, slot.point.y, slot.point.z};
    slot.shade = Shade{slot.colour.x, slot.colour.y, slot.colour.z};
  }

  void DrawTriangle() {
    if constexpr (kOutput == Output::EdgesOnly) return;
    if constexpr (kLighting == Lighting::Smooth) {
      if (context_.IsBackFacing()) return;
    }
    if constexpr (kTextured)
      context_.EmitTexturedTriangle();
    else
      context_.EmitTriangle();
  }

  // One edge between two slots (the context points at slots 0, 1, 2 in order).
  void Edge(int first, int second) {
    if constexpr (kOutput == Output::Triangles) return;
    UseLineBatch();
    context_.EmitLine(first, second);
    UseTriangleBatch();
  }

  void DrawTwoPointPolygon(const Polygon& polygon) {
    const int32_t* index = polygon.indices;
    const Vec3& a = object_.cameraPoints[size_t(index[0])];
    const Vec3& b = object_.cameraPoints[size_t(index[1])];
    if (!(a.z >= kNearPlane && b.z >= kNearPlane)) return;
    context_.colour = polygon.colour;
    for (int k = 0; k < 2; ++k) {
      const Vec3& s = object_.screenPoints[size_t(index[k])];
      const Vec3& c = object_.colours[size_t(index[k])];
      slots_[k].screen = ScreenPoint{s.x, s.y, s.z};
      slots_[k].shade = Shade{c.x, c.y, c.z};
    }
    PointContextAt(0, 1, 2);
    context_.EmitLine(0, 1);
  }

  // Outlines go to the line batch; edge-only drawing stays in the triangle batch, which its
  // list flushes as lines.
  void UseLineBatch() {
    if constexpr (kOutput == Output::TrianglesAndOutline) context_.batch = frame_.lineBatch;
  }
  void UseTriangleBatch() { context_.batch = frame_.triangleBatch; }

  void PointContextAt(int a, int b, int c) {
    const int order[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      context_.points[k] = &slots_[order[k]].screen;
      context_.shades[k] = &slots_[order[k]].shade;
      context_.texCoords[k] = &slots_[order[k]].uv;
    }
  }

  SceneObject& object_;
  Light* lights_;
  const FrameContext& frame_;
  bool fogCull_;
  RasterContext context_;
  Corner slots_[3];
};

}  // namespace vt::drawing
