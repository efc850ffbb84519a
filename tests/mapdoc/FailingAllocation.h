#pragma once
// Memory that runs out on demand, for the tests of what a failure to allocate leaves behind. This
// test program's allocations all pass through it (it replaces the global operator new); once
// armed, the next allocation of at least a given size made on a thread whose first allocation
// came after the arming throws std::bad_alloc, once. Threads that allocated before (the test's
// own, and the workers it already started) are never failed.
#include <cstddef>

class FailingAllocation {
public:
    // The next allocation of `least` bytes or more on a thread new since this call fails.
    static void FailNextOnNewThread(std::size_t least);
    // Waits until the armed allocation has failed.
    static void WaitForFailure();
};
