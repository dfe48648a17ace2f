// Puts a finished frame on the page's canvas (Module.canvas) through its 2-D context: the rows
// in the device's format become the canvas's RGBA bytes, kept in `rgba` from frame to frame.
#pragma once

#include <cstdint>
#include <vector>

#include "device/GraphicsDevice.h"

namespace vt {

void PutCanvasPixels(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format,
                     std::vector<uint8_t>& rgba);

}  // namespace vt
