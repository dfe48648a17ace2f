// Writes small PNG and JPEG files for the texture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::test {

// pixels: 0xAARRGGBB, rows top to bottom. withAlpha false writes RGB.
void WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels,
              bool withAlpha);
// grey true writes a one-channel JPEG from the red channel.
void WriteJpeg(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels,
               bool grey = false);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

}  // namespace vt::test
