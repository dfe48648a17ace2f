// The fast path: integer edge functions stepped per block, inner loops specialised per state
// combination (chosen once per draw call), 8-bit colour maths eight pixels at a time where the
// CPU has AVX2. Draws are queued and drawn together when the queue is finished: every thread
// sets up triangles in chunks, then each takes bands of rows and runs every queued draw over its
// band in order, so a band's pixels stay in cache from the first layer to the last and the
// threads meet once per queue instead of once per draw. It must draw exactly what the reference
// rasteriser draws.
#pragma once

#include <cstdint>
#include <memory>

#include "device/TLVertex.h"
#include "device/raster/Avx2Triangles.h"
#include "device/raster/DrawState.h"

namespace vt::raster {

// How a large draw's work is shared. Claimed: each thread takes the next chunk or band as it
// gets to it, and a thread that wakes after the caller finished everything stays out (the
// default: a busy machine never makes a draw wait for a thread without a core). Dealt: chunks
// and bands go round the threads in turn and the caller waits for every thread; for tests,
// which must see every thread draw. Either way a queue too small to share is drawn on the caller.
enum class WorkSplit { Claimed, Dealt };

// What one thread did in the draws since the counters were last reset (index 0: the caller).
struct ThreadWork {
  uint64_t setupChunks = 0;
  uint64_t bands = 0;
};

class FastRasterizer {
 public:
  static constexpr int kMaxThreads = 64;

  FastRasterizer();
  ~FastRasterizer();
  // 1..kMaxThreads (clamped); the extra threads start here, never during a draw. Threads that
  // cannot be started are left out: Threads() says how many run.
  void SetThreads(int threads);
  int Threads() const;
  // Off: the scalar pipeline on the same spans (also what CPUs without AVX2 get); on: the widest
  // vector kernels the CPU runs.
  void SetVector(bool on);
  // One family of inner loops (one the CPU does not run: the widest it does).
  void SetKernelFamily(KernelFamily family);
  void SetWorkSplit(WorkSplit split);
  // Queue a draw (states and vertices are copied). Draws that read what an earlier queued draw
  // writes (a target sampled as a texture) need a Finish() in between.
  void QueueTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount);
  void QueueLines(const DrawState& state, const TLVertex* vertices, uint32_t lineCount);
  void QueuePoints(const DrawState& state, const TLVertex* vertices, uint32_t pointCount);
  void QueueFill(const FillRect& fill);
  bool Pending() const;
  // Bytes the queue holds (states, vertices, set-ups, clears, chunks), so that a caller can bound it.
  // A queueing call that throws (an allocation) leaves the queue as it was.
  size_t QueuedBytes() const;
  // Draws everything queued so far over rows top..bottom-1, now, on the calling thread, so that
  // those rows can be read or written; the queue keeps the rest, and those rows later draw only
  // what is queued after this.
  void DrawRowsAhead(int32_t top, int32_t bottom);
  // Draws everything queued, in order, and empties the queue.
  void Finish();
  // QueueTriangles, then Finish.
  void DrawTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount);

  ThreadWork WorkOf(int thread) const;
  void ResetWork();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The threads a machine offers (at least 1, at most FastRasterizer::kMaxThreads).
int HardwareThreads();

}  // namespace vt::raster
