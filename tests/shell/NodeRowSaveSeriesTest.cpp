// A map's node-search rows saved through the library pane over a long, seeded series of edits
// (nodes added, removed, moved, changed and repeated, the map renamed, another map saved, rows of
// other maps put between its rows, the store vacuumed, the library started afresh, saves the
// store refuses): after every save the map's rows read back, in rowid order and without an order,
// exactly as deleting and inserting them all would leave them, and every other row is as it was;
// a refused save leaves the store as it was. And a map whose rows lie at negative rowids, or where
// the largest rowid (and the smallest) is taken, takes nodes changed and added at its end.
#include "SavingLibrary.h"
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "shell/ShellLibrary.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreConnection.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace shelltest;
using namespace shell;

// Named (not anonymous): the test programs are built in unity files beside other tests.
namespace noderowseries {

constexpr int kSeriesMap = 700;
constexpr int kSeriesOtherMap = 701;

// Rows of `sql` (one text column each), in the order the statement gives them.
std::vector<std::string> Column(const char* path, const std::string& sql, const SqlParams& params = {})
{
    Database db(path);
    Query q(db);
    std::vector<std::string> rows;
    q.get_result(sql.c_str(), params);
    while (q.next_row()) rows.push_back(U(CString(q.column_text(0))));
    q.release_result();
    return rows;
}

// The map's node rows, every value with its type, in rowid order or as a read without an order
// gives them.
std::vector<std::string> MapRows(const char* path, int sid, bool inRowidOrder)
{
    return Column(path,
                  std::string("select quote(sid) || '|' || quote(sname) || '|' || quote(pname) || '|' || quote(snodeid) "
                              "|| '|' || quote(snodelevel) || '|' || quote(snodeicon) || '|' || quote(snodetext) "
                              "from snode where sid = ?") +
                      (inRowidOrder ? " order by rowid" : ""),
                  {sid});
}

// Every row of the table but the map's, with its rowid and values.
std::vector<std::string> RowsBesides(const char* path, int sid)
{
    return Column(path,
                  "select rowid || ':' || quote(sid) || '|' || quote(sname) || '|' || quote(pname) || '|' || "
                  "quote(snodeid) || '|' || quote(snodelevel) || '|' || quote(snodeicon) || '|' || quote(snodetext) "
                  "from snode where sid is not ? order by rowid",
                  {sid});
}

std::vector<std::string> WholeTable(const char* path)
{
    return Column(path, "select rowid || ':' || quote(sid) || '|' || quote(sname) || '|' || quote(pname) || '|' || "
                        "quote(snodeid) || '|' || quote(snodelevel) || '|' || quote(snodeicon) || '|' || "
                        "quote(snodetext) from snode order by rowid");
}

ItemSave SaveOf(int id, const CString& name, const std::vector<NodeIndexRow>& rows)
{
    ItemSave save;
    save.id = id;
    save.name = name;
    save.tag = "plain";
    save.xml = ChunkedText(std::string("<map/>"));
    save.nodeRows = &rows;
    return save;
}

class NodeRowSaveSeries : public ShellTest {
public:
    void Prepare(const std::vector<std::string>& statements) { PrepareStore(statements); }

protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareStore({"insert into sinfo(sid, spid, sname, stree, slist) values (700, 1, '图', 9, 0)",
                      "insert into sinfo(sid, spid, sname, stree, slist) values (701, 1, '别的图', 9, 0)"});
    }
};

} // namespace noderowseries

using namespace noderowseries;

TEST_F(NodeRowSaveSeries, EverySaveOfASeededSeriesOfEditsReadsBackAsDeletingAndInsertingAllRows)
{
    std::mt19937 random(20261216);
    const auto below = [&random](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(random() % n); };
    int made = 0;
    const auto fresh = [&made](const char* mark) {
        NodeIndexRow row;
        ++made;
        row.Title = G((std::string("节点") + mark + std::to_string(made)).c_str());
        row.FirstLevel = made % 3 == 0 ? 1 : 0;
        row.Icon = made % 5;
        row.Code = (std::string("code-") + mark + std::to_string(made)).c_str();
        return row;
    };
    const CString names[] = {G("图"), G("改名的图")};
    int nameAt = 0;
    std::vector<NodeIndexRow> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(fresh("a"));
    std::vector<NodeIndexRow> otherRows;
    auto library = std::make_unique<SavingLibrary>();
    ASSERT_TRUE(library->Save(SaveOf(kSeriesMap, names[nameAt], rows)));
    // A place the series keeps adding at, so that the room between two rows runs out there.
    size_t crowded = rows.size() / 2;

    for (int step = 0; step < 160; ++step) {
        const unsigned kind = random() % 14;
        std::string what;
        bool refuse = false;
        switch (kind) {
        case 0:
        case 1: {
            const size_t at = below(rows.size() + 1);
            const size_t count = 1 + below(3);
            for (size_t i = 0; i < count; ++i) rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), fresh("i"));
            what = "nodes added at " + std::to_string(at);
            break;
        }
        case 2: {
            crowded = std::min(crowded, rows.size());
            const size_t count = 1 + below(40);
            for (size_t i = 0; i < count; ++i)
                rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(crowded), fresh("c"));
            what = std::to_string(count) + " nodes added at the crowded place " + std::to_string(crowded);
            break;
        }
        case 3: {
            const size_t at = below(rows.size() + 1);
            const size_t count = 100 + below(400);
            for (size_t i = 0; i < count; ++i) rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), fresh("r"));
            what = "a large run of nodes added at " + std::to_string(at);
            break;
        }
        case 4: {
            const size_t at = below(rows.size());
            const size_t count = std::min(rows.size() - at, 1 + below(rows.size() / 3 + 1));
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(at + count));
            what = "nodes removed at " + std::to_string(at);
            break;
        }
        case 5: {
            if (rows.size() < 2) break;
            const size_t from = below(rows.size());
            const size_t count = std::min(rows.size() - from, 1 + below(20));
            std::vector<NodeIndexRow> run(rows.begin() + static_cast<std::ptrdiff_t>(from),
                                          rows.begin() + static_cast<std::ptrdiff_t>(from + count));
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.begin() + static_cast<std::ptrdiff_t>(from + count));
            const size_t to = below(rows.size() + 1);
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(to), run.begin(), run.end());
            what = "a run of nodes moved";
            break;
        }
        case 6: {
            if (rows.empty()) break;
            NodeIndexRow& row = rows[below(rows.size())];
            switch (random() % 4) {
            case 0: row.Title = G((std::string("改") + std::to_string(step)).c_str()); break;
            case 1: row.FirstLevel = 1 - row.FirstLevel; break;
            case 2: row.Icon = (row.Icon + 1) % 7; break;
            default: row.Code = (std::string("changed-") + std::to_string(step)).c_str(); break;
            }
            what = "a node changed";
            break;
        }
        case 7: {
            // Rows alike in every value: their digests match more than one row.
            if (rows.empty()) break;
            const NodeIndexRow copy = rows[below(rows.size())];
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(below(rows.size() + 1)), copy);
            what = "a node repeated";
            break;
        }
        case 8:
            nameAt = 1 - nameAt;
            what = "the map renamed";
            break;
        case 9: {
            // The other map saved: its rows go after the table's rows, past this map's.
            for (size_t i = 0, n = 1 + below(5); i < n; ++i) otherRows.push_back(fresh("o"));
            ASSERT_TRUE(library->Save(SaveOf(kSeriesOtherMap, G("别的图"), otherRows)));
            what = "the other map saved";
            break;
        }
        case 10: {
            // Rows of another map put between two of this map's rows where there is room (unless
            // one is there already), through another connection, as another program would.
            const auto rowids = Column(store::kStoreFileName, "select rowid from snode where sid = ? order by rowid",
                                       {kSeriesMap});
            for (size_t i = 0; i + 1 < rowids.size(); i += 1 + below(rowids.size() / 4 + 1)) {
                const long long low = std::stoll(rowids[i]);
                const long long high = std::stoll(rowids[i + 1]);
                if (high - low < 2) continue;
                Database db(store::kStoreFileName);
                Query q(db);
                ASSERT_TRUE(q.execute("insert or ignore into snode(rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, "
                                      "snodetext) values (?, 705, 'folder', 'elsewhere', 'x', 0, 0, 'between')",
                                      {low + (high - low) / 2}));
            }
            what = "rows of another map put between the map's rows";
            break;
        }
        case 11:
            // Rowids made dense: no room is left between any two rows.
            ASSERT_TRUE(library->Run({"VACUUM"}));
            what = "the store vacuumed";
            break;
        case 12:
            library = std::make_unique<SavingLibrary>();
            what = "the library started afresh";
            break;
        case 13:
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(below(rows.size() + 1)), fresh("x"));
            refuse = true;
            what = "a save the store refuses";
            break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what + ", " + std::to_string(rows.size()) + " nodes");
        // Now and then every node goes (an empty map), and the series goes on from none.
        if (random() % 23 == 0) rows.clear();
        const CString name = names[nameAt];
        if (refuse) {
            // Refused by a trigger of the library's own connection only: the store's schema and
            // stamp stay as they were, so nothing tells the next save that this one failed.
            const auto before = WholeTable(store::kStoreFileName);
            ASSERT_TRUE(library->Run({"create temp trigger refuse_rows before insert on main.snode "
                                      "begin select raise(abort, 'refused'); end"}));
            const SaveOutcome refused = library->Save(SaveOf(kSeriesMap, name, rows));
            ASSERT_TRUE(library->Run({"drop trigger temp.refuse_rows"}));
            EXPECT_EQ(refused.stage, SaveOutcome::Stage::Write);
            EXPECT_EQ(WholeTable(store::kStoreFileName), before) << "a refused save leaves the store as it was";
        }
        const auto othersBefore = RowsBesides(store::kStoreFileName, kSeriesMap);
        std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                   std::filesystem::copy_options::overwrite_existing);
        RewriteNodeRows("reference.mapx", kSeriesMap, name, rows);
        const SaveOutcome saved = library->Save(SaveOf(kSeriesMap, name, rows));
        ASSERT_TRUE(saved) << static_cast<int>(saved.stage) << " " << saved.code;
        const auto expected = MapRows("reference.mapx", kSeriesMap, true);
        ASSERT_EQ(expected.size(), rows.size());
        ASSERT_EQ(MapRows(store::kStoreFileName, kSeriesMap, true), expected);
        ASSERT_EQ(MapRows(store::kStoreFileName, kSeriesMap, false), expected);
        ASSERT_EQ(RowsBesides(store::kStoreFileName, kSeriesMap), othersBefore) << "other rows are untouched";
        ASSERT_EQ(Text("PRAGMA integrity_check"), "ok");
    }
}

// A map whose rowids lie at the ends of the range takes a node changed and one added at its end:
// the save writes them and the rows read back in map order, as deleting and inserting them all
// would leave them. `store` is done to the store after the map's first save.
static void SaveAtTheEndsOfTheRange(NodeRowSaveSeries& test, const std::vector<std::pair<const char*, std::vector<std::string>>>& cases)
{
    const CString name = G("图");
    const auto nodes = [](size_t count) {
        std::vector<NodeIndexRow> rows(count);
        for (size_t at = 0; at < count; ++at) {
            rows[at].Title = G(("节点" + std::to_string(at)).c_str());
            rows[at].Code = ("code-" + std::to_string(at)).c_str();
        }
        return rows;
    };
    for (const auto& [what, store] : cases) {
        SCOPED_TRACE(what);
        test.Prepare({"delete from snode"});
        const auto first = nodes(3);
        {
            SavingLibrary library;
            ASSERT_TRUE(library.Save(SaveOf(kSeriesMap, name, first)));
        }
        test.Prepare(store);
        // The last stored node changed and one added after it: both go after the kept rows.
        auto more = nodes(4);
        more[2].Title = G("改了");
        const auto othersBefore = RowsBesides(store::kStoreFileName, kSeriesMap);
        std::filesystem::copy_file(store::kStoreFileName, "reference.mapx",
                                   std::filesystem::copy_options::overwrite_existing);
        RewriteNodeRows("reference.mapx", kSeriesMap, name, more);
        SavingLibrary library;
        const SaveOutcome saved = library.Save(SaveOf(kSeriesMap, name, more));
        EXPECT_TRUE(saved) << static_cast<int>(saved.stage) << " " << saved.code;
        // In map order, whatever rowids the reference's inserts were given.
        auto expected = MapRows("reference.mapx", kSeriesMap, true);
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            const auto code = [](const std::string& row) { return std::stoi(row.substr(row.rfind("code-") + 5)); };
            return code(a) < code(b);
        });
        EXPECT_EQ(MapRows(store::kStoreFileName, kSeriesMap, true), expected);
        EXPECT_EQ(MapRows(store::kStoreFileName, kSeriesMap, false), expected);
        EXPECT_EQ(RowsBesides(store::kStoreFileName, kSeriesMap), othersBefore);
    }
}

TEST_F(NodeRowSaveSeries, NodesChangedAndAddedAtTheEndAreSavedWhereTheMapsRowsLieAtNegativeRowids)
{
    SaveAtTheEndsOfTheRange(*this, {
        {"the map's rows lie at negative rowids", {"update snode set rowid = rowid - 100000000 where sid = 700"}},
        {"the map's rows lie at negative rowids below another map's",
         {"update snode set rowid = rowid - 100000000 where sid = 700",
          "insert into snode(rowid, sid, snodetext) values (-1, 701, 'above')"}},
    });
}

// Where no rowid is left above the map's last kept row and the table's last row, the map's rows
// are all written afresh: below the table's first row, or where that is taken too, wherever the
// other rows leave rowids free.
TEST_F(NodeRowSaveSeries, NodesChangedAndAddedAtTheEndAreSavedWhereTheLargestRowidIsTaken)
{
    SaveAtTheEndsOfTheRange(*this, {
        {"the table's last row holds the largest rowid, no room after the map's rows",
         {"insert into snode(rowid, sid, snodetext) "
          "values ((select max(rowid) from snode) + 1, 701, 'next'), (9223372036854775807, 701, 'last')"}},
        {"the map's last row holds the largest rowid",
         {"update snode set rowid = 9223372036854775807 where rowid = (select max(rowid) from snode where sid = 700)"}},
        {"the table's first row holds the smallest rowid and its last row the largest",
         {"insert into snode(rowid, sid, snodetext) "
          "values (-9223372036854775807 - 1, 701, 'first'), (-9223372036854775807, 701, 'second'), "
          "((select max(rowid) from snode) + 1, 701, 'next'), (9223372036854775807, 701, 'last')"}},
        {"the map's first row holds the smallest rowid and its last row the largest",
         {"update snode set rowid = -9223372036854775807 - 1 "
          "where rowid = (select min(rowid) from snode where sid = 700)",
          "update snode set rowid = 9223372036854775807 where rowid = (select max(rowid) from snode where sid = 700)"}},
    });
}
