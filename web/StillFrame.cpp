// Still mode: the frame the render tool draws for one tick, on the page's canvas, for tests and
// thumbnails. It plays the offline renderer's fixed-step show, so it is that tool's frame.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/gl/GlDevice.h"
#include "host/web/CanvasFramebuffer.h"
#include "host/web/CanvasPixels.h"
#include "platform/ProcessExit.h"
#include "tools/render/OfflineShow.h"

namespace {

// What the show's end (a fatal load or music error) throws up to the still's call.
struct StillEnded {
  int code;
};

// The still on the canvas: 0 when drawn.
int DrawStill(vt::tool::OfflineShow& show, int width, int height, int bitsPerPixel, double tick, bool gl) {
  vt::tool::ShowOptions options;
  options.width = uint32_t(width);
  options.height = uint32_t(height);
  options.bitsPerPixel = bitsPerPixel == 16 ? 16 : 32;
  options.from = tick;
  options.to = tick + 1.0;
  options.fps = 20;
  options.threads = 1;
  options.device = gl ? vt::DeviceKind::Gl : vt::DeviceKind::Software;
  std::string error;
  if (!show.Start(options, error)) {
    std::fprintf(stderr, "velturna: %s\n", error.c_str());
    return 1;
  }
  if (!show.DrawFrame(0)) return 1;
  // The GL device drew on the canvas's own context: its back buffer goes to the canvas as is.
  if (auto* device = dynamic_cast<vt::GlDevice*>(show.player->Device())) {
    vt::GlSurface* frame = device->BackBuffer();
    vt::ShowFramebufferOnCanvas(frame->Framebuffer(), frame->Width(), frame->Height());
    return 0;
  }
  const vt::OffscreenPresenter& presenter = show.presenter;
  std::vector<uint8_t> rgba;
  vt::PutCanvasPixels(presenter.frame.data(), int32_t(presenter.frameWidth) * vt::BytesPerPixel(presenter.frameFormat),
                      presenter.frameWidth, presenter.frameHeight, presenter.frameFormat, rgba);
  return 0;
}

}  // namespace

// Draws tick `tick` at width x height and bits per pixel on the canvas, with the GL device when
// `gl` is not 0: 0 when drawn; otherwise 1 after one line on stderr saying why.
extern "C" EMSCRIPTEN_KEEPALIVE int VelturnaStill(int width, int height, int bitsPerPixel, double tick, int gl) {
  vt::ExitHandler previous = vt::SetExitHandler([](int code) { throw StillEnded{code}; });
  int result = 1;
  try {
    vt::tool::OfflineShow show;
    result = DrawStill(show, width, height, bitsPerPixel, tick, gl != 0);
  } catch (const StillEnded&) {
    result = 1;
  }
  vt::SetExitHandler(previous);
  return result;
}
