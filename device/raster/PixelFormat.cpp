/*
 * Builds the channel tables at compile time and converts rows to ARGB, a vector kernel taking the
 * leading pixels of 16-bit rows and ReadArgb the rest.
 */
#include "device/raster/PixelFormat.h"

#include "device/raster/Avx2RowConversion.h"
#include "device/raster/Avx2Triangles.h"

namespace vt::raster {

namespace {
constexpr FormatTables MakeTables() {
  FormatTables t{};
  // Adding half the divisor rounds to nearest: code 3 is 24.68, and (1530 + 31) / 62 gives 25.
  for (int i = 0; i < 32; ++i) t.expand5[i] = uint8_t((i * 255 * 2 + 31) / 62);  // round(i * 255 / 31)
  for (int i = 0; i < 64; ++i) t.expand6[i] = uint8_t((i * 255 * 2 + 63) / 126);
  for (int i = 0; i < 16; ++i) t.expand4[i] = uint8_t(i * 17);
  // floor(v / 255 * n + 0.5) in integers: (2 * v * n + 255) / 510.
  for (int v = 0; v < 256; ++v) {
    t.reduce5[v] = uint8_t((2 * v * 31 + 255) / 510);
    t.reduce6[v] = uint8_t((2 * v * 63 + 255) / 510);
    t.reduce4[v] = uint8_t((2 * v * 15 + 255) / 510);
  }
  return t;
}
}  // namespace

// The header's extern declaration gives this constexpr object external linkage; without it other
// files could not link to it.
constexpr FormatTables kFormat = MakeTables();

bool IsColourFormat(Format format) {
  switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::R5G6B5:
    case Format::A1R5G5B5:
    case Format::X1R5G5B5:
    case Format::A4R4G4B4:
      return true;
    default:
      return false;
  }
}

void ConvertRowToArgb(Format format, const void* source, uint32_t* destination, uint32_t width) {
  static const bool vector = HasVectorKernels();
  uint32_t x = 0;
  if (vector && BytesPerPixel(format) == 2)
    x = ConvertRow16Avx2(format, static_cast<const uint16_t*>(source), destination, width);
  const uint8_t* p = static_cast<const uint8_t*>(source);
  int bpp = BytesPerPixel(format);
  // Resumes at the first pixel the kernel left; x is still 0 for 32-bit formats or without AVX2,
  // so the whole row is done here.
  for (p += size_t(x) * size_t(bpp); x < width; ++x, p += bpp) destination[x] = ReadArgb(format, p);
}

}  // namespace vt::raster
