// Surfaces, copies, locks, render targets, state blocks, and bad input getting error results.
#include <gtest/gtest.h>

#include "tests/device/DeviceFixture.h"

namespace vt {
namespace {

using test::DeviceFixture;
using test::Quad;
using test::V;

// Each name here is a test suite whose TEST_P cases follow. A new TEST_P suite in the file needs
// its own line here, while the plain TEST cases below need none.
VT_ON_EACH_DEVICE(CopyRects);
VT_ON_EACH_DEVICE(Locks);
VT_ON_EACH_DEVICE(RenderTargets);
VT_ON_EACH_DEVICE(Textures);
VT_ON_EACH_DEVICE(Clear);
VT_ON_EACH_DEVICE(StateBlocks);
VT_ON_EACH_DEVICE(Defaults);
VT_ON_EACH_DEVICE(Present);
VT_ON_EACH_DEVICE(BadInput);

// Makes a lockable surface filled with a known byte pattern, and the caller must release it. The
// pattern runs over bytes, not pixels, so the bytes inside one pixel differ too. With seed 1, the
// first 32-bit pixel holds bytes 1, 8, 15 and 22. Two surfaces made with different seeds differ at
// the same place, which lets the copy tests tell copied pixels from old ones.
Surface* ImageSurface(GraphicsDevice* d, uint32_t w, uint32_t h, Format f, uint32_t seed) {
  Surface* s = nullptr;
  EXPECT_EQ(d->CreateImageSurface(w, h, f, &s), DeviceResult::Ok);
  LockedRect r;
  EXPECT_EQ(s->LockRect(r, nullptr, 0), DeviceResult::Ok);
  // Rows must be packed with no padding: a 4-wide 32-bit surface has a pitch of 16.
  EXPECT_EQ(r.pitch, int32_t(w) * BytesPerPixel(f));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w * BytesPerPixel(f); ++x)
      static_cast<uint8_t*>(r.bits)[y * r.pitch + x] = uint8_t(seed + x * 7 + y * 31);
  s->UnlockRect();
  return s;
}

// Reads one pixel by locking the whole surface, so the surface must not be locked already and its
// format must have four bytes per pixel.
uint32_t Pixel32(Surface* s, int x, int y) {
  LockedRect r;
  EXPECT_EQ(s->LockRect(r, nullptr, 0), DeviceResult::Ok);
  uint32_t v = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch)[x];
  s->UnlockRect();
  return v;
}

// With null rectangles, both the count of 5 and the point (3, 3) must have no effect. If the point
// were used, pixel (0, 0) would keep the destination's old value and the loop would report it.
TEST_P(CopyRects, NullRectsCopyTheWholeSourceToTheOrigin) {
  DeviceFixture f;
  Surface* src = ImageSurface(f.device, 4, 3, Format::X8R8G8B8, 1);
  Surface* dst = ImageSurface(f.device, 8, 8, Format::X8R8G8B8, 99);
  // Pixel (6, 6) lies outside the 4x3 area that is copied, so it shows whether the copy wrote too
  // much.
  uint32_t untouched = Pixel32(dst, 6, 6);
  Point ignored{3, 3};
  ASSERT_EQ(f.device->CopyRects(src, nullptr, 5, dst, &ignored), DeviceResult::Ok);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel32(dst, x, y), Pixel32(src, x, y));
  EXPECT_EQ(Pixel32(dst, 6, 6), untouched);
  src->Release();
  dst->Release();
}

TEST_P(CopyRects, RectsWithAndWithoutPoints) {
  DeviceFixture f;
  Surface* src = ImageSurface(f.device, 8, 8, Format::R5G6B5, 1);
  Surface* dst = ImageSurface(f.device, 8, 8, Format::R5G6B5, 50);
  // The 16-bit counterpart of Pixel32, which would step four bytes per pixel and read the wrong
  // place in an R5G6B5 surface.
  auto px = [](Surface* s, int x, int y) {
    LockedRect r;
    s->LockRect(r, nullptr, 0);
    uint16_t v = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch)[x];
    s->UnlockRect();
    return v;
  };
  uint16_t before = px(dst, 0, 0);
  // Right and bottom edges are exclusive: the first rectangle holds pixels (1, 1) and (2, 1), the
  // second (5, 5) and (5, 6). The checks below look at the last pixel of each, where an edge off
  // by one would show.
  Rect rects[2] = {{1, 1, 3, 2}, {5, 5, 6, 7}};
  ASSERT_EQ(f.device->CopyRects(src, rects, 2, dst, nullptr), DeviceResult::Ok);  // each at its own place
  EXPECT_EQ(px(dst, 2, 1), px(src, 2, 1));
  EXPECT_EQ(px(dst, 5, 6), px(src, 5, 6));
  EXPECT_EQ(px(dst, 0, 0), before);
  Point to[1] = {{0, 6}};
  ASSERT_EQ(f.device->CopyRects(src, rects, 1, dst, to), DeviceResult::Ok);
  // Source pixel (2, 1) is one to the right of its rectangle's corner (1, 1), so with the corner
  // placed at (0, 6) it lands on (1, 6).
  EXPECT_EQ(px(dst, 1, 6), px(src, 2, 1));
  // rects given, count 0: nothing copied, success.
  Surface* other = ImageSurface(f.device, 8, 8, Format::R5G6B5, 7);
  // A count of 0 means "no rectangles" only when an array is given; with a null array the count is
  // ignored and the whole surface is copied.
  EXPECT_EQ(f.device->CopyRects(src, rects, 0, other, nullptr), DeviceResult::Ok);
  EXPECT_NE(px(other, 2, 1), px(src, 2, 1));
  src->Release();
  dst->Release();
  other->Release();
}

TEST_P(CopyRects, RefusesWhatDoesNotFit) {
  DeviceFixture f;
  Surface* src = ImageSurface(f.device, 8, 8, Format::X8R8G8B8, 1);
  Surface* dst = ImageSurface(f.device, 4, 4, Format::X8R8G8B8, 2);
  Surface* other = ImageSurface(f.device, 8, 8, Format::A8R8G8B8, 3);
  uint32_t before = Pixel32(dst, 0, 0);
  // In order: a negative left edge, a right edge of 9 on a source 8 wide, a rectangle of zero
  // width, and one that fits the source but, kept at its own place, reaches 6 in a destination 4
  // wide.
  Rect bad[] = {{-1, 0, 2, 2}, {0, 0, 9, 1}, {2, 2, 2, 3}, {3, 3, 6, 6}};
  for (const Rect& r : bad) EXPECT_EQ(f.device->CopyRects(src, &r, 1, dst, nullptr), DeviceResult::InvalidCall);
  Rect ok{0, 0, 2, 2};
  // The 2x2 rectangle is valid in itself, but placed at (3, 3) it would end at 5, past the
  // destination's side of 4. Copies are refused, not clipped.
  Point outside{3, 3};
  EXPECT_EQ(f.device->CopyRects(src, &ok, 1, dst, &outside), DeviceResult::InvalidCall);
  EXPECT_EQ(f.device->CopyRects(src, nullptr, 0, dst, nullptr), DeviceResult::InvalidCall);    // larger source
  // X8R8G8B8 and A8R8G8B8 have the same pixel size, yet the formats must be equal, not merely
  // alike in size.
  EXPECT_EQ(f.device->CopyRects(src, nullptr, 0, other, nullptr), DeviceResult::InvalidCall);  // format
  EXPECT_EQ(f.device->CopyRects(src, nullptr, 0, src, nullptr), DeviceResult::InvalidCall);
  // A refused copy must leave the destination as it was, so the checks have to come before the
  // first write.
  EXPECT_EQ(Pixel32(dst, 0, 0), before);
  src->Release();
  dst->Release();
  other->Release();
}

TEST_P(CopyRects, OnePixelReadBackOfTheBackBuffer) {
  DeviceFixture f(8, 8);
  f.device->Clear(0, nullptr, ClearFlags::Target, 0x00000000, 1, 0);
  f.Draw(PrimitiveType::PointList, {V(5, 2, 0x00102030)});  // alpha 0, as the 3-D scenes draw
  DisplayMode mode;
  f.device->GetDisplayMode(mode);
  Surface* probe = nullptr;
  // The probe takes its format from the display mode because CopyRects refuses surfaces of
  // different formats.
  ASSERT_EQ(f.device->CreateImageSurface(1, 1, mode.format, &probe), DeviceResult::Ok);
  Surface* bb = nullptr;
  f.device->GetRenderTarget(&bb);
  Rect r{5, 2, 6, 3};
  Point at{0, 0};
  ASSERT_EQ(f.device->CopyRects(bb, &r, 1, probe, &at), DeviceResult::Ok);
  EXPECT_EQ(Pixel32(probe, 0, 0), 0x00102030u);  // the X byte is not forced to 0xFF
  // The left neighbour was only cleared, so reading 0 there shows that the copy takes the pixel
  // asked for and that it replaces the probe's earlier value.
  r = {4, 2, 5, 3};
  f.device->CopyRects(bb, &r, 1, probe, &at);
  EXPECT_EQ(Pixel32(probe, 0, 0), 0u);
  bb->Release();
  probe->Release();
}

// A surface holds one lock at a time, and every failed call here must leave that state unchanged.
TEST_P(Locks, BadRectanglesAndDoubleLocksFail) {
  DeviceFixture f;
  Surface* s = ImageSurface(f.device, 4, 4, Format::A8R8G8B8, 0);
  LockedRect r;
  Rect outside{2, 2, 5, 3}, empty{1, 1, 1, 2};
  EXPECT_EQ(s->LockRect(r, &outside, 0), DeviceResult::InvalidCall);
  EXPECT_EQ(s->LockRect(r, &empty, 0), DeviceResult::InvalidCall);
  // The two refused locks above must not count as locks, so there is nothing to unlock yet.
  EXPECT_EQ(s->UnlockRect(), DeviceResult::InvalidCall);
  Rect inner{1, 2, 3, 4};
  ASSERT_EQ(s->LockRect(r, &inner, 0), DeviceResult::Ok);
  // The pitch is that of the whole surface, 4 pixels of 4 bytes, and not the 8 bytes that a row of
  // the locked rectangle takes.
  EXPECT_EQ(r.pitch, 16);
  EXPECT_EQ(s->LockRect(r, nullptr, 0), DeviceResult::InvalidCall);
  EXPECT_EQ(s->UnlockRect(), DeviceResult::Ok);
  EXPECT_EQ(s->UnlockRect(), DeviceResult::InvalidCall);
  // Depth surfaces are not lockable.
  Surface* ds = nullptr;
  f.device->GetDepthStencilSurface(&ds);
  EXPECT_EQ(ds->LockRect(r, nullptr, 0), DeviceResult::InvalidCall);
  ds->Release();
  s->Release();
}

// Both devices check arguments through one contract: each must refuse the same calls.
TEST_P(BadInput, CreationRefusesSizeZeroAndUnknownFormats) {
  // The out pointers start as null and are checked after the refused calls, so a refusal must not
  // hand back an object.
  DeviceFixture f;
  Texture* t = nullptr;
  Surface* s = nullptr;
  VertexBuffer* vb = nullptr;
  EXPECT_EQ(f.device->CreateTexture(0, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), DeviceResult::InvalidCall);
  EXPECT_EQ(f.device->CreateTexture(4, 4, 1, 0, Format::Unknown, Pool::Managed, &t), DeviceResult::InvalidCall);
  EXPECT_EQ(f.device->CreateTexture(4, 4, 1, 0, Format::D16, Pool::Managed, &t), DeviceResult::InvalidCall);
  // The size, usage and pool match the render target made successfully in the RenderTargets test;
  // the format A4R4G4B4 is what has to be refused here.
  EXPECT_EQ(f.device->CreateTexture(4, 4, 1, Usage::RenderTarget, Format::A4R4G4B4, Pool::Default, &t),
            DeviceResult::InvalidCall);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(f.device->CreateImageSurface(4, 0, Format::X8R8G8B8, &s), DeviceResult::InvalidCall);
  EXPECT_EQ(f.device->CreateImageSurface(4, 4, Format::D24S8, &s), DeviceResult::InvalidCall);
  EXPECT_EQ(f.device->CreateDepthStencilSurface(4, 4, Format::X8R8G8B8, Multisample::None, &s),
            DeviceResult::InvalidCall);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(f.device->CreateVertexBuffer(0, 0, VertexFormat::TLVertex, Pool::Default, &vb), DeviceResult::InvalidCall);
  EXPECT_EQ(vb, nullptr);
  PresentParameters p;
  p.backBufferWidth = 0;
  p.windowed = false;
  GraphicsDevice* d = nullptr;
  // Creates through the fixture's system when it has one, otherwise straight from the software
  // device. The lambda captures p by reference, so each call sees the parameters as they were last
  // changed.
  auto create = [&] { return f.system ? f.system->CreateDevice(p, &d) : SoftwareDevice::Create(p, nullptr, {}, &d); };
  EXPECT_EQ(create(), DeviceResult::InvalidCall);
  // The size is made valid first, so that the depth format used as a back buffer is the reason for
  // the next refusal.
  p.backBufferWidth = p.backBufferHeight = 8;
  p.backBufferFormat = Format::D16;
  EXPECT_EQ(create(), DeviceResult::InvalidCall);
  // The back buffer format is put right again, which leaves the colour format given for the depth
  // buffer as the thing to refuse.
  p.backBufferFormat = Format::X8R8G8B8;
  p.autoDepthStencilFormat = Format::A8R8G8B8;
  EXPECT_EQ(create(), DeviceResult::InvalidCall);
  EXPECT_EQ(d, nullptr);
}

// A destination's far edge is its point plus the size, worked out without wrapping past the
// largest int (the sanitizer build reports the overflow).
TEST_P(BadInput, CopyDestinationsNearTheLargestIntAreRefused) {
  DeviceFixture f;
  Surface* src = ImageSurface(f.device, 8, 8, Format::X8R8G8B8, 1);
  Surface* dst = ImageSurface(f.device, 4, 4, Format::X8R8G8B8, 2);
  const Rect r{0, 0, 2, 2};
  // INT32_MAX - 1 plus the width 2 is one more than an int can hold; wrapped, it would turn
  // negative and pass a test against the width 4. INT32_MIN does not overflow when 2 is added and
  // must be refused for being negative.
  for (Point far : {Point{INT32_MAX - 1, 0}, Point{0, INT32_MAX}, Point{INT32_MAX, INT32_MAX}, Point{INT32_MIN, 0}})
    EXPECT_EQ(f.device->CopyRects(src, &r, 1, dst, &far), DeviceResult::InvalidCall) << far.x << ", " << far.y;
  src->Release();
  dst->Release();
}

// The steps build on each other: the buffer is locked, unlocked, bound with a wrong stride, bound
// again correctly and finally unbound. The stream has to be valid again before each later check,
// or that check would be refused for an earlier reason.
TEST_P(BadInput, DrawingFromALockedOrShortBufferIsRefused) {
  DeviceFixture f(4, 4);
  f.device->SetStreamSource(0, f.buffer, 32);
  void* data = nullptr;
  ASSERT_EQ(f.buffer->Lock(0, 0, &data, 0), DeviceResult::Ok);
  EXPECT_EQ(f.buffer->Lock(0, 0, &data, 0), DeviceResult::InvalidCall);
  // The stream and its stride are in order, so the open lock is what makes this draw fail.
  EXPECT_EQ(f.device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), DeviceResult::InvalidCall);
  EXPECT_EQ(f.buffer->Unlock(), DeviceResult::Ok);
  EXPECT_EQ(f.buffer->Unlock(), DeviceResult::InvalidCall);
  EXPECT_EQ(f.buffer->Lock(4096 * 32, 1, &data, 0), DeviceResult::InvalidCall);
  // One triangle from vertex 4095 also needs vertices 4096 and 4097, so the whole range has to be
  // checked and not just the start.
  EXPECT_EQ(f.device->DrawPrimitive(PrimitiveType::TriangleList, 4095, 1), DeviceResult::InvalidCall);
  // Binding a stride of 28 succeeds; the mismatch with the vertex format is found only when
  // something is drawn.
  EXPECT_EQ(f.device->SetStreamSource(0, f.buffer, 28), DeviceResult::Ok);
  EXPECT_EQ(f.device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), DeviceResult::InvalidCall);  // stride
  EXPECT_EQ(f.device->SetStreamSource(0, f.buffer, 32), DeviceResult::Ok);
  EXPECT_EQ(f.device->DrawPrimitive(PrimitiveType(3), 0, 1), DeviceResult::InvalidCall);
  EXPECT_EQ(f.device->DrawPrimitive(PrimitiveType::TriangleList, 0, 0), DeviceResult::Ok);  // nothing to draw
  EXPECT_EQ(f.device->SetVertexShader(0x102u), DeviceResult::InvalidCall);
  f.device->SetStreamSource(0, nullptr, 32);
  EXPECT_EQ(f.device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), DeviceResult::InvalidCall);
}

TEST(BadInput, WildVerticesDrawNothingOutsideTheTarget) {
  DeviceFixture f(4, 4);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Nine vertices make three triangles: one with corners a billion pixels away, one with a NaN
  // corner, and one that encloses the whole 4x4 target. The bad ones must neither fail the call
  // nor stop the last from being drawn.
  EXPECT_EQ(f.Triangles({V(-1e9f, -1e9f), V(1e9f, 0), V(0, 1e9f), V(nan, 0), V(1, 1), V(2, 2), V(-50, -50), V(50, -50),
                         V(0, 80)}),
            DeviceResult::Ok);
  EXPECT_EQ(f.CountNonZero(), 16);  // only the last triangle, covering the whole target
  // The pixels are not compared after these two draws. They put far, infinite and NaN coordinates
  // through the line and point paths, including x = 4, the first column past a target 4 wide.
  f.Draw(PrimitiveType::LineList, {V(-1e9f, 2), V(inf, 2), V(-100, -3), V(100, 7)});
  f.Draw(PrimitiveType::PointList, {V(-1, 0), V(4, 0), V(nan, nan)});
}

TEST_P(RenderTargets, TexturesAsTargetsAndDepthRules) {
  DeviceFixture f(8, 8);
  Texture* t = nullptr;
  ASSERT_EQ(f.device->CreateTexture(4, 4, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &t),
            DeviceResult::Ok);
  Surface* level = nullptr;
  t->GetSurfaceLevel(0, &level);
  Surface* ds = nullptr;
  ASSERT_EQ(f.device->CreateDepthStencilSurface(4, 4, Format::D16, Multisample::None, &ds), DeviceResult::Ok);
  Surface* small = nullptr;
  f.device->CreateDepthStencilSurface(2, 2, Format::D16, Multisample::None, &small);
  Surface* oldRt = nullptr;
  Surface* oldDs = nullptr;
  f.device->GetRenderTarget(&oldRt);
  f.device->GetDepthStencilSurface(&oldDs);
  // A depth surface must be at least as large as the colour target: 2x2 is refused for a 4x4
  // level, while the 4x4 one is accepted below.
  EXPECT_EQ(f.device->SetRenderTarget(level, small), DeviceResult::InvalidCall);  // depth too small
  ASSERT_EQ(f.device->SetRenderTarget(level, ds), DeviceResult::Ok);
  f.device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF112233, 1, 0);
  // Edges from -0.5 to 1.5 cover pixels 0 and 1 both ways, since pixel centres lie on whole
  // coordinates. Pixel (3, 3) therefore keeps the clear colour.
  f.Triangles(Quad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFF));  // the viewport is the texture's size
  EXPECT_EQ(Pixel32(level, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel32(level, 3, 3), 0xFF112233u);
  // Drawing with the texture on the back buffer shows it.
  ASSERT_EQ(f.device->SetRenderTarget(oldRt, oldDs), DeviceResult::Ok);
  f.device->SetTexture(0, t);
  // The 4x4 texture is stretched over 8x8 pixels, so pixel (7, 7) shows texel (3, 3), which still
  // has the clear colour.
  f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f));
  EXPECT_EQ(f.Raw(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(f.Raw(7, 7), 0xFF112233u);
  // No depth buffer: no depth test.
  f.device->SetRenderTarget(nullptr, nullptr);
  // The null colour target in the call above keeps the current one, so this quad still lands where
  // Raw reads.
  f.device->SetTexture(0, nullptr);
  f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF000001, 0, 0, 1, 1, 1.0f));
  EXPECT_EQ(f.Raw(3, 3), 0xFF000001u);
  // The surfaces that were fetched are released as well as those that were created, because a
  // getter hands out a reference of its own.
  for (Surface* s : {level, ds, small, oldRt, oldDs}) s->Release();
  t->Release();
}

TEST(RenderTargetOptions, RefusalAndTextureMemory) {
  PresentParameters p;
  p.windowed = false;
  p.backBufferWidth = p.backBufferHeight = 8;
  SoftwareDeviceOptions o;
  o.refuseRenderTargetTextures = true;
  o.textureMemory = 2u << 20;
  GraphicsDevice* d = nullptr;
  ASSERT_EQ(SoftwareDevice::Create(p, nullptr, o, &d), DeviceResult::Ok);
  Texture* t = nullptr;
  // Any failure code will do here, unlike in the argument checks, which insist on InvalidCall.
  EXPECT_TRUE(Failed(d->CreateTexture(4, 4, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &t)));
  // The refused texture must not be charged: the full 2 MiB given in the options is still
  // reported.
  EXPECT_EQ(d->GetAvailableTextureMem(), 2u << 20);
  d->Release();
  DeviceFixture f;
  EXPECT_GT(f.device->GetAvailableTextureMem(), 3u << 20);
}

// The caps name the largest texture side the device makes, and it makes that size.
TEST_P(Textures, CapsNameTheLargestTextureMade) {
  DeviceFixture f(4, 4);
  DeviceCaps caps;
  ASSERT_EQ(f.device->GetDeviceCaps(caps), DeviceResult::Ok);
  Texture* largest = nullptr;
  // A height of 1 keeps the largest width cheap to create.
  EXPECT_EQ(f.device->CreateTexture(caps.maxTextureWidth, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, &largest),
            DeviceResult::Ok);
  if (largest) largest->Release();
  EXPECT_EQ(f.device->CreateTexture(caps.maxTextureWidth + 1, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, &largest),
            DeviceResult::InvalidCall);
}

TEST_P(Textures, MipChainsAndLevelDescriptions) {
  DeviceFixture f;
  Texture* t = nullptr;
  // A level count of 0 asks for the full chain. Each side is halved down to no less than 1, so the
  // longer side, 16, decides the length.
  ASSERT_EQ(f.device->CreateTexture(16, 4, 0, 0, Format::R5G6B5, Pool::Managed, &t), DeviceResult::Ok);
  EXPECT_EQ(t->GetLevelCount(), 5u);  // 16x4, 8x2, 4x1, 2x1, 1x1
  SurfaceDesc desc;
  // Level 3 of 16x4 is 16 >> 3 = 2 wide; 4 >> 3 would be 0, so the height is held at 1.
  ASSERT_EQ(t->GetLevelDesc(3, desc), DeviceResult::Ok);
  EXPECT_EQ(desc.width, 2u);
  EXPECT_EQ(desc.height, 1u);
  EXPECT_EQ(t->GetLevelDesc(5, desc), DeviceResult::InvalidCall);
  LockedRect r;
  EXPECT_EQ(t->LockRect(9, r, nullptr, 0), DeviceResult::InvalidCall);
  t->Release();
}

TEST_P(Clear, RectanglesAndAlphaByte) {
  DeviceFixture f(8, 8);
  f.device->Clear(0, nullptr, ClearFlags::Target, 0x00ABCDEF, 1, 0);
  EXPECT_EQ(f.Raw(7, 7), 0x00ABCDEFu);
  // The second rectangle runs to 20 on an 8x8 target. Clear clips it, whereas CopyRects refuses
  // such a rectangle. Pixel (4, 4) lies between the two and must keep the first colour.
  Rect rects[] = {{1, 1, 3, 3}, {6, 6, 20, 20}};
  f.device->Clear(2, rects, ClearFlags::Target, 0xFF000000, 1, 0);
  EXPECT_EQ(f.Raw(2, 2), 0xFF000000u);
  EXPECT_EQ(f.Raw(7, 7), 0xFF000000u);
  EXPECT_EQ(f.Raw(4, 4), 0x00ABCDEFu);
}

TEST_P(StateBlocks, RecordCaptureApply) {
  DeviceFixture f;
  Texture* t = test::MakeTexture(f.device, 1, 1, Format::A8R8G8B8, [](uint32_t, uint32_t) { return 0u; });
  // Until EndStateBlock, the setters write to the block instead of the device, which is why the
  // getters below still see the default values.
  ASSERT_EQ(f.device->BeginStateBlock(), DeviceResult::Ok);
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  f.device->SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Clamp);
  f.device->SetTexture(0, t);
  StateBlockToken token = 0;
  ASSERT_EQ(f.device->EndStateBlock(token), DeviceResult::Ok);
  uint32_t v = 9;
  // Recording did not change the device.
  f.device->GetRenderState(RenderState::AlphaBlendEnable, v);
  EXPECT_EQ(v, 0u);
  f.device->GetTextureStageState(0, TextureStageState::AddressU, v);
  EXPECT_EQ(v, uint32_t(TextureAddress::Wrap));
  ASSERT_EQ(f.device->ApplyStateBlock(token), DeviceResult::Ok);
  f.device->GetRenderState(RenderState::AlphaBlendEnable, v);
  EXPECT_EQ(v, 1u);
  f.device->GetTextureStageState(0, TextureStageState::AddressU, v);
  EXPECT_EQ(v, uint32_t(TextureAddress::Clamp));
  // Capture takes the device's current values of exactly the recorded states.
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  f.device->SetRenderState(RenderState::FogEnable, 1u);
  f.device->SetTexture(0, nullptr);
  // The block now holds blending off and no texture. The next three calls change the device away
  // from that, so ApplyStateBlock has something to bring back.
  ASSERT_EQ(f.device->CaptureStateBlock(token), DeviceResult::Ok);
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  // Fog was on during the capture. Had the block wrongly taken it in, applying would turn it on
  // again.
  f.device->SetRenderState(RenderState::FogEnable, 0u);
  f.device->SetTexture(0, t);
  f.device->ApplyStateBlock(token);
  f.device->GetRenderState(RenderState::AlphaBlendEnable, v);
  EXPECT_EQ(v, 0u);
  f.device->GetRenderState(RenderState::FogEnable, v);
  EXPECT_EQ(v, 0u);  // not in the block
  // The only texel of t is 0, so the quad comes out in its own green only if the texture is really
  // unbound.
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF00FF00));
  EXPECT_EQ(f.Raw(1, 1), 0xFF00FF00u);  // the block's "no texture" was applied
  EXPECT_EQ(f.device->DeleteStateBlock(token), DeviceResult::Ok);
  // A deleted token is no longer valid, and ending a block that was never begun is refused as
  // well.
  EXPECT_EQ(f.device->ApplyStateBlock(token), DeviceResult::InvalidCall);
  EXPECT_EQ(f.device->EndStateBlock(token), DeviceResult::InvalidCall);
  t->Release();
}

TEST_P(Defaults, CreationStates) {
  DeviceFixture f;
  struct Case {
    RenderState s;
    uint32_t v;
  } cases[] = {{RenderState::ZEnable, 1},
               {RenderState::ZWriteEnable, 1},
               {RenderState::ZFunc, uint32_t(Compare::LessEqual)},
               {RenderState::SrcBlend, uint32_t(Blend::One)},
               {RenderState::DestBlend, uint32_t(Blend::Zero)},
               {RenderState::AlphaFunc, uint32_t(Compare::Always)},
               {RenderState::LastPixel, 1},
               {RenderState::FogEnable, 0},
               {RenderState::ShadeMode, uint32_t(ShadeMode::Gouraud)}};
  uint32_t v;
  for (const Case& c : cases) {
    f.device->GetRenderState(c.s, v);
    EXPECT_EQ(v, c.v) << int(c.s);
  }
  // Stage 1 starts disabled, so a second texture stage has no effect until a caller turns it on.
  f.device->GetTextureStageState(1, TextureStageState::ColorOp, v);
  EXPECT_EQ(v, uint32_t(TextureOp::Disable));
  f.device->GetTextureStageState(0, TextureStageState::MagFilter, v);
  EXPECT_EQ(v, uint32_t(TextureFilter::Point));
}

TEST_P(Present, HandsTheBackBufferToThePresenter) {
  DeviceFixture f(4, 2, Format::R5G6B5, Format::D16);
  f.device->Clear(0, nullptr, ClearFlags::Target, 0xFFFF0000, 1, 0);
  ASSERT_EQ(f.device->Present(), DeviceResult::Ok);
  EXPECT_EQ(f.presenter.frameCount, 1u);
  EXPECT_EQ(f.presenter.frameFormat, Format::R5G6B5);
  // Full red survives the 16-bit format exactly, as 31 of 31 widens to 255, and the alpha is read
  // as 0xFF. Pixel (3, 1) is the last of the 4x2 frame, so a wrong pitch would show here.
  EXPECT_EQ(f.presenter.PixelArgb(3, 1), 0xFFFF0000u);
}

}  // namespace
}  // namespace vt
