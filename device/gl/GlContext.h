// An OpenGL 3.3 core (or WebGL 2) context the GL device draws with. The device only needs it
// current on the calling thread; who made it (EGL without a display, the player's SDL window,
// the page's canvas) stays hidden.
#pragma once

#include <memory>
#include <string>

namespace vt {

class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual bool MakeCurrent() = 0;
};

// A context without any display or window (EGL, Mesa's surfaceless platform when there is one;
// in the browser, which has no other, the page canvas's WebGL 2 context, made by host/web/).
// Null with `error` set when none can be made.
std::unique_ptr<GlContext> CreateHeadlessGlContext(std::string& error);

// The current context's renderer string, and whether it names a software rasteriser.
std::string CurrentGlRenderer();
bool IsSoftwareGlRenderer(const std::string& renderer);

}  // namespace vt
