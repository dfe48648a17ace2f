// Replaces the global operator new and delete of this test program only (each folder under
// tests/ is its own program), so that a test can count the heap allocations made while it
// watches. Allocations of C code (malloc from SDL or the image libraries) are not seen.
#include "tests/alloc/CountingAllocator.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace vt::test {
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_count{0};
std::atomic<int> g_traces{0};
int g_traceLimit = 0;

void Note(std::size_t) {
  if (!g_counting.load(std::memory_order_relaxed)) return;
  g_count.fetch_add(1, std::memory_order_relaxed);
  // VELTURNA_ALLOC_TRACE=N prints the call stacks of the first N counted allocations.
  if (g_traces.fetch_add(1) < g_traceLimit) {
    g_counting = false;  // backtrace itself may allocate
    void* frames[32];
    int n = ::backtrace(frames, 32);
    ::write(2, "--- allocation while counting:\n", 31);
    ::backtrace_symbols_fd(frames, n, 2);
    g_counting = true;
  }
}

void* Allocate(std::size_t size) {
  Note(size);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Note(size);
  std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
}  // namespace

void StartCounting() {
  if (const char* limit = std::getenv("VELTURNA_ALLOC_TRACE")) g_traceLimit = std::atoi(limit);
  g_traces = 0;
  g_count = 0;
  g_counting = true;
}
long StopCounting() {
  g_counting = false;
  return g_count.load();
}

}  // namespace vt::test

void* operator new(std::size_t size) { return vt::test::Allocate(size); }
void* operator new[](std::size_t size) { return vt::test::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  vt::test::Note(size);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  vt::test::Note(size);
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) { return vt::test::AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return vt::test::AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
