// PNG files of surfaces and frames, through libpng. Formats with alpha are written as RGBA,
// the others as RGB (the X byte of X8R8G8B8 holds the pipeline's alpha, not an opacity).
// Failures print one line on stderr naming the file and return false.
#pragma once

#include <cstdint>
#include <string>

#include "device/GraphicsDevice.h"

namespace vt {

// Rows of ARGB (0xAARRGGBB) pixels, pitch bytes apart.
bool WriteArgbPng(const uint32_t* pixels, int32_t pitch, uint32_t width, uint32_t height, bool withAlpha,
                  const std::string& path);
// Rows of any colour format, pitch bytes apart.
bool WriteImagePng(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format,
                   const std::string& path);
// Locks the surface, writes it, unlocks it.
bool WriteSurfacePng(Surface* surface, const std::string& path);

}  // namespace vt
