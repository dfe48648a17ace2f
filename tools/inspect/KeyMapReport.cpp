// The key-map report: the header's labels and values and the glyph table in pixels, as the
// player's own parser read them. Glyphs the file does not place (all zero) are left out.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "text/KeyMap.h"
#include "tools/inspect/Json.h"
#include "tools/inspect/TextInspect.h"

namespace vt::tool {
namespace {

// The whole word has to be used up by strtod: "12" passes, "12px" stops at the p and fails. An
// empty word is refused as well.
bool IsNumber(const std::string& word) {
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  return !word.empty() && end != word.c_str() && *end == '\0';
}

}  // namespace

// The first six words must alternate label and number: "a 1 b 2 c 3" passes, while "a 1 b c 2 3"
// fails at its fourth word, which should be a number.
bool LooksLikeKeyMap(const std::string& text) {
  std::vector<std::string> words = KeyMapWords(text.c_str(), 6);
  if (words.size() < 6) return false;
  for (size_t i = 0; i < 6; ++i)
    if (IsNumber(words[i]) != (i % 2 == 1)) return false;
  return true;
}

// Leaves `json` untouched when the parser refuses the file.
bool InspectKeyMap(const std::string& file, std::string& json) {
  KeyMap map;
  if (!map.Parse(file.c_str())) return false;
  std::vector<std::string> header = KeyMapWords(map.contents.data(), 6);
  std::ostringstream out;
  out << "{\n  \"file\": " << JsonString(file) << ",\n  \"kind\": \"keymap\",\n  \"header\": [";
  // Steps by pairs and stops before a label that has no value after it.
  for (size_t i = 0; i + 1 < header.size(); i += 2)
    out << (i ? ", " : "") << "{\"label\": " << JsonString(header[i]) << ", \"value\": " << JsonString(header[i + 1])
        << "}";
  out << "],\n  \"atlasWidth\": " << map.atlasWidth << ",\n  \"atlasHeight\": " << map.atlasHeight
      << ",\n  \"glyphHeight\": " << JsonNumber(map.glyphHeight * map.atlasHeight)
      << ",\n  \"glyphHeightFraction\": " << JsonNumber(map.glyphHeight) << ",\n  \"glyphs\": [";
  bool first = true;
  for (int c = 0; c < 256; ++c) {
    // All three must be zero: a glyph in the top left corner has origin 0, 0 but a width, and is
    // kept.
    if (map.origins[c][0] == 0 && map.origins[c][1] == 0 && map.widths[c] == 0) continue;
    std::string glyph(1, char(c));
    out << (first ? "\n    " : ",\n    ") << "{\"glyph\": " << JsonString(glyph) << ", \"code\": " << c
        << ", \"x\": " << JsonNumber(map.origins[c][0] * map.atlasWidth)
        << ", \"y\": " << JsonNumber(map.origins[c][1] * map.atlasHeight)
        << ", \"width\": " << JsonNumber(map.widths[c] * map.atlasWidth) << "}";
    first = false;
  }
  out << (first ? "]\n}\n" : "\n  ]\n}\n");
  json = out.str();
  return true;
}

}  // namespace vt::tool
