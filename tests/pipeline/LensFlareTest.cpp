/*
 * Checks how a lens flare is sized, tested for visibility, drawn and faded. Frame runs the
 * transform and then the draw: the draw plots one probe point at the flare's centre, and the
 * textured square follows if that point changed the back buffer. The device here writes the
 * probe's pixel itself, so the occluded switch decides visibility. State set by one draw, such as
 * the fade times and the flare size, shows in the intensity of the next transform, so the order
 * and times of the frames matter in each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "pipeline/FrameContext.h"
#include "pipeline/LensFlare.h"
#include "pipeline/SceneFrame.h"
#include "pipeline/VertexBatch.h"
#include "scene/Camera.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"
#include "tests/support/RecordingDevice.h"

namespace vt {
namespace {

// A recording device that plots point lists into the render target, standing in for a depth
// test that the point passes (or, with `occluded`, fails).
class PointPlottingDevice : public test::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  bool occluded = false;

  DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override {
    // The base class records the draw first, so draws.back() below is this point and its vertex
    // bytes are the ones to plot.
    DeviceResult result = RecordingDevice::DrawPrimitive(type, startVertex, primitiveCount);
    if (type != PrimitiveType::PointList || occluded || Failed(result)) return result;
    Surface* target = nullptr;
    GetRenderTarget(&target);
    SurfaceDesc desc;
    target->GetDesc(desc);
    auto* v = reinterpret_cast<const TLVertex*>(draws.back().vertexBytes.data());
    LockedRect locked;
    // Coordinates are truncated to a pixel, and locking just that 1x1 rectangle makes locked.bits
    // point straight at it.
    Rect at{int32_t(v->x), int32_t(v->y), int32_t(v->x) + 1, int32_t(v->y) + 1};
    target->LockRect(locked, &at, 0);
    // The 16-bit case keeps the top 5, 6 and 5 bits of red, green and blue: 0x00FFFFFF becomes 31,
    // 63 and 31, packed as 0xFFFF.
    if (desc.format == Format::R5G6B5) {
      uint32_t c = v->diffuse;
      *static_cast<uint16_t*>(locked.bits) = uint16_t(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
    } else {
      *static_cast<uint32_t*>(locked.bits) = v->diffuse;
    }
    target->UnlockRect();
    target->Release();
    log.push_back("point plotted");
    return result;
  }
};

class FlareTest : public ::testing::Test {
 protected:
  // Runs once from SetUp and again from a test that needs another pixel format. A second call
  // replaces the device, so the batch must be released before it. The frame is also rebuilt, which
  // drops fog or fade settings made earlier.
  void SetUpDevice(Format format = Format::X8R8G8B8) {
    device = std::make_unique<PointPlottingDevice>(640, 480, format);
    batch.capacity = 300;
    ASSERT_TRUE(batch.Create(device.get()));
    ASSERT_EQ(device->CreateImageSurface(1, 1, format, &flareSurface), DeviceResult::Ok);
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, Format::X8R8G8B8, Pool::Managed, &lens.texture), DeviceResult::Ok);
    flare = std::make_unique<FlareObject>(40.0, &lens);
    camera.focalLength = 640 / 3.23;
    flare->camera = &camera;
    flare->position = Vec3{0, 0, 200};
    frame = FrameContext{{device.get(), &batch, nullptr, flareSurface}, 640, 480};
  }
  void SetUp() override { SetUpDevice(); }

  // One frame as the scene frame runs it for a flare.
  void Frame(uint32_t ms) {
    frame.nowMs = ms;
    TransformObject(*flare, frame);
    DrawLensFlare(*flare, frame);
  }
  // The transform alone, as the next frame starts it.
  double IntensityAt(uint32_t ms) {
    // Without the draw there is no probe, so reading the intensity this way does not start or stop
    // a fade.
    frame.nowMs = ms;
    TransformObject(*flare, frame);
    return flare->intensity;
  }
  // The pixel is given in the back buffer's own format; for 16-bit formats the low half is stored.
  void FillBackBuffer(uint32_t pixel) {
    LockedRect locked;
    Surface* back = device->BackBuffer();
    SurfaceDesc desc;
    back->GetDesc(desc);
    back->LockRect(locked, nullptr, 0);
    for (uint32_t y = 0; y < desc.height; ++y)
      for (uint32_t x = 0; x < desc.width; ++x) {
        // The pitch counts bytes and can exceed the width of the visible pixels, so the row is
        // found through a byte pointer before the cast to the pixel type.
        auto* row = static_cast<uint8_t*>(locked.bits) + y * locked.pitch;
        if (BytesPerPixel(desc.format) == 2) {
          reinterpret_cast<uint16_t*>(row)[x] = uint16_t(pixel);
        } else {
          reinterpret_cast<uint32_t*>(row)[x] = pixel;
        }
      }
    back->UnlockRect();
  }
  // Returns the raw stored value without conversion to 32-bit colour, so it compares directly with
  // what FillBackBuffer was given.
  uint32_t BackPixel(int x, int y) {
    LockedRect locked;
    Rect at{x, y, x + 1, y + 1};
    device->BackBuffer()->LockRect(locked, &at, 0);
    SurfaceDesc desc;
    device->BackBuffer()->GetDesc(desc);
    uint32_t value =
        BytesPerPixel(desc.format) == 2 ? *static_cast<uint16_t*>(locked.bits) : *static_cast<uint32_t*>(locked.bits);
    device->BackBuffer()->UnlockRect();
    return value;
  }
  // Finds the first matching draw since the log was last cleared, or null. The pointer refers into
  // device->draws, so look it up again after another frame.
  const test::RecordedDraw* FindDraw(PrimitiveType type) {
    for (auto& d : device->draws)
      if (d.type == type) return &d;
    return nullptr;
  }

  // Members are destroyed in reverse order, so the device outlives the batch created on it, and
  // the camera and texture entry outlive the flare that points to them.
  std::unique_ptr<PointPlottingDevice> device;
  VertexBatch batch;
  Surface* flareSurface = nullptr;
  TextureEntry lens;
  Camera camera;
  std::unique_ptr<FlareObject> flare;
  FrameContext frame;
};

TEST_F(FlareTest, SquareFacesTheCameraAtItsIntensity) {
  camera.position = Vec3{10, 20, -30};
  camera.heading = 30;
  camera.pitch = -10;
  camera.bank = 5;
  flare->position = Vec3{100, 80, 300};
  // The mesh side is 40, so a flare size of 2.0 gives the side of 80 expected below.
  flare->flareSize = 2.0;
  EXPECT_EQ(IntensityAt(7), 2.0);
  const auto& c = flare->cameraPoints;
  // Front corners 0..3 share one depth, and the square is twice its mesh size.
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(c[i].z, c[0].z, 1e-9) << i;
  EXPECT_NEAR(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y), 80.0, 1e-9);
  EXPECT_NEAR(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), 80.0, 1e-9);
  EXPECT_NEAR(c[0].y - c[3].y, 80.0, 1e-9);  // upright on the screen whatever the camera's turn
  // The light's position itself lies at the square's centre.
  EXPECT_NEAR((c[0].x + c[2].x) / 2, (c[1].x + c[3].x) / 2, 1e-9);
}

TEST_F(FlareTest, VisibleOverBlackIsProbedWithWhiteAndDrawnAdditively) {
  FillBackBuffer(0);
  Frame(0);
  const test::RecordedDraw* point = FindDraw(PrimitiveType::PointList);
  ASSERT_NE(point, nullptr);
  auto* v = reinterpret_cast<const TLVertex*>(point->vertexBytes.data());
  EXPECT_EQ(v->diffuse, 0x00FFFFFFu);
  EXPECT_EQ(v->x, 319.0f);  // the square's centre
  EXPECT_EQ(v->y, 239.0f);
  // A depth of 200 maps to 1 - 2/202, about 0.9901.
  EXPECT_FLOAT_EQ(v->z, float(1 - 2 / (200.0 + 2)));
  // The probe is tested against the depth buffer but must not write to it, or it would hide later
  // geometry at that pixel.
  EXPECT_EQ(point->renderStates.at(RenderState::ZWriteEnable), 0u);
  EXPECT_EQ(point->renderStates.at(RenderState::ZEnable), 1u);

  const test::RecordedDraw* quad = FindDraw(PrimitiveType::TriangleList);
  ASSERT_NE(quad, nullptr);
  // Two triangles for each of the two faces.
  EXPECT_EQ(quad->primitiveCount, 4u);  // both faces
  EXPECT_EQ(quad->texture, lens.texture);
  // The probe has already settled visibility, so the square ignores depth; otherwise nearer
  // geometry could cut into the glow.
  EXPECT_EQ(quad->renderStates.at(RenderState::ZEnable), 0u);
  EXPECT_EQ(quad->renderStates.at(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(quad->renderStates.at(RenderState::DestBlend), uint32_t(Blend::One));
  // No fog: nothing gives the flare any alpha.
  auto* q = reinterpret_cast<const TLVertex*>(quad->vertexBytes.data());
  EXPECT_EQ(q[0].diffuse, 0x00FFFFFFu);

  // From here on the checks are about leaving no trace: pixel, depth states, blending, texture and
  // batch must be as later drawing expects them.
  EXPECT_EQ(BackPixel(319, 239), 0u);  // the probe's pixel is put back
  EXPECT_EQ(device->RenderStateValue(RenderState::ZEnable), 1u);
  EXPECT_EQ(device->RenderStateValue(RenderState::ZWriteEnable), 1u);
  EXPECT_EQ(device->RenderStateValue(RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(device->BoundTexture(), nullptr);
  EXPECT_EQ(batch.count, 0);
}

// The flare can tell a visible probe just by the pixel having changed, so the probe needs a colour
// unlike the background: white over black, black over anything else.
TEST_F(FlareTest, ProbeColourDependsOnThePixelUnderIt) {
  struct Case {
    Format format;
    uint32_t background;
    uint32_t probe;
  } cases[] = {
      {Format::X8R8G8B8, 0x00000000, 0x00FFFFFF}, {Format::X8R8G8B8, 0x00404040, 0x00000000},
      {Format::X8R8G8B8, 0x01000000, 0x00000000},  // only the X byte set: still not black
      {Format::R5G6B5, 0x0000, 0x00FFFFFF},       {Format::R5G6B5, 0x0841, 0x00000000},
  };
  for (const Case& c : cases) {
    // The batch belongs to the device that SetUpDevice is about to replace, so it has to go first.
    batch.Release();
    SetUpDevice(c.format);
    FillBackBuffer(c.background);
    device->ClearLog();
    Frame(0);
    const test::RecordedDraw* point = FindDraw(PrimitiveType::PointList);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(reinterpret_cast<const TLVertex*>(point->vertexBytes.data())->diffuse, c.probe) << c.background;
    EXPECT_NE(FindDraw(PrimitiveType::TriangleList), nullptr) << "drawn over " << c.background;
    EXPECT_EQ(BackPixel(319, 239), c.background);
  }
}

TEST_F(FlareTest, HiddenFlareIsNotDrawnAndFogComesBack) {
  frame.fogDistance = 1000;
  // Over this non-black pixel a visible probe would leave black, so an unchanged value means
  // hidden.
  FillBackBuffer(0x00123456);
  // The point is still recorded as a draw, but its pixel is not written.
  device->occluded = true;
  device->SetRenderState(RenderState::FogEnable, 1u);
  device->ClearLog();
  Frame(0);
  EXPECT_EQ(FindDraw(PrimitiveType::TriangleList), nullptr);
  const test::RecordedDraw* point = FindDraw(PrimitiveType::PointList);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->renderStates.at(RenderState::FogEnable), 0u);  // fog must not tint the probe
  EXPECT_EQ(device->RenderStateValue(RenderState::FogEnable), 1u);
  EXPECT_EQ(BackPixel(319, 239), 0x00123456u);
}

TEST_F(FlareTest, FogFadesTheFlaresAlpha) {
  frame.fogDistance = 1000;
  FillBackBuffer(0);
  Frame(0);
  const test::RecordedDraw* quad = FindDraw(PrimitiveType::TriangleList);
  ASSERT_NE(quad, nullptr);
  // Device fog stays off for the square too, because distance already fades it through the vertex
  // alpha.
  EXPECT_EQ(quad->renderStates.at(RenderState::FogEnable), 0u);
  auto* q = reinterpret_cast<const TLVertex*>(quad->vertexBytes.data());
  // Depth 200 of 1000: alpha 255 - trunc(0.255 * 200) = 204.
  EXPECT_EQ(q[0].diffuse >> 24, 204u);
  // The test itself did not enable fog; with a fog distance set, the draw leaves it on.
  EXPECT_EQ(device->RenderStateValue(RenderState::FogEnable), 1u);
}

TEST_F(FlareTest, TooNearOrBeyondTheFogIsNeitherTestedNorDrawn) {
  struct Case {
    double z, fog;
  } cases[] = {{0.4, 0}, {1000, 1000}, {1500, 1000}};
  for (const Case& c : cases) {
    flare->position = Vec3{0, 0, c.z};
    frame.fogDistance = c.fog;
    // With slow flares on, a probe would have started a fade, so the two start times staying at
    // -1, the idle value, show that none took place.
    frame.slowFlares = true;
    device->ClearLog();
    Frame(100);
    EXPECT_TRUE(device->log.empty()) << c.z;
    EXPECT_EQ(flare->fadeOutStart, -1.0);
    EXPECT_EQ(flare->fadeInStart, -1.0);
  }
}

TEST_F(FlareTest, OffScreenCentreIsProbedAtTheNearestEdgePixel) {
  // At this depth the centre projects thousands of pixels off the target, up and to the left. The
  // probe position is clamped to 0..639 and 0..479, since a pixel outside the surface could not be
  // read back.
  flare->position = Vec3{-5000, 5000, 200};
  Frame(0);
  const test::RecordedDraw* point = FindDraw(PrimitiveType::PointList);
  ASSERT_NE(point, nullptr);
  auto* v = reinterpret_cast<const TLVertex*>(point->vertexBytes.data());
  EXPECT_EQ(v->x, 0.0f);
  EXPECT_EQ(v->y, 0.0f);
  flare->position = Vec3{5000, -5000, 200};
  device->ClearLog();
  Frame(0);
  v = reinterpret_cast<const TLVertex*>(FindDraw(PrimitiveType::PointList)->vertexBytes.data());
  EXPECT_EQ(v->x, 639.0f);
  EXPECT_EQ(v->y, 479.0f);
}

TEST_F(FlareTest, SlowFlaresFadeInRealTime) {
  frame.slowFlares = true;
  frame.flareSize = flare->flareSize = 2.0;  // as an earlier frame left it
  FillBackBuffer(0);
  Frame(1000);  // visible: a growth starts, from the full size the first update gave it
  EXPECT_EQ(flare->intensity, 2.0);
  EXPECT_EQ(flare->fadeInStart, 1000.0);

  device->occluded = true;
  Frame(1100);  // hidden: a shrink starts from 2.0
  // The transform ran before the probe found the flare hidden, so this frame still has the full
  // 2.0 and that becomes the starting value of the shrink.
  EXPECT_EQ(flare->fadeOutStart, 1100.0);
  EXPECT_EQ(flare->fadeInStart, -1.0);
  EXPECT_EQ(flare->intensityAtStart, 2.0);
  Frame(1350);  // half way: 2.0 - 250 * 0.002 * 2.0
  EXPECT_DOUBLE_EQ(flare->intensity, 1.0);
  EXPECT_EQ(flare->fadeOutStart, 1100.0);  // a running shrink is not restarted

  device->occluded = false;
  Frame(1400);  // visible again: grows from where it was, not from 0
  // The transform first continues the old shrink, 2.0 - 300 * 0.002 * 2.0 = 0.8; then the draw
  // finds the flare visible and starts growth from that value.
  EXPECT_DOUBLE_EQ(flare->intensity, 0.8);
  EXPECT_EQ(flare->fadeInStart, 1400.0);
  EXPECT_DOUBLE_EQ(flare->intensityAtStart, 0.8);
  // 100 ms of growth adds 100 * 0.002 * 2.0 = 0.4 to the starting 0.8.
  EXPECT_DOUBLE_EQ(IntensityAt(1500), 1.2);
  EXPECT_EQ(IntensityAt(1700), 2.0);  // capped at flareSize: a full fade takes 500 ms

  device->occluded = true;
  Frame(2000);
  // A shrink from 2.0 loses 0.004 per millisecond and so reaches zero exactly 500 ms after its
  // start.
  EXPECT_EQ(IntensityAt(2500), 0.0);
  device->ClearLog();
  Frame(2600);  // at zero size the hidden flare is tested but not drawn
  // The probe has to go on at zero size, or the flare could not notice that it is visible again.
  EXPECT_NE(FindDraw(PrimitiveType::PointList), nullptr);
  EXPECT_EQ(FindDraw(PrimitiveType::TriangleList), nullptr);
}

TEST_F(FlareTest, WithoutSlowFlaresTheFadeStateStaysIdle) {
  frame.flareSize = flare->flareSize = 1.5;
  // Hidden and then visible is the sequence that would start both fades if slow flares were on.
  device->occluded = true;
  Frame(10);
  device->occluded = false;
  Frame(20);
  EXPECT_EQ(flare->fadeOutStart, -1.0);
  EXPECT_EQ(flare->fadeInStart, -1.0);
  EXPECT_EQ(flare->intensity, 1.5);
}

// The flare takes the frame's size when it draws; its fades and transform follow it from the
// next frame on.
TEST_F(FlareTest, AFlareSizeChangeShowsFromTheNextFrame) {
  FillBackBuffer(0);
  frame.flareSize = 2.5;
  Frame(0);
  // The transform used the flare's old size of 1.0 before the draw copied 2.5 from the frame.
  EXPECT_EQ(flare->intensity, 1.0);
  EXPECT_EQ(flare->flareSize, 2.5);
  EXPECT_EQ(IntensityAt(10), 2.5);
  // Also when the flare is too near to be probed.
  flare->position = Vec3{0, 0, 0.4};
  // A flare this near is skipped before the probe, yet it must still take over the new size.
  frame.flareSize = 0.5;
  Frame(20);
  EXPECT_EQ(IntensityAt(30), 0.5);
}

}  // namespace
}  // namespace vt
