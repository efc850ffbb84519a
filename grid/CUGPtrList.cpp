/*
 * Keeps registered pointers in a vector of slots, each with a parameter and four spare values.
 * AddPointer fills the first slot not in use and grows the vector by ten slots when all are taken.
 * The index it returns is the handle that GetPointer, SetParam and GetParam take, and EmptyList
 * drops every entry.
 */
#include "grid/CUGPtrList.h"

#include <climits>
#include <cstddef>

int CUGPtrList::AddPointer(void* pointer, long param, long extra1, long extra2, long extra3, long extra4)
{
    std::size_t index = 0;
    while (index < m_entries.size() && m_entries[index].inUse)
        ++index;
    if (index == m_entries.size()) {
        // Indices are returned as int, so growth that would pass INT_MAX fails with -1.
        if (m_entries.size() + 10 > static_cast<std::size_t>(INT_MAX))
            return -1;
        m_entries.resize(m_entries.size() + 10);
    }
    Entry& entry = m_entries[index];
    entry.inUse = 1;
    entry.pointer = pointer;
    entry.param = param;
    entry.extra[0] = extra1;
    entry.extra[1] = extra2;
    entry.extra[2] = extra3;
    entry.extra[3] = extra4;
    ++m_used;
    return static_cast<int>(index);
}

void* CUGPtrList::GetPointer(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size() || !m_entries[static_cast<std::size_t>(index)].inUse)
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].pointer;
}

int CUGPtrList::SetParam(int index, long param)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return 1;
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (!entry.inUse)
        return 2;
    entry.param = param;
    return 0;
}

// Unlike SetParam, this does not check whether the slot is in use. An index outside the list
// answers 0, the same as a stored 0.
long CUGPtrList::GetParam(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return 0;
    return m_entries[static_cast<std::size_t>(index)].param;
}

int CUGPtrList::EmptyList()
{
    m_entries.clear();
    // Releasing the storage leaves GetMaxCount at 0 afterwards.
    m_entries.shrink_to_fit();
    m_used = 0;
    return 0;
}
