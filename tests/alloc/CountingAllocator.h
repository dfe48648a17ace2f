// Counting of the program's operator new calls between two points (see CountingAllocator.cpp).
#pragma once

namespace vt::test {

void StartCounting();
// The number of allocations since StartCounting, on any thread.
long StopCounting();

}  // namespace vt::test
