#include "spreadsheet/CMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr size_t kInitialCapacity = 8192;
}

CMemory::CMemory() : m_block(static_cast<BYTE*>(std::calloc(kInitialCapacity, 1))), m_capacity(kInitialCapacity)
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
    auto* grown = static_cast<BYTE*>(std::realloc(m_block.get(), capacity));
    if (!grown)
        throw std::bad_alloc();
    static_cast<void>(m_block.release());  // realloc took the old block over
    m_block.reset(grown);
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
