/*
 * Checks where pictures land on the screen and which device states hold during and after a draw,
 * using a device that records calls. A test places the picture, draws it through the shared vertex
 * batch, then looks in two places: the recorded draw holds the vertices and render states at the
 * moment of drawing, while the device's current values show what was left behind. The log gives
 * the order of calls between the two. It is cleared once the fixture is ready and again before
 * each table case that draws, so the first recorded draw belongs to the call under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "effects/OverlayContext.h"
#include "effects/PictureLayer.h"
#include "pipeline/VertexBatch.h"
#include "scene/Picture.h"
#include "tests/support/RecordingDevice.h"

namespace vt {
namespace {

// The pointer leads into the draw's own bytes, so it is good only while that draw stays in the
// device's list; ClearLog empties the list.
const TLVertex* Vertices(const test::RecordedDraw& draw) {
  return reinterpret_cast<const TLVertex*>(draw.vertexBytes.data());
}
// An unclipped quad gives 6: two triangles of three vertices, with none shared.
size_t VertexCount(const test::RecordedDraw& draw) { return draw.vertexBytes.size() / sizeof(TLVertex); }

// Ties one picture to a 640 x 480 output, so a fraction of 0.5 means 320 pixels across or 240 down
// in the expected values.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    batch.capacity = 120;
    ASSERT_TRUE(batch.Create(&device));
    ASSERT_EQ(device.CreateTexture(64, 64, 1, 0, Format::A8R8G8B8, Pool::Managed, &picture.texture), DeviceResult::Ok);
    picture.device = &device;
    picture.batch = &batch;
    picture.width = 640;
    picture.height = 480;
    // Whatever creating the batch and the texture has logged is dropped, so a test can count draws
    // and search the log from its own first call.
    device.ClearLog();
  }
  // Reads the value as it is now, after any restoring; what was in force during a draw has to come
  // from the log.
  uint32_t Stage(TextureStageState state) const { return device.StageStateValue(0, state); }
  // The shared defaults every picture draw must leave behind.
  void ExpectDefaultsRestored() {
    EXPECT_EQ(device.RenderStateValue(RenderState::ZEnable), 1u);
    EXPECT_EQ(device.RenderStateValue(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device.RenderStateValue(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(Stage(TextureStageState::AddressU), uint32_t(TextureAddress::Wrap));
    EXPECT_EQ(Stage(TextureStageState::AddressV), uint32_t(TextureAddress::Wrap));
    EXPECT_EQ(device.BoundTexture(), nullptr);
    // Vertices left in the batch would go out with the next caller's draw, under that caller's
    // texture and blending.
    EXPECT_EQ(batch.count, 0);
  }
  // Declared first and so destroyed last, since batch and picture are set up with pointers to it.
  test::RecordingDevice device;
  VertexBatch batch;
  Picture picture;
};

// SetRect takes the centre and the size as fractions of the output, and the corners run clockwise
// from the top-left. In the off-centre case the centre is (160, 360) and half the size is (160,
// 120), which gives (0, 240) to (320, 480).
TEST_F(PictureTest, SetRectAndRotatePlaceTheCorners) {
  struct Case {
    const char* what;
    double x, y, sx, sy;
    double pivotX, pivotY, angle;  // angle 0: no rotation
    ScreenCorner expected[4];
  } cases[] = {
      {"full screen", 0.5, 0.5, 1, 1, 0, 0, 0, {{0, 0}, {640, 0}, {640, 480}, {0, 480}}},
      {"quarter at centre", 0.5, 0.5, 0.5, 0.5, 0, 0, 0, {{160, 120}, {480, 120}, {480, 360}, {160, 360}}},
      {"off-centre", 0.25, 0.75, 0.5, 0.5, 0, 0, 0, {{0, 240}, {320, 240}, {320, 480}, {0, 480}}},
      {"turned 90 degrees about the centre",
       0.5,
       0.5,
       1,
       1,
       0.5,
       0.5,
       90,
       {{80, 560}, {80, -80}, {560, -80}, {560, 560}}},
      {"turned 180 degrees about the top-left",
       0.5,
       0.5,
       1,
       1,
       0,
       0,
       180,
       {{0, 0}, {-640, 0}, {-640, -480}, {0, -480}}},
  };
  // Rotation works in pixels, not in fractions, so a turned picture keeps its shape and may leave
  // the screen. For 90 degrees the top-left corner lies (-320, -240) from the pivot at (320, 240);
  // the turn maps (dx, dy) to (dy, -dx), here (-240, 320), and the corner lands on (80, 560).
  for (const Case& c : cases) {
    picture.SetRect(c.x, c.y, c.sx, c.sy);
    if (c.angle != 0) picture.Rotate(c.pivotX, c.pivotY, c.angle);
    for (int i = 0; i < 4; ++i) {
      // The sines and cosines of these angles are not exact in floating point, hence the small
      // tolerance.
      EXPECT_NEAR(picture.corners[i].x, c.expected[i].x, 1e-9) << c.what << ", corner " << i;
      EXPECT_NEAR(picture.corners[i].y, c.expected[i].y, 1e-9) << c.what << ", corner " << i;
    }
  }
}

// Two turns of 45 degrees must equal one of 90: the offset (-160, -120) from the centre becomes
// (-120, 160), so the corner ends at (200, 400).
TEST_F(PictureTest, RotationsAccumulateUntilTheNextSetRect) {
  picture.SetRect(0.5, 0.5, 0.5, 0.5);
  picture.Rotate(0.5, 0.5, 45);
  picture.Rotate(0.5, 0.5, 45);
  // A quarter turn counter-clockwise moves the top-left corner to the bottom-left.
  EXPECT_NEAR(picture.corners[0].x, 200, 1e-9);
  EXPECT_NEAR(picture.corners[0].y, 400, 1e-9);
  // The corners are computed afresh, with no rounding left from the turns, so they can be compared
  // exactly.
  picture.SetRect(0.5, 0.5, 0.5, 0.5);
  EXPECT_EQ(picture.corners[0].x, 160);
  EXPECT_EQ(picture.corners[0].y, 120);
}

TEST_F(PictureTest, LayerOpacityAndBlendStates) {
  struct Case {
    const char* what;
    bool additive;
    double alpha;
    uint32_t vertexAlpha;
    Blend destBlend;
    TextureOp alphaOp;  // in force while drawing
  } cases[] = {
      {"half layer", false, 0.5, 128, Blend::InvSrcAlpha, TextureOp::Modulate},
      {"opaque layer shows the picture's own alpha", false, 1.0, 0, Blend::InvSrcAlpha, TextureOp::SelectArg1},
      {"faint layer", false, 0.1, 26, Blend::InvSrcAlpha, TextureOp::Modulate},
      {"full additive", true, 1.0, 255, Blend::One, TextureOp::SelectArg1},
      {"additive at 0.3", true, 0.3, 77, Blend::One, TextureOp::SelectArg1},
  };
  for (const Case& c : cases) {
    device.ClearLog();
    picture.SetRect(0.5, 0.5, 0.5, 0.5);
    if (c.additive) {
      DrawPictureAdditive(picture, c.alpha);
    } else {
      DrawPictureLayer(picture, c.alpha);
    }
    ASSERT_EQ(device.draws.size(), 1u) << c.what;
    const test::RecordedDraw& draw = device.draws[0];
    EXPECT_EQ(draw.primitiveCount, 2u) << c.what;
    EXPECT_EQ(draw.texture, picture.texture) << c.what;
    EXPECT_EQ(draw.renderStates.at(RenderState::ZEnable), 0u) << c.what;
    EXPECT_EQ(draw.renderStates.at(RenderState::ZWriteEnable), 0u) << c.what;
    EXPECT_EQ(draw.renderStates.at(RenderState::AlphaBlendEnable), 1u) << c.what;
    EXPECT_EQ(draw.renderStates.at(RenderState::SrcBlend), uint32_t(Blend::SrcAlpha)) << c.what;
    EXPECT_EQ(draw.renderStates.at(RenderState::DestBlend), uint32_t(c.destBlend)) << c.what;
    const TLVertex* v = Vertices(draw);
    for (size_t i = 0; i < VertexCount(draw); ++i) {
      EXPECT_EQ(v[i].diffuse, (c.vertexAlpha << 24) | 0xFFFFFFu) << c.what;
      // One depth for the whole picture, 1 - 2/1002 or about 0.998, close to the far end; with the
      // depth test off it does not decide visibility.
      EXPECT_FLOAT_EQ(v[i].z, float(1 - 2 / (1000.0 + 2))) << c.what;
    }
    // Stage states as they were at the draw, read back from the log.
    auto lastSet = [&](TextureStageState state, size_t before) {
      // The trailing space ends the state's name, so a longer name that begins the same way cannot
      // match. The last match before the limit wins.
      std::string prefix = std::string("SetTextureStageState 0 ") + test::StageStateName(state) + " ";
      std::string value = "unset";
      for (size_t i = 0; i < before; ++i)
        if (device.log[i].rfind(prefix, 0) == 0) value = device.log[i].substr(prefix.size());
      return value;
    };
    // Exactly one draw was asserted above, so this finds an entry; its index parts the calls that
    // prepare the draw from those that restore the states.
    size_t drawAt = std::find_if(device.log.begin(), device.log.end(),
                                 [](const std::string& l) { return l.rfind("DrawPrimitive", 0) == 0; }) -
                    device.log.begin();
    // Clamping keeps bilinear filtering at the picture's edge from mixing in texels of the
    // opposite edge, as wrapping would.
    EXPECT_EQ(lastSet(TextureStageState::AddressU, drawAt), std::to_string(uint32_t(TextureAddress::Clamp))) << c.what;
    // An additive draw relies on the stage's default, which selects the diffuse alpha, so its
    // opacity comes from the vertices. The whole log is searched because the stage must stay
    // untouched after the draw too.
    if (c.additive) {
      EXPECT_EQ(lastSet(TextureStageState::AlphaOp, device.log.size()), "unset") << c.what;
    } else {
      EXPECT_EQ(lastSet(TextureStageState::AlphaOp, drawAt), std::to_string(uint32_t(c.alphaOp))) << c.what;
      EXPECT_EQ(lastSet(TextureStageState::AlphaArg1, drawAt), std::to_string(uint32_t(TextureArg::Texture))) << c.what;
      EXPECT_EQ(Stage(TextureStageState::AlphaArg1), uint32_t(TextureArg::Diffuse)) << c.what;
      EXPECT_EQ(Stage(TextureStageState::AlphaOp), uint32_t(TextureOp::SelectArg1)) << c.what;
    }
    ExpectDefaultsRestored();
  }
}

// The quad takes its place from the arguments and its texture coordinates from the picture. The
// full-screen corners set before must survive, so corner 2 is still at 640 although the quad ends
// at 480.
TEST_F(PictureTest, QuadUsesTheTextureRectangleAndLeavesTheCornersAlone) {
  picture.SetRect(0.5, 0.5, 1, 1);
  picture.SetTextureRect(0.25, 0.5, 0.75, 1.0);
  DrawPictureQuad(picture, 0.5, 0.5, 0.5, 0.5, 1.0);
  ASSERT_EQ(device.draws.size(), 1u);
  const TLVertex* v = Vertices(device.draws[0]);
  // First triangle: corners 0, 1, 2; second: 0, 3, 2.
  const float expected[6][4] = {{160, 120, 0.25f, 0.5f}, {480, 120, 0.75f, 0.5f}, {480, 360, 0.75f, 1.0f},
                                {160, 120, 0.25f, 0.5f}, {160, 360, 0.25f, 1.0f}, {480, 360, 0.75f, 1.0f}};
  // The two triangles wind in opposite directions on the screen, so back-face culling would drop
  // one of them.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_EQ(v[i].u, expected[i][2]) << i;
    EXPECT_EQ(v[i].v, expected[i][3]) << i;
    EXPECT_EQ(v[i].diffuse, 0x00FFFFFFu) << i;
  }
  EXPECT_EQ(picture.corners[2].x, 640);
  ExpectDefaultsRestored();
}

// The full-size quad spans -320 to 320 by -240 to 240 and must be clipped before it reaches the
// device. The loop checks bounds only, so it does not depend on how clipping splits or orders the
// triangles.
TEST_F(PictureTest, QuadCentredOnTheTopLeftCoversOnlyTheTopLeftQuarter) {
  DrawPictureQuad(picture, 0, 0, 1, 1, 1.0);
  ASSERT_EQ(device.draws.size(), 1u);
  const TLVertex* v = Vertices(device.draws[0]);
  for (size_t i = 0; i < VertexCount(device.draws[0]); ++i) {
    EXPECT_GE(v[i].x, 0.0f);
    EXPECT_LE(v[i].x, 320.0f);
    EXPECT_GE(v[i].y, 0.0f);
    EXPECT_LE(v[i].y, 240.0f);
  }
}

// With its centre at 1280 and half a width of 160, the picture starts at 1120, beyond the right
// edge at 640.
TEST_F(PictureTest, QuadOffScreenDrawsNothingButStillRestoresStates) {
  picture.SetRect(2.0, 0.5, 0.5, 0.5);
  DrawPictureLayer(picture, 0.5);
  EXPECT_TRUE(device.draws.empty());
  // The bound texture shows that the draw was prepared and then clipped away, not skipped at the
  // start, so the states need restoring even without a draw.
  EXPECT_NE(std::find(device.log.begin(), device.log.end(), "SetTexture 0 texture"), device.log.end());
  ExpectDefaultsRestored();
}

// The alpha is again 255 times the level, rounded up, so even 0.001 (0.255) gives 1 and still
// draws.
TEST_F(PictureTest, FadeCoversTheOutputAtItsLevel) {
  OverlayContext overlay{640, 480, &batch, &device};
  struct Case {
    double level;
    uint32_t alpha;
  } cases[] = {{0.5, 128}, {1.0, 255}, {0.25, 64}, {0.001, 1}};
  for (const Case& c : cases) {
    device.ClearLog();
    overlay.Fade(0x102030, c.level);
    ASSERT_EQ(device.draws.size(), 1u) << c.level;
    const test::RecordedDraw& draw = device.draws[0];
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.texture, nullptr);
    EXPECT_EQ(draw.renderStates.at(RenderState::ZEnable), 0u);
    EXPECT_EQ(draw.renderStates.at(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.renderStates.at(RenderState::DestBlend), uint32_t(Blend::InvSrcAlpha));
    const TLVertex* v = Vertices(draw);
    const float corners[6][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 0}, {0, 480}, {640, 480}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(v[i].diffuse, (c.alpha << 24) | 0x102030u) << c.level;
      EXPECT_EQ(v[i].x, corners[i][0]);
      EXPECT_EQ(v[i].y, corners[i][1]);
    }
    EXPECT_EQ(device.RenderStateValue(RenderState::ZEnable), 1u);
    EXPECT_EQ(device.RenderStateValue(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device.RenderStateValue(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(batch.count, 0);
  }
  device.ClearLog();
  // At level 0 the device is not touched at all: neither the state changes nor their restoring
  // appear in the log.
  overlay.Fade(0x102030, 0.0);
  EXPECT_TRUE(device.log.empty());
}

}  // namespace
}  // namespace vt
