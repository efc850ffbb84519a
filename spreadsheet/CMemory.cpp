#include "spreadsheet/CMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kInitialCapacity = 8192;
// A block of `bytes` (a multiple of the huge page) for huge pages. Null when the system has no room.
BYTE* MapBlock(size_t bytes)
{
    return static_cast<BYTE*>(MapAligned(bytes, kHugePageBytes, PageAdvice::HugePages));
}

} // namespace

void CMemory::Release::operator()(BYTE* block) const
{
    if (mapped)
        ::munmap(block, mapped);
    else
        std::free(block);
}

CMemory::CMemory(bool ordinaryHeapOnly)
    : m_block(static_cast<BYTE*>(std::calloc(kInitialCapacity, 1)), Release{0}), m_heapOnly(ordinaryHeapOnly),
      m_capacity(kInitialCapacity)
{
    if (!m_block)
        throw std::bad_alloc();
}

void CMemory::Reserve(size_t needed)
{
    size_t capacity = m_capacity;
    while (capacity < needed)
        capacity *= 2;
    if (capacity == m_capacity)
        return;
    if (m_heapOnly || capacity < kMappedFrom) {
        auto* grown = static_cast<BYTE*>(std::realloc(m_block.get(), capacity));
        if (!grown)
            throw std::bad_alloc();
        static_cast<void>(m_block.release());  // realloc took the old block over
        m_block.reset(grown);  // still a heap block: the deleter frees it
        m_capacity = capacity;
        return;
    }
    // A fresh mapping takes the content; a mapped block is zero until written, as the room
    // past the terminator of a heap block is never read.
    BYTE* grown = MapBlock(capacity);
    if (!grown)
        throw std::bad_alloc();
    const size_t mapped = m_block.get_deleter().mapped;
    if (mapped != 0 &&
        ::mremap(m_block.get(), mapped, mapped, MREMAP_MAYMOVE | MREMAP_FIXED, grown) != MAP_FAILED) {
        // The pages of a mapped block move into the front of the larger one instead of being
        // copied, so the text is never held twice while it grows (the old range is gone now).
        static_cast<void>(m_block.release());
        m_block = std::unique_ptr<BYTE, Release>(grown, Release{capacity});
        m_capacity = capacity;
        return;
    }
    std::memcpy(grown, m_block.get(), GetSize() + 1);
    m_block = std::unique_ptr<BYTE, Release>(grown, Release{capacity});
    m_capacity = capacity;
}

void CMemory::Append(const void* data, size_t n)
{
    if (n == 0 || data == nullptr)
        return;
    Reserve(GetSize() + n + 1);  // room for the terminating zero
    std::memcpy(m_block.get() + GetSize(), data, n);
    m_last += static_cast<long long>(n);
    m_block.get()[GetSize()] = 0;
}

void CMemory::Insert(size_t offset, const void* data, size_t n)
{
    if (n == 0 || data == nullptr)
        return;
    const size_t size = GetSize();
    offset = std::min(offset, size);
    Reserve(size + n + 1);
    BYTE* block = m_block.get();
    std::memmove(block + offset + n, block + offset, size - offset);
    std::memcpy(block + offset, data, n);
    m_last += static_cast<long long>(n);
    block[GetSize()] = 0;
}

void CMemory::Truncate(size_t size)
{
    if (size >= GetSize())
        return;
    m_last = static_cast<long long>(size) - 1;
    m_block.get()[size] = 0;
}

void CMemory::Clear()
{
    std::memset(m_block.get(), 0, m_capacity);
    m_last = -1;
}
