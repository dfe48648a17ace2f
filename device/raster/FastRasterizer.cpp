#include "device/raster/FastRasterizer.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "device/raster/FastKernels.h"
#include "device/raster/PixelPipeline.h"
#include "device/raster/SpanStepper.h"
#include "device/raster/TriangleSetup.h"

namespace vt::raster {

namespace {

// Draws the covered pixels of one triangle in rows first..last, one pixel at a time through the
// reference pipeline: the path for CPUs without AVX2.
void TriangleScalar(const DrawState& st, const TriangleSetup& s, int32_t first, int32_t last) {
  const int32_t yStart = std::max(s.minY, first), yEnd = std::min(s.maxY, last);
  SpanStepper spans(s, yStart);
  for (int32_t y = yStart; y <= yEnd; ++y, spans.Next()) {
    int32_t x0, x1;
    if (!spans.Span(x0, x1)) continue;
    for (int32_t x = x0; x <= x1; ++x) ShadeFragment(st, x, y, Interpolate(s, x, y, st.fog));
  }
}

// Draws smaller than this (bounds of all vertices, in pixels) stay on the calling thread.
constexpr int64_t kThreadedArea = 64 * 1024;
// Work is claimed in chunks: triangles to set up, and bands of rows to draw. A band is drawn
// by one thread from the first triangle to the last, so every pixel sees the draw order.
constexpr uint32_t kSetupChunk = 64;
constexpr int32_t kBandRows = 16;

// The job word: the job's sequence number in the high 32 bits, a closed flag, and the number
// of workers that joined in the low bits. Joining is a compare-and-swap on the whole word, so a
// worker can only join the job it read, and only while the caller has not closed it.
constexpr uint64_t kClosed = uint64_t(1) << 31;
constexpr uint64_t kJoinedMask = 0xFFFF;
uint32_t SeqOf(uint64_t job) { return uint32_t(job >> 32); }

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until value >= target: a short spin, then yielding (the other threads may be waiting
// for a core on a busy machine).
void WaitAtLeast(const std::atomic<uint32_t>& value, uint32_t target) {
  for (int i = 0; i < 4000; ++i) {
    if (value.load(std::memory_order_acquire) >= target) return;
    Pause();
  }
  while (value.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

// Per-thread counters on their own cache line, written only by their thread.
struct alignas(64) WorkSlot {
  ThreadWork work;
};

}  // namespace

int HardwareThreads() {
  cpu_set_t set;
  int n = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = int(std::thread::hardware_concurrency());
  return std::clamp(n, 1, FastRasterizer::kMaxThreads);
}

struct FastRasterizer::Impl {
  int threads = 1;
  bool vector = HasVectorKernels();
  WorkSplit split = WorkSplit::Claimed;

  // The current draw, written by the caller before it publishes the job.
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

  std::atomic<uint64_t> job{kClosed};
  std::atomic<uint32_t> left{0};  // workers that joined the current job and have finished it
  std::atomic<uint32_t> wake{0};  // bumped for every job and for quitting; workers wait on it
  std::atomic<bool> quit{false};
  uint32_t seq = 0;  // the caller's last job
  std::vector<std::thread> workers;
  std::array<WorkSlot, kMaxThreads> work{};

  ~Impl() { StopWorkers(); }

  // Started when more threads are asked for, not on the first large draw, so that drawing
  // never creates a thread (or allocates its stack) in the middle of the show.
  void StartWorkers() {
    if (int(workers.size()) == threads - 1) return;
    StopWorkers();
    workers.reserve(size_t(threads - 1));
    uint32_t seen = wake.load(std::memory_order_acquire);
    for (int i = 1; i < threads; ++i) workers.emplace_back([this, i, seen] { WorkerLoop(i, seen); });
  }

  void StopWorkers() {
    if (workers.empty()) return;
    quit.store(true, std::memory_order_release);
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
    quit.store(false);
  }

  // seen: the wake counter before the worker was started, so a job published before the
  // thread runs is not missed.
  void WorkerLoop(int index, uint32_t seen) {
    uint32_t lastJob = 0;  // never join one job twice (a wake-up can be a job behind)
    for (;;) {
      for (int i = 0; i < 2000 && wake.load(std::memory_order_acquire) == seen; ++i) Pause();
      wake.wait(seen, std::memory_order_acquire);
      seen = wake.load(std::memory_order_acquire);
      if (quit.load(std::memory_order_acquire)) return;
      uint64_t j = job.load(std::memory_order_acquire);
      while (!(j & kClosed) && SeqOf(j) != lastJob) {
        if (!job.compare_exchange_weak(j, j + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
        lastJob = SeqOf(j);
        Participate(index);
        left.fetch_add(1, std::memory_order_release);
        left.notify_all();
        break;
      }
    }
  }

  void SetUpChunk(uint32_t c, int index) {
    uint32_t end = std::min(count, (c + 1) * kSetupChunk);
    for (uint32_t i = c * kSetupChunk; i < end; ++i) {
      const TLVertex* v = vertices + size_t(i) * 3;
      drawn[i] = SetupTriangle(v[0], v[1], v[2], *state, setups[i]) ? 1 : 0;
    }
    ++work[size_t(index)].work.setupChunks;
    setupsDone.fetch_add(1, std::memory_order_acq_rel);
  }

  void DrawBand(uint32_t b, int index) {
    int32_t first = int32_t(b) * kBandRows, last = first + kBandRows - 1;
    for (uint32_t i = 0; i < count; ++i)
      if (drawn[i] && setups[i].minY <= last && setups[i].maxY >= first) kernel(*state, setups[i], first, last);
    ++work[size_t(index)].work.bands;
  }

  void Participate(int index) {
    if (split == WorkSplit::Dealt) {
      for (uint32_t c = uint32_t(index); c < setupChunks; c += uint32_t(threads)) SetUpChunk(c, index);
      WaitAtLeast(setupsDone, setupChunks);
      for (uint32_t b = uint32_t(index); b < bands; b += uint32_t(threads)) DrawBand(b, index);
      return;
    }
    for (uint32_t c; (c = nextSetup.fetch_add(1, std::memory_order_relaxed)) < setupChunks;) SetUpChunk(c, index);
    WaitAtLeast(setupsDone, setupChunks);
    for (uint32_t b; (b = nextBand.fetch_add(1, std::memory_order_relaxed)) < bands;) DrawBand(b, index);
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
    nextSetup.store(0, std::memory_order_relaxed);
    setupsDone.store(0, std::memory_order_relaxed);
    nextBand.store(0, std::memory_order_relaxed);
    bool threaded = threads >= 2 && Area(st, v, n) >= kThreadedArea;
    if (!threaded) {
      bands = 0;
      Participate(0);  // all set-ups, no bands
      for (uint32_t i = 0; i < count; ++i)
        if (drawn[i]) kernel(*state, setups[i], 0, st.target.height - 1);
      ++work[0].work.bands;
      return;
    }
    bands = uint32_t((st.target.height + kBandRows - 1) / kBandRows);
    // Publish: everything above is visible to a worker that joins through the job word.
    left.store(0, std::memory_order_relaxed);
    if (++seq == 0) seq = 1;  // 0 is the workers' "no job yet"
    job.store(uint64_t(seq) << 32, std::memory_order_release);
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all();
    Participate(0);
    if (split == WorkSplit::Dealt) {
      // Every thread owns a share: wait until all have joined before closing.
      uint32_t all = uint32_t(threads - 1);
      while ((job.load(std::memory_order_acquire) & kJoinedMask) < all) std::this_thread::yield();
    }
    // Close the job, then wait until every worker that joined has left (the draw state lives
    // on the caller's stack).
    uint32_t joined = uint32_t(job.fetch_or(kClosed, std::memory_order_acq_rel) & kJoinedMask);
    for (int i = 0; i < 4000 && left.load(std::memory_order_acquire) < joined; ++i) Pause();
    for (uint32_t l; (l = left.load(std::memory_order_acquire)) < joined;) left.wait(l, std::memory_order_acquire);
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
  impl_->threads = std::clamp(threads, 1, kMaxThreads);
  impl_->StartWorkers();
}

int FastRasterizer::Threads() const { return impl_->threads; }

void FastRasterizer::SetVector(bool on) { impl_->vector = on && HasVectorKernels(); }

void FastRasterizer::SetWorkSplit(WorkSplit split) { impl_->split = split; }

void FastRasterizer::DrawTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount) {
  impl_->Draw(state, vertices, triangleCount);
}

ThreadWork FastRasterizer::WorkOf(int thread) const {
  return thread >= 0 && thread < kMaxThreads ? impl_->work[size_t(thread)].work : ThreadWork{};
}

void FastRasterizer::ResetWork() {
  for (WorkSlot& s : impl_->work) s.work = ThreadWork{};
}

}  // namespace vt::raster
