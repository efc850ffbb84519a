/*
 * Records whether a save laid out a large map's texts. For such a save, it hands SQLite's kept
 * memory back at destruction but leaves half the laid-out bytes resident.
 */
#include "sidebars/MapSaveMemory.h"

#include "platform/base/HeapReuse.h"
#include "store/SqliteHeap.h"

#include <utility>

MapSaveMemory::~MapSaveMemory()
{
    if (m_large) SqliteHeap::GiveBackKept(m_residentBytes);
}

void MapSaveMemory::TextsLaidOut(bool laid, size_t laidBytes, bool rowExists, CString* handedOverTag,
                                 bool nodeRowsHandedOver)
{
    m_large = laid;
    if (!laid) return;
    // Half of laidBytes: 40 MB laid out leaves the pages of 20 MB in place.
    m_residentBytes = laidBytes / 2;
    // Moved from, a string frees its block (an emptied one would keep it).
    if (handedOverTag) const CString gone = std::move(*handedOverTag);
    if (rowExists && (handedOverTag || nodeRowsHandedOver)) HeapReuse::GiveBackFreedBlocks();
}

void MapSaveMemory::NoLargeMapLeft() { SqliteHeap::GiveBackKept(); }
