// velturna-tool inspect: scripts with their load commands, event times after timeadd and
// repeat, and warnings; key maps with their header and glyph table; objects and scenes as the
// LightWave readers understood them.
#include <gtest/gtest.h>

#include <string>

#include "tests/scene/LightWaveFixtures.h"
#include "tests/tools/ToolRunner.h"

namespace vt::test {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(InspectTest, ScriptShowsLoadsEventsAndWarnings) {
  ToolScratch tool;
  // One byte that is no picture will do: what matters here is that the name is found.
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
  // Success even though names and files are missing: those are warnings within the report, not
  // failures.
  ASSERT_EQ(tool.Run({"inspect", "show.txt"}), 0) << tool.err;
  const std::string& j = tool.out;
  EXPECT_TRUE(Has(j, "\"kind\": \"script\"")) << j;
  EXPECT_TRUE(Has(j, "{\"line\": 2, \"command\": \"loadpic\", \"name\": \"pic\", \"file\": \"there.jpg\"}")) << j;
  // Four backslashes here are two in the output, which is JSON's escape for the single one in the
  // script.
  EXPECT_TRUE(Has(j, "\"file\": \"data\\\\gone.lws\"")) << j;
  EXPECT_TRUE(Has(j, "{\"line\": 5, \"command\": \"createpic\", \"name\": \"buf\"}")) << j;
  // timeadd shifts every later time, the exit included; repeat runs the block three times.
  EXPECT_TRUE(Has(j, "{\"scene\": \"sc\", \"start\": 100, \"speed\": 0.5, \"offset\": 3}")) << j;
  // timeadd 100 puts the fade at 110 to 120, and the two repeats move it on by 50 each, to 160 and
  // 210. A further pass would start at 260, which must not appear.
  EXPECT_TRUE(Has(j, "\"start\": 110, \"end\": 120")) << j;
  EXPECT_TRUE(Has(j, "\"start\": 160, \"end\": 170")) << j;
  EXPECT_TRUE(Has(j, "\"start\": 210, \"end\": 220")) << j;
  EXPECT_FALSE(Has(j, "\"start\": 260")) << j;
  EXPECT_TRUE(Has(j, "\"colour\": \"0xff8000\"")) << j;
  EXPECT_TRUE(Has(j, "\"exitTime\": 1000")) << j;
  // The script has a backslash followed by t, which must stay two characters and not become a tab.
  EXPECT_TRUE(Has(j, "\"text\": \"Hi \\\\there\"")) << j;
  // Warnings: names nothing makes and files that are not there; the existing file is quiet.
  EXPECT_TRUE(Has(j, "loadalpha: no picture named 'nobody'")) << j;
  EXPECT_TRUE(Has(j, "file 'data\\\\gone.lws' not found")) << j;
  EXPECT_FALSE(Has(j, "file 'there.jpg' not found")) << j;
  EXPECT_TRUE(Has(j, "showpic: no picture named 'missing'")) << j;
  EXPECT_TRUE(Has(j, "showtext: no key map named 'font'")) << j;
  // loadscene declares sc although its file is missing, so the gap is reported as a missing file
  // and not also as an unknown name.
  EXPECT_FALSE(Has(j, "playscene: no scene")) << j;
}

TEST(InspectTest, KeyMapShowsHeaderAndGlyphs) {
  ToolScratch tool;
  WriteFile(tool.path / "font.map", "width 256 height 128 glyph 32\nA 0 0 20\nB 20 0 18 extra\nz 100 32 12\n");
  // Without the option inspect must work out by itself that this is a key map, and both calls must
  // give the same figures.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"inspect", "font.map"}, std::vector<std::string>{"inspect", "--keymap", "font.map"}}) {
    ASSERT_EQ(tool.Run(args), 0) << tool.err;
    const std::string& j = tool.out;
    EXPECT_TRUE(Has(j, "\"kind\": \"keymap\"")) << j;
    EXPECT_TRUE(Has(j, "{\"label\": \"width\", \"value\": \"256\"}")) << j;
    EXPECT_TRUE(Has(j, "\"atlasWidth\": 256")) << j;
    EXPECT_TRUE(Has(j, "\"atlasHeight\": 128")) << j;
    // Pixels as in the text, not the fraction 32 / 128 = 0.25 that KeyMap stores.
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

TEST(InspectTest, ObjectAndSceneShowWhatTheReadersUnderstood) {
  ToolScratch tool;
  Lwob object;
  // The last number of a polygon is its surface, counted from 1. The first polygon has four
  // corners and becomes the 2 triangles; the second has two and becomes the 1 edge. Colour 255,
  // 16, 1 is shown as #FF1001, and TRAN 51 as 51 / 255 = 0.2.
  object.Srfs({"Glow"})
      .Pnts({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})
      .Pols({{0, 1, 3, 2, 1}, {0, 1, 1}})
      .Surf("Glow", Lwob::Join({Lwob::Colr(255, 16, 1), Lwob::Word("FLAG", 6), Lwob::Word("TRAN", 51)}));
  const std::vector<uint8_t> bytes = object.Bytes();
  // Built from a range, so zero bytes in the binary object do not end the string early.
  WriteFile(tool.path / "glow.lwo", std::string(bytes.begin(), bytes.end()));
  // The report shows lengths a hundred times larger: LightRange 2 becomes 200 and FogMaxDist 40
  // becomes 4000. The light and camera motions have nine channels and no keys.
  WriteFile(tool.path / "show.lws",
            "LWSC\n1\nLastFrame 10\nLoadObject glow.lwo\nShowObject 8 7\nObjectMotion (unnamed)\n  9\n  1\n"
            "  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\nAmbientColor 0 0 0\nAmbIntensity 0\nAddLight\nLightMotion (unnamed)\n"
            "  9\n  0\nLightColor 255 255 255\nLgtIntensity 1\nLightFalloff 1\nLightRange 2\nLensFlare 1\n"
            "FlareIntensity 0.5\nShadowType 0\nShowCamera 1 7\nCameraMotion (unnamed)\n  9\n  0\nZoomFactor 3.2\n"
            "FogType 1\nFogMinDist 0\nFogMaxDist 40\nFogColor 0 0 255\n");

  EXPECT_EQ(tool.Run({"inspect", "glow.lwo"}), 0) << tool.err;
  for (const char* expected : {"\"kind\": \"object\"", "\"renderList\": \"additiveOutlineList\"", "\"points\": 4",
                               "\"triangles\": 2", "\"edges\": 1", "\"surfaceName\": \"Glow\"",
                               "\"colour\": \"#FF1001\"", "\"smoothing\": true", "\"transparency\": 0.2"})
    EXPECT_TRUE(Has(tool.out, expected)) << expected << "\n" << tool.out;

  // -C: the scene's object names resolve from that folder.
  EXPECT_EQ(tool.Run({"inspect", "-C", tool.path.string(), "show.lws"}), 0) << tool.err;
  // The comma after 3.2 pins the end of the number, so 3.25 would not pass.
  for (const char* expected :
       {"\"lastFrame\": 10", "\"fogDistance\": 4000", "\"fogColour\": \"#0000FF\"", "\"range\": 200",
        "\"flareSide\": 300", "\"flare\": \"lens flare\"", "\"zoomFactor\": 3.2,", "\"loaded\": true"})
    EXPECT_TRUE(Has(tool.out, expected)) << expected << "\n" << tool.out;

  // A scene that cannot be found fails by its exit code, yet the JSON report still goes to stdout
  // and carries the error, so the checks below read out and not err.
  EXPECT_NE(tool.Run({"inspect", "none.lws"}), 0);
  // A name that is nowhere says every folder it was looked for in.
  EXPECT_TRUE(Has(tool.out, "\"loaded\": false, \"error\": \"not found in ")) << tool.out;
  EXPECT_TRUE(Has(tool.out, "(the working folder)")) << tool.out;
}

}  // namespace
}  // namespace vt::test
