#pragma once
// What an autosave file says of itself, found without reading it as a map: the library it was
// written for and the library item it names (both just before its end, where
// CMapDocument::AutosaveExtras puts them), and the title of its central topic (its first node,
// near its start). Start-up looks at every autosave file this way before it offers any, so that
// the files of another library are never read whole, nor changed.
#include "platform/base/CString.h"
#include "store/LibraryName.h"

#include <string>

struct AutosaveSummary {
    LibraryName library;  // unknown: the file names none (an earlier version wrote it)
    int itemId = 0;       // the library item it names; 0 for none
    CString itemName;
    CString topic;        // the central topic's title; empty when none was found

    // Looks at the file at `nativePath`; what it cannot find there stays empty.
    static AutosaveSummary Read(const std::string& nativePath);
};
