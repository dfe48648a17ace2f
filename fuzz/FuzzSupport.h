// What the fuzz targets share: one small software device for the whole run, a scratch file per
// process for readers that take file names, and an exit handler that turns the show's
// "end the process" into an exception the target catches.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/OffscreenPresenter.h"
#include "device/SoftwareDevice.h"
#include "platform/ProcessExit.h"

namespace vt::fuzz {

struct ProcessEnded {
  int code;
};

inline void InstallExitHandler() {
  SetExitHandler([](int code) { throw ProcessEnded{code}; });
}

// A 64 x 48 software device on an offscreen presenter, made on first use and kept.
inline GraphicsDevice& Device() {
  static OffscreenPresenter presenter(64, 48);
  static GraphicsDevice* device = [] {
    presenter.keepFrames = false;
    PresentParameters p;
    p.windowed = false;
    p.backBufferWidth = 64;
    p.backBufferHeight = 48;
    SoftwareDeviceOptions options;
    options.threads = 1;
    GraphicsDevice* d = nullptr;
    if (Failed(SoftwareDevice::Create(p, &presenter, options, &d))) std::abort();
    return d;
  }();
  return *device;
}

// This process's scratch file for inputs that readers take by name: in the working directory's
// scratch/ folder when it exists (scripts/fuzz makes one), else in /tmp.
inline std::string ScratchPath(const char* suffix) {
  static const std::string base = [] {
    const bool local = ::access("scratch", W_OK) == 0;
    return std::string(local ? "scratch/" : "/tmp/") + "velturna-fuzz-" + std::to_string(::getpid());
  }();
  return base + suffix;
}

// Writes the input to the scratch file and returns its path.
inline std::string WriteScratch(const uint8_t* data, size_t size, const char* suffix) {
  const std::string path = ScratchPath(suffix);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

// Readers expect zero-terminated text; an embedded zero simply ends it early.
inline std::string AsText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace vt::fuzz
