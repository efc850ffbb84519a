#pragma once
// How the heap hands out the large blocks of a benchmark that decodes into a fresh picture
// every iteration:
// - cold: every large block is a new mapping, so each run pays for the kernel handing out
//   and zeroing new pages, as a program's first decode of a picture does;
// - warm: freed large blocks stay in the heap, so the figure is the decoder's own work.
// The default heap moves between the two as it frees blocks (its mapping threshold
// follows the largest block freed), which would make a figure depend on what ran before.
#include <malloc.h>

class BenchHeap {
public:
    explicit BenchHeap(bool warm)
    {
        mallopt(M_MMAP_THRESHOLD, warm ? 512 << 20 : kColdThreshold);
        mallopt(M_TRIM_THRESHOLD, warm ? 1 << 30 : kColdThreshold);
        malloc_trim(0);
    }
    ~BenchHeap()
    {
        mallopt(M_MMAP_THRESHOLD, kColdThreshold);
        mallopt(M_TRIM_THRESHOLD, kColdThreshold);
        malloc_trim(0);
    }
    BenchHeap(const BenchHeap&) = delete;
    BenchHeap& operator=(const BenchHeap&) = delete;

private:
    static constexpr int kColdThreshold = 128 << 10;
};
