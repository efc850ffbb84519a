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
    // A small sheet stays in its first, small block; a large one goes on in larger ones.
    const bool first = m_blocks.empty();
    const std::size_t bytes = RoundUp(least, first ? kFirstBlockBytes : kBlockBytes);
    const std::size_t blockBytes = first ? std::max(bytes, kFirstBlockBytes) : std::max(bytes, kBlockBytes);
    // The rows fill the first block from its start: its pages are taken in one call. A large
    // sheet's further blocks come as huge pages.
    void* start = first ? MapAligned(blockBytes, 4096, PageAdvice::AtOnce)
                        : MapAligned(blockBytes, kHugePageBytes, PageAdvice::HugePages);
    if (!start)
        throw std::bad_alloc();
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
