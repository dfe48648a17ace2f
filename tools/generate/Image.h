// A floating-point picture for procedural drawing, and its JPEG encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::gen {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

struct Image {
  Image(int w, int h) : width(w), height(h), px(size_t(w) * size_t(h)) {}
  Rgb& At(int x, int y) { return px[size_t(y) * size_t(width) + size_t(x)]; }
  const Rgb& At(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
  int width, height;
  std::vector<Rgb> px;
};

// Grey-scale when `grey` (the red channel is taken), colour otherwise; values 0..1 clamped.
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality, bool grey);

// Draws text with the system's sans face (bold when asked) into the image, blending `colour`
// by the glyph coverage times `alpha`. x, y: pen position of the baseline, in pixels; the
// vertical scale stretches glyphs (pictures are stored anamorphically). Returns the advance.
double DrawText(Image& image, const std::string& text, double x, double y, double pixelHeight, Rgb colour, double alpha,
                bool bold, double verticalScale = 1.0, double letterSpacing = 0.0);
double TextWidth(const std::string& text, double pixelHeight, bool bold, double letterSpacing = 0.0);

// Path of the sans face used for type (fontconfig's match for "sans", bold or regular).
std::string SansFontPath(bool bold);

}  // namespace vt::gen
