// The tool's own command line: help on stdout with success, mistakes on stderr with 2.
#include <gtest/gtest.h>

#include "tests/tools/ToolRunner.h"

namespace vt::test {
namespace {

TEST(ToolCommandLine, HelpAndMistakes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* stdoutHas;  // nullptr: stdout empty
    const char* stderrHas;  // nullptr: stderr empty
  };
  const Case cases[] = {
      {{"--help"}, 0, "velturna-tool render", nullptr},
      {{"-h"}, 0, "velturna-tool generate OUTDIR", nullptr},
      {{"render", "--help"}, 0, "--out DIR/|FILE.mp4", nullptr},
      {{"bench", "--size", "64x48", "-h"}, 0, "[--repeat N]", nullptr},
      {{"inspect", "--help"}, 0, "FILE.lwo|FILE.lws", nullptr},
      {{"generate", "--help"}, 0, "--music-seconds", nullptr},
      {{}, 2, nullptr, "usage: velturna-tool"},
      {{"frobnicate"}, 2, nullptr, "unknown command 'frobnicate'"},
      {{"play", "--help"}, 0, "Page Up/Down", nullptr},
      {{"play", "--fps", "30"}, 2, nullptr, "play takes no --to or --fps"},
      {{"play", "--device", "vulkan"}, 2, nullptr, "--device wants software or gl"},
      {{"render"}, 2, nullptr, "--out is required"},
      {{"bench", "--fps", "fast"}, 2, nullptr, "--fps"},
  };
  ToolScratch tool;
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(tool.Run(c.args), c.code) << line;
    if (c.stdoutHas)
      EXPECT_NE(tool.out.find(c.stdoutHas), std::string::npos) << line << "\n" << tool.out;
    else
      EXPECT_EQ(tool.out, "") << line;
    if (c.stderrHas)
      EXPECT_NE(tool.err.find(c.stderrHas), std::string::npos) << line << "\n" << tool.err;
    else
      EXPECT_EQ(tool.err, "") << line;
  }
}

}  // namespace
}  // namespace vt::test
