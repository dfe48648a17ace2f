/*
 * Loads small generated pictures into TextureEntry objects on a recording device and reads single
 * texels back to check size, format, mip levels, colour keys and alpha. The fixture writes one 4 x
 * 2 PNG whose pixels are known, and most tests compare against it through Texel. Lowering the
 * device's availableTextureMemory before a load switches the same calls to the 256 x 256, 16-bit
 * path. Later tests cover the shared cache, JPEG decoding and damaged files.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageWriter.h"
#include "ScratchDir.h"
#include "scene/ImageFile.h"
#include "scene/NamedList.h"
#include "scene/TextureEntry.h"
#include "scene/TextureFile.h"
#include "tests/support/RecordingDevice.h"

namespace vt {
namespace {

constexpr uint32_t kSmallMemory = 0x300000;  // exactly 3 MB is "little"

// Reads one texel in the texture's own format, so 16-bit formats come back as a value below
// 0x10000. The coordinates must lie inside the chosen level, as nothing here checks them.
uint32_t Texel(Texture* texture, uint32_t x, uint32_t y, uint32_t level = 0) {
  SurfaceDesc desc;
  texture->GetLevelDesc(level, desc);
  LockedRect locked;
  texture->LockRect(level, locked, nullptr, 0);
  // Rows are stepped by the pitch, which may be larger than width times pixel size.
  const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
  uint32_t value = 0;
  // Copies just the bytes of one pixel; the rest of `value` stays zero, which gives the right
  // number on a little-endian machine.
  std::memcpy(&value, row + x * BytesPerPixel(desc.format), size_t(BytesPerPixel(desc.format)));
  texture->UnlockRect(level);
  return value;
}

class Textures : public ::testing::Test {
 protected:
  void SetUp() override {
    // 4 x 2: red, green, blue, black / white, black, grey, yellow.
    pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFFFFFF00};
    png = dir / "Picture.png";
    test::WritePng(png, 4, 2, pixels, false);
    entry.device = &device;
  }
  // Members are destroyed in reverse order, so `entry` goes before the device its texture came
  // from, and the folder goes last.
  test::ScratchDir dir;
  test::RecordingDevice device;
  std::vector<uint32_t> pixels;
  std::string png;
  TextureEntry entry;
};

TEST_F(Textures, LargeMemoryLoadsTheFileSizeWithAFullChain) {
  ASSERT_TRUE(entry.LoadTexture(png.c_str()));
  SurfaceDesc desc;
  entry.texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.width, 4u);
  EXPECT_EQ(desc.height, 2u);
  EXPECT_EQ(desc.format, Format::A8R8G8B8);
  EXPECT_EQ(desc.pool, Pool::Managed);
  EXPECT_EQ(entry.texture->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Texel(entry.texture, i % 4, i / 4), pixels[i]) << i;
  // Red and green each sum to 510, and 510 / 4 = 127.5 becomes 0x80; blue is 255 / 4 = 63.75 and
  // becomes 0x40. The filter therefore rounds to nearest, where cutting off would give 0x7F and
  // 0x3F.
  EXPECT_EQ(Texel(entry.texture, 0, 0, 1), 0xFF808040u);  // average of red, green, white, black
  EXPECT_STREQ(entry.fileName, png.c_str());
  EXPECT_EQ(entry.hasAlpha, 0);
}

// The 4 x 2 picture is stretched to 256 x 256, so each source pixel covers 64 columns and 128
// rows. Texel (63, 127) is the last one of source (0, 0), and (128, 128) is the first of source
// (2, 1).
TEST_F(Textures, SmallMemoryLoadsPointSampled256In16Bits) {
  device.availableTextureMemory = kSmallMemory;
  ASSERT_TRUE(entry.LoadTexture(png.c_str()));
  SurfaceDesc desc;
  entry.texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.width, 256u);
  EXPECT_EQ(desc.height, 256u);
  EXPECT_EQ(desc.format, Format::R5G6B5);
  EXPECT_EQ(entry.texture->GetLevelCount(), 1u);
  EXPECT_EQ(Texel(entry.texture, 0, 0), 0xF800u);      // red
  EXPECT_EQ(Texel(entry.texture, 63, 127), 0xF800u);   // still source (0, 0)
  EXPECT_EQ(Texel(entry.texture, 64, 0), 0x07E0u);     // green from source x 1
  EXPECT_EQ(Texel(entry.texture, 128, 128), 0x8410u);  // grey 0x80: 16 << 11 | 32 << 5 | 16
}

TEST_F(Textures, ColourKeyMakesTransparentBlack) {
  ASSERT_TRUE(entry.LoadKeyedTexture(png.c_str(), 0x000000));
  SurfaceDesc desc;
  entry.texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.format, Format::A8R8G8B8);  // the file's format takes an alpha channel for the key
  EXPECT_EQ(entry.texture->GetLevelCount(), 1u);
  // Both black pixels, at (3, 0) and (1, 1), lose their alpha as well as their colour, while red
  // stays opaque.
  EXPECT_EQ(Texel(entry.texture, 3, 0), 0u);
  EXPECT_EQ(Texel(entry.texture, 1, 1), 0u);
  EXPECT_EQ(Texel(entry.texture, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(entry.hasAlpha, 1);
  EXPECT_EQ(entry.fileName[0], '\0');  // keyed loads are not found by file name

  TextureEntry small;
  small.device = &device;
  device.availableTextureMemory = kSmallMemory;
  ASSERT_TRUE(small.LoadKeyedTexture(png.c_str(), 0xFFFF00));
  small.texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.format, Format::A1R5G5B5);
  EXPECT_EQ(Texel(small.texture, 255, 255), 0u);  // yellow keyed
  // Red in A1R5G5B5 is the alpha bit 0x8000 plus 31 << 10 = 0x7C00.
  EXPECT_EQ(Texel(small.texture, 0, 0), 0xFC00u);
}

// The key is added to 0xFF000000 as given: bits above the colour's 24 change (wrap) its alpha.
TEST_F(Textures, ColourKeyTakesAllItsBits) {
  const std::string rgba = dir / "keys.png";
  const std::vector<uint32_t> file = {0xFF102030, 0xFE102030, 0x00102030};
  test::WritePng(rgba, 3, 1, file, true);
  struct Case {
    uint32_t key;
    int keyedTexel;
  };
  // The sums are 0xFF000000 + 0x00102030 = 0xFF102030 for texel 0; + 0xFF102030 wraps to
  // 0xFE102030 for texel 1; + 0x01102030 wraps to 0x00102030 for texel 2. The three texels share
  // one colour, so only a comparison that includes alpha tells them apart.
  for (Case c : {Case{0x00102030, 0}, Case{0xFF102030, 1}, Case{0x01102030, 2}}) {
    TextureEntry keyed;
    keyed.device = &device;
    ASSERT_TRUE(keyed.LoadKeyedTexture(rgba.c_str(), c.key));
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(Texel(keyed.texture, uint32_t(x), 0), x == c.keyedTexel ? 0u : file[size_t(x)])
          << std::hex << "key " << c.key << ", texel " << x;
  }
}

TEST_F(Textures, AlphaTextureKeepsTheFilesAlpha) {
  const std::string rgba = dir / "alpha.png";
  test::WritePng(rgba, 2, 1, {0x80112233, 0x00445566}, true);
  ASSERT_TRUE(entry.LoadAlphaTexture(rgba.c_str()));
  EXPECT_EQ(Texel(entry.texture, 0, 0), 0x80112233u);
  // A fully transparent texel keeps its colour; only a colour key turns a texel into plain 0.
  EXPECT_EQ(Texel(entry.texture, 1, 0), 0x00445566u);
  EXPECT_EQ(entry.hasAlpha, 1);
  TextureEntry opaque;
  opaque.device = &device;
  ASSERT_TRUE(opaque.LoadAlphaTexture(png.c_str()));
  SurfaceDesc desc;
  opaque.texture->GetLevelDesc(0, desc);
  // A file without alpha gets a format without an alpha channel here, unlike LoadTexture, which
  // gives A8R8G8B8 for the same picture.
  EXPECT_EQ(desc.format, Format::X8R8G8B8);
}

TEST_F(Textures, MaskRedBecomesAlphaScaledToThePicture) {
  ASSERT_TRUE(entry.LoadTexture(png.c_str()));
  const std::string mask = dir / "mask.jpg";
  // 2 x 1 mask over the 4 x 2 picture: left half red 200, right half red 0.
  test::WritePng(mask, 2, 1, {0xFFC80000, 0xFF000000}, false);
  ASSERT_TRUE(entry.MergeAlphaMask(mask.c_str()));
  EXPECT_EQ(entry.hasAlpha, 1);
  // Each mask pixel covers a 2 x 2 block of the picture: columns 0 and 1 take alpha 200 (0xC8),
  // columns 2 and 3 take 0. The colours underneath are kept, even where alpha is 0.
  EXPECT_EQ(Texel(entry.texture, 0, 1), 0xC8FFFFFFu);  // white with alpha 200
  EXPECT_EQ(Texel(entry.texture, 1, 0), 0xC800FF00u);
  EXPECT_EQ(Texel(entry.texture, 2, 0), 0x000000FFu);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(entry.MergeAlphaMask((dir / "nomask.png").c_str()));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("nomask.png"), std::string::npos);
  EXPECT_EQ(Texel(entry.texture, 0, 1), 0xC8FFFFFFu);  // unchanged
  // Little memory: the mask is not applied, the entry is still marked.
  TextureEntry small;
  small.device = &device;
  device.availableTextureMemory = kSmallMemory;
  ASSERT_TRUE(small.LoadTexture(png.c_str()));
  ASSERT_TRUE(small.MergeAlphaMask(mask.c_str()));
  EXPECT_EQ(small.hasAlpha, 1);
  EXPECT_EQ(Texel(small.texture, 0, 0), 0xF800u);
}

// FindOrLoadTexture takes the entry pointer by reference. On a match it redirects the pointer to
// the cached entry and leaves the caller's entry out of the list; otherwise it loads into the
// caller's entry and appends it. Entries that are to join the cache are therefore made with new,
// as the loop at the end deletes them.
TEST_F(Textures, CacheFindsFileNamesIgnoringCase) {
  PictureList cache;
  auto* first = new TextureEntry;
  first->device = &device;
  TextureEntry* a = first;
  ASSERT_TRUE(FindOrLoadTexture(cache, png.c_str(), a));
  EXPECT_EQ(cache.count, 1);
  std::string upper = png;
  // Changes the 11 characters of the file name and leaves the folder part alone.
  upper.replace(upper.size() - 11, 11, "PICTURE.PNG");
  TextureEntry fresh;
  fresh.device = &device;
  TextureEntry* b = &fresh;
  ASSERT_TRUE(FindOrLoadTexture(cache, upper.c_str(), b));
  EXPECT_EQ(b, first);
  EXPECT_EQ(cache.count, 1);
  // An entry loaded with a colour key carries no file name and is never matched.
  auto* keyed = new TextureEntry;
  keyed->device = &device;
  const std::string other = dir / "other.png";
  test::WritePng(other, 1, 1, {0xFF000000}, false);
  ASSERT_TRUE(keyed->LoadKeyedTexture(other.c_str(), 0));
  cache.Append(keyed);
  auto* again = new TextureEntry;
  again->device = &device;
  TextureEntry* c = again;
  ASSERT_TRUE(FindOrLoadTexture(cache, other.c_str(), c));
  // The keyed entry for the same file is already in the list, yet a new one is loaded, which
  // brings the count to 3.
  EXPECT_EQ(c, again);
  EXPECT_EQ(cache.count, 3);
  // A failed load is not added.
  TextureEntry missing;
  // This entry can live on the stack because a failed load stays out of the list; if it were
  // appended, the loop below would delete a local object.
  missing.device = &device;
  TextureEntry* d = &missing;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(FindOrLoadTexture(cache, (dir / "absent.jpg").c_str(), d));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(cache.count, 3);
  EXPECT_EQ(missing.texture, nullptr);
  for (TextureEntry* e = cache.head; e;) {
    TextureEntry* next = e->next;
    delete e;
    e = next;
  }
}

TEST_F(Textures, JpegDecodes) {
  const std::string colour = dir / "c.jpg", grey = dir / "g.jpg";
  std::vector<uint32_t> flat(16 * 16, 0xFF3366CC);
  test::WriteJpeg(colour, 16, 16, flat);
  test::WriteJpeg(grey, 8, 8, std::vector<uint32_t>(64, 0xFF909090), true);
  Image image;
  std::string reason;
  ASSERT_TRUE(LoadImageFile(colour.c_str(), image, reason)) << reason;
  EXPECT_EQ(image.width, 16u);
  EXPECT_FALSE(image.hasAlpha);
  // Pixel 40 is row 2, column 8 of the 16 x 16 picture. JPEG is lossy, so each channel may differ
  // by up to 2.
  const uint32_t p = image.pixels[40];
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(int((p >> 16) & 0xFF), 0x33, 2);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 0x66, 2);
  EXPECT_NEAR(int(p & 0xFF), 0xCC, 2);
  ASSERT_TRUE(LoadImageFile(grey.c_str(), image, reason)) << reason;
  EXPECT_EQ(image.pixels[0] & 0xFFFFFF, 0x909090u);  // greyscale widened to r = g = b
  ASSERT_TRUE(entry.LoadTexture(colour.c_str()));
}

TEST_F(Textures, BrokenFilesFailWithOneLineNamingTheFile) {
  const std::string jpg = dir / "c.jpg";
  test::WriteJpeg(jpg, 16, 16, std::vector<uint32_t>(256, 0xFF102030));
  std::vector<uint8_t> jpegBytes = test::ReadBytes(jpg), pngBytes = test::ReadBytes(png);
  struct Variant {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The cuts fall at different stages of decoding. Twelve bytes of PNG hold the 8-byte signature
  // and the first chunk's length; dropping 20 bytes from the end removes the 12-byte IEND chunk
  // and the last 8 bytes of the chunk before it.
  std::vector<Variant> variants = {
      {"empty.jpg", {}},
      {"text.jpg", {'h', 'e', 'l', 'l', 'o'}},
      {"head.jpg", std::vector<uint8_t>(jpegBytes.begin(), jpegBytes.begin() + 20)},
      {"half.jpg", std::vector<uint8_t>(jpegBytes.begin(), jpegBytes.begin() + long(jpegBytes.size() / 2))},
      {"head.png", std::vector<uint8_t>(pngBytes.begin(), pngBytes.begin() + 12)},
      {"half.png", std::vector<uint8_t>(pngBytes.begin(), pngBytes.begin() + long(pngBytes.size() - 20))},
  };
  auto crc = pngBytes;  // a corrupted chunk checksum
  // The header chunk's checksum starts at byte 29, after 8 bytes of signature, 4 of length, 4 of
  // type and 13 of data, so byte 30 lies inside it.
  crc[30] ^= 0xFF;
  variants.push_back({"crc.png", crc});
  for (const auto& v : variants) {
    const std::string path = dir / v.name;
    test::WriteBytes(path, v.bytes);
    TextureEntry broken;
    broken.device = &device;
    testing::internal::CaptureStderr();
    const bool loaded = broken.LoadTexture(path.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    if (std::string(v.name) == "half.jpg" && loaded) continue;  // libjpeg pads a cut-off scan: decodes
    EXPECT_FALSE(loaded) << v.name;
    // A failed load must leave the entry without a texture, whichever stage it failed at.
    EXPECT_EQ(broken.texture, nullptr) << v.name;
    EXPECT_NE(err.find(path), std::string::npos) << v.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << v.name << ": " << err;
  }
}

}  // namespace
}  // namespace vt
