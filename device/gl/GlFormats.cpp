/*
 * Translates each pixel format of the device interface into the internal format, client format and
 * client type that OpenGL takes, plus two flags. One of two tables is built in, chosen by
 * VT_GL_ES. The desktop table asks the driver about 565 storage, so its R5G6B5 entry needs a
 * current context; its other entries are constants.
 */
#include "device/gl/GlFormats.h"

#include <cstring>

namespace vt::gl {

// The first desktop call queries the context and its answer is kept for the life of the process,
// even if another context becomes current later.
bool HasRgb565() {
  if (VT_GL_ES) return true;
  static const bool has = [] {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // 565 storage is core from 4.1: a 4.1 context returns here, while 3.3 goes on to the extension
    // list.
    if (major > 4 || (major == 4 && minor >= 1)) return true;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
      if (name && std::strcmp(name, "GL_ARB_ES2_compatibility") == 0) return true;
    }
    return false;
  }();
  return has;
}

#if VT_GL_ES
bool DescribeFormat(Format format, FormatInfo& info) {
  // The client layouts are ES's (see EsPixelLayout): uploads and reads are repacked.
  switch (format) {
    case Format::A8R8G8B8:
      info = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, true};
      return true;
    case Format::X8R8G8B8:
      info = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true, false};
      return true;
    case Format::R5G6B5:
      info = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false};
      return true;
    case Format::A1R5G5B5:
      // This type keeps alpha in bit 0, not bit 15, so opaque red 0xFC00 has to become 0xF801.
      info = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, false, true};
      return true;
    case Format::X1R5G5B5:
      info = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, true, false};
      return true;
    case Format::A4R4G4B4:
      info = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false, true};
      return true;
    case Format::D16:
      info = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, false};
      return true;
    case Format::D24S8:
      info = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, false};
      return true;
    case Format::Unknown:
      break;
  }
  // Unknown ends here with info untouched, so callers must check the result before reading it.
  return false;
}
#else
bool DescribeFormat(Format format, FormatInfo& info) {
  switch (format) {
    case Format::A8R8G8B8:
      info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true};
      return true;
    case Format::X8R8G8B8:  // the X byte stores the pipeline's alpha, so keep it
      info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true, false};
      return true;
    case Format::R5G6B5:
      // Only the storage falls back to eight bits a channel; client pixels stay packed 5-6-5
      // either way.
      info = {HasRgb565() ? GLenum(GL_RGB565) : GLenum(GL_RGB8), GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false};
      return true;
    case Format::A1R5G5B5:
      // With BGRA, the reversed type puts blue in the lowest bits and alpha in bit 15, so 0xFC00
      // is opaque red without repacking.
      info = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, true};
      return true;
    case Format::X1R5G5B5:
      info = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true, false};
      return true;
    case Format::A4R4G4B4:
      info = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, true};
      return true;
    case Format::D16:
      info = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, false};
      return true;
    case Format::D24S8:
      info = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, false};
      return true;
    case Format::Unknown:
      break;
  }
  return false;
}
#endif

}  // namespace vt::gl
