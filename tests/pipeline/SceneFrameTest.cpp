/*
 * Renders small scenes into a recording device and checks the draws, render states and log entries
 * that a frame leaves behind. A test fills a scene through the builder, sets its fog, time or
 * flare values, calls Render and reads the device's records. Squares at known positions let a test
 * recognise a list, or a point in time, from coordinates alone. Log entries are compared by
 * position, so the log has to be cleared after setup wherever the first entry matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "pipeline/SceneFrame.h"
#include "scene/Scene.h"
#include "scene/TextureEntry.h"
#include "tests/pipeline/DrawFixture.h"
#include "tests/pipeline/SceneBuilder.h"

namespace vt {
namespace {

using test::kSquareFaces;
using test::RecordingDevice;
using test::SceneBuilder;
using test::Square;

// Member order matters: builder receives the addresses of device and both batches, and scene is a
// reference into builder, so each must follow what it refers to. The destructor body releases the
// batches while device is still alive, since members are destroyed only after it.
struct FrameFixture {
  FrameFixture() : device(640, 480), builder(&device, &triangles, &lines, 640, 480) {
    triangles.capacity = lines.capacity = 12000;
    triangles.Create(&device);
    lines.Create(&device);
    // Cleared last, so that the log starts with the frame and not with the creation of the
    // buffers.
    device.ClearLog();
  }
  ~FrameFixture() {
    triangles.Release();
    lines.Release();
  }
  void Render(double t, uint32_t nowMs = 0) { RenderSceneFrame(scene, builder.output, t, nowMs); }
  RecordingDevice device;
  VertexBatch triangles;
  VertexBatch lines;
  SceneBuilder builder;
  Scene& scene = builder.scene;
};

uint32_t StateAt(const test::RecordedDraw& draw, RenderState state) { return draw.renderStates.at(state); }

// The lists are filled in a different order from the one drawn: the outline list is added last yet
// comes out before the plain additive list. Each square has its own centre, so its first corner
// tells which list a draw came from.
TEST(SceneFrame, ListsInOrderWithTheirBlending) {
  FrameFixture f;
  f.builder.Add(f.scene.smoothList, Square(-100, 0, 1000, 20), test::kSquareFaces, 0x000001);
  f.builder.Add(f.scene.flatList, Square(-50, 0, 1000, 20), test::kSquareFaces, 0x000002);
  f.builder.Add(f.scene.wireList, Square(0, 0, 1000, 20), test::kSquareFaces, 0x000003);
  f.builder.Add(f.scene.additiveList, Square(50, 0, 1000, 20), test::kSquareFaces, 0x000004);
  f.builder.Add(f.scene.additiveOutlineList, Square(100, 0, 1000, 20), test::kSquareFaces, 0x000005);
  f.builder.AddLight({0, 0, 0}, {1, 1, 1});
  f.scene.fogDistance = 5000;
  f.scene.fogColour = 0x102030;
  f.Render(10);

  struct Expected {
    PrimitiveType type;
    uint32_t blend;
    uint32_t zWrite;
    uint32_t fogColour;
    float firstX;  // tells the lists apart
  };
  // firstX is the square's left corner scaled by 640 / 1000 = 0.64 around 319. The smooth square
  // is centred at -100 with half size 20, so its corner at -120 lands at 319 - 76.8 = 242.2.
  const Expected expected[] = {
      {PrimitiveType::TriangleList, 0, 1, 0x102030, 319 - 120 * 0.64f},  // smooth
      {PrimitiveType::TriangleList, 0, 1, 0x102030, 319 - 70 * 0.64f},   // flat
      {PrimitiveType::LineList, 1, 0, 0, 319 - 20 * 0.64f},              // wire
      {PrimitiveType::TriangleList, 1, 0, 0, 319 + 80 * 0.64f},          // additive outline
      {PrimitiveType::LineList, 1, 0, 0, 319 + 80 * 0.64f},              //   its edges
      {PrimitiveType::TriangleList, 1, 0, 0, 319 + 30 * 0.64f},          // additive
  };
  // Five lists give six draws, because the outline list needs one for its faces and one for its
  // edges.
  ASSERT_EQ(f.device.draws.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& draw = f.device.draws[i];
    EXPECT_EQ(draw.type, expected[i].type);
    EXPECT_EQ(StateAt(draw, RenderState::AlphaBlendEnable), expected[i].blend);
    EXPECT_EQ(StateAt(draw, RenderState::ZWriteEnable), expected[i].zWrite);
    EXPECT_EQ(StateAt(draw, RenderState::FogEnable), 1u);
    EXPECT_EQ(StateAt(draw, RenderState::FogColor), expected[i].fogColour);
    // The factors matter only while blending is on. They multiply the source colour by itself and
    // add the result to the target.
    if (expected[i].blend) {
      EXPECT_EQ(StateAt(draw, RenderState::SrcBlend), uint32_t(Blend::SrcColor));
      EXPECT_EQ(StateAt(draw, RenderState::DestBlend), uint32_t(Blend::One));
    }
    EXPECT_NEAR(test::VerticesOf(draw)[0].x, expected[i].firstX, 1e-3);
  }
  // The frame has to hand back opaque state and empty batches, or the next drawing would inherit
  // its blending, fog or leftover vertices.
  EXPECT_EQ(f.device.RenderStateValue(RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(f.device.RenderStateValue(RenderState::ZWriteEnable), 1u);
  EXPECT_EQ(f.device.RenderStateValue(RenderState::FogEnable), 0u);
  EXPECT_EQ(f.triangles.count, 0);
  EXPECT_EQ(f.lines.count, 0);
  EXPECT_EQ(f.device.BoundTexture(), nullptr);
}

// With hideTransparentInFog set, additive draws fog towards black, which adds nothing to the
// target. Without it they fog towards the scene's colour like the opaque ones.
TEST(SceneFrame, FogColourRuleForAdditiveLists) {
  struct Case {
    double fogDistance;
    uint8_t hide;
    uint32_t opaqueColour, additiveColour, fogEnable;
  };
  const Case cases[] = {
      {5000, 1, 0x102030, 0, 1}, {5000, 0, 0x102030, 0x102030, 1}, {0, 1, 0xABCDEF, 0, 0},  // black even without fog
  };
  for (const Case& c : cases) {
    FrameFixture f;
    // A marker colour: with fog distance 0 the opaque draw must still carry 0xABCDEF, which shows
    // that the frame has set no fog colour by then.
    f.device.SetRenderState(RenderState::FogColor, 0xABCDEFu);
    f.builder.Add(f.scene.flatList, Square(0, 0, 1000, 20), kSquareFaces);
    f.builder.Add(f.scene.additiveList, Square(0, 0, 1000, 20), kSquareFaces);
    f.scene.fogDistance = c.fogDistance;
    f.scene.fogColour = 0x102030;
    f.scene.hideTransparentInFog = c.hide;
    // SetRenderState above went through the same device, so the log is emptied again to make the
    // frame's clear its first entry.
    f.device.ClearLog();
    f.Render(0);
    ASSERT_EQ(f.device.draws.size(), 2u);
    EXPECT_EQ(StateAt(f.device.draws[0], RenderState::FogColor), c.opaqueColour);
    EXPECT_EQ(StateAt(f.device.draws[1], RenderState::FogColor), c.additiveColour);
    EXPECT_EQ(StateAt(f.device.draws[0], RenderState::FogEnable), c.fogEnable);
    // The clear uses the fog colour, alpha 0, whatever the fog distance.
    EXPECT_EQ(f.device.log.front(), "Clear 0 3 " + std::to_string(0x102030) + " 1.000000 0");
  }
}

// Even with nothing to draw, the frame clears to the fog colour (0x0000FF is 255 in the log),
// works out the camera's focal length and ends by switching fog off.
TEST(SceneFrame, EmptySceneOnlyClears) {
  FrameFixture f;
  f.scene.fogColour = 0x0000FF;
  f.Render(3);
  EXPECT_TRUE(f.device.draws.empty());
  EXPECT_EQ(f.device.log.front(), "Clear 0 3 255 1.000000 0");
  EXPECT_EQ(f.device.log.back(), "SetRenderState FogEnable 0");
  EXPECT_EQ(f.scene.camera.focalLength, 640.0);  // zoom factor 3.23: the width
}

// Times past frame 100 wrap so that whole multiples land on 100 and not on 0: 200 gives 100, 250
// gives 50 and 100.5 gives 0.5. currentTime keeps the caller's unwrapped value.
TEST(SceneFrame, TimeWrapsIntoTheScenesFrames) {
  struct Case {
    double t, wrapped;
  };
  // A path from x = 0 at frame 0 to x = 100 at frame 100 shows the time each frame used.
  const Case cases[] = {{250, 50}, {200, 100}, {100, 100}, {100.5, 0.5}, {30, 30}, {1e300, 0}};
  for (const Case& c : cases) {
    FrameFixture f;
    SceneObject& o = f.builder.Add(f.scene.flatList, Square(0, 0, 0, 1), kSquareFaces);
    MotionKey* keys = f.scene.NewKeys(2);
    // A key position of 1 becomes 100 in the scene, so along this path x equals the frame number.
    keys[0] = MotionKey{0, 0, 10, 0, 0, 0, 1, 1, 1, 0};
    keys[1] = MotionKey{1, 0, 10, 0, 0, 0, 1, 1, 1, 100};
    o.keys = keys;
    o.keyCount = 2;
    f.Render(c.t);
    EXPECT_EQ(f.scene.currentTime, c.t);
    // For 1e300 only currentTime is checked; the position is not compared.
    if (c.t < 1e300) {
      EXPECT_NEAR(o.position.x, c.wrapped, 1e-9) << c.t;
    }
  }
  // Before the first key nothing moves: negative times are used as they are.
  FrameFixture f;
  SceneObject& o = f.builder.Add(f.scene.flatList, Square(0, 0, 0, 1), kSquareFaces);
  MotionKey* keys = f.scene.NewKeys(2);
  keys[0] = MotionKey{0, 0, 10, 0, 0, 0, 1, 1, 1, 0};
  keys[1] = MotionKey{1, 0, 10, 0, 0, 0, 1, 1, 1, 100};
  o.keys = keys;
  o.keyCount = 2;
  // The path never passes through -42, so the value survives only if the keys were not applied.
  o.position = Vec3{-42, 0, 0};
  f.Render(-5);
  EXPECT_EQ(o.position.x, -42);
}

// Each square has two faces. The untextured pair shares one draw of 4 primitives, while the
// textured pair makes two draws of 2 although both squares use the same entry.
TEST(SceneFrame, UntexturedObjectsShareAFlushTexturedOnesFlushAlone) {
  FrameFixture f;
  Texture* texture = nullptr;
  ASSERT_TRUE(Succeeded(f.device.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture)));
  TextureEntry entry;
  entry.texture = texture;
  f.builder.Add(f.scene.flatList, Square(-50, 0, 1000, 20), kSquareFaces);
  f.builder.Add(f.scene.flatList, Square(50, 0, 1000, 20), kSquareFaces);
  f.builder.Add(f.scene.flatList, Square(-50, 50, 1000, 20), kSquareFaces).texture = &entry;
  f.builder.Add(f.scene.flatList, Square(50, 50, 1000, 20), kSquareFaces).texture = &entry;
  f.device.ClearLog();
  f.Render(0);
  ASSERT_EQ(f.device.draws.size(), 3u);
  EXPECT_EQ(f.device.draws[0].primitiveCount, 4u);
  EXPECT_EQ(f.device.draws[0].texture, nullptr);
  EXPECT_EQ(f.device.draws[1].primitiveCount, 2u);
  EXPECT_EQ(f.device.draws[1].texture, texture);
  EXPECT_EQ(f.device.draws[2].texture, texture);
  EXPECT_EQ(f.device.BoundTexture(), nullptr);
}

// The scene's flare settings, the frame's clock and the output's probe surface all reach a flare
// of the flat list: with slow flares on, a probe the recording device never plots starts a
// shrink at the frame's clock, and the next frame shrinks at the scene's flare size.
TEST(SceneFrame, FlareSettingsReachTheFlatListsFlares) {
  FrameFixture f;
  TextureEntry lens;
  FlareObject* flare = new FlareObject(300, &lens);
  flare->camera = &f.scene.camera;
  flare->position = Vec3{0, 0, 1000};
  f.scene.flatList.Append(flare);
  Surface* pixel = nullptr;
  ASSERT_TRUE(Succeeded(f.device.CreateImageSurface(1, 1, Format::X8R8G8B8, &pixel)));
  // The surface has to be in the output before Render, which passes builder.output on to the
  // frame.
  f.builder.output.flareSurface = pixel;
  f.scene.flareSize = 2.5;
  f.scene.slowFlares = 1;
  f.device.ClearLog();
  f.Render(0, 40);
  ASSERT_FALSE(f.device.draws.empty());
  EXPECT_EQ(f.device.draws[0].type, PrimitiveType::PointList);  // the probe
  EXPECT_EQ(flare->fadeOutStart, 40.0);
  EXPECT_EQ(flare->intensityAtStart, 1.0);  // the size before the setting took effect
  // Scene time stays at 0 and only the millisecond clock moves on by 100, so the shrink follows
  // nowMs: 100 * 0.002 * 2.5 = 0.5, leaving an intensity of 0.5.
  f.Render(0, 140);
  EXPECT_DOUBLE_EQ(flare->intensity, 1.0 - 100 * 0.002 * 2.5);
  pixel->Release();
}

}  // namespace
}  // namespace vt
