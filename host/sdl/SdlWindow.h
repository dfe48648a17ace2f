// The player's window on SDL2, and the presenter that shows each finished back buffer in it.
// Windowed: a client area of the requested size. Full screen: the desktop's mode, the back
// buffer scaled to fit with its aspect kept, no cursor, presents synchronised with the retrace.
// The window draws either through an SDL renderer (pixels from the software device) or through
// its own OpenGL context (the GL device's back buffer, blitted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/GraphicsDevice.h"
#include "device/gl/GlContext.h"
#include "host/Window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace vt {

// The window title: the class name with one blank before each letter.
std::string SpacedTitle(const char* className);

// The key of ours for an SDL key code (SDL_Keycode); Other for one we have no name for.
Key KeyOfSdlKeycode(int32_t keycode);

class SdlWindow final : public Window {
 public:
  SdlWindow() = default;
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens SDL video and the window (hidden until Show). openGl: the window gets an OpenGL 3.3
  // core context, current from then on, instead of a renderer. False with a reason on failure; a
  // display that goes away meanwhile ends the process (see DisplayLoss.h).
  bool Open(int32_t width, int32_t height, bool fullScreen, bool openGl, std::string& error);
  // Closes the window (and SDL video), so it can be opened again the other way.
  void Close();
  // The window's GL context for a GL device; it stays the window's and must not outlive it.
  std::unique_ptr<GlContext> GlContextOf();
  void Show() override;
  // Full screen waits for the retrace, a window does not.
  bool WaitsForRetrace() const override;
  bool PollEvent(WindowEvent& event) override;

  void GetClientSize(uint32_t& width, uint32_t& height) override;
  DisplayMode GetDesktopMode() override;
  void Present(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format) override;
  bool PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height) override;

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  void* glContext_ = nullptr;  // SDL_GLContext
  SDL_Texture* texture_ = nullptr;
  uint32_t textureWidth_ = 0;
  uint32_t textureHeight_ = 0;
  Format textureFormat_ = Format::Unknown;
  bool fullScreen_ = false;
  bool onX11_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace vt
