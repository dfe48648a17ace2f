#include "shell/raster/FastRasterizer.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "shell/raster/FastKernels.h"
#include "shell/raster/PixelPipeline.h"
#include "shell/raster/TriangleSetup.h"

namespace vt::raster {

namespace {

// Draws the covered pixels of one triangle in this thread's rows, one pixel at a time through
// the reference pipeline: the path for CPUs without AVX2.
void TriangleScalar(const DrawState& st, const TriangleSetup& s, const RowBands& rows) {
  for (int32_t y = s.minY; y <= s.maxY; ++y) {
    if (!rows.Mine(y)) continue;
    int32_t x0, x1;
    if (!RowSpan(s, y, x0, x1)) continue;
    for (int32_t x = x0; x <= x1; ++x) ShadeFragment(st, x, y, Interpolate(s, x, y, st.fog));
  }
}

// Draws smaller than this (bounds of all vertices, in pixels) stay on the calling thread.
constexpr int64_t kThreadedArea = 64 * 1024;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

struct FastRasterizer::Impl {
  int threads = 1;
  bool vector = HasVectorKernels();

  // The current draw, read by both threads.
  const DrawState* state = nullptr;
  const TLVertex* vertices = nullptr;
  uint32_t count = 0;
  TriangleKernel kernel = nullptr;
  std::vector<TriangleSetup> setups;  // grows, never shrinks
  std::vector<uint8_t> drawn;         // setups[i] is valid
  std::atomic<int> setupsDone{0};

  // The worker: started on first use with two threads.
  std::thread worker;
  std::atomic<uint32_t> jobSeq{0};
  std::atomic<uint32_t> doneSeq{0};
  std::atomic<bool> quit{false};

  ~Impl() { StopWorker(); }

  void StopWorker() {
    if (!worker.joinable()) return;
    quit.store(true, std::memory_order_release);
    jobSeq.fetch_add(1, std::memory_order_release);
    jobSeq.notify_one();
    worker.join();
    quit.store(false);
  }

  // seen: the job counter before the worker was started, so a job published before the
  // thread runs is not missed.
  void WorkerLoop(uint32_t seen) {
    for (;;) {
      // Spin a little before sleeping: draws come in quick succession.
      for (int i = 0; i < 20000 && jobSeq.load(std::memory_order_acquire) == seen; ++i) Pause();
      jobSeq.wait(seen, std::memory_order_acquire);
      seen = jobSeq.load(std::memory_order_acquire);
      if (quit.load(std::memory_order_acquire)) return;
      Work(1, 2);
      doneSeq.store(seen, std::memory_order_release);
      doneSeq.notify_one();
    }
  }

  void Setup(uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end; ++i) {
      const TLVertex* v = vertices + size_t(i) * 3;
      drawn[i] = SetupTriangle(v[0], v[1], v[2], *state, setups[i]) ? 1 : 0;
    }
  }

  void Raster(const RowBands& rows) {
    for (uint32_t i = 0; i < count; ++i)
      if (drawn[i]) kernel(*state, setups[i], rows);
  }

  // Thread `index` of `total`: set up its share of the triangles, wait for the other's share,
  // then draw every triangle in its own rows, in order.
  void Work(int index, int total) {
    uint32_t begin = uint32_t(uint64_t(count) * uint32_t(index) / uint32_t(total));
    uint32_t end = uint32_t(uint64_t(count) * uint32_t(index + 1) / uint32_t(total));
    Setup(begin, end);
    setupsDone.fetch_add(1, std::memory_order_acq_rel);
    while (setupsDone.load(std::memory_order_acquire) < total) Pause();
    Raster(RowBands{total == 2, index});
  }

  void Draw(const DrawState& st, const TLVertex* v, uint32_t n) {
    state = &st;
    vertices = v;
    count = n;
    kernel = vector ? SelectKernel(st) : TriangleScalar;
    if (setups.size() < n) {
      setups.resize(n);
      drawn.resize(n);
    }
    setupsDone.store(0, std::memory_order_relaxed);
    if (threads < 2 || Area(st, v, n) < kThreadedArea) {
      Work(0, 1);
      return;
    }
    if (!worker.joinable()) {
      uint32_t current = jobSeq.load(std::memory_order_acquire);
      worker = std::thread([this, current] { WorkerLoop(current); });
    }
    uint32_t seq = jobSeq.fetch_add(1, std::memory_order_acq_rel) + 1;
    jobSeq.notify_one();
    Work(0, 2);
    for (int i = 0; i < 200000 && doneSeq.load(std::memory_order_acquire) != seq; ++i) Pause();
    for (uint32_t done; (done = doneSeq.load(std::memory_order_acquire)) != seq;) doneSeq.wait(done);
  }

  // Pixels of the bounds of all vertices, cut to the target.
  static int64_t Area(const DrawState& st, const TLVertex* v, uint32_t n) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (uint32_t i = 0; i < n * 3; ++i) {
      x0 = std::min(x0, v[i].x);
      x1 = std::max(x1, v[i].x);
      y0 = std::min(y0, v[i].y);
      y1 = std::max(y1, v[i].y);
    }
    float w = std::min(x1, float(st.target.width)) - std::max(x0, 0.0f);
    float h = std::min(y1, float(st.target.height)) - std::max(y0, 0.0f);
    if (!(w > 0 && h > 0)) return 0;
    return int64_t(w) * int64_t(h);
  }
};

FastRasterizer::FastRasterizer() : impl_(std::make_unique<Impl>()) {}
FastRasterizer::~FastRasterizer() = default;

void FastRasterizer::SetThreads(int threads) {
  impl_->threads = threads;
  if (threads < 2) impl_->StopWorker();
}

void FastRasterizer::SetVector(bool on) { impl_->vector = on && HasVectorKernels(); }

void FastRasterizer::DrawTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount) {
  impl_->Draw(state, vertices, triangleCount);
}

}  // namespace vt::raster
