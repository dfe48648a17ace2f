#include "device/raster/FastRasterizer.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "device/raster/Avx2Fill.h"
#include "device/raster/Avx2Lines.h"
#include "device/raster/Avx2Triangles.h"
#include "device/raster/PixelPipeline.h"
#include "device/raster/ReferenceRasterizer.h"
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
// by one thread from the first queued item to the last, so every pixel sees the draw order.
constexpr uint32_t kSetupChunk = 64;
static_assert(kSetupChunk <= 64, "a chunk's slots are the bits of one word (bandMasks)");
// Every band sets up again each triangle and picture that reaches it: at 16 rows that was 8 % more
// instructions than drawing the queue whole, at 32 rows 4 %. 24 bands of a 768-row frame still
// share well between two threads, and a band's colour and depth rows (256 KB at 1024 x 32) stay
// within a core's own cache.
constexpr int32_t kBandRows = 32;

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

// Brings a set-up's cache lines towards the core before a kernel reads them.
void PrefetchSetup(const TriangleSetup& s) {
  const char* p = reinterpret_cast<const char*>(&s);
  for (size_t at = 0; at < sizeof(TriangleSetup); at += 64) __builtin_prefetch(p + at);
}

// Per-thread counters on their own cache line, written only by their thread.
struct alignas(64) WorkSlot {
  ThreadWork work;
};

}  // namespace

int HardwareThreads() {
#ifdef __EMSCRIPTEN__
  return 1;  // a page built without threads draws on its one thread
#else
  cpu_set_t set;
  int n = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = int(std::thread::hardware_concurrency());
  return std::clamp(n, 1, FastRasterizer::kMaxThreads);
#endif
}

struct FastRasterizer::Impl {
  int threads = 1;
  KernelFamily family = BestKernelFamily();
  WorkSplit split = WorkSplit::Claimed;

  enum class Kind : uint8_t { Triangles, Lines, Points, Fill };
  // One queued item; its triangles (set up in slots firstSlot.. of `setups`) start at a chunk
  // boundary so that a set-up chunk never mixes two draws' states.
  struct Op {
    Kind kind;
    uint32_t state;                 // index into states (draws) or fills (Fill)
    uint32_t firstVertex;           // into vertices
    uint32_t count;                 // primitives
    uint32_t firstChunk, endChunk;  // set-up chunks (Triangles) or line chunks (Lines)
    TriangleKernel kernel;
    LineKernel lines;  // null: the scalar loop
  };
  // A set-up chunk: its slots and the rows it may reach (found only when rows are drawn ahead),
  // narrowed to the rows its drawn triangles cover once it is set up. Partly: some of its
  // triangles were set up by the caller, for rows drawn ahead; the rest are kLater.
  struct Chunk {
    uint32_t op, first, end;
    int32_t minY, maxY;
    bool partly = false;
  };
  // Per set-up slot: the rows its triangle is drawn on, none (minY above every row) when it is
  // skipped or, in a chunk set up partly, not set up yet (maxY kLater). Kept apart from the
  // set-ups, so that a band looks for its triangles in a few dense cache lines.
  struct SlotRows {
    int32_t minY, maxY;
  };
  static constexpr int32_t kLater = INT32_MIN;
  static constexpr SlotRows kSkipped{INT32_MAX, -1}, kNotSetUp{INT32_MAX, kLater};

  // The queue. Sized up front for a busy frame so that drawing allocates nothing; a larger queue
  // grows them, and they never shrink.
  std::vector<DrawState> states;
  std::vector<FillRect> fills;
  std::vector<TLVertex> vertices;
  std::vector<Op> ops;
  std::vector<Chunk> chunks;
  std::vector<Chunk> lineChunks;  // lines in runs of kSetupChunk with the rows they may touch
  std::vector<TriangleSetup> setups;
  std::vector<SlotRows> slotRows;
  // Per set-up slot, once rows are drawn ahead: the rows its triangle may reach before it is set
  // up (within a pixel of its vertices' rows), found once for all the reads of a queue.
  std::vector<SlotRows> reach;
  // When the queue is drawn in bands by several threads: per set-up chunk and band, a bit for
  // each slot whose triangle reaches the band (chunk c, band b at c * bands + b), so that a band
  // goes straight to its triangles of a chunk instead of looking at every slot. Made as chunks
  // are set up; kSetupChunk slots fit one word.
  std::vector<uint64_t> bandMasks;
  bool masked = false;  // bandMasks hold the current queue's chunks
  uint32_t slots = 0;   // set-up slots in use
  int32_t rows = 0;     // rows the queue touches: 0..rows-1
  int64_t area = 0;     // pixels of the queued draws' bounds, to decide whether threads pay
  // Rows drawn ahead of the rest (read back or written in the middle of a queue): the first
  // queued item each row has still to draw.
  std::vector<uint32_t> rowFrom;
  bool drawnAhead = false;
  uint32_t bounded = 0;  // set-up chunks whose rows are known

  uint32_t bands = 0;
  std::atomic<uint32_t> nextSetup{0}, setupsDone{0}, nextBand{0};

  std::atomic<uint64_t> job{kClosed};
  std::atomic<uint32_t> left{0};  // workers that joined the current job and have finished it
  std::atomic<uint32_t> wake{0};  // bumped for every job and for quitting; workers wait on it
  std::atomic<bool> quit{false};
  uint32_t seq = 0;  // the caller's last job
  std::vector<std::thread> workers;
  std::array<WorkSlot, kMaxThreads> work{};

  Impl() {
    states.reserve(1024);
    fills.reserve(256);
    vertices.reserve(64 * 1024);
    ops.reserve(1024);
    chunks.reserve(4096);
    lineChunks.reserve(1024);
    setups.resize(16 * 1024);
    slotRows.resize(16 * 1024);
    reach.resize(16 * 1024);
    bandMasks.reserve(4096 * (768 / kBandRows));  // the chunks reserved, 768 rows
    rowFrom.reserve(kMaxSurfaceSide);
  }
  ~Impl() { StopWorkers(); }

  // Started when more threads are asked for, not on the first large draw, so that drawing
  // never creates a thread (or allocates its stack) in the middle of the show. Threads that
  // cannot be started (memory, a limit on threads) leave the work to those that did: the count
  // is what runs, since a dealt share waits for every thread counted.
  void StartWorkers() {
    if (int(workers.size()) == threads - 1) return;
    StopWorkers();
    uint32_t seen = wake.load(std::memory_order_acquire);
    try {
      workers.reserve(size_t(threads - 1));
      for (int i = 1; i < threads; ++i) workers.emplace_back([this, i, seen] { WorkerLoop(i, seen); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    threads = int(workers.size()) + 1;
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

  // --- Queueing ------------------------------------------------------------------------------

  // The queue's extent, to put it back when a call fails part-way (an allocation): a chunk left
  // behind would name an item that is not there, or the next call's.
  struct Extent {
    size_t states, fills, vertices, ops, chunks, lineChunks;
    uint32_t slots;
    int32_t rows;
  };
  Extent Now() const {
    return Extent{states.size(), fills.size(),      vertices.size(), ops.size(),
                  chunks.size(), lineChunks.size(), slots,           rows};
  }
  void Restore(const Extent& e) {
    states.resize(e.states);
    fills.resize(e.fills);
    vertices.resize(e.vertices);
    ops.resize(e.ops);
    chunks.resize(e.chunks);
    lineChunks.resize(e.lineChunks);
    slots = e.slots;
    rows = e.rows;
  }
  // Runs a queueing call whole or not at all.
  template <class F>
  void Whole(F&& queue) {
    const Extent before = Now();
    try {
      queue();
    } catch (...) {
      Restore(before);
      throw;
    }
  }

  uint32_t AddState(const DrawState& st) {
    states.push_back(st);
    rows = std::max(rows, st.target.height);
    return uint32_t(states.size() - 1);
  }

  uint32_t AddVertices(const TLVertex* v, size_t n) {
    uint32_t first = uint32_t(vertices.size());
    vertices.insert(vertices.end(), v, v + n);
    return first;
  }

  void QueueTriangles(const DrawState& st, const TLVertex* v, uint32_t n) {
    if (n == 0) return;
    Whole([&] { QueueTrianglesPart(st, v, n); });
  }
  void QueueTrianglesPart(const DrawState& st, const TLVertex* v, uint32_t n) {
    Op op{Kind::Triangles,
          AddState(st),
          AddVertices(v, size_t(n) * 3),
          n,
          uint32_t(chunks.size()),
          0,
          family != KernelFamily::Scalar ? SelectKernel(st, family) : TriangleScalar,
          nullptr};
    uint32_t need = slots + (n + kSetupChunk - 1) / kSetupChunk * kSetupChunk;
    if (setups.size() < need) {
      setups.resize(need);
      slotRows.resize(need);
      reach.resize(need);
    }
    for (uint32_t first = 0; first < n; first += kSetupChunk)
      chunks.push_back(Chunk{uint32_t(ops.size()), slots + first, slots + std::min(n, first + kSetupChunk), 0, -1});
    slots = need;
    op.endChunk = uint32_t(chunks.size());
    ops.push_back(op);
    area += Area(st, v, n);
  }

  // Rows the primitives of vertices begin..end-1 may reach (a line's or a triangle's rows lie
  // within a pixel of its vertices' rows), as integers wide of the mark, clamped before
  // converting. Vertices that are not finite leave the rows open (the walk and the set-up skip
  // those primitives).
  static void RowsOf(const TLVertex* begin, const TLVertex* end, int32_t& minY, int32_t& maxY) {
    float top = 1e30f, bottom = -1e30f;
    for (const TLVertex* p = begin; p < end; ++p) {
      top = std::min(top, p->y);
      bottom = std::max(bottom, p->y);
    }
    minY = std::isfinite(top) ? int32_t(std::clamp(top, -1e9f, 1e9f)) - 2 : INT32_MIN;
    maxY = std::isfinite(bottom) ? int32_t(std::clamp(bottom, -1e9f, 1e9f)) + 2 : INT32_MAX;
  }

  void QueueOther(Kind kind, const DrawState& st, const TLVertex* v, uint32_t n, uint32_t perPrimitive) {
    if (n == 0) return;
    Whole([&] { QueueOtherPart(kind, st, v, n, perPrimitive); });
  }
  void QueueOtherPart(Kind kind, const DrawState& st, const TLVertex* v, uint32_t n, uint32_t perPrimitive) {
    LineKernel lines = kind == Kind::Lines && family != KernelFamily::Scalar ? SelectLineKernel(st) : nullptr;
    Op op{kind, AddState(st), AddVertices(v, size_t(n) * perPrimitive), n, 0, 0, nullptr, lines};
    if (kind == Kind::Lines) {
      // A band looks only at the runs of lines that may reach it (a line's rows lie within a
      // pixel of its ends' rows; the walk cuts each one exactly).
      op.firstChunk = uint32_t(lineChunks.size());
      for (uint32_t first = 0; first < n; first += kSetupChunk) {
        uint32_t end = std::min(n, first + kSetupChunk);
        int32_t minY, maxY;
        RowsOf(v + size_t(first) * 2, v + size_t(end) * 2, minY, maxY);
        lineChunks.push_back(Chunk{uint32_t(ops.size()), first, end, minY, maxY});
      }
      op.endChunk = uint32_t(lineChunks.size());
    }
    ops.push_back(op);
    // A pixel of a line or point, drawn one lane or one pixel at a time, costs about what
    // sixteen pixels of a triangle do.
    area += 16 * (kind == Kind::Lines ? LineLengths(st, v, n) : int64_t(n));
  }

  void QueueFill(const FillRect& f) {
    if (f.left >= f.right || f.top >= f.bottom) return;
    Whole([&] {
      fills.push_back(f);
      ops.push_back(Op{Kind::Fill, uint32_t(fills.size() - 1), 0, 0, 0, 0, nullptr, nullptr});
    });
    rows = std::max(rows, f.bottom);
    area += int64_t(f.right - f.left) * int64_t(f.bottom - f.top);
  }

  void Clear() {
    states.clear();
    fills.clear();
    vertices.clear();
    ops.clear();
    chunks.clear();
    lineChunks.clear();
    slots = 0;
    rows = 0;
    area = 0;
    if (drawnAhead) std::fill(rowFrom.begin(), rowFrom.end(), 0u);
    drawnAhead = false;
    bounded = 0;
    masked = false;
  }

  uint32_t FromOf(int32_t y) const { return size_t(y) < rowFrom.size() ? rowFrom[size_t(y)] : 0; }

  // Rows first..last, each from the first item it has still to draw: in one pass, or, once rows
  // were drawn ahead, in runs of rows that have the same items left.
  void DrawRowsLeft(int32_t first, int32_t last) {
    if (!drawnAhead) {
      DrawRows(first, last, 0);
      return;
    }
    for (int32_t y = first; y <= last;) {
      const uint32_t from = FromOf(y);
      int32_t end = y + 1;
      while (end <= last && FromOf(end) == from) ++end;
      DrawRows(y, end - 1, from);
      y = end;
    }
  }

  void DrawRowsAhead(int32_t top, int32_t bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows);
    if (ops.empty() || top >= bottom) return;
    // Only the rows asked for are drawn, and only the triangles that may reach them are set up
    // here; the threads share the rest when the queue is finished. A chunk or a triangle not set
    // up never reaches a row drawn ahead, so the drawing below passes it by on its rows alone.
    const int32_t last = bottom - 1;
    for (; bounded < chunks.size(); ++bounded) {
      Chunk& ch = chunks[bounded];
      const TLVertex* v = VerticesOf(ch);
      ch.minY = INT32_MAX;
      ch.maxY = INT32_MIN;
      for (uint32_t i = ch.first; i < ch.end; ++i, v += 3) {
        RowsOf(v, v + 3, reach[i].minY, reach[i].maxY);
        ch.minY = std::min(ch.minY, reach[i].minY);
        ch.maxY = std::max(ch.maxY, reach[i].maxY);
      }
    }
    for (Chunk& ch : chunks)
      if (ch.minY <= last && ch.maxY >= top) SetUpRowsOf(ch, top, last);
    if (rowFrom.size() < size_t(bottom)) rowFrom.resize(size_t(bottom), 0u);
    drawnAhead = true;
    DrawRowsLeft(top, last);
    std::fill(rowFrom.begin() + top, rowFrom.begin() + bottom, uint32_t(ops.size()));
  }

  // The whole queue on the calling thread.
  void DrawAllRows() { DrawRowsLeft(0, rows - 1); }

  // --- Drawing -------------------------------------------------------------------------------

  const TLVertex* VerticesOf(const Chunk& ch) const {
    const Op& op = ops[ch.op];
    return vertices.data() + op.firstVertex + size_t(ch.first - chunks[op.firstChunk].first) * 3;
  }

  // Sets up the triangles of a chunk that may reach rows first..last and are not set up yet.
  void SetUpRowsOf(Chunk& ch, int32_t first, int32_t last) {
    if (!ch.partly) std::fill(slotRows.begin() + ch.first, slotRows.begin() + ch.end, kNotSetUp);
    ch.partly = true;
    const DrawState& st = states[ops[ch.op].state];
    const TLVertex* v = VerticesOf(ch);
    for (uint32_t i = ch.first; i < ch.end; ++i, v += 3) {
      if (slotRows[i].maxY == kLater && reach[i].minY <= last && reach[i].maxY >= first) SetUp(st, v, i);
    }
  }

  // Sets up slot i's triangle and notes the rows it is drawn on.
  void SetUp(const DrawState& st, const TLVertex* v, uint32_t i) {
    TriangleSetup& s = setups[i];
    slotRows[i] = SetupTriangle(v[0], v[1], v[2], st, s) ? SlotRows{s.minY, s.maxY} : kSkipped;
  }

  // Sets up the rest of a chunk and narrows its rows.
  void SetUpChunk(uint32_t c, int index) {
    Chunk& ch = chunks[c];
    const DrawState& st = states[ops[ch.op].state];
    const TLVertex* v = VerticesOf(ch);
    int32_t minY = INT32_MAX, maxY = -1;
    for (uint32_t i = ch.first; i < ch.end; ++i, v += 3) {
      if (!ch.partly || slotRows[i].maxY == kLater) SetUp(st, v, i);
      minY = std::min(minY, slotRows[i].minY);  // a skipped slot's rows leave both as they are
      maxY = std::max(maxY, slotRows[i].maxY);
    }
    if (masked) {
      uint64_t* mask = bandMasks.data() + size_t(c) * bands;
      std::fill(mask, mask + bands, uint64_t(0));
      for (uint32_t i = ch.first; i < ch.end; ++i)
        for (int32_t b = slotRows[i].minY / kBandRows; b <= slotRows[i].maxY / kBandRows; ++b)
          mask[b] |= uint64_t(1) << (i - ch.first);
    }
    ch.minY = minY;
    ch.maxY = maxY;
    ++work[size_t(index)].work.setupChunks;
    setupsDone.fetch_add(1, std::memory_order_acq_rel);
  }

  // Every queued item from the from'th, in order, over rows first..last.
  void DrawRows(int32_t first, int32_t last, uint32_t from) {
    for (size_t o = from; o < ops.size(); ++o) {
      const Op& op = ops[o];
      switch (op.kind) {
        case Kind::Triangles: {
          const DrawState& st = states[op.state];
          const int32_t band = first / kBandRows;
          const bool oneBand = masked && last / kBandRows == band;  // a band or rows of one
          for (uint32_t c = op.firstChunk; c < op.endChunk; ++c) {
            const Chunk& ch = chunks[c];
            if (ch.minY > last || ch.maxY < first) continue;
            if (oneBand) {
              for (uint64_t m = bandMasks[size_t(c) * bands + size_t(band)]; m != 0; m &= m - 1) {
                const uint32_t i = ch.first + uint32_t(__builtin_ctzll(m));
                // A band's triangles are scattered over the set-ups (another thread may have written
                // them): the next one, in this chunk or the next, is fetched while this one is drawn.
                if (const uint64_t next = m & (m - 1))
                  PrefetchSetup(setups[ch.first + uint32_t(__builtin_ctzll(next))]);
                else if (c + 1 < op.endChunk)
                  if (const uint64_t after = bandMasks[size_t(c + 1) * bands + size_t(band)])
                    PrefetchSetup(setups[chunks[c + 1].first + uint32_t(__builtin_ctzll(after))]);
                if (slotRows[i].minY <= last && slotRows[i].maxY >= first) op.kernel(st, setups[i], first, last);
              }
              continue;
            }
            for (uint32_t i = ch.first; i < ch.end; ++i)
              if (slotRows[i].minY <= last && slotRows[i].maxY >= first) op.kernel(st, setups[i], first, last);
          }
          break;
        }
        case Kind::Lines:
          for (uint32_t c = op.firstChunk; c < op.endChunk; ++c) {
            const Chunk& ch = lineChunks[c];
            if (ch.minY > last || ch.maxY < first) continue;
            (op.lines ? op.lines : DrawLines)(states[op.state], vertices.data() + op.firstVertex + size_t(ch.first) * 2,
                                              ch.end - ch.first, first, last);
          }
          break;
        case Kind::Points:
          DrawPoints(states[op.state], vertices.data() + op.firstVertex, op.count, first, last);
          break;
        case Kind::Fill:
          (family != KernelFamily::Scalar ? DrawFillAvx2 : DrawFill)(fills[op.state], first, last);
          break;
      }
    }
  }

  void DrawBand(uint32_t b, int index) {
    int32_t first = int32_t(b) * kBandRows;
    DrawRowsLeft(first, first + kBandRows - 1);
    ++work[size_t(index)].work.bands;
  }

  void Participate(int index) {
    uint32_t setupChunks = uint32_t(chunks.size());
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

  void Finish() {
    if (ops.empty()) return;
    nextSetup.store(0, std::memory_order_relaxed);
    setupsDone.store(0, std::memory_order_relaxed);
    nextBand.store(0, std::memory_order_relaxed);
    // Small queues, and every queue on one thread, are drawn whole: bands only share the work
    // (drawing a frame band by band on one thread measured slower, not faster: the pixels are
    // bound by arithmetic, not by memory, and every band sets each triangle up again).
    if (threads < 2 || area < kThreadedArea) {
      for (uint32_t c = 0; c < chunks.size(); ++c) SetUpChunk(c, 0);
      DrawAllRows();
      ++work[0].work.bands;
      Clear();
      return;
    }
    bands = uint32_t((rows + kBandRows - 1) / kBandRows);
    if (bandMasks.size() < chunks.size() * bands) bandMasks.resize(chunks.size() * bands);
    masked = true;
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
    // Close the job, then wait until every worker that joined has left (they read the queue).
    uint32_t joined = uint32_t(job.fetch_or(kClosed, std::memory_order_acq_rel) & kJoinedMask);
    for (int i = 0; i < 4000 && left.load(std::memory_order_acquire) < joined; ++i) Pause();
    for (uint32_t l; (l = left.load(std::memory_order_acquire)) < joined;) left.wait(l, std::memory_order_acquire);
    Clear();
  }

  // Pixels of the bounds of all vertices, cut to the target.
  static int64_t Area(const DrawState& st, const TLVertex* v, uint32_t n) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = 0; i < size_t(n) * 3; ++i) {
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

  // The pixels lines walk: the sum of each one's longer side, at most the target's area.
  static int64_t LineLengths(const DrawState& st, const TLVertex* v, uint32_t lines) {
    double sum = 0;
    for (size_t i = 0; i < size_t(lines) * 2; i += 2)
      sum += std::max(std::fabs(double(v[i + 1].x) - v[i].x), std::fabs(double(v[i + 1].y) - v[i].y));
    return std::isfinite(sum) ? int64_t(std::min(sum, double(st.target.width) * st.target.height)) : 0;
  }
};

FastRasterizer::FastRasterizer() : impl_(std::make_unique<Impl>()) {}
FastRasterizer::~FastRasterizer() = default;

void FastRasterizer::SetThreads(int threads) {
  impl_->threads = std::clamp(threads, 1, kMaxThreads);
  impl_->StartWorkers();
}

int FastRasterizer::Threads() const { return impl_->threads; }

void FastRasterizer::SetVector(bool on) { impl_->family = on ? BestKernelFamily() : KernelFamily::Scalar; }

void FastRasterizer::SetKernelFamily(KernelFamily family) {
  impl_->family = Supports(family) ? family : BestKernelFamily();
}

void FastRasterizer::SetWorkSplit(WorkSplit split) { impl_->split = split; }

void FastRasterizer::QueueTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount) {
  impl_->QueueTriangles(state, vertices, triangleCount);
}

void FastRasterizer::QueueLines(const DrawState& state, const TLVertex* vertices, uint32_t lineCount) {
  impl_->QueueOther(Impl::Kind::Lines, state, vertices, lineCount, 2);
}

void FastRasterizer::QueuePoints(const DrawState& state, const TLVertex* vertices, uint32_t pointCount) {
  impl_->QueueOther(Impl::Kind::Points, state, vertices, pointCount, 1);
}

void FastRasterizer::QueueFill(const FillRect& fill) { impl_->QueueFill(fill); }

bool FastRasterizer::Pending() const { return !impl_->ops.empty(); }

size_t FastRasterizer::QueuedBytes() const {
  const Impl& q = *impl_;
  return q.vertices.size() * sizeof(TLVertex) + q.slots * (sizeof(TriangleSetup) + sizeof(Impl::SlotRows)) +
         q.states.size() * sizeof(DrawState) + q.fills.size() * sizeof(FillRect) + q.ops.size() * sizeof(Impl::Op) +
         (q.chunks.size() + q.lineChunks.size()) * sizeof(Impl::Chunk);
}

void FastRasterizer::DrawRowsAhead(int32_t top, int32_t bottom) { impl_->DrawRowsAhead(top, bottom); }

void FastRasterizer::Finish() { impl_->Finish(); }

void FastRasterizer::DrawTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount) {
  impl_->QueueTriangles(state, vertices, triangleCount);
  impl_->Finish();
}

ThreadWork FastRasterizer::WorkOf(int thread) const {
  return thread >= 0 && thread < kMaxThreads ? impl_->work[size_t(thread)].work : ThreadWork{};
}

void FastRasterizer::ResetWork() {
  for (WorkSlot& s : impl_->work) s.work = ThreadWork{};
}

}  // namespace vt::raster
