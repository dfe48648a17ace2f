// Turns single characters of a system font into 8-bit coverage, white on black: the one font
// service the atlas needs. fontconfig picks the face for a family name (any sans face when the
// family is missing) and FreeType renders it anti-aliased.
#pragma once

#include <cstdint>
#include <string>

namespace vt {

class GlyphRasterizer {
 public:
  GlyphRasterizer() = default;
  ~GlyphRasterizer();
  GlyphRasterizer(const GlyphRasterizer&) = delete;
  GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

  // pixelHeight is the em height in pixels. False when no usable face exists at all.
  bool Open(const char* family, bool bold, bool italic, int pixelHeight);

  // Advance width and line height (ascent + descent) of one character, in whole pixels.
  void Measure(unsigned char c, int& cx, int& cy);
  // Fills the character cell at (x, y) with black, then draws the character into it; pixels
  // outside the coverage buffer are dropped.
  void Draw(unsigned char c, int x, int y, uint8_t* coverage, int width, int height, int pitch);

  const std::string& FacePath() const { return facePath_; }

 private:
  bool OpenFace(const char* family, bool bold, bool italic, int pixelHeight);
  void CloseFace();

  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  bool embolden_ = false;
  int ascent_ = 0;
  int descent_ = 0;
  std::string facePath_;
};

}  // namespace vt
