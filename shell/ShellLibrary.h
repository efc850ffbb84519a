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
#include "store/StoreProblem.h"

#include <functional>
#include <string>
#include <vector>

namespace shell {

// One item row as the openers read it.
struct ItemRow {
    bool found = false;
    int error = 0;    // the store's result code when the row could not be read, else 0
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
    // When not empty: the stored row of `id` is first copied, as it is, to a new map row `keptId`
    // of this name in the default folder (the stored text of a map that did not read whole).
    CString keepStoredAs;
    int keptId = 0;
    // Called about every 100 ms while the save waits for another connection's lock.
    std::function<void(int waitedMs)> lockWait;
};

// How a save ended: written, or refused by the store with the result code of the statement that
// failed (store::StoreWriteFailureText gives the reason). A lock held by another connection
// refuses either the start of the save (a writer holds the store) or its commit (readers do).
struct SaveOutcome {
    enum class Stage { Written, Start, Write, Commit };
    Stage stage = Stage::Written;
    int code = 0;
    explicit operator bool() const { return stage == Stage::Written; }
};

// What the store check found: usable (text empty), or the cause in the store's own words.
struct StoreCheck {
    store::StoreProblem problem = store::StoreProblem::None;
    std::string text;  // code page 936
    bool Usable() const { return text.empty(); }
};

class ShellLibrary {
public:
    explicit ShellLibrary(std::string storePath = "Vidadara.mapx");

    const std::string& StorePath() const { return m_path; }

    // Opens the store, reads its library rows and reports why it cannot be used; on a first
    // start (no store and no backup to restore) it also makes the new store's tables and default
    // rows, so a store that cannot be made is reported here too. A usable store's connection is
    // kept for the operations that follow (or for TakeStoreFrom).
    StoreCheck ProbeStore() const;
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
    // The store's result code of the last NextMapId that gave 0.
    int LastIdFailure() const { return m_idFailure; }

    // ---- rows -------------------------------------------------------------------------------
    ItemRow ReadMapRow(int id) const;        // sname, sxml
    ItemRow ReadTaggedRow(int id) const;     // sname, stag (documents and tables)
    bool NameExists(const CString& name) const;  // among the listed items of the default folder
    bool MapExists(int id) const;
    // Writes the item's row (updated when it exists, else inserted into the default folder),
    // and for a map its properties and node-search rows, all in one transaction: true only
    // when everything was written; on failure nothing of it stays. Only what differs from
    // the stored row and node rows is written.
    SaveOutcome SaveItem(const ItemSave& save) const;

    // Closes the kept connection (the next operation opens a new one).
    void CloseStore() const { m_store.Close(); }

private:
    std::string m_path;
    mutable store::StoreConnection m_store;
    mutable int m_idFailure = 0;
};

} // namespace shell
