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
