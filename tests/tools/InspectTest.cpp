// velturna-tool inspect: scripts with their load commands, event times after timeadd and
// repeat, and warnings; key maps with their header and glyph table.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/ToolRunner.h"

namespace vt::test {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(InspectTest, ScriptShowsLoadsEventsAndWarnings) {
  ToolScratch tool;
  WriteFile(tool.path / "there.jpg", "x");
  WriteFile(tool.path / "show.txt",
            "// a comment\r\n"
            "loadpic\tpic\tthere.jpg\r\n"
            "loadalpha\tnobody\tthere.jpg\r\n"
            "loadscene\tsc\tdata\\gone.lws\r\n"
            "createpic\tbuf extra words\r\n"
            "timeadd\t100\r\n"
            "playscene\tsc\t0\t0.5\t3\r\n"
            "repeat\t2\t50\r\n"
            "fadeto\t0xff8000\t10\t20\t0.5\r\n"
            "endrepeat\r\n"
            "showpic\tmissing\t0\t10\t0.5 0.5 1 1 1\r\n"
            "showtext\t\"Hi \\there\"\tfont\t0\t10\t0.1 0.1 0.05 1\r\n"
            "exit\t900\r\n");
  ASSERT_EQ(tool.Run({"inspect", "show.txt"}), 0) << tool.err;
  const std::string& j = tool.out;
  EXPECT_TRUE(Has(j, "\"kind\": \"script\"")) << j;
  EXPECT_TRUE(Has(j, "{\"line\": 2, \"command\": \"loadpic\", \"name\": \"pic\", \"file\": \"there.jpg\"}")) << j;
  EXPECT_TRUE(Has(j, "\"file\": \"data\\\\gone.lws\"")) << j;
  EXPECT_TRUE(Has(j, "{\"line\": 5, \"command\": \"createpic\", \"name\": \"buf\"}")) << j;
  // timeadd shifts every later time, the exit included; repeat runs the block three times.
  EXPECT_TRUE(Has(j, "{\"scene\": \"sc\", \"start\": 100, \"speed\": 0.5, \"offset\": 3}")) << j;
  EXPECT_TRUE(Has(j, "\"start\": 110, \"end\": 120")) << j;
  EXPECT_TRUE(Has(j, "\"start\": 160, \"end\": 170")) << j;
  EXPECT_TRUE(Has(j, "\"start\": 210, \"end\": 220")) << j;
  EXPECT_FALSE(Has(j, "\"start\": 260")) << j;
  EXPECT_TRUE(Has(j, "\"colour\": \"0xff8000\"")) << j;
  EXPECT_TRUE(Has(j, "\"exitTime\": 1000")) << j;
  EXPECT_TRUE(Has(j, "\"text\": \"Hi \\\\there\"")) << j;
  // Warnings: names nothing makes and files that are not there; the existing file is quiet.
  EXPECT_TRUE(Has(j, "loadalpha: no picture named 'nobody'")) << j;
  EXPECT_TRUE(Has(j, "file 'data\\\\gone.lws' not found")) << j;
  EXPECT_FALSE(Has(j, "file 'there.jpg' not found")) << j;
  EXPECT_TRUE(Has(j, "showpic: no picture named 'missing'")) << j;
  EXPECT_TRUE(Has(j, "showtext: no key map named 'font'")) << j;
  EXPECT_FALSE(Has(j, "playscene: no scene")) << j;
}

TEST(InspectTest, KeyMapShowsHeaderAndGlyphs) {
  ToolScratch tool;
  WriteFile(tool.path / "font.map", "width 256 height 128 glyph 32\nA 0 0 20\nB 20 0 18 extra\nz 100 32 12\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"inspect", "font.map"}, std::vector<std::string>{"inspect", "--keymap", "font.map"}}) {
    ASSERT_EQ(tool.Run(args), 0) << tool.err;
    const std::string& j = tool.out;
    EXPECT_TRUE(Has(j, "\"kind\": \"keymap\"")) << j;
    EXPECT_TRUE(Has(j, "{\"label\": \"width\", \"value\": \"256\"}")) << j;
    EXPECT_TRUE(Has(j, "\"atlasWidth\": 256")) << j;
    EXPECT_TRUE(Has(j, "\"atlasHeight\": 128")) << j;
    EXPECT_TRUE(Has(j, "\"glyphHeight\": 32")) << j;
    EXPECT_TRUE(Has(j, "{\"glyph\": \"B\", \"code\": 66, \"x\": 20, \"y\": 0, \"width\": 18}")) << j;
    EXPECT_TRUE(Has(j, "{\"glyph\": \"z\", \"code\": 122, \"x\": 100, \"y\": 32, \"width\": 12}")) << j;
  }
  // A broken key map is one line on stderr and a failure.
  WriteFile(tool.path / "broken.map", "width 256 height 128 glyph 32\nA 0\n");
  EXPECT_EQ(tool.Run({"inspect", "--keymap", "broken.map"}), 1);
  EXPECT_TRUE(Has(tool.err, "broken.map")) << tool.err;
  EXPECT_EQ(tool.Run({"inspect", "nothing.txt"}), 1);
  EXPECT_TRUE(Has(tool.err, "nothing.txt")) << tool.err;
}

}  // namespace
}  // namespace vt::test
