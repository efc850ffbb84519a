/*
 * Maps anonymous memory at an aligned start by mapping extra and unmapping both ends, and passes
 * page advice to the kernel through madvise; only PopulatePages reports whether the advice took.
 */
#include "platform/base/AlignedMapping.h"

#include <cstdint>
#include <sys/mman.h>

void* MapAligned(std::size_t bytes, std::size_t alignment, PageAdvice advice)
{
    // Any span of bytes + alignment holds an aligned start with bytes after it: with 2 MB
    // alignment and raw 1 MB past a boundary, the first 1 MB and the last 1 MB are unmapped.
    const std::size_t mapped = bytes + alignment;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + bytes;
    if (start + mapped > end)
        ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
    void* block = reinterpret_cast<void*>(aligned);
    if (advice == PageAdvice::HugePages)
        ::madvise(block, bytes, MADV_HUGEPAGE);
    else if (advice == PageAdvice::AtOnce)
        ::madvise(block, bytes, MADV_POPULATE_WRITE);
    return block;
}

bool PopulatePages(void* start, std::size_t bytes) { return ::madvise(start, bytes, MADV_POPULATE_WRITE) == 0; }

void AdviseHugePages(void* start, std::size_t bytes)
{
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    // First is rounded up and end down to 2 MB, so a range that holds no whole huge page gets no
    // advice.
    const std::uintptr_t first = (from + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t end = (from + bytes) & ~(kHugePageBytes - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
