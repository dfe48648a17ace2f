// The window: full screen presents wait for the vertical retrace, a window's do not.
#include "shell/SdlWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace vt {
namespace {

TEST(SdlWindow, OnlyFullScreenWaitsForTheRetrace) {
  for (bool fullScreen : {false, true}) {
    SdlWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(64, 48, fullScreen, error)) << error;
    EXPECT_EQ(window.WaitsForRetrace(), fullScreen) << (fullScreen ? "full screen" : "window");
    // A present works either way.
    std::vector<uint32_t> pixels(64 * 48, 0xFF00FFu);
    window.Present(pixels.data(), 64 * 4, 64, 48, Format::X8R8G8B8);
  }
}

}  // namespace
}  // namespace vt
