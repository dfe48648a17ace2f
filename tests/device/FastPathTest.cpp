// The fast path must draw exactly what the reference rasteriser draws: random triangles under
// random state combinations (some mapping texels to pixels at one or more to one, some draws
// of hundreds of triangles, beyond one set-up chunk), compared pixel for pixel (colour and
// depth) across the reference, each family of vector kernels the CPU runs (AVX-512, AVX2) and the
// scalar fallback on 1, 2, 3 and 8 threads, each way of sharing the work; where every thread is
// dealt a share, each one drew.
// Lines, points and clears are queued in order with the triangles and drawn band by band too.
// Rows are read back and written in the middle of the queue (a pixel, or a few rows, copied out
// and back in at another place), as the lens flares' probe does.
// A second scene draws only upright pictures in the states of the show's layers (often in one
// white diffuse colour), which have a loop of their own. A third draws in the states of the show's
// 3-D scenes, which have kernels of their own, and sometimes with one of those states changed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "device/raster/Avx2Triangles.h"
#include "device/raster/FastRasterizer.h"
#include "tests/device/DeviceFixture.h"

namespace vt {
namespace {

struct Variant {
  RasterPath path;
  int threads;
  raster::KernelFamily family;
  raster::WorkSplit split = raster::WorkSplit::Claimed;
};

struct Scenario {
  Format target;
  Format depth;
  Format textureFormat;
  uint32_t textureWidth, textureHeight;
};

// Mixed: random triangles and pictures under random states. Pictures: the states of the show's
// layers (no depth test, fog or alpha test; stage 0 texture x diffuse, texture or diffuse), which have a
// loop of their own, in every blend mode: upright or slightly turned pictures, and crowds of small
// triangles whose texture coordinates follow the screen. WhitePictures: such pictures in one white
// diffuse colour whose alpha is often the draw's alone (the stage is then the texture's colour
// with one alpha), in every blend mode. Lit: the states of the show's 3-D scenes (depth tested
// LessEqual, no alpha test, a wrapped texture times the diffuse colour with the diffuse alpha,
// or untextured), fogged or not, unblended or SRCCOLOR/ONE, mostly crowds of small triangles;
// now and then one state is another; and textured scenes as GL draws them (depth Less, the
// texture's alpha times the diffuse's), unblended or ONE/ONE. TurnedPictures: pictures turned far
// enough that a step's lanes lie on up to several texel rows, or on more than the loop fetches
// together, white half the time.
enum class Scene { Mixed, Pictures, WhitePictures, Lit, TurnedPictures };

// Draws the same random scene through one device configuration; returns colour and depth bytes.
std::vector<uint8_t> Render(const Scenario& sc, const Variant& variant, uint32_t seed, Scene scene = Scene::Mixed) {
  const uint32_t W = 280, H = 240;
  test::DeviceFixture f(W, H, sc.target, sc.depth, variant.path, variant.threads);
  f.Software()->FastPath().SetKernelFamily(variant.family);
  f.Software()->FastPath().SetWorkSplit(variant.split);
  std::mt19937 rng(seed);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };

  Texture* tex = nullptr;
  f.device->CreateTexture(sc.textureWidth, sc.textureHeight, 1, 0, sc.textureFormat, Pool::Managed, &tex);
  LockedRect r;
  tex->LockRect(0, r, nullptr, 0);
  for (uint32_t i = 0; i < uint32_t(r.pitch) * sc.textureHeight; ++i) static_cast<uint8_t*>(r.bits)[i] = uint8_t(rng());
  tex->UnlockRect(0);
  f.device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, rng(), uni(0.3f, 1.0f), 0);
  constexpr uint32_t kProbeW = 8, kProbeH = 40;
  Surface* probe = nullptr;
  f.device->CreateImageSurface(kProbeW, kProbeH, sc.target, &probe);
  std::vector<uint8_t> readBack;

  const Blend blends[] = {Blend::Zero,      Blend::One,         Blend::SrcColor,  Blend::InvSrcColor,
                          Blend::SrcAlpha,  Blend::InvSrcAlpha, Blend::DestAlpha, Blend::InvDestAlpha,
                          Blend::DestColor, Blend::InvDestColor};
  for (int draw = 0; draw < 12; ++draw) {
    GraphicsDevice* d = f.device;
    d->SetTexture(0, pick(4) ? tex : nullptr);
    d->SetTextureStageState(0, TextureStageState::MagFilter, pick(2) ? TextureFilter::Linear : TextureFilter::Point);
    d->SetTextureStageState(0, TextureStageState::AddressU, pick(2) ? TextureAddress::Clamp : TextureAddress::Wrap);
    d->SetTextureStageState(0, TextureStageState::AddressV, pick(2) ? TextureAddress::Clamp : TextureAddress::Wrap);
    const TextureOp ops[] = {TextureOp::Modulate, TextureOp::SelectArg1, TextureOp::SelectArg2, TextureOp::Disable};
    const TextureArg args[] = {TextureArg::Texture, TextureArg::Diffuse, TextureArg::Current};
    d->SetTextureStageState(0, TextureStageState::ColorOp, ops[pick(4)]);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, args[pick(3)]);
    d->SetTextureStageState(0, TextureStageState::ColorArg2, args[pick(3)]);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, ops[pick(4)]);
    d->SetTextureStageState(0, TextureStageState::AlphaArg1, args[pick(3)]);
    d->SetTextureStageState(0, TextureStageState::AlphaArg2, args[pick(3)]);
    bool blend = pick(3) != 0;
    d->SetRenderState(RenderState::AlphaBlendEnable, blend ? 1u : 0u);
    // The specialised pairs often, any pair sometimes.
    const Blend pairs[][2] = {{Blend::SrcAlpha, Blend::InvSrcAlpha},
                              {Blend::One, Blend::One},
                              {Blend::SrcAlpha, Blend::One},
                              {Blend::SrcColor, Blend::One}};
    uint32_t mode = pick(6);
    Blend sb = mode < 4 ? pairs[mode][0] : blends[pick(10)];
    Blend db = mode < 4 ? pairs[mode][1] : blends[pick(10)];
    d->SetRenderState(RenderState::SrcBlend, sb);
    d->SetRenderState(RenderState::DestBlend, db);
    d->SetRenderState(RenderState::ZEnable, pick(4) ? 1u : 0u);
    d->SetRenderState(RenderState::ZWriteEnable, pick(3) ? 1u : 0u);
    d->SetRenderState(RenderState::ZFunc, Compare(1 + pick(8)));
    d->SetRenderState(RenderState::AlphaTestEnable, pick(3) == 0 ? 1u : 0u);
    d->SetRenderState(RenderState::AlphaFunc, Compare(1 + pick(8)));
    d->SetRenderState(RenderState::AlphaRef, pick(256));
    d->SetRenderState(RenderState::FogEnable, pick(2));
    d->SetRenderState(RenderState::FogColor, rng());
    d->SetRenderState(RenderState::ShadeMode, pick(4) == 0 ? ShadeMode::Flat : ShadeMode::Gouraud);
    d->SetRenderState(RenderState::CullMode, Cull(1 + pick(3)));
    const bool pictures = scene != Scene::Mixed, turned = scene == Scene::TurnedPictures;
    const bool white = scene == Scene::WhitePictures || (turned && pick(2));
    if (pictures) {
      d->SetRenderState(RenderState::ZEnable, 0u);
      d->SetRenderState(RenderState::FogEnable, 0u);
      d->SetRenderState(RenderState::AlphaTestEnable, 0u);
      d->SetTexture(0, tex);
      // Colour and alpha each: texture x diffuse (either order), the texture, or the diffuse colour;
      // half the time the same for both.
      const std::tuple<TextureOp, TextureArg, TextureArg> stages[] = {
          {TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse},
          {TextureOp::Modulate, TextureArg::Diffuse, TextureArg::Texture},
          {TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse},
          {TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Texture}};
      uint32_t colourStage = pick(4), alphaStage = pick(2) ? colourStage : pick(4);
      if (white) colourStage %= 3, alphaStage = pick(3) ? 3 : alphaStage;  // the texture's colour, the diffuse alpha
      auto [colourOp, colour1, colour2] = stages[colourStage];
      auto [alphaOp, alpha1, alpha2] = stages[alphaStage];
      d->SetTextureStageState(0, TextureStageState::ColorOp, colourOp);
      d->SetTextureStageState(0, TextureStageState::ColorArg1, colour1);
      d->SetTextureStageState(0, TextureStageState::ColorArg2, colour2);
      d->SetTextureStageState(0, TextureStageState::AlphaOp, alphaOp);
      d->SetTextureStageState(0, TextureStageState::AlphaArg1, alpha1);
      d->SetTextureStageState(0, TextureStageState::AlphaArg2, alpha2);
    }

    const bool lit = scene == Scene::Lit, litTextured = lit && pick(3) != 0;
    bool modulated = false;
    if (lit) {
      auto now = [&](uint32_t n) { return pick(n) == 0; };  // the scenes' state, but one time in n
      d->SetTexture(0, litTextured ? tex : nullptr);
      d->SetTextureStageState(0, TextureStageState::MagFilter, now(4) ? TextureFilter::Point : TextureFilter::Linear);
      d->SetTextureStageState(0, TextureStageState::AddressU, now(8) ? TextureAddress::Clamp : TextureAddress::Wrap);
      d->SetTextureStageState(0, TextureStageState::AddressV, now(8) ? TextureAddress::Clamp : TextureAddress::Wrap);
      d->SetTextureStageState(0, TextureStageState::ColorOp, litTextured ? TextureOp::Modulate : TextureOp::SelectArg1);
      d->SetTextureStageState(0, TextureStageState::ColorArg1, now(8) ? TextureArg::Diffuse : TextureArg::Texture);
      d->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
      // The diffuse alpha, or (as GL's textured scenes have it, depth Less) the texture's times the diffuse's,
      // in either order.
      modulated = litTextured && pick(2) == 0;
      const bool textureFirst = pick(2) != 0;
      d->SetTextureStageState(0, TextureStageState::AlphaOp, modulated ? TextureOp::Modulate : TextureOp::SelectArg1);
      d->SetTextureStageState(0, TextureStageState::AlphaArg1,
                              now(8) || (modulated && textureFirst) ? TextureArg::Texture : TextureArg::Diffuse);
      d->SetTextureStageState(0, TextureStageState::AlphaArg2,
                              textureFirst ? TextureArg::Diffuse : TextureArg::Texture);
      const bool glow = pick(2) != 0;
      d->SetRenderState(RenderState::AlphaBlendEnable, pick(3) == 0 ? 1u : 0u);
      d->SetRenderState(RenderState::SrcBlend, glow ? Blend::SrcColor : blends[pick(10)]);
      d->SetRenderState(RenderState::DestBlend, glow ? Blend::One : blends[pick(10)]);
      d->SetRenderState(RenderState::ZEnable, 1u);
      d->SetRenderState(RenderState::ZWriteEnable, pick(2));
      d->SetRenderState(RenderState::ZFunc, now(8) ? Compare(1 + pick(8)) : Compare::LessEqual);
      if (modulated) {  // unblended with depth writes or ONE/ONE without, now and then otherwise
        const bool add = pick(2) != 0;
        d->SetRenderState(RenderState::AlphaBlendEnable, add != now(8) ? 1u : 0u);
        d->SetRenderState(RenderState::SrcBlend, Blend::One);
        d->SetRenderState(RenderState::DestBlend, Blend::One);
        d->SetRenderState(RenderState::ZWriteEnable, add != now(4) ? 0u : 1u);
        d->SetRenderState(RenderState::ZFunc, now(4) ? Compare::LessEqual : Compare::Less);
        d->SetRenderState(RenderState::FogEnable, now(4) ? 1u : 0u);
      }
      d->SetRenderState(RenderState::AlphaTestEnable, now(8) ? 1u : 0u);
    }

    std::vector<TLVertex> v;
    // Every fourth draw is a crowd of small triangles over the whole target: more than eight
    // set-up chunks, so all eight threads get some when the chunks are dealt.
    bool crowd = draw % 4 == 3 || (lit && pick(3) != 0);
    int triangles = crowd ? 600 + int(pick(100)) : pick(3) == 0 ? 2 : 1 + int(pick(30));
    bool perspective = pick(2) != 0, flatColour = pick(3) == 0;
    if (lit) perspective = litTextured != (pick(8) == 0);  // textured scenes have perspective, the rest not
    if (modulated) flatColour = pick(4) != 0;              // GL's scenes: mostly one colour a triangle
    uint32_t shared = rng();
    // Pictures in one white, as the show's layers are: the stage leaves the texture's colour as it is.
    if (white) flatColour = true;
    if (pictures && flatColour && (white || pick(2) == 0)) shared |= 0x00FFFFFFu;
    // Some draws map one texel to one pixel, as pictures drawn at their own size do, or to
    // several pixels (magnified, sometimes mirrored).
    bool texelPerPixel = pictures || pick(3) == 0;
    float du = uni(-2, 2), dv = uni(-2, 2);
    float pixelsPerTexel = pick(2) ? 1.0f : (pick(4) ? 1.0f : -1.0f) * uni(1, 5);
    // Pictures turned a little, or (turned) far: up to 7 texel rows over eight pixels.
    float tilt = turned ? uni(-1, 1) : pictures && pick(2) ? uni(-0.05f, 0.05f) : 0.0f;
    for (int t = 0; t < triangles; ++t) {
      float size = crowd ? uni(2, 20) : pick(4) ? uni(2, 30) : uni(30, 300);
      float cx = uni(-40, W + 40), cy = uni(-40, H + 40);
      if (crowd && t < 2) cx = t == 0 ? 0.0f : float(W), cy = t == 0 ? 0.0f : float(H);  // bounds: the target
      for (int k = 0; k < 3; ++k) {
        TLVertex x{};
        x.x = cx + uni(-size, size);
        x.y = cy + uni(-size, size);
        if (pick(8) == 0) x.x = std::round(x.x) - 0.5f;  // on pixel boundaries: ties in the fill rule
        x.z = uni(0, 1);
        x.rhw = perspective ? uni(0.05f, 2.0f) : 1.0f;
        x.diffuse = flatColour ? shared : rng();
        x.specular = rng();
        x.u = texelPerPixel ? (x.x + du - tilt * x.y) / (float(sc.textureWidth) * pixelsPerTexel) : uni(-3, 3);
        x.v = texelPerPixel ? (x.y + dv + tilt * x.x) / (float(sc.textureHeight) * pixelsPerTexel) : uni(-3, 3);
        v.push_back(x);
      }
    }
    if (!crowd && (pictures || pick(3) == 0)) {  // an upright picture (v constant along rows), often magnified
      v.clear();
      float x0 = uni(-40, W), y0 = uni(-40, H), x1 = x0 + uni(4, 300), y1 = y0 + uni(4, 300), z = uni(0, 1);
      auto corner = [&](float x, float y) {
        TLVertex c{};
        c.x = x, c.y = y, c.z = z, c.rhw = 1.0f;
        c.diffuse = flatColour ? shared : uint32_t(rng());
        c.specular = uint32_t(rng());
        c.u = (x + du - tilt * y) / (float(sc.textureWidth) * pixelsPerTexel);
        c.v = (y + dv + tilt * x) / (float(sc.textureHeight) * pixelsPerTexel);
        return c;
      };
      v = {corner(x0, y0), corner(x1, y0), corner(x0, y1), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
    }
    f.Triangles(v);
    if (draw % 4 == 2) {
      // Rows copied out of the target while draws are queued (one pixel, a few rows, or more rows
      // than a read drawn ahead takes), changed, and copied back in elsewhere.
      Surface* target = nullptr;
      d->GetRenderTarget(&target);
      const uint32_t w = 1 + pick(kProbeW), h = pick(2) ? 1 : 1 + pick(kProbeH);
      const int32_t x = int32_t(pick(W - w + 1)), y = int32_t(pick(H - h + 1));
      const Rect rows{x, y, x + int32_t(w), y + int32_t(h)};
      const Point origin{0, 0};
      EXPECT_EQ(d->CopyRects(target, &rows, 1, probe, &origin), DeviceResult::Ok);
      LockedRect r;
      EXPECT_EQ(probe->LockRect(r, nullptr, 0), DeviceResult::Ok);
      auto* bytes = static_cast<uint8_t*>(r.bits);
      for (uint32_t row = 0; row < h; ++row)
        for (uint32_t i = 0; i < w * uint32_t(BytesPerPixel(sc.target)); ++i) {
          uint8_t& b = bytes[size_t(row) * size_t(r.pitch) + i];
          readBack.push_back(b);
          b = uint8_t(b ^ 0x5A);
        }
      probe->UnlockRect();
      const Rect changed{0, 0, int32_t(w), int32_t(h)};
      const Point at{int32_t(pick(W - w + 1)), int32_t(pick(H - h + 1))};
      EXPECT_EQ(d->CopyRects(probe, &changed, 1, target, &at), DeviceResult::Ok);
      target->Release();
    }
    if (!pictures && draw % 4 == 1) {
      // Lines (many crossing several bands of rows, at every slope and direction), points, and a
      // clear of part of the target, queued in order with the triangles.
      d->SetRenderState(RenderState::LastPixel, pick(2));
      auto vertex = [&](float x, float y) {
        TLVertex p{};
        p.x = x, p.y = y, p.z = uni(0, 1), p.rhw = 1.0f;
        p.diffuse = rng(), p.specular = rng(), p.u = uni(-2, 2), p.v = uni(-2, 2);
        return p;
      };
      std::vector<TLVertex> lines, points;
      for (int i = 0; i < 60; ++i) {
        float x = uni(-60, W + 60), y = uni(-60, H + 60), length = pick(3) ? uni(0, 40) : uni(40, 400);
        float angle = uni(0, 6.2832f);
        lines.push_back(vertex(x, y));
        lines.push_back(vertex(x + length * std::cos(angle), y + length * std::sin(angle)));
        points.push_back(vertex(uni(-4, W + 4), uni(-4, H + 4)));
      }
      f.Draw(PrimitiveType::LineList, lines);
      f.Draw(PrimitiveType::PointList, points);
      int32_t left = int32_t(pick(W)), top = int32_t(pick(H));
      Rect part{left, top, left + 1 + int32_t(pick(W)), top + 1 + int32_t(pick(H))};
      d->Clear(1, &part, pick(2) ? ClearFlags::Target : ClearFlags::Target | ClearFlags::ZBuffer, rng(), uni(0, 1), 0);
    }
  }
  f.Software()->FinishDrawing();  // the memory is read directly below
  if (variant.path == RasterPath::Fast && variant.split == raster::WorkSplit::Dealt)
    for (int t = 0; t < variant.threads; ++t) {
      raster::ThreadWork work = f.Software()->FastPath().WorkOf(t);
      EXPECT_GT(work.setupChunks, 0u) << "thread " << t << " of " << variant.threads << " set up nothing";
      EXPECT_GT(work.bands, 0u) << "thread " << t << " of " << variant.threads << " drew no band";
    }
  std::vector<uint8_t> out;
  SoftwareSurface* bb = f.Software()->BackBuffer();
  out.assign(bb->Bits(), bb->Bits() + size_t(bb->Pitch()) * bb->Height());
  Surface* ds = nullptr;
  f.device->GetDepthStencilSurface(&ds);
  auto* dss = static_cast<SoftwareSurface*>(ds);
  out.insert(out.end(), dss->Bits(), dss->Bits() + size_t(dss->Pitch()) * dss->Height());
  ds->Release();
  out.insert(out.end(), readBack.begin(), readBack.end());
  probe->Release();
  tex->Release();
  return out;
}

// Every variant against the reference, for every scenario and three seeds.
void ExpectEveryVariantMatches(Scene scene) {
  const Scenario scenarios[] = {
      {Format::X8R8G8B8, Format::D24S8, Format::A8R8G8B8, 64, 32},
      {Format::A8R8G8B8, Format::D16, Format::X8R8G8B8, 48, 20},  // sizes not powers of two
      {Format::R5G6B5, Format::D16, Format::A4R4G4B4, 16, 16},
      {Format::X8R8G8B8, Format::D16, Format::R5G6B5, 7, 33},
      {Format::A1R5G5B5, Format::D24S8, Format::A1R5G5B5, 32, 8},
      {Format::X1R5G5B5, Format::D16, Format::A8R8G8B8, 64, 16},
      // R5G6B5 pictures sixteen pixels a step, from a texture without alpha (so white ones often
      // take the draw's one alpha).
      {Format::R5G6B5, Format::D24S8, Format::X8R8G8B8, 64, 64},
      // A target that keeps the alpha the stage gives, with a texture the scenes' kernels take.
      {Format::A8R8G8B8, Format::D24S8, Format::A8R8G8B8, 32, 64},
  };
  using raster::KernelFamily;
  using raster::WorkSplit;
  std::vector<Variant> variants;
  for (KernelFamily family : {KernelFamily::Avx512, KernelFamily::Avx2})
    if (raster::Supports(family))
      for (auto [threads, split] :
           {std::pair{1, WorkSplit::Claimed}, std::pair{2, WorkSplit::Claimed}, std::pair{3, WorkSplit::Dealt},
            std::pair{8, WorkSplit::Claimed}, std::pair{8, WorkSplit::Dealt}})
        variants.push_back({RasterPath::Fast, threads, family, split});
  for (auto [threads, split] :
       {std::pair{1, WorkSplit::Claimed}, std::pair{2, WorkSplit::Dealt}, std::pair{3, WorkSplit::Claimed}})
    variants.push_back({RasterPath::Fast, threads, KernelFamily::Scalar, split});
  int index = 0;
  for (const Scenario& sc : scenarios) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      std::vector<uint8_t> reference =
          Render(sc, {RasterPath::Reference, 1, KernelFamily::Scalar}, seed * 7919 + uint32_t(index), scene);
      for (const Variant& v : variants) {
        std::vector<uint8_t> fast = Render(sc, v, seed * 7919 + uint32_t(index), scene);
        ASSERT_EQ(fast.size(), reference.size());
        size_t mismatches = 0, first = 0;
        for (size_t i = 0; i < fast.size(); ++i)
          if (fast[i] != reference[i] && mismatches++ == 0) first = i;
        EXPECT_EQ(mismatches, 0u) << "scenario " << index << " seed " << seed << " threads " << v.threads << " family "
                                  << int(v.family) << " split " << int(v.split) << " first byte " << first;
      }
    }
    ++index;
  }
}

TEST(FastPath, DrawsExactlyWhatTheReferenceDraws) { ExpectEveryVariantMatches(Scene::Mixed); }

TEST(FastPath, DrawsPicturesExactlyAsTheReference) { ExpectEveryVariantMatches(Scene::Pictures); }

TEST(FastPath, DrawsWhitePicturesExactlyAsTheReference) { ExpectEveryVariantMatches(Scene::WhitePictures); }

TEST(FastPath, DrawsTheScenesStatesExactlyAsTheReference) { ExpectEveryVariantMatches(Scene::Lit); }

TEST(FastPath, DrawsTurnedPicturesExactlyAsTheReference) { ExpectEveryVariantMatches(Scene::TurnedPictures); }

// Upright pictures magnified downwards on R5G6B5 targets, white with the draw's one alpha, in each
// blend with a loop of its own: rows of every length of last step, ending at the target's right
// edge (where fewer than sixteen pixels follow the last step's first) and its last row, or short of them.
TEST(FastPath, DrawsMagnifiedR5G6B5PicturesUpToTheRightEdge) {
  const uint32_t W = 64, H = 40;
  const std::pair<Blend, Blend> blends[] = {{Blend::SrcAlpha, Blend::InvSrcAlpha},
                                            {Blend::One, Blend::One},
                                            {Blend::SrcAlpha, Blend::One},
                                            {Blend::SrcColor, Blend::One}};
  auto render = [&](RasterPath path, raster::KernelFamily family, Blend sb, Blend db, int width, bool atEdge) {
    test::DeviceFixture f(W, H, Format::R5G6B5, Format::D16, path, 1);
    f.Software()->FastPath().SetKernelFamily(family);
    std::mt19937 rng(static_cast<uint32_t>(width));
    Texture* tex = nullptr;
    f.device->CreateTexture(16, 16, 1, 0, Format::X8R8G8B8, Pool::Managed, &tex);
    LockedRect r;
    tex->LockRect(0, r, nullptr, 0);
    for (uint32_t i = 0; i < uint32_t(r.pitch) * 16; ++i) static_cast<uint8_t*>(r.bits)[i] = uint8_t(rng());
    tex->UnlockRect(0);
    GraphicsDevice* d = f.device;
    d->Clear(0, nullptr, ClearFlags::Target, 0xFF5A9C3Bu, 1.0f, 0);
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
    d->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    d->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    d->SetRenderState(RenderState::ZEnable, 0u);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d->SetRenderState(RenderState::SrcBlend, sb);
    d->SetRenderState(RenderState::DestBlend, db);
    // At the edge, down to the last row too: the surface's last pixel.
    const float x0 = atEdge ? float(W) - float(width) : 3.0f, x1 = x0 + float(width);
    const float y0 = 2.0f, y1 = atEdge ? float(H) : float(H) - 2.0f;
    auto corner = [&](float x, float y) {
      TLVertex c{};
      c.x = x, c.y = y, c.rhw = 1.0f, c.diffuse = 0x9EFFFFFFu;
      c.u = (x - x0) / float(width), c.v = (y - y0) / (y1 - y0) * 0.4f;  // six rows a texel row
      return c;
    };
    f.Triangles({corner(x0, y0), corner(x1, y0), corner(x0, y1), corner(x1, y0), corner(x1, y1), corner(x0, y1)});
    f.Software()->FinishDrawing();
    SoftwareSurface* bb = f.Software()->BackBuffer();
    std::vector<uint8_t> out(bb->Bits(), bb->Bits() + size_t(bb->Pitch()) * bb->Height());
    tex->Release();
    return out;
  };
  for (auto [sb, db] : blends)
    for (int width : {16, 17, 23, 30, 31, 40})
      for (bool atEdge : {true, false}) {
        const std::vector<uint8_t> reference =
            render(RasterPath::Reference, raster::KernelFamily::Scalar, sb, db, width, atEdge);
        for (raster::KernelFamily family : {raster::KernelFamily::Avx512, raster::KernelFamily::Avx2})
          if (raster::Supports(family)) {
            EXPECT_EQ(render(RasterPath::Fast, family, sb, db, width, atEdge), reference)
                << "blend " << int(sb) << "/" << int(db) << " width " << width << " at the edge " << atEdge
                << " family " << int(family);
          }
      }
}

// Blended, depth-tested lines on 16-bit targets and D16 depth, through to the surfaces' last pixel:
// widths whose rows start on four bytes (the vector loop gathers the stored values) and widths
// whose rows do not (it reads them a lane at a time); every pixel and depth code as the reference's.
TEST(FastPath, DrawsLinesOn16BitTargetsOfEveryRowAlignment) {
  struct Case {
    Format target;
    uint32_t width;
  };
  const Case cases[] = {{Format::R5G6B5, 40}, {Format::R5G6B5, 37}, {Format::X1R5G5B5, 38}, {Format::A1R5G5B5, 33}};
  const std::pair<Blend, Blend> blends[] = {{Blend::SrcColor, Blend::One}, {Blend::SrcAlpha, Blend::InvSrcAlpha}};
  const uint32_t H = 29;
  auto render = [&](RasterPath path, const Case& c, Blend sb, Blend db) {
    test::DeviceFixture f(c.width, H, c.target, Format::D16, path, 1);
    GraphicsDevice* d = f.device;
    d->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF5A9C3Bu, 0.6f, 0);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d->SetRenderState(RenderState::SrcBlend, sb);
    d->SetRenderState(RenderState::DestBlend, db);
    std::mt19937 rng(c.width);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto vertex = [&](float x, float y) {
      TLVertex p{};
      p.x = x, p.y = y, p.z = uni(0, 1), p.rhw = 1.0f, p.diffuse = rng(), p.specular = 0xFF000000u;
      return p;
    };
    const float w = float(c.width), h = float(H);
    // Along the last row and column and corner to corner, then at random (each pixel drawn twice or more).
    std::vector<TLVertex> lines = {
        vertex(0, h - 0.5f), vertex(w, h - 0.5f), vertex(w - 0.5f, 0),          vertex(w - 0.5f, h),
        vertex(0, 0),        vertex(w, h),        vertex(w - 0.25f, h - 0.25f), vertex(w - 9, h - 0.25f)};
    for (int i = 0; i < 80; ++i) {
      lines.push_back(vertex(uni(-4, w + 4), uni(-4, h + 4)));
      lines.push_back(vertex(uni(-4, w + 4), uni(-4, h + 4)));
    }
    f.Draw(PrimitiveType::LineList, lines);
    f.Draw(PrimitiveType::LineList, lines);
    f.Software()->FinishDrawing();
    SoftwareSurface* bb = f.Software()->BackBuffer();
    std::vector<uint8_t> out(bb->Bits(), bb->Bits() + size_t(bb->Pitch()) * bb->Height());
    Surface* ds = nullptr;
    d->GetDepthStencilSurface(&ds);
    auto* dss = static_cast<SoftwareSurface*>(ds);
    out.insert(out.end(), dss->Bits(), dss->Bits() + size_t(dss->Pitch()) * dss->Height());
    ds->Release();
    return out;
  };
  for (const Case& c : cases)
    for (auto [sb, db] : blends)
      EXPECT_EQ(render(RasterPath::Fast, c, sb, db), render(RasterPath::Reference, c, sb, db))
          << "format " << int(c.target) << " width " << c.width << " blend " << int(sb) << "/" << int(db);
}

}  // namespace
}  // namespace vt
