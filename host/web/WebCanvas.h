// The page's canvas as the show's window: the software device's frames put on it through a 2-D
// context, or the GL device's blitted to it through WebGL 2 (one or the other for the page's
// life: a canvas keeps its first context type), the page's
// keys as our events (Escape ends the show; F toggles full screen through the Fullscreen API,
// which a key press is allowed to ask for), and full screen asked for at the start when the
// command line wants it (the start is a click, which may ask too).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Window.h"

namespace vt {

class WebCanvas final : public Window {
 public:
  WebCanvas() = default;
  ~WebCanvas() override;
  WebCanvas(const WebCanvas&) = delete;
  WebCanvas& operator=(const WebCanvas&) = delete;

  // Sizes the canvas to the back buffer and listens to the page's keys. False with a reason when
  // the page has no canvas.
  bool Open(uint32_t width, uint32_t height, bool fullScreen, std::string& error);
  void Show() override;
  // The page draws on the browser's animation frames, which follow the display's retrace.
  bool WaitsForRetrace() const override { return true; }
  bool PollEvent(WindowEvent& event) override;

  void GetClientSize(uint32_t& width, uint32_t& height) override;
  DisplayMode GetDesktopMode() override;
  void Present(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format) override;
  bool PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height) override;

  // A key went down on the page (the keyboard callback's work).
  void KeyDown(const char* code, bool shift);

 private:
  static constexpr int kQueueSize = 32;
  WindowEvent queue_[kQueueSize];
  int queueStart_ = 0;
  int queueCount_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool listening_ = false;
  std::vector<uint8_t> rgba_;
};

}  // namespace vt
