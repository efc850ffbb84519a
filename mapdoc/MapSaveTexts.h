#pragma once
// What saving a map hands to the library: the map's texts and the rows of its search
// index (CMapDocument::TakeSaveTexts), which the shell writes into the map's rows.
#include "mapdoc/ChunkedText.h"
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
    // The full own-XML form, in pieces that the map's undo steps share where their bytes are
    // the same (CMapDocument::ExportMapXmlPieces).
    ChunkedText FullXml;
    CString PlainText;  // the indented plain text
    std::vector<NodeIndexRow> Rows;
};
