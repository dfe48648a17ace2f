#include "host/web/WebGlContext.h"

#include <emscripten/html5.h>

#include "device/gl/GlApi.h"

namespace vt {

std::unique_ptr<WebGlContext> WebGlContext::Create(std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // The device draws into its own framebuffers and blits the frame here: the canvas needs no
  // depth, stencil or smoothing, and no alpha (the X byte holds the pipeline's alpha, which the
  // page must not blend with). Kept between frames so the page and its tests can read it.
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_TRUE;
  // The page's canvas (index.html's #screen, which the page also hands the program as its canvas).
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = emscripten_webgl_create_context("#screen", &attributes);
  if (handle <= 0) {
    error = "no WebGL 2: the browser makes no WebGL 2 context for the page's canvas";
    return nullptr;
  }
  std::unique_ptr<WebGlContext> context(new WebGlContext(handle));
  if (!context->MakeCurrent()) {
    error = "no WebGL 2: the canvas's WebGL 2 context cannot be made current";
    return nullptr;
  }
  LoadGlFunctions(nullptr, error);
  return context;
}

bool WebGlContext::MakeCurrent() { return emscripten_webgl_make_context_current(handle_) == EMSCRIPTEN_RESULT_SUCCESS; }

// What the tools' GL device draws with in the browser (the still frames): the page's canvas.
std::unique_ptr<GlContext> CreateHeadlessGlContext(std::string& error) { return WebGlContext::Create(error); }

}  // namespace vt
