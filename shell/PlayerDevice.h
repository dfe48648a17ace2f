// The player's device and the window it needs. VELTURNA_DEVICE=software or =gl forces one;
// otherwise the GL device draws when SDL gives the window a hardware-accelerated OpenGL context
// (its renderer is no software rasteriser), and the software device everywhere else.
#pragma once

#include <optional>
#include <string>

#include "shell/CommandLine.h"
#include "shell/DeviceSetup.h"
#include "shell/SdlWindow.h"

namespace vt {

// Opens `window` for the chosen device and makes the device. On failure it has said why in one
// line and returns the exit code: 1 when the environment names no device or the forced GL device
// cannot start, else 0 (no device, no show).
std::optional<int> OpenWindowAndDevice(SdlWindow& window, const Settings& settings, GraphicsSetup& graphics);

// The GL device drawing into `window`, which was opened with an OpenGL context. False with
// `error` set when the device cannot start on it.
bool CreateWindowGlDevice(SdlWindow& window, const DisplaySettings& display, GraphicsSetup& graphics,
                          std::string& error);

}  // namespace vt
