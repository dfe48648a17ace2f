#include "host/web/CanvasPixels.h"

#include <emscripten/emscripten.h>

#include "device/raster/PixelFormat.h"

namespace vt {
namespace {

// The canvas keeps its image record between frames; a new size makes a new one. Every frame
// shown is counted, for the page and its tests.
EM_JS(void, ShowRgba, (const uint8_t* rgba, int width, int height), {
  const canvas = Module['canvas'];
  let image = Module['canvasImage'];
  if (!image || image.width != width || image.height != height) {
    if (canvas.width != width) canvas.width = width;
    if (canvas.height != height) canvas.height = height;
    Module['canvasContext'] = canvas.getContext('2d', {alpha : false});
    image = Module['canvasImage'] = Module['canvasContext'].createImageData(width, height);
  }
  image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
  Module['canvasContext'].putImageData(image, 0, 0);
  Module['framesShown'] = (Module['framesShown'] || 0) + 1;
});

}  // namespace

void PutCanvasPixels(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format,
                     std::vector<uint8_t>& rgba) {
  rgba.resize(size_t(width) * height * 4);
  const int bytes = BytesPerPixel(format);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(pixels) + size_t(y) * size_t(pitch);
    uint8_t* out = &rgba[size_t(y) * width * 4];
    if (format == Format::X8R8G8B8 || format == Format::A8R8G8B8) {
      // Little-endian B, G, R, X to R, G, B, opaque: the common case, byte by byte.
      for (uint32_t x = 0; x < width; ++x, row += 4, out += 4) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
        out[3] = 255;
      }
      continue;
    }
    for (uint32_t x = 0; x < width; ++x, row += bytes, out += 4) {
      uint32_t argb = raster::ReadArgb(format, row);
      out[0] = uint8_t(argb >> 16);
      out[1] = uint8_t(argb >> 8);
      out[2] = uint8_t(argb);
      out[3] = 255;
    }
  }
  ShowRgba(rgba.data(), int(width), int(height));
}

}  // namespace vt
