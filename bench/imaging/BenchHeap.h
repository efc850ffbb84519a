#pragma once
// How the heap hands out the large blocks of a benchmark that decodes into a fresh picture
// every iteration:
// - cold: every large block is a new mapping, so each run pays for the kernel handing out
//   and zeroing new pages, as a program's first decode of a picture does;
// - warm: freed large blocks stay in the heap, so the figure is the decoder's own work.
// The default heap moves between the two as it frees blocks (its mapping threshold
// follows the largest block freed), which would make a figure depend on what ran before.
#include <cstdlib>
#include <cstring>
#include <malloc.h>

class BenchHeap {
public:
    explicit BenchHeap(bool warm)
    {
        if (warm) {
            // no block is mapped on its own (the mapping threshold cannot go past 32 MB,
            // smaller than the pictures here), and freed memory is never given back
            mallopt(M_MMAP_MAX, 0);
            mallopt(M_TRIM_THRESHOLD, kNeverTrim);
            Prefault();
        } else {
            Cold();
        }
    }
    ~BenchHeap() { Cold(); }
    BenchHeap(const BenchHeap&) = delete;
    BenchHeap& operator=(const BenchHeap&) = delete;

private:
    static constexpr int kColdThreshold = 128 << 10;
    static constexpr int kNeverTrim = 1 << 30;
    static constexpr int kMappedBlocks = 1 << 16;

    // Touches a block larger than any benchmark's working set and frees it, so even the
    // first timed iteration finds its pages already mapped.
    static void Prefault()
    {
        constexpr size_t kBytes = size_t(256) << 20;
        if (void* block = std::malloc(kBytes)) {
            std::memset(block, 1, kBytes);
            std::free(block);
        }
    }

    static void Cold()
    {
        mallopt(M_MMAP_MAX, kMappedBlocks);
        mallopt(M_MMAP_THRESHOLD, kColdThreshold);
        mallopt(M_TRIM_THRESHOLD, kColdThreshold);
        malloc_trim(0);
    }
};
