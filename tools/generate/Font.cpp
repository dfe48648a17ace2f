// The key-map font: an atlas picture of white glyphs on black and its key-map text.
//
// Scripts load the atlas as a picture and merge the same file as its alpha mask, so the
// glyphs' coverage becomes their opacity:
//     loadpic    font  data\font.jpg
//     loadalpha  font  data\font.jpg
//     loadkeymap sans  data\font.txt
//     setfont    sans  font
#include <cmath>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/generate/GenCommon.h"
#include "tools/generate/Generate.h"
#include "tools/generate/Image.h"

namespace vt::gen {

bool GenerateFont(const std::string& dir, GenerateStats& stats) {
  const int size = 512, cell = 48, pixelHeight = 36;
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face;
  std::string path = SansFontPath(true);
  if (path.empty() || FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "generate: font.jpg: no sans font found (fontconfig)\n");
    FT_Done_FreeType(lib);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, pixelHeight);
  int ascender = int(face->size->metrics.ascender >> 6);
  Image atlas(size, size);
  std::string map = "width " + std::to_string(size) + " height " + std::to_string(size) + " glyphheight " +
                    std::to_string(cell) + "\n";
  int x = 0, y = 0;
  // '!' first: the key-map reader skips whitespace after the header, so a leading blank would
  // be lost; the blank's own line comes last and starts with the blank itself.
  std::string order;
  for (int c = 33; c <= 126; ++c) order += char(c);
  order += ' ';
  for (char ch : order) {
    if (FT_Load_Char(face, (unsigned char)ch, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    int advance = int(std::lround(g->advance.x / 64.0)) + 2;
    if (x + advance > size) {
      x = 0;
      y += cell;
    }
    if (y + cell > size) break;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned c = 0; c < bm.width; ++c) {
        int px = x + 1 + g->bitmap_left + int(c), py = y + 6 + ascender - g->bitmap_top + int(r);
        if (px < 0 || py < 0 || px >= size || py >= size) continue;
        float v = bm.buffer[r * unsigned(bm.pitch) + c] / 255.f;
        Rgb& p = atlas.At(px, py);
        if (v > p.r) p = {v, v, v};
      }
    char line[64];
    std::snprintf(line, sizeof line, "%c %d %d %d\n", ch, x, y, advance);
    map += line;
    x += advance;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  std::vector<uint8_t> bytes = EncodeJpeg(atlas, 95, false);
  bool ok = WriteFileBytes(dir + "/font.jpg", bytes);
  stats.Add("font.jpg", bytes.size());
  ok = WriteFileText(dir + "/font.txt", map) && ok;
  stats.Add("font.txt", map.size());
  const std::string text = "velturna\r\nscene mesh light sound type\r\n";
  ok = WriteFileText(dir + "/credits.txt", text) && ok;
  stats.Add("credits.txt", text.size());
  return ok;
}

}  // namespace vt::gen
