#pragma once
// What saving a map hands to the library tree pane: the map's texts and the rows of
// its search index. The side bars implement it over the store.
#include "platform/base/CString.h"

#include <vector>

// One row of a map's search index: a tree node's title, whether it is a first-level
// node, its symbol index and its code. The store writes these through bound
// statements; they never become SQL text.
struct NodeIndexRow {
    CString Title;
    int FirstLevel = 0;
    int Icon = 0;
    CString Code;
};

struct MapSaveTexts {
    CString FullXml;    // the full own-XML form
    CString PlainText;  // the indented plain text
    std::vector<NodeIndexRow> Rows;
};

class CMapLibrary {
public:
    virtual ~CMapLibrary() = default;
    // Updates the map row with this item id, or inserts a new map row.
    virtual void SaveMap(int itemId, const MapSaveTexts& texts) = 0;
};
