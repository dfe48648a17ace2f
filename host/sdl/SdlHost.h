// The desktop host on SDL2: the window (an SDL renderer for the software device, an OpenGL
// context for the GL device), SDL's sound output and the steady millisecond clock. The
// automatic device choice takes the GL device when SDL gives the window a hardware-accelerated
// OpenGL context (its renderer is no software rasteriser), and the software device otherwise.
#pragma once

#include <string>

#include "host/Host.h"
#include "host/sdl/SdlAudioOutput.h"
#include "host/sdl/SdlWindow.h"

namespace vt {

class SdlHost final : public Host {
 public:
  SdlHost() = default;
  // Closes the window and the sound device, and whatever else SDL started.
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  DisplayOutcome OpenDisplay(const DisplaySettings& display, DeviceChoice choice, GraphicsSetup& graphics) override;
  Window& GetWindow() override { return window_; }
  AudioOutput& Sound() override { return sound_; }
  uint32_t Milliseconds() override;
  // Loops until `frame` returns Done, resting 10 ms after a call that drew nothing.
  void RunFrames(std::function<FrameResult()> frame) override;

 private:
  SdlWindow window_;
  SdlAudioOutput sound_;
};

}  // namespace vt
