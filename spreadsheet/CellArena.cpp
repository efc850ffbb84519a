#include "spreadsheet/CellArena.h"

#include <sys/mman.h>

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
    // A small table stays in its first block; a large one goes on in larger ones.
    const bool first = m_blocks.empty();
    const std::size_t step = first ? m_plan.firstBlockBytes : m_plan.blockBytes;
    const std::size_t blockBytes = std::max(RoundUp(least, step), step);
    // The rows fill a first block taken at once from its start: its pages come in one call.
    void* start = first && m_plan.firstAtOnce ? MapAligned(blockBytes, 4096, PageAdvice::AtOnce)
                                              : MapAligned(blockBytes, kHugePageBytes, PageAdvice::HugePages);
    if (!start)
        throw std::bad_alloc();
    m_blocks.push_back({start, blockBytes});
    m_next = static_cast<char*>(start);
    m_end = m_next + blockBytes;
}

void* CellArena::Allocate(std::size_t size)
{
    if (FromHeap(size, kAlignment))
        return ::operator new(size);
    size = RoundUp(size == 0 ? 1 : size, kAlignment);
    if (!m_free.empty()) {
        auto freed = m_free.find(size);
        if (freed != m_free.end() && !freed->second.empty()) {
            void* p = freed->second.back();
            freed->second.pop_back();
            return p;
        }
    }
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
    if (FromHeap(size, kAlignment)) {
        ::operator delete(p);
        return;
    }
    size = RoundUp(size == 0 ? 1 : size, kAlignment);
    if (static_cast<char*>(p) + size == m_next) {
        m_next = static_cast<char*>(p);
        return;
    }
    if (!m_plan.reuseFreed)
        return;
    try {
        m_free[size].push_back(p);
    } catch (const std::bad_alloc&) {
        // Not kept for reuse: its room waits for the arena to go, as any room not reused.
    }
}

void* CellArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (FromHeap(bytes, alignment))
        return ::operator new(bytes, std::align_val_t{alignment});
    return Allocate(bytes);
}

void CellArena::do_deallocate(void* block, std::size_t bytes, std::size_t alignment)
{
    if (!block)
        return;
    if (FromHeap(bytes, alignment)) {
        ::operator delete(block, std::align_val_t{alignment});
        return;
    }
    Free(block, bytes);
}

std::size_t CellArena::MappedBytes() const
{
    std::size_t total = 0;
    for (const Block& block : m_blocks)
        total += block.bytes;
    return total;
}
