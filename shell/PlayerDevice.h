// The player's device and the window it needs. VELTURNA_DEVICE=software or =gl forces one;
// otherwise the GL device draws when SDL gives the window a hardware-accelerated OpenGL context
// (its renderer is no software rasteriser), and the software device everywhere else.
#pragma once

#include <optional>

#include "shell/CommandLine.h"
#include "shell/DeviceSetup.h"
#include "shell/SdlWindow.h"

namespace vt {

// Opens `window` for the chosen device and makes the device. On failure it has said why in one
// line and returns the exit code: 1 when the environment names no device or the forced GL device
// cannot start, else 0 (no device, no show).
std::optional<int> OpenWindowAndDevice(SdlWindow& window, const Settings& settings, GraphicsSetup& graphics);

}  // namespace vt
