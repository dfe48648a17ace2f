// The options render and bench share (script, size, depth, range, frame rate, rasteriser
// threads) and their parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceKind.h"

namespace vt::tool {

struct ShowOptions {
  std::string scriptFile;  // empty: the built-in script
  uint32_t width = 1024;
  uint32_t height = 768;
  uint32_t bitsPerPixel = 32;  // 32 or 16
  std::optional<double> from;  // ticks; default 0
  std::optional<double> to;    // ticks, excluded; default the script's exit time
  int32_t fps = 60;
  int32_t threads = 0;  // rasteriser threads; 0: every hardware thread
  DeviceKind device = DeviceKind::Software;
};

// Takes the shared options out of `args` ("--name value" or "--name=value"), leaving the rest
// in order. False with `error` set when a value is missing or malformed.
bool TakeShowOptions(std::vector<std::string>& args, ShowOptions& options, std::string& error);

// Takes "--name value" / "--name=value" out of `args`; false when absent; `error` when the
// value is missing.
bool TakeValue(std::vector<std::string>& args, const std::string& name, std::string& value, std::string& error);
// Takes a "--name" switch; true when it was there.
bool TakeFlag(std::vector<std::string>& args, const std::string& name);

}  // namespace vt::tool
