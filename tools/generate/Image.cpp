// JPEG encoding through libjpeg and type rasterised with FreeType.
#include "tools/generate/Image.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

namespace vt::gen {

// Compresses a float picture to JPEG in memory and draws or measures text. DrawText and TextWidth
// take their face from the thread's Faces cache, which asks SansFontPath for a file on the first
// use of each weight. Both advance the pen by the same formula, so a measured width matches the
// drawn one. Without a face they return 0 and leave the picture alone. Text is handled byte by
// byte, each byte looked up as one character code.
std::vector<uint8_t> EncodeJpeg(const Image& img, int quality, bool grey) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer itself and leaves it to the caller, hence the free() after the
  // copy.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(img.width);
  cinfo.image_height = JDIMENSION(img.height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so the input format comes before this call, and the
  // quality after it, since the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(img.width) * (grey ? 1 : 3));
  // Clamps before the cast and rounds to nearest: 0.5 becomes 128.
  auto q = [](float v) { return uint8_t(v <= 0.f ? 0 : v >= 1.f ? 255 : int(v * 255.f + 0.5f)); };
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = int(cinfo.next_scanline);
    for (int x = 0; x < img.width; ++x) {
      const Rgb& p = img.At(x, y);
      if (grey) {
        row[size_t(x)] = q(p.r);
      } else {
        row[size_t(x) * 3] = q(p.r);
        row[size_t(x) * 3 + 1] = q(p.g);
        row[size_t(x) * 3 + 2] = q(p.b);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Copied only after jpeg_finish_compress, which writes the last bytes and sets the final buffer
  // and size.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::string SansFontPath(bool bold) {
  std::string path;
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "sans:bold" : "sans"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  if (match) {
    FcChar8* file = nullptr;
    // The file string belongs to the match pattern, so it is copied into path before that pattern
    // is destroyed. With no match the path stays empty.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return path;
}

namespace {

// One FreeType face per weight, loaded on first use. Generation threads each draw their own
// pictures, so the faces are per thread.
struct Faces {
  Faces() { FT_Init_FreeType(&library); }
  ~Faces() {
    // Faces belong to the library and must go before it; entries are null where loading failed.
    for (auto& f : faces)
      if (f.second) FT_Done_Face(f.second);
    FT_Done_FreeType(library);
  }
  FT_Face Get(bool bold) {
    auto it = faces.find(bold);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    std::string path = SansFontPath(bold);
    if (path.empty() || FT_New_Face(library, path.c_str(), 0, &face) != 0) {
      std::fprintf(stderr, "generate: no sans font found for type; pictures get none\n");
      face = nullptr;
    }
    // A failure is stored as null too, so the search and the message happen once per weight and
    // thread.
    faces[bold] = face;
    return face;
  }
  FT_Library library = nullptr;
  std::map<bool, FT_Face> faces;
};

thread_local Faces tFaces;

}  // namespace

double TextWidth(const std::string& text, double h, bool bold, double spacing) {
  FT_Face face = tFaces.Get(bold);
  if (!face) return 0;
  // Set on each call because one face serves all sizes; a width of 0 means the same as the height.
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(h)));
  double w = 0;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) continue;
    // Advances come in 1/64 pixel, so 832 is 13 pixels. Spacing is a fraction of h and is also
    // added after the last character.
    w += face->glyph->advance.x / 64.0 + spacing * h;
  }
  return w;
}

double DrawText(Image& img, const std::string& text, double x, double y, double h, Rgb colour, double alpha, bool bold,
                double vscale, double spacing) {
  FT_Face face = tFaces.Get(bold);
  if (!face) return 0;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(h)));
  double pen = x;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    int left = int(std::lround(pen)) + g->bitmap_left;
    for (unsigned row = 0; row < bm.rows; ++row) {
      // Rows are spread over vscale output rows: the picture is stored squeezed.
      double top = y + (double(row) - g->bitmap_top) * vscale;
      int y0 = int(std::floor(top)), y1 = int(std::floor(top + vscale));
      // At a vscale below 1 a row may span no whole line; it still gets one, so two rows can blend
      // into the same line.
      for (int oy = y0; oy < std::max(y1, y0 + 1); ++oy) {
        if (oy < 0 || oy >= img.height) continue;
        for (unsigned col = 0; col < bm.width; ++col) {
          int ox = left + int(col);
          if (ox < 0 || ox >= img.width) continue;
          double a = bm.buffer[row * unsigned(bm.pitch) + col] / 255.0 * alpha;
          Rgb& p = img.At(ox, oy);
          p.r = float(p.r + (colour.r - p.r) * a);
          p.g = float(p.g + (colour.g - p.g) * a);
          p.b = float(p.b + (colour.b - p.b) * a);
        }
      }
    }
    // The pen stays fractional and is rounded only per glyph, so rounding errors do not add up
    // along the text.
    pen += g->advance.x / 64.0 + spacing * h;
  }
  return pen - x;
}

}  // namespace vt::gen
