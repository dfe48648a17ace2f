/*
 * Builds each problem line as one string, writes it to stderr in a single call and then passes it
 * to the listener, if one is set. The printf-style ReportProblem formats its text and hands over
 * to the string form, which runs subject and problem through Printable. Printable asks Utf8Length
 * which bytes outside printable ASCII may stand unchanged.
 */
#include "platform/ProblemReport.h"

#include <cstdarg>
#include <cstdio>

namespace vt {
namespace {

const char* g_program = "velturna";
ProblemListener g_problemListener = nullptr;

// Length of the well-formed UTF-8 sequence starting at text[i] (2 to 4), or 0.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms,
  // and leads above 0xF4 lie past U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points past U+10FFFF.
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90))
    return 0;
  return length;
}

}  // namespace

void SetProgramName(const char* name) { g_program = name; }

const char* ProgramName() { return g_program; }

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
    } else if (size_t length = Utf8Length(text, i)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      // Exactly `\xNN` and its terminating zero. One byte is consumed, so a broken sequence is
      // examined again from its next byte.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
      ++i;
    }
  }
  return out;
}

void ReportProblem(const char* subject, const std::string& problem) {
  // An empty subject (a script line with its file name missing) still shows where it would be.
  std::string line =
      std::string(g_program) + ": " + (*subject ? Printable(subject) : "''") + ": " + Printable(problem) + "\n";
  std::fputs(line.c_str(), stderr);
  if (g_problemListener) {
    line.pop_back();
    g_problemListener(line);
  }
}

ProblemListener SetProblemListener(ProblemListener listener) {
  ProblemListener previous = g_problemListener;
  g_problemListener = listener;
  return previous;
}

void ReportProblem(const char* subject, const char* format, ...) {
  char problem[1024];
  va_list arguments;
  va_start(arguments, format);
  // Cuts the text at 1023 bytes; a character split there is shown as \xNN.
  std::vsnprintf(problem, sizeof problem, format, arguments);
  va_end(arguments);
  ReportProblem(subject, std::string(problem));
}

}  // namespace vt
