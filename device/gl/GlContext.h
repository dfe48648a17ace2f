// An OpenGL 3.3 core context the GL device draws with. The device only needs it current on the
// calling thread; who made it (EGL without a display, or the player's SDL window) stays hidden.
#pragma once

#include <memory>
#include <string>

namespace vt {

class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual bool MakeCurrent() = 0;
};

// A context without any display or window (EGL, Mesa's surfaceless platform when there is one).
// Null with `error` set when none can be made.
std::unique_ptr<GlContext> CreateHeadlessGlContext(std::string& error);

// The current context's renderer string, and whether it names a software rasteriser.
std::string CurrentGlRenderer();
bool IsSoftwareGlRenderer(const std::string& renderer);

}  // namespace vt
