// velturna-tool bench: figures for a small fixture script, as text and as JSON, over repeated
// passes; the percentiles by the nearest-rank rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/PngWriter.h"
#include "tests/tools/ToolRunner.h"
#include "tools/bench/FrameStats.h"

namespace vt::test {
namespace {

// The nearest rank: the value at place ceil(p / 100 × n) of the sorted times, never one between
// two of them; frames per second from the total time.
TEST(BenchTest, PercentilesAreTheNearestRanks) {
  std::vector<double> hundredAndOne;
  for (int i = 101; i >= 1; --i) hundredAndOne.push_back(i);
  struct Case {
    const char* what;
    std::vector<double> ms;  // in drawing order
    double median, p90, p99, fps;
  } cases[] = {
      {"one frame", {7}, 7, 7, 7, 1000.0 / 7},
      {"three frames out of order", {30, 10, 20}, 20, 30, 30, 50},
      {"ten frames", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 5, 9, 10, 10 * 1000.0 / 55},
      {"a hundred and one frames", hundredAndOne, 51, 91, 100, 101 * 1000.0 / 5151},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t frames = int64_t(c.ms.size());
    tool::FrameStats s = tool::SummariseFrames(c.ms);
    EXPECT_EQ(s.frames, frames);
    EXPECT_EQ(s.medianMs, c.median);
    EXPECT_EQ(s.p90Ms, c.p90);
    EXPECT_EQ(s.p99Ms, c.p99);
    EXPECT_DOUBLE_EQ(s.fps, c.fps);
  }
  std::vector<double> none;
  tool::FrameStats empty = tool::SummariseFrames(none);
  EXPECT_EQ(empty.frames, 0);
  EXPECT_EQ(empty.fps, 0.0);
}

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
