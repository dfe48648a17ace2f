#include "shell/PlayerDevice.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/DeviceKind.h"
#include "device/gl/GlDevice.h"

namespace vt {
namespace {

// The GL device in an OpenGL window; false with `error` set when it cannot be had (or, unless
// forced, when the context is a software rasteriser, which the software device beats).
bool MakeGlDevice(SdlWindow& window, const Settings& s, const DisplaySettings& display, bool forced,
                  GraphicsSetup& graphics, std::string& error) {
  if (!window.Open(s.width, s.height, s.fullScreen, true, error)) return false;
  std::string renderer = CurrentGlRenderer();
  if (!forced && IsSoftwareGlRenderer(renderer)) {
    error = "the OpenGL renderer is a software rasteriser (" + renderer + ")";
    return false;
  }
  return CreateWindowGlDevice(window, display, graphics, error);
}

}  // namespace

bool CreateWindowGlDevice(SdlWindow& window, const DisplaySettings& display, GraphicsSetup& graphics,
                          std::string& error) {
  auto* system = new GlGraphicsSystem(window.GlContextOf(), &window);
  system->AddRef();  // set-up takes one reference; this one reads the reason
  bool made = Succeeded(CreateGraphicsDevice(system, display, graphics));
  if (!made) error = system->error.empty() ? "the GL device refused the output's settings" : system->error;
  system->Release();
  return made;
}

std::optional<int> OpenWindowAndDevice(SdlWindow& window, const Settings& s, GraphicsSetup& graphics) {
  DisplaySettings display{!s.fullScreen, uint32_t(s.width), uint32_t(s.height), uint32_t(s.bitsPerPixel)};
  std::optional<DeviceKind> forced;
  if (const char* name = std::getenv("VELTURNA_DEVICE"); name != nullptr && *name != '\0') {
    DeviceKind kind;
    if (!ParseDeviceKind(name, kind)) {
      std::fprintf(stderr, "velturna: VELTURNA_DEVICE wants software or gl (got '%s')\n", name);
      return 1;
    }
    forced = kind;
  }
  std::string error;
  if (forced != DeviceKind::Software) {
    if (MakeGlDevice(window, s, display, forced.has_value(), graphics, error)) return std::nullopt;
    ReleaseGraphicsDevice();
    window.Close();
    if (forced) {
      std::fprintf(stderr, "velturna: VELTURNA_DEVICE=gl, but the GL device cannot start: %s\n", error.c_str());
      return 1;
    }
  }
  if (!window.Open(s.width, s.height, s.fullScreen, false, error)) {
    // Without a device there is no show; this ends quietly with 0, but says why.
    std::fprintf(stderr, "velturna: %s\n", error.c_str());
    return 0;
  }
  if (Failed(CreateGraphicsDevice(window, display, graphics))) {
    std::fprintf(stderr, "velturna: cannot create the graphics device\n");
    ReleaseGraphicsDevice();
    return 0;
  }
  return std::nullopt;
}

}  // namespace vt
