#include "device/gl/GlContext.h"

#include <cctype>

#include "device/gl/GlApi.h"

namespace vt {

std::string CurrentGlRenderer() {
  const GLubyte* renderer = glGetString ? glGetString(GL_RENDERER) : nullptr;
  return renderer ? reinterpret_cast<const char*>(renderer) : "";
}

bool IsSoftwareGlRenderer(const std::string& renderer) {
  // Drivers spell their names as they like ("llvmpipe", "LLVMPIPE", "Software Rasterizer"), so
  // the names are matched ignoring case.
  std::string lower = renderer;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
    if (lower.find(name) != std::string::npos) return true;
  return renderer.empty();
}

}  // namespace vt
