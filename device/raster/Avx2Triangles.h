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

// Whether the CPU runs a family.
bool Supports(KernelFamily family);
// The family the programs draw with: the widest the CPU runs, or the one the environment's
// VELTURNA_KERNELS names (see KernelChoice.h; decided once, a line on stderr for a family the CPU
// lacks).
KernelFamily BestKernelFamily();
// True when that family is a vector one (AVX2 or wider).
bool HasVectorKernels();
// The vector kernel for the draw's states in the best family (only when HasVectorKernels()).
TriangleKernel SelectKernel(const DrawState& state);
// The kernel of a vector family the CPU runs (nullptr for Scalar).
TriangleKernel SelectKernel(const DrawState& state, KernelFamily family);

}  // namespace vt::raster
