#include "store/CTextDataBaseCore.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "store/Database.h"
#include "store/LibraryIdentity.h"
#include "store/Query.h"
#include "store/StoreGeneration.h"
#include "store/StoreMessageBox.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kBackupFileName = "Vidadara.mapx.BAK";
// Where a restore puts the store it replaces, with that store's rollback journal beside it
// under the name SQLite gives a journal, so the pair stays together.
constexpr const char* kReplacedFileName = "Vidadara.mapx.OLD";
constexpr const char* kReplacedJournalName = "Vidadara.mapx.OLD-journal";
constexpr const char* kStoreJournalName = "Vidadara.mapx-journal";

// The store's tables, in the order they are created.
const std::vector<const char*> kCreateTables = {
    "CREATE TABLE if not exists sinfo (sid, spid, srcid, desid, sdate, schange, sname, stag, stxt, sxml, spic, "
    "scolor, sstate, spass, stree, slist, sconcern, sdate1, sdate2, spercent, sresource, sshape, sgatt, asample, "
    "skeep)",
    "CREATE TABLE if not exists snode (sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext)",
    "CREATE TABLE if not exists ainit (aid, aname, amode, aseed, apass, ablink, aface, abar, alast, cloudname, "
    "clouduser, cloudpassword, cloudaction, cloudparameter, cloudprovider, akeep)",
    "CREATE TABLE if not exists binit (bid, bname, btype, bvalue1, bvalue2)",
    "CREATE TABLE if not exists xfile (sid, nodeid, xid, xpage, xtype, xdes, xinfo blob)",
    "CREATE TABLE if not exists xfile2 (sid, nodeid, xid, xname, xsize, xdate, xinfo blob)",
    "CREATE TABLE if not exists yfile (sid, nodeid, yid, ypage, yinfo)",
    "CREATE TABLE if not exists yfile2 (sid, nodeid, yid, yinfo)",
    "CREATE TABLE if not exists xicon (aid integer UNIQUE, ainfo blob)",
    "CREATE TABLE if not exists yicon (bid integer UNIQUE, btype, binfo blob)",
    "CREATE TABLE if not exists xsid (xid integer)",
    "CREATE TABLE if not exists ysid (yid integer)",
    "CREATE TABLE if not exists zsid (zid integer, zid2 integer)",
    "CREATE TABLE if not exists qsid (qid integer)",
    "CREATE TABLE if not exists slook (sid, sname, sdesc)",
    "CREATE TABLE if not exists scond (sid, srow, scol, svalue)",
    "CREATE TABLE if not exists sbuff (sid, sname, stag, sxml)",
    "CREATE TABLE if not exists snote (sid, sname, scolor, spercent, stype)",
    "CREATE TABLE if not exists sitem (sid, scid, stext, stype)",
    "CREATE TABLE if not exists fnode (sid, sname, sicon, smask, scolor)",
    "CREATE TABLE if not exists cnode (sid, scid, scname, scicon, scmask, sccolor)",
};

struct LibraryRow {
    int sid;
    int spid;
    CString name;
    int kind;
    int slist;
};

// The default rows, inside the caller's transaction: a start killed half-way must not leave a
// root without its counters (every later id would be 0). A counter that already has its row
// keeps it. False when a statement failed.
bool InsertDefaultRows(Query& q)
{
    return q.execute("insert into sinfo(sid,spid, sname, stree, slist) values (0, -1, ?,3, 0)", {Gbk("所有")}) &&
           q.execute("insert into sinfo(sid,spid, sname, stree, slist) values (1, 0, ?, 1, 0)", {Gbk("未分类")}) &&
           q.execute("insert into ainit(aid, aname, amode, apass, abar) values (1, ?, 0, '', 1)",
                     {Gbk("让思想自由奔跑.")}) &&
           q.execute("insert into xsid(xid) select 1 where not exists (select * from xsid)") &&
           q.execute("insert into ysid(yid) select 1 where not exists (select * from ysid)") &&
           q.execute("insert into zsid(zid, zid2) select 2, 1 where not exists (select * from zsid)") &&
           q.execute("insert into qsid(qid) select 1 where not exists (select * from qsid)");
}

bool CreateTables(Query& q)
{
    bool ok = true;
    for (const char* sql : kCreateTables) ok = q.execute(sql) && ok;
    return ok;
}

// How many of the default rows (the root and the default folder) the store has; -1 when it
// could not be read.
int DefaultRowCount(Query& q)
{
    const int count = q.get_int("select count(*) from sinfo where stree = 1 or stree = 3");
    return q.last_error() != 0 ? -1 : count;
}

// Each counter and the least value it may hold: past every id it has given out, so that the
// next id it gives is free. Maps and folders take the value of zid itself, documents and tables
// that of zid2 (added to their range's first id), favourite groups and entries and templates
// that of qid; notes and their lines, saved searches, pictures and files and shared images take
// the value plus one.
struct Counter {
    const char* table;
    const char* column;
    int firstValue;  // the value a new store starts with
    const char* leastSql;
};

// Sids of the library rows below the documents' range are maps and folders.
const Counter kCounters[] = {
    {"xsid", "xid", 1,
     "select max(coalesce((select max(xid) from xfile), 0), coalesce((select max(xid) from xfile2), 0))"},
    {"ysid", "yid", 1, "select coalesce((select max(bid) from yicon), 0)"},
    {"zsid", "zid", 2, "select coalesce(max(sid), 0) + 1 from sinfo where sid < 10000000"},
    {"zsid", "zid2", 1,
     "select coalesce(max(case when sid < 15000000 then sid - 10000000 else sid - 15000000 end), 0) + 1 "
     "from sinfo where sid >= 10000000 and sid < 20000000"},
    {"qsid", "qid", 1,
     "select max(coalesce((select max(sid) from fnode) + 1, 0), coalesce((select max(scid) from cnode) + 1, 0), "
     "coalesce((select max(sid) from sbuff) + 1, 0), coalesce((select max(sid) from snote), 0), "
     "coalesce((select max(scid) from sitem), 0), coalesce((select max(sid) from slook), 0))"},
};
static_assert(CTextDataBaseCore::kFirstDocumentSid == 10000000 && CTextDataBaseCore::kFirstTableSid == 15000000 &&
              CTextDataBaseCore::kLastTableSid == 19999999);

// A counter below an id in use hands that id out again, and the new item's save then meets the
// row that holds it; a counter table without its row hands out the same id for ever. Every
// counter is raised to its least value (a row given back to a table without one), all in one
// transaction. The counters are read first, so that a store whose counters are right is only
// read. 0 when done, else the result code of the statement that failed.
int RaiseCountersPastIdsInUse(Query& q)
{
    auto failure = [&q] { return q.last_error() != 0 ? q.last_error() : SQLITE_ERROR; };
    std::vector<std::pair<const Counter*, int>> raises;
    for (const Counter& c : kCounters) {
        const int least = std::max(c.firstValue, q.get_int(c.leastSql));
        if (q.last_error() != 0) return failure();
        // An empty table, or a NULL value (a row put in by hand), counts as below every id.
        const std::string valueSql = std::string("select coalesce(max(") + c.column + "), -1) from " + c.table;
        const int value = q.get_int(valueSql.c_str());
        if (q.last_error() != 0) return failure();
        if (value < least) raises.emplace_back(&c, least);
    }
    if (raises.empty()) return 0;
    if (!q.execute("begin immediate")) return failure();
    bool ok = true;
    for (const auto& [c, least] : raises) {
        const std::string table = c->table;
        const std::string column = c->column;
        ok = ok &&
             q.execute(("insert into " + table + "(" + column + ") select ? where not exists (select * from " + table +
                        ")").c_str(),
                       {least}) &&
             q.execute(("update " + table + " set " + column + " = ?").c_str(), {least});
    }
    if (ok && q.execute("commit")) return 0;
    const int code = failure();
    q.execute("rollback");
    return code;
}

// The tables keyed by a map's id, and the condition of a row whose map is not in the library.
const std::vector<const char*> kMapRowTables = {"snode", "xfile", "xfile2", "yfile", "yfile2"};
constexpr const char* kNotInLibrary = " sid not in ( select sid from sinfo where sid is not null )";
// Ids deleted by one statement: well below SQLite's limit of bound values.
constexpr size_t kIdsPerStatement = 400;

// Rows of maps that are no longer in the library (left by a delete that did not take them
// along) would show those maps in every search and list built on the node-search rows, and
// keep the pictures and files of their nodes in the store for ever. All tables or none.
void RemoveOrphanMapRows(Query& q)
{
    if (!q.execute("begin immediate")) return;
    const bool ok = CTextDataBaseCore::DeleteOrphanMapRows(q) && q.execute("commit");
    if (!ok) q.execute("rollback");
}

// The root of the library: the row of kind 3 (with parent -1 and the lowest id among
// several); a store without one falls back to its first row.
size_t FindRoot(const std::vector<LibraryRow>& rows)
{
    size_t root = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind != 3) continue;
        if (root == rows.size()) {
            root = i;
            continue;
        }
        const bool better = (rows[i].spid == -1) != (rows[root].spid == -1) ? rows[i].spid == -1
                                                                                 : rows[i].sid < rows[root].sid;
        if (better) root = i;
    }
    return root == rows.size() ? 0 : root;
}

// Orders the rows so that each comes after its parent: the root first, then level by level,
// siblings in the order they were read. A row that cannot be reached from the root (its
// parent is missing, negative or NULL, or it sits in a cycle) is not dropped: it is handed
// over under the root, after the rest, followed by the rows beneath it.
std::vector<LibraryRow> ParentsFirst(std::vector<LibraryRow> rows)
{
    std::vector<LibraryRow> ordered;
    if (rows.empty()) return ordered;
    const size_t root = FindRoot(rows);
    std::multimap<int, size_t> childrenOf;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i != root) childrenOf.emplace(rows[i].spid, i);
    std::vector<bool> placed(rows.size(), false);
    std::set<int> expanded;
    auto placeFrom = [&](size_t first) {
        placed[first] = true;
        ordered.push_back(rows[first]);
        for (size_t next = ordered.size() - 1; next < ordered.size(); ++next) {
            const int sid = ordered[next].sid;
            if (!expanded.insert(sid).second) continue;
            auto [begin, end] = childrenOf.equal_range(sid);
            for (auto it = begin; it != end; ++it) {
                if (placed[it->second]) continue;
                placed[it->second] = true;
                ordered.push_back(rows[it->second]);
            }
        }
    };
    placeFrom(root);
    const int rootSid = rows[root].sid;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (placed[i]) continue;
        rows[i].spid = rootSid;
        placeFrom(i);
    }
    return ordered;
}

bool IsRegularFile(const char* path)
{
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Puts the backup in the store's place. The store it replaces goes aside together with its
// rollback journal: a journal left behind would be played back onto the restored file at its
// first open and corrupt it. When the backup cannot take the store's place, everything is
// moved back.
void RestoreBackup()
{
    if (!IsRegularFile(kBackupFileName)) return;
    DeleteFile(kReplacedJournalName);
    const bool hadJournal = PathFileExists(kStoreJournalName);
    if (hadJournal && !MoveFileEx(kStoreJournalName, kReplacedJournalName, MOVEFILE_REPLACE_EXISTING)) return;
    const bool hadStore = PathFileExists(store::kStoreFileName);
    if (hadStore && !MoveFileEx(store::kStoreFileName, kReplacedFileName, MOVEFILE_REPLACE_EXISTING)) {
        if (hadJournal) MoveFileEx(kReplacedJournalName, kStoreJournalName, MOVEFILE_REPLACE_EXISTING);
        return;
    }
    if (MoveFileEx(kBackupFileName, store::kStoreFileName, MOVEFILE_REPLACE_EXISTING)) {
        store::StoreGeneration::Advance();
        // The backup now holds a library of its own: what was made for the store it replaced
        // (its maps' autosave files) is told apart from it.
        Database db(store::kStoreFileName);
        Query q(db);
        store::LibraryIdentity::RenewId(q);
        return;
    }
    if (hadStore) MoveFileEx(kReplacedFileName, store::kStoreFileName, MOVEFILE_REPLACE_EXISTING);
    if (hadJournal) MoveFileEx(kReplacedJournalName, kStoreJournalName, MOVEFILE_REPLACE_EXISTING);
}

} // namespace

const std::vector<const char*>& CTextDataBaseCore::TableStatements() { return kCreateTables; }

const std::vector<const char*>& CTextDataBaseCore::MapRowTables() { return kMapRowTables; }

bool CTextDataBaseCore::DeleteMapRows(Query& q, const std::vector<int>& sids)
{
    for (size_t from = 0; from < sids.size(); from += kIdsPerStatement) {
        const size_t count = std::min(kIdsPerStatement, sids.size() - from);
        std::string in = " where sid in (";
        for (size_t i = 0; i < count; ++i) in += i == 0 ? "?" : ", ?";
        in += ") and";
        const SqlParams values(sids.begin() + static_cast<long>(from), sids.begin() + static_cast<long>(from + count));
        for (const char* table : kMapRowTables) {
            const std::string sql = std::string("delete from ") + table + in + kNotInLibrary;
            if (!q.execute(sql.c_str(), values)) return false;
        }
    }
    return true;
}

bool CTextDataBaseCore::DeleteOrphanMapRows(Query& q)
{
    for (const char* table : kMapRowTables) {
        const std::string sql = std::string("delete from ") + table + " where" + kNotInLibrary;
        if (!q.execute(sql.c_str())) return false;
    }
    return true;
}

bool CTextDataBaseCore::CopyNodePages(Query& q, int fromSid, int toSid)
{
    static constexpr const char* kCopies[] = {
        "insert into yfile(sid, nodeid, yid, ypage, yinfo) select ?, nodeid, yid, ypage, yinfo from yfile where sid = ?",
        "insert into yfile2(sid, nodeid, yid, yinfo) select ?, nodeid, yid, yinfo from yfile2 where sid = ?",
        "insert into xfile(sid, nodeid, xid, xpage, xtype, xdes, xinfo) select ?, nodeid, xid, xpage, xtype, xdes, "
        "xinfo from xfile where sid = ?",
        "insert into xfile2(sid, nodeid, xid, xname, xsize, xdate, xinfo) select ?, nodeid, xid, xname, xsize, "
        "xdate, xinfo from xfile2 where sid = ?",
    };
    for (const char* copy : kCopies)
        if (!q.execute(copy, {static_cast<long long>(toSid), static_cast<long long>(fromSid)})) return false;
    return true;
}

void CTextDataBaseCore::OfferBackupRestore()
{
    if (!PathFileExists(kBackupFileName)) return;
    store::MessageBoxParams params;
    params.customButtons = Gbk("是\n否\n取消");
    params.timeoutSeconds = 5;
    params.textColor = RGB(255, 0, 0);
    params.backgroundColor = RGB(255, 255, 255);
    store::MessageBoxHost* box = store::InstalledMessageBox();
    // No message box yet: the answer that keeps both files.
    const int result =
        box ? box->XMessageBox(MessageBoxOwner(),
                               Gbk("发现一个备份文件.\n选择[是]进行恢复, 选择[否]会删除这个备份文件, 选择[取消]留待以后处理!"),
                               Gbk("提示"), store::kMbDefButton3, params)
            : store::kCustomButton3;
    switch (result & 0xFF) {
    case store::kCustomButton1:
        RestoreBackup();
        break;
    case store::kCustomButton2:
        DeleteFile(kBackupFileName);
        break;
    default:
        break;
    }
}

bool CTextDataBaseCore::HasBackup() { return IsRegularFile(kBackupFileName); }

bool CTextDataBaseCore::RestoreBackupFile()
{
    RestoreBackup();
    return !PathFileExists(kBackupFileName) && PathFileExists(store::kStoreFileName);
}

CString CTextDataBaseCore::PutDamagedStoreAside()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
    const CString aside = CString(store::kStoreFileName) + Gbk(".损坏") + stamp;
    const CString journal = aside + "-journal";
    if (PathFileExists(aside)) return CString();  // never over an earlier one
    if (!MoveFileEx(store::kStoreFileName, aside, 0)) return CString();
    // The journal belongs to the damaged file: played back onto a new store it would damage that.
    if (PathFileExists(kStoreJournalName) && !MoveFileEx(kStoreJournalName, journal, 0)) {
        MoveFileEx(aside, store::kStoreFileName, 0);
        return CString();
    }
    store::StoreGeneration::Advance();
    return aside;
}

bool CTextDataBaseCore::IsFirstStart()
{
    return !PathFileExists(store::kStoreFileName) && !PathFileExists(kBackupFileName);
}

bool CTextDataBaseCore::PrepareTables(Query& q)
{
    bool failed = false;
    // A new store is written in one transaction (the tables and the default rows), synced once.
    // On a store that has them all nothing is written and the commit costs nothing: the
    // transaction starts deferred, so such a store is only read.
    bool done = false;
    if (q.execute("begin")) {
        failed = !CreateTables(q);
        const int defaultRows = failed ? -1 : DefaultRowCount(q);
        failed = failed || defaultRows < 0;
        // A new store is given its library id with its default rows.
        const bool rowsIn =
            failed || defaultRows > 0 || (InsertDefaultRows(q) && store::LibraryIdentity::EnsureId(q));
        if (failed || !rowsIn) {
            q.execute("rollback");
        } else if (!q.execute("commit")) {
            failed = true;
        }
        // Default rows that did not go in: the tables and the rows are tried apart below.
        done = failed || rowsIn;
    }
    if (!done) {
        // The tables in a transaction of their own (one by one when none starts), then the
        // default rows in theirs.
        const bool inTransaction = q.execute("begin");
        failed = !CreateTables(q);
        if (inTransaction && !q.execute(failed ? "rollback" : "commit")) failed = true;
        const int defaultRows = DefaultRowCount(q);
        failed = defaultRows < 0 || failed;
        if (defaultRows == 0 && !failed && q.execute("begin immediate"))
            q.execute(InsertDefaultRows(q) ? "commit" : "rollback");
    }
    if (!failed) RaiseCountersPastIdsInUse(q);
    if (!failed) RemoveOrphanMapRows(q);
    // A store of an earlier version is given its library id now; one that cannot be written
    // keeps none, and what is made for it names no library.
    if (!failed) store::LibraryIdentity::EnsureId(q);
    return !failed;
}

int CTextDataBaseCore::RaiseCounters()
{
    Database db(store::kStoreFileName);
    Query q(db);
    return RaiseCountersPastIdsInUse(q);
}

int CTextDataBaseCore::PrepareTables()
{
    Database db(store::kStoreFileName);
    Query q(db);
    if (PrepareTables(q))
        return 0;
    return q.first_error() != 0 ? q.first_error() : SQLITE_ERROR;
}

void CTextDataBaseCore::OpenDatabase()
{
    OfferBackupRestore();
    ReadLibraryRows();
}

void CTextDataBaseCore::ReadLibraryRows()
{
    m_problem = store::StoreProblem::None;
    Database db(store::kStoreFileName);
    Query q(db);
    bool failed = !PrepareTables(q);

    std::vector<LibraryRow> rows;
    q.get_result("select sid,spid,sname,stree, slist from sinfo order by spid, sid");
    while (q.next_row()) {
        LibraryRow row{};
        row.slist = static_cast<int>(q.column_double(4));
        row.kind = static_cast<int>(q.column_double(3));
        row.name = q.column_text(2);
        row.spid = static_cast<int>(q.column_double(1));
        row.sid = static_cast<int>(q.column_double(0));
        rows.push_back(row);
    }
    failed = q.last_error() != 0 || failed;
    q.release_result();
    // Tell start-up why the store is not usable; a store that could not even be read
    // whole is damaged when the file itself looks right.
    m_problem = store::DiagnoseStore(store::kStoreFileName, failed);
    if (failed && m_problem == store::StoreProblem::None) m_problem = store::StoreProblem::Damaged;
    for (const LibraryRow& row : ParentsFirst(std::move(rows)))
        InsertTreeItem(row.sid, row.spid, row.name, row.kind, row.slist);
}

int CTextDataBaseCore::NextCounter(const char* selectSql, const char* updateSql)
{
    Database db(store::kStoreFileName);
    Query q(db);
    m_counterFailure = 0;
    auto fail = [this, &q] {
        m_counterFailure = q.last_error() != 0 ? q.last_error() : SQLITE_ERROR;
        return -1;
    };
    // Read and advance under one write lock taken up front, so that two programs on the
    // same store never get the same id. Waiting for that lock is not a queue: a program that
    // commits one transaction after another (taking ids of its own, say) can win the lock
    // every time it comes free for longer than the lock wait. So the wait starts again for as
    // long as the store keeps changing, and only a store held for a whole lock wait without
    // one commit is a failure.
    int seen = q.get_int("PRAGMA data_version");
    if (q.last_error() != 0) return fail();
    while (!q.execute("begin immediate")) {
        if (q.last_error() != SQLITE_BUSY) return fail();
        const int failure = q.last_error();
        const int now = q.get_int("PRAGMA data_version");
        if (q.last_error() != 0) return fail();
        if (now == seen) {
            m_counterFailure = failure;
            return -1;
        }
        seen = now;
    }
    const int n = q.get_int(selectSql);
    const bool ok = q.last_error() == 0 && q.execute(updateSql, {n + 1}) && q.execute("commit");
    if (!ok) {
        const int failure = q.last_error() != 0 ? q.last_error() : SQLITE_ERROR;
        q.execute("rollback");
        m_counterFailure = failure;
        return -1;
    }
    return n;
}

int CTextDataBaseCore::NextQid() { return NextCounter("select max(qid) from qsid", "update qsid set qid = ?"); }

int CTextDataBaseCore::NextZid() { return NextCounter("select max(zid) from zsid", "update zsid set zid = ?"); }

int CTextDataBaseCore::NextZid2() { return NextCounter("select max(zid2) from zsid", "update zsid set zid2 = ?"); }
