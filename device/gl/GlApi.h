// The OpenGL 3.3 core entry points, declared straight from the Khronos header. Debian's GL
// dispatch library (libOpenGL) exports every core function and forwards it to whichever context
// is current, an EGL one or the window's, so no loader is needed.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
