#include "host/sdl/SdlHost.h"

#include <SDL.h>

#include "device/gl/GlDevice.h"
#include "platform/MillisecondClock.h"

namespace vt {
namespace {

// The GL device drawing into `window`, which was opened with an OpenGL context.
bool CreateWindowGlDevice(SdlWindow& window, const DisplaySettings& display, GraphicsSetup& graphics,
                          std::string& error) {
  auto* system = new GlGraphicsSystem(window.GlContextOf(), &window);
  system->AddRef();  // set-up takes one reference; this one reads the reason
  bool made = Succeeded(graphics.Create(system, display));
  if (!made) error = system->error.empty() ? "the GL device refused the output's settings" : system->error;
  system->Release();
  return made;
}

// The GL device in an OpenGL window; false with `error` set when it cannot be had (or, unless
// forced, when the context is a software rasteriser, which the software device beats).
bool MakeGlDevice(SdlWindow& window, const DisplaySettings& display, bool forced, GraphicsSetup& graphics,
                  std::string& error) {
  if (!window.Open(int32_t(display.width), int32_t(display.height), !display.windowed, true, error)) return false;
  std::string renderer = CurrentGlRenderer();
  if (!forced && IsSoftwareGlRenderer(renderer)) {
    error = "the OpenGL renderer is a software rasteriser (" + renderer + ")";
    return false;
  }
  return CreateWindowGlDevice(window, display, graphics, error);
}

}  // namespace

SdlHost::~SdlHost() {
  window_.Close();
  sound_.Close();
  SDL_Quit();
}

DisplayOutcome SdlHost::OpenDisplay(const DisplaySettings& display, DeviceChoice choice, GraphicsSetup& graphics) {
  DisplayOutcome outcome;
  if (choice != DeviceChoice::Software) {
    std::string error;
    if (MakeGlDevice(window_, display, choice == DeviceChoice::Gl, graphics, error)) {
      outcome.opened = true;
      return outcome;
    }
    graphics.Release();
    window_.Close();
    if (choice == DeviceChoice::Gl) {
      outcome.error = error;
      return outcome;
    }
    outcome.glRefusal = error;
  }
  if (!window_.Open(int32_t(display.width), int32_t(display.height), !display.windowed, false, outcome.error))
    return outcome;
  if (Failed(graphics.Create(window_, display))) {
    graphics.Release();
    outcome.error = "cannot create the graphics device";
    return outcome;
  }
  outcome.opened = true;
  return outcome;
}

std::unique_ptr<Host> MakePlatformHost() { return std::make_unique<SdlHost>(); }

uint32_t SdlHost::Milliseconds() { return MillisecondsNow(); }

void SdlHost::RunFrames(std::function<FrameResult()> frame) {
  for (FrameResult result = frame(); result != FrameResult::Done; result = frame())
    if (result == FrameResult::Idle) SDL_Delay(10);
}

}  // namespace vt
