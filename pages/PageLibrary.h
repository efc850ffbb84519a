#pragma once
// What the tool pages ask of the library that the left bar shows: a new dated map shown in the
// library tree, a map selected there, and a map whose row a page removed taken out of the tree
// (and its tab closed). The side bars are a floor above the pages, so the main frame installs
// its implementation when it is made: the library pane stores the new map and shows it.
#include "platform/base/CString.h"

#include <cstdint>

namespace pages {

class PageLibrary {
public:
    virtual ~PageLibrary() = default;
    // Stores a new map named `name` dated `date` (seconds since 1970) under the default folder
    // and shows it in the tree; its row id, -1 when nothing was stored.
    virtual int AddMapItem(const CString& name, const CString& tag, const CString& xml, int number,
                           std::int64_t date) = 0;
    virtual void SelectMap(int sid) = 0;
    // The map's row is gone from the store: its tree item and its tab go as well.
    virtual void MapDeleted(int sid) = 0;
};

// The installed library, null while none is (no map can be added then).
PageLibrary* Library();
void InstallPageLibrary(PageLibrary* library);

} // namespace pages
