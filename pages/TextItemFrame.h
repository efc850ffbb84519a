#pragma once
// A library item stored as one text: a document (RTF) or a table (SpreadsheetML). The main
// frame puts the stored text into the item when it opens it and reads it back when it saves it;
// a map's save has more parts and goes through its own document.
#include "pages/ItemFrame.h"

namespace pages {

class TextItemFrame : public ItemFrame {
public:
    // Puts the stored text into the view; an item that cannot read it says so.
    virtual void SetContent(const CString& text) = 0;
    // The text to store.
    virtual CString Content() = 0;
};

} // namespace pages
