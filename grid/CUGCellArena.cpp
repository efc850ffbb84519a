/*
 * Hands out blocks for pmr containers. Small blocks come from a list of freed blocks of the same
 * rounded size, or else from the newest mapped slab by advancing m_next. Large or over-aligned
 * blocks come from the ordinary heap.
 */
#include "grid/CUGCellArena.h"

#include <sys/mman.h>

#include <new>

CUGCellArena::~CUGCellArena()
{
    // All slab memory goes back to the system only here.
    for (const Slab& slab : m_slabs)
        ::munmap(slab.start, slab.bytes);
}

bool CUGCellArena::NewSlab()
{
    // The first slab of a sheet is a few ordinary pages; the sheets that go on to hold many
    // cells get huge pages after it.
    const bool first = m_slabs.empty();
    const std::size_t bytes = first ? kFirstSlabSize : kSlabSize;
    void* slab = MapAligned(bytes, first ? 4096 : kHugePageBytes);
    if (!slab)
        return false;
    if (!first)
        ::madvise(slab, bytes, MADV_HUGEPAGE);
    m_slabs.push_back({slab, bytes});
    m_next = static_cast<char*>(slab);
    m_end = m_next + bytes;
    return true;
}

std::size_t CUGCellArena::MappedBytes() const
{
    std::size_t total = 0;
    for (const Slab& slab : m_slabs)
        total += slab.bytes;
    return total;
}

void* CUGCellArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (FromHeap(bytes, alignment))
        return ::operator new(bytes, std::align_val_t{alignment});
    // Sizes round up to a multiple of 16, so 40 gives 48 and 0 gives 16. Each free list therefore
    // holds blocks of one size.
    const std::size_t size = Rounded(bytes == 0 ? 1 : bytes);
    auto freed = m_free.find(size);
    if (freed != m_free.end() && !freed->second.empty()) {
        void* block = freed->second.back();
        freed->second.pop_back();
        return block;
    }
    // When the rest of the newest slab is too small, a new slab is mapped and the rest is left
    // unused. A failed mapping throws bad_alloc.
    if (static_cast<std::size_t>(m_end - m_next) < size && !NewSlab())
        throw std::bad_alloc();
    void* block = m_next;
    m_next += size;
    return block;
}

void CUGCellArena::do_deallocate(void* block, std::size_t bytes, std::size_t alignment)
{
    if (!block)
        return;
    if (FromHeap(bytes, alignment)) {
        ::operator delete(block, std::align_val_t{alignment});
        return;
    }
    // The block joins the list for its rounded size and is reused by the next allocation of that
    // size. Its memory stays mapped.
    m_free[Rounded(bytes == 0 ? 1 : bytes)].push_back(block);
}
