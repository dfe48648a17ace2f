/*
 * Converts pixel runs both ways between the device's formats and the byte orders ES works with.
 * Uploads are handled by shuffling bytes or bits without loss, while read-back builds an ARGB word
 * and leaves the packing to raster::WriteArgb. Neither function knows about row pitch, so a caller
 * with padded rows has to convert them one by one.
 */
#include "device/gl/EsPixelLayout.h"

#include <cstring>

#include "device/raster/PixelFormat.h"

namespace vt::gl {

void ToEsLayout(Format format, const uint8_t* source, uint8_t* destination, size_t pixels) {
  switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
      for (size_t i = 0; i < pixels; ++i, source += 4, destination += 4) {
        destination[0] = source[2];
        destination[1] = source[1];
        destination[2] = source[0];
        destination[3] = source[3];
      }
      return;
    case Format::A1R5G5B5:
    case Format::X1R5G5B5:
    case Format::A4R4G4B4: {
      const bool oneBitAlpha = format != Format::A4R4G4B4;
      for (size_t i = 0; i < pixels; ++i, source += 2, destination += 2) {
        uint16_t v;
        // Opaque red in A1R5G5B5 is 0xFC00: shifted left it becomes 0xF800, the old top bit comes
        // in at the bottom, and 0xF801 goes out.
        std::memcpy(&v, source, 2);
        // Alpha moves from the top bits to the bottom ones; the colours keep their order.
        v = oneBitAlpha ? uint16_t((v << 1) | (v >> 15)) : uint16_t((v << 4) | (v >> 12));
        std::memcpy(destination, &v, 2);
      }
      return;
    }
    default:
      std::memcpy(destination, source, pixels * size_t(BytesPerPixel(format)));
      return;
  }
}

void FromRgbaBytes(Format format, const uint8_t* rgba, uint8_t* destination, size_t pixels) {
  const size_t bytes = size_t(BytesPerPixel(format));
  for (size_t i = 0; i < pixels; ++i, rgba += 4, destination += bytes) {
    uint32_t argb = uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    raster::WriteArgb(format, destination, argb);
  }
}

}  // namespace vt::gl
