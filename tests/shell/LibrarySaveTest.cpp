// The library's save against a real store in a private folder: the node-search rows a save
// leaves read back exactly as deleting and inserting them all would leave them, whatever was
// stored before (only differing rows are written); the item row reads back the same for every
// kind of change; a store made before (the shipped sample) opens and saves; and a process
// killed at any moment keeps every save it finished, whole.
#include "SavingLibrary.h"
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
#include "store/GappedText.h"
#include "store/Query.h"

#include <sqlite3.h>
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

// A map's node rows as SQL shows them, each value with its type (quote()), in rowid order, or
// as a read without an order gives them (the node search reads them so).
std::vector<std::string> RowsOf(const char* path, int sid, bool inRowidOrder = true)
{
    Database db(path);
    Query q(db);
    std::vector<std::string> rows;
    const std::string sql =
        std::string("select quote(sid) || '|' || quote(sname) || '|' || quote(pname) || '|' || quote(snodeid) || '|' || "
                    "quote(snodelevel) || '|' || quote(snodeicon) || '|' || quote(snodetext) from snode where sid = ?") +
        (inRowidOrder ? " order by rowid" : "");
    q.get_result(sql.c_str(), {sid});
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

// `count` rows of a map, each with a title and code of its own (`mark` tells runs apart).
std::vector<NodeIndexRow> ManyNodes(size_t count, const char* mark)
{
    std::vector<NodeIndexRow> rows(count);
    for (size_t at = 0; at < count; ++at) {
        rows[at].Title = G((std::string("节点 ") + mark + std::to_string(at)).c_str());
        rows[at].FirstLevel = at % 7 == 0 ? 1 : 0;
        rows[at].Icon = static_cast<int>(at % 5);
        rows[at].Code = (std::string("code-") + mark + std::to_string(at)).c_str();
    }
    return rows;
}

using Library = SavingLibrary;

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
    // Rows enough for statements of many rows each and for single rows after them.
    const auto many = ManyNodes(1203, "n");
    const CString name = G("图");

    struct Case {
        const char* what;
        std::function<void()> before;  // the map's rows (and others') as stored
        const std::vector<NodeIndexRow>& rows;
        CString name;
        bool keepsRowids;  // nothing of the map is rewritten
    };
    const auto storedAsBefore = [&] { RewriteNodeRows(store::kStoreFileName, kMap, name, base); };
    const auto withOtherMap = [&] {
        RewriteNodeRows(store::kStoreFileName, kOtherMap, G("别的图"), base);
        storedAsBefore();
        RewriteNodeRows(store::kStoreFileName, kOtherMap, G("别的图"), fewer);
    };
    const Case cases[] = {
        {"the first save of a map", [] {}, base, name, false},
        {"the first save of a map of many nodes", [] {}, many, name, false},
        {"an unchanged map", storedAsBefore, base, name, true},
        {"one node's title changed", storedAsBefore, changed, name, false},
        {"nodes added in the middle and at the end", storedAsBefore, more, name, false},
        {"nodes removed", storedAsBefore, fewer, name, false},
        {"no node left", storedAsBefore, none, name, false},
        {"nodes in another order", storedAsBefore, shuffled, name, false},
        {"the map renamed", storedAsBefore, base, G("新名字"), false},
        {"another map's rows stored before, between and after", withOtherMap, more, name, false},
        {"many nodes with another map's rows stored before, between and after", withOtherMap, many, name, false},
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
            RewriteNodeRows("reference.mapx", kMap, c.name, c.rows);

            Library library;
            if (readAhead) library.ReadAhead(kMap);
            ASSERT_TRUE(library.Save(MapSave(kMap, c.name, c.rows)));
            EXPECT_EQ(RowsOf(store::kStoreFileName, kMap), RowsOf("reference.mapx", kMap));
            EXPECT_EQ(RowsOf(store::kStoreFileName, kMap, false), RowsOf("reference.mapx", kMap));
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

// A map's first save, with no rows of it stored, as the save command makes it (handed the rows),
// for a new map and for a stored map without node rows, wherever the table's other rows leave
// room: at the table's end, below other rows far above 0, above rows at negative rowids, below
// the first row where the largest rowid is taken, and where the smallest is taken too (the plan
// then asks the store about the rows between). The map's rows read back, in rowid order and
// without an order, as inserting them all leaves them; every other row stays where it was; the
// rows handed over are let go of. A save refused at the map's row before stores nothing.
TEST_F(LibrarySave, AMapsFirstSavePutsItsRowsWhereverTheTableLeavesRoom)
{
    constexpr int kNew = 702;
    // Enough for statements of many rows and for single rows after them, and more rows than
    // rowids left below the other rows.
    const auto rows = ManyNodes(1203, "f");
    const CString name = G("图");
    const auto otherRows = [](std::initializer_list<const char*> rowids) {
        std::string sql = "insert into snode(rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext) values ";
        for (const char* rowid : rowids)
            sql += std::string(sql.back() == ')' ? ", " : "") + "(" + rowid + ", 701, '未分类', '别的图', '叶', 0, 0, 'c')";
        return sql;
    };
    struct Case {
        const char* what;
        std::vector<std::string> table;
    };
    const Case cases[] = {
        {"an empty table", {}},
        {"another map's rows from rowid 1", {otherRows({"1", "2", "3"})}},
        {"another map's rows far above 0", {otherRows({"1000000000000", "1000000000001"})}},
        {"another map's rows at negative rowids", {otherRows({"-3", "-2", "-1"})}},
        {"the largest rowid taken", {otherRows({"5", "9223372036854775807"})}},
        {"the smallest and the largest rowids taken",
         {otherRows({"-9223372036854775807 - 1", "5", "9223372036854775807"})}},
    };
    for (const Case& c : cases) {
        for (const bool newMap : {true, false}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(newMap ? "a new map" : "a stored map without node rows");
            const int id = newMap ? kNew : kMap;
            PrepareStore({"delete from snode", "delete from sinfo where sid = 702"});
            PrepareStore(c.table);
            const auto othersBefore = OtherRows(store::kStoreFileName, id);
            const int itemsBefore = Count("select count(*) from sinfo");
            Library library;
            std::vector<NodeIndexRow> handed = rows;
            ItemSave save = MapSave(id, name, handed);
            save.newItem = newMap;
            // Refused at the map's row, while its node rows are planned: nothing is stored.
            ASSERT_TRUE(library.Run({std::string("create trigger refuse before ") + (newMap ? "insert" : "update") +
                                     " on sinfo begin select raise(abort, 'refused'); end"}));
            EXPECT_EQ(library.Write(save, SaveHandover{nullptr, &handed}).stage, SaveOutcome::Stage::Write);
            ASSERT_TRUE(library.Run({"drop trigger refuse"}));
            EXPECT_TRUE(RowsOf(store::kStoreFileName, id).empty());
            EXPECT_EQ(OtherRows(store::kStoreFileName, id), othersBefore);
            EXPECT_EQ(Count("select count(*) from sinfo"), itemsBefore);
            // Taken anew, as the next save takes them.
            handed = rows;
            ASSERT_TRUE(library.Write(save, SaveHandover{nullptr, &handed}));
            EXPECT_TRUE(handed.empty());
            // The reference: the map's rows inserted alone, so that their rowids follow the map's order.
            std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                       std::filesystem::copy_options::overwrite_existing);
            {
                Database db("reference.mapx");
                Query q(db);
                ASSERT_TRUE(q.execute("delete from snode"));
            }
            RewriteNodeRows("reference.mapx", id, name, rows);
            const auto expected = RowsOf("reference.mapx", id);
            ASSERT_EQ(expected.size(), rows.size());
            EXPECT_EQ(RowsOf(store::kStoreFileName, id), expected);
            EXPECT_EQ(RowsOf(store::kStoreFileName, id, false), expected);
            EXPECT_EQ(OtherRows(store::kStoreFileName, id), othersBefore) << "other maps' rows are untouched";
            EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
        }
    }
}

// Edits of a map with enough rows that the room between their rowids runs out: each save leaves
// the map's rows as deleting and inserting them all would (read in rowid order and without an
// order), leaves other rows alone, and writes (by SQLite's count of rows changed) about as many
// rows as changed: rows added go between the rows around them; where no room is left there (rows
// of another map in the way) the rows after them are written too, and a store rewritten dense
// has the map's rows from the change on written afresh, once.
// Once with the library that saved before (it knows what it left), once with a new library each
// time (it reads the rows back).
TEST_F(LibrarySave, EditsOfALargeMapWriteAboutAsManyNodeRowsAsChanged)
{
    constexpr size_t kRows = 2000;
    // Counts that follow the map's size: every row written once (a rename), or deleted and
    // written afresh (a store rewritten dense, once).
    constexpr long long kEveryRow = -1;
    constexpr long long kEveryRowTwice = -2;
    const CString name = G("图");
    std::unique_ptr<Library> library;
    // Through the library's connection: a statement on another connection after that one changed
    // the schema (the dense rewrite below) fails with SQLITE_SCHEMA, as the store's plain
    // statements always have.
    auto run = [&library](std::initializer_list<const char*> statements) {
        store::SharedConnectionScope kept(library->shell.Store());
        Database db(store::kStoreFileName);
        Query q(db);
        for (const char* sql : statements) ASSERT_TRUE(q.execute(sql)) << sql;
    };
    auto insertAt = [](std::vector<NodeIndexRow>& rows, size_t at, const char* mark, size_t count = 1) {
        const auto added = ManyNodes(count, mark);
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    };
    auto indexOf = [](const std::vector<NodeIndexRow>& rows, const char* code) {
        for (size_t at = 0; at < rows.size(); ++at)
            if (rows[at].Code == code) return at;
        ADD_FAILURE() << code;
        return size_t{0};
    };
    auto move = [](std::vector<NodeIndexRow>& rows, size_t from, size_t count, size_t to) {
        std::vector<NodeIndexRow> run(rows.begin() + static_cast<std::ptrdiff_t>(from),
                                      rows.begin() + static_cast<std::ptrdiff_t>(from + count));
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.begin() + static_cast<std::ptrdiff_t>(from + count));
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(to), run.begin(), run.end());
    };
    struct Step {
        std::string what;
        std::function<void()> store;                           // done to the store before the save
        std::function<void(std::vector<NodeIndexRow>&)> edit;  // done to the map's rows
        long long mostWritten;                                 // node rows at most
        CString name;
    };
    const auto noStore = [] {};
    std::vector<Step> steps = {
        {"unchanged", noStore, [](auto&) {}, 0, name},
        {"a node added at the start", noStore, [&](auto& rows) { insertAt(rows, 0, "s"); }, 1, name},
        {"a node added in the middle", noStore, [&](auto& rows) { insertAt(rows, kRows / 2, "m"); }, 1, name},
        {"a node added at the end", noStore, [&](auto& rows) { rows.push_back(ManyNodes(1, "e")[0]); }, 1, name},
    };
    // One after another into the same gap, each saved, until the gap is used up and beyond.
    for (int k = 0; k < 14; ++k) {
        steps.push_back({"node " + std::to_string(k) + " added after the one before", noStore,
                         [&, k](auto& rows) {
                             const std::string mark = "g" + std::to_string(k);
                             insertAt(rows, 300 + static_cast<size_t>(k), mark.c_str());
                         },
                         2, name});
    }
    const std::vector<Step> more = {
        {"a node's title changed", noStore, [](auto& rows) { rows[40].Title = G("改了"); }, 1, name},
        {"a run of 100 nodes deleted", noStore,
         [](auto& rows) { rows.erase(rows.begin() + 1200, rows.begin() + 1300); }, 100, name},
        {"a subtree of 60 nodes moved down", noStore, [&](auto& rows) { move(rows, 500, 60, 1500); }, 120, name},
        {"a subtree of 60 nodes moved up", noStore, [&](auto& rows) { move(rows, 1700, 60, 100); }, 120, name},
        {"3000 nodes pasted, more than a gap holds", noStore, [&](auto& rows) { insertAt(rows, 900, "p", 3000); },
         3010, name},
        {"the map renamed", noStore, [](auto&) {}, kEveryRow, G("新名字")},
        {"a node added beside another map's row in the gap",
         [&] {
             run({"insert into snode(rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext) select "
                  "rowid + 1, 701, 'f', 'o', 'between', 0, 0, 'x' from snode where sid = 700 and snodetext = 'code-a700'"});
         },
         [&](auto& rows) { insertAt(rows, indexOf(rows, "code-a700") + 1, "b", 3); }, 3, G("新名字")},
        {"damaged rows and a row of another sid among the map's",
         [&] {
             run({"update snode set sid = 700.0 where sid = 700 and snodetext = 'code-a10'",
                  "update snode set snodelevel = '1' where sid = 700 and snodetext = 'code-a11'",
                  "update snode set snodeicon = NULL where sid = 700 and snodetext = 'code-a12'",
                  "update snode set snodetext = cast(snodetext as blob) where sid = 700 and snodetext = 'code-a13'",
                  "insert into snode(rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext) select "
                  "rowid + 1, '700', 'f', 'o', 'text id', 0, 0, 'x' from snode where sid = 700 and snodetext = 'code-a14'"});
         },
         [&](auto& rows) {
             insertAt(rows, indexOf(rows, "code-a12") + 1, "d");
             insertAt(rows, indexOf(rows, "code-a14") + 1, "d2");
         },
         6, G("新名字")},
        {"a node added in a store rewritten dense",
         [&] {
             run({"create table dense as select sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext from snode "
                  "order by rowid",
                  "delete from snode", "insert into snode select * from dense order by rowid", "drop table dense",
                  "VACUUM"});
         },
         [&](auto& rows) { insertAt(rows, rows.size() / 2, "v"); }, kEveryRowTwice, G("新名字")},
        {"the next node added there", noStore, [&](auto& rows) { insertAt(rows, rows.size() / 2, "w"); }, 1,
         G("新名字")},
        {"a node added where the rows are still dense", noStore, [&](auto& rows) { insertAt(rows, 100, "x"); },
         kEveryRowTwice, G("新名字")},
        {"the next node added there too", noStore, [&](auto& rows) { insertAt(rows, 100, "y"); }, 1, G("新名字")},
        {"the map's rows and another's interleaved",
         [&] {
             run({"create table lay as select row_number() over (order by rowid) * 2 - 1 as k, * from snode where sid "
                  "is 700 union all select row_number() over (order by rowid) * 2, * from snode where sid is not 700",
                  "delete from snode",
                  "insert into snode(rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext) select k, sid, "
                  "sname, pname, snodeid, snodelevel, snodeicon, snodetext from lay",
                  "drop table lay"});
         },
         [&](auto& rows) {
             insertAt(rows, 20, "i");
             rows.erase(rows.begin() + 60);
         },
         120, G("新名字")},
        {"and saved once more with a node added", noStore, [&](auto& rows) { insertAt(rows, 30, "j"); }, 120,
         G("新名字")},
    };
    steps.insert(steps.end(), more.begin(), more.end());

    for (const bool sameLibrary : {true, false}) {
        SCOPED_TRACE(sameLibrary ? "the library that saved before" : "a new library each time");
        PrepareStore({"delete from snode"});
        auto rows = ManyNodes(kRows, "a");
        // Another map's rows before this map's, and the first save of the map.
        RewriteNodeRows(store::kStoreFileName, kOtherMap, G("别的图"), ManyNodes(50, "o"));
        library = std::make_unique<Library>();
        const long long firstBefore = library->RowsWritten();
        ASSERT_TRUE(library->Save(MapSave(kMap, name, rows)));
        const long long firstWritten = library->RowsWritten() - firstBefore;
        // What the save writes besides the node rows: an unchanged map's save writes only that.
        const long long itemBefore = library->RowsWritten();
        ASSERT_TRUE(library->Save(MapSave(kMap, name, rows)));
        const long long itemRow = library->RowsWritten() - itemBefore;
        EXPECT_LE(itemRow, 2);
        EXPECT_EQ(firstWritten - itemRow, static_cast<long long>(kRows)) << "the first save inserts each row once";
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.store();
            step.edit(rows);
            if (!sameLibrary) library = std::make_unique<Library>();
            const auto othersBefore = OtherRows(store::kStoreFileName, kMap);
            std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                       std::filesystem::copy_options::overwrite_existing);
            RewriteNodeRows("reference.mapx", kMap, step.name, rows);
            const long long before = library->RowsWritten();
            const SaveOutcome saved = library->Save(MapSave(kMap, step.name, rows));
            ASSERT_TRUE(saved) << static_cast<int>(saved.stage) << " " << saved.code;
            const long long written = library->RowsWritten() - before - itemRow;
            const auto reference = RowsOf("reference.mapx", kMap);
            ASSERT_EQ(reference.size(), rows.size());
            EXPECT_EQ(RowsOf(store::kStoreFileName, kMap), reference);
            EXPECT_EQ(RowsOf(store::kStoreFileName, kMap, false), reference);
            EXPECT_EQ(OtherRows(store::kStoreFileName, kMap), othersBefore);
            const auto all = static_cast<long long>(rows.size());
            const long long most = step.mostWritten == kEveryRow         ? all
                                   : step.mostWritten == kEveryRowTwice ? 2 * all
                                                                        : step.mostWritten;
            EXPECT_LE(written, most);
        }
        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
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
        RewriteNodeRows("reference.mapx", kMap, name, step.rows);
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

// A new map's first save inserts its row with its properties in one statement. Every column
// reads back as the two statements of before left it (the row inserted, then its properties
// written over it), for a short map and for a large one, whose texts are stored laid out
// (GappedText); a second new item under the same id clashes and leaves the row as it was.
TEST_F(LibrarySave, ANewMapsRowHoldsWhatItsInsertAndItsPropertiesWrittenAfterLeft)
{
    constexpr int kNew = 702;
    constexpr int kAsBefore = 703;
    std::string longXml = "<map>\n";
    while (longXml.size() < 2 * GappedText::kLeastBytes)
        longXml += "  <node TEXT=\"节点 " + std::to_string(longXml.size()) + "\"/>\n";
    longXml += "</map>";
    struct Case {
        const char* what;
        std::string xml;  // UTF-8
    };
    const Case cases[] = {{"a short map", "<map>短</map>"}, {"a large map", longXml}};
    const auto rows = Nodes({"中心", "叶"});
    const std::string columns = "quote(spid) || '|' || quote(srcid) || '|' || quote(desid) || '|' || "
                                "quote(schange) || '|' || quote(sname) || '|' || quote(stag) || '|' || quote(stxt) || "
                                "'|' || quote(sxml) || '|' || quote(spic) || '|' || quote(scolor) || '|' || "
                                "quote(sstate) || '|' || quote(spass) || '|' || quote(stree) || '|' || quote(slist) || "
                                "'|' || quote(sconcern) || '|' || quote(sdate1) || '|' || quote(sdate2) || '|' || "
                                "quote(spercent) || '|' || quote(sresource) || '|' || quote(sshape) || '|' || "
                                "quote(sgatt) || '|' || quote(asample) || '|' || quote(skeep) || '|' || typeof(sdate)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(q.execute("delete from sinfo where sid in (?, ?)", {kNew, kAsBefore}));
        }
        MapPropertiesRecord properties;
        properties.stxt = G("说明 'q'");
        properties.scolor = 0x123456;
        properties.sstate = 2;
        properties.spass = G("p'w%");
        properties.sdate1 = 20240101;
        properties.sdate2 = 20241231;
        properties.spercent = 40;
        properties.sresource = G("资源");
        properties.sshape = 3;
        const CString xml = G(c.xml.c_str());
        ItemSave save = MapSave(kNew, G("新图 '引号'"), rows, xml);
        save.tag = G("plain 文本\r\n\t叶\r\n");
        save.properties = &properties;
        save.newItem = true;
        {
            Library library;
            const SaveOutcome written = library.Save(save);
            ASSERT_TRUE(written);
            EXPECT_TRUE(written.inserted);
        }
        {
            // The texts as the row stores them, and the statements of before.
            std::string tag;
            std::string laidXml;
            GappedText::Lay(tag, save.tag.view());
            GappedText::Lay(laidXml, xml.view());
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(q.execute(
                "insert into sinfo(sid, spid, sdate, sname, stag, sxml, stree, slist, sconcern, scolor, sstate) "
                "select ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0 where not exists (select 1 from sinfo where sid = ?)",
                {kAsBefore, 1, 1700000000LL, save.name, SqlTextRef{tag.data(), static_cast<int>(tag.size())},
                 SqlTextRef{laidXml.data(), static_cast<int>(laidXml.size())}, kKindMap, 0, kAsBefore}));
            const MapPropertiesRecord& p = properties;
            ASSERT_TRUE(q.execute("update sinfo set stxt = ?, scolor = ?, sstate = ?, spass = ?, sdate1 = ?, "
                                  "sdate2 = ?, spercent = ?, sresource = ?, sshape = ? where sid = ?",
                                  {p.stxt, p.scolor, p.sstate, p.spass, p.sdate1, p.sdate2, p.spercent, p.sresource,
                                   p.sshape, kAsBefore}));
        }
        const std::string saved = Text("select " + columns + " from sinfo where sid = " + std::to_string(kNew));
        EXPECT_EQ(saved.size(), Text("select " + columns + " from sinfo where sid = 703").size());
        EXPECT_TRUE(saved == Text("select " + columns + " from sinfo where sid = 703"));
        EXPECT_NE(saved.find("资源"), std::string::npos);

        ItemSave again = MapSave(kNew, G("另一个"), rows, "<map/>");
        again.newItem = true;
        Library library;
        EXPECT_EQ(library.Save(again).stage, SaveOutcome::Stage::Clash);
        EXPECT_TRUE(Text("select " + columns + " from sinfo where sid = " + std::to_string(kNew)) == saved);
        EXPECT_EQ(Count("select count(*) from sinfo where sid = " + std::to_string(kNew)), 1);
        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
    }
}

// A save the store refuses after the map's row was written (here its node rows are refused)
// leaves the row as it was, byte for byte, though a row laid out afresh or a new one does not
// fit the connection's cache and reaches the file before the commit; the next save lays its texts
// out over what the row holds, not over what the refused save laid out.
TEST_F(LibrarySave, ASaveRefusedAfterTheRowWasWrittenLeavesTheRowAsItWas)
{
    const auto lines = [](const char* element, size_t bytes) {
        std::string text = "<map>\n";
        for (int n = 0; text.size() < bytes; ++n) text += "  <" + std::string(element) + " N=\"" + std::to_string(n) + "\"/>\n";
        return text + "</map>";
    };
    const std::string stored = lines("node", 3 * GappedText::kLeastBytes);
    std::string withinAGap = stored;
    withinAGap.replace(withinAGap.find("N=\"5000\""), 8, "N=\"5000x\"");
    struct Case {
        const char* what;
        int id;
        bool rowBefore;
        std::string xml;
    };
    const Case cases[] = {
        {"a change within the gaps", kMap, true, withinAGap},
        {"a text laid out afresh", kMap, true, lines("item", 4 * GappedText::kLeastBytes)},
        {"a new map", 702, false, lines("item", 4 * GappedText::kLeastBytes)},
    };
    const auto rowSql = [](int id) {
        return "select quote(sname) || '|' || quote(stag) || '|' || quote(sxml) || '|' || quote(sdate) || '|' || "
               "quote(stree) from sinfo where sid = " + std::to_string(id);
    };
    const auto storedRows = Nodes({"中心", "一", "二"});
    const auto newRows = Nodes({"中心", "一", "新", "二"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library library;
        if (c.rowBefore) {
            ItemSave first = MapSave(c.id, G("图"), storedRows, CString(stored.c_str()));
            ASSERT_TRUE(library.Save(first));
        }
        const std::string rowBefore = Text(rowSql(c.id));
        std::string expected = Text("select sxml from sinfo where sid = " + std::to_string(c.id));
        GappedText::Lay(expected, c.xml);
        const std::string nodesBefore = Text("select group_concat(snodetext, '|') from snode where sid = " +
                                             std::to_string(c.id));
        // Through the library's own connection, which then knows the changed schema at once.
        const auto refuseNodeRows = [&library](bool refuse) {
            store::SharedConnectionScope kept(library.shell.Store());
            Database db(store::kStoreFileName);
            Query q(db);
            if (refuse)
                ASSERT_TRUE(q.execute("create trigger refuse_rows before insert on snode "
                                      "begin select raise(abort, 'refused'); end"));
            else
                ASSERT_TRUE(q.execute("drop trigger refuse_rows"));
        };
        refuseNodeRows(true);
        ItemSave save = MapSave(c.id, G("新名"), newRows, CString(c.xml.c_str()));
        save.newItem = !c.rowBefore;
        const SaveOutcome refused = library.Save(save);
        EXPECT_EQ(refused.stage, SaveOutcome::Stage::Write);
        EXPECT_EQ(refused.code & 0xFF, SQLITE_CONSTRAINT);
        refuseNodeRows(false);
        EXPECT_TRUE(Text(rowSql(c.id)) == rowBefore);
        EXPECT_EQ(Text("select group_concat(snodetext, '|') from snode where sid = " + std::to_string(c.id)),
                  nodesBefore);
        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");

        ASSERT_TRUE(library.Save(save));
        const std::string saved = Text("select sxml from sinfo where sid = " + std::to_string(c.id));
        EXPECT_EQ(saved.size(), expected.size());
        EXPECT_TRUE(saved == expected);
        EXPECT_EQ(Text("select sname from sinfo where sid = " + std::to_string(c.id)), "新名");
    }
}

// A save handed its plain text and node rows (as the save command hands them over) stores the
// same bytes as one that was not: the map's row and its node rows with their rowids, for a new
// map, a map where a row was added mid-map and a short map. It lets go of the node rows and of a
// plain text it laid out. A save refused at its row, or at its node rows after the row, leaves the
// store as it was, and the next save, handed the texts anew, stores what a save of them stores.
TEST_F(LibrarySave, ASaveHandedItsTextsStoresWhatOneNotHandedThemStores)
{
    const auto text = [](const char* element, size_t bytes) {
        std::string xml = "<map>\n";
        for (int n = 0; xml.size() < bytes; ++n) xml += "  <" + std::string(element) + " N=\"" + std::to_string(n) + "\"/>\n";
        return CString((xml + "</map>").c_str());
    };
    const CString large = text("node", 2 * GappedText::kLeastBytes);
    const CString largeChanged = text("item", 2 * GappedText::kLeastBytes);
    const auto before = ManyNodes(600, "a");
    auto added = before;
    added.insert(added.begin() + 300, ManyNodes(1, "new")[0]);
    constexpr int kNew = 702;
    struct Case {
        const char* what;
        int id;
        bool stored;                           // the map has a row and node rows before the save
        const CString* xml;
        const char* refuse;                    // a trigger that refuses the save once; none when null
    };
    const Case cases[] = {
        {"a large new map, every node row inserted", kNew, false, &largeChanged, nullptr},
        {"a large map, a node row added mid-map", kMap, true, &largeChanged, nullptr},
        {"a short map", kOtherMap, true, nullptr, nullptr},
        {"a large map refused at its row", kMap, true, &largeChanged,
         "create trigger refuse before update on sinfo begin select raise(abort, 'refused'); end"},
        {"a large new map refused at its row", kNew, false, &largeChanged,
         "create trigger refuse before insert on sinfo begin select raise(abort, 'refused'); end"},
        {"a large map refused at its node rows", kMap, true, &largeChanged,
         "create trigger refuse before insert on snode begin select raise(abort, 'refused'); end"},
    };
    const CString name = G("图");
    const CString plain = G("中心\r\n\t叶\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CString xml = c.xml ? *c.xml : CString("<map>短</map>");
        const std::vector<NodeIndexRow>& now = c.stored ? added : before;
        {
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(q.execute("delete from sinfo where sid = ?", {kNew}));
            ASSERT_TRUE(q.execute("delete from snode"));
        }
        {
            Library library;
            ASSERT_TRUE(library.Save(MapSave(kOtherMap == c.id ? kMap : kOtherMap, G("别的图"), ManyNodes(50, "o"))));
            if (c.stored) {
                ASSERT_TRUE(library.Save(MapSave(c.id, name, before, c.xml ? large : "<map/>")));
            }
            if (c.refuse) {
                ASSERT_TRUE(library.Run({c.refuse}));
            }
        }
        // Everything the store holds of the map, but the time it was saved.
        const auto stored = [this, &c] {
            const std::string id = std::to_string(c.id);
            return Text("select quote(sname) || quote(spid) || quote(stag) || quote(sxml) || quote(stree) || "
                        "quote(slist) from sinfo where sid = " + id) + "/" +
                   Text("select group_concat(rowid || ':' || quote(sid) || quote(sname) || quote(pname) || "
                        "quote(snodeid) || quote(snodelevel) || quote(snodeicon) || quote(snodetext), ',') from "
                        "(select * from snode order by rowid)");
        };
        const std::string asBefore = stored();
        std::filesystem::copy_file(store::kStoreFileName, "before.mapx",
                                   std::filesystem::copy_options::overwrite_existing);
        const auto save = [&](bool handOver) {
            Library library;
            std::vector<NodeIndexRow> rows = now;
            ItemSave item = MapSave(c.id, name, rows, xml);
            item.tag = plain;
            item.newItem = !c.stored;
            const SaveHandover handover = handOver ? SaveHandover{&item.tag, &rows} : SaveHandover{};
            if (c.refuse) {
                EXPECT_EQ(library.Write(item, handover).stage, SaveOutcome::Stage::Write);
                EXPECT_TRUE(stored() == asBefore) << "the refused save changed the store";
                EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
                EXPECT_TRUE(library.Run({"drop trigger refuse"}));
                // Taken anew, as the next save takes them.
                rows = now;
                item.tag = plain;
            }
            EXPECT_TRUE(library.Write(item, handover));
            if (handOver) {
                EXPECT_TRUE(rows.empty());
                EXPECT_EQ(item.tag.IsEmpty(), c.xml != nullptr);
            } else {
                EXPECT_EQ(rows.size(), now.size());
                EXPECT_EQ(item.tag, plain);
            }
            return stored();
        };
        const std::string notHanded = save(false);
        EXPECT_FALSE(notHanded == asBefore);
        std::filesystem::copy_file("before.mapx", store::kStoreFileName,
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string handed = save(true);
        EXPECT_EQ(handed.size(), notHanded.size());
        EXPECT_TRUE(handed == notHanded) << "the stores differ";
        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
        // And the node rows read back as deleting and inserting them all leaves them, under the
        // names of the map and its folder.
        std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                   std::filesystem::copy_options::overwrite_existing);
        RewriteNodeRows("reference.mapx", c.id, name, now);
        EXPECT_EQ(RowsOf(store::kStoreFileName, c.id), RowsOf("reference.mapx", c.id));
        EXPECT_EQ(Count("select count(*) from snode where sid = " + std::to_string(c.id) + " and sname = '未分类'"),
                  static_cast<int>(now.size()));
    }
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
    RewriteNodeRows("reference.mapx", kSampleMap, stored.name, rows);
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
        RewriteNodeRows("reference.mapx", kMap, G("图"), rows);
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
        RewriteNodeRows(store::kStoreFileName, kMap, name, base);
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
        RewriteNodeRows("reference.mapx", kMap, name, changed);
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
