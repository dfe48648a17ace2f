// The player's command line: "script width height bpp mode offset", positional, read the way
// "%s %d %d %d %s %d" reads one string, so a value that is not a number stops the read there and
// it and every later value keep their defaults.
#pragma once

#include <cstdint>
#include <string>

namespace vt {

struct Settings {
  std::string scriptName;  // read and handed to start-up, which ignores it
  int32_t width = 1024;
  int32_t height = 768;
  int32_t bitsPerPixel = 32;
  std::string modeWord;
  int32_t startOffset = 0;
  bool fullScreen = true;  // false only for the mode word "window", in any case
};

enum class CommandLineAction { Play, ShowHelp, ShowVersion };

struct CommandLine {
  CommandLineAction action = CommandLineAction::Play;
  Settings settings;
  // Set when a value that should be a number is not: it and every later value keep their
  // defaults, and the player says so in one line.
  std::string warning;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
// The same, from the single string the old entry point received. `warning` (optional) receives
// one line naming the first value that is not a number.
Settings ParseSettings(const std::string& line, std::string* warning = nullptr);

const char* UsageText();
const char* VersionText();

}  // namespace vt
