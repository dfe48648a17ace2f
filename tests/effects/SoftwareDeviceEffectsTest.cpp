// The effects drawn by the software device, read back pixel by pixel: what the recording
// device cannot show (the flare probe's depth test, blending of the crossfade).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "device/OffscreenPresenter.h"
#include "device/SoftwareDevice.h"
#include "effects/CrossfadeTarget.h"
#include "effects/PictureLayer.h"
#include "effects/RenderToPicture.h"
#include "host/GraphicsSetup.h"
#include "pipeline/LensFlare.h"
#include "pipeline/RasterContext.h"
#include "pipeline/SceneFrame.h"
#include "scene/Camera.h"
#include "scene/Picture.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"
#include "text/AtlasFont.h"

namespace vt {
namespace {

// Locks just the one pixel, so the returned bits start at it and no pitch is needed. The surface
// must hold 32 bits a pixel. A refused lock gives 0xDEADBEEF, whose colour part matches none of
// the colours expected here.
uint32_t ReadPixel(Surface* surface, int x, int y) {
  LockedRect locked;
  Rect at{x, y, x + 1, y + 1};
  if (Failed(surface->LockRect(locked, &at, 0))) return 0xDEADBEEF;
  uint32_t value = *static_cast<const uint32_t*>(locked.bits);
  surface->UnlockRect();
  return value;
}

// In ARGB order a shift of 0 is blue, 8 is green and 16 is red.
int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// Holds one software device at a time. The tests start it themselves because options and size
// differ, and some start it several times; each further start needs setup.Release() first.
class SoftwareEffectsTest : public ::testing::Test {
 protected:
  void Start(bool refuseRenderTargets, uint32_t w = 640, uint32_t h = 480) {
    // The graphics system below gets a raw pointer to the presenter, so it may be replaced only
    // once the previous setup has been released.
    presenter = std::make_unique<OffscreenPresenter>(w, h);
    SoftwareDeviceOptions options;
    options.refuseRenderTargetTextures = refuseRenderTargets;
    options.rasterPath = RasterPath::Reference;
    DisplaySettings settings;
    settings.windowed = false;
    settings.width = w;
    settings.height = h;
    ASSERT_EQ(setup.Create(new SoftwareGraphicsSystem(presenter.get(), options), settings), DeviceResult::Ok);
    device = setup.device;
    // Reached only when creation succeeded, so TearDown does not release a setup that never came
    // up. Tests that release the setup themselves clear the flag to avoid a second release.
    started = true;
  }
  void TearDown() override {
    if (started) setup.Release();
  }
  // Reads the current render target, which is the back buffer only if the effect under test has
  // put it back. GetRenderTarget hands out a reference, hence the Release.
  uint32_t BackPixel(int x, int y) {
    Surface* back = nullptr;
    device->GetRenderTarget(&back);
    uint32_t value = ReadPixel(back, x, y);
    back->Release();
    return value;
  }
  // Pixels come row by row from the top, with one lock each: 307,200 locks at 640 x 480, so it
  // suits whole-frame comparisons only.
  std::vector<uint32_t> BackBuffer() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < int(setup.height); ++y)
      for (int x = 0; x < int(setup.width); ++x) pixels.push_back(BackPixel(x, y));
    return pixels;
  }
  FrameOutput Output() { return FrameOutput{device, &setup.batchA, &setup.batchB, nullptr}; }
  // The scene gets no objects, so drawing it leaves a flat area of the given colour and a pixel
  // read later has a known value.
  void PrepareScene(Scene& scene, uint32_t clearColour) {
    scene.device = device;
    scene.width = int32_t(setup.width);
    scene.height = int32_t(setup.height);
    scene.zoomFactor = 1.0;
    scene.fogColour = clearColour;
  }

  std::unique_ptr<OffscreenPresenter> presenter;
  // Declared after the presenter it draws to, so it is destroyed first.
  GraphicsSetup setup;
  GraphicsDevice* device = nullptr;
  bool started = false;
};

// Places a white light at depth 200 on the camera's axis, so it projects to the middle of the
// frame. A test clears the frame, may put geometry at depth 100 or 300 over the centre, and then
// draws the flare.
class FlareOnSoftwareDevice : public SoftwareEffectsTest {
 protected:
  void SetUp() override {
    Start(false);
    ASSERT_EQ(device->CreateImageSurface(1, 1, setup.backBufferFormat, &flareSurface), DeviceResult::Ok);
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, Format::X8R8G8B8, Pool::Managed, &lens.texture), DeviceResult::Ok);
    LockedRect locked;
    ASSERT_EQ(lens.texture->LockRect(0, locked, nullptr, 0), DeviceResult::Ok);
    // Rows are stepped by the pitch, in bytes, because it can be larger than 16 texels of 4 bytes.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] = 0x00FFFFFF;
    lens.texture->UnlockRect(0);
    flare = std::make_unique<FlareObject>(40.0, &lens);
    camera.focalLength = 640 / 3.23;
    flare->camera = &camera;
    flare->position = Vec3{0, 0, 200};
    frame = FrameContext{{device, &setup.batchA, nullptr, flareSurface}, 640, 480};
    frame.fogDistance = 1000;  // without fog a flare has no alpha and adds nothing
  }
  void TearDown() override {
    // The surface and the texture have to go while the device still exists; the base TearDown
    // releases the device after them.
    flareSurface->Release();
    lens.texture->Release();
    SoftwareEffectsTest::TearDown();
  }
  // A frame's start: cleared, fog on as the scene frame leaves it.
  void ClearFrame(uint32_t colour) {
    // Depth is reset to 1.0, the far end, so an occluder from an earlier round cannot hide the
    // light.
    device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, colour, 1.0f, 0);
    device->SetRenderState(RenderState::FogEnable, 1u);
  }
  // An opaque square in front of the flare, at camera depth `depth`, writing depth.
  void DrawOccluder(double depth, uint32_t colour) {
    // The square spans 300 to 340 by 220 to 260, around the centre where the light projects. These
    // are screen positions already, so no camera is involved.
    RasterContext context;
    context.Reset();
    context.width = 640;
    context.height = 480;
    context.device = device;
    context.batch = &setup.batchA;
    context.colour = colour;
    const Shade full{1.0, 1.0, 1.0};
    const ScreenPoint a{300, 220, depth}, b{340, 220, depth}, c{340, 260, depth}, d{300, 260, depth};
    // The context holds pointers to these locals, so both triangles must be emitted before the
    // function returns.
    context.shades[0] = context.shades[1] = context.shades[2] = &full;
    context.points[0] = &a, context.points[1] = &b, context.points[2] = &c;
    context.EmitTriangle();
    // Changing only the middle corner turns triangle a, b, c into a, d, c, the other half of the
    // square.
    context.points[1] = &d;
    context.EmitTriangle();
    // The square must be in the depth buffer before the flare is drawn, so the batch is flushed
    // now. Resetting the count leaves it empty for the flare, which shares it.
    setup.batchA.FlushTriangles(device);
    setup.batchA.count = 0;
  }
  void Frame() {
    TransformObject(*flare, frame);
    DrawLensFlare(*flare, frame);
  }

  Surface* flareSurface = nullptr;
  FrameContext frame;
  TextureEntry lens;
  Camera camera;
  // Declared after the lens and the camera it points to, so it is destroyed before them.
  std::unique_ptr<FlareObject> flare;
};

// The pixel at (100, 100) lies outside the flare and must keep the background. The masks drop the
// top byte, since only colour is compared.
TEST_F(FlareOnSoftwareDevice, VisibleOverBlackAndOverColour) {
  for (uint32_t background : {0x000000u, 0x404040u}) {
    ClearFrame(background);
    Frame();
    // Both faces add the white lens at the fog-faded alpha: the centre saturates.
    EXPECT_EQ(BackPixel(319, 239) & 0xFFFFFF, 0xFFFFFFu) << background;
    EXPECT_EQ(BackPixel(100, 100) & 0xFFFFFF, background) << background;
  }
}

TEST_F(FlareOnSoftwareDevice, HiddenBehindNearerGeometryLeavesTheFrameUntouched) {
  // A black occluder on a black frame changes no colour, so only the depth buffer can tell that
  // the light is covered.
  for (uint32_t occluder : {0x000000u, 0x404040u}) {
    ClearFrame(0x000000);
    DrawOccluder(100.0, occluder);
    // Set again after the occluder, so that fog is known to be on before the flare runs and the
    // final check shows what the flare left.
    device->SetRenderState(RenderState::FogEnable, 1u);
    // Taken after the occluder. Comparing the whole frame also catches a flare that reaches past
    // the 40-pixel square.
    const std::vector<uint32_t> before = BackBuffer();
    Frame();
    EXPECT_EQ(BackBuffer(), before) << occluder;
    uint32_t fog = 0;
    device->GetRenderState(RenderState::FogEnable, fog);
    EXPECT_EQ(fog, 1u);
  }
}

// Depth 300 is farther than the light's 200, so the flare must pass the depth test and turn the
// grey centre white.
TEST_F(FlareOnSoftwareDevice, GeometryBehindTheLightDoesNotHideIt) {
  ClearFrame(0x000000);
  DrawOccluder(300.0, 0x404040);
  device->SetRenderState(RenderState::FogEnable, 1u);
  Frame();
  EXPECT_EQ(BackPixel(319, 239) & 0xFFFFFF, 0xFFFFFFu);
}

// Mode 0 may render into textures, while mode 1 runs on a device that refuses them; copyMode tells
// which way the target took. Both must give the same mix within rounding.
TEST_F(SoftwareEffectsTest, CrossfadeLooksTheSameInBothModes) {
  struct Case {
    int32_t level;
  } cases[] = {{0}, {100}, {200}, {254}, {255}};
  for (const Case& c : cases) {
    uint32_t seen[2][3] = {};
    for (int mode = 0; mode < 2; ++mode) {
      Start(mode == 1);
      Scene from, to;
      PrepareScene(from, 0x0000C8);  // old scene: blue
      PrepareScene(to, 0x00C800);    // new scene: green
      CrossfadeTarget target;
      target.device = device;
      target.batch = &setup.batchA;
      target.width = int32_t(setup.width);
      target.height = int32_t(setup.height);
      target.depthFormat = setup.depthFormat;
      ASSERT_TRUE(target.Create());
      EXPECT_EQ(target.copyMode, mode);
      target.Draw(Output(), from, 0.0, to, 0.0, c.level, 0);
      const int points[3][2] = {{0, 0}, {320, 240}, {639, 479}};
      for (int i = 0; i < 3; ++i) seen[mode][i] = BackPixel(points[i][0], points[i][1]) & 0xFFFFFF;
      // Either pointer may be null, and what exists has to be released before the device.
      if (target.texture) target.texture->Release();
      if (target.depthSurface) target.depthSurface->Release();
      setup.Release();
      started = false;
    }
    // 0xC8 is 200, so level 100 gives blue 200 * 155 / 255 = 121 and green 200 * 100 / 255 = 78 in
    // integer division. The tolerance of 2 takes up rounding in the blend.
    const int blue = c.level >= 255 ? 0 : 200 * (255 - c.level) / 255;
    const int green = c.level >= 255 ? 200 : 200 * c.level / 255;
    for (int i = 0; i < 3; ++i) {
      for (int mode = 0; mode < 2; ++mode) {
        EXPECT_NEAR(Channel(seen[mode][i], 0), blue, 2) << "level " << c.level << " mode " << mode << " point " << i;
        EXPECT_NEAR(Channel(seen[mode][i], 8), green, 2) << "level " << c.level << " mode " << mode << " point " << i;
        EXPECT_EQ(Channel(seen[mode][i], 16), 0);
      }
    }
  }
}

// A quad of full size centred on the top-left corner covers exactly the top-left quarter.
TEST_F(SoftwareEffectsTest, QuadCentredOnTheTopLeftLightsOnlyTheTopLeftQuarter) {
  // A small output keeps the check of every pixel short: 64 x 48 makes 3,072 locks.
  Start(false, 64, 48);
  Picture picture;
  // The texels are filled with opaque white because at opacity 1.0 the blend uses the texture's
  // own alpha; a lower one would let the black background through.
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &picture.texture), DeviceResult::Ok);
  LockedRect locked;
  ASSERT_EQ(picture.texture->LockRect(0, locked, nullptr, 0), DeviceResult::Ok);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] = 0xFFFFFFFF;
  picture.texture->UnlockRect(0);
  picture.device = device;
  picture.batch = &setup.batchA;
  picture.width = 64;
  picture.height = 48;
  device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
  device->BeginScene();
  DrawPictureQuad(picture, 0, 0, 1, 1, 1.0);
  device->EndScene();
  // The quad spans -32 to 32 by -24 to 24, and its far edges are exclusive: column 31 and row 23
  // are lit, column 32 and row 24 are not.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(BackPixel(x, y) & 0xFFFFFF, x < 32 && y < 24 ? 0xFFFFFFu : 0u) << x << "," << y;
  picture.texture->Release();
  picture.texture = nullptr;
}

// The picture is 512 x 512 in all cases. Drawn directly, the scene fills it; in fallback the rows
// end at the smaller of 512 and the screen height, so 480 lines give 480 rows and 768 give 512.
// The argument selects the fallback, not a refusal by the device.
TEST_F(SoftwareEffectsTest, RenderToPictureFillsThePictureInBothModes) {
  struct Case {
    bool fallback;
    uint32_t w, h;
    int copiedRows;
  } cases[] = {{false, 640, 480, 512}, {true, 640, 480, 480}, {true, 1024, 768, 512}};
  for (const Case& c : cases) {
    Start(false, c.w, c.h);
    Scene scene;
    PrepareScene(scene, 0x123456);
    Picture picture;
    ASSERT_EQ(device->CreateTexture(512, 512, 1, c.fallback ? 0 : Usage::RenderTarget, setup.backBufferFormat,
                                    Pool::Default, &picture.texture),
              DeviceResult::Ok);
    // Stays null in fallback; direct drawing gets a depth surface of the picture's own size.
    Surface* depth = nullptr;
    if (!c.fallback) {
      ASSERT_EQ(device->CreateDepthStencilSurface(512, 512, setup.depthFormat, Multisample::None, &depth),
                DeviceResult::Ok);
    }
    RenderSceneToPicture(Output(), picture, scene, 0.0, 0, c.fallback ? 1 : 0, depth, int32_t(c.w), int32_t(c.h));
    Surface* level = nullptr;
    picture.texture->GetSurfaceLevel(0, &level);
    EXPECT_EQ(ReadPixel(level, 0, 0) & 0xFFFFFF, 0x123456u) << c.fallback << " " << c.w;
    EXPECT_EQ(ReadPixel(level, 511, c.copiedRows - 1) & 0xFFFFFF, 0x123456u) << c.fallback << " " << c.w;
    if (c.copiedRows < 512) {
      // The first row below the copied part must still be zero, so a copy stretched to the full
      // picture would fail here.
      EXPECT_EQ(ReadPixel(level, 0, c.copiedRows) & 0xFFFFFF, 0u);
    }
    level->Release();
    Surface* current = nullptr;
    device->GetRenderTarget(&current);
    SurfaceDesc desc;
    // The picture is 512 wide and none of the tested screens is, so the width alone tells the two
    // targets apart.
    current->GetDesc(desc);
    EXPECT_EQ(desc.width, c.w);  // the back buffer is the target again
    current->Release();
    if (depth) depth->Release();
    picture.texture->Release();
    setup.Release();
    started = false;
  }
}

TEST_F(SoftwareEffectsTest, LoadingFontDrawsWhiteGlyphsAndLeavesTheStatesAsFound) {
  Start(false);
  // A local, so it is destroyed before TearDown releases the device. The atlas is built first,
  // then the device objects, and only then can text be drawn.
  AtlasFont font("Arial", 480 / 40, FontFlags::Bold);
  ASSERT_EQ(font.BuildAtlas(device), DeviceResult::Ok);
  ASSERT_EQ(font.CreateDeviceObjects(), DeviceResult::Ok);
  device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
  uint32_t zBefore = 0, blendBefore = 0;
  device->GetRenderState(RenderState::ZEnable, zBefore);
  device->GetRenderState(RenderState::AlphaBlendEnable, blendBefore);
  ASSERT_EQ(font.DrawText(20.0f, 30.0f, 0xFFFFFFFF, "0.19", 0), DeviceResult::Ok);
  // Here lit counts pixels that are not black, and grey counts those whose three channels differ,
  // so a tinted glyph edge would raise it.
  int lit = 0, grey = 0;
  for (int y = 25; y < 60; ++y)
    for (int x = 15; x < 80; ++x) {
      uint32_t p = BackPixel(x, y) & 0xFFFFFF;
      lit += p != 0;
      grey += Channel(p, 0) != Channel(p, 8) || Channel(p, 8) != Channel(p, 16);
    }
  // A loose floor among the 2,275 pixels examined, so the test does not depend on exact glyph
  // shapes.
  EXPECT_GT(lit, 30);
  EXPECT_EQ(grey, 0);  // white text on black: every pixel a grey
  EXPECT_EQ(BackPixel(300, 300) & 0xFFFFFF, 0u);
  uint32_t zAfter = 0, blendAfter = 0;
  device->GetRenderState(RenderState::ZEnable, zAfter);
  device->GetRenderState(RenderState::AlphaBlendEnable, blendAfter);
  // Compared with the values read before drawing, not with fixed defaults: the font has to put
  // back what it found.
  EXPECT_EQ(zAfter, zBefore);
  EXPECT_EQ(blendAfter, blendBefore);
}

}  // namespace
}  // namespace vt
