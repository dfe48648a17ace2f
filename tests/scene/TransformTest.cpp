/*
 * Places objects and cameras in known poses and checks the camera-space points, screen
 * coordinates, extents and flare geometry that result. The transform tests fill in a camera and an
 * object first, then call UpdateTransform, whose matrix and screen size the later point transforms
 * and projections depend on. Hand-worked cases are compared within a tolerance, while the matrix
 * is also checked exactly against a product written out in the test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/Camera.h"
#include "scene/Matrix.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"

namespace vt {
namespace {

// Room for rounding: 90 degrees in radians is not exact, so its cosine comes out near 6e-17
// instead of 0.
constexpr double kEps = 1e-12;

struct Placement {
  Vec3 objectAngles;  // pitch, heading, bank
  Vec3 cameraAngles;
  Vec3 position;
  Vec3 scale{1, 1, 1};
  Vec3 point;
  Vec3 expected;
};

class TransformCase : public ::testing::TestWithParam<Placement> {};

TEST_P(TransformCase, LandsInCameraSpace) {
  const Placement& c = GetParam();
  Camera camera;
  camera.focalLength = 640;
  camera.pitch = c.cameraAngles.x;
  camera.heading = c.cameraAngles.y;
  camera.bank = c.cameraAngles.z;
  SceneObject object;
  object.camera = &camera;
  object.AllocatePoints(1);
  object.points[0] = c.point;
  object.position = c.position;
  object.scale = c.scale;
  object.pitch = c.objectAngles.x;
  object.heading = c.objectAngles.y;
  object.bank = c.objectAngles.z;
  // Pose and scale have to be set before this call, because TransformPoints takes no arguments and
  // works from what was prepared here.
  object.UpdateTransform(640, 480);
  object.TransformPoints();
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(object.cameraPoints[0][a], c.expected[a], kEps) << "axis " << a;
}

// Object and camera angles act in opposite directions: an object heading of 90 takes (0, 0, 1) to
// (1, 0, 0), while a camera heading of 90 takes (1, 0, 0) back to (0, 0, 1).
INSTANTIATE_TEST_SUITE_P(Rotations, TransformCase,
                         ::testing::Values(
                             // Neutral: camera points are points + position.
                             Placement{{}, {}, {10, -20, 30}, {1, 1, 1}, {1, 2, 3}, {11, -18, 33}},
                             Placement{{0, 90, 0}, {}, {}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}},   // heading
                             Placement{{90, 0, 0}, {}, {}, {1, 1, 1}, {0, 0, 1}, {0, -1, 0}},  // pitch
                             Placement{{0, 0, 90}, {}, {}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},   // bank
                             Placement{{}, {0, 90, 0}, {1, 0, 0}, {1, 1, 1}, {}, {0, 0, 1}},   // camera heading
                             Placement{{}, {}, {}, {2, 1, 1}, {1, 0, 0}, {2, 0, 0}}));         // scale

TEST(Transform, MatrixFollowsTheWrittenProductBitForBit) {
  Camera camera;
  camera.focalLength = 500;
  camera.position = Vec3{3.5, -1.25, 7};
  camera.pitch = 12.5;
  camera.heading = -33;
  camera.bank = 71;
  SceneObject object;
  object.camera = &camera;
  object.position = Vec3{100, 200, -50};
  object.scale = Vec3{2, 3, 0.5};
  object.pitch = 40;
  object.heading = 17;
  object.bank = -8;
  object.UpdateTransform(640, 480);
  double r[3][3], c[3][3];
  RotationMatrix(40, 17, -8, r);
  RotationMatrix(12.5, -33, 71, c);
  // Object position minus camera position, here 96.5, 201.25 and -57.
  const double d[3] = {100 - 3.5, 200 - -1.25, -50 - 7.0};
  const double s[3] = {2, 3, 0.5};
  // Entry [i][j] is object row i dotted with camera row j, then scaled by axis i. The sum is
  // formed before the multiplication; regrouping it could change the last bits and fail the exact
  // comparison.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(object.cameraMatrix[i][j], (r[i][0] * c[j][0] + r[i][1] * c[j][1] + r[i][2] * c[j][2]) * s[i]);
  // The translation row takes no object scale: it is the offset measured along the camera's rows.
  for (int j = 0; j < 3; ++j) EXPECT_EQ(object.cameraMatrix[3][j], d[0] * c[j][0] + d[1] * c[j][1] + d[2] * c[j][2]);
  // The rotation table, row 0 column 2 and row 1 column 0, recomputed.
  const double sP = std::sin(40 * kDegreesToRadians);
  const double sH = std::sin(17 * kDegreesToRadians), cH = std::cos(17 * kDegreesToRadians);
  const double sB = std::sin(-8 * kDegreesToRadians), cB = std::cos(-8 * kDegreesToRadians);
  EXPECT_EQ(r[0][2], sP * cH * sB - sH * cB);
  EXPECT_EQ(r[1][0], sP * sH * cB - cH * sB);
  EXPECT_EQ(r[2][1], -sP);
}

struct ProjectionCase {
  int width, height;
  double focal;
  Vec3 point;
  double sx, sy;
};

// The centre is half the size minus 1, and y grows downwards: at 640 x 480 with focal length 640,
// (10, 0, 10) gives x = 319 + 640 = 959, and (0, 10, 10) gives y = 239 - 640 = -401.
TEST(Projection, KnownPoints) {
  const ProjectionCase cases[] = {
      {640, 480, 640, {0, 0, 10}, 319, 239},
      {640, 480, 640, {10, 0, 10}, 959, 239},
      {640, 480, 640, {0, 10, 10}, 319, -401},
      {512, 512, 512, {10, 0, 10}, 255 + 0.75 * 512, 255},  // 512 x 512: x scale is 0.75 of y's
      {513, 481, 100, {0, 0, 5}, 255, 239},                 // odd sizes truncate before the -1
  };
  for (const auto& c : cases) {
    Camera camera;
    camera.focalLength = c.focal;
    SceneObject object;
    object.camera = &camera;
    object.UpdateTransform(c.width, c.height);
    // ProjectPoint overwrites x and y in place, so it gets a copy and the table keeps the original
    // depth for the last check.
    Vec3 p = c.point;
    object.ProjectPoint(p);
    EXPECT_NEAR(p.x, c.sx, 1e-9) << c.width << "x" << c.height;
    EXPECT_NEAR(p.y, c.sy, 1e-9);
    EXPECT_EQ(p.z, c.point.z);
  }
}

TEST(Projection, PointsAtOrBehindTheCameraKeepTheirScreenEntry) {
  Camera camera;
  camera.focalLength = 640;
  SceneObject object;
  object.camera = &camera;
  object.AllocatePoints(3);
  object.points = {{0, 0, 0}, {1, 1, -5}, {0, 0, 10}};
  // A marker that projection would not produce here: dividing by depth -5 would give the second
  // point y = 239 + 128 = 367.
  for (auto& s : object.screenPoints) s = Vec3{-7, -7, -7};
  object.UpdateTransform(640, 480);
  object.TransformPoints();
  object.ProjectPoints();
  EXPECT_EQ(object.screenPoints[0].x, -7);
  EXPECT_EQ(object.screenPoints[1].y, -7);
  EXPECT_EQ(object.screenPoints[2].x, 319);
  EXPECT_EQ(object.screenPoints[2].z, 10);
}

// Extents are symmetric about the origin, not maximum minus minimum: x values -3 and 2 give 2 * 3
// = 6, not 5.
TEST(Extents, TwiceTheLargestAbsoluteCoordinate) {
  SceneObject object;
  object.AllocatePoints(2);
  object.points = {{-3, 1, 0}, {2, -5, 0.5}};
  object.ComputeExtents();
  EXPECT_EQ(object.extents.x, 6);
  EXPECT_EQ(object.extents.y, 10);
  EXPECT_EQ(object.extents.z, 1);
}

TEST(Flare, SquareWithMarginedTexture) {
  TextureEntry lens;
  TextureEntry* texture = &lens;
  FlareObject flare(300, texture);
  EXPECT_EQ(flare.IsFlare(), 1);
  EXPECT_EQ(flare.flareSize, 1.0);
  EXPECT_EQ(flare.fadeInStart, -1.0);
  EXPECT_EQ(flare.fadeOutStart, -1.0);
  EXPECT_EQ(flare.camera, nullptr);
  // These two stop the test on a wrong count, before the points and polygons are indexed below.
  ASSERT_EQ(flare.pointCount, 8);
  ASSERT_EQ(flare.polygonCount, 4);
  EXPECT_EQ(flare.extents.x, 300);
  EXPECT_EQ(flare.extents.y, 300);
  EXPECT_EQ(flare.extents.z, 0.02);
  EXPECT_EQ(flare.points[0].x, -150);
  EXPECT_EQ(flare.points[0].y, 150);
  EXPECT_EQ(flare.points[6].z, 0.01);
  const int32_t faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {5, 4, 7}, {5, 7, 6}};
  for (int f = 0; f < 4; ++f) {
    const Polygon& p = flare.polygons[size_t(f)];
    EXPECT_EQ(p.texture, texture);
    EXPECT_EQ(p.colour, 0xFFFFFFu);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(p.indices[k], faces[f][k]);
      const Vec3& pt = flare.points[size_t(p.indices[k])];
      // 303 is the size 300 plus one percent, so a corner at x = -150 maps to about 0.005 instead
      // of 0, just inside the texture's edge. The minus sign for v makes it run opposite to y.
      EXPECT_NEAR(p.uv[k][0], 0.5 + pt.x / 303, 1e-15);
      EXPECT_NEAR(p.uv[k][1], 0.5 - pt.y / 303, 1e-15);
    }
  }
  EXPECT_EQ(flare.position.x, 0);
  EXPECT_EQ(flare.heading, 0);
  EXPECT_EQ(flare.scale.x, 1);
}

}  // namespace
}  // namespace vt
