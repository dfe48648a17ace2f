// Key-map parsing and glyph-by-glyph string drawing. The parser never reads past the text's
// terminating zero: a header or glyph line cut short is reported, not guessed at.
#include "text/KeyMap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileOpen.h"
#include "platform/ProblemReport.h"

namespace vt {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// Whitespace that does not end a line.
bool IsBlank(char c) { return c != '\n' && IsSpace(c); }

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

bool ReadWord(const char*& p) {
  p = SkipSpace(p);
  if (*p == '\0') return false;
  while (*p != '\0' && !IsSpace(*p)) ++p;
  return true;
}

bool ReadInt(const char*& p, int32_t& value) {
  p = SkipSpace(p);
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  value = int32_t(v);
  p = end;
  return true;
}

bool ReadReal(const char*& p, double& value) {
  p = SkipSpace(p);
  char* end = nullptr;
  value = std::strtod(p, &end);
  if (end == p) return false;
  p = end;
  return true;
}

// A real number on the current line: never crosses an LF.
bool ReadRealOnLine(const char*& p, double& value) {
  while (IsBlank(*p)) ++p;
  if (*p == '\0' || *p == '\n') return false;
  char* end = nullptr;
  value = std::strtod(p, &end);
  if (end == p) return false;
  p = end;
  return true;
}

int LineNumber(const char* text, const char* at) {
  int line = 1;
  for (const char* p = text; p < at; ++p) line += *p == '\n';
  return line;
}

}  // namespace

std::vector<std::string> KeyMapWords(const char* text, size_t count) {
  std::vector<std::string> words;
  const char* p = text;
  while (words.size() < count) {
    const char* start = SkipSpace(p);
    if (!ReadWord(p)) break;
    words.emplace_back(start, size_t(p - start));
  }
  return words;
}

bool KeyMap::Parse(const char* fileName) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(fileName, bytes, reason)) {
    ReportProblem(fileName, "cannot load key map: %s", reason.c_str());
    return false;
  }
  contents.assign(bytes.begin(), bytes.end());
  contents.push_back('\0');
  return ParseText(contents.data(), fileName);
}

bool KeyMap::ParseText(const char* text, const char* source) {
  const char* p = text;
  int32_t width = 0, height = 0;
  double glyphPixels = 0.0;
  if (!ReadWord(p) || !ReadInt(p, width) || !ReadWord(p) || !ReadInt(p, height) || !ReadWord(p) ||
      !ReadReal(p, glyphPixels)) {
    ReportProblem(source, "not a key map (header must give atlas width, atlas height and glyph height)");
    return false;
  }
  if (width <= 0 || height <= 0 || !(glyphPixels > 0.0)) {
    ReportProblem(source, "key map atlas size %d x %d or glyph height %g is not positive", width, height, glyphPixels);
    return false;
  }
  atlasWidth = width;
  atlasHeight = height;
  glyphHeight = glyphPixels / atlasHeight;
  if (glyphHeight == 1.0) glyphHeight = 0.999;

  // The header's skip passes over any blank, so the first glyph can never be the space.
  p = SkipSpace(p);
  while (*p != '\0') {
    if (*SkipSpace(p) == '\0') break;  // trailing blank lines end the file
    const char* line = p;
    auto c = static_cast<unsigned char>(*p++);
    double x = 0.0, y = 0.0, w = 0.0;
    if (!ReadRealOnLine(p, x) || !ReadRealOnLine(p, y) || !ReadRealOnLine(p, w)) {
      ReportProblem(source, "line %d: glyph line needs the glyph and three numbers (x, y, width)",
                    LineNumber(text, line));
      return false;
    }
    origins[c][0] = x / atlasWidth;
    origins[c][1] = y / atlasHeight;
    widths[c] = w / atlasWidth;
    while (*p != '\0' && *p != '\n') ++p;
    if (*p == '\n') ++p;
  }
  return true;
}

}  // namespace vt
