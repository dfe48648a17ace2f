/*
 * Checks how KeyMap reads a glyph table: a header with the atlas size and glyph height, then lines
 * giving a character's x, y and width. The text holds pixels, which come out as fractions of the
 * atlas in arrays indexed by character code. Parse is given files written to the build folder,
 * while ParseText takes the text itself. A failure must return false and name the file on stderr.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/RecordingDevice.h"
#include "text/KeyMap.h"

namespace vt {
namespace {

// Binary mode writes the bytes as given, so the CR LF endings and a missing last LF reach the
// parser unchanged. A leaf used again is overwritten.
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
  // The blank's line starts with the glyph itself: after that first space come x 8, y 0 and width
  // 4.
  EXPECT_EQ(map.origins[' '][0], 8.0 / 256);
  EXPECT_EQ(map.widths[' '], 4.0 / 256);
  // Byte 0xC4 is negative where char is signed, so it has to index as the unsigned 196.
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
  // 32 / 32 would be 1, stored as 0.999; 31.5 / 32 = 0.984375 below is kept as it is.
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
  // On a case-sensitive file system this name opens only if Parse resolves separator and case
  // itself.
  EXPECT_TRUE(map.Parse(written.c_str()));
  EXPECT_EQ(map.widths['A'], 8.0 / 64);
}

TEST(KeyMap, MissingFileFails) {
  KeyMap map;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(map.Parse("no/such/keymap.txt"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no/such/keymap.txt"), std::string::npos);
}

}  // namespace
}  // namespace vt
