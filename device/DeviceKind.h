// Which implementation of the device interface to make: the software rasteriser or OpenGL.
#pragma once

#include <string>

namespace vt {

enum class DeviceKind { Software, Gl };

inline const char* DeviceKindName(DeviceKind kind) { return kind == DeviceKind::Gl ? "gl" : "software"; }

// "software" or "gl"; false for anything else.
inline bool ParseDeviceKind(const std::string& text, DeviceKind& kind) {
  if (text == "software") {
    kind = DeviceKind::Software;
    return true;
  }
  if (text == "gl") {
    kind = DeviceKind::Gl;
    return true;
  }
  return false;
}

}  // namespace vt
