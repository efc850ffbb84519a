#pragma once
// Keeps freed large blocks in the heap for the life of the object, so a benchmark that
// decodes into a fresh picture every iteration measures the decoder rather than the
// kernel handing out and zeroing new pages.
#include <malloc.h>

struct WarmHeap {
    WarmHeap()
    {
        mallopt(M_MMAP_THRESHOLD, 512 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~WarmHeap()
    {
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        malloc_trim(0);
    }
    WarmHeap(const WarmHeap&) = delete;
    WarmHeap& operator=(const WarmHeap&) = delete;
};
