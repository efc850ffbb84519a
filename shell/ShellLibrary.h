#pragma once
// The store work of the application shell: the store check at start-up, the start-up settings
// and the item rows the main frame opens. It keeps the program's one connection to the store
// from one operation to the next (store::StoreConnection), so a map's pages read when it opens
// are still there when the library pane saves it. Ids, names and saves are the library pane's
// (CTextDataBase). Every value from a user, a file or the store travels as a bound parameter.
#include "platform/base/CString.h"
#include "store/LibraryName.h"
#include "store/StoreConnection.h"
#include "store/StoreProblem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

// One item row as the openers read it.
struct ItemRow {
    bool found = false;
    int error = 0;    // the store's result code when the row could not be read, else 0
    CString name;
    CString content;  // sxml for a map, stag for documents and tables
};

// A map row's name and date, read without its text: what tells whether the row changed.
struct ItemDate {
    bool found = false;
    CString name;
    CString date;  // as the store holds it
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

    // ---- rows -------------------------------------------------------------------------------
    // Every byte of the stored text, read by its length.
    ItemRow ReadMapRow(int id) const;        // sname, sxml
    ItemRow ReadTaggedRow(int id) const;     // sname, stag (documents and tables)
    ItemDate ReadMapDate(int id) const;      // sname, sdate
    // The bytes of a map row's text, known without reading it (0 without the row or a text).
    std::int64_t MapTextBytes(int id) const;
    // Whether a map row without a text held a map once: its plain text, which every save writes
    // beside the map's text, is still there. A row made without a text (a map named on the
    // calendar page) has none.
    bool MapTextLost(int id) const;

    // ---- the library ------------------------------------------------------------------------
    // Which library the store holds (store::LibraryIdentity), read once.
    const LibraryName& Name() const;
    // The store at the path was replaced and the program goes on with it: it is given a library
    // id of its own, so that nothing made for the store it replaced counts as made for it.
    void RenewName() const;

    // Closes the kept connection (the next operation opens a new one).
    void CloseStore() const { m_store.Close(); }

private:
    // The row's name and the text in `column` (one of the program's own column names).
    ItemRow ReadItemRow(int id, const char* column) const;

    std::string m_path;
    mutable store::StoreConnection m_store;
    mutable std::optional<LibraryName> m_name;
};

} // namespace shell
