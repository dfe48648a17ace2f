// Decoding of the image files textures are made from (JPEG and PNG, recognised by their
// signature) into 8-bit ARGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt {

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom; alpha 0xFF when the file has none
  bool hasAlpha = false;         // the file carries an alpha channel (or a transparent colour)
};

// False with `reason` set when the file cannot be read or decoded; never exits.
bool DecodeImage(const std::vector<uint8_t>& bytes, Image& image, std::string& reason);
bool LoadImageFile(const char* path, Image& image, std::string& reason);

}  // namespace vt
