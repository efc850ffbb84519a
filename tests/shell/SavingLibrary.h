#pragma once
// The library as the program saves through it: the library pane, lent the kept connection of a
// shell library on the store as the main frame's operations are. A test's own reads and writes,
// outside these calls, use connections of their own.
#include "platform/base/CodePage.h"
#include "shell/ShellLibrary.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreConnection.h"

#include <string>
#include <vector>

namespace shelltest {

struct SavingLibrary {
    shell::ShellLibrary shell;
    CTextDataBase pane;

    SaveOutcome Save(const ItemSave& save)
    {
        store::SharedConnectionScope kept(shell.Store());
        return pane.SaveMap(save);
    }
    // The save as the program's save command runs it, handing over what `handover` names.
    SaveOutcome Write(const ItemSave& save, const SaveHandover& handover)
    {
        store::SharedConnectionScope kept(shell.Store());
        return pane.WriteMap(save, handover);
    }
    void ReadAhead(int sid)
    {
        store::SharedConnectionScope kept(shell.Store());
        pane.ReadNodeRowsAhead(sid);
    }
    int NextMapId(int kind)
    {
        store::SharedConnectionScope kept(shell.Store());
        return pane.NextMapId(kind);
    }
    // Statements (UTF-8) run on the kept connection, outside any save.
    bool Run(const std::vector<std::string>& statements)
    {
        store::SharedConnectionScope kept(shell.Store());
        Database db(store::kStoreFileName);
        Query q(db);
        for (const std::string& sql : statements)
            if (!q.execute(codepage::Utf8ToGbk(sql).c_str())) return false;
        return true;
    }
    // The rows the kept connection has inserted, changed or deleted so far (SQLite's counter).
    long long RowsWritten()
    {
        store::SharedConnectionScope kept(shell.Store());
        Database db(store::kStoreFileName);
        Query q(db);
        q.get_result("select total_changes()");
        const long long written = q.next_row() ? q.column_int64(0) : -1;
        q.release_result();
        return written;
    }
};

} // namespace shelltest
