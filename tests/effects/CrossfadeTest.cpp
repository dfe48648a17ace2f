/*
 * Checks the fade between two scenes and the drawing of a scene into a picture, each both with a
 * render-target texture and by copying the back buffer. A recording device logs the calls, and a
 * subclass renames every Clear after its colour, so scenes with different fog colours can be told
 * apart and their order read from positions in the log. Pixel patterns written beforehand show
 * what was copied and what was left alone. Each test calls its fixture's Make first, which builds
 * a new device and ends by emptying the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "effects/CrossfadeTarget.h"
#include "effects/RenderToPicture.h"
#include "pipeline/VertexBatch.h"
#include "scene/Picture.h"
#include "scene/Scene.h"
#include "tests/support/RecordingDevice.h"

namespace vt {
namespace {

// Logs which scene a Clear belongs to (by its clear colour) and the size the scene had then.
class SceneWatchingDevice : public test::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  // When set, the log line also gives this scene's size at the moment of the Clear. A size that is
  // changed for the drawing and then put back can be seen in no other way.
  const Scene* watched = nullptr;
  DeviceResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                     uint32_t stencil) override {
    // The base class must log first, since the lines below overwrite the entry it has just added.
    RecordingDevice::Clear(count, rects, flags, colour, z, stencil);
    log.back() = "scene " + std::to_string(colour);
    if (watched) log.back() += " at " + std::to_string(watched->width) + "x" + std::to_string(watched->height);
    return DeviceResult::Ok;
  }
};

// Works on 32-bit surfaces only. The callback is a plain function pointer, so a lambda passed here
// cannot capture anything.
void FillSurface(Surface* surface, uint32_t (*pixel)(int x, int y)) {
  SurfaceDesc desc;
  surface->GetDesc(desc);
  LockedRect locked;
  surface->LockRect(locked, nullptr, 0);
  for (int y = 0; y < int(desc.height); ++y)
    for (int x = 0; x < int(desc.width); ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] = pixel(x, y);
  surface->UnlockRect();
}

// Locks just the one pixel, so the returned pointer is already at (x, y) and no pitch is needed.
uint32_t PixelOf(Texture* texture, int x, int y) {
  LockedRect locked;
  Rect at{x, y, x + 1, y + 1};
  texture->LockRect(0, locked, &at, 0);
  uint32_t value = *static_cast<uint32_t*>(locked.bits);
  texture->UnlockRect(0);
  return value;
}

// Gives each position below 4096 its own value: (639, 479) becomes 0x011DF27F. The high bit keeps
// even (0, 0) from being 0, the value of an untouched texel.
uint32_t Pattern(int x, int y) { return uint32_t(y * 4096 + x) | 0x01000000u; }

// Returns the log's size if the line is absent. In a chain of "less than" checks it is therefore
// enough to test the last index against the size, and equality with the size means the call never
// happened.
size_t IndexOf(const std::vector<std::string>& log, const std::string& line) {
  return size_t(std::find(log.begin(), log.end(), line) - log.begin());
}

class CrossfadeTest : public ::testing::Test {
 protected:
  // Can be called repeatedly within a test; each call replaces the device. It returns void because
  // the ASSERT macros need that.
  void Make(bool refuseRenderTargets, uint32_t w = 640, uint32_t h = 480) {
    device = std::make_unique<SceneWatchingDevice>(w, h);
    device->refuseRenderTargetTextures = refuseRenderTargets;
    batch.capacity = 300;
    ASSERT_TRUE(batch.Create(device.get()));
    output = FrameOutput{device.get(), &batch, &batch, nullptr};
    for (Scene* scene : {&from, &to}) {
      scene->device = device.get();
      scene->width = int32_t(w);
      scene->height = int32_t(h);
      scene->zoomFactor = 1.0;
    }
    from.fogColour = 0x111111;
    to.fogColour = 0x222222;
    // Starting from a fresh target drops the pointers and mode left by an earlier Make. The fields
    // have to be filled in before Create, which derives the texture from them.
    target = CrossfadeTarget{};
    target.device = device.get();
    target.batch = &batch;
    target.width = int32_t(w);
    target.height = int32_t(h);
    target.depthFormat = Format::D24S8;
    ASSERT_TRUE(target.Create());
    device->ClearLog();
  }
  // What a fade has to leave behind: the usual states, no bound texture, the original back buffer
  // and an empty batch. Otherwise the next drawing would inherit the overlay's settings.
  void ExpectDefaultsAndBackBuffer() {
    EXPECT_EQ(device->RenderStateValue(RenderState::ZEnable), 1u);
    EXPECT_EQ(device->RenderStateValue(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device->RenderStateValue(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device->StageStateValue(0, TextureStageState::MinFilter), uint32_t(TextureFilter::Linear));
    EXPECT_EQ(device->StageStateValue(0, TextureStageState::MagFilter), uint32_t(TextureFilter::Linear));
    EXPECT_EQ(device->BoundTexture(), nullptr);
    Surface* current = nullptr;
    device->GetRenderTarget(&current);
    EXPECT_EQ(current, device->BackBuffer());
    current->Release();
    EXPECT_EQ(batch.count, 0);
  }
  // The scenes in these tests only clear, so the single recorded draw is the overlay. The pointer
  // refers to the device's own record and is valid only while that record lasts.
  const TLVertex* Overlay() {
    EXPECT_EQ(device->draws.size(), 1u);
    return reinterpret_cast<const TLVertex*>(device->draws.at(0).vertexBytes.data());
  }

  std::unique_ptr<SceneWatchingDevice> device;
  VertexBatch batch;
  FrameOutput output;
  Scene from, to;
  CrossfadeTarget target;
};

// Each side is rounded up by itself: 640 becomes 1024 and 480 becomes 512, while 512 stays as it
// is. Refusing render-target textures changes the mode, not the size.
TEST_F(CrossfadeTest, TextureSidesArePowersOfTwo) {
  struct Case {
    uint32_t w, h;
    int32_t tw, th;
  } cases[] = {{640, 480, 1024, 512}, {1024, 768, 1024, 1024}, {512, 512, 512, 512}, {800, 600, 1024, 1024}};
  for (const Case& c : cases) {
    for (bool refuse : {false, true}) {
      Make(refuse, c.w, c.h);
      EXPECT_EQ(target.textureWidth, c.tw) << c.w;
      EXPECT_EQ(target.textureHeight, c.th) << c.h;
      SurfaceDesc desc;
      target.texture->GetLevelDesc(0, desc);
      EXPECT_EQ(desc.width, uint32_t(c.tw));
      EXPECT_EQ(desc.format, Format::X8R8G8B8);  // the display's
      EXPECT_EQ(target.texture->GetLevelCount(), 1u);
      EXPECT_EQ(target.copyMode, refuse ? 1 : 0);
      EXPECT_EQ(desc.usage, refuse ? 0u : Usage::RenderTarget);
      if (refuse) {
        EXPECT_EQ(target.depthSurface, nullptr);
      } else {
        ASSERT_NE(target.depthSurface, nullptr);
        target.depthSurface->GetDesc(desc);
        EXPECT_EQ(desc.width, uint32_t(c.tw));
        EXPECT_EQ(desc.height, uint32_t(c.th));
      }
    }
  }
}

TEST_F(CrossfadeTest, RenderTargetModeDrawsTheOldSceneIntoTheTexture) {
  Make(false);
  // Fetched for comparison at the end; the log is then cleared again so that this call does not
  // appear in it.
  Surface* backDepth = nullptr;
  device->GetDepthStencilSurface(&backDepth);
  device->ClearLog();
  target.Draw(output, from, 10.0, to, 20.0, 100, 0);
  const auto& log = device->log;
  size_t newScene = IndexOf(log, "scene " + std::to_string(0x222222));
  size_t intoTexture = IndexOf(log, "SetRenderTarget surface");
  size_t oldScene = IndexOf(log, "scene " + std::to_string(0x111111));
  size_t back = IndexOf(log, "SetRenderTarget backbuffer");
  // Proves that the last step happened; with the comparisons below, the three earlier ones must be
  // present as well.
  ASSERT_LT(back, log.size());
  EXPECT_LT(newScene, intoTexture);
  EXPECT_LT(intoTexture, oldScene);
  EXPECT_LT(oldScene, back);
  EXPECT_EQ(to.currentTime, 20.0);
  EXPECT_EQ(from.currentTime, 10.0);

  const TLVertex* v = Overlay();
  const test::RecordedDraw& draw = device->draws[0];
  EXPECT_EQ(draw.primitiveCount, 2u);
  EXPECT_EQ(draw.texture, target.texture);
  EXPECT_EQ(draw.renderStates.at(RenderState::ZEnable), 0u);
  EXPECT_EQ(draw.renderStates.at(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(draw.renderStates.at(RenderState::SrcBlend), uint32_t(Blend::SrcAlpha));
  EXPECT_EQ(draw.renderStates.at(RenderState::DestBlend), uint32_t(Blend::InvSrcAlpha));
  // The far texture coordinates are (side + 1) / (texture side + 1), here about 0.6254 and 0.9376,
  // not 640 / 1024 and 480 / 512. The division is done in double and then narrowed, because the
  // checks below compare exactly.
  const float uMax = float(641.0 / 1025.0), vMax = float(481.0 / 513.0);
  const float expected[6][4] = {{0, 0, 0, 0}, {640, 0, uMax, 0}, {640, 480, uMax, vMax},
                                {0, 0, 0, 0}, {0, 480, 0, vMax}, {640, 480, uMax, vMax}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_EQ(v[i].u, expected[i][2]) << i;
    EXPECT_EQ(v[i].v, expected[i][3]) << i;
    EXPECT_EQ(v[i].diffuse, 0x9BFFFFFFu) << i;  // the old scene at opacity 255 - 100
  }
  // Point filtering must be set at some stage of the fade; the check that follows expects it to be
  // linear again.
  EXPECT_NE(IndexOf(log, "SetTextureStageState 0 MinFilter " + std::to_string(uint32_t(TextureFilter::Point))),
            log.size());
  ExpectDefaultsAndBackBuffer();
  Surface* depthAfter = nullptr;
  device->GetDepthStencilSurface(&depthAfter);
  EXPECT_EQ(depthAfter, backDepth);
}

// The roles are swapped compared with render-target mode: the new scene is kept in the texture and
// laid over the old one, so the overlay's opacity is the level itself, 100 or 0x64, and not 255 -
// 100.
TEST_F(CrossfadeTest, CopyModeCopiesTheNewSceneAndDrawsTheOldOneOnTheBackBuffer) {
  Make(true);
  FillSurface(device->BackBuffer(), Pattern);
  device->ClearLog();
  target.Draw(output, from, 10.0, to, 20.0, 100, 0);
  const auto& log = device->log;
  size_t newScene = IndexOf(log, "scene " + std::to_string(0x222222));
  size_t copy = IndexOf(log, "CopyRects 0");
  size_t oldScene = IndexOf(log, "scene " + std::to_string(0x111111));
  ASSERT_LT(oldScene, log.size());
  EXPECT_LT(newScene, copy);
  EXPECT_LT(copy, oldScene);
  EXPECT_EQ(IndexOf(log, "SetRenderTarget surface"), log.size());
  // The whole back buffer lands in the texture's top-left; the rest stays as it was.
  EXPECT_EQ(PixelOf(target.texture, 0, 0), Pattern(0, 0));
  EXPECT_EQ(PixelOf(target.texture, 639, 479), Pattern(639, 479));
  // Column 640 is the first one past the copied area of the 1024-wide texture.
  EXPECT_EQ(PixelOf(target.texture, 640, 0), 0u);
  EXPECT_EQ(Overlay()[0].diffuse, 0x64FFFFFFu);  // the new scene at opacity 100
  ExpectDefaultsAndBackBuffer();
}

// With a render target the overlay's alpha is 255 - level, with copying it is level: 254 gives 1
// and 254. From 255 upwards the fade is over and only the new scene is drawn, straight to the back
// buffer.
TEST_F(CrossfadeTest, LevelsInBothModes) {
  struct Case {
    bool copyMode;
    int32_t level;
    int overlayAlpha;  // -1: no overlay, no render-target change
  } cases[] = {{false, 0, 255},  {true, 0, 0},     {false, 254, 1}, {true, 254, 254}, {false, 127, 128},
               {true, 127, 127}, {false, 255, -1}, {true, 255, -1}, {false, 400, -1}, {true, 400, -1}};
  for (const Case& c : cases) {
    Make(c.copyMode);
    target.Draw(output, from, 1.0, to, 2.0, c.level, 0);
    if (c.overlayAlpha < 0) {
      EXPECT_TRUE(device->draws.empty()) << c.level;
      const auto& log = device->log;
      EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("scene ", 0) == 0; }),
                1)
          << c.level;
      EXPECT_EQ(log.front(), "scene " + std::to_string(0x222222)) << c.level;
      // The names are compared as prefixes, so "SetTexture" also rules out every
      // SetTextureStageState line.
      for (const char* call : {"GetRenderTarget", "SetRenderTarget", "CopyRects", "SetTexture"})
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(call, 0) == 0; }), 0)
            << c.level << " " << call;
      continue;
    }
    EXPECT_EQ(Overlay()[0].diffuse >> 24, uint32_t(c.overlayAlpha)) << c.level << (c.copyMode ? " copy" : " rt");
    ExpectDefaultsAndBackBuffer();
  }
}

class RenderToPictureTest : public ::testing::Test {
 protected:
  // The fallback picture is an ordinary texture without a depth surface, since the scene is then
  // drawn on the back buffer and copied.
  void Make(bool fallback, uint32_t w = 640, uint32_t h = 480) {
    device = std::make_unique<SceneWatchingDevice>(w, h);
    batch.capacity = 300;
    ASSERT_TRUE(batch.Create(device.get()));
    scene.device = device.get();
    output = FrameOutput{device.get(), &batch, &batch, nullptr};
    scene.width = int32_t(w);
    scene.height = int32_t(h);
    scene.zoomFactor = 1.0;
    scene.fogColour = 0x333333;
    device->watched = &scene;
    ASSERT_EQ(device->CreateTexture(512, 512, 1, fallback ? 0 : Usage::RenderTarget, Format::X8R8G8B8, Pool::Default,
                                    &picture.texture),
              DeviceResult::Ok);
    if (!fallback) {
      ASSERT_EQ(device->CreateDepthStencilSurface(512, 512, Format::D24S8, Multisample::None, &depth),
                DeviceResult::Ok);
    }
    device->ClearLog();
  }
  std::unique_ptr<SceneWatchingDevice> device;
  VertexBatch batch;
  FrameOutput output;
  Scene scene;
  Picture picture;
  Surface* depth = nullptr;
};

TEST_F(RenderToPictureTest, RenderTargetModeDrawsIntoThePictureAt512) {
  Make(false);
  Surface* backDepth = nullptr;
  device->GetDepthStencilSurface(&backDepth);
  device->ClearLog();
  // The 0 just before the depth surface chooses render-target mode; the copy test passes 1 and no
  // depth surface.
  RenderSceneToPicture(output, picture, scene, 12.5, 0, 0, depth, 640, 480);
  const auto& log = device->log;
  size_t into = IndexOf(log, "SetRenderTarget surface");
  // The scene must have the picture's size while it is drawn, and its own 640x480 again
  // afterwards, which is checked below.
  size_t drawn = IndexOf(log, "scene " + std::to_string(0x333333) + " at 512x512");
  size_t back = IndexOf(log, "SetRenderTarget backbuffer");
  ASSERT_LT(back, log.size());
  EXPECT_LT(into, drawn);
  EXPECT_LT(drawn, back);
  EXPECT_EQ(scene.currentTime, 12.5);
  EXPECT_EQ(scene.width, 640);
  EXPECT_EQ(scene.height, 480);
  Surface* current = nullptr;
  device->GetRenderTarget(&current);
  EXPECT_EQ(current, device->BackBuffer());
  Surface* depthAfter = nullptr;
  device->GetDepthStencilSurface(&depthAfter);
  EXPECT_EQ(depthAfter, backDepth);
}

// The copied area is 512x512 cut down to the back buffer: a 480-high buffer fills only rows 0 to
// 479.
TEST_F(RenderToPictureTest, CopyModeCopiesTheBackBuffersTopLeft) {
  struct Case {
    uint32_t w, h;
    int copiedW, copiedH;
  } cases[] = {{1024, 768, 512, 512}, {640, 480, 512, 480}};
  for (const Case& c : cases) {
    Make(true, c.w, c.h);
    FillSurface(device->BackBuffer(), Pattern);
    // Marks every texel beforehand, so that those the copy does not reach can be recognised.
    FillSurface(
        [&] {
          Surface* s = nullptr;
          picture.texture->GetSurfaceLevel(0, &s);
          return s;
        }(),
        [](int, int) { return 0xDEADBEEFu; });
    device->ClearLog();
    RenderSceneToPicture(output, picture, scene, 3.0, 0, 1, nullptr, int32_t(c.w), int32_t(c.h));
    EXPECT_NE(IndexOf(device->log, "scene " + std::to_string(0x333333) + " at 512x512"), device->log.size());
    EXPECT_EQ(IndexOf(device->log, "SetRenderTarget surface"), device->log.size());
    EXPECT_EQ(PixelOf(picture.texture, 0, 0), Pattern(0, 0));
    EXPECT_EQ(PixelOf(picture.texture, c.copiedW - 1, c.copiedH - 1), Pattern(c.copiedW - 1, c.copiedH - 1)) << c.w;
    // Row 480 is the first below the copied part and must still hold the marker.
    if (c.copiedH < 512) {
      EXPECT_EQ(PixelOf(picture.texture, 0, c.copiedH), 0xDEADBEEFu);
    }
    EXPECT_EQ(scene.width, int32_t(c.w));
    EXPECT_EQ(scene.height, int32_t(c.h));
  }
}

}  // namespace
}  // namespace vt
