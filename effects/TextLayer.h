// Drawing a text with a key map's glyphs.
#pragma once

#include "text/KeyMap.h"

namespace vt {

// x: fraction of the output width; y, size: fractions of the output height. Glyphs left of the
// screen are skipped but keep their advance; the text stops at the first glyph starting right of
// it. Nothing is drawn before `setfont` gave the map an atlas.
void DrawKeyMapString(const KeyMap& map, double x, double y, double size, double alpha, const char* text);

}  // namespace vt
