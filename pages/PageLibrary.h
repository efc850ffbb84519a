#pragma once
// What the tool pages ask of the library that the left bar shows: a new dated map shown in the
// library tree, a map selected there, and a map whose row a page removed taken out of the tree
// (and its tab closed). The side bars are a floor above the pages, so the program installs its
// implementation at start-up; without one the pages write the store alone.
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

// The installed library, or the store-only one (which inserts and deletes rows and shows nothing).
PageLibrary& Library();
void InstallPageLibrary(PageLibrary* library);
// The library that writes the store and shows nothing; an installed library stores through it.
PageLibrary& StoreOnlyLibrary();

} // namespace pages
