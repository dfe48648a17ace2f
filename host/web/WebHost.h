// The host in a web page: the page's canvas as the window (the GL device on its WebGL 2 context,
// or the software device where there is none or when asked for),
// Web Audio for the music, performance.now() as the millisecond clock, and the frames on the
// browser's animation frames. A page cannot block, so RunFrames returns at once and the browser
// calls the frame function from then on; the end is handed to the page (Module.onShowEnded).
// The JavaScript in this folder's EM_JS blocks uses != and function(): the C++ formatter would
// split !== and =>.
#pragma once

#include <functional>

#include "host/Host.h"
#include "host/web/WebAudioOutput.h"
#include "host/web/WebCanvas.h"

namespace vt {

class WebHost final : public Host {
 public:
  WebHost() = default;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  DisplayOutcome OpenDisplay(const DisplaySettings& display, DeviceChoice choice, GraphicsSetup& graphics) override;
  Window& GetWindow() override { return canvas_; }
  AudioOutput& Sound() override { return sound_; }
  uint32_t Milliseconds() override;
  // Calls `frame` on each animation frame of the page, from after this returns, until Done.
  void RunFrames(std::function<FrameResult()> frame) override;
  void ShowEnded(int code) override;
  // Module.musicLagMs: milliseconds the music heard is behind the clock, null while unknown.
  void MusicLag(bool known, double ticks) override;

 private:
  static void AnimationFrame(void* self);

  WebCanvas canvas_;
  WebAudioOutput sound_;
  std::function<FrameResult()> frame_;
};

}  // namespace vt
