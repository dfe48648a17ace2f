// Replaces the global operator new and delete of the device test program only (each folder
// under tests/ is its own program), so that a test can make one chosen allocation throw.
// Allocations of C code (malloc) are never failed.
#include "tests/device/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace vt::test {
namespace {

// Zero means disarmed, and otherwise this is how many allocations remain up to and including the
// one that fails.
thread_local int t_countdown = 0;
thread_local bool t_failed = false;

// Armed with 3, the first two calls lower the count to 2 and 1 and return false; the third reaches
// 0 and returns true. The count then stays at 0, so later allocations go through, including those
// made while the failure is handled.
bool FailsNow() {
  if (t_countdown <= 0 || --t_countdown > 0) return false;
  t_failed = true;
  return true;
}

void* Allocate(std::size_t size) {
  if (FailsNow()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like running out of memory, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (FailsNow()) throw std::bad_alloc();
  std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc expects a multiple of the alignment, so 20 bytes aligned to 16 become 32.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) { return FailsNow() ? nullptr : std::malloc(size ? size : 1); }

}  // namespace

void FailAllocation(int n) {
  t_countdown = n;
  t_failed = false;
}

// Disarming here keeps a count that was never reached from failing a later, unrelated allocation.
bool AllocationFailed() {
  bool failed = t_failed;
  t_countdown = 0;
  t_failed = false;
  return failed;
}

}  // namespace vt::test

void* operator new(std::size_t size) { return vt::test::Allocate(size); }
void* operator new[](std::size_t size) { return vt::test::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return vt::test::AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return vt::test::AllocateOrNull(size); }
void* operator new(std::size_t size, std::align_val_t align) { return vt::test::AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return vt::test::AllocateAligned(size, align); }
// Memory from both malloc and aligned_alloc goes back through free, so the delete forms can ignore
// size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
