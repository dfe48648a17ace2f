// The page canvas's WebGL 2 context, which the GL device draws with. A canvas has one context
// type for its life: once this exists the canvas is WebGL's, and the software device cannot
// show on it; when creation fails the canvas is left as it was. The context stays with the
// canvas when this goes, so the last frame stays on the page.
#pragma once

#include <memory>
#include <string>

#include "device/gl/GlContext.h"

namespace vt {

class WebGlContext final : public GlContext {
 public:
  // Null with `error` ("no WebGL 2: ...") when the browser gives the canvas no WebGL 2 context.
  static std::unique_ptr<WebGlContext> Create(std::string& error);
  bool MakeCurrent() override;

 private:
  explicit WebGlContext(int handle) : handle_(handle) {}
  int handle_;
};

}  // namespace vt
