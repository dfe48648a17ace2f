// Device set-up: format rules, shared states, the two batches, and teardown.
#include <gtest/gtest.h>

#include "device/OffscreenPresenter.h"
#include "device/SoftwareDevice.h"
#include "host/GraphicsSetup.h"

namespace vt {
namespace {

// One set-up request and what must come of it: the first four fields and the last are inputs,
// backBuffer and depth the formats expected.
struct Case {
  bool windowed;
  uint32_t bits;
  Format desktop;
  bool d24;
  Format backBuffer, depth;
  bool asAsked = false;  // DisplaySettings::backBufferAsAsked
};

TEST(DeviceSetup, FormatRules) {
  // Depth follows the back buffer chosen, not the bits asked for: a window asking for 32 bits on
  // an R5G6B5 desktop gets R5G6B5 and so D16. A 32-bit back buffer gets D24S8, or D16 where the
  // system lacks D24S8, as in the third row.
  Case cases[] = {
      {false, 16, Format::X8R8G8B8, true, Format::R5G6B5, Format::D16},
      {false, 32, Format::X8R8G8B8, true, Format::X8R8G8B8, Format::D24S8},
      {false, 32, Format::X8R8G8B8, false, Format::X8R8G8B8, Format::D16},
      {true, 32, Format::R5G6B5, true, Format::R5G6B5, Format::D16},
      {true, 16, Format::X8R8G8B8, true, Format::X8R8G8B8, Format::D24S8},
      // A window whose back buffer is as asked: the size and depth of the full-screen rules.
      {true, 16, Format::X8R8G8B8, true, Format::R5G6B5, Format::D16, true},
      {true, 32, Format::R5G6B5, true, Format::X8R8G8B8, Format::D24S8, true},
  };
  for (const Case& c : cases) {
    // The desktop is 320 x 200 and the request 640 x 480, so the size that comes out tells which
    // of the two was used.
    OffscreenPresenter presenter(320, 200, c.desktop);
    SoftwareDeviceOptions o;
    o.supportD24S8 = c.d24;
    GraphicsSetup setup;
    ASSERT_EQ(setup.Create(new SoftwareGraphicsSystem(&presenter, o), {c.windowed, 640, 480, c.bits, c.asAsked}),
              DeviceResult::Ok);
    EXPECT_EQ(setup.backBufferFormat, c.backBuffer);
    EXPECT_EQ(setup.depthFormat, c.depth);
    const bool windowRules = c.windowed && !c.asAsked;
    EXPECT_EQ(setup.width, windowRules ? 320u : 640u);
    EXPECT_EQ(setup.height, windowRules ? 200u : 480u);
    // The mode the player makes its read-back surfaces in is the back buffer's, unless a window
    // takes the desktop's.
    DisplayMode mode;
    ASSERT_EQ(setup.device->GetDisplayMode(mode), DeviceResult::Ok);
    EXPECT_EQ(mode.format, windowRules ? c.desktop : c.backBuffer);
    // The presenter learns the frame's format from a present, so this must come before frameFormat
    // is read.
    setup.device->Present();
    EXPECT_EQ(presenter.frameFormat, c.backBuffer);
    Surface* ds = nullptr;
    ASSERT_EQ(setup.device->GetDepthStencilSurface(&ds), DeviceResult::Ok);
    SurfaceDesc desc;
    ds->GetDesc(desc);
    EXPECT_EQ(desc.format, c.depth);
    // GetDepthStencilSurface hands out a reference of its own, given back before the set-up lets
    // go of the device.
    ds->Release();
    setup.Release();
  }
}

TEST(DeviceSetup, SharedStatesAndBatches) {
  OffscreenPresenter presenter;
  GraphicsSetup setup;
  ASSERT_EQ(setup.Create(presenter, {false, 64, 48, 32}), DeviceResult::Ok);
  GraphicsDevice* d = setup.device;
  uint32_t v;
  d->GetRenderState(RenderState::CullMode, v);
  EXPECT_EQ(v, uint32_t(Cull::None));
  d->GetRenderState(RenderState::Lighting, v);
  EXPECT_EQ(v, 0u);
  d->GetRenderState(RenderState::ZEnable, v);
  EXPECT_EQ(v, 1u);
  d->GetTextureStageState(0, TextureStageState::ColorArg2, v);
  EXPECT_EQ(v, uint32_t(TextureArg::Diffuse));
  d->GetTextureStageState(0, TextureStageState::AlphaArg1, v);
  EXPECT_EQ(v, uint32_t(TextureArg::Diffuse));
  d->GetTextureStageState(0, TextureStageState::MinFilter, v);
  EXPECT_EQ(v, uint32_t(TextureFilter::Linear));
  d->GetTextureStageState(0, TextureStageState::MagFilter, v);
  EXPECT_EQ(v, uint32_t(TextureFilter::Linear));
  for (VertexBatch* b : {&setup.batchA, &setup.batchB}) {
    EXPECT_EQ(b->capacity, 12000);
    EXPECT_TRUE(b->CanWrite());
  }
  // The batches draw through the device: a full-screen quad lands in the presented frame.
  VertexBatch& b = setup.batchA;
  // Pixel centres lie on whole coordinates, so a quad from -0.5 to 63.5 and 47.5 covers columns 0
  // to 63 and rows 0 to 47 exactly. Depth 0.5 lies in front of the 1 that the clear writes.
  TLVertex q[6] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF336699, 0, 0, 0}, {63.5f, -0.5f, 0.5f, 1, 0xFF336699, 0, 0, 0},
                   {-0.5f, 47.5f, 0.5f, 1, 0xFF336699, 0, 0, 0}, {63.5f, -0.5f, 0.5f, 1, 0xFF336699, 0, 0, 0},
                   {63.5f, 47.5f, 0.5f, 1, 0xFF336699, 0, 0, 0}, {-0.5f, 47.5f, 0.5f, 1, 0xFF336699, 0, 0, 0}};
  d->BeginScene();
  d->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0, 1, 0);
  for (const TLVertex& vx : q) b.vertices[b.count++] = vx;
  EXPECT_TRUE(b.FlushTriangles(d));
  b.count = 0;
  d->EndScene();
  d->Present();
  EXPECT_EQ(presenter.PixelArgb(10, 10), 0xFF336699u);
  // The last pixel of the 64 x 48 frame, which only the second triangle reaches.
  EXPECT_EQ(presenter.PixelArgb(63, 47), 0xFF336699u);
  setup.Release();
  setup.Release();  // twice is harmless
}

// Each set-up owns its device: one going leaves the other drawing (a preview reloading beside a
// render, two tests in one process).
TEST(DeviceSetup, TwoSetUpsLiveSideBySide) {
  OffscreenPresenter first(32, 24), second(32, 24);
  GraphicsSetup kept;
  ASSERT_EQ(kept.Create(first, {false, 32, 24, 32}), DeviceResult::Ok);
  {
    // Goes at the end of the block with no Release call, so its destruction alone must leave the
    // other's device and batches working.
    GraphicsSetup other;
    ASSERT_EQ(other.Create(second, {false, 32, 24, 32}), DeviceResult::Ok);
    EXPECT_NE(other.device, kept.device);
  }
  kept.device->Clear(0, nullptr, ClearFlags::Target, 0xFF208040u, 1, 0);
  kept.device->Present();
  EXPECT_EQ(first.PixelArgb(5, 5), 0xFF208040u);
  EXPECT_TRUE(kept.batchA.CanWrite());
}

// Answers every query with success and fails only at CreateDevice, so Create gets as far as it can
// without a device. It counts references but never deletes itself, which lets it live on the stack
// and be read after its last release.
class FailingSystem : public GraphicsSystem {
 public:
  uint32_t AddRef() override { return ++refs; }
  // The count starts at 1, the creator's reference. One release too many would wrap it to
  // 4294967295, so the final check for 0 catches a double release as well as a missing one.
  uint32_t Release() override { return --refs; }
  DeviceResult GetAdapterDisplayMode(DisplayMode& mode) override {
    mode = {640, 480, 60, Format::X8R8G8B8};
    return DeviceResult::Ok;
  }
  DeviceResult CheckDeviceFormat(Format, uint32_t, Format) override { return DeviceResult::Ok; }
  DeviceResult CreateDevice(const PresentParameters&, GraphicsDevice**) override { return DeviceResult::Fail; }
  uint32_t refs = 1;
};

TEST(DeviceSetup, FailedCreationReleasesOnlyTheSystem) {
  FailingSystem system;
  GraphicsSetup setup;
  EXPECT_EQ(setup.Create(&system, {}), DeviceResult::Fail);
  EXPECT_EQ(setup.device, nullptr);
  // The count is read only after this call, so the test holds whether Create or Release drops the
  // reference.
  setup.Release();
  EXPECT_EQ(system.refs, 0u);
}

}  // namespace
}  // namespace vt
