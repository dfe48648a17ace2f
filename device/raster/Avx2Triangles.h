// The specialised triangle loops of the fast path: one per combination of texture filter,
// blend mode, depth format and target width (32 or 16 bits), picked once per draw call.
#pragma once

#include <cstdint>

#include "device/raster/DrawState.h"
#include "device/raster/TriangleSetup.h"

namespace vt::raster {

// Draws the covered pixels of one set-up triangle in rows first..last (inclusive).
using TriangleKernel = void (*)(const DrawState& state, const TriangleSetup& setup, int32_t first, int32_t last);

// The sets of inner loops: the scalar pipeline; eight pixels a step in AVX2; and AVX-512 (F, BW,
// VL), which draws pictures on 32-bit targets sixteen pixels a step and takes the AVX2 loops for
// the rest. Each draws exactly what the scalar pipeline draws.
enum class KernelFamily : uint8_t { Scalar, Avx2, Avx512 };

// Whether the CPU runs a family, and the widest one it runs.
bool Supports(KernelFamily family);
KernelFamily BestKernelFamily();
// True when the CPU runs the vector kernels (AVX2).
bool HasVectorKernels();
// The vector kernel for the draw's states in the best family (only when HasVectorKernels()).
TriangleKernel SelectKernel(const DrawState& state);
// The kernel of a vector family the CPU runs (nullptr for Scalar).
TriangleKernel SelectKernel(const DrawState& state, KernelFamily family);

}  // namespace vt::raster
