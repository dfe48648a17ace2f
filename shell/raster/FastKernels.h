// The specialised triangle loops of the fast path: one per combination of texture filter,
// blend mode and output (depth format, or 16-bit targets), picked once per draw call.
#pragma once

#include <cstdint>

#include "shell/raster/DrawState.h"
#include "shell/raster/TriangleSetup.h"

namespace vt::raster {

// Which rows a thread draws: with two threads, alternate bands of eight rows.
struct RowBands {
  bool split = false;
  int index = 0;
  bool Mine(int32_t y) const { return !split || ((y >> 3) & 1) == index; }
};

// Draws the covered pixels of one set-up triangle in the given rows.
using TriangleKernel = void (*)(const DrawState& state, const TriangleSetup& setup, const RowBands& rows);

// True when the CPU runs the vector kernels (AVX2).
bool HasVectorKernels();
// The vector kernel for the draw's states (only when HasVectorKernels()).
TriangleKernel SelectKernel(const DrawState& state);

}  // namespace vt::raster
