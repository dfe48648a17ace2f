// The key-map report: the header's labels and values and the glyph table in pixels, as the
// player's own parser read them. Glyphs the file does not place (all zero) are left out.
#include <cctype>
#include <cstdio>
#include <sstream>

#include "text/KeyMap.h"
#include "tools/inspect/Json.h"
#include "tools/inspect/TextInspect.h"

namespace vt::tool {
namespace {

std::vector<std::string> FirstWords(const std::vector<char>& text, size_t count) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < count) {
    while (i < text.size() && text[i] != '\0' && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] == '\0') break;
    size_t start = i;
    while (i < text.size() && text[i] != '\0' && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    words.emplace_back(text.data() + start, i - start);
  }
  return words;
}

bool IsNumber(const std::string& word) {
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  return !word.empty() && end != word.c_str() && *end == '\0';
}

}  // namespace

bool LooksLikeKeyMap(const std::string& text) {
  std::vector<char> chars(text.begin(), text.end());
  std::vector<std::string> words = FirstWords(chars, 6);
  if (words.size() < 6) return false;
  for (size_t i = 0; i < 6; ++i)
    if (IsNumber(words[i]) != (i % 2 == 1)) return false;
  return true;
}

bool InspectKeyMap(const std::string& file, std::string& json) {
  KeyMap map;
  if (!map.Parse(file.c_str())) return false;
  std::vector<std::string> header = FirstWords(map.contents, 6);
  std::ostringstream out;
  out << "{\n  \"file\": " << JsonString(file) << ",\n  \"kind\": \"keymap\",\n  \"header\": [";
  for (size_t i = 0; i + 1 < header.size(); i += 2)
    out << (i ? ", " : "") << "{\"label\": " << JsonString(header[i]) << ", \"value\": " << JsonString(header[i + 1])
        << "}";
  out << "],\n  \"atlasWidth\": " << map.atlasWidth << ",\n  \"atlasHeight\": " << map.atlasHeight
      << ",\n  \"glyphHeight\": " << JsonNumber(map.glyphHeight * map.atlasHeight)
      << ",\n  \"glyphHeightFraction\": " << JsonNumber(map.glyphHeight) << ",\n  \"glyphs\": [";
  bool first = true;
  for (int c = 0; c < 256; ++c) {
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
