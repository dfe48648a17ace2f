// A bitmap font for the show's texts: glyph positions from a key-map file, glyph images from a
// picture (the atlas). Every value in the tables is a fraction of the atlas size.
//
// Key-map file: a header of six whitespace-separated tokens "label width label height label
// glyphHeight" (pixels), then one line per glyph: the glyph byte itself, then x, y and width of
// the glyph in the atlas, in pixels, then anything up to the LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/NamedList.h"

namespace vt {

class Picture;

class KeyMap : public ListItem {
 public:
  const char* Name() const override { return name; }

  // Reads and parses the file. False, with one line on stderr naming the file, when it cannot
  // be opened or is malformed (missing header, glyph line with fewer than three numbers).
  bool Parse(const char* fileName);
  // Parses text already in memory; `source` names it in messages.
  bool ParseText(const char* text, const char* source);

  std::vector<char> contents;   // the file text, zero-terminated
  double origins[256][2] = {};  // (u, v) of each glyph's top-left corner
  double widths[256] = {};
  double glyphHeight = 0.0;
  Picture* atlas = nullptr;  // set by `setfont`; effects/TextLayer.h draws with it
  int32_t atlasWidth = 0;
  int32_t atlasHeight = 0;
  char name[256] = {};
};

// The first `count` whitespace-separated words of a zero-terminated key-map text (fewer when it
// ends first), split as the parser splits the header.
std::vector<std::string> KeyMapWords(const char* text, size_t count);

}  // namespace vt
