// Image file to device texture (see TextureFile.h).
#include "scene/TextureFile.h"

#include <cstring>
#include <vector>

#include "scene/ImageFile.h"

namespace vt {
namespace {

// Works channel by channel, alpha included. Adding 2 rounds to nearest: channel values 1, 2, 2, 2
// sum to 7 and give 9 / 4 = 2, where plain division gives 1. The largest sum, 1020, still gives
// 255, so no channel spills into its neighbour.
uint32_t BoxAverage(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
    out |= ((sum + 2) / 4) << shift;
  }
  return out;
}

// The next mip level: each pixel the average of the 2 x 2 block above it (edge pixels repeat
// where an odd size leaves no partner).
std::vector<uint32_t> HalveLevel(const std::vector<uint32_t>& level, uint32_t w, uint32_t h, uint32_t nw, uint32_t nh) {
  std::vector<uint32_t> out(size_t(nw) * nh);
  for (uint32_t y = 0; y < nh; ++y) {
    // The caller rounds halved sizes down, so 5 rows become 2, read from rows 0-1 and 2-3, and row
    // 4 goes unused. A side of 1 stays 1, and there y1 falls back to y0.
    const uint32_t y0 = y * 2 < h ? y * 2 : h - 1, y1 = y * 2 + 1 < h ? y * 2 + 1 : y0;
    for (uint32_t x = 0; x < nw; ++x) {
      const uint32_t x0 = x * 2 < w ? x * 2 : w - 1, x1 = x * 2 + 1 < w ? x * 2 + 1 : x0;
      out[size_t(y) * nw + x] = BoxAverage(level[size_t(y0) * w + x0], level[size_t(y0) * w + x1],
                                           level[size_t(y1) * w + x0], level[size_t(y1) * w + x1]);
    }
  }
  return out;
}

bool WriteLevel(Texture& texture, uint32_t level, const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h,
                Format format) {
  LockedRect locked;
  if (Failed(texture.LockRect(level, locked, nullptr, 0))) return false;
  const int bytes = BytesPerPixel(format);
  for (uint32_t y = 0; y < h; ++y) {
    // Rows are stepped by the locked pitch, which may be wider than w pixels; `pixels` itself is
    // tightly packed.
    uint8_t* row = static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
    const uint32_t* source = &pixels[size_t(y) * w];
    if (bytes == 4) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t v = ConvertPixel(source[x], format);
        std::memcpy(row + x * 4, &v, 4);
      }
    } else {
      for (uint32_t x = 0; x < w; ++x) {
        const uint16_t v = uint16_t(ConvertPixel(source[x], format));
        std::memcpy(row + x * 2, &v, 2);
      }
    }
  }
  texture.UnlockRect(level);
  return true;
}

}  // namespace

// For example, 0xFFFF8040 in R5G6B5 is 31 << 11 | 32 << 5 | 8 = 0xFC08. With one alpha bit, alpha
// 128 and up counts as opaque.
uint32_t ConvertPixel(uint32_t argb, Format format) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (format) {
    case Format::R5G6B5:
      return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case Format::A1R5G5B5:
      return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case Format::X1R5G5B5:
      return 1u << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case Format::A4R4G4B4:
      return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    default:
      return argb;  // A8R8G8B8, X8R8G8B8
  }
}

bool CreateTextureFromFile(GraphicsDevice& device, const char* file, const TextureFileRequest& request,
                           Texture** texture, std::string& reason) {
  *texture = nullptr;
  Image image;
  if (!LoadImageFile(file, image, reason)) return false;
  // Sampling needs at least one source pixel to read.
  if (image.width == 0 || image.height == 0) {
    reason = "image has no pixels";
    return false;
  }

  Format format = request.format;
  if (format == Format::Unknown)
    format = image.hasAlpha || request.colourKey != 0 ? Format::A8R8G8B8 : Format::X8R8G8B8;
  // WriteLevel treats whatever is not 4 bytes wide as 16-bit, so other sizes must be turned away
  // here.
  if (BytesPerPixel(format) != 2 && BytesPerPixel(format) != 4) {
    reason = "format is not a colour format";
    return false;
  }
  const uint32_t w = request.width == TextureFileRequest::kFileSize ? image.width : request.width;
  const uint32_t h = request.height == TextureFileRequest::kFileSize ? image.height : request.height;
  uint32_t levels = request.mipLevels;
  if (levels == TextureFileRequest::kFullChain) {
    levels = 1;
    // One level per halving of the longer side: 256 x 64 takes 8 halvings to reach 1, so 9 levels.
    for (uint32_t side = w > h ? w : h; side > 1; side /= 2) ++levels;
  }

  // Level 0: point-sampled from the image, colour key judged on each source pixel taken.
  std::vector<uint32_t> level(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    // The product is widened to 64 bits so it cannot overflow. Rounding down keeps sy inside the
    // image: 100 rows stretched to 256 give 255 * 100 / 256 = 99 for the last one.
    const uint32_t sy = uint32_t(uint64_t(y) * image.height / h);
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t sx = uint32_t(uint64_t(x) * image.width / w);
      const uint32_t pixel = image.pixels[size_t(sy) * image.width + sx];
      // The comparison includes alpha, so a pixel matches only if all 32 bits equal the key.
      level[size_t(y) * w + x] = request.colourKey != 0 && pixel == request.colourKey ? 0u : pixel;
    }
  }

  Texture* created = nullptr;
  const DeviceResult result = device.CreateTexture(w, h, levels, 0, format, request.pool, &created);
  if (Failed(result) || !created) {
    reason = "the device cannot create a " + std::to_string(w) + " x " + std::to_string(h) + " texture";
    return false;
  }
  uint32_t lw = w, lh = h;
  for (uint32_t i = 0; i < levels; ++i) {
    if (i > 0) {
      const uint32_t nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
      // Each level is made from the one before, so lw and lh must still hold the old size here and
      // change only afterwards.
      level = HalveLevel(level, lw, lh, nw, nh);
      lw = nw;
      lh = nh;
    }
    if (!WriteLevel(*created, i, level, lw, lh, format)) {
      // The caller never receives this texture on failure, so it is released here; *texture is set
      // only once all levels are written.
      created->Release();
      reason = "cannot lock the texture";
      return false;
    }
  }
  *texture = created;
  return true;
}

}  // namespace vt
