// The GL device against the software device on the show itself: the golden table's ticks (every
// scene and effect of the built-in show and of the extras script) drawn on both, frame by frame.
// GL rasterises with its own hardware's rules where the two cannot agree bit for bit (line end
// pixels, interpolation precision, bilinear weights), so the frames are compared by two bounded
// figures: the mean absolute difference per channel in 8-bit levels, and the share of pixels
// with some channel more than 2 levels apart. Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/gl/GlContext.h"
#include "device/raster/PixelFormat.h"
#include "tools/render/OfflineShow.h"

namespace vt {
namespace {

// Bounds: one level per channel on average, three pixels in a hundred more than 2 levels
// apart. Mesa's llvmpipe measured at most 0.77 levels (extras: crossfades, texts) and 1.5 %.
constexpr double kMeanLevels = 1.0;
constexpr double kShareApart = 0.03;

std::vector<std::string> TicksOf(const std::string& script) {
  std::ifstream in(std::string(VELTURNA_SOURCE_DIR) + "/tests/golden/frames.txt");
  std::vector<std::string> ticks;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string name, size, bpp, tick;
    if (fields >> name >> size >> bpp >> tick && name == script && size == "640x480" && bpp == "32")
      ticks.push_back(tick);
  }
  return ticks;
}

std::vector<std::vector<uint32_t>> DrawFrames(const std::string& script, DeviceKind device,
                                              const std::vector<std::string>& ticks) {
  tool::ShowOptions options;
  if (script != "show") options.scriptFile = std::string(VELTURNA_SOURCE_DIR) + "/tests/golden/" + script + ".txt";
  options.width = 640;
  options.height = 480;
  options.device = device;
  tool::OfflineShow show;
  std::string error;
  if (!show.Start(options, error)) {
    ADD_FAILURE() << script << " on " << DeviceKindName(device) << ": " << error << " (is build/data generated?)";
    return {};
  }
  std::vector<std::vector<uint32_t>> frames;
  for (const std::string& tick : ticks) {
    show.from = std::strtod(tick.c_str(), nullptr);
    if (!show.DrawFrame(0)) {
      ADD_FAILURE() << script << ": the show ended before tick " << tick;
      return {};
    }
    std::vector<uint32_t> pixels(size_t(show.presenter.frameWidth) * show.presenter.frameHeight);
    for (uint32_t y = 0; y < show.presenter.frameHeight; ++y)
      for (uint32_t x = 0; x < show.presenter.frameWidth; ++x)
        pixels[size_t(y) * show.presenter.frameWidth + x] = show.presenter.PixelArgb(x, y);
    frames.push_back(std::move(pixels));
  }
  return frames;
}

class DeviceAgreement : public ::testing::TestWithParam<const char*> {};

TEST_P(DeviceAgreement, GlFramesStayCloseToSoftwareFrames) {
  std::string error;
  if (!CreateHeadlessGlContext(error)) GTEST_SKIP() << "no OpenGL context can be made here (" << error << ")";
  const std::string script = GetParam();
  std::vector<std::string> ticks = TicksOf(script);
  ASSERT_GE(ticks.size(), 4u);
  auto software = DrawFrames(script, DeviceKind::Software, ticks);
  auto gl = DrawFrames(script, DeviceKind::Gl, ticks);
  ASSERT_EQ(software.size(), ticks.size());
  ASSERT_EQ(gl.size(), ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    double sum = 0;
    size_t apart = 0;
    for (size_t p = 0; p < software[i].size(); ++p) {
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(int(software[i][p] >> shift & 0xFF) - int(gl[i][p] >> shift & 0xFF));
        sum += d;
        most = std::max(most, d);
      }
      apart += most > 2;
    }
    double mean = sum / (3.0 * double(software[i].size()));
    double share = double(apart) / double(software[i].size());
    std::printf("%s tick %s: mean %.3f levels, %.3f%% of pixels more than 2 levels apart\n", script.c_str(),
                ticks[i].c_str(), mean, 100 * share);
    EXPECT_LE(mean, kMeanLevels) << script << " tick " << ticks[i];
    EXPECT_LE(share, kShareApart) << script << " tick " << ticks[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Show, DeviceAgreement, ::testing::Values("show", "extras"));

}  // namespace
}  // namespace vt
