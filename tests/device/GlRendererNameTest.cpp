// The automatic device choice passes over GL contexts drawn by a software rasteriser, whatever
// case the driver writes its name in; hardware renderers are taken.
#include <gtest/gtest.h>

#include "device/gl/GlContext.h"

namespace vt {
namespace {

TEST(GlRendererName, SoftwareRasterisersAreKnownInAnyCase) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"LLVMPIPE (LLVM 15.0.6, 256 bits)", true},
      {"Mesa softpipe", true},
      {"SoftPipe", true},
      {"Mesa DRI swrast", true},
      {"SWRAST", true},
      {"Software Rasterizer", true},
      {"software rasterizer", true},
      {"Lavapipe", true},
      {"", true},  // a driver that names nothing is not trusted with the show
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSoftwareGlRenderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace vt
