#include "device/gl/GlContext.h"

#include "device/gl/GlApi.h"

namespace vt {

std::string CurrentGlRenderer() {
  const GLubyte* renderer = glGetString(GL_RENDERER);
  return renderer ? reinterpret_cast<const char*>(renderer) : "";
}

bool IsSoftwareGlRenderer(const std::string& renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "lavapipe"})
    if (renderer.find(name) != std::string::npos) return true;
  return renderer.empty();
}

}  // namespace vt
