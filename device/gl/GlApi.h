// The GL entry points the GL device and the window's blit use, as pointers called by their GL
// names from inside namespace vt. On a desktop they are OpenGL 3.3 core, loaded at run time from
// the current context's loader (SDL's for a window, EGL's for a context without one), so the
// programs start, and choose the software device, on a machine without GL libraries. In the
// browser (VT_GL_ES) they are OpenGL ES 3.0 as WebGL 2 offers it, linked in directly.
#pragma once

#ifdef __EMSCRIPTEN__
#define VT_GL_ES 1
#include <GLES3/gl3.h>
#else
#define VT_GL_ES 0
#undef GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#endif

#include <string>

// X(pointer type, name) for every entry point used.
#define VT_GL_FUNCTIONS(X)                                       \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                     \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                       \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                           \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                 \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)               \
  X(PFNGLBINDSAMPLERPROC, glBindSampler)                         \
  X(PFNGLBINDTEXTUREPROC, glBindTexture)                         \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                 \
  X(PFNGLBLENDFUNCPROC, glBlendFunc)                             \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)             \
  X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                 \
  X(PFNGLBUFFERDATAPROC, glBufferData)                           \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)   \
  X(PFNGLCLEARPROC, glClear)                                     \
  X(PFNGLCLEARCOLORPROC, glClearColor)                           \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                     \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                     \
  X(PFNGLCREATESHADERPROC, glCreateShader)                       \
  X(PFNGLCULLFACEPROC, glCullFace)                               \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                     \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)           \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                     \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)         \
  X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                   \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                       \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                   \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)           \
  X(PFNGLDEPTHFUNCPROC, glDepthFunc)                             \
  X(PFNGLDEPTHMASKPROC, glDepthMask)                             \
  X(PFNGLDISABLEPROC, glDisable)                                 \
  X(PFNGLDRAWARRAYSPROC, glDrawArrays)                           \
  X(PFNGLENABLEPROC, glEnable)                                   \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
  X(PFNGLFINISHPROC, glFinish)                                   \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer) \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)       \
  X(PFNGLFRONTFACEPROC, glFrontFace)                             \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                           \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                 \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)               \
  X(PFNGLGENSAMPLERSPROC, glGenSamplers)                         \
  X(PFNGLGENTEXTURESPROC, glGenTextures)                         \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                 \
  X(PFNGLGETERRORPROC, glGetError)                               \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv)                         \
  X(PFNGLGETSTRINGIPROC, glGetStringi)                           \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)             \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                       \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)               \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                         \
  X(PFNGLGETSTRINGPROC, glGetString)                             \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)           \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                         \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei)                         \
  X(PFNGLREADPIXELSPROC, glReadPixels)                           \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)         \
  X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)             \
  X(PFNGLSCISSORPROC, glScissor)                                 \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                       \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                           \
  X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                     \
  X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                     \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                             \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                             \
  X(PFNGLUNIFORM2IPROC, glUniform2i)                             \
  X(PFNGLUNIFORM3FPROC, glUniform3f)                             \
  X(PFNGLUNIFORM4IPROC, glUniform4i)                             \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                           \
  X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                   \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)         \
  X(PFNGLVIEWPORTPROC, glViewport)                               \
  VT_GL_TARGET_FUNCTIONS(X)

// What only one of the two targets has: desktop GL's double depth clear, mapped buffers, point
// size and provoking vertex; ES's float depth clear and buffer updates from memory.
#if VT_GL_ES
#define VT_GL_TARGET_FUNCTIONS(X)            \
  X(PFNGLBUFFERSUBDATAPROC, glBufferSubData) \
  X(PFNGLCLEARDEPTHFPROC, glClearDepthf)
#else
#define VT_GL_TARGET_FUNCTIONS(X)                \
  X(PFNGLCLEARDEPTHPROC, glClearDepth)           \
  X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)   \
  X(PFNGLPOINTSIZEPROC, glPointSize)             \
  X(PFNGLPROVOKINGVERTEXPROC, glProvokingVertex) \
  X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)
#endif

namespace vt {

#define VT_DECLARE_GL_POINTER(type, name) extern type name;
VT_GL_FUNCTIONS(VT_DECLARE_GL_POINTER)
#undef VT_DECLARE_GL_POINTER

// Where an entry point's address comes from, by name (SDL_GL_GetProcAddress, eglGetProcAddress).
using GlProcLoader = void* (*)(const char* name);

// Loads every entry point through `loader`, with a context current. False with `error` naming
// the first one missing (the pointers are then unusable until a load succeeds). ES takes the
// linked functions and ignores `loader` (null is fine).
bool LoadGlFunctions(GlProcLoader loader, std::string& error);

}  // namespace vt
