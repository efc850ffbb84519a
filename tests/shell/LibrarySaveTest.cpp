// The library's save against a real store in a private folder: the node-search rows a save
// leaves read back exactly as deleting and inserting them all would leave them, whatever was
// stored before (only differing rows are written); the item row reads back the same for every
// kind of change; a store made before (the shipped sample) opens and saves; and a process
// killed at any moment keeps every save it finished, whole.
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "mapdoc/CMapDocument.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFramePropertyView.h"
#include "shell/ShellLibrary.h"
#include "sidebars/CMyBarLeft.h"
#include "sidebars/CMyBarRight.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

using namespace shelltest;
using namespace shell;

namespace {

constexpr int kMap = 700;
constexpr int kOtherMap = 701;

// A map's node rows as SQL shows them, each value with its type (quote()), in rowid order.
std::vector<std::string> RowsOf(const char* path, int sid)
{
    Database db(path);
    Query q(db);
    std::vector<std::string> rows;
    q.get_result("select quote(sid) || '|' || quote(sname) || '|' || quote(pname) || '|' || quote(snodeid) || '|' || "
                 "quote(snodelevel) || '|' || quote(snodeicon) || '|' || quote(snodetext) from snode where sid = ? "
                 "order by rowid",
                 {sid});
    while (q.next_row())
        rows.push_back(U(CString(q.column_text(0))));
    q.release_result();
    return rows;
}

// Every other map's rows with their rowids.
std::vector<std::string> OtherRows(const char* path, int sid)
{
    Database db(path);
    Query q(db);
    std::vector<std::string> rows;
    q.get_result("select rowid || ':' || quote(sid) || '|' || quote(snodeid) from snode where sid is not ? order by rowid",
                 {sid});
    while (q.next_row())
        rows.push_back(q.column_text(0));
    q.release_result();
    return rows;
}

std::vector<long long> RowidsOf(const char* path, int sid)
{
    Database db(path);
    Query q(db);
    std::vector<long long> rowids;
    q.get_result("select rowid from snode where sid = ? order by rowid", {sid});
    while (q.next_row())
        rowids.push_back(q.column_int64(0));
    q.release_result();
    return rowids;
}

// The node rows as the library wrote them before: every row deleted and inserted again.
void RewriteAll(const char* path, int sid, const CString& name, const std::vector<NodeIndexRow>& rows)
{
    Database db(path);
    Query q(db);
    ASSERT_TRUE(q.execute("delete from snode where sid = ?", {sid}));
    const CString folder(
        q.get_text("select distinct sname from sinfo where sid in ( select spid from sinfo where sid = ? )", {sid}));
    for (const NodeIndexRow& row : rows)
        ASSERT_TRUE(q.execute("insert into snode values(?, ?, ?, ?, ?, ?, ?)",
                              {sid, folder, name, row.Title, row.FirstLevel, row.Icon, row.Code}));
}

std::vector<NodeIndexRow> Nodes(std::initializer_list<const char*> titles)
{
    std::vector<NodeIndexRow> rows;
    int n = 0;
    for (const char* title : titles) {
        NodeIndexRow row;
        row.Title = G(title);
        row.FirstLevel = n % 3 == 0 ? 1 : 0;
        row.Icon = n % 4;
        row.Code = G((std::string("code-") + title).c_str());
        rows.push_back(row);
        ++n;
    }
    return rows;
}

ItemSave MapSave(int id, const CString& name, const std::vector<NodeIndexRow>& rows, const CString& xml = "<map/>")
{
    ItemSave save;
    save.id = id;
    save.name = name;
    save.tag = "plain";
    save.xml = ChunkedText(xml);
    save.slist = 0;
    save.nodeRows = &rows;
    return save;
}

// The library as the program saves through it: the library pane, lent the kept connection of a
// shell library on the store as the main frame's operations are. The test's own reads and
// writes, outside these calls, use connections of their own.
struct Library {
    ShellLibrary shell;
    CTextDataBase pane;

    SaveOutcome Save(const ItemSave& save)
    {
        store::SharedConnectionScope kept(shell.Store());
        return pane.SaveMap(save);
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
};

class LibrarySave : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareStore({"insert into sinfo(sid, spid, sname, stree, slist) values (700, 1, '图', 9, 0)",
                      "insert into sinfo(sid, spid, sname, stree, slist) values (701, 1, '别的图', 9, 0)"});
    }
};

} // namespace

TEST_F(LibrarySave, NodeRowsReadBackAsAFullRewriteLeavesThem)
{
    const auto base = Nodes({"中心", "分支'一'", "50%", "叶", "末"});
    auto changed = base;
    changed[2].Title = G("改了");
    auto more = base;
    more.insert(more.begin() + 1, Nodes({"新的"})[0]);
    more.push_back(Nodes({"最后"})[0]);
    const std::vector<NodeIndexRow> fewer(base.begin(), base.begin() + 2);
    const std::vector<NodeIndexRow> none;
    auto shuffled = base;
    std::swap(shuffled[0], shuffled[4]);
    const CString name = G("图");

    struct Case {
        const char* what;
        std::function<void()> before;  // the map's rows (and others') as stored
        const std::vector<NodeIndexRow>& rows;
        CString name;
        bool keepsRowids;  // nothing of the map is rewritten
    };
    const auto storedAsBefore = [&] { RewriteAll(store::kStoreFileName, kMap, name, base); };
    const auto withOtherMap = [&] {
        RewriteAll(store::kStoreFileName, kOtherMap, G("别的图"), base);
        storedAsBefore();
        RewriteAll(store::kStoreFileName, kOtherMap, G("别的图"), fewer);
    };
    const Case cases[] = {
        {"the first save of a map", [] {}, base, name, false},
        {"an unchanged map", storedAsBefore, base, name, true},
        {"one node's title changed", storedAsBefore, changed, name, false},
        {"nodes added in the middle and at the end", storedAsBefore, more, name, false},
        {"nodes removed", storedAsBefore, fewer, name, false},
        {"no node left", storedAsBefore, none, name, false},
        {"nodes in another order", storedAsBefore, shuffled, name, false},
        {"the map renamed", storedAsBefore, base, G("新名字"), false},
        {"another map's rows stored before, between and after", withOtherMap, more, name, false},
        {"rows stored with other types (a real id, a text level, no icon, a blob code)",
         [&] {
             PrepareStore({"delete from snode",
                           "insert into snode values (700.0, '未分类', '图', '中心', '1', 0, 'code-中心')",
                           "insert into snode values (700, '未分类', '图', '分支''一''', 0, NULL, 'code-分支''一''')",
                           "insert into snode values (700, '未分类', '图', '50%', 0, 2, cast('code-50%' as blob))",
                           "insert into snode values (700, '未分类', '图', '叶', 1, 3, 'code-叶')",
                           "insert into snode values (700, '未分类', '图', '末', 0, 0, 'code-末')"});
         },
         base, name, false},
        {"rows that differ from the map's only in a value's type or in the folder they name",
         [&] {
             PrepareStore({"delete from snode",
                           "insert into snode values (700.0, '未分类', '图', '中心', 1, 0, 'code-中心')",
                           "insert into snode values (700, '未分类', '图', '分支''一''', '0', 1, 'code-分支''一''')",
                           "insert into snode values (700, '未分类', '图', '50%', 0, 2, 'code-50%')",
                           "insert into snode values (700, '别处', '图', '叶', 1, 3, 'code-叶')",
                           "insert into snode values (700, '未分类', '图', '末', 0, 0, 'code-末')"});
         },
         base, name, false},
    };
    // Each case as the save reads the stored rows itself, and as it finds them read ahead.
    for (const Case& c : cases) {
        for (const bool readAhead : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(readAhead ? "read ahead" : "read at the save");
            PrepareStore({"delete from snode"});
            c.before();
            const auto rowidsBefore = RowidsOf(store::kStoreFileName, kMap);
            const auto othersBefore = OtherRows(store::kStoreFileName, kMap);
            // The reference: the same store with every row of the map deleted and inserted again.
            std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                       std::filesystem::copy_options::overwrite_existing);
            RewriteAll("reference.mapx", kMap, c.name, c.rows);

            Library library;
            if (readAhead) library.ReadAhead(kMap);
            ASSERT_TRUE(library.Save(MapSave(kMap, c.name, c.rows)));
            EXPECT_EQ(RowsOf(store::kStoreFileName, kMap), RowsOf("reference.mapx", kMap));
            EXPECT_EQ(RowsOf(store::kStoreFileName, kMap).size(), c.rows.size());
            EXPECT_EQ(OtherRows(store::kStoreFileName, kMap), othersBefore) << "other maps' rows are untouched";
            if (c.keepsRowids) {
                EXPECT_EQ(RowidsOf(store::kStoreFileName, kMap), rowidsBefore) << "nothing was rewritten";
            }
            // Saved again unchanged through the same library: nothing moves.
            const auto rowidsSaved = RowidsOf(store::kStoreFileName, kMap);
            ASSERT_TRUE(library.Save(MapSave(kMap, c.name, c.rows)));
            EXPECT_EQ(RowidsOf(store::kStoreFileName, kMap), rowidsSaved);
            EXPECT_EQ(RowsOf(store::kStoreFileName, kMap), RowsOf("reference.mapx", kMap));
        }
    }
}

// A library that saved a map compares the map's next rows with what it wrote then, without
// reading them back, only while nothing has been written to the store since: whatever changed
// the stored rows in between (another connection, the kept connection itself, a save that was
// rolled back), the rows read back as a full rewrite leaves them, and a save that follows one of its own writes only the rows that differ.
TEST_F(LibrarySave, NodeRowsChangedSinceTheLastSaveAreFoundWhoeverChangedThem)
{
    Database::SetLockWait(kHeldLockWaitMs);
    const auto base = Nodes({"中心", "分支一", "分支二", "叶", "末"});
    auto sameLength = base;
    sameLength[3].Title = G("页");
    auto longer = sameLength;
    longer[1].Title = G("分支一加长");
    const CString name = G("图");
    Library library;
    // Each statement (its names in UTF-8, as stored in GBK) changes a row.
    auto keptConnection = [&library](const char* sql) {
        store::SharedConnectionScope kept(library.shell.Store());
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute(G(sql).GetString())) << sql;
        ASSERT_EQ(q.get_int("select changes()"), 1) << sql;
    };
    auto otherConnection = [](const char* sql) {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute(G(sql).GetString())) << sql;
        ASSERT_EQ(q.get_int("select changes()"), 1) << sql;
    };
    auto refusedSave = [&](const std::vector<NodeIndexRow>& rows) {
        Database reader(store::kStoreFileName);
        Query hold(reader);
        ASSERT_TRUE(hold.execute("begin"));
        ASSERT_GT(hold.get_int("select count(*) from snode"), 0);
        EXPECT_FALSE(library.Save(MapSave(kMap, name, rows)));
        ASSERT_TRUE(hold.execute("commit"));
    };
    struct Step {
        const char* what;
        std::function<void()> between;  // after the save before, before this one
        const std::vector<NodeIndexRow>& rows;
        bool onlyTheChangedRow;  // every other row keeps its rowid and values
    };
    const Step steps[] = {
        {"the first save", [] {}, base, false},
        {"one title changed, same length", [] {}, sameLength, true},
        {"one title longer", [] {}, longer, true},
        {"a row changed by another connection",
         [&] { otherConnection("update snode set snodeid = 'x' where sid = 700 and snodetext = 'code-中心'"); }, longer,
         false},
        {"a row deleted through the kept connection",
         [&] { keptConnection("delete from snode where sid = 700 and snodetext = 'code-叶'"); }, base, false},
        {"a save the store refused", [&] { refusedSave(base); }, longer, false},
        {"a row changed through the kept connection",
         [&] { keptConnection("update snode set snodelevel = 5 where sid = 700 and snodetext = 'code-分支二'"); },
         longer, false},
    };
    std::vector<std::string> before;
    std::vector<long long> rowidsBefore;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.between();
        std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                   std::filesystem::copy_options::overwrite_existing);
        RewriteAll("reference.mapx", kMap, name, step.rows);
        ASSERT_TRUE(library.Save(MapSave(kMap, name, step.rows)));
        const auto rows = RowsOf(store::kStoreFileName, kMap);
        EXPECT_EQ(rows, RowsOf("reference.mapx", kMap));
        const auto rowids = RowidsOf(store::kStoreFileName, kMap);
        if (step.onlyTheChangedRow) {
            EXPECT_EQ(rowids, rowidsBefore);
            ASSERT_EQ(rows.size(), before.size());
            int differing = 0;
            for (size_t at = 0; at < rows.size(); ++at) differing += rows[at] != before[at];
            EXPECT_EQ(differing, 1);
        }
        before = rows;
        rowidsBefore = rowids;
    }
}

// The folder's and the map's names go into the node-search rows as bound values: quotes and
// statement text in them are stored as written, and the map's old rows go.
TEST_F(LibrarySave, FolderAndMapNamesInTheNodeRowsAreBoundValues)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, stree, slist) values (20, 1, '它''s 文件夹 %d', 0, 0)",
                  "update sinfo set spid = 20 where sid = 700",
                  "insert into snode values(700, 'old', 'old', 'old', 0, 0, 'N9')"});
    std::vector<NodeIndexRow> rows(2);
    rows[0].Title = G("中心 '主题'");
    rows[0].Code = "N1";
    rows[1].Title = "a\"b";
    rows[1].FirstLevel = 1;
    rows[1].Icon = 7;
    rows[1].Code = "N2";
    Library library;
    ASSERT_TRUE(library.Save(MapSave(kMap, G("导图 'x'); drop table sinfo; --"), rows)));
    EXPECT_EQ(Count("select count(*) from snode where sid = 700"), 2);
    EXPECT_EQ(Text("select sname from snode where sid = 700 and snodetext = 'N1'"), "它's 文件夹 %d");
    EXPECT_EQ(Text("select pname from snode where sid = 700 and snodetext = 'N1'"), "导图 'x'); drop table sinfo; --");
    EXPECT_EQ(Text("select snodeid from snode where sid = 700 and snodetext = 'N1'"), "中心 '主题'");
    EXPECT_EQ(Text("select snodeid from snode where sid = 700 and snodetext = 'N2'"), "a\"b");
    EXPECT_EQ(Count("select snodeicon from snode where sid = 700 and snodetext = 'N2'"), 7);
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 701"), 1);
    // No rows: only the old ones go.
    ASSERT_TRUE(library.Save(MapSave(kMap, G("导图 'x'); drop table sinfo; --"), {})));
    EXPECT_EQ(Count("select count(*) from snode where sid = 700"), 0);
}

TEST_F(LibrarySave, TheItemRowReadsBackTheSameAfterEveryKindOfChange)
{
    const auto rows = Nodes({"中心"});
    const std::string big(300000, 'x');
    struct Step {
        const char* what;
        std::string xml;   // UTF-8
        const char* name;  // UTF-8
        int color;
    };
    const Step steps[] = {
        {"a long text", "<map>" + big + "</map>", "名字 '引号' 100%", 1},
        {"the same length, other bytes", "<map>" + std::string(300000, 'y') + "</map>", "名字 '引号' 100%", 2},
        {"longer", "<map>" + big + big + "中文</map>", "别名", 3},
        {"much shorter", "<map>短</map>", "别名", 4},
        {"empty", "", "别名", 5},
        {"long again", "<map>" + big + "</map>", "再来", 6},
    };
    Library library;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        MapPropertiesRecord properties;
        properties.stxt = G("说明");
        properties.scolor = step.color;
        properties.spass = G("p'w%");
        properties.sdate1 = 20240101;
        properties.sresource = G("资源");
        ItemSave save = MapSave(kMap, G(step.name), rows, G(step.xml.c_str()));
        save.tag = G((std::string("plain ") + step.what).c_str());
        save.properties = &properties;
        ASSERT_TRUE(library.Save(save));
        // Read through a connection of its own: what is on disk, not what the library cached.
        EXPECT_EQ(Text("select sxml from sinfo where sid = 700"), step.xml);
        EXPECT_EQ(Text("select sname from sinfo where sid = 700"), step.name);
        EXPECT_EQ(Text("select stag from sinfo where sid = 700"), std::string("plain ") + step.what);
        EXPECT_EQ(Text("select stxt || '|' || scolor || '|' || spass || '|' || sdate1 || '|' || sresource from sinfo "
                       "where sid = 700"),
                  "说明|" + std::to_string(step.color) + "|p'w%|20240101|资源");
        EXPECT_GT(Count("select sdate from sinfo where sid = 700"), 0);
        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
        // And through the library's own reads.
        EXPECT_EQ(U(library.shell.ReadMapRow(kMap).content), step.xml);
        MapFramePropertyView view;
        ASSERT_TRUE(CMyBarRight::LoadMapRow(kMap, &view));
        EXPECT_EQ(view.MapProperties().scolor, step.color);
    }
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 700"), 1);
}

// The save runs on the kept connection it is lent (it opens none of its own), and what it sets
// for its own writes does not stay on that connection: the operations lent it next delete with
// the store's usual secure delete, which zeroes what they free, and its page cache is back to
// its own size (the save's, sized for the map's row, would keep that memory for good).
TEST_F(LibrarySave, ASaveUsesTheKeptConnectionAndLeavesItsSettingsAsTheyWere)
{
    Library library;
    auto lentSetting = [&library](const char* pragma) {
        store::SharedConnectionScope kept(library.shell.Store());
        Database db(store::kStoreFileName);
        Query q(db);
        return q.get_int(pragma);
    };
    const int deleteBefore = lentSetting("PRAGMA secure_delete");
    const int cacheBefore = lentSetting("PRAGMA cache_size");
    const auto rows = Nodes({"中心", "叶"});
    const int opened = Database::ConnectionsOpened();
    ASSERT_TRUE(library.Save(MapSave(kMap, G("图"), rows, CString(std::string(20000, 'x').c_str()))));
    ASSERT_TRUE(library.Save(MapSave(kMap, G("图"), {}, "<map/>")));
    EXPECT_EQ(Database::ConnectionsOpened(), opened);
    EXPECT_EQ(lentSetting("PRAGMA secure_delete"), deleteBefore);
    EXPECT_NE(deleteBefore, 2) << "the store's usual setting is not the save's";
    EXPECT_EQ(lentSetting("PRAGMA cache_size"), cacheBefore);
    EXPECT_GT(cacheBefore, -16 * 1024) << "the store's usual cache is smaller than the save's";
}

// A commit the store refuses (another connection reads past the wait) gives nothing out and
// keeps nothing open: the library's kept connection does not go on holding the store, so other
// connections read and write it at once and the next id and save of the library go through.
TEST_F(LibrarySave, ACommitTheStoreRefusesLeavesTheStoreFreeAndTheLibraryUsable)
{
    Database::SetLockWait(kHeldLockWaitMs);
    Library library;
    const int before = Count("select zid from zsid");
    const auto rows = Nodes({"中心"});
    {
        Database reader(store::kStoreFileName);
        Query hold(reader);
        ASSERT_TRUE(hold.execute("begin"));
        ASSERT_EQ(hold.get_int("select count(*) from sinfo"), 4);
        EXPECT_LT(library.NextMapId(0), 0);
        EXPECT_FALSE(library.Save(MapSave(kMap, G("改了"), rows)));
        ASSERT_TRUE(hold.execute("commit"));
    }
    {
        Database other(store::kStoreFileName);
        Query write(other);
        EXPECT_TRUE(write.execute("update ainit set abar = abar")) << "SQLite result " << write.last_error();
    }
    EXPECT_EQ(Count("select zid from zsid"), before);
    EXPECT_EQ(Text("select sname from sinfo where sid = 700"), "图");
    EXPECT_EQ(library.NextMapId(0), before);
    EXPECT_TRUE(library.Save(MapSave(kMap, G("改了"), rows)));
    EXPECT_EQ(Text("select sname from sinfo where sid = 700"), "改了");
}

// Another connection writing the store when an id is taken or a map saved: both wait for its
// commit and go through, instead of being refused at once. The save says that it waits, and the
// other connection commits on that; taking an id says nothing, and the other connection holds
// its lock a while before it commits (on a busy machine the id may come only after the commit).
TEST_F(LibrarySave, AnIdAndASaveWaitWhileAnotherConnectionWrites)
{
    Library library;
    const int before = Count("select zid from zsid");
    const auto rows = Nodes({"中心"});
    // The lock is held on purpose; the wait only guards against a hang.
    struct PlainLockWaitAfterwards {
        ~PlainLockWaitAfterwards() { Database::SetLockWait(Database::kDefaultLockWaitMs); }
    } plainLockWaitAfterwards;
    Database::SetLockWait(10 * 60 * 1000);
    {
        SCOPED_TRACE("a new id");
        std::promise<void> holding;
        bool held = false;
        std::thread writer([&holding, &held] {
            Database other(store::kStoreFileName);
            Query write(other);
            held = write.execute("begin immediate") && write.execute("update ainit set abar = abar");
            holding.set_value();
            if (!held) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            write.execute("commit");
        });
        holding.get_future().wait();
        EXPECT_EQ(library.NextMapId(0), before);
        writer.join();
        EXPECT_TRUE(held) << "the other connection did not take the write lock";
    }
    {
        SCOPED_TRACE("a save");
        Database other(store::kStoreFileName);
        Query write(other);
        ASSERT_TRUE(write.execute("begin immediate"));
        ASSERT_TRUE(write.execute("update ainit set abar = abar"));
        ItemSave save = MapSave(kMap, G("改了"), rows);
        bool committed = false;
        save.lockWait = [&](int) {
            if (!committed) committed = write.execute("commit");
        };
        EXPECT_TRUE(library.Save(save));
        EXPECT_TRUE(committed) << "the save did not wait for the lock";
    }
    EXPECT_EQ(Count("select zid from zsid"), before + 1);
    EXPECT_EQ(Text("select sname from sinfo where sid = 700"), "改了");
}

TEST_F(LibrarySave, TheShippedSampleStoreOpensAndSavesAMapChange)
{
    Library library;
    library.shell.CloseStore();
    std::filesystem::copy_file(BRELLIX_SAMPLE_STORE, store::kStoreFileName,
                               std::filesystem::copy_options::overwrite_existing);
    constexpr int kSampleMap = 9000001;
    const ItemRow stored = library.shell.ReadMapRow(kSampleMap);
    ASSERT_TRUE(stored.found);
    const auto othersBefore = OtherRows(store::kStoreFileName, kSampleMap);
    // The stored rows, one title changed and one node added.
    std::vector<NodeIndexRow> rows;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        q.get_result("select snodeid, snodelevel, snodeicon, snodetext from snode where sid = ? order by rowid",
                     {kSampleMap});
        while (q.next_row())
            rows.push_back({CString(q.column_text(0)), q.column_int(1), q.column_int(2), CString(q.column_text(3))});
        q.release_result();
    }
    ASSERT_EQ(rows.size(), 13u);
    rows[3].Title = G("改过的主题");
    rows.push_back(Nodes({"新加的"})[0]);
    std::filesystem::copy_file(store::kStoreFileName, "reference.mapx");
    RewriteAll("reference.mapx", kSampleMap, stored.name, rows);
    ASSERT_TRUE(library.Save(MapSave(kSampleMap, stored.name, rows, stored.content + G("<!-- 改 -->"))));
    EXPECT_EQ(RowsOf(store::kStoreFileName, kSampleMap), RowsOf("reference.mapx", kSampleMap));
    EXPECT_EQ(OtherRows(store::kStoreFileName, kSampleMap), othersBefore);
    EXPECT_EQ(U(library.shell.ReadMapRow(kSampleMap).content), U(stored.content) + "<!-- 改 -->");
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
}

TEST_F(LibrarySave, AProcessKilledDuringSavesKeepsEveryFinishedSaveWhole)
{
    // The child saves versions 1, 2, 3, ... of the map, each with its own text length and node
    // rows, and reports each finished save; it is killed at a varying moment. The store then
    // holds the last reported version or the one after it, with that version's rows only.
    auto version = [](int k, std::vector<NodeIndexRow>& rows) {
        rows.clear();
        const int count = 3 + (k % 3) * 40;
        for (int i = 0; i < count; ++i) {
            std::string title("v");
            title.append(std::to_string(k)).append(" 节点 ").append(std::to_string(i));
            rows.push_back({G(title.c_str()), i % 2, 0, "c"});
        }
        std::string content("<map v=\"");
        content.append(std::to_string(k)).append("\">").append(5000 + (k % 4) * 30000, 'x').append("</map>");
        return content;
    };
    for (int delayMs : {0, 7, 23}) {
        SCOPED_TRACE(delayMs);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            Library library;
            std::vector<NodeIndexRow> rows;
            for (int k = 1;; ++k) {
                const std::string xml = version(k, rows);
                if (!library.Save(MapSave(kMap, G("图"), rows, CString(xml.c_str()))))
                    _exit(3);
                if (write(report[1], &k, sizeof k) != sizeof k)
                    _exit(2);
            }
        }
        close(report[1]);
        int last = 0;
        while (last < 3)
            ASSERT_EQ(read(report[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
        int k = 0;
        while (read(report[0], &k, sizeof k) == static_cast<ssize_t>(sizeof k))
            last = k;
        close(report[0]);

        const std::string xml = Text("select sxml from sinfo where sid = 700");
        const int stored = std::atoi(xml.c_str() + std::string("<map v=\"").size());
        EXPECT_TRUE(stored == last || stored == last + 1) << "stored " << stored << ", last reported " << last;
        std::vector<NodeIndexRow> rows;
        EXPECT_EQ(xml, version(stored, rows));
        std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                   std::filesystem::copy_options::overwrite_existing);
        RewriteAll("reference.mapx", kMap, G("图"), rows);
        EXPECT_EQ(RowsOf(store::kStoreFileName, kMap), RowsOf("reference.mapx", kMap));
        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
    }
}

// The program reaches its store through the one connection its start opened: opening a stored
// map, saving it under its name and under a new one, and a tag search open no other, and what
// they wrote is on disk for any other connection to read.
TEST_F(LibrarySave, TheProgramSavesThroughTheConnectionItsStartOpened)
{
    ASSERT_TRUE(Start());
    Frame().DockedBars()->Navigation()->Gallery().FinishLoading();
    Settle();
    const int before = Database::ConnectionsOpened();
    Frame().OpenOrActivateItem(kMap);
    Settle();
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    map->Document().AppendChild(map->Document().RightRoot, G("新加的"), 0, true, false);
    map->Document().CommitChange(0);
    Command(ID_ITEM_SAVE);
    Settle();
    AnswerNextDialog("另一张");
    Command(ID_ITEM_SAVE_AS);
    Settle();
    Frame().Bars().SearchByTag(G("新加的"));
    Settle();
    EXPECT_EQ(Database::ConnectionsOpened() - before, 0);
    EXPECT_NE(Text("select sxml from sinfo where sid = 700").find("新加的"), std::string::npos);
    EXPECT_EQ(Count("select count(*) from sinfo where sname = '另一张' and spid = 1"), 1);
    EXPECT_EQ(Count("select count(*) from snode where snodeid = '新加的'"), 2);
}

// Node rows read ahead of a save count only while nothing has been written to the store since
// the read began: a row changed after it, through another connection or the kept one, is found
// and written as a full rewrite leaves it, and so is one changed before the read. Another
// connection's change comes after the read has ended: it is committed while the save, which has
// taken what the read found, waits for that connection's lock. The kept connection's changes
// come right after the read was started.
TEST_F(LibrarySave, NodeRowsReadAheadCountOnlyWhileTheStoreStaysAsTheyWereRead)
{
    const auto base = Nodes({"中心", "分支一", "分支二", "叶", "末"});
    auto changed = base;
    changed[4].Title = G("尾");
    const CString name = G("图");
    const char* const otherChange = "update snode set snodeid = 'x' where sid = 700 and snodetext = 'code-中心'";
    // Each statement (its names in UTF-8, as stored in GBK) changes a row.
    auto keptConnection = [](Library& library, const char* sql) {
        store::SharedConnectionScope kept(library.shell.Store());
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute(G(sql).GetString())) << sql;
        ASSERT_EQ(q.get_int("select changes()"), 1) << sql;
    };
    auto otherConnection = [](Library&, const char* sql) {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute(G(sql).GetString())) << sql;
        ASSERT_EQ(q.get_int("select changes()"), 1) << sql;
    };
    const auto nothing = [](Library&) {};
    struct Step {
        const char* what;
        std::function<void(Library&)> beforeTheRead;
        std::function<void(Library&)> afterTheReadBegan;
        // A statement another connection runs holding the write lock, committed once the save
        // waits for that lock; none when null.
        const char* heldUntilTheSaveWaits = nullptr;
    };
    const Step steps[] = {
        {"nothing written", nothing, nothing},
        {"another connection's change before the read", [&](Library& l) { otherConnection(l, otherChange); },
         nothing},
        {"another connection's change after the read", nothing, nothing, otherChange},
        {"the kept connection's change after the read began", nothing,
         [&](Library& l) {
             keptConnection(l, "update snode set snodelevel = 5 where sid = 700 and snodetext = 'code-分支二'");
         }},
        {"a row deleted after the read began", nothing,
         [&](Library& l) { keptConnection(l, "delete from snode where sid = 700 and snodetext = 'code-叶'"); }},
    };
    // The lock is held on purpose; the wait only guards against a hang.
    struct PlainLockWaitAfterwards {
        ~PlainLockWaitAfterwards() { Database::SetLockWait(Database::kDefaultLockWaitMs); }
    } plainLockWaitAfterwards;
    Database::SetLockWait(10 * 60 * 1000);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The rows as an earlier session left them, and the library of a new session.
        RewriteAll(store::kStoreFileName, kMap, name, base);
        Library library;
        step.beforeTheRead(library);
        library.ReadAhead(kMap);
        step.afterTheReadBegan(library);
        Database holder(store::kStoreFileName);
        Query holding(holder);
        if (step.heldUntilTheSaveWaits) {
            ASSERT_TRUE(holding.execute("begin immediate"));
            ASSERT_TRUE(holding.execute(G(step.heldUntilTheSaveWaits).GetString()));
        }
        std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                   std::filesystem::copy_options::overwrite_existing);
        // The reference holds the held change too: it is committed before the save writes.
        if (step.heldUntilTheSaveWaits) {
            Database reference("reference.mapx");
            Query q(reference);
            ASSERT_TRUE(q.execute(G(step.heldUntilTheSaveWaits).GetString()));
        }
        RewriteAll("reference.mapx", kMap, name, changed);
        ItemSave save = MapSave(kMap, name, changed);
        int reports = 0;
        bool committed = false;
        save.lockWait = [&](int) {
            if (++reports == 1) committed = holding.execute("commit");
        };
        ASSERT_TRUE(library.Save(save));
        EXPECT_EQ(RowsOf(store::kStoreFileName, kMap), RowsOf("reference.mapx", kMap));
        if (step.heldUntilTheSaveWaits) {
            EXPECT_TRUE(committed) << "the save did not wait for the lock";
        }
    }
}
