#pragma once
// The store work of the application shell: the start-up settings, the item rows the main
// frame opens and saves, the id counters and the node-search rows of a saved map. One
// connection is kept from one operation to the next (store::StoreConnection), so a map's
// pages read when it opens are still there when it is saved. Every value from a user, a file
// or the store travels as a bound parameter; the statements keep the shape the library has
// always used.
#include "mapdoc/MapSaveTexts.h"
#include "platform/base/CString.h"
#include "sidebars/PropertyBarView.h"
#include "store/StoreConnection.h"

#include <string>
#include <vector>

namespace shell {

// One item row as the openers read it.
struct ItemRow {
    bool found = false;
    CString name;
    CString content;  // sxml for a map, stag for documents and tables
};

// What a save writes for one item.
struct ItemSave {
    int id = 0;
    CString name;
    CString tag;   // plain text of a map, RTF of a document, SpreadsheetML of a table
    CString xml;   // a map's full XML text; empty for the other kinds
    int slist = 0; // 0 map, 1 document, 2 table
    const MapPropertiesRecord* properties = nullptr;  // maps only: its row properties
    const std::vector<NodeIndexRow>* nodeRows = nullptr;  // maps only
};

class ShellLibrary {
public:
    explicit ShellLibrary(std::string storePath = "Vidadara.mapx");

    const std::string& StorePath() const { return m_path; }

    // Opens the store and reports why it cannot be used; empty when it can. A usable store's
    // connection is kept for the operations that follow (or for TakeStoreFrom).
    std::string ProbeStore() const;
    // Takes the kept connection of `checked` (a library on the same store whose ProbeStore
    // found it usable), so the store is not opened and keyed again.
    void TakeStoreFrom(ShellLibrary& checked);
    // The kept connection, for a store::SharedConnectionScope.
    store::StoreConnection& Store() const { return m_store; }

    // ---- settings ---------------------------------------------------------------------------
    int ReadSettingInt(const char* sql) const;
    CString ReadSettingString(const char* sql) const;
    CString ReadTitleText() const;           // ainit aname of the first row
    CString ReadStartPassword() const;       // ainit apass
    bool WriteStartPassword(const CString& stored) const;
    int ReadLeftBarStartPage() const;        // ainit abar
    int ReadStartMode() const;               // ainit amode

    // ---- ids --------------------------------------------------------------------------------
    // The next map id (kind 0, counter zid) or document/table counter (other kinds, zid2);
    // the counter is advanced. 0 when the store cannot be used.
    int NextMapId(int kind) const;

    // ---- rows -------------------------------------------------------------------------------
    ItemRow ReadMapRow(int id) const;        // sname, sxml
    ItemRow ReadTaggedRow(int id) const;     // sname, stag (documents and tables)
    bool NameExists(const CString& name) const;  // among the listed items of the default folder
    bool MapExists(int id) const;
    // Writes the item's row (updated when it exists, else inserted into the default folder),
    // and for a map its properties and node-search rows, all in one transaction: true only
    // when everything was written; on failure nothing of it stays. Only what differs from
    // the stored row and node rows is written.
    bool SaveItem(const ItemSave& save) const;

    // Closes the kept connection (the next operation opens a new one).
    void CloseStore() const { m_store.Close(); }

private:
    std::string m_path;
    mutable store::StoreConnection m_store;
};

} // namespace shell
