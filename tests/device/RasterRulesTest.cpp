// What the device draws: coverage, depth, stage 0, fog, alpha test, blending, sampling, lines,
// points and 16-bit targets, pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "device/raster/PixelPipeline.h"
#include "tests/device/DeviceFixture.h"

namespace vt {
namespace {

using test::DeviceFixture;
using test::Quad;
using test::V;

VT_ON_EACH_DEVICE(Coverage);
VT_ON_EACH_DEVICE(Depth);
VT_ON_EACH_DEVICE(Stage);
VT_ON_EACH_DEVICE(Fog);
VT_ON_EACH_DEVICE(AlphaTest);
VT_ON_EACH_DEVICE(Blending);
VT_ON_EACH_DEVICE(Sampling);
VT_ON_EACH_DEVICE(SixteenBit);
VT_ON_EACH_DEVICE(Interpolation);
VT_ON_EACH_DEVICE(Points);
VT_ON_EACH_DEVICE(Lines);

TEST_P(Coverage, TopLeftRuleExamples) {
  struct Case {
    std::vector<TLVertex> v;
    int pixels;
  };
  Case cases[] = {
      {{V(0, 0), V(5, 0), V(5, 5)}, 15},
      {{V(0, 5), V(0, 0), V(5, 5)}, 10},
      {Quad(0, 0, 5, 5), 25},
  };
  for (auto& c : cases) {
    DeviceFixture f;
    EXPECT_EQ(f.Triangles(c.v), DeviceResult::Ok);
    EXPECT_EQ(f.CountNonZero(), c.pixels);
  }
}

TEST_P(Coverage, SharedEdgesCoverEachPixelOnce) {
  // Additive blending of 1 per triangle: any pixel drawn twice would read 2.
  DeviceFixture f(32, 32, Format::A8R8G8B8);
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  f.device->SetRenderState(RenderState::SrcBlend, Blend::One);
  f.device->SetRenderState(RenderState::DestBlend, Blend::One);
  // A fan of triangles around an off-grid centre inside a rectangle, plus a plain quad.
  float cx = 13.37f, cy = 11.61f;
  std::vector<TLVertex> v;
  float ring[][2] = {{2.25f, 3.5f}, {29.5f, 3.5f}, {29.5f, 27.75f}, {2.25f, 27.75f}};
  for (int i = 0; i < 4; ++i) {
    auto& a = ring[i];
    auto& b = ring[(i + 1) % 4];
    v.push_back(V(cx, cy, 0x01010101));
    v.push_back(V(a[0], a[1], 0x01010101));
    v.push_back(V(b[0], b[1], 0x01010101));
  }
  ASSERT_EQ(f.Triangles(v), DeviceResult::Ok);
  int covered = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint32_t p = f.Raw(x, y);
      EXPECT_TRUE(p == 0 || p == 0x01010101u) << x << "," << y;
      covered += p != 0;
    }
  // Centres x 3..29, y 4..27 lie inside [2.25, 29.5) x [3.5, 27.75).
  EXPECT_EQ(covered, 27 * 24);
}

TEST_P(Coverage, CullModes) {
  struct Case {
    Cull cull;
    int clockwise, counterClockwise;
  };
  for (Case c : {Case{Cull::None, 15, 15}, Case{Cull::CounterClockwise, 15, 0}, Case{Cull::Clockwise, 0, 15}}) {
    DeviceFixture f;
    f.device->SetRenderState(RenderState::CullMode, c.cull);
    f.Triangles({V(0, 0), V(5, 0), V(5, 5)});  // clockwise on screen
    EXPECT_EQ(f.CountNonZero(), c.clockwise);
    f.device->Clear(0, nullptr, ClearFlags::Target, 0, 1, 0);
    f.Triangles({V(0, 0), V(5, 5), V(5, 0)});
    EXPECT_EQ(f.CountNonZero(), c.counterClockwise);
  }
}

TEST_P(Depth, TiesPassLessEqualAndFailLess) {
  for (Format depth : {Format::D16, Format::D24S8}) {
    DeviceFixture f(8, 8, Format::X8R8G8B8, depth);
    f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFF0000, 0, 0, 1, 1, 0.3f));
    // 0.3 + 1e-9 quantises to the same code: a tie.
    f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF00FF00, 0, 0, 1, 1, 0.3f + 1e-9f));
    EXPECT_EQ(f.Raw(3, 3), 0xFF00FF00u);
    f.device->SetRenderState(RenderState::ZFunc, Compare::Less);
    f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FF, 0, 0, 1, 1, 0.3f));
    EXPECT_EQ(f.Raw(3, 3), 0xFF00FF00u);
    // Farther fails, nearer passes.
    f.device->SetRenderState(RenderState::ZFunc, Compare::LessEqual);
    f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FF, 0, 0, 1, 1, 0.4f));
    EXPECT_EQ(f.Raw(3, 3), 0xFF00FF00u);
    f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FF, 0, 0, 1, 1, 0.2f));
    EXPECT_EQ(f.Raw(3, 3), 0xFF0000FFu);
  }
}

TEST_P(Depth, WriteDisableAndZEnable) {
  DeviceFixture f(8, 8);
  f.device->SetRenderState(RenderState::ZWriteEnable, 0u);
  f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFF0000, 0, 0, 1, 1, 0.2f));
  f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF00FF00, 0, 0, 1, 1, 0.6f));  // depth still 1.0
  EXPECT_EQ(f.Raw(1, 1), 0xFF00FF00u);
  f.device->SetRenderState(RenderState::ZWriteEnable, 1u);
  f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FF, 0, 0, 1, 1, 0.1f));
  f.device->SetRenderState(RenderState::ZEnable, 0u);
  f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF, 0, 0, 1, 1, 0.9f));
  EXPECT_EQ(f.Raw(1, 1), 0xFFFFFFFFu);
}

TEST(DepthSurface, ClearWritesTheLargestCode) {
  DeviceFixture f(4, 4, Format::X8R8G8B8, Format::D16);
  Surface* ds = nullptr;
  ASSERT_EQ(f.device->GetDepthStencilSurface(&ds), DeviceResult::Ok);
  auto* s = static_cast<SoftwareSurface*>(ds);  // depth codes are seen only in memory
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(s->Bits())[5], 0xFFFF);
  f.device->Clear(0, nullptr, ClearFlags::ZBuffer, 0, 0.5f, 0);
  f.Software()->FinishDrawing();
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(s->Bits())[5], 32768);  // round(0.5 * 65535)
  ds->Release();
}

TEST_P(Stage, NoTextureGivesDiffuseColourAndAlpha) {
  DeviceFixture f(4, 4);
  // Creation defaults: MODULATE(TEXTURE, CURRENT), SELECTARG1(TEXTURE) with nothing bound.
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x40123456));
  EXPECT_EQ(f.Raw(1, 1), 0x40123456u);  // the X byte holds the pipeline's alpha
}

TEST_P(Stage, ModulateAndSelect) {
  DeviceFixture f(4, 4);
  Texture* t = test::MakeTexture(f.device, 1, 1, Format::A8R8G8B8, [](uint32_t, uint32_t) { return 0x80FF8000u; });
  f.device->SetTexture(0, t);
  f.device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xC0808080));
  // rgb = texture x diffuse (round(255*128/255)=128, round(128*128/255)=64); alpha = texture.
  EXPECT_EQ(f.Raw(1, 1), 0x80804000u);
  f.device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
  f.device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xC0808080));
  EXPECT_EQ(f.Raw(1, 1), 0xC0FF8000u);
  f.device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Disable);
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xC0808080));
  EXPECT_EQ(f.Raw(1, 1), 0xC0808080u);
  t->Release();
}

TEST_P(Fog, SpecularAlphaMixesTowardsFogColourBeforeBlending) {
  DeviceFixture f(4, 4);
  f.device->SetRenderState(RenderState::FogEnable, 1u);
  f.device->SetRenderState(RenderState::FogColor, 0x00000080u);
  auto q = Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80FF0000);
  for (auto& v : q) v.specular = 0x40000000;  // f = 64/255
  f.Triangles(q);
  // r = round((64*255 + 191*0)/255) = 64; b = round((64*0 + 191*128)/255) = 96; alpha untouched.
  EXPECT_EQ(f.Raw(1, 1), 0x80400060u);
  // With additive blending the fogged colour is what is added.
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  f.device->SetRenderState(RenderState::DestBlend, Blend::One);
  f.Triangles(q);
  EXPECT_EQ(f.Raw(1, 1), 0xFF8000C0u);
  // Fog off: the specular alpha is ignored.
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  f.device->SetRenderState(RenderState::FogEnable, 0u);
  f.Triangles(q);
  EXPECT_EQ(f.Raw(1, 1), 0x80FF0000u);
}

TEST_P(AlphaTest, GreaterEqualReference) {
  DeviceFixture f(4, 4);
  f.device->SetRenderState(RenderState::AlphaTestEnable, 1u);
  f.device->SetRenderState(RenderState::AlphaFunc, Compare::GreaterEqual);
  f.device->SetRenderState(RenderState::AlphaRef, 0x108u);  // only the low 8 bits count
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x07FFFFFF, 0, 0, 1, 1, 0.1f));
  EXPECT_EQ(f.Raw(1, 1), 0u);
  // A failing pixel writes no depth either: the farther quad below still draws.
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x08FFFFFF, 0, 0, 1, 1, 0.5f));
  EXPECT_EQ(f.Raw(1, 1), 0x08FFFFFFu);
}

TEST_P(Blending, EachFactorPair) {
  const uint32_t src = 0x80C06020, dst = 0x40204080;
  struct Case {
    Blend s, d;
    uint32_t expected;
  };
  // c x f / 255 rounded to nearest (never a tie: 2 c f is even, 255 (2k + 1) odd).
  auto scaled = [](uint32_t c, uint32_t f) { return uint32_t(std::lround(double(c) * double(f) / 255.0)); };
  auto mix = [&](uint32_t fs, uint32_t fd) {  // per channel factors as ARGB bytes
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      uint32_t c = scaled((src >> sh) & 255, (fs >> sh) & 255) + scaled((dst >> sh) & 255, (fd >> sh) & 255);
      out |= std::min(c, 255u) << sh;
    }
    return out;
  };
  Case cases[] = {
      {Blend::One, Blend::Zero, src},
      {Blend::Zero, Blend::One, dst},
      {Blend::SrcAlpha, Blend::InvSrcAlpha, mix(0x80808080, 0x7F7F7F7F)},
      {Blend::SrcAlpha, Blend::One, mix(0x80808080, 0xFFFFFFFF)},
      {Blend::SrcColor, Blend::One, mix(src, 0xFFFFFFFF)},
      {Blend::One, Blend::One, 0xC0E0A0A0},
      {Blend::InvSrcColor, Blend::DestColor, mix(~src, dst)},
      {Blend::DestAlpha, Blend::InvDestAlpha, mix(0x40404040, 0xBFBFBFBF)},
      {Blend::InvDestColor, Blend::SrcColor, mix(~dst, src)},
  };
  for (const Case& c : cases) {
    DeviceFixture f(4, 4, Format::A8R8G8B8);
    f.device->Clear(0, nullptr, ClearFlags::Target, dst, 1, 0);
    f.device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    f.device->SetRenderState(RenderState::SrcBlend, c.s);
    f.device->SetRenderState(RenderState::DestBlend, c.d);
    f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, src));
    EXPECT_EQ(f.Raw(2, 2), c.expected) << int(c.s) << "/" << int(c.d);
  }
  // The interpolation example by hand: 0xC0 * 128/255 + 0x20 * 127/255 = 96 + 16 = 0x70.
  EXPECT_EQ(mix(0x80808080, 0x7F7F7F7F) & 0x00FF0000, 0x00700000u);
}

TEST_P(Blending, XFormatTargetsReadDestinationAlphaAsOne) {
  DeviceFixture f(4, 4, Format::X8R8G8B8);
  f.device->Clear(0, nullptr, ClearFlags::Target, 0x00102030, 1, 0);  // X byte 0
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  f.device->SetRenderState(RenderState::SrcBlend, Blend::Zero);
  f.device->SetRenderState(RenderState::DestBlend, Blend::DestAlpha);
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF));
  EXPECT_EQ(f.Raw(1, 1), 0xFF102030u);
}

// A quad shifted by -0.5 pixel puts pixel centres on texel centres: the texture comes out exact.
TEST_P(Sampling, ShiftedQuadCopiesTextureExactly) {
  auto texel = [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 37 + y * 91) % 256 << 16 | (x * y * 13) % 256; };
  for (bool bilinear : {false, true}) {
    DeviceFixture f(8, 8);
    Texture* t = test::MakeTexture(f.device, 8, 8, Format::A8R8G8B8, texel);
    f.device->SetTexture(0, t);
    f.device->SetTextureStageState(0, TextureStageState::MagFilter,
                                   bilinear ? TextureFilter::Linear : TextureFilter::Point);
    f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 7.5f));
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(f.Raw(int(x), int(y)), texel(x, y)) << x << "," << y;
    t->Release();
  }
}

TEST_P(Sampling, WrapAndClamp) {
  // 2 x 1 texture: black, white. u from -1 to 3 over 8 pixels: texel centres at pixels 0..7.
  for (bool clamp : {false, true}) {
    DeviceFixture f(8, 1);
    Texture* t =
        test::MakeTexture(f.device, 2, 1, Format::X8R8G8B8, [](uint32_t x, uint32_t) { return x ? 0x00FFFFFFu : 0u; });
    f.device->SetTexture(0, t);
    if (clamp) f.device->SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Clamp);
    f.Triangles(Quad(-0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFF, -1, 0, 3, 1));
    for (int x = 0; x < 8; ++x) {
      bool white = clamp ? x >= 3 : (x % 2) == 1;  // texel s = x - 1.5
      EXPECT_EQ(f.Raw(x, 0), white ? 0xFFFFFFFFu : 0xFF000000u) << "clamp " << clamp << " x " << x;
    }
    // Bilinear between texel centres: wrap mixes across the seam, clamp holds the edge texel.
    f.device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
    f.Triangles(Quad(0, -0.5f, 8, 0.5f, 0xFFFFFFFF, -1, 0, 3, 1));  // samples halfway between texels
    uint32_t left = f.Raw(0, 0) & 0xFF;
    EXPECT_EQ(left, clamp ? 0u : 128u);
    EXPECT_EQ(f.Raw(3, 0) & 0xFF, 128u);
    t->Release();
  }
}

// Each 16-bit texel format widens every channel to round(x x 255 / (2^n - 1)) on the software
// device; the 5- and 6-bit codes chosen are ones where copying the top bits down would be one off.
// A texture changed after it was sampled is seen by the next draw.
TEST_P(Sampling, SixteenBitTexelFormatsWidenToTheNearestLevel) {
  struct Case {
    Format format;
    uint16_t texel;
    uint32_t expected;
    double glTolerance;  // a GL driver may widen 5- and 6-bit channels by copying the top bits down
  };
  const Case cases[] = {
      {Format::R5G6B5, 3 << 11 | 11 << 5 | 24, 0xFF192DC5, 1},              // 25 = round(3 x 255 / 31), 45, 197
      {Format::A1R5G5B5, 0 << 15 | 7 << 10 | 28 << 5 | 24, 0x003AE6C5, 1},  // alpha 0; 58, 230, 197
      {Format::A1R5G5B5, 1 << 15 | 7 << 10 | 28 << 5 | 24, 0xFF3AE6C5, 1},
      {Format::A4R4G4B4, 0x8F31, 0x88FF3311, 0},  // a 8, r 15, g 3, b 1: x 17 exactly
  };
  for (const Case& c : cases) {
    DeviceFixture f(4, 4, Format::A8R8G8B8);
    Texture* t = nullptr;
    ASSERT_EQ(f.device->CreateTexture(1, 1, 1, 0, c.format, Pool::Managed, &t), DeviceResult::Ok);
    auto write = [&](uint16_t texel) {
      LockedRect r;
      ASSERT_EQ(t->LockRect(0, r, nullptr, 0), DeviceResult::Ok);
      *static_cast<uint16_t*>(r.bits) = texel;
      t->UnlockRect(0);
    };
    write(c.texel);
    f.device->SetTexture(0, t);
    f.device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f));
    double tolerance = f.Software() ? 0 : c.glTolerance;
    for (int shift = 0; shift < 32; shift += 8)
      EXPECT_NEAR(double(f.Raw(1, 1) >> shift & 0xFF), double(c.expected >> shift & 0xFF), tolerance)
          << std::hex << c.texel << " channel at bit " << std::dec << shift;
    write(0xFFFF);  // every channel at its top code: white on every format and device
    f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f));
    EXPECT_EQ(f.Raw(1, 1), 0xFFFFFFFFu) << std::hex << c.texel;
    t->Release();
  }
}

TEST_P(SixteenBit, TargetsRoundToNearest) {
  struct Case {
    Format format;
    uint32_t colour;
    uint16_t expected;
  };
  Case cases[] = {
      // 0x80 -> floor(128 * 31 / 255 + 0.5) = 16; floor(128 * 63 / 255 + 0.5) = 32.
      {Format::R5G6B5, 0xFF808080, uint16_t(16 << 11 | 32 << 5 | 16)},
      // 0x04 rounds down to 0, 0x05 up to 1 (5 * 31 / 255 = 0.61).
      {Format::R5G6B5, 0xFF040504, uint16_t(0 << 11 | 1 << 5 | 0)},
      {Format::A1R5G5B5, 0x80FF0000, uint16_t(0x8000 | 31 << 10)},
      {Format::A1R5G5B5, 0x7F0000FF, uint16_t(31)},
  };
  for (const Case& c : cases) {
    DeviceFixture f(4, 4, c.format, Format::D16);
    f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, c.colour));
    EXPECT_EQ(f.Raw(1, 1), c.expected);
    f.device->Clear(0, nullptr, ClearFlags::Target, c.colour, 1, 0);
    EXPECT_EQ(f.Raw(0, 0), c.expected);
  }
}

TEST_P(SixteenBit, BlendReadsTheExpandedDestination) {
  DeviceFixture f(4, 4, Format::R5G6B5, Format::D16);
  f.device->Clear(0, nullptr, ClearFlags::Target, 0xFFFFFFFF, 1, 0);
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  f.device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  f.device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  f.Triangles(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80000000));
  // 255 * 127 / 255 = 127 -> round(127 * 31 / 255) = 15, round(127 * 63 / 255) = 31.
  EXPECT_EQ(f.Raw(1, 1), uint16_t(15 << 11 | 31 << 5 | 15));
}

TEST_P(Interpolation, GouraudFlatAndPerspective) {
  DeviceFixture f(16, 1);
  // Red 0 -> 255 across pixels 0..15 (x from -0.5 to 15.5): pixel x gets 255 (x + 0.5) / 16.
  std::vector<TLVertex> q = {V(-0.5f, -0.5f, 0xFF000000), V(15.5f, -0.5f, 0xFFFF0000), V(-0.5f, 0.5f, 0xFF000000),
                             V(15.5f, -0.5f, 0xFFFF0000), V(15.5f, 0.5f, 0xFFFF0000),  V(-0.5f, 0.5f, 0xFF000000)};
  f.Triangles(q);
  for (int x = 0; x < 16; ++x) EXPECT_NEAR(double((f.Raw(x, 0) >> 16) & 255), 255.0 * (x + 0.5) / 16, 0.51);
  f.device->SetRenderState(RenderState::ShadeMode, ShadeMode::Flat);
  f.Triangles(q);
  EXPECT_EQ(f.Raw(0, 0), 0xFF000000u);  // each triangle takes its first vertex's colour
  EXPECT_EQ(f.Raw(15, 0), 0xFFFF0000u);
  f.device->SetRenderState(RenderState::ShadeMode, ShadeMode::Gouraud);
  // Perspective: the right end is 3 times nearer (rhw 3): the midpoint is weighted towards it.
  for (auto& v : q)
    if (v.x > 0) v.rhw = 3;
  f.Triangles(q);
  double t = 0.5;  // at x = 7.5 (between pixels 7 and 8), a = 3 t / ((1 - t) + 3 t) = 0.75
  EXPECT_NEAR(double((f.Raw(8, 0) >> 16) & 255), 255.0 * (3 * (8.5 / 16)) / ((1 - 8.5 / 16) + 3 * (8.5 / 16)), 1.0);
  (void)t;
}

TEST_P(Lines, DiamondRuleWithLastPixel) {
  DeviceFixture f(16, 16);
  f.Draw(PrimitiveType::LineList, {V(1, 1, 0xFFFFFFFF), V(6, 3, 0xFFFFFFFF)});
  // x-major: x = 1..6, y = ceil(1 + (x - 1) * 0.4 - 0.5).
  int expectedY[] = {1, 1, 2, 2, 3, 3};
  for (int x = 1; x <= 6; ++x) EXPECT_EQ(f.Raw(x, expectedY[x - 1]), 0xFFFFFFFFu) << x;
  EXPECT_EQ(f.CountNonZero(), 6);
  f.device->Clear(0, nullptr, ClearFlags::Target, 0, 1, 0);
  f.device->SetRenderState(RenderState::LastPixel, 0u);
  f.Draw(PrimitiveType::LineList, {V(2, 9, 0xFFFFFFFF), V(2.2f, 3, 0xFFFFFFFF)});  // y-major, upwards
  EXPECT_EQ(f.CountNonZero(), 6);                                                  // rows 9..4, the end row 3 left out
  EXPECT_EQ(f.Raw(2, 3), 0u);
  f.device->Clear(0, nullptr, ClearFlags::Target, 0, 1, 0);
  f.Draw(PrimitiveType::LineList, {V(4.4f, 4.6f), V(4.4f, 4.6f)});  // zero length: one pixel
  EXPECT_EQ(f.CountNonZero(), 1);
  EXPECT_NE(f.Raw(4, 5), 0u);
}

// End points off the pixel centres: the first and last pixels sit where the line, carried on
// past its ends, crosses their column (row); their colour is the end's own.
TEST_P(Lines, EndPixelsFollowTheLineBeyondFractionalEnds) {
  struct Case {
    TLVertex from, to;
    std::vector<std::pair<int, int>> pixels;  // first to last
  };
  const Case cases[] = {
      // x-major: y = 2.55 + (x - 1.4) x 2.85 / 4.2 at x = 1..6 (t from -0.095 to 1.095).
      {V(1.4f, 2.55f, 0xFF0000FF), V(5.6f, 5.4f, 0xFFFF0000), {{1, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 5}, {6, 6}}},
      // The same line mirrored on the diagonal and walked backwards: y-major, rows 6 down to 1.
      {V(5.4f, 5.6f, 0xFF0000FF), V(2.55f, 1.4f, 0xFFFF0000), {{6, 6}, {5, 5}, {4, 4}, {4, 3}, {3, 2}, {2, 1}}},
  };
  for (RasterPath path : {RasterPath::Reference, RasterPath::Fast}) {
    for (const Case& c : cases) {
      DeviceFixture f(16, 16, Format::X8R8G8B8, Format::D24S8, path);
      f.Draw(PrimitiveType::LineList, {c.from, c.to});
      EXPECT_EQ(f.CountNonZero(), int(c.pixels.size()));
      for (auto [x, y] : c.pixels) EXPECT_NE(f.Raw(x, y), 0u) << x << "," << y;
      EXPECT_EQ(f.Raw(c.pixels.front().first, c.pixels.front().second), 0xFF0000FFu);
      EXPECT_EQ(f.Raw(c.pixels.back().first, c.pixels.back().second), 0xFFFF0000u);
    }
  }
}

TEST_P(Points, OnePixelDepthTested) {
  DeviceFixture f(8, 8);
  f.Draw(PrimitiveType::PointList, {V(2.5f, 3.5f, 0xFF00FF00, 0.5f), V(5.51f, 1.49f, 0xFFFF0000, 0.5f)});
  EXPECT_EQ(f.CountNonZero(), 2);
  EXPECT_EQ(f.Raw(2, 3), 0xFF00FF00u);  // ties go up and left
  EXPECT_EQ(f.Raw(6, 1), 0xFFFF0000u);
  f.Draw(PrimitiveType::PointList, {V(2.5f, 3.5f, 0xFFFFFFFF, 0.7f)});  // behind: hidden
  EXPECT_EQ(f.Raw(2, 3), 0xFF00FF00u);
}

TEST(Pipeline, Div255AndMul255RoundToNearest) {
  for (uint32_t t = 0; t <= 65025; ++t) ASSERT_EQ(raster::Div255(t), (2 * t + 255) / 510) << t;
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

VT_ON_EACH_DEVICE(VertexFormats);

// The font's 28-byte vertices (no specular): drawn like the 32-byte ones, never fogged.
TEST_P(VertexFormats, TwentyEightByteVerticesHaveNoFog) {
  test::DeviceFixture f(4, 4);
  struct FontVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
  };
  static_assert(sizeof(FontVertex) == 28);
  FontVertex q[6] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF204060, 0, 0}, {3.5f, -0.5f, 0.5f, 1, 0xFF204060, 1, 0},
                     {-0.5f, 3.5f, 0.5f, 1, 0xFF204060, 0, 1},  {3.5f, -0.5f, 0.5f, 1, 0xFF204060, 1, 0},
                     {3.5f, 3.5f, 0.5f, 1, 0xFF204060, 1, 1},   {-0.5f, 3.5f, 0.5f, 1, 0xFF204060, 0, 1}};
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(f.device->CreateVertexBuffer(sizeof(q), 0, VertexFormat::FontVertex, Pool::Default, &vb), DeviceResult::Ok);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, q, sizeof(q));
  vb->Unlock();
  f.device->SetRenderState(RenderState::FogEnable, 1u);
  f.device->SetRenderState(RenderState::FogColor, 0x00FFFFFFu);
  ASSERT_EQ(f.device->SetVertexShader(VertexFormat::FontVertex), DeviceResult::Ok);
  f.device->SetStreamSource(0, vb, 28);
  ASSERT_EQ(f.device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), DeviceResult::Ok);
  EXPECT_EQ(f.Raw(0, 0), 0xFF204060u);
  EXPECT_EQ(f.Raw(3, 3), 0xFF204060u);
  f.device->SetStreamSource(0, vb, 32);  // stride and format disagree
  EXPECT_EQ(f.device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), DeviceResult::InvalidCall);
  f.device->SetStreamSource(0, nullptr, 32);
  vb->Release();
}

}  // namespace
}  // namespace vt
