// The rasteriser's threads under churn: many small draws (drawn on the caller) and large ones
// (shared) one after another, on several thread counts, both ways of sharing, and with the
// count changed between draws. A worker that wakes late must never join a job before it is
// published or after it closed; run under ThreadSanitizer (-DVELTURNA_TSAN=ON) this is the
// race test. The pixels must still equal the reference's.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "device/raster/FastRasterizer.h"
#include "tests/device/DeviceFixture.h"

namespace vt {
namespace {

constexpr uint32_t W = 320, H = 240;

std::vector<uint8_t> Churn(RasterPath path, raster::WorkSplit split, const std::vector<int>& threadCounts) {
  test::DeviceFixture f(W, H, Format::X8R8G8B8, Format::D24S8, path, threadCounts[0]);
  f.Software()->FastPath().SetWorkSplit(split);
  f.device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  f.device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  f.device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  std::mt19937 rng(17);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  std::vector<TLVertex> v;
  for (int draw = 0; draw < 240; ++draw) {
    if (draw % 60 == 59) f.Software()->SetThreads(threadCounts[size_t(draw / 60 + 1) % threadCounts.size()]);
    v.clear();
    uint32_t colour = (rng() & 0x00FFFFFFu) | 0x80000000u;
    if (draw % 3 == 0) {  // a screen-sized quad: shared between the threads
      float x0 = uni(-20, 20), y0 = uni(-20, 20);
      v = {test::V(x0, y0, colour),     test::V(x0 + W, y0, colour),     test::V(x0, y0 + H, colour),
           test::V(x0 + W, y0, colour), test::V(x0 + W, y0 + H, colour), test::V(x0, y0 + H, colour)};
    } else {  // one to three small triangles: drawn on the calling thread
      for (int t = 0, n = 1 + int(rng() % 3); t < n; ++t) {
        float cx = uni(0, W), cy = uni(0, H);
        for (int k = 0; k < 3; ++k) v.push_back(test::V(cx + uni(-12, 12), cy + uni(-12, 12), colour));
      }
    }
    f.Triangles(v);
  }
  f.Software()->FinishDrawing();  // the memory is read directly below
  SoftwareSurface* bb = f.Software()->BackBuffer();
  return std::vector<uint8_t>(bb->Bits(), bb->Bits() + size_t(bb->Pitch()) * bb->Height());
}

TEST(RasterThreads, ManySmallAndLargeDrawsOnChangingThreadCounts) {
  std::vector<uint8_t> reference = Churn(RasterPath::Reference, raster::WorkSplit::Claimed, {1});
  const std::vector<int> counts[] = {{2}, {3}, {8}, {2, 8, 1, 4}};
  for (raster::WorkSplit split : {raster::WorkSplit::Claimed, raster::WorkSplit::Dealt})
    for (const std::vector<int>& c : counts)
      EXPECT_EQ(Churn(RasterPath::Fast, split, c), reference)
          << "split " << int(split) << ", first thread count " << c[0] << " of " << c.size();
}

// A draw that samples the target it draws on reads the target as it was before the draw, on
// every path and thread count, 32- and 16-bit alike: what a copy of the target gives. Bands
// drawn in place would read rows other threads are writing (a race ThreadSanitizer reports)
// and the vector loops pixels they had just written.
TEST(RasterThreads, ADrawSamplingItsOwnTargetSeesTheTargetAsItWas) {
  struct Variant {
    RasterPath path;
    int threads;
  };
  const Variant variants[] = {{RasterPath::Reference, 1}, {RasterPath::Fast, 1}, {RasterPath::Fast, 4}};
  for (Format format : {Format::X8R8G8B8, Format::R5G6B5}) {
    // sampleCopy: the quad samples a copy of the target made before it; else the target itself.
    auto draw = [&](const Variant& variant, bool sampleCopy) {
      test::DeviceFixture f(W, H, format, Format::D24S8, variant.path, variant.threads);
      GraphicsDevice* d = f.device;
      Texture* target = nullptr;
      Texture* copy = nullptr;
      EXPECT_EQ(d->CreateTexture(W, H, 1, Usage::RenderTarget, format, Pool::Default, &target), DeviceResult::Ok);
      EXPECT_EQ(d->CreateTexture(W, H, 1, Usage::RenderTarget, format, Pool::Default, &copy), DeviceResult::Ok);
      Surface* targetLevel = nullptr;
      Surface* copyLevel = nullptr;
      target->GetSurfaceLevel(0, &targetLevel);
      copy->GetSurfaceLevel(0, &copyLevel);
      EXPECT_EQ(d->SetRenderTarget(targetLevel, nullptr), DeviceResult::Ok);
      d->Clear(0, nullptr, ClearFlags::Target, 0xFF204080u, 1.0f, 0);
      std::mt19937 rng(5);
      auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
      std::vector<TLVertex> v;
      for (int t = 0; t < 60; ++t) {
        float cx = uni(0, W), cy = uni(0, H);
        for (int k = 0; k < 3; ++k) v.push_back(test::V(cx + uni(-40, 40), cy + uni(-40, 40), rng() | 0xFF000000u));
      }
      f.Triangles(v);  // queued: the quad below must see them
      if (sampleCopy) {
        EXPECT_EQ(d->CopyRects(targetLevel, nullptr, 0, copyLevel, nullptr), DeviceResult::Ok);
      }
      d->SetTexture(0, sampleCopy ? copy : target);
      d->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
      d->SetRenderState(RenderState::AlphaBlendEnable, 1u);
      d->SetRenderState(RenderState::SrcBlend, Blend::One);
      d->SetRenderState(RenderState::DestBlend, Blend::One);
      // The whole target, shifted by a few pixels and a fraction: each pixel reads its neighbours.
      f.Triangles(test::Quad(0, 0, float(W), float(H), 0x80FFFFFFu, 3.25f / W, 2.5f / H, 1 + 3.25f / W, 1 + 2.5f / H));
      d->SetTexture(0, nullptr);
      LockedRect r;
      EXPECT_EQ(targetLevel->LockRect(r, nullptr, 0), DeviceResult::Ok);
      std::vector<uint8_t> bytes(static_cast<uint8_t*>(r.bits), static_cast<uint8_t*>(r.bits) + size_t(r.pitch) * H);
      targetLevel->UnlockRect();
      targetLevel->Release();
      copyLevel->Release();
      target->Release();
      copy->Release();
      return bytes;
    };
    const std::vector<uint8_t> expected = draw(variants[0], true);
    for (const Variant& variant : variants) {
      EXPECT_EQ(draw(variant, true), expected) << "format " << int(format) << ", threads " << variant.threads;
      EXPECT_EQ(draw(variant, false), expected) << "format " << int(format) << ", path " << int(variant.path)
                                                << ", threads " << variant.threads << ", sampling the target itself";
    }
  }
}

// A caller that never presents, switches targets or locks: the queue is drawn when it grows past
// its bound (64 MB), so memory stays bounded and the pixels still come out right.
TEST(RasterThreads, AQueueNeverPresentedStaysBounded) {
  test::DeviceFixture f(W, H, Format::X8R8G8B8, Format::D24S8, RasterPath::Fast, 2);
  std::vector<TLVertex> v;
  for (int t = 0; t < 1365; ++t) {  // tiny triangles over the whole target
    float x = float(t % 64) * 5, y = float(t / 64) * 11;
    for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, 4.0f}})
      v.push_back(test::V(x + dx, y + dy, 0xFF00FF00));
  }
  size_t largest = 0;
  for (int draw = 0; draw < 200; ++draw) {
    ASSERT_EQ(f.Triangles(v), DeviceResult::Ok);
    largest = std::max(largest, f.Software()->FastPath().QueuedBytes());
  }
  EXPECT_LT(largest, (size_t(64) << 20) + (size_t(1) << 20));
  EXPECT_GT(largest, size_t(32) << 20);  // it did grow: the bound, not a flush per draw, held it
  EXPECT_EQ(f.Raw(1, 1), 0xFF00FF00u);
}

}  // namespace
}  // namespace vt
