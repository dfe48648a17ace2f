/*
 * Checks how a list of keys becomes a position, angles and a scale at a given time.
 * EvaluateChannel computes one value by Newton interpolation through the keys around that time,
 * and EvaluateMotion writes the channels into an object, camera or light. Other tests cover
 * CopyKeysFrom, which hands key arrays from one scene to another by list position, and the values
 * a new scene starts with.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/MotionKey.h"
#include "scene/Scene.h"

namespace vt {
namespace {

// Derives the channels from a few numbers with different factors and signs, so that swapped
// channels show: x = 1 gives the position (1, 2, -1), and heading 10 gives pitch 5 and bank -10.
MotionKey Key(double frame, double x, double heading = 0, double scale = 1) {
  return MotionKey{x, 2 * x, -x, heading, heading / 2, -heading, scale, scale, scale, frame};
}

// Positions come out multiplied by 100. At 15 all four keys count and the cubic is exact: 1.5^3 =
// 3.375 gives 337.5. At 5 the quadratic gives 0.5 + 0.5 * (-0.5) * 3 = -0.25, so -25 and not the
// cube.
TEST(Motion, NewtonCubeExample) {
  // x = (frame / 10)^3 at frames 0, 10, 20, 30.
  const MotionKey keys[] = {Key(0, 0), Key(10, 1), Key(20, 8), Key(30, 27)};
  struct {
    double t, x;
  } const cases[] = {
      {5, -25},     // quadratic through keys 0..2
      {15, 337.5},  // cubic through keys 0..3
      {25, 1600},   // quadratic through keys 1..3
      {10, 100},    // on an inner key: copied
      {30, 2700},   // on the last key
      {99, 2700},   // after the last key
  };
  for (const auto& c : cases) {
    SceneObject object;
    EvaluateMotion(4, keys, c.t, object);
    EXPECT_DOUBLE_EQ(object.position.x, c.x) << "t = " << c.t;
    EXPECT_DOUBLE_EQ(object.position.y, 2 * c.x) << "t = " << c.t;
  }
}

// Recomputes the interpolation with the same operations in the same order and compares exactly. An
// algebraically equal but rearranged formula in the code can fail here.
TEST(Motion, NewtonFormsBitForBit) {
  const MotionKey k[] = {Key(0, 0.3), Key(7, 1.7), Key(19, -2.2), Key(31, 5.9)};
  auto y = [&](int i) { return k[i].x; };
  auto T = [&](int i) { return k[i].frame; };
  // Divided differences: each is divided by the time between its outermost keys. The keys are
  // unevenly spaced, so a wrong span changes the result.
  const double d01 = (y(1) - y(0)) / (T(1) - T(0)), d12 = (y(2) - y(1)) / (T(2) - T(1)),
               d23 = (y(3) - y(2)) / (T(3) - T(2));
  const double d012 = (d12 - d01) / (T(2) - T(0)), d123 = (d23 - d12) / (T(3) - T(1));
  const double d0123 = (d123 - d012) / (T(3) - T(0));
  // 11.3 lies between the two inner keys and has two keys on each side, so the cubic is used. 3.1
  // lies in the first interval and uses keys 0 to 2; with just two keys, 4.4 falls on a straight
  // line.
  double t = 11.3, value = 0;
  ASSERT_TRUE(EvaluateChannel(4, k, t, 0, value));
  EXPECT_EQ(value, y(0) + (t - T(0)) * (d01 + (t - T(1)) * (d012 + (t - T(2)) * d0123)));
  t = 3.1;
  ASSERT_TRUE(EvaluateChannel(4, k, t, 0, value));
  EXPECT_EQ(value, y(0) + (t - T(0)) * (d01 + (t - T(1)) * d012));
  t = 4.4;
  ASSERT_TRUE(EvaluateChannel(2, k, t, 0, value));
  EXPECT_EQ(value, y(0) + (t - T(0)) * d01);
  SceneObject object;
  EvaluateMotion(4, k, 11.3, object);
  double x = 0;
  EvaluateChannel(4, k, 11.3, 0, x);
  // EvaluateChannel leaves the value in key units; the factor of 100 for positions is applied by
  // EvaluateMotion.
  EXPECT_EQ(object.position.x, x * 100.0);
}

// Halfway between x = 1 and x = 3 is 2, stored as 200. Angles and scales are averaged in the same
// way but not multiplied by 100.
TEST(Motion, TwoKeysGiveTheMeanHalfway) {
  const MotionKey keys[] = {Key(0, 1, 10, 1), Key(10, 3, 30, 3)};
  SceneObject object;
  EvaluateMotion(2, keys, 5, object);
  EXPECT_DOUBLE_EQ(object.position.x, 200);
  EXPECT_DOUBLE_EQ(object.position.z, -200);
  EXPECT_DOUBLE_EQ(object.heading, 20);
  EXPECT_DOUBLE_EQ(object.pitch, 10);
  EXPECT_DOUBLE_EQ(object.bank, -20);
  EXPECT_DOUBLE_EQ(object.scale.y, 2);
}

// Before the first key the object must keep whatever it held, so the test sets values first and
// looks for them afterwards. A count of 0 is allowed with a null key pointer.
TEST(Motion, BeforeTheFirstKeyNothingIsWritten) {
  const MotionKey keys[] = {Key(5, 1, 10, 2)};
  SceneObject object;
  object.position = Vec3{7, 8, 9};
  object.heading = 3;
  EvaluateMotion(1, keys, 4.9, object);
  EvaluateMotion(1, keys, -1, object);
  EvaluateMotion(0, nullptr, 10, object);
  EXPECT_EQ(object.position.x, 7);
  EXPECT_EQ(object.heading, 3);
  EXPECT_EQ(object.scale.x, 1);
  EvaluateMotion(1, keys, 5, object);  // one key: held from its frame on
  EXPECT_EQ(object.position.x, 100);
  EXPECT_EQ(object.scale.x, 2);
  EvaluateMotion(1, keys, 500, object);
  EXPECT_EQ(object.heading, 10);
}

// The three overloads share the keys but write different fields: the camera takes position and
// angles, the light its position.
TEST(Motion, CameraAndLightTakeOnlyTheirChannels) {
  const MotionKey keys[] = {Key(0, 1, 10, 5)};
  Camera camera;
  EvaluateMotion(1, keys, 0, camera);
  EXPECT_EQ(camera.position.y, 200);
  EXPECT_EQ(camera.heading, 10);
  EXPECT_EQ(camera.pitch, 5);
  EXPECT_EQ(camera.bank, -10);
  Light light;
  EvaluateMotion(1, keys, 0, light);
  EXPECT_EQ(light.position.x, 100);
  EXPECT_EQ(light.position.z, -100);
}

// The target ends up with the very pointers that NewKeys returned, not with copies, so the key
// arrays must stay alive for as long as the target uses them.
TEST(Motion, CopyKeysFromPairsByPositionAndPadsTheTarget) {
  Scene source, target;
  MotionKey* a = source.NewKeys(1);
  MotionKey* b = source.NewKeys(2);
  MotionKey* c = source.NewKeys(3);
  a[0] = Key(0, 1);
  // The source gets two smooth objects and the target has one, so the first is paired and the
  // second has to be created.
  for (MotionKey* keys : {a, b}) {
    auto* o = new SceneObject;
    o->keyCount = keys == a ? 1 : 2;
    o->keys = keys;
    source.smoothList.Append(o);
  }
  auto* mine = new SceneObject;
  mine->AllocatePoints(3);
  target.smoothList.Append(mine);
  auto* extra = new SceneObject;  // target longer in another list: keeps its own path
  extra->keyCount = 9;
  target.wireList.Append(extra);
  auto* light = new Light;
  light->keyCount = 3;
  light->keys = c;
  source.lights.Append(light);
  source.camera.keyCount = 3;
  source.camera.keys = c;

  target.CopyKeysFrom(source);
  ASSERT_EQ(target.smoothList.Count(), 2);
  EXPECT_EQ(target.smoothList.head, mine);
  EXPECT_EQ(mine->keys, a);
  EXPECT_EQ(mine->pointCount, 3);  // mesh untouched
  // Made by CopyKeysFrom because the target had no object in second place. It carries a path but
  // no mesh and no texture, and its camera pointer must lead to the target's camera, not to the
  // source's.
  SceneObject* added = target.smoothList.head->next;
  EXPECT_EQ(added->keys, b);
  EXPECT_EQ(added->keyCount, 2);
  EXPECT_EQ(added->pointCount, 0);
  EXPECT_EQ(added->texture, nullptr);
  EXPECT_EQ(added->camera, &target.camera);
  EXPECT_EQ(extra->keyCount, 9);
  EXPECT_EQ(target.camera.keys, c);
  ASSERT_EQ(target.lights.Count(), 1);
  EXPECT_EQ(target.lights.head->keys, c);
  EXPECT_EQ(target.lights.head->colour.x, 0);
  EXPECT_EQ(target.lights.head->camera, &target.camera);
}

TEST(Scene, NewSceneDefaults) {
  Scene scene;
  EXPECT_EQ(scene.flatList.head, nullptr);
  EXPECT_EQ(scene.additiveOutlineList.polygonTotal, 0);
  EXPECT_EQ(scene.lights.head, nullptr);
  EXPECT_EQ(scene.currentTime, 0);
  EXPECT_EQ(scene.hideTransparentInFog, 1);
  EXPECT_EQ(scene.flareSize, 1.0);
  EXPECT_EQ(scene.slowFlares, 0);
  EXPECT_EQ(scene.wrapAtLastFrame, 1);
  EXPECT_EQ(scene.fogDistance, 0);
  EXPECT_EQ(scene.fogColour, 0u);
  EXPECT_EQ(scene.name[0], '\0');
  SceneObject object;
  EXPECT_EQ(object.transparency, 0);
  EXPECT_EQ(object.texture, nullptr);
  EXPECT_TRUE(object.surfaceName.empty());
}

}  // namespace
}  // namespace vt
