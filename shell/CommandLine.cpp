/*
 * Turns the program's arguments into settings, or into a request for the help or version text. The
 * arguments are joined with single blanks into one line, and a cursor then takes values from it in
 * a fixed order. The first failed conversion ends the read, so the settings not yet reached keep
 * the values they were constructed with. The texts to print are also made here, but printing is
 * left to the caller.
 */
#include "shell/CommandLine.h"

#include <strings.h>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "platform/Version.h"

namespace vt {
namespace {

// A cursor over the line with the two conversions the format uses.
class LineScanner {
 public:
  // Keeps a reference, so the string must outlive the scanner.
  explicit LineScanner(const std::string& text) : text_(text) {}

  bool ReadWord(std::string& out) {
    SkipSpace();
    size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == start) return false;
    // Only 255 characters are kept, but the cursor has passed the whole word, so its tail is not
    // taken for the next value.
    out = text_.substr(start, std::min<size_t>(pos_ - start, 255));
    return true;
  }

  // Optional sign and decimal digits; values beyond 32 bits saturate.
  bool ReadInt(int32_t& out) {
    SkipSpace();
    size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
    size_t digitsStart = p;
    long long value = 0;
    while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p]))) {
      // Digits stop adding up once the value exceeds INT_MAX, so `value` cannot overflow however
      // long the number is: 99999999999 stops at 9999999999 and is clamped below.
      if (value <= INT_MAX) value = value * 10 + (text_[p] - '0');
      ++p;
    }
    if (p == digitsStart) return false;
    if (negative) value = -value;
    out = static_cast<int32_t>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
    // The cursor moves only on success. A failed read leaves it at the offending word, which
    // ParseSettings then quotes. With "12ab" it stops at "ab", which the next read gets.
    pos_ = p;
    return true;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

Settings ParseSettings(const std::string& line, std::string* warning) {
  Settings s;
  LineScanner scan(line);
  // Each conversion runs only if every earlier one succeeded.
  const char* failed = nullptr;
  if (scan.ReadWord(s.scriptName)) {
    if (!scan.ReadInt(s.width)) {
      failed = "width";
    } else if (!scan.ReadInt(s.height)) {
      failed = "height";
    } else if (!scan.ReadInt(s.bitsPerPixel)) {
      failed = "bits per pixel";
    } else if (scan.ReadWord(s.modeWord) && !scan.ReadInt(s.startOffset)) {
      failed = "start offset";
    }
  }
  std::string rest;
  // A line that simply ends early has no word left here, so "demo 800" gives no warning while
  // "demo 800 abc" names the height and 'abc'.
  if (failed && warning && scan.ReadWord(rest))
    *warning = std::string("the ") + failed + " '" + rest +
               "' is not a number; it and the values after it keep their defaults";
  if (strcasecmp(s.modeWord.c_str(), "window") == 0) s.fullScreen = false;
  return s;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  // Options count only as the sole argument; beside others, "--help" is read as the script name.
  if (argc == 2) {
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
      result.action = CommandLineAction::ShowHelp;
      return result;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      result.action = CommandLineAction::ShowVersion;
      return result;
    }
  }
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  result.settings = ParseSettings(line, &result.warning);
  return result;
}

const char* UsageText() {
  return "usage: velturna [script width height bpp mode offset]\n"
         "  script   read and ignored: the show's script is built in\n"
         "  width    output width in pixels (default 1024)\n"
         "  height   output height in pixels (default 768)\n"
         "  bpp      full screen only: 32 for a 32-bit back buffer, anything else 16 (default 32)\n"
         "  mode     'window' (any case) for a window; anything else full screen\n"
         "  offset   start offset in ticks of 1/20 s (default 0)\n"
         "Values are positional: a later one can only be given with all earlier ones.\n"
         "Escape ends the show (exit code 0); the show's end exits with code 1.\n";
}

const char* VersionText() {
  // Static, so the returned pointer stays valid after the call.
  static const std::string text = std::string("velturna ") + VersionNumber() + "\n";
  return text.c_str();
}

}  // namespace vt
