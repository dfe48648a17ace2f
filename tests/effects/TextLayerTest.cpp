/*
 * Checks how a string is laid out glyph by glyph and which glyphs reach the device. The key map
 * gives each character's rectangle in the atlas, the atlas picture supplies texture, batch and
 * output size, and a visible glyph becomes one recorded draw. Positions and sizes are fractions of
 * the output, which the tests turn into pixels at 640 x 480.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "effects/TextLayer.h"
#include "pipeline/VertexBatch.h"
#include "scene/Picture.h"
#include "tests/support/RecordingDevice.h"

namespace vt {
namespace {

class DrawStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    batch.capacity = 120;
    ASSERT_TRUE(batch.Create(&device));
    ASSERT_EQ(device.CreateTexture(256, 256, 1, 0, Format::A8R8G8B8, Pool::Managed, &atlas.texture), DeviceResult::Ok);
    atlas.device = &device;
    atlas.batch = &batch;
    atlas.width = 640;
    atlas.height = 480;
    // Glyphs 16 atlas pixels high; 'a' is 8 pixels wide.
    ASSERT_TRUE(map.ParseText("w 256 h 256 g 16\na 0 16 8\nb 8 16 8\n", "test"));
    map.atlas = &atlas;
    // Leaves the log empty, so its front entry in a test is the first call made by the text
    // drawing itself.
    device.ClearLog();
  }
  // Smallest and largest x of a draw's vertices.
  static std::pair<float, float> XRange(const test::RecordedDraw& draw) {
    // Needs at least one vertex, as the first one seeds both ends of the range.
    auto* v = reinterpret_cast<const TLVertex*>(draw.vertexBytes.data());
    size_t n = draw.vertexBytes.size() / sizeof(TLVertex);
    float lo = v[0].x, hi = v[0].x;
    for (size_t i = 1; i < n; ++i) lo = std::min(lo, v[i].x), hi = std::max(hi, v[i].x);
    return {lo, hi};
  }
  test::RecordingDevice device;
  VertexBatch batch;
  Picture atlas;
  KeyMap map;
};

// Size 0.05 is the glyph's height, 24 of 480 pixels. With 'a' 8 wide and 16 high, its width is
// 0.05 * 8/16 * 480/640 = 0.01875 of the output, or 12 pixels.
TEST_F(DrawStringTest, GlyphWidthFollowsSizeOnAFourByThreeOutput) {
  DrawKeyMapString(map, 0.5, 0.5, 0.05, 1.0, "a");
  ASSERT_EQ(device.draws.size(), 1u);
  auto [lo, hi] = XRange(device.draws[0]);
  EXPECT_FLOAT_EQ(lo, 0.5f * 640);
  EXPECT_FLOAT_EQ(hi, float((0.5 + 0.01875) * 640));
  auto* v = reinterpret_cast<const TLVertex*>(device.draws[0].vertexBytes.data());
  EXPECT_FLOAT_EQ(v[0].u, 0.0f);
  EXPECT_FLOAT_EQ(v[0].v, 16.0f / 256);
  EXPECT_FLOAT_EQ(v[2].u, 8.0f / 256);
  EXPECT_FLOAT_EQ(v[2].v, 32.0f / 256);
  EXPECT_EQ(device.log.front(), "SetTextureStageState 0 MinFilter " + std::to_string(uint32_t(TextureFilter::Point)));
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::MinFilter), uint32_t(TextureFilter::Linear));
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::MagFilter), uint32_t(TextureFilter::Linear));
}

TEST_F(DrawStringTest, SkipsGlyphsLeftOfTheScreenButKeepsTheirAdvance) {
  // Glyph i starts at -0.1 + i * 0.01875; glyphs 0..4 end left of the screen.
  DrawKeyMapString(map, -0.1, 0.5, 0.05, 1.0, "aaaaaaaaab");
  // Glyph 4 ends at -0.00625, just outside, and glyph 5 reaches to 0.0125, or 8 pixels, so glyphs
  // 5 to 9 make five draws.
  ASSERT_EQ(device.draws.size(), 5u);
  EXPECT_FLOAT_EQ(XRange(device.draws[0]).first, 0.0f);  // glyph 5 straddles the edge and is clipped
  EXPECT_FLOAT_EQ(XRange(device.draws[0]).second, float((-0.1 + 6 * 0.01875) * 640));
  EXPECT_FLOAT_EQ(XRange(device.draws[4]).first, float((-0.1 + 9 * 0.01875) * 640));
}

TEST_F(DrawStringTest, StopsAtTheFirstGlyphStartingRightOfTheScreen) {
  // The second glyph would start at 1.00875, so the loop ends after one.
  DrawKeyMapString(map, 0.99, 0.5, 0.05, 1.0, "aaaa");
  EXPECT_EQ(device.draws.size(), 1u);
  // Counts texture bindings, not draws, because a glyph starting exactly at the edge is attempted
  // but has no visible width.
  auto quads = [&] { return std::count(device.log.begin(), device.log.end(), "SetTexture 0 texture"); };
  device.ClearLog();
  DrawKeyMapString(map, 1.0, 0.5, 0.05, 1.0, "a");  // starting exactly at the edge still counts
  EXPECT_EQ(quads(), 1);
  device.ClearLog();
  DrawKeyMapString(map, 1.001, 0.5, 0.05, 1.0, "a");
  EXPECT_EQ(quads(), 0);
}

// The missing atlas is noticed before the filters are set, so not even a state change is logged.
TEST_F(DrawStringTest, WithoutAnAtlasNothingIsDrawn) {
  map.atlas = nullptr;
  DrawKeyMapString(map, 0.5, 0.5, 0.05, 1.0, "ab");
  EXPECT_TRUE(device.log.empty());
}

}  // namespace
}  // namespace vt
