// How each surface format lives in OpenGL: the internal format, the client format and type
// whose bytes equal our little-endian pixel layout (so LockRect data goes up and down
// unchanged; on ES the nearest layout ES has, see EsPixelLayout), and whether sampling must
// read alpha as 1.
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

// Whether the current context's driver takes GL_RGB565 as a sized format (from 4.1, or with
// ARB_ES2_compatibility; a strict 3.3 driver refuses it). Without it R5G6B5 is kept in RGB8,
// which stores every 5-6-5 code exactly; only blending then rounds to 8 bits. Asked once: a
// process has one driver.
bool HasRgb565();

// False for Unknown.
bool DescribeFormat(Format format, FormatInfo& info);

}  // namespace vt::gl
