#pragma once
// What a map's save does with the program's memory, in one place.
//
// A large map's save lets go of tens of MB while it runs (the plain text handed over, once it is
// laid out; the node rows handed over, once their writes are planned) and then takes about as
// much again for its row's record in SQLite's heap. What it let go of lies free in the C
// library's heaps, kept there for reuse (HeapReuse): it goes back to the system before the
// record is made, so that the record does not stand beside it. A new map's first save writes
// all its rows and lets go of little: the free memory stays for the rows' inserts.
//
// When the save has ended, written or not, and its connection has let go of its pages, the
// memory SQLite's heap kept for the record and the page cache (about as much as the map's text)
// goes back too, but for the pages of half the laid-out texts' size at its start: the next save's
// record is made in that memory, finds those pages in place and takes fresh ones (each a cost of
// the system's on every save) only for the rest. Kept whole, the memory would stand beside the
// laid-out texts between saves and beside everything the next save takes and lets go of before
// its record (its texts and node rows: about 50 MB beside a record of 120 MB, 500,000 nodes),
// above the record's own peak; half of it fits there.
#include "platform/base/CString.h"

#include <cstddef>

class MapSaveMemory {
public:
    MapSaveMemory() = default;
    MapSaveMemory(const MapSaveMemory&) = delete;
    MapSaveMemory& operator=(const MapSaveMemory&) = delete;
    // Gives SQLite's kept memory back when the save laid out a large map's texts. Made before the
    // save's connection, so that it ends after it.
    ~MapSaveMemory();

    // The save has laid out the map's texts (`laid`, a large map, `laidBytes` of them) or left them
    // as they are. A laid-out map's plain text is bound from the laid-out copy: `handedOverTag`,
    // the save's own copy, goes (when given). A stored row about to be rewritten, by a save that
    // was handed its texts or rows, finds the heap's free memory given back first.
    void TextsLaidOut(bool laid, size_t laidBytes, bool rowExists, CString* handedOverTag, bool nodeRowsHandedOver);
    // No large map is left to save (the last one closed): SQLite's kept memory goes back.
    static void NoLargeMapLeft();

private:
    bool m_large = false;
    size_t m_residentBytes = 0;  // the bytes whose pages the give-back at the end leaves in place
};
