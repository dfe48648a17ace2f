#include "host/web/CanvasFramebuffer.h"

#include <emscripten/emscripten.h>

#include "device/gl/GlApi.h"

namespace vt {
namespace {

EM_JS(void, CountFrameShown, (), { Module['framesShown'] = (Module['framesShown'] || 0) + 1; });

}  // namespace

void ShowFramebufferOnCanvas(uint32_t framebuffer, uint32_t width, uint32_t height) {
  // The canvas is the back buffer's size (full screen scales it by its style).
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // The device keeps row 0 first; the canvas's row 0 is at the bottom.
  glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, GLint(height), GLint(width), 0, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  CountFrameShown();
}

}  // namespace vt
