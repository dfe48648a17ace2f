/*
 * Checks how triangles are cut to a 640 by 480 target and written into a vertex batch, with and
 * without texture. A typical test places three corners in the fixture's slots, calls an emit
 * method on the context and reads back the vertices, three to a triangle. Small exact cases fix
 * the slot order and the values at cut corners, while larger and random ones compare the emitted
 * area with that of a separate polygon clipper. Further tests cover batch limits, depth, colour,
 * opacity and fog bytes, and facing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pipeline/RasterContext.h"
#include "tests/pipeline/EmitterFixture.h"

namespace vt {
namespace {

using test::EmitterFixture;

struct XY {
  double x, y;
};

// Area of the part of a triangle that lies on the target, by plain polygon clipping.
double OnTargetArea(std::vector<XY> poly, double w, double h) {
  // Walks the polygon's edges, keeps the corners that are inside and adds a crossing wherever an
  // edge changes sides. Corners stay in order, so the result can go straight into the next pass.
  auto clip = [&](auto inside, auto cross) {
    std::vector<XY> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      XY a = poly[i], b = poly[(i + 1) % poly.size()];
      bool ia = inside(a), ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) out.push_back(cross(a, b));
    }
    poly = out;
  };
  // The division cannot hit zero, because a crossing is asked for only when a and b lie on
  // different sides and so differ in that coordinate. From (-10, 0) to (10, 20) with e = 0, y is 0
  // + 20 * 10 / 20 = 10.
  auto atX = [](double e) { return [e](XY a, XY b) { return XY{e, a.y + (b.y - a.y) * (e - a.x) / (b.x - a.x)}; }; };
  auto atY = [](double e) { return [e](XY a, XY b) { return XY{a.x + (b.x - a.x) * (e - a.y) / (b.y - a.y), e}; }; };
  // Each pass replaces poly, so the four together leave the part inside all edges. A polygon that
  // becomes empty passes through the rest and gives area 0.
  clip([](XY p) { return p.x >= 0; }, atX(0));
  clip([&](XY p) { return p.x <= w; }, atX(w));
  clip([](XY p) { return p.y >= 0; }, atY(0));
  clip([&](XY p) { return p.y <= h; }, atY(h));
  double area = 0;
  // The cross products of neighbouring corners add up to twice the signed area; fabs makes the
  // winding irrelevant.
  for (size_t i = 0; i < poly.size(); ++i) {
    XY a = poly[i], b = poly[(i + 1) % poly.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return std::fabs(area) / 2;
}

// Expects three consecutive vertices. The sign is dropped because the two triangles made from a
// cut corner wind in opposite directions: in OneCornerLeftBecomesTwoTriangles the cross products
// are 200 and -100, and a signed sum would cancel part of the area.
double TriangleArea(const TLVertex* v) {
  return std::fabs((double(v[1].x) - v[0].x) * (double(v[2].y) - v[0].y) -
                   (double(v[1].y) - v[0].y) * (double(v[2].x) - v[0].x)) /
         2;
}

// All three corners lie past the same edge, some by as little as 0.001, so both emit methods must
// leave the batch untouched.
TEST(TriangleEmission, WhollyBeyondOneEdgeEmitsNothing) {
  const ScreenPoint cases[][3] = {
      {{-10, 10, 1}, {-1, 400, 1}, {-0.001, 20, 1}},    // left
      {{641, 10, 1}, {900, 400, 1}, {640.5, 20, 1}},    // right
      {{10, -5, 1}, {300, -1, 1}, {600, -0.01, 1}},     // top
      {{10, 481, 1}, {300, 900, 1}, {600, 480.01, 1}},  // bottom
  };
  for (const auto& c : cases) {
    EmitterFixture f;
    f.SetCorners(c[0], c[1], c[2]);
    f.context.EmitTriangle();
    f.context.EmitTexturedTriangle();
    EXPECT_EQ(f.batch.count, 0);
  }
}

// Corners at exactly 0, 640 or 480 must not count as outside. Each triangle then passes through
// uncut as three vertices, six in total.
TEST(TriangleEmission, CornersOnTheEdgesAreInside) {
  EmitterFixture f;
  f.SetCorners({0, 0, 1}, {640, 0, 1}, {640, 480, 1});
  f.context.EmitTriangle();
  f.SetCorners({0, 480, 1}, {0, 0, 1}, {640, 480, 1});
  f.context.EmitTexturedTriangle();
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[1].x, 640.0f);
  EXPECT_EQ(v[2].y, 480.0f);
  EXPECT_EQ(v[3].y, 480.0f);
}

// P is the corner alone on its side of the edge, and Q and R follow it in slot order. N1 is the
// cut on P-Q and N2 the cut on P-R.
TEST(TriangleEmission, OneCornerLeftBecomesTwoTriangles) {
  EmitterFixture f;
  // P outside at slot 0, Q at slot 1, R at slot 2.
  f.SetCorners({-10, 0, 1}, {10, 0, 0.5}, {10, 20, 1});
  // Shades and texture coordinates both run from 0 to 1 along P-Q, which is cut halfway on the
  // screen. The different results for the two show which is interpolated linearly and which
  // through depth.
  f.shades[0] = {0, 0, 0};
  f.shades[1] = {1, 1, 1};
  f.texCoords[0] = {0, 0};
  f.texCoords[1] = {1, 1};
  f.context.EmitTexturedTriangle();
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 6u);
  // First (N1, Q, R): N1 on P-Q at x = 0.
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[0].y, 0.0f);
  // Depth through its reciprocal: 1/z = (2 - 1) / 20 * 10 + 1 = 1.5, so d = 2/3 and z = 0.25.
  EXPECT_FLOAT_EQ(v[0].z, 0.25f);
  // For a textured vertex rhw is 1/d, here 1.5. The z above is 1 - 2 / (d + 2), which for d = 2/3
  // is 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(v[0].rhw, 1.5f);
  // Perspective-correct: u = ((1/0.5 - 0) / 20 * 10 + 0) * 2/3 = 2/3, not the linear 0.5.
  EXPECT_FLOAT_EQ(v[0].u, float(2.0 / 3.0));
  // Shades are linear on the screen: halfway gives 0.5, 127 after truncation.
  EXPECT_EQ(v[0].diffuse, 0x7F7F7Fu);
  EXPECT_EQ(v[1].x, 10.0f);
  EXPECT_EQ(v[1].y, 0.0f);
  EXPECT_EQ(v[2].y, 20.0f);
  // Second (N1, N2, R): N2 on P-R at x = 0, y = 20 / 20 * 10 + 0 = 10.
  EXPECT_EQ(v[3].x, 0.0f);
  EXPECT_EQ(v[3].y, 0.0f);
  EXPECT_EQ(v[4].x, 0.0f);
  EXPECT_EQ(v[4].y, 10.0f);
  EXPECT_EQ(v[5].x, 10.0f);
  EXPECT_EQ(v[5].y, 20.0f);
}

// With two corners outside, each is replaced in its own slot and P stays where it was. P is (20,
// 0) and R is (-20, 40), so N2 at x = 0 has y = 40 * 20 / 40 = 20.
TEST(TriangleEmission, TwoCornersLeftBecomeOneTriangle) {
  EmitterFixture f;
  // Inside corner P at slot 1; Q = slot 2, R = slot 0.
  f.SetCorners({-20, 40, 1}, {20, 0, 1}, {-20, 0, 1});
  f.context.EmitTriangle();
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 3u);
  // Slot 0 holds N2 (on P-R), slot 1 keeps P, slot 2 holds N1 (on P-Q).
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[0].y, 20.0f);
  EXPECT_EQ(v[1].x, 20.0f);
  EXPECT_EQ(v[1].y, 0.0f);
  EXPECT_EQ(v[2].x, 0.0f);
  EXPECT_EQ(v[2].y, 0.0f);
}

// For each edge: with one corner beyond it two triangles, with two corners beyond one, and the
// new corners sit exactly on the edge line.
TEST(TriangleEmission, ClipsAgainstEachEdge) {
  struct Case {
    const char* edge;
    ScreenPoint corners[3];
    int triangles;
    bool vertical;
    float line;
  };
  const Case cases[] = {
      {"left 1", {{100, 100, 1}, {200, 300, 1}, {-50, 200, 1}}, 2, true, 0},
      {"left 2", {{-100, 100, 1}, {200, 300, 1}, {-50, 200, 1}}, 1, true, 0},
      {"right 1", {{500, 100, 1}, {700, 300, 1}, {600, 200, 1}}, 2, true, 640},
      {"right 2", {{500, 100, 1}, {700, 300, 1}, {650, 200, 1}}, 1, true, 640},
      {"top 1", {{100, -100, 1}, {200, 300, 1}, {300, 200, 1}}, 2, false, 0},
      {"top 2", {{100, -100, 1}, {200, -30, 1}, {300, 200, 1}}, 1, false, 0},
      {"bottom 1", {{100, 100, 1}, {200, 500, 1}, {300, 200, 1}}, 2, false, 480},
      {"bottom 2", {{100, 100, 1}, {200, 500, 1}, {300, 600, 1}}, 1, false, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EmitterFixture f;
    f.SetCorners(c.corners[0], c.corners[1], c.corners[2]);
    f.context.EmitTriangle();
    const auto v = f.Written();
    ASSERT_EQ(int(v.size()), 3 * c.triangles);
    int onLine = 0;
    for (const TLVertex& x : v) {
      EXPECT_TRUE(x.x >= 0 && x.x <= 640 && x.y >= 0 && x.y <= 480);
      // Compared without a tolerance, because a cut corner must take the edge's coordinate itself
      // and not a rounded result near it.
      onLine += (c.vertical ? x.x : x.y) == c.line;
    }
    // Two triangles share N1 and one of them also uses N2, which makes three vertices on the line.
    // A single triangle has N1 and N2 once each.
    EXPECT_EQ(onLine, c.triangles == 2 ? 3 : 2);
    const std::vector<XY> poly = {
        {c.corners[0].x, c.corners[0].y}, {c.corners[1].x, c.corners[1].y}, {c.corners[2].x, c.corners[2].y}};
    double area = 0;
    for (int t = 0; t < c.triangles; ++t) area += TriangleArea(&v[size_t(3 * t)]);
    // Matching area catches a missing or doubled piece that the vertex count and the bounds check
    // would let through.
    EXPECT_NEAR(area, OnTargetArea(poly, 640, 480), 1e-2);
  }
}

// Here P sits in the last slot, so Q and R are found by wrapping round to slots 0 and 1. The
// second triangle is (N2, R, N1).
TEST(TriangleEmission, HighestIndexOutsideCornerIsClipped) {
  EmitterFixture f;
  // Only slot 2 is left of the screen: first triangle is (Q, R, N1) in slots 0, 1, 2.
  f.SetCorners({10, 0, 1}, {10, 20, 1}, {-10, 0, 1});
  f.context.EmitTriangle();
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].x, 10.0f);  // Q
  EXPECT_EQ(v[1].y, 20.0f);  // R
  EXPECT_EQ(v[2].x, 0.0f);   // N1 on P-Q
  EXPECT_EQ(v[2].y, 0.0f);
  EXPECT_EQ(v[3].x, 0.0f);  // N2 on P-R in slot 0
  EXPECT_EQ(v[3].y, 10.0f);
  EXPECT_EQ(v[4].y, 20.0f);  // R
  EXPECT_EQ(v[5].y, 0.0f);   // N1
}

// Cutting at one edge turns a triangle into at most two, so four edges give at most 2 * 2 * 2 * 2
// = 16 triangles, or 48 vertices.
TEST(TriangleEmission, ScreenCoveringTriangleYieldsAtMostSixteen) {
  EmitterFixture f;
  f.SetCorners({-3000, -2000, 1}, {4000, -100, 1}, {-200, 5000, 1});
  f.context.EmitTriangle();
  const auto v = f.Written();
  EXPECT_LE(v.size(), 48u);
  double area = 0;
  for (size_t t = 0; t < v.size(); t += 3) area += TriangleArea(&v[t]);
  // The triangle covers the whole target, so its pieces must add up to the full 307200 pixels.
  EXPECT_NEAR(area, 640.0 * 480.0, 1e-3);
  for (const TLVertex& x : v) EXPECT_TRUE(x.x >= 0 && x.x <= 640 && x.y >= 0 && x.y <= 480);
}

TEST(TriangleEmission, RandomTrianglesCoverExactlyTheirOnTargetPart) {
  // The fixed seed repeats the same sequence of triangles on every run with the same library, so a
  // failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-1500, 2000);
  std::uniform_real_distribution<double> depth(0.5, 100);
  // The batch is far larger than the 48 vertices one triangle can need, and count is reset in each
  // round, so Written returns only the current triangle.
  EmitterFixture f(100000);
  for (int n = 0; n < 2000; ++n) {
    f.batch.count = 0;
    f.SetCorners({coordinate(random), coordinate(random), depth(random)},
                 {coordinate(random), coordinate(random), depth(random)},
                 {coordinate(random), coordinate(random), depth(random)});
    // Taken after SetCorners and before emission, so the loop at the end can tell whether cutting
    // left any slot changed.
    const RasterContext before = f.context;
    f.context.EmitTexturedTriangle();
    const auto v = f.Written();
    ASSERT_LE(v.size(), 48u);
    double area = 0;
    for (size_t t = 0; t < v.size(); t += 3) area += TriangleArea(&v[t]);
    // The corners are read back from the fixture after emission, so this comparison also relies on
    // the emitter leaving them unaltered.
    const std::vector<XY> poly = {
        {f.points[0].x, f.points[0].y}, {f.points[1].x, f.points[1].y}, {f.points[2].x, f.points[2].y}};
    const double expected = OnTargetArea(poly, 640, 480);
    ASSERT_NEAR(area, expected, 0.05);  // the vertices are 32-bit floats
    for (const TLVertex& x : v) ASSERT_TRUE(x.x >= 0 && x.x <= 640 && x.y >= 0 && x.y <= 480);
    // The context comes back exactly as it went in.
    for (int s = 0; s < 3; ++s) {
      ASSERT_EQ(f.context.points[s], before.points[s]);
      ASSERT_EQ(f.context.shades[s], before.shades[s]);
      ASSERT_EQ(f.context.texCoords[s], before.texCoords[s]);
    }
  }
}

// The loop accepts an empty batch and checks only that whatever was written has finite
// coordinates. The last two rows also have a corner left of the screen, so their bad depth enters
// the calculation of the cut.
TEST(TriangleEmission, CornersThatAreNotFiniteDropTheTriangle) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const ScreenPoint cases[][3] = {
      {{nan, nan, 1}, {100, 100, 1}, {200, 50, 1}},
      {{-inf, 10, 1}, {100, 100, 1}, {200, 50, 1}},
      {{10, 10, nan}, {-100, 100, 1}, {200, 50, 1}},
      {{10, 10, 0}, {-100, 100, 1}, {200, 50, 1}},  // a zero depth turns cut corners into NaN
  };
  for (const auto& c : cases) {
    EmitterFixture f;
    f.SetCorners(c[0], c[1], c[2]);
    f.context.EmitTexturedTriangle();
    f.context.EmitTriangle();
    for (const TLVertex& v : f.Written()) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  }
}

// With capacity 100, a count of 97 flushes although three more would just fit, while 96 does not
// and ends at 99. The flush draws 97 / 3 = 32 whole triangles, and the new one starts again at the
// front of the batch.
TEST(TriangleEmission, FlushesOnlyWhenThreeVerticesMightNotFit) {
  for (int start : {100 - 3, 100 - 4}) {
    EmitterFixture f(100);
    f.batch.count = start;
    f.SetCorners({0, 0, 1}, {10, 0, 1}, {0, 10, 1});
    f.context.EmitTriangle();
    if (start == 97) {
      ASSERT_EQ(f.device.draws.size(), 1u);
      EXPECT_EQ(f.device.draws[0].type, PrimitiveType::TriangleList);
      EXPECT_EQ(f.device.draws[0].primitiveCount, 32u);
      EXPECT_EQ(f.batch.count, 3);
    } else {
      EXPECT_TRUE(f.device.draws.empty());
      EXPECT_EQ(f.batch.count, 99);
    }
  }
}

TEST(TriangleEmission, BatchWithoutVerticesOrRoomTakesNothing) {
  EmitterFixture noLock;
  noLock.batch.vertices = nullptr;
  noLock.SetCorners({0, 0, 1}, {10, 0, 1}, {0, 10, 1});
  noLock.context.EmitTriangle();
  EXPECT_EQ(noLock.batch.count, 0);

  // Flushing cannot help when the whole capacity is below three, so the triangle has to be dropped
  // and not written past the end.
  EmitterFixture tiny(2);
  tiny.SetCorners({0, 0, 1}, {10, 0, 1}, {0, 10, 1});
  tiny.context.EmitTexturedTriangle();
  EXPECT_EQ(tiny.batch.count, 0);
}

// Depth is stored as 1 - 2 / (d + 2), so 0.5 gives 0.2 and larger depths approach 1. The
// untextured triangle scales the context's colour by the shade, while the textured one turns the
// shade itself into a colour.
TEST(TriangleEmission, DepthRhwAndColour) {
  EmitterFixture f;
  f.SetCorners({1, 2, 0.5}, {10, 0, 1000}, {0, 10, 2});
  f.context.colour = 0xFF8040;
  f.shades[0] = {0.5, 1.0, 0.25};
  f.context.EmitTriangle();
  f.shades[0] = {1.0, 0.5, 0.0};
  f.texCoords[2] = {0.25, -3.5};
  f.context.EmitTexturedTriangle();
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].x, 1.0f);
  EXPECT_EQ(v[0].y, 2.0f);
  EXPECT_EQ(v[0].z, float(1.0 - 2.0 / 2.5));  // 0.2
  EXPECT_EQ(v[1].z, float(1.0 - 2.0 / 1002.0));
  // Untextured vertices carry rhw 1 whatever their depth; this corner is at 0.5, and its textured
  // counterpart below gets 1 / 0.5 = 2.
  EXPECT_EQ(v[0].rhw, 1.0f);
  EXPECT_EQ(v[0].diffuse, 0x007F8010u);  // trunc(127.5), 128, trunc(16)
  EXPECT_EQ(v[3].rhw, 2.0f);
  EXPECT_EQ(v[4].rhw, float(1.0 / 1000.0));
  EXPECT_EQ(v[3].diffuse, 0x00FF7F00u);  // intensities, colour unused
  EXPECT_EQ(v[5].u, 0.25f);
  EXPECT_EQ(v[5].v, -3.5f);
}

// Transparency -1 gives alpha 0, and other values give 255 - transparency, so 55 gives 200. A fog
// range above 0 puts 255 - trunc(255 * depth / range), held at 0 or more, in the top byte of
// specular: depth 50 of 100 gives 255 - 127 = 128. With fogFadesAlpha the textured path adds that
// byte to alpha, modulo 256.
TEST(TriangleEmission, OpacityAndFogBytes) {
  struct Case {
    bool textured;
    int transparency;
    double fogRange;
    bool fogFadesAlpha;
    double depth;
    uint32_t diffuseAlpha;
    uint32_t specular;  // 0xDEADBEEF: left untouched
  };
  const Case cases[] = {
      {false, -1, 0, false, 50, 0x00, 0xDEADBEEF},
      {false, 0, 0, false, 50, 0xFF, 0xDEADBEEF},
      {false, 255, 0, false, 50, 0x00, 0xDEADBEEF},
      {true, 55, 0, false, 50, 200, 0xDEADBEEF},
      {false, -1, 100, false, 50, 0x00, 0x80000000},  // 255 - trunc(127.5)
      {false, -1, 100, false, 150, 0x00, 0},          // 255 - 382 < 0
      {true, -1, 100, false, 50, 0x00, 0x80000000},
      {true, -1, 100, true, 50, 0x80, 0x80000000},
      {true, 0, 100, true, 50, 0x7F, 0x80000000},  // 255 + 128: the carry out is lost
      {true, -1, 100, true, 150, 0x00, 0},
      {true, -1, 100, true, 1e300, 0x00, 0},  // far beyond anything convertible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.textured << " " << c.transparency << " " << c.fogRange << " "
                                    << c.fogFadesAlpha << " " << c.depth);
    EmitterFixture f;
    // The marker is written straight into the batch memory before emission, so a row without fog
    // can show that specular was never stored.
    for (int i = 0; i < 3; ++i) f.batch.vertices[i].specular = 0xDEADBEEF;
    f.SetCorners({0, 0, c.depth}, {10, 0, c.depth}, {0, 10, c.depth});
    f.shades[0] = f.shades[1] = f.shades[2] = {0.2, 0.4, 0.6};
    f.context.transparency = c.transparency;
    f.context.fogRange = c.fogRange;
    f.context.fogFadesAlpha = c.fogFadesAlpha;
    if (c.textured)
      f.context.EmitTexturedTriangle();
    else
      f.context.EmitTriangle();
    const auto v = f.Written();
    ASSERT_EQ(v.size(), 3u);
    for (const TLVertex& x : v) {
      EXPECT_EQ(x.diffuse >> 24, c.diffuseAlpha);
      // The shades 0.2, 0.4 and 0.6 become 51, 102 and 153 in both emit methods, so neither
      // opacity nor fog may spill into the colour bytes.
      EXPECT_EQ(x.diffuse & 0xFFFFFF, 0x336699u);
      EXPECT_EQ(x.specular, c.specular);
    }
  }
}

// The fog range, colour and width must survive Reset, so a caller need not set them again after
// it.
TEST(TriangleEmission, ResetTouchesOnlyOpacityAndFogFade) {
  RasterContext c;
  c.transparency = 10;
  c.fogFadesAlpha = true;
  c.fogRange = 7;
  c.colour = 0x123456;
  c.width = 5;
  c.Reset();
  EXPECT_EQ(c.transparency, -1);
  EXPECT_FALSE(c.fogFadesAlpha);
  EXPECT_EQ(c.fogRange, 7);
  EXPECT_EQ(c.colour, 0x123456u);
  EXPECT_EQ(c.width, 5);
}

// Only a cross product above zero counts as front facing: the first case gives 1, the second -1
// and the collinear one 0. NaN fails every ordered comparison, so the condition has to be written
// so that a failed one means back facing.
TEST(TriangleEmission, BackFacing) {
  struct Case {
    ScreenPoint a, b, c;
    bool backFacing;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, false},  // clockwise on a y-down screen
      {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, true},
      {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, true},  // collinear
      {{0, 0, 1}, {nan, 0, 1}, {0, 1, 1}, true},
  };
  for (const Case& c : cases) {
    EmitterFixture f;
    f.SetCorners(c.a, c.b, c.c);
    EXPECT_EQ(f.context.IsBackFacing(), c.backFacing);
  }
}

}  // namespace
}  // namespace vt
