// Our texture-from-file loader: decodes an image file, scales it with a point filter, applies a
// colour key, converts it to the requested format and fills a device texture with its mip chain.
#pragma once

#include <cstdint>
#include <string>

#include "device/GraphicsDevice.h"

namespace vt {

struct TextureFileRequest {
  static constexpr uint32_t kFileSize = 0;   // width/height: the image's own
  static constexpr uint32_t kFullChain = 0;  // mipLevels: down to 1 x 1

  uint32_t width = kFileSize;
  uint32_t height = kFileSize;
  uint32_t mipLevels = kFullChain;
  Format format = Format::Unknown;  // Unknown: the file's own (X8R8G8B8, or A8R8G8B8 with alpha)
  Pool pool = Pool::Managed;
  // Opaque ARGB colour whose source pixels become transparent black; 0 = none.
  uint32_t colourKey = 0;
};

// Free texture memory above which textures load at their own size in 32 bits.
constexpr uint32_t kLargeTextureMemory = 0x300000;

// On failure returns false, leaves *texture null and says why in `reason`.
bool CreateTextureFromFile(GraphicsDevice& device, const char* file, const TextureFileRequest& request,
                           Texture** texture, std::string& reason);

// One 8-bit ARGB pixel in a texture format (16-bit formats keep the top bits of each channel).
uint32_t ConvertPixel(uint32_t argb, Format format);

}  // namespace vt
