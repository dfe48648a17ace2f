// PNG writing of surfaces: read the file back with libpng and compare.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device/PngWriter.h"
#include "tests/device/DeviceFixture.h"

namespace vt {
namespace {

// Asks libpng for 8-bit RGBA whatever the file stores, so a PNG without alpha reads back as 0xFF.
// If the file can't be opened, w and h keep the caller's values.
std::vector<uint8_t> ReadRgba(const std::string& path, uint32_t& w, uint32_t& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, so pixel i starts at byte i * 4.
  png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
  w = image.width;
  h = image.height;
  return out;
}

TEST(PngWriter, SurfacesOfEachFormat) {
  test::DeviceFixture f;
  std::string path = std::string(VELTURNA_BINARY_DIR) + "/png-writer-test.png";
  // The X8 case clears with a top byte of 0x00 yet expects alpha 0xFF: unused bits must come out
  // opaque, while A8 keeps its 0x80.
  struct Case {
    Format format;
    uint32_t clear;
    uint8_t rgba[4];
  } cases[] = {{Format::X8R8G8B8, 0x00102030, {0x10, 0x20, 0x30, 0xFF}},
               {Format::A8R8G8B8, 0x80102030, {0x10, 0x20, 0x30, 0x80}},
               {Format::R5G6B5, 0xFFFF0000, {0xFF, 0, 0, 0xFF}}};
  for (const Case& c : cases) {
    Texture* t = nullptr;
    ASSERT_EQ(f.device->CreateTexture(3, 2, 1, Usage::RenderTarget, c.format, Pool::Default, &t), DeviceResult::Ok);
    Surface* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    Surface* old = nullptr;
    f.device->GetRenderTarget(&old);
    f.device->SetRenderTarget(s, nullptr);
    f.device->Clear(0, nullptr, ClearFlags::Target, c.clear, 1, 0);
    // The old target is bound again before the surface is written and released.
    f.device->SetRenderTarget(old, nullptr);
    ASSERT_TRUE(WriteSurfacePng(s, path));
    uint32_t w = 0, h = 0;
    auto rgba = ReadRgba(path, w, h);
    ASSERT_EQ(w, 3u);
    ASSERT_EQ(h, 2u);
    // Pixel 5 is x = 2, y = 1 (1 * 3 + 2), the last of the 3x2 image, so a wrong row pitch would
    // show.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rgba[5 * 4 + i], c.rgba[i]);
    s->Release();
    old->Release();
    t->Release();
  }
  std::remove(path.c_str());
}

TEST(PngWriter, UnwritablePathFails) {
  uint32_t pixel = 0xFF000000;
  // A valid 1x1 image, so only the missing directory can fail it; the next call has zero width
  // instead.
  EXPECT_FALSE(WriteArgbPng(&pixel, 4, 1, 1, false, "/nonexistent-dir/x.png"));
  EXPECT_FALSE(WriteArgbPng(&pixel, 4, 0, 1, false, std::string(VELTURNA_BINARY_DIR) + "/empty.png"));
}

}  // namespace
}  // namespace vt
