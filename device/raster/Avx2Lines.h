// Lines eight pixels at a time: the same walk as the scalar loop (LineWalk), the fragment's
// attributes and the pixel pipeline lane by lane with the scalar arithmetic, and the pixels,
// which lie in different rows, read and written one lane at a time. Pixels are identical.
#pragma once

#include <cstdint>

#include "device/TLVertex.h"
#include "device/raster/DrawState.h"

namespace vt::raster {

// Draws the pixels of the lines in rows first..last (inclusive).
using LineKernel = void (*)(const DrawState& state, const TLVertex* vertices, uint32_t lineCount, int32_t first,
                            int32_t last);

// The vector loop for the draw's states, or null where it does not take them (textured lines, or a
// CPU without AVX2): then DrawLines draws them.
LineKernel SelectLineKernel(const DrawState& state);

}  // namespace vt::raster
