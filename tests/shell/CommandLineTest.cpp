/*
 * Checks how command-line text and argument arrays become player settings, which warning a bad
 * number leaves, and how the clock turns milliseconds into ticks. The parsing tests go through
 * ParseSettings for a whole line and ParseCommandLine for argc and argv; the clock test stands
 * apart and shares no state with them.
 */
#include <gtest/gtest.h>

#include "shell/CommandLine.h"
#include "shell/DemoClock.h"

namespace vt {
namespace {

// One command line and the settings it must give; the line's first word is the script name, so the
// numbers start at the second.
struct CommandLineCase {
  const char* line;
  int32_t width, height, bpp;
  bool fullScreen;
  int32_t offset;
};

TEST(CommandLine, PositionalValuesWithDefaults) {
  const CommandLineCase cases[] = {
      {"", 1024, 768, 32, true, 0},
      {"x 800 600 16 window 0", 800, 600, 16, false, 0},
      {"x 640 480 16 fullscreen 1200", 640, 480, 16, true, 1200},
      {"x 640 480 32 WINDOW 5", 640, 480, 32, false, 5},
      {"x 640 480 32 Window", 640, 480, 32, false, 0},
      // A non-number stops the read: it and every later value keep their defaults.
      {"x 800 abc 16 window 7", 800, 768, 32, true, 0},
      {"x wide 600", 1024, 768, 32, true, 0},
      {"x 800 600 16 window 12ab", 800, 600, 16, false, 12},
  };
  for (const auto& c : cases) {
    // Names the failing line in the output, as all cases share the same expectations.
    SCOPED_TRACE(c.line);
    Settings s = ParseSettings(c.line);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.bitsPerPixel, c.bpp);
    EXPECT_EQ(s.fullScreen, c.fullScreen);
    EXPECT_EQ(s.startOffset, c.offset);
  }
}

TEST(CommandLine, ANonNumberIsNamedInOneWarning) {
  std::string warning;
  ParseSettings("x 800 abc 16 window 7", &warning);
  EXPECT_EQ(warning, "the height 'abc' is not a number; it and the values after it keep their defaults");
  // Emptied between calls, so that text left by the previous one cannot pass for this one's.
  warning.clear();
  ParseSettings("x 800 600 16 window soon", &warning);
  EXPECT_EQ(warning, "the start offset 'soon' is not a number; it and the values after it keep their defaults");
  warning.clear();
  ParseSettings("x 800 600 16 window 5", &warning);
  ParseSettings("x 800", &warning);  // values left out are not an error
  EXPECT_EQ(warning, "");
}

TEST(CommandLine, HelpAndVersionOnlyAsTheSoleArgument) {
  const char* help[] = {"velturna", "--help"};
  EXPECT_EQ(ParseCommandLine(2, help).action, CommandLineAction::ShowHelp);
  const char* shortHelp[] = {"velturna", "-h"};
  EXPECT_EQ(ParseCommandLine(2, shortHelp).action, CommandLineAction::ShowHelp);
  const char* version[] = {"velturna", "--version"};
  EXPECT_EQ(ParseCommandLine(2, version).action, CommandLineAction::ShowVersion);
  // With a second argument, "--help" is taken as the script name and 640 as the width.
  const char* play[] = {"velturna", "--help", "640"};
  CommandLine cl = ParseCommandLine(3, play);
  EXPECT_EQ(cl.action, CommandLineAction::Play);
  EXPECT_EQ(cl.settings.scriptName, "--help");
  EXPECT_EQ(cl.settings.width, 640);
}

TEST(DemoClock, AdvancesByElapsedMillisecondsAcrossTheWrap) {
  DemoClock clock;
  clock.Start(1000);
  clock.Advance(1500);  // a 500 ms frame: 10 ticks
  EXPECT_DOUBLE_EQ(clock.ticks, 10.0);
  // A second Start moves the time base but keeps the ticks: 10 + 512 × 0.02 = 20.24. The unsigned
  // difference 0x100 − 0xFFFFFF00 is 0x200, or 512.
  clock.Start(0xFFFFFF00u);
  clock.Advance(0x00000100u);  // 512 ms across the 32-bit wrap
  EXPECT_DOUBLE_EQ(clock.ticks, 10.0 + 512 * 0.02);
}

}  // namespace
}  // namespace vt
