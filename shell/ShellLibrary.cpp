#include "shell/ShellLibrary.h"

#include "platform/base/FileSystem.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/Transaction.h"

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <string_view>

namespace shell {

namespace {

int Now() { return static_cast<int>(std::time(nullptr)); }

// A long text bound where it lies.
SqlTextRef Ref(const CString& text) { return {text.GetString(), text.GetLength()}; }

// The item's row in one statement, so that SQLite rewrites the row (and its long XML) once.
// A row that keeps its size is overwritten in place, and only the pages whose bytes changed
// are written.
bool WriteItemRow(Query& q, const ItemSave& save, bool exists)
{
    if (!exists &&
        !q.execute("insert into sinfo(sid, spid, sdate, sname, stag, sxml, stree, slist, sconcern) "
                   "values (?, 1, ?, ?, ?, ?, 9, ?, 0)",
                   {save.id, Now(), save.name, Ref(save.tag), Ref(save.xml), save.slist}))
        return false;
    if (!save.properties)
        return !exists || q.execute("update sinfo set sname = ?, stag = ?, sxml = ?, sdate = ? where sid = ?",
                                    {save.name, Ref(save.tag), Ref(save.xml), Now(), save.id});
    const MapPropertiesRecord& p = *save.properties;
    if (!exists)
        return q.execute("update sinfo set stxt = ?, scolor = ?, sstate = ?, spass = ?, sdate1 = ?, sdate2 = ?, "
                         "spercent = ?, sresource = ?, sshape = ? where sid = ?",
                         {p.stxt, p.scolor, p.sstate, p.spass, p.sdate1, p.sdate2, p.spercent, p.sresource, p.sshape,
                          save.id});
    return q.execute("update sinfo set sname = ?, stag = ?, sxml = ?, sdate = ?, stxt = ?, scolor = ?, sstate = ?, "
                     "spass = ?, sdate1 = ?, sdate2 = ?, spercent = ?, sresource = ?, sshape = ? where sid = ?",
                     {save.name, Ref(save.tag), Ref(save.xml), Now(), p.stxt, p.scolor, p.sstate, p.spass, p.sdate1, p.sdate2,
                      p.spercent, p.sresource, p.sshape, save.id});
}

// One node-search row as the save writes it, column by column.
struct NodeRowValues {
    int sid;
    const CString& folder;
    const CString& map;
    const NodeIndexRow& node;
};

bool SameText(Query& q, int column, const CString& text)
{
    return q.column_type(column) == SQLITE_TEXT &&
           q.column_view(column) == std::string_view(text.GetString(), static_cast<size_t>(text.GetLength()));
}

bool SameInt(Query& q, int column, int value)
{
    return q.column_type(column) == SQLITE_INTEGER && q.column_int(column) == value;
}

// True when the current row of `q` (rowid, then the seven columns) holds exactly these values.
bool RowHolds(Query& q, const NodeRowValues& v)
{
    return SameInt(q, 1, v.sid) && SameText(q, 2, v.folder) && SameText(q, 3, v.map) &&
           SameText(q, 4, v.node.Title) && SameInt(q, 5, v.node.FirstLevel) && SameInt(q, 6, v.node.Icon) &&
           SameText(q, 7, v.node.Code);
}

// Makes the map's node-search rows equal to `save.nodeRows`, in their order, touching only
// what differs: the n-th stored row of the map (by rowid) is compared with the n-th new row
// and rewritten when it differs, stored rows beyond the new count are deleted and new rows
// beyond the stored count are appended. The map's rows read back as a full rewrite would
// leave them, and an unchanged map writes none.
bool WriteNodeRows(Query& q, const ItemSave& save, const CString& folder)
{
    const std::vector<NodeIndexRow>& rows = *save.nodeRows;
    struct Stored {
        std::int64_t rowid;
        bool same;
    };
    std::vector<Stored> stored;
    q.get_result("select rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext from snode "
                 "where sid = ? order by rowid",
                 {save.id});
    while (q.next_row()) {
        const size_t at = stored.size();
        const bool same = at < rows.size() && RowHolds(q, {save.id, folder, save.name, rows[at]});
        stored.push_back({q.column_int64(0), same});
    }
    const bool read = q.last_error() == 0;
    q.release_result();
    if (!read)
        return false;
    for (size_t at = 0; at < stored.size(); ++at) {
        if (stored[at].same)
            continue;
        const bool done =
            at < rows.size()
                ? q.execute_kept("update snode set sid = ?, sname = ?, pname = ?, snodeid = ?, snodelevel = ?, "
                                 "snodeicon = ?, snodetext = ? where rowid = ?",
                                 {save.id, folder, save.name, rows[at].Title, rows[at].FirstLevel, rows[at].Icon,
                                  rows[at].Code, static_cast<long long>(stored[at].rowid)})
                : q.execute_kept("delete from snode where rowid = ?", {static_cast<long long>(stored[at].rowid)});
        if (!done)
            return false;
    }
    for (size_t at = stored.size(); at < rows.size(); ++at) {
        if (!q.execute_kept("insert into snode values(?, ?, ?, ?, ?, ?, ?)",
                            {save.id, folder, save.name, rows[at].Title, rows[at].FirstLevel, rows[at].Icon,
                             rows[at].Code}))
            return false;
    }
    return true;
}

} // namespace

ShellLibrary::ShellLibrary(std::string storePath) : m_path(std::move(storePath)), m_store(m_path) {}

StoreCheck ShellLibrary::ProbeStore() const
{
    // Looked at before the store is opened: opening makes an empty file.
    const bool firstStart = !PathFileExists(m_path.c_str()) && !PathFileExists((m_path + ".BAK").c_str());
    int failure = 0;
    {
        Database& db = m_store.Get();
        Query q(db);
        q.get_int("select count(*) from sqlite_master");
        failure = q.last_error();
        // The library rows, read as the library pane reads them: a damaged page among them is
        // found before anything is written into the store.
        if (failure == 0 && q.get_int("select count(*) from sqlite_master where name = 'sinfo'") > 0) {
            q.get_result("select sid,spid,sname,stree, slist from sinfo order by spid, sid");
            while (q.next_row()) {
            }
            failure = q.last_error();
            q.release_result();
        }
    }
    if (failure == 0 && firstStart) {
        store::SharedConnectionScope scope(m_store);
        failure = CTextDataBaseCore::PrepareTables();
    }
    if (failure == 0)
        return {};
    // A store that cannot be used is not kept open.
    m_store.Close();
    StoreCheck check;
    check.problem = store::DiagnoseStore(m_path.c_str());
    if (check.problem == store::StoreProblem::None) {
        switch (failure & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: check.problem = store::StoreProblem::Damaged; break;
        case SQLITE_FULL: check.problem = store::StoreProblem::NoSpace; break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: check.problem = store::StoreProblem::InUse; break;
        default: break;
        }
    }
    // Another connection's lock is not another program's store: the write-failure sentence says it.
    check.text = check.problem != store::StoreProblem::None && check.problem != store::StoreProblem::InUse
                     ? store::StoreProblemText(check.problem).str()
                     : store::StoreWriteFailureText(failure).str();
    return check;
}

void ShellLibrary::TakeStoreFrom(ShellLibrary& checked)
{
    if (&checked == this || checked.m_path != m_path)
        return;
    m_store = std::move(checked.m_store);
    checked.m_store = store::StoreConnection(checked.m_path);
}

int ShellLibrary::ReadSettingInt(const char* sql) const
{
    Database& db = m_store.Get();
    Query q(db);
    return q.get_int(sql);
}

CString ShellLibrary::ReadSettingString(const char* sql) const
{
    Database& db = m_store.Get();
    Query q(db);
    return CString(q.get_text(sql));
}

CString ShellLibrary::ReadTitleText() const { return ReadSettingString("select aname from ainit"); }
CString ShellLibrary::ReadStartPassword() const { return ReadSettingString("select apass from ainit"); }
int ShellLibrary::ReadLeftBarStartPage() const { return ReadSettingInt("select abar from ainit"); }
int ShellLibrary::ReadStartMode() const { return ReadSettingInt("select amode from ainit"); }

bool ShellLibrary::WriteStartPassword(const CString& stored) const
{
    Database& db = m_store.Get();
    Query q(db);
    return q.execute("update ainit set apass = ?", {stored});
}

int ShellLibrary::NextMapId(int kind) const
{
    Database& db = m_store.Get();
    Query q(db);
    m_idFailure = 0;
    auto fail = [this](int code) {
        m_idFailure = code != 0 ? code : SQLITE_ERROR;
        return 0;
    };
    Transaction transaction(q);
    if (!transaction.Open())
        return fail(q.last_error());
    const char* select = kind == 0 ? "select max(zid) from zsid" : "select max(zid2) from zsid";
    const char* update = kind == 0 ? "update zsid set zid = ?" : "update zsid set zid2 = ?";
    const int id = q.get_int(select);
    if (id <= 0 || !q.execute(update, {id + 1}))
        return fail(q.last_error());
    return transaction.Commit() ? id : fail(transaction.CommitFailure());
}

ItemRow ShellLibrary::ReadMapRow(int id) const
{
    ItemRow row;
    Database& db = m_store.Get();
    Query q(db);
    if (q.get_result("select sname,sxml from sinfo where sid = ?", {id}) && q.next_row()) {
        row.found = true;
        row.name = q.column_text(0);
        // Every byte, a damaged text's stray zero bytes and what follows them included.
        row.content = CString(q.column_view(1));
    }
    row.error = q.last_error();
    q.release_result();
    return row;
}

ItemRow ShellLibrary::ReadTaggedRow(int id) const
{
    ItemRow row;
    Database& db = m_store.Get();
    Query q(db);
    if (q.get_result("select sname,stag from sinfo where sid = ?", {id}) && q.next_row()) {
        row.found = true;
        row.name = q.column_text(0);
        row.content = q.column_text(1);
    }
    q.release_result();
    return row;
}

bool ShellLibrary::NameExists(const CString& name) const
{
    Database& db = m_store.Get();
    Query q(db);
    return q.get_int("select count(*) from sinfo where spid = 1 and slist = 0 and sname = ?", {name}) > 0;
}

bool ShellLibrary::MapExists(int id) const
{
    Database& db = m_store.Get();
    Query q(db);
    return q.get_int("select count(*) from sinfo where sid = ?", {id}) > 0;
}

SaveOutcome ShellLibrary::SaveItem(const ItemSave& save) const
{
    auto failed = [](const Query& q, SaveOutcome::Stage stage) {
        return SaveOutcome{stage, q.last_error() != 0 ? q.last_error() : SQLITE_ERROR};
    };
    Database& db = m_store.Get();
    Query q(db);
    // A map's whole row and its node rows stay in memory for the save (and for the next one):
    // no page is read twice and none reaches the file before the commit.
    q.execute("PRAGMA cache_size = -16384");
    // Content that a change frees on table pages is still zeroed, but the long XML's old
    // overflow pages are not: zeroing them would journal and write the whole old text again.
    // The pages stay enciphered, and the next save of the map takes them for its new text.
    q.execute("PRAGMA secure_delete = FAST");
    q.set_lock_wait_report(save.lockWait);
    Transaction transaction(q);
    if (!transaction.Open())
        return failed(q, SaveOutcome::Stage::Start);
    const bool exists = q.get_int("select count(*) from sinfo where sid = ?", {save.id}) > 0;
    if (q.last_error() != 0)
        return failed(q, SaveOutcome::Stage::Write);
    // The copy and the new text commit together: the stored text is never gone without its copy.
    if (exists && !save.keepStoredAs.IsEmpty() &&
        !q.execute("insert into sinfo(sid, spid, sdate, sname, stag, sxml, stree, slist, sconcern) "
                   "select ?, 1, ?, ?, stag, sxml, 9, 0, 0 from sinfo where sid = ?",
                   {save.keptId, Now(), save.keepStoredAs, save.id}))
        return failed(q, SaveOutcome::Stage::Write);
    if (!WriteItemRow(q, save, exists))
        return failed(q, SaveOutcome::Stage::Write);
    if (save.nodeRows) {
        const CString folder(q.get_text(
            "select distinct sname from sinfo where sid in ( select spid from sinfo where sid = ? )", {save.id}));
        if (!WriteNodeRows(q, save, folder))
            return failed(q, SaveOutcome::Stage::Write);
    }
    if (!transaction.Commit())
        return SaveOutcome{SaveOutcome::Stage::Commit, transaction.CommitFailure() != 0 ? transaction.CommitFailure() : SQLITE_ERROR};
    return {};
}

} // namespace shell
