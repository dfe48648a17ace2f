// How each surface format lives in OpenGL: the internal format, the client format and type
// whose bytes equal our little-endian pixel layout (so LockRect data goes up and down
// unchanged), and whether sampling must read alpha as 1.
#pragma once

#include "device/GraphicsDevice.h"
#include "device/gl/GlApi.h"

namespace vt::gl {

struct FormatInfo {
  GLenum internalFormat = 0;
  GLenum format = 0;  // client layout of glTexSubImage2D / glReadPixels
  GLenum type = 0;
  bool alphaIsOne = false;  // X8R8G8B8, X1R5G5B5 (R5G6B5 has no alpha at all)
  bool hasAlpha = false;    // a destination alpha to blend with
};

// False for Unknown.
bool DescribeFormat(Format format, FormatInfo& info);

}  // namespace vt::gl
