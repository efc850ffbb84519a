#include "store/CTextDataBaseCore.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreMessageBox.h"

#include <map>
#include <set>
#include <vector>

namespace {

constexpr const char* kBackupFileName = "Vidadara.mapx.BAK";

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

void InsertDefaultRows(Query& q)
{
    q.execute("insert into sinfo(sid,spid, sname, stree, slist) values (0, -1, ?,3, 0)", {Gbk("所有")});
    q.execute("insert into sinfo(sid,spid, sname, stree, slist) values (1, 0, ?, 1, 0)", {Gbk("未分类")});
    q.execute("insert into ainit(aid, aname, amode, apass, abar) values (1, ?, 0, '', 1)", {Gbk("让思想自由奔跑.")});
    q.execute("insert into xsid(xid) values(1)");
    q.execute("insert into ysid(yid) values(1)");
    q.execute("insert into zsid(zid, zid2) values(2, 1)");
    q.execute("insert into qsid(qid) values(1)");
}

// Orders the rows so that each comes after its parent: the first row (the root) first, then
// level by level, siblings in the order they were read. Rows whose parent never appears
// (orphans, cycles) are left out.
std::vector<LibraryRow> ParentsFirst(std::vector<LibraryRow> rows)
{
    std::vector<LibraryRow> ordered;
    if (rows.empty()) return ordered;
    std::multimap<int, size_t> childrenOf;
    for (size_t i = 1; i < rows.size(); ++i) childrenOf.emplace(rows[i].spid, i);
    std::set<int> expanded;
    ordered.push_back(rows[0]);
    for (size_t next = 0; next < ordered.size(); ++next) {
        const int sid = ordered[next].sid;
        if (!expanded.insert(sid).second) continue;
        auto [first, last] = childrenOf.equal_range(sid);
        for (auto it = first; it != last; ++it) ordered.push_back(rows[it->second]);
    }
    return ordered;
}

} // namespace

const std::vector<const char*>& CTextDataBaseCore::TableStatements() { return kCreateTables; }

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
        // One rename replaces the store: if it fails, the old store is still there.
        MoveFileEx(kBackupFileName, store::kStoreFileName, MOVEFILE_REPLACE_EXISTING);
        break;
    case store::kCustomButton2:
        DeleteFile(kBackupFileName);
        break;
    default:
        break;
    }
}

void CTextDataBaseCore::OpenDatabase()
{
    OfferBackupRestore();

    Database db(store::kStoreFileName);
    Query q(db);
    for (const char* sql : kCreateTables) q.execute(sql);
    if (q.get_int("select count(*) from sinfo where stree = 1 or stree = 3") == 0) InsertDefaultRows(q);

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
    q.release_result();
    for (const LibraryRow& row : ParentsFirst(std::move(rows)))
        InsertTreeItem(row.sid, row.spid, row.name, row.kind, row.slist);
}

int CTextDataBaseCore::NextCounter(const char* selectSql, const char* updateSql)
{
    Database db(store::kStoreFileName);
    Query q(db);
    const int n = q.get_int(selectSql);
    q.execute(updateSql, {n + 1});
    return n;
}

int CTextDataBaseCore::NextQid() { return NextCounter("select max(qid) from qsid", "update qsid set qid = ?"); }

int CTextDataBaseCore::NextZid() { return NextCounter("select max(zid) from zsid", "update zsid set zid = ?"); }

int CTextDataBaseCore::NextZid2() { return NextCounter("select max(zid2) from zsid", "update zsid set zid2 = ?"); }
