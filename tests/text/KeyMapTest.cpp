#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pipeline/VertexBatch.h"
#include "player/Picture.h"
#include "tests/support/RecordingDevice.h"
#include "text/KeyMap.h"

namespace vt {
namespace {

std::string WriteFile(const std::string& leaf, const std::string& text) {
  std::string path = std::string(VELTURNA_BINARY_DIR) + "/" + leaf;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return path;
}

TEST(KeyMap, ParsesHeaderAndGlyphLines) {
  // CR LF endings, a blank defined after the first line, a byte above 127, and a last line
  // without its LF.
  std::string path = WriteFile("keymap_good.txt",
                               "width 256 height 128 glyph 16\r\n"
                               "A 0 0 8 comment\r\n"
                               "  8 0 4\r\n"
                               "\xC4 16 32 12\r\n"
                               "B 100 64 9");
  KeyMap map;
  ASSERT_TRUE(map.Parse(path.c_str()));
  EXPECT_EQ(map.atlasWidth, 256);
  EXPECT_EQ(map.atlasHeight, 128);
  EXPECT_EQ(map.glyphHeight, 16.0 / 128);
  EXPECT_EQ(map.widths['A'], 8.0 / 256);
  EXPECT_EQ(map.origins[' '][0], 8.0 / 256);
  EXPECT_EQ(map.widths[' '], 4.0 / 256);
  EXPECT_EQ(map.origins[0xC4][0], 16.0 / 256);
  EXPECT_EQ(map.origins[0xC4][1], 32.0 / 128);
  EXPECT_EQ(map.widths[0xC4], 12.0 / 256);
  EXPECT_EQ(map.origins['B'][1], 64.0 / 128);
  EXPECT_EQ(map.widths['B'], 9.0 / 256);
  EXPECT_EQ(map.widths['C'], 0.0);
  EXPECT_EQ(map.contents.back(), '\0');
}

TEST(KeyMap, GlyphHeightOfTheWholeAtlasIsStoredJustBelowOne) {
  KeyMap map;
  ASSERT_TRUE(map.ParseText("w 64 h 32 g 32\nA 0 0 8\n", "test"));
  EXPECT_EQ(map.glyphHeight, 0.999);
  ASSERT_TRUE(map.ParseText("w 64 h 32 g 31.5\nA 0 0 8\n\n \n", "test"));  // trailing blank lines end it
  EXPECT_EQ(map.glyphHeight, 31.5 / 32);
}

TEST(KeyMap, MalformedFilesFailWithOneLineNamingTheFile) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"empty", ""},
      {"no header", "A 0 0 8\nB 8 0 8\n"},
      {"truncated header", "width 256 height"},
      {"zero atlas size", "w 0 h 64 g 8\nA 0 0 8\n"},
      {"zero glyph height", "w 64 h 64 g 0\nA 0 0 8\n"},
      {"two numbers", "w 64 h 64 g 8\nA 0 0\nB 8 0 8\n"},
      {"truncated glyph line", "w 64 h 64 g 8\nA 0 0 8\nB 8"},
      {"not a number", "w 64 h 64 g 8\nA 0 x 8\n"},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile("keymap_bad.txt", c.text);
    KeyMap map;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(map.Parse(path.c_str())) << c.what;
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(path), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << c.what << ": " << message;
  }
}

TEST(KeyMap, FileNamesUseBackslashesAndIgnoreCase) {
  std::string path = WriteFile("KeyMap_Case.txt", "w 64 h 64 g 8\nA 0 0 8\n");
  std::string written = std::string(VELTURNA_BINARY_DIR) + "\\keymap_case.TXT";
  KeyMap map;
  EXPECT_TRUE(map.Parse(written.c_str()));
  EXPECT_EQ(map.widths['A'], 8.0 / 64);
}

TEST(KeyMap, MissingFileFails) {
  KeyMap map;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(map.Parse("no/such/keymap.txt"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no/such/keymap.txt"), std::string::npos);
}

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
    device.ClearLog();
  }
  // Smallest and largest x of a draw's vertices.
  static std::pair<float, float> XRange(const test::RecordedDraw& draw) {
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

TEST_F(DrawStringTest, GlyphWidthFollowsSizeOnAFourByThreeOutput) {
  map.DrawString(0.5, 0.5, 0.05, 1.0, "a");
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
  map.DrawString(-0.1, 0.5, 0.05, 1.0, "aaaaaaaaab");
  ASSERT_EQ(device.draws.size(), 5u);
  EXPECT_FLOAT_EQ(XRange(device.draws[0]).first, 0.0f);  // glyph 5 straddles the edge and is clipped
  EXPECT_FLOAT_EQ(XRange(device.draws[0]).second, float((-0.1 + 6 * 0.01875) * 640));
  EXPECT_FLOAT_EQ(XRange(device.draws[4]).first, float((-0.1 + 9 * 0.01875) * 640));
}

TEST_F(DrawStringTest, StopsAtTheFirstGlyphStartingRightOfTheScreen) {
  map.DrawString(0.99, 0.5, 0.05, 1.0, "aaaa");
  EXPECT_EQ(device.draws.size(), 1u);
  auto quads = [&] { return std::count(device.log.begin(), device.log.end(), "SetTexture 0 texture"); };
  device.ClearLog();
  map.DrawString(1.0, 0.5, 0.05, 1.0, "a");  // starting exactly at the edge still counts
  EXPECT_EQ(quads(), 1);
  device.ClearLog();
  map.DrawString(1.001, 0.5, 0.05, 1.0, "a");
  EXPECT_EQ(quads(), 0);
}

TEST_F(DrawStringTest, WithoutAnAtlasNothingIsDrawn) {
  map.atlas = nullptr;
  map.DrawString(0.5, 0.5, 0.05, 1.0, "ab");
  EXPECT_TRUE(device.log.empty());
}

}  // namespace
}  // namespace vt
