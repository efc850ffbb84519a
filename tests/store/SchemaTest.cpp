#include "StoreTestSupport.h"
#include "platform/base/CodePage.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/LibraryIdentity.h"
#include "store/Query.h"
#include "store/StoreMessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using namespace storetest;

namespace {

const char* const kBackup = "Vidadara.mapx.BAK";

std::string Utf8(const std::string& gbk) { return codepage::GbkToUtf8(gbk); }

// Column names and declared types of a table, "name type" joined by ", ".
std::string Columns(Query& q, const std::string& table)
{
    std::string out;
    q.get_result(("PRAGMA table_info(" + table + ")").c_str());
    while (q.next_row()) {
        if (!out.empty()) out += ", ";
        out += q.column_text(1);
        std::string type = q.column_text(2);
        for (char& ch : type) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (!type.empty()) out += " " + type;
    }
    q.release_result();
    return out;
}

class ScriptedMessageBox : public store::MessageBoxHost {
public:
    explicit ScriptedMessageBox(int answer) : answer_(answer) {}
    int XMessageBox(void*, const CString& text, const CString& caption, UINT style,
                    const store::MessageBoxParams& params) override
    {
        ++asked;
        lastText = text.str();
        lastCaption = caption.str();
        lastStyle = style;
        lastParams = params;
        return answer_;
    }
    int asked = 0;
    std::string lastText, lastCaption;
    UINT lastStyle = 0;
    store::MessageBoxParams lastParams;

private:
    int answer_;
};

class SchemaTest : public StoreFolderTest {
protected:
    void TearDown() override
    {
        store::InstallMessageBox(nullptr);
        StoreFolderTest::TearDown();
    }
};

} // namespace

TEST_F(SchemaTest, NewStoreGetsTablesAndDefaultRowsOnce)
{
    RecordingLibrary library;
    library.OpenDatabase();
    ASSERT_EQ(library.rows.size(), 2u);
    EXPECT_EQ(library.rows[0].sid, 0);
    EXPECT_EQ(library.rows[0].spid, -1);
    EXPECT_EQ(Utf8(library.rows[0].name), "所有");
    EXPECT_EQ(library.rows[0].kind, 3);
    EXPECT_EQ(library.rows[1].sid, 1);
    EXPECT_EQ(library.rows[1].spid, 0);
    EXPECT_EQ(Utf8(library.rows[1].name), "未分类");
    EXPECT_EQ(library.rows[1].kind, 1);

    const std::map<std::string, std::string> tables = {
        {"sinfo", "sid, spid, srcid, desid, sdate, schange, sname, stag, stxt, sxml, spic, scolor, sstate, spass, "
                  "stree, slist, sconcern, sdate1, sdate2, spercent, sresource, sshape, sgatt, asample, skeep"},
        {"snode", "sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext"},
        {"ainit", "aid, aname, amode, aseed, apass, ablink, aface, abar, alast, cloudname, clouduser, cloudpassword, "
                  "cloudaction, cloudparameter, cloudprovider, akeep"},
        {"binit", "bid, bname, btype, bvalue1, bvalue2"},
        {"xfile", "sid, nodeid, xid, xpage, xtype, xdes, xinfo blob"},
        {"xfile2", "sid, nodeid, xid, xname, xsize, xdate, xinfo blob"},
        {"yfile", "sid, nodeid, yid, ypage, yinfo"},
        {"yfile2", "sid, nodeid, yid, yinfo"},
        {"xicon", "aid integer, ainfo blob"},
        {"yicon", "bid integer, btype, binfo blob"},
        {"xsid", "xid integer"},
        {"ysid", "yid integer"},
        {"zsid", "zid integer, zid2 integer"},
        {"qsid", "qid integer"},
        {"slook", "sid, sname, sdesc"},
        {"scond", "sid, srow, scol, svalue"},
        {"sbuff", "sid, sname, stag, sxml"},
        {"snote", "sid, sname, scolor, spercent, stype"},
        {"sitem", "sid, scid, stext, stype"},
        {"fnode", "sid, sname, sicon, smask, scolor"},
        {"cnode", "sid, scid, scname, scicon, scmask, sccolor"},
    };
    Database db(store::kStoreFileName);
    Query q(db);
    EXPECT_EQ(q.get_int("select count(*) from sqlite_master where type = 'table'"), 21);
    for (const auto& [table, columns] : tables) EXPECT_EQ(Columns(q, table), columns) << table;
    // UNIQUE ids of the icon tables.
    EXPECT_TRUE(q.execute("insert into xicon (aid) values (5)"));
    EXPECT_FALSE(q.execute("insert into xicon (aid) values (5)"));
    EXPECT_TRUE(q.execute("delete from xicon"));

    EXPECT_EQ(Utf8(q.get_text("select aname from ainit where aid = 1 and amode = 0 and apass = '' and abar = 1 and "
                              "aseed is null and cloudname is null")),
              "让思想自由奔跑.");
    EXPECT_EQ(q.get_int("select count(*) from xsid where xid = 1"), 1);
    EXPECT_EQ(q.get_int("select count(*) from ysid where yid = 1"), 1);
    EXPECT_EQ(q.get_int("select count(*) from zsid where zid = 2 and zid2 = 1"), 1);
    EXPECT_EQ(q.get_int("select count(*) from qsid where qid = 1"), 1);

    RecordingLibrary again;
    again.OpenDatabase();
    EXPECT_EQ(again.rows.size(), 2u);
    const char* counts[] = {"sinfo 2", "ainit 1", "xsid 1", "ysid 1", "zsid 1", "qsid 1"};
    for (const char* expected : counts) {
        const std::string table = std::string(expected).substr(0, std::string(expected).find(' '));
        EXPECT_EQ(table + " " + std::to_string(q.get_int(("select count(*) from " + table).c_str())), expected);
    }
}

TEST_F(SchemaTest, CountersHandOutIdsAndAdvance)
{
    RecordingLibrary library;
    library.OpenDatabase();
    EXPECT_EQ(library.NextQid(), 1);
    EXPECT_EQ(library.NextZid(), 2);
    EXPECT_EQ(library.NextZid2(), 1);
    EXPECT_EQ(library.NextQid(), 2);
    EXPECT_EQ(library.NextZid(), 3);
    EXPECT_EQ(library.NextZid2(), 2);
    Database db(store::kStoreFileName);
    Query q(db);
    EXPECT_EQ(q.get_int("select qid from qsid"), 3);
    EXPECT_EQ(q.get_int("select zid from zsid"), 4);
    EXPECT_EQ(q.get_int("select zid2 from zsid"), 3);

    ASSERT_TRUE(q.execute("delete from qsid"));
    EXPECT_EQ(library.NextQid(), 0);
    EXPECT_EQ(library.NextQid(), 0);
    EXPECT_EQ(q.get_int("select count(*) from qsid"), 0);
}

TEST_F(SchemaTest, TreeRowsComeParentsFirstWhateverTheirOrder)
{
    {
        RecordingLibrary library;
        library.OpenDatabase();
    }
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // Folder 30 in the default folder; folder 20 moved into it; map 21 in folder 20. By
        // (spid, sid) the map's row comes before its folder's row. Stray rows: 40 under a
        // missing parent, 41 and 42 each other's parent, 50 under a negative parent, -3 with
        // the root's parent -1 (it sorts before the root), 51 with no parent at all (it
        // sorts first of all).
        const int rows[][3] = {{30, 1, 0}, {20, 30, 0}, {21, 20, 9}, {22, 1, 9}, {40, 999, 0},
                               {41, 42, 0}, {42, 41, 0}, {50, -5, 9}, {-3, -1, 0}};
        for (const auto& r : rows)
            ASSERT_TRUE(q.execute("insert into sinfo (sid, spid, sname, stree, slist) values (?, ?, ?, ?, 0)",
                                  {r[0], r[1], "item " + std::to_string(r[0]), r[2]}));
        ASSERT_TRUE(q.execute("insert into sinfo (sid, spid, sname, stree, slist) values (51, NULL, 'item 51', 0, 0)"));
    }
    RecordingLibrary library;
    library.OpenDatabase();
    std::set<int> shown;
    std::vector<int> order;
    for (const TreeRow& row : library.rows) {
        if (!shown.empty()) {
            EXPECT_TRUE(shown.count(row.spid)) << "parent of " << row.sid << " not shown before it";
        }
        shown.insert(row.sid);
        order.push_back(row.sid);
    }
    // The real root comes first, then every row under it; the rows it cannot place follow
    // under the root itself (the one without a parent reads as a child of the root).
    EXPECT_EQ(order, (std::vector<int>{0, 51, 1, 22, 30, 20, 21, 50, -3, 42, 41, 40}));
    ASSERT_EQ(library.rows.size(), 12u);
    EXPECT_EQ(library.rows[0].kind, 3);
    EXPECT_EQ(library.rows[6].kind, 9);
    for (size_t i = 7; i < library.rows.size(); ++i) {
        const bool underRoot = library.rows[i].spid == 0 || library.rows[i].sid == 41;
        EXPECT_TRUE(underRoot) << library.rows[i].sid;
    }
}

TEST_F(SchemaTest, BackupRestoreFollowsTheAnswer)
{
    enum Outcome { Restored, BackupDeleted, BothKept };
    struct Case {
        const char* name;
        int answer;  // -1: no message box installed
        Outcome outcome;
    };
    const Case cases[] = {
        {"first button restores", store::kCustomButton1, Restored},
        {"second button deletes the backup", store::kCustomButton2, BackupDeleted},
        {"third button keeps both", store::kCustomButton3, BothKept},
        {"timeout presses the default button", static_cast<int>(store::kTimeoutResultBit | store::kCustomButton3), BothKept},
        {"box closed", 2, BothKept},
        {"no message box installed", -1, BothKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(store::kStoreFileName);
        std::filesystem::remove(kBackup);
        store::InstallMessageBox(nullptr);
        {
            RecordingLibrary library;
            library.OpenDatabase();
            Database db(store::kStoreFileName);
            Query q(db);
            q.execute("update sinfo set sname = 'from the backup' where sid = 1");
        }
        std::filesystem::copy_file(store::kStoreFileName, kBackup);
        {
            Database db(store::kStoreFileName);
            Query q(db);
            q.execute("update sinfo set sname = 'current' where sid = 1");
        }
        ScriptedMessageBox box(c.answer);
        if (c.answer >= 0) store::InstallMessageBox(&box);

        RecordingLibrary library;
        library.OpenDatabase();
        ASSERT_EQ(library.rows.size(), 2u);
        const std::string shown = library.rows[1].name;
        switch (c.outcome) {
        case Restored:
            EXPECT_EQ(shown, "from the backup");
            EXPECT_FALSE(std::filesystem::exists(kBackup));
            break;
        case BackupDeleted:
            EXPECT_EQ(shown, "current");
            EXPECT_FALSE(std::filesystem::exists(kBackup));
            break;
        case BothKept:
            EXPECT_EQ(shown, "current");
            EXPECT_TRUE(std::filesystem::exists(kBackup));
            break;
        }
        if (c.answer < 0) continue;
        EXPECT_EQ(box.asked, 1);
        EXPECT_EQ(Utf8(box.lastCaption), "提示");
        EXPECT_EQ(Utf8(box.lastText),
                  "发现一个备份文件.\n选择[是]进行恢复, 选择[否]会删除这个备份文件, 选择[取消]留待以后处理!");
        EXPECT_EQ(Utf8(box.lastParams.customButtons.str()), "是\n否\n取消");
        EXPECT_EQ(box.lastStyle & 0xF00u, store::kMbDefButton3);
        EXPECT_EQ(box.lastParams.timeoutSeconds, 5);
        EXPECT_EQ(box.lastParams.textColor, RGB(255, 0, 0));
        EXPECT_EQ(box.lastParams.backgroundColor, RGB(255, 255, 255));
        // Kept backups are offered again at the next start.
        RecordingLibrary next;
        next.OpenDatabase();
        EXPECT_EQ(box.asked, c.outcome == BothKept ? 2 : 1);
    }
}

TEST_F(SchemaTest, FailedRestoreKeepsTheStore)
{
    {
        RecordingLibrary library;
        library.OpenDatabase();
    }
    const std::string before = ReadFile(store::kStoreFileName);
    // A backup that cannot be renamed over the store (a folder of that name).
    std::filesystem::create_directory(kBackup);
    ScriptedMessageBox box(store::kCustomButton1);
    store::InstallMessageBox(&box);
    RecordingLibrary library;
    library.OpenDatabase();
    EXPECT_EQ(box.asked, 1);
    EXPECT_EQ(library.rows.size(), 2u);
    EXPECT_TRUE(ReadFile(store::kStoreFileName) == before);
    EXPECT_TRUE(std::filesystem::is_directory(kBackup));
}

namespace {
// The file change counter of the store's header (bytes 24-27 of the deciphered first page),
// which SQLite raises once for each committed transaction that changed the file.
unsigned ChangeCounter()
{
    const std::string clear = DecipherWithOpenssl(ReadFile(store::kStoreFileName), DefaultPageKeyHex());
    if (clear.size() < 28) return 0;
    unsigned counter = 0;
    for (int i = 24; i < 28; ++i) counter = counter << 8 | static_cast<unsigned char>(clear[static_cast<size_t>(i)]);
    return counter;
}
} // namespace

// A first start writes the new store, its tables and its default rows, in one transaction synced
// to disk once; a later start writes nothing.
TEST_F(SchemaTest, NewStoreIsWrittenInOneTransactionAndAnOpenStoreNotAtAll)
{
    RecordingLibrary library;
    library.OpenDatabase();
    EXPECT_EQ(library.OpenProblem(), store::StoreProblem::None);
    EXPECT_EQ(library.rows.size(), 2u);
    EXPECT_EQ(ChangeCounter(), 1u);

    RecordingLibrary again;
    again.OpenDatabase();
    EXPECT_EQ(again.rows.size(), 2u);
    EXPECT_EQ(ChangeCounter(), 1u);
}

// Default rows that cannot go in (here a trigger refuses the title row) take none of the others
// with them and do not cost the tables: those are kept, the library is empty, and the start
// reports no problem, as when the two were written apart.
TEST_F(SchemaTest, DefaultRowsThatCannotGoInLeaveNoneBehindAndKeepTheTables)
{
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute(CTextDataBaseCore::TableStatements()[2]));  // ainit
        ASSERT_TRUE(q.execute("create trigger refuse before insert on ainit begin select raise(abort, 'no'); end"));
    }
    RecordingLibrary library;
    library.OpenDatabase();
    EXPECT_EQ(library.OpenProblem(), store::StoreProblem::None);
    EXPECT_TRUE(library.rows.empty());
    Database db(store::kStoreFileName);
    Query q(db);
    EXPECT_EQ(q.get_int("select count(*) from sqlite_master where type = 'table'"),
              static_cast<int>(CTextDataBaseCore::TableStatements().size()));
    EXPECT_EQ(q.get_int("select count(*) from sinfo"), 0);
    EXPECT_EQ(q.get_int("select count(*) from ainit"), 0);
}

// Rows of the tables kept per map go with the maps: a delete takes the rows of the deleted ids
// (in statements of a bounded number of values), except rows whose id a library row still has;
// a start takes the rows whose map is in no library row at all.
TEST_F(SchemaTest, MapRowsGoWithTheirMapsAndAtStartWhenTheirMapIsGone)
{
    RecordingLibrary library;
    library.OpenDatabase();
    const std::vector<const char*>& tables = CTextDataBaseCore::MapRowTables();
    ASSERT_EQ(std::set<std::string>(tables.begin(), tables.end()),
              (std::set<std::string>{"snode", "xfile", "xfile2", "yfile", "yfile2"}));
    Database db(store::kStoreFileName);
    Query q(db);
    // Maps 10 .. 1009 of which 500 is listed twice (one row of it is deleted), and rows of a map
    // 5000 that is in no library row.
    ASSERT_TRUE(q.execute("begin"));
    for (int sid = 10; sid < 1010; ++sid) {
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, stree) values (?, 1, 9)", {sid}));
        for (const char* table : tables)
            ASSERT_TRUE(q.execute((std::string("insert into ") + table + "(sid) values (?)").c_str(), {sid}));
    }
    ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, stree) values (500, 1, 0)"));
    for (const char* table : tables)
        ASSERT_TRUE(q.execute((std::string("insert into ") + table + "(sid) values (5000)").c_str()));
    ASSERT_TRUE(q.execute("commit"));

    std::vector<int> deleted;
    for (int sid = 10; sid < 1000; ++sid) deleted.push_back(sid);
    ASSERT_TRUE(q.execute("begin"));
    ASSERT_TRUE(q.execute("delete from sinfo where sid >= 10 and sid < 1000 and stree = 9"));
    ASSERT_TRUE(CTextDataBaseCore::DeleteMapRows(q, deleted));
    ASSERT_TRUE(q.execute("commit"));
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        const std::string ids = std::string("select group_concat(sid) from (select distinct sid from ") + table +
                                " order by sid)";
        EXPECT_STREQ(q.get_text(ids.c_str()), "500,1000,1001,1002,1003,1004,1005,1006,1007,1008,1009,5000");
    }

    RecordingLibrary again;
    again.OpenDatabase();
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(q.get_int((std::string("select count(*) from ") + table + " where sid = 5000").c_str()), 0);
        EXPECT_EQ(q.get_int((std::string("select count(distinct sid) from ") + table).c_str()), 11);
    }
}

// Every store names the library it holds by an id of its own, kept from one start to the next:
// a new store is given one with its default rows; a store of an earlier version (it has none) at
// its first open, with nothing else in it changed; a backup put in the store's place a new one,
// so that what was made for the store it replaced is told apart from it. With the store file's
// full path, the id names the library.
TEST_F(SchemaTest, EveryStoreKeepsALibraryIdOfItsOwn)
{
    const auto read = [] {
        Database db(store::kStoreFileName);
        Query q(db);
        return store::LibraryIdentity::Read(q, store::kStoreFileName);
    };
    {
        RecordingLibrary library;
        library.OpenDatabase();
    }
    const LibraryName first = read();
    EXPECT_EQ(first.id.str().size(), 32u);
    EXPECT_EQ(first.id.str().find_first_not_of("0123456789abcdef"), std::string::npos) << first.id.str();
    EXPECT_EQ(first.path.str(), (std::filesystem::current_path() / store::kStoreFileName).string());
    {
        RecordingLibrary again;
        again.OpenDatabase();
    }
    EXPECT_TRUE(read() == first);

    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("delete from binit where bid = ?", {store::LibraryIdentity::kRow}));
        ASSERT_TRUE(q.execute("insert into binit(bid, bvalue1) values (1, 3)"));
        ASSERT_TRUE(q.execute("update sinfo set sname = 'mine' where sid = 1"));
    }
    const auto others = [] {
        Database db(store::kStoreFileName);
        Query q(db);
        return std::string(q.get_text("select group_concat(sid || sname, ',') from sinfo")) + "/" +
               q.get_text("select group_concat(bid || ':' || coalesce(bvalue1, ''), ',') from binit where bid <> 100");
    };
    const std::string before = others();
    {
        RecordingLibrary earlier;
        earlier.OpenDatabase();
    }
    const LibraryName given = read();
    EXPECT_EQ(given.id.str().size(), 32u);
    EXPECT_NE(given.id, first.id);
    EXPECT_EQ(others(), before);

    std::filesystem::copy_file(store::kStoreFileName, kBackup);
    ScriptedMessageBox box(store::kCustomButton1);
    store::InstallMessageBox(&box);
    RecordingLibrary restored;
    restored.OpenDatabase();
    EXPECT_EQ(box.asked, 1);
    EXPECT_FALSE(std::filesystem::exists(kBackup));
    const LibraryName afterRestore = read();
    EXPECT_EQ(afterRestore.id.str().size(), 32u);
    EXPECT_NE(afterRestore.id, given.id);
    EXPECT_EQ(afterRestore.path, given.path);
    EXPECT_EQ(others(), before);
}
