// A presenter without a display: it keeps a copy of the last frame it was given (for tests,
// offline rendering and benchmarks) and reports a desktop mode and client size of our choosing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/GraphicsDevice.h"

namespace vt {

class OffscreenPresenter : public Presenter {
 public:
  explicit OffscreenPresenter(uint32_t width = 1024, uint32_t height = 768, Format desktopFormat = Format::X8R8G8B8);

  void GetClientSize(uint32_t& width, uint32_t& height) override;
  DisplayMode GetDesktopMode() override;
  void Present(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format) override;
  bool WantsPixels() override { return keepFrames; }

  // Set by the owner before the device is made.
  DisplayMode desktopMode;
  uint32_t clientWidth, clientHeight;
  // Whether Present copies the frame (offline renderers that read the back buffer may skip it).
  bool keepFrames = true;

  // The last frame, in its own format, rows packed (pitch = width x bytes per pixel).
  uint64_t frameCount = 0;
  uint32_t frameWidth = 0, frameHeight = 0;
  Format frameFormat = Format::Unknown;
  std::vector<uint8_t> frame;

  // Pixel (x, y) of the last frame as ARGB (alpha 0xFF where the format has none); 0 outside.
  uint32_t PixelArgb(uint32_t x, uint32_t y) const;
  // Writes the last frame as a PNG; false (with a line on stderr) on failure or when empty.
  bool WritePng(const std::string& path) const;
};

}  // namespace vt
