// The fast triangle path: integer edge functions stepped per block, inner loops specialised
// per state combination (chosen once per draw call), 8-bit colour maths eight pixels at a time
// where the CPU has AVX2, and the rows split between two threads. It must draw exactly what the
// reference rasteriser draws.
#pragma once

#include <cstdint>
#include <memory>

#include "device/TLVertex.h"
#include "device/raster/DrawState.h"

namespace vt::raster {

class FastRasterizer {
 public:
  FastRasterizer();
  ~FastRasterizer();
  void SetThreads(int threads);
  // Off: the scalar pipeline on the same spans (also what CPUs without AVX2 get).
  void SetVector(bool on);
  void DrawTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vt::raster
