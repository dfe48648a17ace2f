// Full-screen overlays drawn over a finished frame: the colour fades of `fadeto` and `fadefrom`.
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"

namespace vt {

class VertexBatch;

struct OverlayContext {
  // Covers the output with `colour` (0x00RRGGBB) at opacity `level` (0..1); level 0 draws
  // nothing. Relies on no texture being bound, as every picture draw leaves it.
  void Fade(uint32_t colour, double level);

  int32_t width = 0;  // output size in pixels
  int32_t height = 0;
  VertexBatch* batch = nullptr;
  GraphicsDevice* device = nullptr;
};

}  // namespace vt
