// Clears drawn with 32-byte stores: a frame clears its target and depth surface and every
// picture a scene is drawn into, several megabytes of stores, which the generic loop makes 16
// bytes at a time.
#pragma once

#include <cstdint>

#include "device/raster/DrawState.h"

namespace vt::raster {

// DrawFill's pixels (rows first..last of the rectangle), for CPUs with AVX2 only.
void DrawFillAvx2(const FillRect& fill, int32_t first, int32_t last);

}  // namespace vt::raster
