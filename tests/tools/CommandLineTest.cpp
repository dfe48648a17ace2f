// The tool's own command line: help on stdout with success, mistakes on stderr with 2.
#include <gtest/gtest.h>

#include <algorithm>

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
      {{"--version"}, 0, "velturna-tool ", nullptr},
      {{"render", "--out", "x/", "--data"}, 2, nullptr, "--data: needs a folder"},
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

// --data (either spelling) or VELTURNA_DATA names the folder the script's names are found in,
// from any working folder; without them a missing file's line names every folder searched.
TEST(ToolCommandLine, DataFolder) {
  ToolScratch tool;
  const std::filesystem::path show = tool.path / "show";
  std::filesystem::create_directories(show / "Data");
  WriteFile(show / "Data/Notes.txt", "loadpic\tpic\t\t\tdata\\pic.jpg\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string environment;
    int code;
  };
  const Case cases[] = {
      {{"inspect", "--script", "data\\notes.txt", "--data", show.string()}, "", 0},
      {{"inspect", "--data=" + show.string(), "--script", "data\\notes.txt"}, "", 0},
      {{"inspect", "--script", "data\\notes.txt"}, "VELTURNA_DATA=" + Quote(show.string()), 0},
      {{"inspect", "--script", "data\\notes.txt", "--data", "nowhere"}, "VELTURNA_DATA=" + Quote(show.string()), 1},
  };
  for (const Case& c : cases) {
    std::string line = c.environment;
    for (const std::string& a : c.args) line += " " + a;
    EXPECT_EQ(tool.Run(c.args, c.environment), c.code) << line << "\n" << tool.err;
    if (c.code == 0) {
      EXPECT_NE(tool.out.find("loadpic"), std::string::npos) << line << "\n" << tool.out;
    }
  }
  // The last case: one line, --data first, then the working folder and the rest.
  EXPECT_NE(tool.err.find("data\\notes.txt: not found in nowhere, " + tool.path.string() + " (the working folder), "),
            std::string::npos)
      << tool.err;
  EXPECT_NE(tool.err.find("/usr/share/velturna\n"), std::string::npos) << tool.err;
  EXPECT_EQ(std::count(tool.err.begin(), tool.err.end(), '\n'), 1) << tool.err;
}

}  // namespace
}  // namespace vt::test
