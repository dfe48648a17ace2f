// 16-bit rows widened to ARGB sixteen pixels at a time, for render-target textures of a 16-bit show
// that are converted once per frame before they are sampled.
#pragma once

#include <cstdint>

#include "device/raster/PixelFormat.h"

namespace vt::raster {

// Widens the leading multiple of sixteen pixels of a R5G6B5, X1R5G5B5 or A1R5G5B5 row to ARGB
// (only when HasVectorKernels()); returns how many it converted (0 for other formats).
uint32_t ConvertRow16Avx2(Format format, const uint16_t* source, uint32_t* destination, uint32_t width);

}  // namespace vt::raster
