#pragma once
// The store side of the library tree pane: brings the store up at start-up (backup restore,
// tables, default rows), hands the library rows to the pane, and gives out new ids from the
// counter tables. The side bar's tree pane derives from it and shows the rows.
#include "platform/base/CString.h"
#include "store/StoreProblem.h"

#include <vector>

class Query;

class CTextDataBaseCore {
public:
    // The ranges of library row ids: maps and folders below the first document id, numbered by
    // zid; documents and tables numbered by zid2 from the first id of their range on.
    static constexpr int kFirstDocumentSid = 10000000;
    static constexpr int kFirstTableSid = 15000000;
    static constexpr int kLastTableSid = 19999999;

    virtual ~CTextDataBaseCore() = default;

    // Offers to restore "Vidadara.mapx.BAK", creates the missing tables, inserts the default
    // rows into a new store and hands every library row to InsertTreeItem, parents first.
    void OpenDatabase();
    // The part of OpenDatabase after the backup's offer: creates the missing tables and hands
    // every library row to InsertTreeItem, parents first (also for a store that replaced the
    // one read before).
    void ReadLibraryRows();

    // What the last OpenDatabase found wrong with the store, for start-up to tell the user
    // (store::StoreProblemText gives the sentence); None when the store is usable.
    store::StoreProblem OpenProblem() const { return m_problem; }
    // Whether the store in the current folder is yet to be made: neither it nor a backup to
    // restore in its place exists.
    static bool IsFirstStart();
    // Whether a backup of the store ("Vidadara.mapx.BAK") waits beside it.
    static bool HasBackup();
    // Puts the backup in the store's place (the store it replaces goes aside as
    // "Vidadara.mapx.OLD"). False when it did not take the store's place.
    static bool RestoreBackupFile();
    // Moves a damaged store (with its rollback journal) aside under a name that says so,
    // "Vidadara.mapx.损坏-<date>-<time>", so that nothing is ever written into it and a new store
    // or the backup can take its place. The name used (code page 936), empty when it could not
    // be moved.
    static CString PutDamagedStoreAside();
    // The part of OpenDatabase that needs no window: creates the missing tables, inserts the
    // default rows into a new store and raises each id counter past the ids in use. Start-up runs it for a new store
    // beside the display's start, so that OpenDatabase then only reads. 0 when done, else the
    // store's result code of the first statement that failed (a full disk gives SQLITE_FULL).
    static int PrepareTables();
    // Raises each id counter past the ids in use, as PrepareTables does: for a counter found
    // behind after start-up. 0 when done, else the store's result code of the statement that failed.
    static int RaiseCounters();

    // Each returns the current value of its counter and stores that value plus one, in one
    // transaction; -1 when the store could not be read or written, or stayed locked by another
    // connection for a whole lock wait without a commit (no id was given out). While other
    // connections keep committing, the wait goes on.
    int NextQid();
    int NextZid();
    int NextZid2();
    // The store's result code of the last of them that gave -1 (0 after one that gave an id).
    int LastCounterFailure() const { return m_counterFailure; }

    // The "CREATE TABLE if not exists" statements of the store's 21 tables, in order.
    static const std::vector<const char*>& TableStatements();

    // The tables whose rows belong to one map through its id (column sid): the node-search
    // rows and the texts, tables, pictures and files of the map's nodes.
    static const std::vector<const char*>& MapRowTables();
    // Run inside the caller's transaction after the items' library rows were deleted: deletes
    // the rows of MapRowTables whose id is one of `sids` and is no longer the id of any library
    // row (a row another item still has stays). False when a statement failed.
    static bool DeleteMapRows(Query& q, const std::vector<int>& sids);
    // Deletes the rows of MapRowTables whose id no library row has. False on failure.
    static bool DeleteOrphanMapRows(Query& q);
    // Run inside the caller's transaction: copies the node pages of map `fromSid` (the texts,
    // tables, pictures and files of its nodes) to map `toSid`, which was saved from it as a new
    // item; `fromSid` keeps its own. False when a statement failed.
    static bool CopyNodePages(Query& q, int fromSid, int toSid);

    // One library row: its id, its parent's id, display name, kind (3 root, 1 default
    // folder, 0 folder, 9 map) and list flag. The first row handed over is the root; every
    // later row's parent has been handed over before it.
    virtual void InsertTreeItem(int sid, int spid, const CString& name, int kind, int slist) = 0;

protected:
    // The owner window of the restore question (the main window).
    virtual void* MessageBoxOwner() const { return nullptr; }

private:
    void OfferBackupRestore();
    static bool PrepareTables(Query& q);
    int NextCounter(const char* selectSql, const char* updateSql);

    store::StoreProblem m_problem = store::StoreProblem::None;
    int m_counterFailure = 0;
};
