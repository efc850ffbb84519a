#include "spreadsheet/CMemory.h"

#include <cstring>

namespace {
constexpr size_t kInitialCapacity = 8192;
}

CMemory::CMemory() : m_block(kInitialCapacity, 0) {}

void CMemory::Append(const void* data, size_t n)
{
    if (n == 0 || data == nullptr)
        return;
    const size_t needed = GetSize() + n + 1;  // room for the terminating zero
    size_t capacity = m_block.size();
    while (capacity < needed)
        capacity *= 2;
    if (capacity != m_block.size())
        m_block.resize(capacity, 0);
    std::memcpy(m_block.data() + GetSize(), data, n);
    m_last += static_cast<long long>(n);
}

void CMemory::Clear()
{
    std::fill(m_block.begin(), m_block.end(), BYTE{0});
    m_last = -1;
}
