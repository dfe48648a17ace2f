// velturna-tool bench: figures for a small fixture script, as text and as JSON, over repeated
// passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/PngWriter.h"
#include "tests/tools/ToolRunner.h"

namespace vt::test {
namespace {

TEST(BenchTest, PrintsFiguresPerMinuteAndMemoryPerPass) {
  ToolScratch tool;
  std::vector<uint32_t> pixels(16 * 16, 0xFF3060A0u);
  ASSERT_TRUE(WriteArgbPng(pixels.data(), 16 * 4, 16, 16, false, (tool.path / "p.png").string()));
  // Two minutes of the show (ticks 1,190 to 1,210) at one frame per tick.
  WriteFile(tool.path / "s.txt",
            "loadpic\tp\tp.png\r\nplayscene\tnone\t0\t1\t0\r\nshowpic\tp\t0\t5000\t0.5 0.5 1 1 1\r\nexit\t1210\r\n");
  ASSERT_EQ(tool.Run({"bench", "--script", "s.txt", "--size", "64x48", "--fps", "20", "--from", "1190", "--repeat", "2",
                      "--json"}),
            0)
      << tool.err;
  const std::string& j = tool.out;
  EXPECT_NE(j.find("\"overall\": {\"frames\": 40,"), std::string::npos) << j;
  EXPECT_NE(j.find("{\"minute\": 0, \"fromTick\": 0, \"toTick\": 1200, \"frames\": 20,"), std::string::npos) << j;
  EXPECT_NE(j.find("{\"minute\": 1, \"fromTick\": 1200, \"toTick\": 2400, \"frames\": 20,"), std::string::npos) << j;
  EXPECT_NE(j.find("{\"pass\": 2, \"frames\": 20,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"vmRssKiB\": "), std::string::npos) << j;
  EXPECT_NE(j.find("\"loadSeconds\": "), std::string::npos) << j;
  // Every frame's time: 40 numbers in the list.
  size_t list = j.find("\"frameMs\": [");
  ASSERT_NE(list, std::string::npos) << j;
  std::string frames = j.substr(list, j.find(']', list) - list);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), ','), 39) << frames;

  ASSERT_EQ(tool.Run({"bench", "--script", "s.txt", "--size", "64x48", "--fps", "20", "--from", "1190"}), 0)
      << tool.err;
  EXPECT_NE(tool.out.find("overall"), std::string::npos) << tool.out;
  EXPECT_NE(tool.out.find("minute 1"), std::string::npos) << tool.out;
  EXPECT_NE(tool.out.find("load phase"), std::string::npos) << tool.out;
  EXPECT_NE(tool.out.find("VmRSS"), std::string::npos) << tool.out;

  EXPECT_EQ(tool.Run({"bench", "--script", "s.txt", "--repeat", "0"}), 2);
  EXPECT_NE(tool.err.find("--repeat"), std::string::npos) << tool.err;
}

// The same fixture on the GL device, and a GL device that cannot start: one line, exit code 1.
TEST(BenchTest, DeviceChoice) {
  ToolScratch tool;
  std::vector<uint32_t> pixels(16 * 16, 0xFF3060A0u);
  ASSERT_TRUE(WriteArgbPng(pixels.data(), 16 * 4, 16, 16, false, (tool.path / "p.png").string()));
  WriteFile(tool.path / "s.txt", "loadpic\tp\tp.png\r\nshowpic\tp\t0\t5000\t0.5 0.5 1 1 1\r\nexit\t40\r\n");
  const std::vector<std::string> args = {"bench", "--script", "s.txt", "--size", "64x48", "--fps", "20", "--json"};
  // No GL vendor library at all: EGL has no display to give.
  ASSERT_EQ(tool.Run({args.begin(), args.end()}, "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"), 0) << tool.err;
  std::vector<std::string> gl = args;
  gl.insert(gl.end(), {"--device", "gl"});
  EXPECT_EQ(tool.Run(gl, "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"), 1);
  EXPECT_NE(tool.err.find("cannot start the GL device"), std::string::npos) << tool.err;
  EXPECT_EQ(std::count(tool.err.begin(), tool.err.end(), '\n'), 1) << tool.err;
  if (tool.Run(gl) == 0)
    EXPECT_NE(tool.out.find("\"overall\": {\"frames\": 40,"), std::string::npos) << tool.out;
  else
    EXPECT_NE(tool.err.find("cannot start the GL device"), std::string::npos) << tool.err;  // no GL here
  gl.back() = "vulkan";
  EXPECT_EQ(tool.Run(gl), 2);
  EXPECT_NE(tool.err.find("--device wants software or gl"), std::string::npos) << tool.err;
}

}  // namespace
}  // namespace vt::test
