#include "device/raster/FastRasterizer.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "device/raster/FastKernels.h"
#include "device/raster/PixelPipeline.h"
#include "device/raster/TriangleSetup.h"

namespace vt::raster {

namespace {

// Draws the covered pixels of one triangle in rows first..last, one pixel at a time through the
// reference pipeline: the path for CPUs without AVX2.
void TriangleScalar(const DrawState& st, const TriangleSetup& s, int32_t first, int32_t last) {
  for (int32_t y = std::max(s.minY, first); y <= std::min(s.maxY, last); ++y) {
    int32_t x0, x1;
    if (!RowSpan(s, y, x0, x1)) continue;
    for (int32_t x = x0; x <= x1; ++x) ShadeFragment(st, x, y, Interpolate(s, x, y, st.fog));
  }
}

// Draws smaller than this (bounds of all vertices, in pixels) stay on the calling thread.
constexpr int64_t kThreadedArea = 64 * 1024;
// Work is claimed in chunks: triangles to set up, and bands of rows to draw. A band is drawn
// by one thread from the first triangle to the last, so every pixel sees the draw order.
constexpr uint32_t kSetupChunk = 64;
constexpr int32_t kBandRows = 16;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until value >= target: a short spin, then yielding (the other thread may be waiting
// for a core on a busy machine).
void WaitAtLeast(const std::atomic<uint32_t>& value, uint32_t target) {
  for (int i = 0; i < 4000; ++i) {
    if (value.load(std::memory_order_acquire) >= target) return;
    Pause();
  }
  while (value.load(std::memory_order_acquire) < target) std::this_thread::yield();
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
  // Sized up front for the largest draw the show makes (a full 12000-vertex batch), so that
  // drawing allocates nothing; a larger draw grows them, and they never shrink.
  std::vector<TriangleSetup> setups = std::vector<TriangleSetup>(4000);
  std::vector<uint8_t> drawn = std::vector<uint8_t>(4000);
  uint32_t setupChunks = 0;
  uint32_t bands = 0;
  std::atomic<uint32_t> nextSetup{0}, setupsDone{0}, nextBand{0};
  // The worker's part in the current job: 0 not joined, 1 joined, 2 closed by the caller.
  std::atomic<uint32_t> workerState{0};

  std::thread worker;
  std::atomic<uint32_t> jobSeq{0};
  std::atomic<uint32_t> doneSeq{0};
  std::atomic<bool> quit{false};

  ~Impl() { StopWorker(); }

  // Started when two threads are asked for, not on the first large draw, so that drawing
  // never creates a thread (or allocates its stack) in the middle of the show.
  void StartWorker() {
    if (worker.joinable()) return;
    uint32_t current = jobSeq.load(std::memory_order_acquire);
    worker = std::thread([this, current] { WorkerLoop(current); });
  }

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
      for (int i = 0; i < 2000 && jobSeq.load(std::memory_order_acquire) == seen; ++i) Pause();
      jobSeq.wait(seen, std::memory_order_acquire);
      seen = jobSeq.load(std::memory_order_acquire);
      if (quit.load(std::memory_order_acquire)) return;
      uint32_t expected = 0;
      if (workerState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) Participate();
      doneSeq.store(seen, std::memory_order_release);
      doneSeq.notify_one();
    }
  }

  void Participate() {
    for (uint32_t c; (c = nextSetup.fetch_add(1, std::memory_order_relaxed)) < setupChunks;) {
      uint32_t end = std::min(count, (c + 1) * kSetupChunk);
      for (uint32_t i = c * kSetupChunk; i < end; ++i) {
        const TLVertex* v = vertices + size_t(i) * 3;
        drawn[i] = SetupTriangle(v[0], v[1], v[2], *state, setups[i]) ? 1 : 0;
      }
      setupsDone.fetch_add(1, std::memory_order_acq_rel);
    }
    WaitAtLeast(setupsDone, setupChunks);
    for (uint32_t b; (b = nextBand.fetch_add(1, std::memory_order_relaxed)) < bands;) {
      int32_t first = int32_t(b) * kBandRows, last = first + kBandRows - 1;
      for (uint32_t i = 0; i < count; ++i)
        if (drawn[i] && setups[i].minY <= last && setups[i].maxY >= first) kernel(*state, setups[i], first, last);
    }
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
    setupChunks = (n + kSetupChunk - 1) / kSetupChunk;
    bool threaded = threads >= 2 && Area(st, v, n) >= kThreadedArea;
    bands = threaded ? uint32_t((st.target.height + kBandRows - 1) / kBandRows) : 1;
    nextSetup.store(0, std::memory_order_relaxed);
    setupsDone.store(0, std::memory_order_relaxed);
    nextBand.store(0, std::memory_order_relaxed);
    if (!threaded) {
      bands = 0;
      Participate();  // all set-ups, no bands
      for (uint32_t i = 0; i < count; ++i)
        if (drawn[i]) kernel(*state, setups[i], 0, st.target.height - 1);
      return;
    }
    workerState.store(0, std::memory_order_relaxed);
    StartWorker();
    uint32_t seq = jobSeq.fetch_add(1, std::memory_order_acq_rel) + 1;
    jobSeq.notify_one();
    Participate();
    // Close the job; if the worker joined, wait until it has left (the draw state lives on
    // the caller's stack).
    uint32_t expected = 0;
    if (!workerState.compare_exchange_strong(expected, 2, std::memory_order_acq_rel)) {
      for (int i = 0; i < 4000 && doneSeq.load(std::memory_order_acquire) != seq; ++i) Pause();
      for (uint32_t done; (done = doneSeq.load(std::memory_order_acquire)) != seq;) doneSeq.wait(done);
    }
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
  if (threads < 2)
    impl_->StopWorker();
  else
    impl_->StartWorker();
}

void FastRasterizer::SetVector(bool on) { impl_->vector = on && HasVectorKernels(); }

void FastRasterizer::DrawTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount) {
  impl_->Draw(state, vertices, triangleCount);
}

}  // namespace vt::raster
