#include "spreadsheet/CellArena.h"

#include <sys/mman.h>

#include <cstdint>
#include <algorithm>
#include <new>

namespace {

std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

} // namespace

CellArena::~CellArena()
{
    for (const Block& block : m_blocks)
        ::munmap(block.start, block.bytes);
}

void CellArena::AddBlock(std::size_t least)
{
    // A small sheet stays in its small first blocks; a large one goes on in larger ones.
    const bool small = m_blocks.size() < 2;
    const std::size_t step = m_blocks.empty() ? kFirstBlockBytes : small ? kSecondBlockBytes : kBlockBytes;
    const std::size_t blockBytes = std::max(RoundUp(least, step), step);
    void* start = MapAligned(blockBytes, small ? 4096 : kHugePageBytes);
    if (!start)
        throw std::bad_alloc();
    if (small) {
        // The rows fill the block from its start: its pages are taken in one call rather than
        // one fault at a time (a system without this leaves them to come on first use).
        ::madvise(start, blockBytes, MADV_POPULATE_WRITE);
    } else {
        // A large sheet's blocks come as huge pages: one fault per 2 MiB instead of 512, and
        // each 4 KiB fault costs tens of microseconds on a virtual machine (a system without
        // huge pages to give falls back to small ones).
        ::madvise(start, blockBytes, MADV_HUGEPAGE);
    }
    m_blocks.push_back({start, blockBytes});
    m_next = static_cast<char*>(start);
    m_end = m_next + blockBytes;
}

void* CellArena::Allocate(std::size_t size)
{
    if (m_heapOnly)
        return ::operator new(size);
    size = RoundUp(size == 0 ? 1 : size, kAlignment);
    if (static_cast<std::size_t>(m_end - m_next) < size)
        AddBlock(size);
    void* p = m_next;
    m_next += size;
    return p;
}

void CellArena::Free(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (m_heapOnly) {
        ::operator delete(p);
        return;
    }
    // The last row handed out can give its room back at once (a row that grows as it is
    // filled is usually the last one); other room waits for the arena to go.
    size = RoundUp(size == 0 ? 1 : size, kAlignment);
    if (static_cast<char*>(p) + size == m_next)
        m_next = static_cast<char*>(p);
}

std::size_t CellArena::MappedBytes() const
{
    std::size_t total = 0;
    for (const Block& block : m_blocks)
        total += block.bytes;
    return total;
}
