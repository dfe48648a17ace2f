// Failing one allocation on purpose (see FailingAllocator.cpp): for tests that a call which
// runs out of memory part-way leaves its object whole.
#pragma once

namespace vt::test {

// The n-th operator new of this thread from now (1: the next) throws std::bad_alloc (the
// nothrow forms return null); 0 disarms. Other threads allocate as usual.
void FailAllocation(int n);
// Whether the armed allocation failed since FailAllocation; disarms.
bool AllocationFailed();

}  // namespace vt::test
