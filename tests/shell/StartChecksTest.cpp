// What start-up checks before the user's first step writes anything: each id counter is raised
// past the ids in use, so that a new item never lands on a stored one, and damage anywhere in the
// store (not only in the library rows) is named with the damaged-store choice. The program
// starts over a store it wrote in the test's folder, with counters and pages spoilt by the test.
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "store/Database.h"
#include "store/PageCipher.h"
#include "store/Query.h"
#include "store/StoreProblem.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace shelltest;

namespace {

// Makes page `page` (numbered from 1) of the store malformed as a failing write leaves a page:
// deciphered, its cell count raised past what the page can hold, and enciphered again as the
// store enciphers its pages. False when the store has no such page.
bool MalformPage(int page)
{
    std::string file = ReadBytes(store::kStoreFileName);
    const size_t size = storecipher::kPageSize;
    const size_t at = static_cast<size_t>(page - 1) * size;
    const CString password = store::StorePassword();
    const auto key = storecipher::BuildPageKey(password.GetString(), password.GetLength());
    if (!key || page < 2 || at + size > file.size())
        return false;
    auto* bytes = reinterpret_cast<unsigned char*>(file.data() + at);
    storecipher::DecipherPage(bytes, static_cast<int>(size), *key);
    bytes[3] = 0x7F;
    bytes[4] = 0xFF;
    storecipher::EncipherPage(bytes, static_cast<int>(size), *key);
    WriteBytes(store::kStoreFileName, file);
    return true;
}

class StartChecks : public ShellTest {
protected:
    // A map of `branches` branches saved through the program, renamed "旧图"; its id.
    int SaveStoredMap(int branches)
    {
        MapChildFrame* map = NewMap();
        if (!map)
            return 0;
        CMapDocument& doc = map->Document();
        for (int i = 0; i < branches; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "枝%03d", i);
            doc.AppendChild(doc.RightRoot, G(name), 0, true, false);
        }
        doc.CommitChange(0);
        backend.PressKey('S', headless::kControl);
        Settle();
        const int id = Count("select sid from sinfo where stree = 9 and sname = '中心主题'");
        Run("update sinfo set sname = '旧图' where sid = " + std::to_string(id));
        return id;
    }

    void Run(const std::string& sql)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_TRUE(q.execute(codepage::Utf8ToGbk(sql).c_str())) << sql;
    }

    // The stored row of `id`, every column as text, NULL as "<null>".
    std::string Row(int id)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        std::string row;
        if (q.get_result("select * from sinfo where sid = ?", {id})) {
            while (q.next_row()) {
                for (int column = 0; column < 25; ++column)
                    row += (q.column_type(column) == SQLITE_NULL ? std::string("<null>") : std::string(q.column_view(column))) + "|";
                row += "\n";
            }
        }
        CheckRead(q, "select * from sinfo");
        q.release_result();
        return row;
    }

    std::string ShownTexts() const
    {
        std::string texts;
        for (const ShownBox& box : boxes.shown)
            texts += box.caption + ": " + box.text + "\n";
        return texts;
    }
};

} // namespace

// A counter behind the ids in use (the map counter on a stored map or on the default folder, the
// second counter on a stored document or table) is raised when the program starts: the new item
// made with the keys and saved with Ctrl+S is stored as an item of its own, and the stored one
// keeps every byte of its row.
TEST_F(StartChecks, ANewItemIsStoredBesideTheStoredOnesWhateverTheCounterSaid)
{
    struct Case {
        const char* name;
        std::vector<std::string> spoil;  // run on the store before the program starts again
        std::function<void()> make;      // the new item, as the user makes it
        int stored;                      // the stored item the counter points at (0: the map)
        int firstId;                     // the first id of the new item's range
    };
    const auto newMap = [this] {
        backend.PressKey('N', headless::kControl);
        Settle();
        Command(shell::ID_INSERT_CHILD);
    };
    const auto newDocument = [this] { Command(shell::ID_NEW_DOCUMENT); };
    const auto newTable = [this] { Command(shell::ID_NEW_TABLE); };
    const Case cases[] = {
        {"the map counter at the stored map", {"update zsid set zid = 2"}, newMap, 0, 0},
        {"the map counter at the default folder", {"update zsid set zid = 1"}, newMap, 0, 0},
        {"the map counter NULL", {"update zsid set zid = NULL"}, newMap, 0, 0},
        {"the second counter at a stored document",
         {"insert into sinfo(sid, spid, sname, stag, stree, slist) values (10000001, 1, '旧文档', '{\\rtf1 old}', 9, 1)",
          "update zsid set zid2 = 1"},
         newDocument, 10000001, shell::kFirstDocumentId},
        {"the second counter at a stored table",
         {"insert into sinfo(sid, spid, sname, stag, stree, slist) values (15000001, 1, '旧表', '<Table/>', 9, 2)",
          "update zsid set zid2 = 1"},
         newTable, 15000001, shell::kFirstTableId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveStoreFiles();
        PrepareStore({});
        ASSERT_TRUE(Start());
        const int mapId = SaveStoredMap(300);
        ASSERT_EQ(mapId, 2);
        EndProgram();
        for (const std::string& sql : c.spoil)
            Run(sql);
        const int stored = c.stored != 0 ? c.stored : mapId;
        const std::string before = Row(stored);
        ASSERT_FALSE(before.empty());
        const int nodeRows = Count("select count(*) from snode where sid = " + std::to_string(mapId));
        const int items = Count("select count(*) from sinfo where stree = 9");

        ASSERT_TRUE(Start());
        c.make();
        ASSERT_EQ(Frame().ItemCount(), 1);
        backend.PressKey('S', headless::kControl);
        Settle();
        EXPECT_FALSE(Frame().HasUnsavedItem()) << ShownTexts();
        EXPECT_TRUE(boxes.shown.empty()) << ShownTexts();
        EndProgram();

        EXPECT_TRUE(Row(stored) == before);
        EXPECT_EQ(Count("select count(*) from snode where sid = " + std::to_string(mapId)), nodeRows);
        EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), items + 1);
        EXPECT_EQ(Count("select count(*) from sinfo where stree = 1 and sid = 1 and sxml is null"), 1);
        const int fresh = Count("select max(sid) from sinfo where sid >= " + std::to_string(c.firstId) + " and sid < " +
                                std::to_string(c.firstId == 0 ? shell::kFirstDocumentId : c.firstId + 5000000));
        EXPECT_GT(fresh, stored);
        EXPECT_EQ(Count("select count(*) from sinfo where sid = " + std::to_string(fresh)), 1);
        // The counters stay past every id.
        EXPECT_GT(Count("select zid from zsid"), Count("select max(sid) from sinfo where sid < 10000000"));
    }
}

// Should the map counter fall behind while the program runs, a new map's save meets the stored
// map's row: it is said, nothing is written over, and the new map takes a new id, under which the
// next Ctrl+S stores it.
TEST_F(StartChecks, ANewMapsSaveThatMeetsAStoredRowSaysSoAndWritesNothingOverIt)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = SaveStoredMap(200);
    ASSERT_EQ(id, 2);
    const std::string before = Row(id);
    const int nodeRows = Count("select count(*) from snode where sid = 2");
    Run("update zsid set zid = 2");
    // Its tab closed (an open item's id is passed over by a new one).
    Frame().FindFrameBySid(id)->SendMessage(WM_CLOSE);
    Settle();

    backend.PressKey('N', headless::kControl);
    Settle();
    Command(shell::ID_INSERT_CHILD);
    ASSERT_EQ(Frame().ItemCount(), 1);
    ASSERT_EQ(Frame().ItemIdAt(0), 2);
    backend.PressKey('S', headless::kControl);
    Settle();
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownTexts();
    EXPECT_NE(boxes.shown[0].text.find("编号 2"), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("没有被覆盖"), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("改用新的编号"), std::string::npos) << boxes.shown[0].text;
    EXPECT_TRUE(Frame().HasUnsavedItem());
    EXPECT_TRUE(Row(id) == before);
    EXPECT_EQ(Count("select count(*) from snode where sid = 2"), nodeRows);
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);

    const int fresh = Frame().ItemIdAt(0);
    EXPECT_GT(fresh, 2);
    backend.PressKey('S', headless::kControl);
    Settle();
    EXPECT_EQ(boxes.shown.size(), 1u) << ShownTexts();
    EXPECT_FALSE(Frame().HasUnsavedItem());
    EXPECT_TRUE(Row(id) == before);
    EXPECT_EQ(Count("select count(*) from sinfo where sid = " + std::to_string(fresh) + " and sname = '中心主题'"), 1);
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 2);
}

// Damage outside the library rows, which start-up read before, is found before anything is
// written into the store: a first page zeroed while the others still decipher, a file cut in the
// middle of a page or by whole pages, a malformed page of the node-search rows, a file emptied to
// no bytes. Each is named with the damaged-store sentence and its choice; quitting leaves the file
// as it was, and a new library keeps the damaged file aside.
TEST_F(StartChecks, DamageAnywhereInTheStoreIsNamedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;  // on the store's bytes
        bool onPages;                             // spoils pages through MalformPage instead
    };
    const Case cases[] = {
        {"the first page zeroed", [](std::string& bytes) { bytes.replace(0, 1024, std::string(1024, '\0')); }, false},
        {"cut in the middle of a page", [](std::string& bytes) { bytes.resize(bytes.size() - 512); }, false},
        {"cut by whole pages", [](std::string& bytes) { bytes.resize(bytes.size() / 2 / 1024 * 1024); }, false},
        {"a malformed page of the node-search rows", nullptr, true},
        {"emptied", [](std::string& bytes) { bytes.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveStoreFiles();
        PrepareStore({});
        ASSERT_TRUE(Start());
        ASSERT_GT(SaveStoredMap(400), 0);
        const int searchRoot = Count("select rootpage from sqlite_master where name = 'snode'");
        EndProgram();
        if (c.onPages) {
            ASSERT_TRUE(MalformPage(searchRoot));
        } else {
            std::string bytes = ReadBytes(store::kStoreFileName);
            c.spoil(bytes);
            WriteBytes(store::kStoreFileName, bytes);
        }
        const std::string damaged = ReadBytes(store::kStoreFileName);

        boxes.answers = {store::kCustomButton2};
        EXPECT_FALSE(Start());
        EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::StoreFailed);
        ASSERT_EQ(boxes.shown.size(), 1u) << ShownTexts();
        EXPECT_EQ(boxes.shown[0].caption, "资料库已损坏");
        EXPECT_NE(boxes.shown[0].text.find(U(store::StoreProblemText(store::StoreProblem::Damaged))), std::string::npos)
            << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].buttons, "新建资料库\n退出");
        EXPECT_TRUE(ReadBytes(store::kStoreFileName) == damaged);
        EXPECT_FALSE(std::filesystem::exists("Vidadara.mapx-journal"));
        EndProgram();

        // A new library: the damaged file goes aside as it was.
        boxes.answers = {store::kCustomButton1};
        ASSERT_TRUE(Start());
        const std::string keptAs = codepage::GbkToUtf8(app->m_damagedStoreKeptAs.view());
        EXPECT_TRUE(ReadBytes(keptAs) == damaged) << keptAs;
        EXPECT_EQ(Count("select count(*) from sinfo"), 2);
        EndProgram();
    }
}
