// The picture loop alone, on one thread, for each vector family the CPU runs (argument: the
// family): a 256 x 256 picture stretched over a 1024 x 768 target and added with its alpha
// (SRCALPHA/ONE, texture x diffuse), as the show's full-screen glow layers are; and the same
// picture turned a little, which takes the loop's general path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "device/raster/FastRasterizer.h"

namespace {

using namespace vt;
using namespace vt::raster;

constexpr int32_t kWidth = 1024, kHeight = 768, kSide = 256;

void DrawPictures(benchmark::State& state, float tilt) {
  const auto family = KernelFamily(state.range(0));
  if (!Supports(family)) {
    state.SkipWithError("this CPU does not run the family");
    return;
  }
  std::vector<uint32_t> target(size_t(kWidth) * kHeight, 0xFF102030u), texels(size_t(kSide) * kSide);
  uint32_t seed = 1;
  for (uint32_t& t : texels) t = seed = seed * 1664525u + 1013904223u;

  DrawState st;
  st.target.colour = reinterpret_cast<uint8_t*>(target.data());
  st.target.pitch = kWidth * 4;
  st.target.format = Format::X8R8G8B8;
  st.target.width = kWidth;
  st.target.height = kHeight;
  st.textured = true;
  st.sampler.texels = texels.data();
  st.sampler.pitch = st.sampler.width = st.sampler.height = kSide;
  st.sampler.widthF = st.sampler.heightF = float(kSide);
  st.sampler.bilinear = true;
  st.colourA = st.alphaA = Operand::Texture;
  st.colourB = st.alphaB = Operand::Diffuse;
  st.blend = true;
  st.srcBlend = Blend::SrcAlpha;
  st.destBlend = Blend::One;
  st.cull = Cull::None;

  auto corner = [tilt](float x, float y) {
    TLVertex c{};
    c.x = x, c.y = y, c.z = 0.5f, c.rhw = 1.0f, c.diffuse = 0xC0FFE0D0u, c.specular = 0xFF000000u;
    c.u = x / kWidth + tilt * y / kHeight, c.v = y / kHeight - tilt * x / kWidth;
    return c;
  };
  const float w = float(kWidth), h = float(kHeight);
  const TLVertex quad[6] = {corner(0, 0), corner(w, 0), corner(0, h), corner(w, 0), corner(w, h), corner(0, h)};

  FastRasterizer fast;
  fast.SetThreads(1);
  fast.SetKernelFamily(family);
  for (auto _ : state) {
    fast.QueueTriangles(st, quad, 2);
    fast.Finish();
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight * 1e-6, benchmark::Counter::kIsRate);
}

void BM_MagnifiedPicture(benchmark::State& s) { DrawPictures(s, 0.0f); }
void BM_TurnedPicture(benchmark::State& s) { DrawPictures(s, 0.02f); }

BENCHMARK(BM_MagnifiedPicture)
    ->Arg(int(KernelFamily::Avx2))
    ->Arg(int(KernelFamily::Avx512))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_TurnedPicture)
    ->Arg(int(KernelFamily::Avx2))
    ->Arg(int(KernelFamily::Avx512))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
