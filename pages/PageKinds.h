#pragma once
// The eight kinds of child window besides the map: which frame class each is, the command that
// opens it, its item id (fixed for the single-instance tool pages, counted for documents and
// tables), the caption of its tab and its menu.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <vector>

struct CRuntimeClass;

namespace pages {

struct PageKind {
    int number = 0;                      // 2..9: CChildFrameN with CChildViewN
    UINT command = 0;                    // the command of menu 128 that opens it
    int itemId = 0;                      // fixed id; for documents and tables the base added to the row id
    bool singleInstance = true;
    const char* caption = "";            // UTF-8, with its blanks
    UINT menu = 0;
    const CRuntimeClass* frameClass = nullptr;

    CString Caption() const;             // code page 936
};

const std::vector<PageKind>& PageKinds();
// The kind that `command` opens, or null.
const PageKind* PageKindByCommand(UINT command);

} // namespace pages
