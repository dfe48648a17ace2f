/*
 * Checks how lights change vertex colours and how lights reach camera space. The colour tests call
 * LightVertex directly with a light placed by hand, while the mesh test follows the order a mesh
 * needs: vertex normals, ambient fill, then a light pass that adds to it. The remaining tests
 * compare a light with an object at the same position and work through a small matrix product.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Matrix.h"
#include "scene/SceneObject.h"

namespace vt {
namespace {

// Sets the camera-space position directly, so the tests using it need no camera and no transform.
// A range of 0 means no falloff.
Light MakeLight(Vec3 at, double range, Vec3 colour = {1, 1, 1}) {
  Light light;
  light.cameraPosition = at;
  light.range = range;
  light.colour = colour;
  return light;
}

// Every row starts from colour 0.25, so a lit row shows that light is added and an unlit one that
// nothing is written. The first row adds 1 * 0.5 * 0.1 = 0.05 and ends at 0.3.
TEST(Lighting, FalloffCutOffIsStrictlyBeyondTwoRanges) {
  SceneObject object;
  const Vec3 normal{0, 0, 1};
  struct {
    double lightZ, range;
    bool lit;
    double expected;
  } const cases[] = {
      {1.0, 0.5, true, (1.0 / 1.0) * 0.5 * 0.1},  // exactly two ranges away: still lit
      {1.0000001, 0.5, false, 0},                 // just beyond
      {1000, 0, true, 1.0},                       // no falloff: plain cosine
      {1000, -1.0, true, 1.0},                    // negative range: no falloff either
      {-3, 0, false, 0},                          // facing away
  };
  for (const auto& c : cases) {
    Vec3 colour{0.25, 0.25, 0.25};
    object.LightVertex(Vec3{}, colour, normal, MakeLight({0, 0, c.lightZ}, c.range));
    if (c.lit) {
      // fmin repeats the upper limit of LightVertex: the rows without falloff would reach 0.25 +
      // 1.0 and have to stop at 1.
      EXPECT_DOUBLE_EQ(colour.x, std::fmin(1.0, 0.25 + c.expected)) << c.lightZ;
    } else {
      EXPECT_EQ(colour.x, 0.25) << c.lightZ;
    }
  }
}

// The normal has length 2, so the result is right only if LightVertex divides by that length. Red
// becomes 0.1 + 0.5 * 0.4 = 0.3, green 0.2 + 0.5 * 0.2 = 0.3, and blue would be 0.3 + 0.5 * 2 =
// 1.3.
TEST(Lighting, CosineAndSaturation) {
  SceneObject object;
  Vec3 colour{0.1, 0.2, 0.3};
  // Light at 60 degrees from the normal: cosine 0.5, colour (0.4, 0.2, 2).
  object.LightVertex(Vec3{}, colour, Vec3{0, 0, 2},
                     MakeLight({std::sin(M_PI / 3), 0, std::cos(M_PI / 3)}, 0, {0.4, 0.2, 2}));
  EXPECT_NEAR(colour.x, 0.3, 1e-15);
  EXPECT_NEAR(colour.y, 0.3, 1e-15);
  EXPECT_EQ(colour.z, 1.0);  // clamped above only
  Vec3 negative{-0.5, 0, 0};
  object.LightVertex(Vec3{}, negative, Vec3{0, 0, 1}, MakeLight({0, 0, 1}, 0, {0.25, 0, 0}));
  EXPECT_EQ(negative.x, -0.25);  // not clamped below
}

// A zero normal or a light at the vertex itself has no cosine, as the division would be 0 / 0. The
// colour must come back unchanged and not as NaN.
TEST(Lighting, DegenerateCasesAddNothing) {
  SceneObject object;
  Vec3 colour{0.5, 0.5, 0.5};
  object.LightVertex(Vec3{}, colour, Vec3{}, MakeLight({0, 0, 1}, 0));                // zero normal
  object.LightVertex(Vec3{1, 1, 1}, colour, Vec3{0, 0, 1}, MakeLight({1, 1, 1}, 5));  // at the light
  EXPECT_EQ(colour.x, 0.5);
  EXPECT_EQ(colour.y, 0.5);
  // A FlareObject takes no light: for a SceneObject the same normal and light would give the full
  // cosine of 1.
  FlareObject flare(10, nullptr);
  flare.LightVertex(Vec3{}, colour, Vec3{0, 0, 1}, MakeLight({0, 0, 1}, 0));
  EXPECT_EQ(colour.z, 0.5);
}

TEST(Lighting, NormalsAndColourSums) {
  SceneObject object;
  object.AllocatePoints(4);
  // The origin and one point on each axis. Triangle 0, 1, 2 faces +z, triangle 0, 3, 1 faces +y,
  // and the third polygon is an edge between points 2 and 3, marked by its last index of -1.
  object.cameraPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  object.polygonCount = 3;
  object.polygons.resize(3);
  object.polygons[0].indices[0] = 0, object.polygons[0].indices[1] = 1, object.polygons[0].indices[2] = 2;
  object.polygons[1].indices[0] = 0, object.polygons[1].indices[1] = 3, object.polygons[1].indices[2] = 1;
  object.polygons[2].indices[0] = 2, object.polygons[2].indices[1] = 3, object.polygons[2].indices[2] = -1;
  Vec3 n;
  object.FaceNormal(object.polygons[0], n);
  EXPECT_EQ(n.z, 1);
  // n still holds (0, 0, 1) from the call before, so the zeros below show that it was overwritten
  // and not left alone.
  object.FaceNormal(object.polygons[2], n);  // an edge has no face normal
  EXPECT_EQ(n.x, 0);
  EXPECT_EQ(n.z, 0);
  // A stale value, to show that ComputeVertexNormals clears the sums first: y must become 1, not
  // 10.
  object.normals[3] = Vec3{9, 9, 9};
  object.ComputeVertexNormals();
  EXPECT_EQ(object.normals[0].z, 1);  // (0,0,1) + (0,1,0)
  EXPECT_EQ(object.normals[0].y, 1);
  EXPECT_EQ(object.normals[2].z, 1);
  EXPECT_EQ(object.normals[2].y, 0);
  EXPECT_EQ(object.normals[3].y, 1);
  const double ambient[3] = {0.1, 0.2, 0.3};
  // FillColours overwrites the colours and LightAllPoints adds to them, so the ambient fill has to
  // come first.
  object.FillColours(ambient);
  EXPECT_EQ(object.colours[3].z, 0.3);
  Light light = MakeLight({0, 0, 10}, 0);
  object.LightAllPoints(light);
  // Vertex normals stay unnormalised sums. At point 0 the normal is (0, 1, 1) and the light lies
  // at (0, 0, 10), so the cosine is 10 / (sqrt(2) * 10), about 0.707.
  EXPECT_EQ(object.colours[0].x, 0.1 + (10.0 * 1) / (std::sqrt(2.0) * 10.0));
  object.ClearColours();
  EXPECT_EQ(object.colours[0].x, 0);
}

// A light and an object at the same position take separate routes to camera space and have to
// arrive at the same coordinates. All three camera angles are non-zero, so a wrong sign or order
// of rotation shows.
TEST(Lighting, LightCameraSpaceAgreesWithObjects) {
  Camera camera;
  camera.position = Vec3{10, -20, 30};
  camera.pitch = 25;
  camera.heading = -130;
  camera.bank = 40;
  camera.focalLength = 1;
  Light light;
  light.camera = &camera;
  light.position = Vec3{-5, 7, 300};
  light.BuildCameraMatrix();
  light.TransformToCamera();
  SceneObject object;
  object.camera = &camera;
  object.position = light.position;
  // The single point lies at the object's own origin, so its camera-space position is that of the
  // object.
  object.AllocatePoints(1);
  object.UpdateTransform(2, 2);
  object.TransformPoints();
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(light.cameraPosition[a], object.cameraPoints[0][a], 1e-9);
  // Rows 0..2 of T · R are R itself; row 3 is -camera · R.
  const double p = -25 * kDegreesToRadians, h = 130 * kDegreesToRadians;
  EXPECT_EQ(light.cameraMatrix[1][2], std::sin(p));
  EXPECT_EQ(light.cameraMatrix[2][2], std::cos(p) * std::cos(h));
}

TEST(Lighting, MultiplyMatrices) {
  const double a[2][3] = {{1, 2, 3}, {4, 5, 6}};
  const double b[3][2] = {{7, 8}, {9, 10}, {11, 12}};
  double c[2][2] = {{99, 99}, {99, 99}};
  // A 2x3 matrix times a 3x2 one: c[0][0] = 1 * 7 + 2 * 9 + 3 * 11 = 58. The 99s in c show that
  // the result replaces the old contents and is not added to them.
  MultiplyMatrices(&a[0][0], &b[0][0], &c[0][0], 2, 3, 2);
  EXPECT_EQ(c[0][0], 58);
  EXPECT_EQ(c[0][1], 64);
  EXPECT_EQ(c[1][0], 139);
  EXPECT_EQ(c[1][1], 154);
}

}  // namespace
}  // namespace vt
