#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "device/gl/GlApi.h"
#include "device/gl/GlContext.h"

namespace vt {

namespace {

// The EGL entry points, from libEGL opened at run time (it stays open for the process: contexts
// and the driver it loads live as long as they are used).
struct Egl {
  PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
  PFNEGLQUERYSTRINGPROC queryString = nullptr;
  PFNEGLGETDISPLAYPROC getDisplay = nullptr;
  PFNEGLINITIALIZEPROC initialize = nullptr;
  PFNEGLBINDAPIPROC bindApi = nullptr;
  PFNEGLCREATECONTEXTPROC createContext = nullptr;
  PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
  PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
};
Egl egl;

bool LoadEgl(std::string& error) {
  if (egl.getProcAddress) return true;
  void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_GLOBAL);
  if (!library) {
    const char* why = dlerror();
    error = std::string("cannot load libEGL: ") + (why ? why : "not found");
    return false;
  }
  Egl loaded;
  bool complete = true;
  auto take = [&](auto& pointer, const char* name) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(library, name));
    if (!pointer && complete) {
      error = std::string("libEGL has no ") + name;
      complete = false;
    }
  };
  take(loaded.queryString, "eglQueryString");
  take(loaded.getDisplay, "eglGetDisplay");
  take(loaded.initialize, "eglInitialize");
  take(loaded.bindApi, "eglBindAPI");
  take(loaded.createContext, "eglCreateContext");
  take(loaded.destroyContext, "eglDestroyContext");
  take(loaded.makeCurrent, "eglMakeCurrent");
  take(loaded.getProcAddress, "eglGetProcAddress");
  if (!complete) return false;
  egl = loaded;
  return true;
}

void* EglProc(const char* name) { return reinterpret_cast<void*>(egl.getProcAddress(name)); }

class EglHeadlessContext final : public GlContext {
 public:
  EglHeadlessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  ~EglHeadlessContext() override {
    egl.makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    egl.destroyContext(display_, context_);
    // The display stays initialised: EGL displays are one per process, so terminating it would
    // pull the driver from under any other context on it, and the driver it loaded stays
    // reachable for the leak checker instead of being unloaded with its allocations.
  }
  bool MakeCurrent() override {
    return egl.makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

EGLDisplay OpenDisplay() {
  // Mesa's surfaceless platform needs neither X nor a GPU node; otherwise the default display.
  const char* extensions = egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(egl.getProcAddress("eglGetPlatformDisplayEXT"));
  if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless") && getPlatformDisplay) {
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY) return display;
  }
  return egl.getDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

std::unique_ptr<GlContext> CreateHeadlessGlContext(std::string& error) {
  if (!LoadEgl(error)) return nullptr;
  EGLDisplay display = OpenDisplay();
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !egl.initialize(display, &major, &minor)) {
    error = "no EGL display";
    return nullptr;
  }
  const char* extensions = egl.queryString(display, EGL_EXTENSIONS);
  if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context") || !egl.bindApi(EGL_OPENGL_API)) {
    error = "EGL offers no surfaceless OpenGL context";
    return nullptr;
  }
  const EGLint attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = egl.createContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    error = "EGL cannot make an OpenGL 3.3 core context";
    return nullptr;
  }
  auto result = std::make_unique<EglHeadlessContext>(display, context);
  if (!result->MakeCurrent()) {
    error = "EGL cannot make the OpenGL context current";
    return nullptr;
  }
  if (!LoadGlFunctions(EglProc, error)) return nullptr;
  return result;
}

}  // namespace vt
