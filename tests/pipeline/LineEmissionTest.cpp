/*
 * Checks how a raster context turns an edge between two of its corners into a pair of batch
 * vertices. An edge passes a minimum length test, a check for room in the batch, and clipping to
 * the last row and column before its two ends are written with depth, shade and fog. Each test
 * sets corners through the fixture, emits, and reads back the batch or the recorded draws.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pipeline/RasterContext.h"
#include "tests/pipeline/EmitterFixture.h"

namespace vt {
namespace {

using test::EmitterFixture;

// The limit applies to each axis, not to the length: 0.59 on both axes is about 0.83 long and is
// dropped, while 0.75 on one axis is kept.
TEST(LineEmission, ShortEdgesAreDropped) {
  struct Case {
    ScreenPoint a, b;
    bool emitted;
  };
  const Case cases[] = {
      {{10, 10, 1}, {10.5, 10.5, 1}, false},
      {{10, 10, 1}, {11, 10, 1}, true},
      {{10, 10, 1}, {10, 10.75, 1}, true},
      {{10, 10, 1}, {10.59, 9.41, 1}, false},
  };
  for (const Case& c : cases) {
    EmitterFixture f;
    f.SetCorners(c.a, c.b, {0, 0, 1});
    f.context.EmitLine(0, 1);
    EXPECT_EQ(f.batch.count, c.emitted ? 2 : 0);
  }
}

TEST(LineEmission, OnScreenEdgeKeepsItsEnds) {
  EmitterFixture f;
  f.context.colour = 0x80FF40;
  // Depth 50 is half the range, which leaves 0x80 in the top byte of specular; depth 150 is past
  // the range and leaves 0.
  f.context.fogRange = 100;
  f.SetCorners({3, 4, 50}, {639, 479, 150}, {0, 0, 1});
  f.shades[0] = {0.5, 0.5, 0.5};
  f.shades[1] = {1, 0, 1};
  f.context.EmitLine(0, 1);
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].x, 3.0f);
  EXPECT_EQ(v[0].y, 4.0f);
  EXPECT_EQ(v[0].z, float(1.0 - 2.0 / 52.0));
  EXPECT_EQ(v[0].rhw, 1.0f);
  // Colour times shade drops the fraction: 0x80, 0xFF and 0x40 at 0.5 give 64, 127 and 32, that is
  // 0x40, 0x7F and 0x20.
  EXPECT_EQ(v[0].diffuse, 0x00407F20u);
  EXPECT_EQ(v[0].specular, 0x80000000u);
  EXPECT_EQ(v[1].x, 639.0f);
  EXPECT_EQ(v[1].y, 479.0f);
  EXPECT_EQ(v[1].diffuse, 0x00800040u);
  EXPECT_EQ(v[1].specular, 0u);
}

TEST(LineEmission, LeftEndMovesOntoTheEdge) {
  EmitterFixture f;
  // The edge crosses x = 0 at its middle. The reciprocal of depth is what varies evenly across the
  // screen, so the depth there is 1/1.5, about 0.667, and not the average 0.75.
  f.SetCorners({-10, 5, 1}, {10, 5, 0.5}, {0, 0, 1});
  f.shades[0] = {0, 0, 0};
  f.shades[1] = {1, 1, 1};
  f.context.EmitLine(0, 1);
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[0].y, 5.0f);
  // t = 0.5: 1/d = (1 - 2) * 0.5 + 2 = 1.5; the shade is halfway.
  EXPECT_EQ(v[0].z, float(1.0 - 2.0 / (1.0 / 1.5 + 2.0)));
  EXPECT_EQ(v[0].diffuse, 0x007F7F7Fu);
  EXPECT_EQ(v[1].x, 10.0f);
  EXPECT_EQ(v[1].z, float(1.0 - 2.0 / 2.5));
}

TEST(LineEmission, VerticalClippingComesFirstThenHorizontal) {
  EmitterFixture f;
  // The top cut removes a third of the edge and moves x to about 236.67; the right cut at 639 then
  // gives y of about 17.37.
  f.SetCorners({5, -10, 1}, {700, 20, 1}, {0, 0, 1});
  f.context.EmitLine(0, 1);
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].y, 0.0f);
  EXPECT_FLOAT_EQ(v[0].x, float(5 + 695.0 / 3.0));
  EXPECT_EQ(v[1].x, 639.0f);
  // The cut end stays on the original line.
  EXPECT_NEAR(v[1].y, -10 + 30 * (639.0 - 5) / 695.0, 1e-4);
}

TEST(LineEmission, LinesStopAtTheLastRowAndColumn) {
  struct Case {
    ScreenPoint a, b;
    int count;
  };
  const Case cases[] = {
      {{640, 10, 1}, {640, 100, 1}, 0},  // on the column a triangle would keep
      {{10, 480, 1}, {300, 480, 1}, 0},         {{-5, -5, 1}, {-5, 300, 1}, 0},      {{10, -5, 1}, {300, -1, 1}, 0},
      {{10, 490, 1}, {300, 481, 1}, 0},         {{100, 470, 1}, {100, 500, 1}, 2},   {{630, 470, 1}, {700, 500, 1}, 2},
      {{std::nan(""), 10, 1}, {300, 20, 1}, 0}, {{10, 10, 1}, {HUGE_VAL, 20, 1}, 0},
  };
  for (const Case& c : cases) {
    EmitterFixture f;
    f.SetCorners(c.a, c.b, {0, 0, 1});
    f.context.EmitLine(0, 1);
    ASSERT_EQ(f.batch.count, c.count);
    // A NaN fails every comparison, so one that slipped into the batch would be caught here as
    // well.
    for (const TLVertex& x : f.Written()) EXPECT_TRUE(x.x >= 0 && x.x <= 639 && x.y >= 0 && x.y <= 479);
  }
}

TEST(LineEmission, RoomCheckFlushesLinesBeforeTheVisibilityTest) {
  // With a capacity of 100, two more vertices on top of 98 would fill the batch completely and
  // that already flushes; 97 leaves one to spare.
  for (int start : {98, 97}) {
    EmitterFixture f(100);
    f.batch.count = start;
    f.SetCorners({-10, 5, 1}, {-20, 50, 1}, {0, 0, 1});  // off the target
    f.context.EmitLine(0, 1);
    if (start == 98) {
      ASSERT_EQ(f.device.draws.size(), 1u);
      EXPECT_EQ(f.device.draws[0].type, PrimitiveType::LineList);
      // The 98 waiting vertices make 49 lines; the new edge is off the target and adds none, so
      // the count ends at 0.
      EXPECT_EQ(f.device.draws[0].primitiveCount, 49u);
      EXPECT_EQ(f.batch.count, 0);
    } else {
      EXPECT_TRUE(f.device.draws.empty());
      EXPECT_EQ(f.batch.count, 97);
    }
  }
}

TEST(LineEmission, TriangleEdgesInOrder) {
  EmitterFixture f;
  f.SetCorners({10, 10, 1}, {100, 10, 1}, {10, 100, 1});
  // The copy keeps the corner pointers as they were, so the last check shows that emitting three
  // edges leaves the context's slots in place.
  const RasterContext before = f.context;
  f.context.EmitTriangleEdges();
  const auto v = f.Written();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[1].x, 100.0f);  // 0-1
  EXPECT_EQ(v[3].y, 100.0f);  // 0-2
  EXPECT_EQ(v[4].x, 100.0f);  // 1-2
  EXPECT_EQ(v[5].y, 100.0f);
  EXPECT_EQ(f.points[0].x, 10.0);
  EXPECT_EQ(f.context.points[0], before.points[0]);
}

TEST(LineEmission, BatchWithoutVerticesTakesNothing) {
  EmitterFixture f;
  // With nowhere to write, the count must stay at 0, or a later flush would draw vertices that do
  // not exist.
  f.batch.vertices = nullptr;
  f.SetCorners({10, 10, 1}, {100, 10, 1}, {10, 100, 1});
  f.context.EmitTriangleEdges();
  EXPECT_EQ(f.batch.count, 0);
}

}  // namespace
}  // namespace vt
