// Conversions between the surface formats and 8-bit ARGB, shared by the rasteriser, Clear, the
// presenters and the PNG writer. Widening is exact (x/31 rounded to 8 bits); narrowing rounds to
// nearest, as the rasteriser's 16-bit writes must. Depth codes quantise z to the depth format.
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"

namespace vt::raster {

struct FormatTables {
  uint8_t expand5[32];
  uint8_t expand6[64];
  uint8_t expand4[16];
  uint8_t reduce5[256];  // nearest 5-bit code of an 8-bit value
  uint8_t reduce6[256];
  uint8_t reduce4[256];
};
extern const FormatTables kFormat;

// True for the colour formats surfaces and textures can have.
bool IsColourFormat(Format format);

// One pixel of `format` at `p` as ARGB; formats without alpha read alpha 0xFF.
inline uint32_t ReadArgb(Format format, const uint8_t* p) {
  switch (format) {
    case Format::A8R8G8B8:
      return *reinterpret_cast<const uint32_t*>(p);
    case Format::X8R8G8B8:
      return *reinterpret_cast<const uint32_t*>(p) | 0xFF000000u;
    case Format::R5G6B5: {
      uint32_t c = *reinterpret_cast<const uint16_t*>(p);
      return 0xFF000000u | uint32_t(kFormat.expand5[c >> 11]) << 16 | uint32_t(kFormat.expand6[(c >> 5) & 63]) << 8 |
             kFormat.expand5[c & 31];
    }
    case Format::A1R5G5B5:
    case Format::X1R5G5B5: {
      uint32_t c = *reinterpret_cast<const uint16_t*>(p);
      uint32_t a = (format == Format::X1R5G5B5 || (c & 0x8000)) ? 0xFF000000u : 0;
      return a | uint32_t(kFormat.expand5[(c >> 10) & 31]) << 16 | uint32_t(kFormat.expand5[(c >> 5) & 31]) << 8 |
             kFormat.expand5[c & 31];
    }
    case Format::A4R4G4B4: {
      uint32_t c = *reinterpret_cast<const uint16_t*>(p);
      return uint32_t(kFormat.expand4[c >> 12]) << 24 | uint32_t(kFormat.expand4[(c >> 8) & 15]) << 16 |
             uint32_t(kFormat.expand4[(c >> 4) & 15]) << 8 | kFormat.expand4[c & 15];
    }
    default:
      return 0;
  }
}

// ARGB as a pixel of a 16-bit format, rounding each channel to nearest.
inline uint16_t PackArgb16(Format format, uint32_t argb) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  switch (format) {
    case Format::R5G6B5:
      return uint16_t(kFormat.reduce5[r] << 11 | kFormat.reduce6[g] << 5 | kFormat.reduce5[b]);
    case Format::A1R5G5B5:
    case Format::X1R5G5B5:
      return uint16_t((a >= 128 ? 0x8000 : 0) | kFormat.reduce5[r] << 10 | kFormat.reduce5[g] << 5 |
                      kFormat.reduce5[b]);
    case Format::A4R4G4B4:
      return uint16_t(kFormat.reduce4[a] << 12 | kFormat.reduce4[r] << 8 | kFormat.reduce4[g] << 4 |
                      kFormat.reduce4[b]);
    default:
      return 0;
  }
}

// Stores ARGB into one pixel. 32-bit formats keep the alpha byte (the X byte holds alpha too).
inline void WriteArgb(Format format, uint8_t* p, uint32_t argb) {
  if (format == Format::A8R8G8B8 || format == Format::X8R8G8B8)
    *reinterpret_cast<uint32_t*>(p) = argb;
  else
    *reinterpret_cast<uint16_t*>(p) = PackArgb16(format, argb);
}

// A row of `width` pixels of `format` as ARGB (alpha 0xFF where the format has none).
void ConvertRowToArgb(Format format, const void* source, uint32_t* destination, uint32_t width);

// Depth code of z in a depth format: z clamped to [0, 1], scaled to the largest code, rounded.
inline uint32_t MaxDepthCode(Format depthFormat) { return depthFormat == Format::D16 ? 0xFFFFu : 0xFFFFFFu; }
inline uint32_t DepthCode(double maxCode, double z) {
  z = z > 0.0 ? z : 0.0;  // NaN becomes 0, as the vector path does
  z = z < 1.0 ? z : 1.0;
  return uint32_t(z * maxCode + 0.5);
}

}  // namespace vt::raster
