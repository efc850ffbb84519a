/*
 * Large arrays go either to the ordinary heap or to a huge-page-aligned mapping, chosen by size
 * alone. FreeLargeArray must therefore get the same byte count, so that it takes the same branch
 * and unmaps the same rounded length.
 */
#include "platform/base/LargeArrayAllocator.h"

#include "platform/base/AlignedMapping.h"

#include <cstring>
#include <sys/mman.h>

namespace {

bool Mapped(std::size_t bytes)
{
    return !kAddressSanitized && bytes >= kHugePageBytes;
}

std::size_t MappedSize(std::size_t bytes)
{
    // Rounds up to whole huge pages: with 2 MB pages, 5 MB becomes 6 MB.
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

} // namespace

void* AllocateLargeArray(std::size_t bytes, bool zeroed)
{
    if (!Mapped(bytes)) {
        void* block = ::operator new(bytes);
        if (zeroed)
            std::memset(block, 0, bytes);
        return block;
    }
    const std::size_t size = MappedSize(bytes);
    void* block = MapAligned(size, kHugePageBytes, PageAdvice::HugePages);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void FreeLargeArray(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (!Mapped(bytes)) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, MappedSize(bytes));
}
