/*
 * Parses the options by removing recognised words from the argument list, so whatever remains is
 * left to the caller. TakeShowOptions goes through the options in a fixed order, pulling each
 * one's text out with TakeValue and range-checking it with the number parsers before storing it.
 * An option that is absent leaves its field as it was. The first bad value ends the parse, with
 * earlier options already stored and removed from the list.
 */
#include "tools/render/ShowOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "device/GraphicsDevice.h"

namespace vt::tool {
namespace {

// The end pointer must reach the terminator, so "12abc" fails; errno catches overflow such as
// "1e999", and isfinite refuses the "inf" and "nan" that strtod accepts.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Base 10 only: "0x10" stops at the x and is refused. The output is written even when the result
// is false.
bool ParseInt(const std::string& text, long lo, long hi, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= lo && value <= hi;
}

}  // namespace

// False means either absent or lacking its value, so callers must look at the error to tell the
// two apart. Only the first occurrence is taken; a repeat stays in the list.
bool TakeValue(std::vector<std::string>& args, const std::string& name, std::string& value, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[i + 1];
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
      return true;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (args[i].rfind(name + "=", 0) == 0) {
      value = args[i].substr(name.size() + 1);
      args.erase(args.begin() + long(i));
      return true;
    }
  }
  return false;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      args.erase(args.begin() + long(i));
      return true;
    }
  }
  return false;
}

bool TakeShowOptions(std::vector<std::string>& args, ShowOptions& options, std::string& error) {
  std::string value;
  // The error doubles as the failure signal after each TakeValue, so old text left in it would
  // fail a good command line.
  error.clear();
  if (TakeValue(args, "--script", value, error)) options.scriptFile = value;
  if (!error.empty()) return false;
  if (TakeValue(args, "--size", value, error)) {
    // "640x480" splits at index 3 into 640 and 480; in "640x480x2" the second part stops at its x
    // and is refused.
    size_t x = value.find_first_of("xX");
    long w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(value.substr(0, x), 16, kMaxSurfaceSide, w) ||
        !ParseInt(value.substr(x + 1), 16, kMaxSurfaceSide, h)) {
      error = "--size wants WIDTHxHEIGHT, each 16 to " + std::to_string(kMaxSurfaceSide) + " (got '" + value + "')";
      return false;
    }
    options.width = uint32_t(w);
    options.height = uint32_t(h);
  }
  if (!error.empty()) return false;
  if (TakeValue(args, "--bpp", value, error)) {
    long bpp = 0;
    if (!ParseInt(value, 16, 32, bpp) || (bpp != 16 && bpp != 32)) {
      error = "--bpp wants 16 or 32 (got '" + value + "')";
      return false;
    }
    options.bitsPerPixel = uint32_t(bpp);
  }
  if (!error.empty()) return false;
  for (const char* name : {"--from", "--to"}) {
    if (TakeValue(args, name, value, error)) {
      double tick = 0;
      if (!ParseNumber(value, tick)) {
        error = std::string(name) + " wants a tick number (got '" + value + "')";
        return false;
      }
      (std::string(name) == "--from" ? options.from : options.to) = tick;
    }
    if (!error.empty()) return false;
  }
  if (TakeValue(args, "--fps", value, error)) {
    long fps = 0;
    if (!ParseInt(value, 1, 1000, fps)) {
      error = "--fps wants a whole number from 1 to 1000 (got '" + value + "')";
      return false;
    }
    options.fps = int32_t(fps);
  }
  if (!error.empty()) return false;
  if (TakeValue(args, "--threads", value, error)) {
    long threads = 0;
    if (!ParseInt(value, 1, 64, threads)) {
      error = "--threads wants a whole number from 1 to 64 (got '" + value + "')";
      return false;
    }
    options.threads = int32_t(threads);
  }
  if (!error.empty()) return false;
  // An absent option skips the parser and keeps the current device.
  if (TakeValue(args, "--device", value, error) && !ParseDeviceKind(value, options.device)) {
    error = "--device wants software or gl (got '" + value + "')";
    return false;
  }
  if (!error.empty()) return false;
  // Checked only when both ends are given; equal ticks are refused because the end is excluded,
  // leaving an empty range.
  if (options.from && options.to && !(*options.to > *options.from)) {
    error = "--to must lie after --from";
    return false;
  }
  return true;
}

}  // namespace vt::tool
