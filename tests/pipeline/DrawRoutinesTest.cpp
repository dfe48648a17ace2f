#include <gtest/gtest.h>

#include <cmath>

#include "pipeline/CornerRecords.h"
#include "pipeline/DrawRoutines.h"
#include "pipeline/VertexValues.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"
#include "tests/pipeline/DrawFixture.h"

namespace vt {
namespace {

using test::DrawFixture;
using test::VerticesOf;

using Routine = void (*)(SceneObject&, Light*, const FrameContext&);

// Screen position of a camera-space point for a 640 x 480 target with focal length 640.
ScreenPoint Project(double x, double y, double z) { return {319 + 640 * x / z, 239 - 640 * y / z, z}; }

void ExpectAt(const TLVertex& v, const ScreenPoint& p) {
  EXPECT_NEAR(v.x, p.x, 1e-3);
  EXPECT_NEAR(v.y, p.y, 1e-3);
  EXPECT_EQ(v.z, DepthValue(p.z));
}

// Slot 0 lies behind the near plane; the triangle faces the camera.
const std::vector<Vec3> kOneBehind = {{0, 0, 0.25}, {0, 0.2, 1}, {0.2, 0, 1}};

TEST(DrawRoutines, OneCornerBehindTheNearPlaneGivesTwoTriangles) {
  // P1 on the edge towards slot 1, P2 towards slot 2, both at depth exactly 0.5.
  const ScreenPoint p1 = Project(0, 0.2 / 0.75 * 0.25, 0.5);
  const ScreenPoint p2 = Project(0.2 / 0.75 * 0.25, 0, 0.5);
  const ScreenPoint b = Project(0, 0.2, 1);
  const ScreenPoint c = Project(0.2, 0, 1);
  {
    DrawFixture f;
    DrawFlat(f.AddObject(kOneBehind, {{0, 1, 2}}), nullptr, f.frame);
    const auto v = VerticesOf(f.triangles);
    ASSERT_EQ(v.size(), 6u);
    ExpectAt(v[0], p1);
    ExpectAt(v[1], b);
    ExpectAt(v[2], c);
    ExpectAt(v[3], p1);  // flat routines keep slot order for the second half
    ExpectAt(v[4], p2);
    ExpectAt(v[5], c);
  }
  {
    DrawFixture f;
    DrawSmooth(f.AddObject(kOneBehind, {{0, 1, 2}}), nullptr, f.frame);
    const auto v = VerticesOf(f.triangles);
    ASSERT_EQ(v.size(), 6u);
    ExpectAt(v[0], p1);
    ExpectAt(v[3], p2);  // smooth routines swap the first two slots to keep the winding
    ExpectAt(v[4], p1);
    ExpectAt(v[5], c);
  }
}

TEST(DrawRoutines, NearPlaneCasesWithOneTriangleOrNone) {
  // Two behind: F = slot 2, t = -0.5; Q1 towards slot 0 goes into slot 0, Q2 towards slot 1
  // into slot 1.
  const double x = (0 - 0.2) / (0.25 - 1) * -0.5 + 0.2;
  struct Case {
    const char* what;
    std::vector<Vec3> points;
    std::vector<ScreenPoint> drawn;
  };
  const Case cases[] = {
      {"two corners behind",
       {{0, 0, 0.25}, {0, 0.2, 0.25}, {0.2, 0, 1}},
       {Project(x, 0, 0.5), Project(x, (0.2 - 0) / (0.25 - 1) * -0.5, 0.5), Project(0.2, 0, 1)}},
      {"a corner exactly on the near plane is in front",
       {{0, 0, 0.5}, {0, 0.2, 1}, {0.2, 0, 1}},
       {Project(0, 0, 0.5), Project(0, 0.2, 1), Project(0.2, 0, 1)}},
      {"all corners behind", {{0, 0, 0.4}, {0, 0.2, 0.3}, {0.2, 0, 0.49}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawFixture f;
    DrawFlat(f.AddObject(c.points, {{0, 1, 2}}), nullptr, f.frame);
    const auto v = VerticesOf(f.triangles);
    ASSERT_EQ(v.size(), c.drawn.size());
    for (size_t i = 0; i < v.size(); ++i) ExpectAt(v[i], c.drawn[i]);
  }
}

// A triangle at depth 10 facing the camera.
std::vector<Vec3> FacingAt(double z, double x = 0) { return {{x, 0, z}, {x, 2, z}, {x + 2, 0, z}}; }

TEST(DrawRoutines, FogCull) {
  struct Case {
    Routine routine;
    double fogDistance;
    bool hideInFog;
    bool drawn;
  };
  const Case cases[] = {
      {DrawFlat, 10, true, false},         {DrawFlat, 10.001, true, true},
      {DrawFlat, 0, true, true},           {DrawSmooth, 10, true, false},
      {DrawFlatOutlined, 10, true, false}, {DrawFlatOutlined, 10, false, true},  // outlined objects may stay in fog
      {DrawWire, 10, false, false},
  };
  for (const Case& c : cases) {
    DrawFixture f;
    SceneObject& o = f.AddObject(FacingAt(10), {{0, 1, 2}});
    f.frame.fogDistance = c.fogDistance;
    f.frame.hideTransparentInFog = c.hideInFog;
    c.routine(o, nullptr, f.frame);
    EXPECT_EQ(f.triangles.count > 0, c.drawn) << c.fogDistance << " " << c.hideInFog;
  }
}

TEST(DrawRoutines, ScreenCullComesBeforeLighting) {
  DrawFixture f;
  SceneObject& o = f.AddObject(FacingAt(10, 100), {{0, 1, 2}});  // all three far right
  for (Vec3& c : o.colours) c = Vec3{-7, -7, -7};
  DrawFlat(o, f.LightAt({0, 0, 0}, {1, 1, 1}), f.frame);
  EXPECT_EQ(f.triangles.count, 0);
  EXPECT_EQ(o.colours[0].x, -7);  // never lit
}

TEST(DrawRoutines, FlatRoutinesDrawOnlyFacesTowardsTheCamera) {
  const Routine flat[] = {DrawFlat, DrawFlatOutlined};
  for (Routine routine : flat) {
    DrawFixture f;
    SceneObject& o = f.AddObject({{0, 0, 10}, {0, 2, 10}, {2, 0, 10}, {4, 4, 10}, {-1, -1, 10}},
                                 {{0, 2, 1}, {0, 3, 4}, {0, 1, 2}});  // away, degenerate, towards
    routine(o, nullptr, f.frame);
    EXPECT_EQ(f.triangles.count, 3);
  }
}

TEST(DrawRoutines, SmoothRoutinesJudgeFacingOnTheScreen) {
  DrawFixture f;
  // The first runs counter-clockwise on the screen, the second clockwise.
  SceneObject& o = f.AddObject(FacingAt(10), {{0, 2, 1}, {0, 1, 2}});
  DrawSmooth(o, nullptr, f.frame);
  const auto v = VerticesOf(f.triangles);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].y, float(239 - 640 * 2 / 10.0));
}

TEST(DrawRoutines, FlatLightingPerCorner) {
  DrawFixture f;
  SceneObject& o = f.AddObject(FacingAt(10), {{0, 1, 2}});
  DrawFlat(o, f.LightAt({0, 0, 0}, {0.5, 0.25, 1.0}), f.frame);
  const auto v = VerticesOf(f.triangles);
  ASSERT_EQ(v.size(), 3u);
  // Corner 0 looks straight at the light: ambient 0.2 + 1 * colour, blue clamped at 1.
  EXPECT_EQ(v[0].diffuse, (uint32_t(255 * 0.7) << 16) | (uint32_t(255 * 0.45) << 8) | 255u);
  // Corner 1 sees the light at cos = 10 / sqrt(104).
  const double k = 10 / std::sqrt(104.0);
  EXPECT_EQ(v[1].diffuse >> 16, uint32_t(255 * (0.2 + k * 0.5)));
  EXPECT_EQ(v[0].specular & 0xFFFFFF, 0u);
}

TEST(DrawRoutines, SmoothLightingStartsFromBlackOrAmbient) {
  for (bool textured : {false, true}) {
    DrawFixture f;
    SceneObject& o = f.AddObject(FacingAt(10), {{0, 1, 2}});
    Light* away = f.LightAt({0, 0, 20}, {1, 1, 1});  // behind the face: no light reaches it
    (textured ? DrawSmoothTextured : DrawSmooth)(o, away, f.frame);
    const auto v = textured ? VerticesOf(f.device.draws.at(0)) : VerticesOf(f.triangles);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].diffuse, textured ? 0x333333u : 0u);  // 255 * 0.2 = 51
  }
}

TEST(DrawRoutines, EdgesPerCase) {
  struct Case {
    std::vector<Vec3> points;
    int edgeVertices;
    int triangleVertices;
  };
  const Case cases[] = {
      {FacingAt(10), 6, 3},                                 // three edges
      {kOneBehind, 6, 6},                                   // D-E, E-G, then E-G again from P2
      {{{0, 0, 0.25}, {0, 0.2, 0.25}, {0.2, 0, 1}}, 4, 3},  // F-E and F-G
  };
  for (const Case& c : cases) {
    DrawFixture wire;
    DrawWire(wire.AddObject(c.points, {{0, 1, 2}}), nullptr, wire.frame);
    EXPECT_EQ(wire.triangles.count, c.edgeVertices);  // the wire list flushes them as lines
    EXPECT_EQ(wire.lines.count, 0);

    DrawFixture outlined;
    DrawFlatOutlined(outlined.AddObject(c.points, {{0, 1, 2}}), nullptr, outlined.frame);
    EXPECT_EQ(outlined.lines.count, c.edgeVertices);
    EXPECT_EQ(outlined.triangles.count, c.triangleVertices);
  }
}

TEST(DrawRoutines, TwoPointPolygonsAreLinesInWireAndSkippedElsewhere) {
  const std::vector<Vec3> points = {{0, 0, 10}, {2, 0, 10}, {0, 0, 0.3}};
  {
    DrawFixture f;
    SceneObject& o = f.AddObject(points, {{0, 1, -1}, {0, 2, -1}}, 0x00FF00);
    DrawWire(o, nullptr, f.frame);
    const auto v = VerticesOf(f.triangles);
    ASSERT_EQ(v.size(), 2u);  // the second has a corner behind the near plane
    EXPECT_EQ(v[0].x, 319.0f);
    EXPECT_EQ(v[1].x, 319.0f + 128.0f);
    EXPECT_EQ(v[0].diffuse, 0x003300u);  // green × ambient 0.2
  }
  const Routine others[] = {DrawFlat,           DrawSmooth,       DrawFlatOutlined,
                            DrawSmoothTextured, DrawFlatTextured, DrawFlatTexturedOutlined};
  for (Routine routine : others) {
    DrawFixture f;
    SceneObject& o = f.AddObject(points, {{0, 1, -1}});
    routine(o, nullptr, f.frame);
    EXPECT_TRUE(f.device.draws.empty());
    EXPECT_EQ(f.triangles.count + f.lines.count, 0);
  }
}

TEST(DrawRoutines, TexturedRoutinesBindDrawAndUnbind) {
  const Routine textured[] = {DrawSmoothTextured, DrawFlatTextured, DrawFlatTexturedOutlined};
  for (Routine routine : textured) {
    DrawFixture f;
    Texture* texture = nullptr;
    ASSERT_TRUE(Succeeded(f.device.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture)));
    TextureEntry entry;
    entry.texture = texture;
    SceneObject& o = f.AddObject(FacingAt(10), {{0, 1, 2}});
    o.texture = &entry;
    o.polygons[0].uv[2][0] = 0.75;
    f.device.ClearLog();
    routine(o, f.LightAt({0, 0, 0}, {1, 1, 1}), f.frame);
    ASSERT_FALSE(f.device.draws.empty());
    EXPECT_EQ(f.device.draws[0].texture, texture);
    EXPECT_EQ(f.device.draws[0].type, PrimitiveType::TriangleList);
    EXPECT_EQ(VerticesOf(f.device.draws[0])[2].u, 0.75f);
    EXPECT_EQ(f.device.BoundTexture(), nullptr);
    EXPECT_EQ(f.triangles.count, 0);
    EXPECT_EQ(f.lines.count, 0);
    if (routine == DrawFlatTexturedOutlined) {
      ASSERT_EQ(f.device.draws.size(), 2u);
      EXPECT_EQ(f.device.draws[1].type, PrimitiveType::LineList);
      EXPECT_EQ(f.device.draws[1].texture, nullptr);  // edges are drawn after the texture goes
    }
  }
}

TEST(DrawRoutines, NearClippedTextureCoordinatesFollowTheEdge) {
  DrawFixture f;
  TextureEntry entry;
  SceneObject& o = f.AddObject(kOneBehind, {{0, 1, 2}});
  o.texture = &entry;
  o.polygons[0].uv[0][0] = 0;
  o.polygons[0].uv[1][0] = 1.5;
  DrawSmoothTextured(o, nullptr, f.frame);
  ASSERT_EQ(f.device.draws.size(), 1u);
  const auto v = VerticesOf(f.device.draws[0]);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].u, float(1.5 / 0.75 * 0.25));  // P1, a third of the way along in depth
  EXPECT_FLOAT_EQ(v[0].rhw, 2.0f);
}

}  // namespace
}  // namespace vt
