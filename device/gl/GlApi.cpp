/*
 * Defines the GL pointers, null at first, and fills them from the header's one list, so a new
 * entry there needs no edit here. The desktop load stops at the first name its loader cannot find.
 */
#include "device/gl/GlApi.h"

namespace vt {

#define VT_DEFINE_GL_POINTER(type, name) type name = nullptr;
VT_GL_FUNCTIONS(VT_DEFINE_GL_POINTER)
#undef VT_DEFINE_GL_POINTER

#if VT_GL_ES
bool LoadGlFunctions(GlProcLoader, std::string&) {
#define VT_LOAD_GL_POINTER(type, name) name = &::name;
  VT_GL_FUNCTIONS(VT_LOAD_GL_POINTER)
#undef VT_LOAD_GL_POINTER
  return true;
}
#else
bool LoadGlFunctions(GlProcLoader loader, std::string& error) {
#define VT_LOAD_GL_POINTER(type, name)          \
  name = reinterpret_cast<type>(loader(#name)); \
  if (name == nullptr) {                        \
    error = "the OpenGL library has no " #name; \
    return false;                               \
  }
  VT_GL_FUNCTIONS(VT_LOAD_GL_POINTER)
#undef VT_LOAD_GL_POINTER
  return true;
}
#endif

}  // namespace vt
