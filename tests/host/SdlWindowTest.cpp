// The window: full screen presents wait for the vertical retrace, a window's do not; a display
// that cannot be reached is an error, never a show played where nobody sees it.
#include "host/sdl/SdlWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace vt {
namespace {

TEST(SdlWindow, OnlyFullScreenWaitsForTheRetrace) {
  for (bool fullScreen : {false, true}) {
    SdlWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(64, 48, fullScreen, false, error)) << error;
    EXPECT_EQ(window.WaitsForRetrace(), fullScreen) << (fullScreen ? "full screen" : "window");
    // A present works either way.
    std::vector<uint32_t> pixels(64 * 48, 0xFF00FFu);
    window.Present(pixels.data(), 64 * 4, 64, 48, Format::X8R8G8B8);
  }
}

// Programs see our key codes only: letters and digits by their place in the alphabet, named keys
// one by one, anything else as Other.
TEST(SdlWindow, KeyCodesBecomeOurs) {
  const struct {
    SDL_Keycode sdl;
    Key ours;
  } cases[] = {
      {SDLK_a, Key::A},
      {SDLK_f, Key::F},
      {SDLK_z, Key::Z},
      {SDLK_0, Key::Digit0},
      {SDLK_9, Key::Digit9},
      {SDLK_ESCAPE, Key::Escape},
      {SDLK_SPACE, Key::Space},
      {SDLK_COMMA, Key::Comma},
      {SDLK_PERIOD, Key::Period},
      {SDLK_LEFTBRACKET, Key::LeftBracket},
      {SDLK_RIGHTBRACKET, Key::RightBracket},
      {SDLK_HOME, Key::Home},
      {SDLK_PAGEUP, Key::PageUp},
      {SDLK_PAGEDOWN, Key::PageDown},
      {SDLK_LEFT, Key::Left},
      {SDLK_RIGHT, Key::Right},
      {SDLK_F1, Key::Other},
      {SDLK_LSHIFT, Key::Other},
      {SDLK_BACKQUOTE, Key::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyOfSdlKeycode(c.sdl), c.ours) << SDL_GetKeyName(c.sdl);
}

// Keeps an environment variable changed for one test.
struct ScopedEnvironment {
  std::string name;
  bool had;
  std::string old;
  ScopedEnvironment(const char* n, const char* value) : name(n), had(getenv(n) != nullptr), old(had ? getenv(n) : "") {
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~ScopedEnvironment() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(SdlWindow, AnUnreachableDisplayIsAnErrorNotAnInvisibleShow) {
  // Without a driver named, SDL would fall back on its offscreen driver and succeed.
  ScopedEnvironment driver("SDL_VIDEODRIVER", nullptr);
  ScopedEnvironment display("DISPLAY", ":64999");
  ScopedEnvironment wayland("WAYLAND_DISPLAY", "no-such-wayland-display");
  SdlWindow window;
  std::string error;
  if (window.Open(64, 48, false, false, error)) {
    std::string driver = SDL_GetCurrentVideoDriver();
    ASSERT_NE(driver, "offscreen");
    ASSERT_NE(driver, "dummy");
    GTEST_SKIP() << "this machine has a display of its own: " << driver;
  }
  EXPECT_NE(error.find("cannot reach a display (DISPLAY=:64999)"), std::string::npos) << error;
}

}  // namespace
}  // namespace vt
