/*
 * Exercises AtlasFont on a memory device, reading back the atlas texels, the glyph cells and the
 * recorded draws. The drawing tests follow the order BuildAtlas, CreateDeviceObjects, DrawText.
 * Glyph rects are left, top, right and bottom as fractions of the texture side, so the tests
 * multiply by that side to get texels. Glyph sizes are taken from the font itself instead of being
 * fixed numbers, which keeps the checks independent of the face in use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/RecordingDevice.h"
#include "text/AtlasFont.h"

namespace vt {
namespace {

// A device whose textures may be no wider than `maxSide`.
class SmallTextureDevice : public test::RecordingDevice {
 public:
  explicit SmallTextureDevice(uint32_t maxSide) : maxSide_(maxSide) {}
  // Only the reported limit changes. CreateTexture would still accept a larger size, so the font
  // has to ask for the caps and obey them.
  DeviceResult GetDeviceCaps(DeviceCaps& caps) override {
    caps.maxTextureWidth = caps.maxTextureHeight = maxSide_;
    return DeviceResult::Ok;
  }

 private:
  uint32_t maxSide_;
};

// Fits only draws whose stride is that of FontVertex. The pointer is into the recorded draw and
// lasts until the draws are cleared.
const FontVertex* Vertices(const test::RecordedDraw& draw) {
  return reinterpret_cast<const FontVertex*>(draw.vertexBytes.data());
}

// The cases sit on both sides of each step: 20 and 21, 40 and 41. Integer division makes 768 / 40
// equal 19 and 1200 / 40 equal 30.
TEST(AtlasFont, AtlasSideFollowsPointHeight) {
  struct Case {
    int32_t points;
    uint32_t side;
  } cases[] = {{768 / 40, 256}, {20, 256}, {21, 512}, {1200 / 40, 512}, {40, 512}, {41, 1024}};
  for (const Case& c : cases) EXPECT_EQ(AtlasFont::AtlasSizeFor(c.points), c.side) << c.points << " points";
}

TEST(AtlasFont, BuildsSquareFourBitAlphaAtlas) {
  test::RecordingDevice device;
  AtlasFont font("Arial", 19, FontFlags::Bold);
  ASSERT_EQ(font.BuildAtlas(&device), DeviceResult::Ok);
  EXPECT_EQ(font.textureWidth, 256u);
  EXPECT_EQ(font.textureHeight, 256u);
  EXPECT_EQ(font.textureScale, 1.0f);
  ASSERT_NE(font.texture, nullptr);
  SurfaceDesc desc;
  font.texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.format, Format::A4R4G4B4);
  EXPECT_EQ(desc.pool, Pool::Managed);
  EXPECT_EQ(font.texture->GetLevelCount(), 1u);

  // Every texel is transparent black or white with one of 15 alpha levels.
  LockedRect locked;
  ASSERT_EQ(font.texture->LockRect(0, locked, nullptr, 0), DeviceResult::Ok);
  int inked = 0;
  bool onlyWhite = true;
  for (int y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch);
    for (int x = 0; x < 256; ++x) {
      if (row[x] == 0) continue;
      ++inked;
      // The top four bits are alpha and the low twelve are colour. 0x8FFF passes, while 0x0FFF
      // fails because a texel with no alpha must be stored as plain 0.
      onlyWhite &= (row[x] & 0x0FFF) == 0x0FFF && (row[x] >> 12) != 0;
    }
  }
  // Must come before the second LockRect below, since a level refuses to be locked twice.
  font.texture->UnlockRect(0);
  EXPECT_TRUE(onlyWhite);
  EXPECT_GT(inked, 1000);  // 94 visible glyphs of about 25 pixels

  // The blank's cell holds no ink.
  const float* blank = font.GlyphRect(' ');
  // The blank still needs a width, even with nothing to draw in it.
  EXPECT_GT(blank[2], blank[0]);
  ASSERT_EQ(font.texture->LockRect(0, locked, nullptr, 0), DeviceResult::Ok);
  for (int y = int(blank[1] * 256); y < int(blank[3] * 256); ++y)
    for (int x = int(blank[0] * 256); x < int(blank[2] * 256); ++x)
      EXPECT_EQ(reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch)[x], 0);
  font.texture->UnlockRect(0);
}

// Replays the layout with its own pen position and compares it with every glyph's cell, at several
// point sizes.
TEST(AtlasFont, GlyphsRunInRowsAndBreakWhenTheNextDoesNotFit) {
  for (int32_t points : {19, 30, 60}) {
    test::RecordingDevice device;
    AtlasFont font("Arial", points, FontFlags::Bold);
    ASSERT_EQ(font.BuildAtlas(&device), DeviceResult::Ok);
    const float size = float(font.textureWidth);
    int x = 0, y = 0, rows = 1;
    for (int c = AtlasFont::kFirstGlyph; c <= AtlasFont::kLastGlyph; ++c) {
      const float* r = font.GlyphRect(c);
      // Rounded because the fractions are floats: plain truncation could lose a whole texel.
      int cx = int(std::lround((r[2] - r[0]) * size)), cy = int(std::lround((r[3] - r[1]) * size));
      ASSERT_GT(cy, 0);
      // The extra 1 is the gap between glyphs and must fit too. On a side of 256 with x at 240, a
      // glyph 15 wide stays (256) and one 16 wide breaks (257).
      if (x + cx + 1 > int(size)) {
        y += cy + 1;  // moved down by the breaking glyph's own height
        x = 0;
        ++rows;
      }
      EXPECT_EQ(r[0], float(x) / size) << "glyph " << c << " at " << points << " points";
      EXPECT_EQ(r[1], float(y) / size) << "glyph " << c << " at " << points << " points";
      x += cx + 1;
    }
    // Makes sure the row break was really exercised.
    EXPECT_GT(rows, 1) << points;
    EXPECT_TRUE(std::all_of(font.GlyphRect(127), font.GlyphRect(127) + 4, [](float v) { return v == 0; }));
  }
}

// At 30 points the font wants a side of 512. The limit of 256 halves it, giving a scale of 0.5.
TEST(AtlasFont, ShrinksToTheDeviceLimit) {
  SmallTextureDevice device(256);
  AtlasFont font("Arial", 30, FontFlags::Bold);
  ASSERT_EQ(font.BuildAtlas(&device), DeviceResult::Ok);
  EXPECT_EQ(font.textureWidth, 256u);
  EXPECT_EQ(font.textureScale, 0.5f);
  // Glyphs are rasterised at half size and drawn twice as large: the drawn height of a line
  // matches the unshrunk atlas within rounding.
  test::RecordingDevice fullDevice;
  AtlasFont full("Arial", 30, FontFlags::Bold);
  ASSERT_EQ(full.BuildAtlas(&fullDevice), DeviceResult::Ok);
  // Dividing by the scale turns atlas texels into drawn height: 14 texels at 0.5 are drawn 28
  // high.
  float shrunk = (font.GlyphRect('A')[3] - font.GlyphRect('A')[1]) * 256 / 0.5f;
  float unshrunk = (full.GlyphRect('A')[3] - full.GlyphRect('A')[1]) * 512;
  // One texel of rounding in the half-size atlas counts as two when drawn.
  EXPECT_NEAR(shrunk, unshrunk, 2.0f);
}

TEST(AtlasFont, FallsBackToASansFaceForAnUnknownFamily) {
  test::RecordingDevice device;
  AtlasFont font("No Such Family Anywhere", 19, 0);
  EXPECT_EQ(font.BuildAtlas(&device), DeviceResult::Ok);
  // A cell with some width shows that glyphs were laid out, not just that the call succeeded.
  EXPECT_GT(font.GlyphRect('W')[2], font.GlyphRect('W')[0]);
}

TEST(AtlasFont, DeviceObjectsAreABufferAndTwoStateBlocks) {
  test::RecordingDevice device;
  AtlasFont font("Arial", 19, FontFlags::Bold);
  ASSERT_EQ(font.BuildAtlas(&device), DeviceResult::Ok);
  // Drops the lines from BuildAtlas, so that front() is the first call made by
  // CreateDeviceObjects.
  device.ClearLog();
  ASSERT_EQ(font.CreateDeviceObjects(), DeviceResult::Ok);
  // Room for 50 glyphs of 6 vertices at 28 bytes each: 50 * 6 * 28 = 8400.
  EXPECT_EQ(device.log.front(), "CreateVertexBuffer 8400");
  VertexBufferDesc desc;
  font.vertexBuffer->GetDesc(desc);
  EXPECT_EQ(desc.usage, Usage::WriteOnly | Usage::Dynamic);
  EXPECT_EQ(desc.vertexFormat, 0u);
  EXPECT_NE(font.savedState, 0u);
  EXPECT_NE(font.drawState, 0u);
  EXPECT_NE(font.savedState, font.drawState);
  // Recording changes nothing on the device.
  EXPECT_EQ(device.RenderStateValue(RenderState::ZEnable), 1u);
  EXPECT_EQ(device.BoundTexture(), nullptr);
}

// Gives its tests a font ready to draw and an empty record, so `draws` holds only what DrawText
// produced.
class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(font.BuildAtlas(&device), DeviceResult::Ok);
    ASSERT_EQ(font.CreateDeviceObjects(), DeviceResult::Ok);
    device.ClearLog();
  }
  // Declared before the font so that it is destroyed after it: the font holds objects that belong
  // to the device.
  test::RecordingDevice device;
  AtlasFont font{"Arial", 19, FontFlags::Bold};
};

TEST_F(DrawTextTest, DrawsShiftedQuadsWithItsOwnStatesAndRestoresTheCallers) {
  ASSERT_EQ(font.DrawText(10.0f, 20.0f, 0x80FFFFFF, "A\nB", 0), DeviceResult::Ok);
  ASSERT_EQ(device.draws.size(), 1u);
  const test::RecordedDraw& draw = device.draws[0];
  EXPECT_EQ(draw.type, PrimitiveType::TriangleList);
  // Two glyphs of two triangles each. The line feed adds none.
  EXPECT_EQ(draw.primitiveCount, 4u);
  EXPECT_EQ(draw.vertexFormat, VertexFormat::FontVertex);
  EXPECT_EQ(draw.stride, 28u);
  EXPECT_EQ(draw.texture, font.texture);
  EXPECT_EQ(draw.renderStates.at(RenderState::ZEnable), 0u);
  EXPECT_EQ(draw.renderStates.at(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(draw.renderStates.at(RenderState::AlphaTestEnable), 1u);
  EXPECT_EQ(draw.renderStates.at(RenderState::AlphaRef), 8u);
  EXPECT_EQ(draw.renderStates.at(RenderState::AlphaFunc), uint32_t(Compare::GreaterEqual));
  EXPECT_EQ(draw.renderStates.at(RenderState::DestBlend), uint32_t(Blend::InvSrcAlpha));

  // Six vertices per glyph: the first is the bottom left corner, the second the top left and the
  // fourth the top right.
  const FontVertex* v = Vertices(draw);
  const float* a = font.GlyphRect('A');
  const float w = (a[2] - a[0]) * 256, h = (a[3] - a[1]) * 256;
  // Positions are moved by half a pixel up and left: 10 becomes 9.5 and 20 becomes 19.5.
  EXPECT_EQ(v[1].x, 9.5f);
  EXPECT_EQ(v[1].y, 19.5f);
  EXPECT_EQ(v[0].y, 19.5f + h);
  EXPECT_EQ(v[3].x, 9.5f + w);
  EXPECT_EQ(v[0].z, 0.9f);
  EXPECT_EQ(v[0].rhw, 1.0f);
  EXPECT_EQ(v[0].diffuse, 0x80FFFFFFu);
  EXPECT_EQ(v[0].u, a[0]);
  EXPECT_EQ(v[0].v, a[3]);
  EXPECT_EQ(v[3].u, a[2]);
  EXPECT_EQ(v[3].v, a[1]);
  // The line feed returns to the starting x and moves down by one blank height.
  const float* blank = font.GlyphRect(' ');
  // Index 7 is the second vertex of the second glyph, the top left corner of B.
  EXPECT_EQ(v[7].x, 9.5f);
  EXPECT_EQ(v[7].y, 20.0f + (blank[3] - blank[1]) * 256 - 0.5f);

  // The caller's states are back, and so is the batches' vertex format.
  EXPECT_EQ(device.RenderStateValue(RenderState::ZEnable), 1u);
  EXPECT_EQ(device.RenderStateValue(RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(device.RenderStateValue(RenderState::AlphaTestEnable), 0u);
  EXPECT_EQ(device.BoundTexture(), nullptr);
  EXPECT_EQ(device.log.back(), "SetVertexShader 452");
}

// The 120 letters split into 50, 50 and 20, which at two triangles each gives 100, 100 and 40. Had
// the three inserted bytes been drawn, the last batch would have 46.
TEST_F(DrawTextTest, BatchesFiftyGlyphsPerDrawAndSkipsControlBytes) {
  std::string text(120, 'x');
  text.insert(3, "\t\x7f\x80");
  ASSERT_EQ(font.DrawText(0.0f, 0.0f, 0xFFFFFFFF, text.c_str(), 0), DeviceResult::Ok);
  ASSERT_EQ(device.draws.size(), 3u);
  EXPECT_EQ(device.draws[0].primitiveCount, 100u);
  EXPECT_EQ(device.draws[1].primitiveCount, 100u);
  EXPECT_EQ(device.draws[2].primitiveCount, 40u);
}

// The log proves that linear was set at some point, and the value read afterwards proves that it
// did not stay.
TEST_F(DrawTextTest, FilterFlagSwitchesToLinearOnlyWhileDrawing) {
  ASSERT_EQ(font.DrawText(0.0f, 0.0f, 0xFFFFFFFF, "ab", FontFlags::Filtered), DeviceResult::Ok);
  auto linear = "SetTextureStageState 0 MinFilter " + std::to_string(uint32_t(TextureFilter::Linear));
  EXPECT_NE(std::find(device.log.begin(), device.log.end(), linear), device.log.end());
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::MinFilter), uint32_t(TextureFilter::Point));
}

// BuildAtlas is what gives the font its device, so drawing before it must return an error.
TEST(AtlasFont, DrawTextWithoutDeviceFails) {
  AtlasFont font("Arial", 19, FontFlags::Bold);
  EXPECT_EQ(font.DrawText(0.0f, 0.0f, 0, "x", 0), DeviceResult::Fail);
}

}  // namespace
}  // namespace vt
