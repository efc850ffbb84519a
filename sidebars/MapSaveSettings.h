#pragma once
// The settings of the connection a map's save writes on, for as long as the save lasts; the
// connection's own values come back when it ends (after its transaction has), for whatever the
// connection runs next.
//
// - Content that a change frees on table pages is still zeroed, but a long XML's old overflow
//   pages are not (secure_delete FAST): zeroing them would journal and write the whole old text
//   again. The pages stay enciphered, and the next save of the map takes them for its new text.
// - The page cache keeps the connection's size while the map's row is written, so that its
//   record and the node rows' pages are not held at once, and grows to what the node rows' writes
//   want (WidenCache) only after it. When the save ends the size comes back and the pages past it
//   go (shrink_memory): the node rows' pages come out of the memory the row's record was freed to.
#include "store/Query.h"

class MapSaveSettings {
public:
    explicit MapSaveSettings(Query& q);
    ~MapSaveSettings();
    MapSaveSettings(const MapSaveSettings&) = delete;
    MapSaveSettings& operator=(const MapSaveSettings&) = delete;

    // The page cache made at least `kib` KiB large (never smaller than the connection's own).
    void WidenCache(int kib);

private:
    Query& m_q;
    int m_cacheSize = 0;     // as the connection's PRAGMA cache_size gives it
    long long m_cacheKib = 0;  // the same in KiB
    int m_secureDelete = 0;  // 0, 1 or 2 (FAST)
};
