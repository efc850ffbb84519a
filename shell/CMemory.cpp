/*
 * Grows a zero-filled block and keeps its text NUL-terminated after every append. Reserve is the
 * only place the block is reallocated, and a failed growth leaves the text and length as they
 * were.
 */
#include "shell/CMemory.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

CMemory::CMemory() : m_data(static_cast<char*>(std::calloc(kInitialCapacity, 1)))
{
    if (!m_data)
        throw std::bad_alloc();
}

CMemory::~CMemory() { std::free(m_data); }

bool CMemory::Reserve(long long needed)
{
    if (needed <= m_capacity)
        return true;
    if (needed > INT_MAX)
        return false;
    long long grown = m_capacity;
    // Growth doubles from the current size: with 8192 bytes and 20000 needed, the size goes 8192,
    // 16384, 32768. Needed is at most INT_MAX here, so capping the doubled size at INT_MAX still
    // covers it.
    while (grown < needed)
        grown *= 2;
    if (grown > INT_MAX)
        grown = INT_MAX;
    char* bigger = static_cast<char*>(std::realloc(m_data, static_cast<size_t>(grown)));
    // When realloc fails, the old block stays valid and is kept, so nothing is lost.
    if (!bigger)
        return false;
    // The new tail is zeroed so bytes past the text read as NULs, as the first calloc made them.
    std::memset(bigger + m_capacity, 0, static_cast<size_t>(grown - m_capacity));
    m_data = bigger;
    m_capacity = static_cast<int>(grown);
    return true;
}

bool CMemory::Append(const char* bytes, int length)
{
    if (length < 0 || (length > 0 && !bytes))
        return false;
    // The extra byte is room for the terminating NUL.
    if (!Reserve(static_cast<long long>(m_length) + length + 1))
        return false;
    if (length > 0)
        std::memcpy(m_data + m_length, bytes, static_cast<size_t>(length));
    m_length += length;
    m_data[m_length] = '\0';
    return true;
}

bool CMemory::Append(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length > static_cast<size_t>(INT_MAX))
        return false;
    return Append(text, static_cast<int>(length));
}
