// Puts a frame the GL device drew (the framebuffer holding it, width x height) on the page's
// canvas through its WebGL 2 context, which must be current, and counts it as shown.
#pragma once

#include <cstdint>

namespace vt {

void ShowFramebufferOnCanvas(uint32_t framebuffer, uint32_t width, uint32_t height);

}  // namespace vt
