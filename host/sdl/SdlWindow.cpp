#include "host/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>

#include "device/gl/GlApi.h"
#include "host/sdl/DisplayLoss.h"

// GCC says AddressSanitizer is on with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_LEAK_CHECKED 1
#endif
#endif
#if defined(VT_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace vt {
namespace {

// What SDL and the system's GL driver allocate while they make, draw into and close a window
// stays theirs: the driver is unloaded when the renderer goes and leaves some of it behind.
// Leak checking (in sanitizer builds) skips allocations made inside these SDL calls; the show's
// own are checked as always.
struct SystemAllocations {
#if defined(VT_LEAK_CHECKED)
  SystemAllocations() { __lsan_disable(); }
  ~SystemAllocations() { __lsan_enable(); }
#else
  ~SystemAllocations() {}  // nothing to do, but a scope guard all the same
#endif
};

// SDL falls back on drivers that show nothing (offscreen, dummy) when it cannot reach a display;
// the show would then play where nobody sees it and nobody can stop it. Unless a driver is
// asked for by name, only the others are tried.
void OfferVisibleDriversOnly() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (SDL_strcmp(name, "offscreen") == 0 || SDL_strcmp(name, "dummy") == 0) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  // At the default priority, SDL_VIDEODRIVER in the environment still wins.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
}

// A display server under load now and then drops a new connection before answering it (Xvfb
// did so for a few in a thousand while other servers started and the machine was busy): a
// connection that fails is tried again a few times before the player gives up.
bool StartVideo(std::string& error) {
  OfferVisibleDriversOnly();
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (attempt == kAttempts) break;
    SDL_Delay(100);
  }
  const char* display = SDL_getenv("DISPLAY");
  error = std::string("cannot reach a display (DISPLAY=") + (display ? display : "") + "): " + SDL_GetError();
  return false;
}

class SdlGlContext final : public GlContext {
 public:
  SdlGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

}  // namespace

std::string SpacedTitle(const char* className) {
  std::string title;
  for (const char* c = className; *c; ++c) {
    title += ' ';
    title += *c;
  }
  return title;
}

SdlWindow::~SdlWindow() { Close(); }

void SdlWindow::Close() {
  SystemAllocations system;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (glContext_) SDL_GL_DeleteContext(glContext_);
  if (window_) SDL_DestroyWindow(window_);
  if (window_ || renderer_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  texture_ = nullptr;
  renderer_ = nullptr;
  glContext_ = nullptr;
  window_ = nullptr;
  textureFormat_ = Format::Unknown;
}

std::unique_ptr<GlContext> SdlWindow::GlContextOf() {
  if (!glContext_) return nullptr;
  return std::make_unique<SdlGlContext>(window_, static_cast<SDL_GLContext>(glContext_));
}

bool SdlWindow::Open(int32_t width, int32_t height, bool fullScreen, bool openGl, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the output size must be positive";
    return false;
  }
  SystemAllocations system;
  WatchForLostDisplay();
  if (!StartVideo(error)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  onX11_ = driver && SDL_strcmp(driver, "x11") == 0;
  if (onX11_) WatchConnection();
  fullScreen_ = fullScreen;
  width_ = width;
  height_ = height;
  uint32_t flags =
      SDL_WINDOW_HIDDEN | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) | (openGl ? SDL_WINDOW_OPENGL : 0);
  if (openGl) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the device draws into its own buffers
  }
  // Full screen is asked of the window manager; where there is none (a bare X server) the window
  // keeps the size it was made with, so it is made as large as the display to begin with.
  SDL_Rect place{100, 100, width, height}, display;
  if (fullScreen && SDL_GetDisplayBounds(0, &display) == 0) place = display;
  window_ = SDL_CreateWindow(SpacedTitle("velturna").c_str(), place.x, place.y, place.w, place.h, flags);
  if (!window_) {
    if (onX11_ && DisplayServerGone()) EndForLostDisplay();
    error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  if (openGl) {
    glContext_ = SDL_GL_CreateContext(window_);
    if (!glContext_) {
      if (onX11_ && DisplayServerGone()) EndForLostDisplay();
      error = std::string("cannot make an OpenGL 3.3 context: ") + SDL_GetError();
      return false;
    }
    if (!LoadGlFunctions(SDL_GL_GetProcAddress, error)) return false;
    // As with the renderer: full screen waits for the retrace, a window presents at once.
    SDL_GL_SetSwapInterval(fullScreen ? 1 : 0);
    SDL_ShowCursor(fullScreen ? SDL_DISABLE : SDL_ENABLE);
    return true;
  }
  // Full screen waits for the vertical retrace, so a frame never tears; a window presents at
  // once. The demo clock measures whatever a present takes, so the show's timing is the same.
  uint32_t sync = fullScreen ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, sync);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | sync);
  if (!renderer_) {
    if (onX11_ && DisplayServerGone()) EndForLostDisplay();
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  // Scales the back buffer to the window and letterboxes to keep its aspect.
  SDL_RenderSetLogicalSize(renderer_, width, height);
  SDL_ShowCursor(fullScreen ? SDL_DISABLE : SDL_ENABLE);
  return true;
}

bool SdlWindow::WaitsForRetrace() const {
  if (glContext_) return SDL_GL_GetSwapInterval() != 0;
  SDL_RendererInfo info;
  return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

void SdlWindow::Show() {
  if (window_) SDL_ShowWindow(window_);
}

Key KeyOfSdlKeycode(int32_t keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return Key(int(Key::A) + (keycode - SDLK_a));
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return Key(int(Key::Digit0) + (keycode - SDLK_0));
  switch (keycode) {
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
      return Key::Enter;
    case SDLK_COMMA:
      return Key::Comma;
    case SDLK_PERIOD:
      return Key::Period;
    case SDLK_LEFTBRACKET:
      return Key::LeftBracket;
    case SDLK_RIGHTBRACKET:
      return Key::RightBracket;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    default:
      return Key::Other;
  }
}

bool SdlWindow::PollEvent(WindowEvent& event) {
  SDL_Event e;
  if (!SDL_PollEvent(&e)) return false;
  event = WindowEvent{};
  if (e.type == SDL_QUIT) event.type = WindowEventType::Quit;
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) event.type = WindowEventType::Quit;
  if (e.type == SDL_KEYDOWN) {
    event.key = KeyOfSdlKeycode(e.key.keysym.sym);
    event.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
    event.type = event.key == Key::Escape ? WindowEventType::Quit : WindowEventType::KeyDown;
  }
  return true;
}

void SdlWindow::GetClientSize(uint32_t& width, uint32_t& height) {
  // The back buffer of a window has the requested client size; the renderer scales it if the
  // window manager gave the window another size.
  width = uint32_t(width_);
  height = uint32_t(height_);
}

DisplayMode SdlWindow::GetDesktopMode() {
  DisplayMode mode;
  SDL_DisplayMode desktop;
  int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) == 0) {
    mode.width = uint32_t(desktop.w);
    mode.height = uint32_t(desktop.h);
    mode.refreshRate = uint32_t(desktop.refresh_rate);
    mode.format = SDL_BITSPERPIXEL(desktop.format) == 16 ? Format::R5G6B5 : Format::X8R8G8B8;
  } else {
    mode.width = uint32_t(width_);
    mode.height = uint32_t(height_);
    mode.format = Format::X8R8G8B8;
  }
  return mode;
}

void SdlWindow::Present(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format) {
  if (!renderer_) return;
  SystemAllocations system;
  if (!texture_ || textureWidth_ != width || textureHeight_ != height || textureFormat_ != format) {
    if (texture_) SDL_DestroyTexture(texture_);
    uint32_t sdlFormat = format == Format::R5G6B5     ? SDL_PIXELFORMAT_RGB565
                         : format == Format::A1R5G5B5 ? SDL_PIXELFORMAT_ARGB1555
                         : format == Format::X1R5G5B5 ? SDL_PIXELFORMAT_RGB555
                         : format == Format::A4R4G4B4 ? SDL_PIXELFORMAT_ARGB4444
                                                      : SDL_PIXELFORMAT_RGB888;  // X byte ignored
    texture_ = SDL_CreateTexture(renderer_, sdlFormat, SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
    textureWidth_ = width;
    textureHeight_ = height;
    textureFormat_ = format;
    if (!texture_) return;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  }
  SDL_UpdateTexture(texture_, nullptr, pixels, pitch);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace vt

namespace vt {

bool SdlWindow::PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height) {
  if (!glContext_) return false;
  SystemAllocations system;
  // Scaled to fit with the aspect kept, black bars around, as the renderer's logical size does.
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  double scale = std::min(double(dw) / double(width), double(dh) / double(height));
  int w = int(double(width) * scale + 0.5), h = int(double(height) * scale + 0.5);
  int x = (dw - w) / 2, y = (dh - h) / 2;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // The device keeps row 0 first; the window's row 0 is at the bottom.
  glBlitFramebuffer(0, 0, GLint(width), GLint(height), x, y + h, x + w, y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  SDL_GL_SwapWindow(window_);
  return true;
}

}  // namespace vt
