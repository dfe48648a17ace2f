// fontconfig finds the file, FreeType renders. Line metrics come from the face's Windows
// ascent and descent when it has them, so a metric-compatible face lays out like the font
// it stands in for.
#include "text/GlyphRasterizer.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace vt {

namespace {

FT_Library Library(void* p) { return static_cast<FT_Library>(p); }
FT_Face Face(void* p) { return static_cast<FT_Face>(p); }

#ifdef __EMSCRIPTEN__
// A page has no font service: the site carries the files fontconfig matches natively for the
// show's face, one per style, whatever family is asked for.
bool MatchFont(const char*, bool bold, bool italic, std::string& path, int& index, bool& embolden) {
  // Bold italic gives /fonts/sans-bold-italic.ttf. Nothing is checked here: an absent file shows
  // up when FT_New_Face fails.
  path = std::string("/fonts/sans") + (bold ? "-bold" : "") + (italic ? "-italic" : "") + ".ttf";
  index = 0;
  embolden = false;
  return true;
}
#else
// The file and face index fontconfig matches for a family, style applied.
bool MatchFont(const char* family, bool bold, bool italic, std::string& path, int& index, bool& embolden) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must run before FcFontMatch: they apply the configured aliases and fill in
  // properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // This is the closest font rather than an exact one, so an unknown family normally still yields
  // a file.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found) {
    // The string belongs to match, so it is copied before match is destroyed.
    path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    FcBool synthetic = FcFalse;
    // Tells Measure and Draw to thicken the glyphs themselves, for a matched face that lacks a
    // real bold.
    embolden = FcPatternGetBool(match, FC_EMBOLDEN, 0, &synthetic) == FcResultMatch && synthetic;
  }
  FcPatternDestroy(match);
  return found;
}
#endif

}  // namespace

// The face belongs to the library, so it is closed first.
GlyphRasterizer::~GlyphRasterizer() {
  CloseFace();
  if (library_) FT_Done_FreeType(Library(library_));
}

void GlyphRasterizer::CloseFace() {
  if (face_) FT_Done_Face(Face(face_));
  face_ = nullptr;
}

bool GlyphRasterizer::Open(const char* family, bool bold, bool italic, int pixelHeight) {
  if (!library_) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    library_ = library;
  }
#ifndef __EMSCRIPTEN__
  if (!FcInit()) return false;
#endif
  if (OpenFace(family, bold, italic, pixelHeight)) return true;
  return OpenFace("sans-serif", bold, italic, pixelHeight);
}

// Closes the previous face before matching, so a failure leaves none open; the path and line
// metrics are replaced only once the new size is accepted.
bool GlyphRasterizer::OpenFace(const char* family, bool bold, bool italic, int pixelHeight) {
  CloseFace();
  std::string path;
  int index = 0;
  if (!MatchFont(family, bold, italic, path, index, embolden_)) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(library_), path.c_str(), index, &face) != 0) return false;
  face_ = face;
  // Width 0 means the same as the height; the height is held to at least one pixel.
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(pixelHeight, 1))) != 0) {
    CloseFace();
    return false;
  }
  facePath_ = path;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF. Without usable Windows metrics the
  // face's own scaled ones serve.
  if (os2 && os2->version != 0xFFFF && face->units_per_EM > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
    // Font units to pixels: with 2048 units per em at 32 pixels, an ascent of 1854 becomes 28.97,
    // stored as 29.
    double perUnit = double(face->size->metrics.y_ppem) / face->units_per_EM;
    ascent_ = int(std::lround(os2->usWinAscent * perUnit));
    descent_ = int(std::lround(os2->usWinDescent * perUnit));
  } else {
    // These are 26.6 fixed point, rounded up so that no part of a pixel is lost: 1857 (29.02
    // pixels) gives 30. The descender is negative below the baseline, hence the sign change.
    ascent_ = int((face->size->metrics.ascender + 63) >> 6);
    descent_ = int((-face->size->metrics.descender + 63) >> 6);
  }
  return true;
}

// The height is the same for every character; a character that cannot be loaded keeps width 0.
void GlyphRasterizer::Measure(unsigned char c, int& cx, int& cy) {
  cx = 0;
  cy = ascent_ + descent_;
  FT_Face face = Face(face_);
  if (!face || FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return;
  if (embolden_) FT_GlyphSlot_Embolden(face->glyph);
  // Rounds 26.6 to the nearest pixel: 608 (9.5) gives 10. Emboldening widens the advance, so it
  // comes first.
  cx = int((face->glyph->advance.x + 32) >> 6);
}

void GlyphRasterizer::Draw(unsigned char c, int x, int y, uint8_t* coverage, int width, int height, int pitch) {
  int cx = 0, cy = 0;
  Measure(c, cx, cy);
  for (int row = std::max(y, 0); row < std::min(y + cy, height); ++row)
    for (int col = std::max(x, 0); col < std::min(x + cx, width); ++col) coverage[row * pitch + col] = 0;

  // Measure may already have emboldened the loaded glyph; loading it afresh keeps the thickening
  // from being applied twice.
  FT_Face face = Face(face_);
  if (!face || FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return;
  if (embolden_) FT_GlyphSlot_Embolden(face->glyph);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  int left = x + face->glyph->bitmap_left;
  // The baseline lies ascent_ below the cell's top and bitmap_top counts upwards from it: y 10,
  // ascent 29 and bitmap_top 23 start the bitmap at row 16.
  int top = y + ascent_ - face->glyph->bitmap_top;
  for (int row = 0; row < int(bitmap.rows); ++row) {
    int ty = top + row;
    if (ty < 0 || ty >= height) continue;
    const uint8_t* source = bitmap.buffer + row * bitmap.pitch;
    for (int col = 0; col < int(bitmap.width); ++col) {
      int tx = left + col;
      if (tx < 0 || tx >= width) continue;
      uint8_t& target = coverage[ty * pitch + tx];
      // A glyph can overhang its cell, so the larger coverage wins and ink already there is not
      // erased.
      target = std::max(target, source[col]);
    }
  }
}

}  // namespace vt
