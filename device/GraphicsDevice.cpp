/*
 * Sizes and classifies pixel formats; Unknown has no size, so a caller that multiplies by the
 * result gets 0 bytes instead of a guess.
 */
#include "device/GraphicsDevice.h"

namespace vt {

int BytesPerPixel(Format format) {
  switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::D24S8:
      return 4;
    case Format::R5G6B5:
    case Format::A1R5G5B5:
    case Format::X1R5G5B5:
    case Format::A4R4G4B4:
    case Format::D16:
      return 2;
    case Format::Unknown:
      break;
  }
  return 0;
}

bool IsDepthFormat(Format format) { return format == Format::D16 || format == Format::D24S8; }

}  // namespace vt
