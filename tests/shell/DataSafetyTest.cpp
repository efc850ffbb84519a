// What the user saved survives a damaged store and a second copy of the program: the program
// as it starts over a real store in the test's folder, with pages damaged by the test, and a
// second program in a process of its own.
#include "FlockFault.h"
#include "ShellTestSupport.h"
#include "StoreDamage.h"

#include "controls/CProgressWnd.h"
#include "mapdoc/AutosaveLock.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/GappedText.h"
#include "store/Query.h"
#include "store/StoreLock.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace shelltest;

namespace {

// Another process that takes the store's lock and holds it for `milliseconds` (-1: until it is
// killed); its id once it holds the lock, -1 when it could not take it.
pid_t HoldStoreInAnotherProcess(int milliseconds)
{
    return HoldInAnotherProcess(
        [] {
            auto lock = std::make_shared<store::StoreLock>();
            return lock->Take() == store::StoreLock::State::Held ? std::shared_ptr<void>(lock) : nullptr;
        },
        milliseconds);
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes its allocator has handed out and not had back.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes the heap has handed out and not had back, on every thread, as the allocator of the
// build counts them.
size_t HeapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Whether a save's progress window says that the save waits for another program's lock.
bool ASaveWaitsForTheLock()
{
    const CString waiting = G("正在等待另一个程序释放资料库...");
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
        const HWND text = GetDlgItem(top, CProgressWnd::kTextId);
        if (!text) continue;
        char shown[256] = {};
        GetWindowText(text, shown, sizeof shown);
        if (waiting == shown) return true;
    }
    return false;
}

// Runs `save`, and `letGo` once, as soon as the save's progress window says that it waits for
// another program's lock. The windows are painted while the save waits: a window beside the
// program, painted once the save has begun, watches the progress window's text, which is painted
// again when it says what the save waits for; the order comes from what the window says.
void LetGoOnceTheSaveWaits(const std::function<void()>& letGo, const std::function<void()>& save)
{
    AfterEachPaint textPainted;
    bool letGone = false;
    const PaintProbe probe([&](HWND) {
        const HWND progress = ShownProgressWindow();
        if (!progress || textPainted.Watching())
            return;
        textPainted.Watch(GetDlgItem(progress, CProgressWnd::kTextId), [&] {
            if (!letGone && ASaveWaitsForTheLock()) {
                letGone = true;
                letGo();
            }
        });
    });
    ASSERT_NE(probe.Handle(), nullptr);
    save();
}

std::string Name(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "枝%03d", i);
    return name;
}

// `Name="…"` as the stored text holds it (code page 936).
std::string NameAttribute(const std::string& utf8) { return codepage::Utf8ToGbk("Name=\"" + utf8 + "\""); }

class DataSafety : public ShellTest {
protected:
    // Opens stored map `id` as the library does; the frame it shows in, or null.
    MapChildFrame* OpenStoredMap(int id)
    {
        Frame().OpenOrActivateItem(id);
        Settle();
        return Frame().ActiveMapFrame();
    }
    // Kills `holder`, another process that holds the store (the system lets go of its lock), and
    // checks that the program then starts on the store as usual.
    void KillHolderAndStartAgain(pid_t holder)
    {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        EndProgram();
        EXPECT_TRUE(Start());
        EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::Shown);
    }
    // A map of `branches` branches saved through the program; its id. The central topic, and so
    // the name the map is saved under, is `topic` when given.
    int SaveBranchyMap(int branches, const char* topic = nullptr)
    {
        MapChildFrame* map = NewMap();
        if (!map)
            return 0;
        CMapDocument& doc = map->Document();
        if (topic) {
            doc.RightRoot->Title.Text = G(topic);
            doc.LeftRoot->Title.Text = G(topic);
        }
        for (int i = 0; i < branches; ++i)
            doc.AppendChild(doc.RightRoot, G(Name(i).c_str()), 0, true, false);
        doc.CommitChange(0);
        Frame().SaveItemAs(0);
        Settle();
        return Count("select sid from sinfo where stree = 9 and sname = '" + std::string(topic ? topic : "中心主题") +
                     "'");
    }
};

} // namespace

// A stored map whose text was damaged opens with every node the damage did not hit, and the
// user is told. A save asks before it replaces the stored text: 否 leaves it as it was; 是 keeps
// it byte for byte as a map of its own beside the new one. Nothing the store held is lost.
TEST_F(DataSafety, ADamagedMapShowsWhatCouldBeReadAndKeepsTheStoredText)
{
    constexpr int kBranches = 150;
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = SaveBranchyMap(kBranches);
    ASSERT_GT(id, 0);
    EndProgram();
    ASSERT_GT(storedamage::DamagePageHolding(NameAttribute(Name(70))), 1);
    const std::string damaged = StoredXml(id);
    ASSERT_EQ(damaged.find(NameAttribute(Name(70))), std::string::npos);

    ASSERT_TRUE(Start());
    MapChildFrame* map = OpenStoredMap(id);
    ASSERT_EQ(Frame().ItemCount(), 1);
    EXPECT_TRUE(BoxSaid("无法完整读取")) << (boxes.shown.empty() ? "" : boxes.shown.back().text);
    ASSERT_NE(map, nullptr);
    // Every branch whose title the stored text still holds is on the map.
    CMapDocument& doc = map->Document();
    std::set<std::string> shown;
    for (CTreeNode* n = doc.RightRoot; n; n = CTreeNode::GetNextInSubtree(n, doc.RightRoot))
        shown.insert(U(n->Title.Text));
    int readable = 0;
    for (int i = 0; i < kBranches; ++i) {
        if (damaged.find(NameAttribute(Name(i))) == std::string::npos)
            continue;
        ++readable;
        EXPECT_TRUE(shown.count(Name(i))) << Name(i);
    }
    EXPECT_GE(readable, kBranches - 2);

    // An edit, then a save refused: the stored text stays, byte for byte.
    doc.AppendChild(doc.RightRoot, G("新加的"), 0, true, false);
    doc.CommitChange(0);
    boxes.answers = {store::kCustomButton2};
    Frame().SaveItemAs(0);
    Settle();
    EXPECT_TRUE(BoxSaid("没有完整读取"));
    EXPECT_TRUE(StoredXml(id) == damaged);
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);
    EXPECT_TRUE(map->IsModified());

    // Agreed: the stored text is kept as "中心主题(原稿)", the map holds what is shown.
    boxes.answers = {store::kCustomButton1};
    Frame().SaveItemAs(0);
    Settle();
    const int kept = Count("select sid from sinfo where sname = '中心主题(原稿)'");
    ASSERT_GT(kept, 0);
    EXPECT_TRUE(StoredXml(kept) == damaged);
    EXPECT_EQ(Count("select spid from sinfo where sid = " + std::to_string(kept)), 1);
    const std::string saved = StoredXml(id);
    EXPECT_NE(saved.find(NameAttribute("新加的")), std::string::npos);
    for (int i = 0; i < kBranches; ++i) {
        if (damaged.find(NameAttribute(Name(i))) != std::string::npos) {
            EXPECT_NE(saved.find(NameAttribute(Name(i))), std::string::npos) << Name(i);
        }
    }
    EXPECT_FALSE(map->IsModified());
    // The node-search rows: one per node of the saved map (the central topic once).
    EXPECT_EQ(Count("select count(*) from snode where sid = " + std::to_string(id)), readable + 2);

    // Saved once, the map is the stored text: the next save asks nothing and keeps no copy.
    const size_t asked = boxes.shown.size();
    doc.AppendChild(doc.RightRoot, G("又加的"), 0, true, false);
    doc.CommitChange(0);
    Frame().SaveItemAs(0);
    Settle();
    EXPECT_EQ(boxes.shown.size(), asked);
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 2);
}

// A large map is stored with runs of spaces before some of its line breaks, so that saving it
// after a small change rewrites only the pages around the change: the row keeps its length and
// nearly all of its bytes, and the map reads back whole with the change, after a restart too.
TEST_F(DataSafety, ALargeMapSavedAfterAChangeKeepsItsRowInPlaceAndReadsBackWhole)
{
    constexpr int kBranches = 6000;
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = SaveBranchyMap(kBranches);
    ASSERT_GT(id, 0);
    const std::string first = StoredXml(id);
    const std::string firstPlain = Text("select stag from sinfo where sid = " + std::to_string(id));
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    ASSERT_GT(first.size(), static_cast<size_t>(doc.ExportMapXml().GetLength()));

    // The next node's title changed, the map saved, and its stored XML read back.
    CTreeNode* node = doc.RightRoot->GetFirstChild();
    for (int i = 1; i < kBranches / 2; ++i) node = node->GetNextSibling();
    const auto retitleAndSave = [&](const char* title) {
        node = node->GetNextSibling();
        node->Title.Text = G(title);
        doc.CommitChange(0);
        Frame().SaveItemAs(0);
        Settle();
        return StoredXml(id);
    };
    // How many 1 KB pages of two texts of one length differ.
    const auto pagesApart = [](const std::string& before, const std::string& after) {
        int pages = 0;
        for (size_t at = 0; at < before.size(); at += 1024) pages += before.compare(at, 1024, after, at, 1024) != 0;
        return pages;
    };
    const std::string second = retitleAndSave("改过的, 长一些的标题");
    ASSERT_EQ(second.size(), first.size());
    EXPECT_LE(pagesApart(first, second), 20);
    EXPECT_NE(second.find(NameAttribute("改过的, 长一些的标题")), std::string::npos);
    const std::string secondPlain = Text("select stag from sinfo where sid = " + std::to_string(id));
    EXPECT_EQ(secondPlain.size() + std::string("枝3000").size(),
              firstPlain.size() + std::string("改过的, 长一些的标题").size());
    EXPECT_NE(secondPlain.find("\t改过的, 长一些的标题"), std::string::npos);
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");

    // Saved again with nothing written to the store in between: the texts laid out at the last
    // save are what the row holds, and the change lands in place as before.
    const std::string third = retitleAndSave("再改");
    ASSERT_EQ(third.size(), second.size());
    EXPECT_LE(pagesApart(second, third), 20);
    EXPECT_NE(third.find(NameAttribute("再改")), std::string::npos);

    // The row written meanwhile by another connection (here: back to the first text): the save
    // lays the map's texts out over what the row holds now, not over what it held before.
    {
        Database db(store::kStoreFileName);
        Query q(db);
        const SqlTextRef firstText{first.data(), static_cast<int>(first.size())};
        ASSERT_TRUE(q.execute("update sinfo set sxml = ? where sid = ?", {firstText, id}));
    }
    const std::string fourth = retitleAndSave("三改");
    EXPECT_EQ(fourth.size(), first.size());
    for (const char* title : {"改过的, 长一些的标题", "再改", "三改"})
        EXPECT_NE(fourth.find(NameAttribute(title)), std::string::npos) << title;
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");

    EndProgram();
    ASSERT_TRUE(Start());
    MapChildFrame* reopened = OpenStoredMap(id);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    ASSERT_NE(reopened, nullptr);
    CMapDocument& read = reopened->Document();
    ASSERT_EQ(read.NodeCount(), static_cast<size_t>(kBranches) + 2);  // the central topic on both sides
    int i = 0;
    const std::map<int, std::string> changed = {
        {kBranches / 2, "改过的, 长一些的标题"}, {kBranches / 2 + 1, "再改"}, {kBranches / 2 + 2, "三改"}};
    for (CTreeNode* n = read.RightRoot->GetFirstChild(); n; n = n->GetNextSibling(), ++i)
        EXPECT_EQ(U(n->Title.Text), changed.count(i) ? changed.at(i) : Name(i));
}

// What a save of a large map stores is its texts laid out over what the row held (GappedText),
// whether or not the save had to read the row's texts for it: a row stored without gaps and
// shorter than the new text (as an older version or an import left it), a row stored by a save
// that then loses a node (read, and laid over), and a row whose plain text is missing. The row
// holds byte for byte the layout of the new XML over the XML it held before the save.
TEST_F(DataSafety, ALargeMapsSaveStoresItsTextsLaidOutOverWhatTheRowHeld)
{
    constexpr int kBranches = 20000;
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = SaveBranchyMap(kBranches);
    ASSERT_GT(id, 0);
    const auto storedTexts = [&] { return StoredTexts(id); };
    enum class Row { AsAnOlderVersionStoredIt, AsTheLastSaveLeftIt, WithoutItsPlainText };
    struct Case {
        const char* what;
        Row row;
        bool nodeTakenAway;
    };
    const Case cases[] = {
        {"no gaps, a node added", Row::AsAnOlderVersionStoredIt, false},
        {"no plain text, a node added", Row::WithoutItsPlainText, false},
        {"gaps, a node taken away", Row::AsTheLastSaveLeftIt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndProgram();
        if (c.row != Row::AsTheLastSaveLeftIt) {
            ASSERT_TRUE(Start());
            MapChildFrame* map = OpenStoredMap(id);
            ASSERT_NE(map, nullptr);
            const CString xml = map->Document().ExportMapXml();
            EndProgram();
            Database db(store::kStoreFileName);
            Query q(db);
            const SqlTextRef xmlText{xml.GetString(), xml.GetLength()};
            ASSERT_TRUE(q.execute("update sinfo set sxml = ? where sid = ?", {xmlText, id}));
            if (c.row == Row::WithoutItsPlainText) {
                ASSERT_TRUE(q.execute("update sinfo set stag = null where sid = ?", {id}));
            }
        }
        const auto [storedPlain, storedXml] = storedTexts();
        ASSERT_TRUE(Start());
        MapChildFrame* map = OpenStoredMap(id);
        ASSERT_NE(map, nullptr);
        CMapDocument& doc = map->Document();
        if (c.nodeTakenAway)
            doc.DeleteBranch(doc.RightRoot->GetFirstChild()->GetNextSibling(), false);
        else
            doc.AppendChild(doc.RightRoot->GetFirstChild(), G("新的一个"), 0, true, false);
        doc.CommitChange(0);
        std::string expectedXml = storedXml;
        GappedText::Lay(expectedXml, doc.ExportMapXml().view());
        Frame().SaveItemAs(0);
        Settle();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
        ASSERT_FALSE(map->IsModified());
        const auto [savedPlain, savedXml] = storedTexts();
        EXPECT_EQ(savedXml.size(), expectedXml.size());
        EXPECT_TRUE(savedXml == expectedXml);
        // The plain text is short enough to be stored as it is.
        const bool deletedLineStored = savedPlain.find("\t" + std::string(G(Name(1).c_str()).GetString()) + "\r") !=
                                       std::string::npos;
        EXPECT_EQ(deletedLineStored, !c.nodeTakenAway);
        EXPECT_EQ(savedPlain.find("\t\t" + std::string(G("新的一个").GetString())) != std::string::npos,
                  !c.nodeTakenAway || storedPlain.find(G("新的一个").GetString()) != std::string::npos);
        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
    }
}

// A large map's first save in a session after a change (its node-search rows are read ahead once
// it has changed) stores the row of every node as the map has it: with nothing written to the
// store meanwhile, with a row written by another connection before the read began, and with one
// written after the read had ended -- committed by the other connection while the save, which
// has taken what the read found, waits for that connection's lock and says so.
TEST_F(DataSafety, ALargeMapsFirstSaveInASessionStoresTheNodeRowsTheMapGives)
{
    constexpr int kBranches = 20000;
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = SaveBranchyMap(kBranches);
    ASSERT_GT(id, 0);
    const std::string rowsSql = "select snodeid || '|' || snodelevel || '|' || snodeicon || '|' || snodetext from snode "
                                "where sid = " + std::to_string(id) + " order by rowid";
    const std::string changeSql =
        "update snode set snodeid = 'x' where rowid = (select min(rowid) from snode where sid = " + std::to_string(id) +
        ")";
    // The lock is held on purpose; the wait only guards against a hang.
    struct PlainLockWaitAfterwards {
        ~PlainLockWaitAfterwards() { Database::SetLockWait(Database::kDefaultLockWaitMs); }
    } plainLockWaitAfterwards;
    Database::SetLockWait(10 * 60 * 1000);
    enum class Written { Nothing, BeforeTheRead, AfterTheRead };
    struct Case {
        const char* what;
        Written written;
        const char* title;
    };
    const Case cases[] = {
        {"nothing written", Written::Nothing, "改的"},
        {"a row written before the read", Written::BeforeTheRead, "先写后改的"},
        {"a row written after the read", Written::AfterTheRead, "第二次改的"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndProgram();
        ASSERT_TRUE(Start());
        MapChildFrame* map = OpenStoredMap(id);
        ASSERT_NE(map, nullptr);
        CMapDocument& doc = map->Document();
        CTreeNode* node = doc.RightRoot->GetFirstChild();
        for (int i = 0; i < kBranches / 2; ++i) node = node->GetNextSibling();
        Database other(store::kStoreFileName);
        Query otherQuery(other);
        // The read begins with the change that marks the map modified.
        if (c.written == Written::BeforeTheRead) {
            ASSERT_TRUE(otherQuery.execute(changeSql.c_str()));
        }
        node->Title.Text = G(c.title);
        doc.CommitChange(0);
        Settle();
        bool committedDuringTheWait = false;
        if (c.written == Written::AfterTheRead) {
            ASSERT_TRUE(otherQuery.execute("begin immediate"));
            ASSERT_TRUE(otherQuery.execute(changeSql.c_str()));
            LetGoOnceTheSaveWaits([&] { committedDuringTheWait = otherQuery.execute("commit"); }, [&] {
                Frame().SaveItemAs(0);
                Settle();
            });
            EXPECT_TRUE(committedDuringTheWait) << "the save did not wait for the lock";
        } else {
            Frame().SaveItemAs(0);
            Settle();
        }
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
        ASSERT_FALSE(map->IsModified());
        std::vector<std::string> expected;
        for (const NodeIndexRow& row : doc.TakeSaveTexts().Rows)
            expected.push_back(std::string(row.Title.view()) + "|" + std::to_string(row.FirstLevel) + "|" +
                               std::to_string(row.Icon) + "|" + std::string(row.Code.view()));
        ASSERT_EQ(expected.size(), static_cast<size_t>(kBranches) + 1);
        Database db(store::kStoreFileName);
        Query q(db);
        std::vector<std::string> stored;
        q.get_result(rowsSql.c_str());
        while (q.next_row())
            stored.push_back(std::string(q.column_view(0)));
        q.release_result();
        EXPECT_TRUE(stored == expected) << stored.size() << " rows stored for " << expected.size() << " nodes";
    }
}

// The buffers the saves of large maps lay their texts out in stay while a large map is open and
// go once the last one has closed; a save after that lays the texts out afresh from what the row
// holds, and the map reads back whole with its change. What the buffers hold is what the heap
// gets back when the library pane lets go of them: at least the laid-out map text, which is the
// text its row holds.
TEST_F(DataSafety, TheSaveBuffersOfLargeMapsGoWithTheLastOneAndLaterSavesStayWhole)
{
    constexpr int kBranches = 20000;
    PrepareStore({});
    ASSERT_TRUE(Start());
    CTextDataBase* pane = Frame().DockedBars()->Library();
    ASSERT_NE(pane, nullptr);
    const int ids[] = {SaveBranchyMap(kBranches, "第一张"), SaveBranchyMap(kBranches, "第二张")};
    ASSERT_GT(ids[0], 0);
    ASSERT_GT(ids[1], 0);
    const size_t storedText = StoredXml(ids[1]).size();
    ASSERT_GT(storedText, 1000000u) << "too short a text to tell its buffer from the heap's other changes";
    const auto closeActive = [&] {
        const int before = Frame().ItemCount();
        backend.PressKey(VK_F4, headless::kControl);
        Settle();
        ASSERT_EQ(Frame().ItemCount(), before - 1) << "Ctrl+F4 closed nothing";
    };
    const auto heldInSaveBuffers = [&] {
        const size_t before = HeapBytesInUse();
        pane->ReleaseSaveBuffers();
        const size_t after = HeapBytesInUse();
        return before > after ? before - after : 0;
    };
    closeActive();
    EXPECT_GE(heldInSaveBuffers(), storedText) << "given up while a large map is still open";
    closeActive();

    // The map saved last, opened again, changed and saved.
    MapChildFrame* map = OpenStoredMap(ids[1]);
    ASSERT_NE(map, nullptr);
    CTreeNode* node = map->Document().RightRoot->GetFirstChild();
    for (int i = 0; i < kBranches / 2; ++i) node = node->GetNextSibling();
    node->Title.Text = G("关了又开的");
    map->Document().CommitChange(0);
    Frame().SaveItemAs(0);
    Settle();
    ASSERT_FALSE(map->IsModified());
    closeActive();
    EXPECT_LT(heldInSaveBuffers(), storedText / 2) << "kept after the last large map closed";
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");

    MapChildFrame* reopened = OpenStoredMap(ids[1]);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->Document().NodeCount(), static_cast<size_t>(kBranches) + 2);
    int i = 0;
    for (CTreeNode* n = reopened->Document().RightRoot->GetFirstChild(); n; n = n->GetNextSibling(), ++i)
        ASSERT_EQ(U(n->Title.Text), i == kBranches / 2 ? "关了又开的" : Name(i)) << "node " << i;
}

// A map whose row cannot be read at all (its chain of pages broken after the start) opens no
// empty map in its place, which a save would store over it: the user is told why, and the store
// stays as it was.
TEST_F(DataSafety, AMapRowThatCannotBeReadOpensNoEmptyMap)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = SaveBranchyMap(120);
    ASSERT_GT(id, 0);
    backend.PressKey(VK_F4, headless::kControl);  // saved: the tab closes without a question
    Settle();
    ASSERT_EQ(Frame().ItemCount(), 0);
    // The program's kept connection would still have the page as it was.
    Frame().Library().CloseStore();
    ASSERT_GT(storedamage::DamagePageHolding(NameAttribute(Name(60)), true), 1);
    const std::string damaged = ReadBytes(store::kStoreFileName);
    boxes.shown.clear();
    Frame().OpenOrActivateItem(id);
    Settle();
    EXPECT_EQ(Frame().ItemCount(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "导图无法打开: 资料库文件已损坏, 请从备份中恢复.");
    EXPECT_TRUE(ReadBytes(store::kStoreFileName) == damaged);
}

// A damaged page among the library's rows is found at start-up, before anything is written: the
// user is told with the store's own sentence and chooses. Quitting leaves the file as it was; a
// new store keeps the damaged file aside under a name that says so; the backup takes its place
// when there is one.
TEST_F(DataSafety, ADamagedStoreAtStartUpIsNamedAndNothingIsWrittenIntoIt)
{
    struct Case {
        const char* name;
        bool backup;
        int answer;  // the button pressed
        CBRELLIXApp::StartEnd end;
    };
    const Case cases[] = {
        {"quit", false, store::kCustomButton2, CBRELLIXApp::StartEnd::StoreFailed},
        {"the countdown", true, store::kCustomButton3 | static_cast<int>(store::kTimeoutResultBit),
         CBRELLIXApp::StartEnd::StoreFailed},
        {"a new store", false, store::kCustomButton1, CBRELLIXApp::StartEnd::Shown},
        {"the backup", true, store::kCustomButton1, CBRELLIXApp::StartEnd::Shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveStoreFiles();
        PrepareStore({});
        ASSERT_TRUE(Start());
        const int id = SaveBranchyMap(120);
        ASSERT_GT(id, 0);
        EndProgram();
        std::string backup;
        if (c.backup) {
            PrepareStore({"insert into sinfo(sid, spid, sname, stree, slist) values (77, 1, '备份里的', 9, 0)"});
            backup = ReadBytes(store::kStoreFileName);
            std::filesystem::rename(store::kStoreFileName, "keep.mapx");
            WriteBytes("Vidadara.mapx.BAK", backup);
            std::filesystem::rename("keep.mapx", store::kStoreFileName);
        }
        // The map's text runs over a chain of pages: a broken link in the chain breaks the row.
        ASSERT_GT(storedamage::DamagePageHolding(NameAttribute(Name(60)), true), 1);
        const std::string damaged = ReadBytes(store::kStoreFileName);

        boxes.answers = {c.answer};
        EXPECT_EQ(Start(), c.end == CBRELLIXApp::StartEnd::Shown);
        EXPECT_EQ(app->m_startEnd, c.end);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].caption, "资料库已损坏");
        EXPECT_NE(boxes.shown[0].text.find("资料库文件已损坏"), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].buttons, c.backup ? "恢复备份\n新建资料库\n退出" : "新建资料库\n退出");
        if (c.end != CBRELLIXApp::StartEnd::Shown) {
            EXPECT_EQ(boxes.shown.size(), 1u);
            EXPECT_TRUE(ReadBytes(store::kStoreFileName) == damaged);
            EXPECT_TRUE(ReadBytes("Vidadara.mapx.BAK") == backup);
            EndProgram();
            continue;
        }
        // The damaged file, as it was, under a name that says so.
        const std::string keptAs = codepage::GbkToUtf8(app->m_damagedStoreKeptAs.view());
        EXPECT_NE(keptAs.find("Vidadara.mapx.损坏-"), std::string::npos) << keptAs;
        EXPECT_TRUE(ReadBytes(keptAs) == damaged);
        EXPECT_EQ(Count("select count(*) from sinfo where stree = 3 or stree = 1"), 2);
        EXPECT_EQ(Count("select count(*) from sinfo where sid = 77"), c.backup ? 1 : 0);
        EXPECT_FALSE(std::filesystem::exists("Vidadara.mapx.BAK"));
        EndProgram();
    }
}

// One store, one running program: while another process holds the store, a start says so and
// ends without reading or writing the store; once that process is gone (killed: the system lets
// go of its lock), the store starts as usual.
TEST_F(DataSafety, ASecondProgramOnTheStoreSaysSoAndEnds)
{
    PrepareStore({});
    const std::string before = ReadBytes(store::kStoreFileName);
    const pid_t holder = HoldStoreInAnotherProcess(-1);
    ASSERT_GT(holder, 0);

    EXPECT_FALSE(Start());
    EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::StoreInUse);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("资料库正被另一个正在运行的程序使用 (" + std::to_string(holder) + ")"), std::string::npos)
        << boxes.shown[0].text;
    EXPECT_TRUE(ReadBytes(store::kStoreFileName) == before);

    KillHolderAndStartAgain(holder);
}

// A file system may refuse the store file's lock for another reason than a holder: a network file
// system carries flock out as a record lock, which needs a descriptor open for writing (else
// EBADF), or has no lock manager (ENOLCK) or no locks (EOPNOTSUPP). The program starts all the
// same, on the store file's own lock where the file system gives it and else on the lock file
// beside the store; that lock, held by a second process, still ends a start with the usual
// sentence, and once the holder is gone the store starts again.
TEST_F(DataSafety, AStoreLockTheFileSystemRefusesLeavesTheLockFileAsTheGuard)
{
    using Kind = FlockFault::Kind;
    const struct {
        const char* name;
        Kind kind;
        int error;
        bool fileLocked;  // the store file's own lock is taken
    } cases[] = {
        {"exclusive lock only for writing", Kind::NeedsWriting, 0, true},
        {"EBADF", Kind::Fails, EBADF, false},
        {"ENOLCK", Kind::Fails, ENOLCK, false},
        {"EOPNOTSUPP", Kind::Fails, EOPNOTSUPP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PrepareStore({});
        const FlockFault fault(store::kStoreFileName, c.kind, c.error);
        ASSERT_TRUE(Start());
        EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::Shown);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
        EXPECT_EQ(FlockTaken(store::kStoreFileName), c.fileLocked);
        EXPECT_TRUE(FlockTaken(std::string(store::kStoreFileName) + ".lock"));
        // The store is used as usual.
        ASSERT_NE(NewMap(), nullptr);
        Command(shell::ID_ITEM_SAVE);
        EXPECT_EQ(Count("select count(*) from sinfo where sname = '中心主题'"), 1);
        // Another process (which meets the same file system) is kept off the store held here.
        EXPECT_EQ(HoldStoreInAnotherProcess(0), -1);
        EndProgram();

        // And holding it, that process keeps a start here off it.
        const pid_t holder = HoldStoreInAnotherProcess(-1);
        ASSERT_GT(holder, 0);
        const std::string before = ReadBytes(store::kStoreFileName);
        EXPECT_FALSE(Start());
        EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::StoreInUse);
        EXPECT_TRUE(BoxSaid("资料库正被另一个正在运行的程序使用 (" + std::to_string(holder) + ")"));
        EXPECT_TRUE(ReadBytes(store::kStoreFileName) == before);
        KillHolderAndStartAgain(holder);
    }
}

// The restart handshake goes on working with the store's lock: a restarted program waits until
// its predecessor, ending, has let go of the store, instead of taking it for a second program.
TEST_F(DataSafety, ARestartedProgramWaitsForItsPredecessorToLetGoOfTheStore)
{
    PrepareStore({});
    const pid_t predecessor = HoldStoreInAnotherProcess(700);  // ending
    ASSERT_GT(predecessor, 0);
    app->m_commandLine = "brellix --Restart";
    // Shown, it has taken the store, which the predecessor lets go of only as it ends: a start
    // that did not wait for it finds the store held and ends.
    EXPECT_TRUE(Start());
    waitpid(predecessor, nullptr, 0);
    EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::Shown);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
}

// The built program started beside this one, on the same store and user: it says the store is
// in use and ends (its boxes go to its standard error when it runs headless). On another store it
// starts, but it neither offers nor deletes the autosave file of the map open here; a file whose
// program is gone is offered.
TEST_F(DataSafety, TheBuiltProgramLeavesAStoreAndAutosaveFilesInUseAlone)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    Command(shell::ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(WaitForAutosave(map->Document()));
    const CMapDocument& doc = map->Document();
    const std::filesystem::path live = files::NativePath((doc.DataFolder + doc.AutosaveName).view());
    ASSERT_TRUE(std::filesystem::exists(live)) << live;
    // A file left by a program that is gone: nobody holds it. It names no library (an earlier
    // version's), so that any library offers it.
    const std::filesystem::path left = live.parent_path() / "f12345.txx";
    std::string leftBytes = ReadBytes(live);
    const size_t library = leftBytes.rfind("\t<Library ");
    ASSERT_NE(library, std::string::npos);
    leftBytes.erase(library, leftBytes.find("\r\n", library) + 2 - library);
    WriteBytes(left, leftBytes);
    const std::string before = ReadBytes(store::kStoreFileName);

    auto runProgram = [&](const std::filesystem::path& in) {
        const std::string command = "cd '" + in.string() + "' && BRELLIX_BACKEND=headless ASAN_OPTIONS=detect_leaks=0 '" BRELLIX_APP
                                    "' > out.txt 2> err.txt; echo $? > status.txt";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return std::make_pair(ReadBytes(in / "status.txt"), ReadBytes(in / "err.txt"));
    };
    const auto [status, said] = runProgram(folder);
    EXPECT_EQ(status, "1\n") << said;
    EXPECT_NE(said.find("资料库正被另一个正在运行的程序使用"), std::string::npos) << said;
    EXPECT_EQ(said.find("临时文件"), std::string::npos) << said;
    EXPECT_TRUE(ReadBytes(store::kStoreFileName) == before);

    std::filesystem::create_directories(folder / "other");
    const auto [otherStatus, otherSaid] = runProgram(folder / "other");
    EXPECT_EQ(otherStatus, "0\n") << otherSaid;
    // Offered (and kept: the default answer is to leave the files for later) is the left file alone.
    EXPECT_NE(otherSaid.find("发现可以恢复的临时文件"), std::string::npos) << otherSaid;
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(left));
    // The left file is the only one the other program could take.
    AutosaveLock hold;
    EXPECT_FALSE(hold.Take(live.string()));
    EXPECT_TRUE(hold.Take(left.string()));
}

namespace {

// Makes a file or folder unwritable in a way that holds for the root user too (immutable, which
// root may set; a user who is not root is kept out by the permissions), and writable again when
// it goes.
class Unwritable {
public:
    explicit Unwritable(std::filesystem::path path) : m_path(std::move(path))
    {
        const std::string command = ::geteuid() == 0 ? "chattr +i '" + m_path.string() + "'"
                                                     : "chmod a-w '" + m_path.string() + "'";
        m_made = std::system(command.c_str()) == 0;
    }
    ~Unwritable()
    {
        const std::string command = ::geteuid() == 0 ? "chattr -i '" + m_path.string() + "'"
                                                     : "chmod u+w '" + m_path.string() + "'";
        if (m_made && std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not make " << m_path << " writable again";
    }
    bool Made() const { return m_made; }

private:
    std::filesystem::path m_path;
    bool m_made = false;
};

// Runs the built program headless in `dir` (its boxes go to its standard error, answered by
// their defaults) under `limits` (shell commands such as "ulimit -f 2"); its exit status and
// what it said.
std::pair<int, std::string> RunBuiltProgram(const std::filesystem::path& dir, const std::string& limits = "")
{
    const std::string command = "cd '" + dir.string() + "' && (trap '' XFSZ; " + limits +
                                (limits.empty() ? "" : "; ") +
                                "BRELLIX_BACKEND=headless ASAN_OPTIONS=detect_leaks=0 exec '" BRELLIX_APP
                                "') > out.txt 2> err.txt; echo $? > status.txt";
    if (std::system(command.c_str()) != 0)
        return {-1, std::string()};
    return {std::atoi(ReadBytes(dir / "status.txt").c_str()), ReadBytes(dir / "err.txt")};
}

} // namespace

// A store that cannot be used ends the start with the store's own sentence for the cause, and
// nothing is written into it; a store that can be read but not written is used after a warning.
TEST_F(DataSafety, StartUpSaysWhyTheStoreCannotBeUsed)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* said;
        CBRELLIXApp::StartEnd end;
    };
    std::unique_ptr<Unwritable> locked;
    const Case cases[] = {
        {"a folder in the way", [] { std::filesystem::create_directory(store::kStoreFileName); }, "同名的文件夹",
         CBRELLIXApp::StartEnd::StoreFailed},
        {"not a store", [] { WriteBytes(store::kStoreFileName, std::string(1500, 'x')); }, "不是资料库文件",
         CBRELLIXApp::StartEnd::StoreFailed},
        {"a read-only store",
         [&] {
             PrepareStore({});
             locked = std::make_unique<Unwritable>(folder / store::kStoreFileName);
             ASSERT_TRUE(locked->Made());
         },
         "只读", CBRELLIXApp::StartEnd::Shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const std::string before = std::filesystem::is_regular_file(store::kStoreFileName) ? ReadBytes(store::kStoreFileName) : "";
        EXPECT_EQ(Start(), c.end == CBRELLIXApp::StartEnd::Shown);
        EXPECT_EQ(app->m_startEnd, c.end);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_NE(boxes.shown[0].text.find(c.said), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].text.find("prepare"), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].text.find("Can't"), std::string::npos) << boxes.shown[0].text;
        if (std::filesystem::is_regular_file(store::kStoreFileName)) {
            EXPECT_TRUE(ReadBytes(store::kStoreFileName) == before);
        }
        EndProgram();
        locked.reset();
        std::filesystem::remove_all(store::kStoreFileName);
    }
}

// A first start on a disk that is full (a file size limit stands in for it: it refuses writes
// for the root user too) says so and leaves no store that a later start would take for an empty
// library; with room again the store is made.
TEST_F(DataSafety, AFullDiskAtTheFirstStartIsSaid)
{
    const auto [status, said] = RunBuiltProgram(folder, "ulimit -f 2");
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("磁盘已满"), std::string::npos) << said;
    const auto [again, saidAgain] = RunBuiltProgram(folder);
    EXPECT_EQ(again, 0) << saidAgain;
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 3 or stree = 1"), 2);
}

// A save that fails says why, in the store's words: the lock another program holds (a writer
// keeps the save from starting, a reader from ending; the program is named), a store made
// read-only, a full disk. The map stays changed and the stored row as it was.
TEST_F(DataSafety, AFailedSaveSaysWhy)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = SaveBranchyMap(30);
    ASSERT_GT(id, 0);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    Database::SetLockWait(kHeldLockWaitMs);

    // Another process holding a lock of the kind given, until it is killed.
    auto holdLock = [](const char* sql) {
        return HoldInAnotherProcess([sql]() -> std::shared_ptr<void> {
            struct Held {
                Database db{store::kStoreFileName};
                Query q{db};
            };
            auto held = std::make_shared<Held>();
            const bool taken = held->q.execute("begin") && held->q.get_int("select count(*) from sinfo") > 0 &&
                               held->q.execute(sql);
            return taken ? held : nullptr;
        });
    };
    struct Case {
        const char* name;
        const char* holding;  // what the other process runs inside its transaction, or none
        bool readOnly;
        const char* said;
    };
    const Case cases[] = {
        {"a writer", "update ainit set abar = abar", false, "写锁"},
        {"a reader", "select 1", false, "读锁"},
        {"a read-only store", nullptr, true, "只读"},
    };
    const std::string stored = StoredXml(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        map->Document().AppendChild(map->Document().RightRoot, G(c.name), 0, true, false);
        map->Document().CommitChange(0);
        pid_t holder = -1;
        std::unique_ptr<Unwritable> locked;
        if (c.holding) {
            holder = holdLock(c.holding);
            ASSERT_GT(holder, 0);
        } else {
            Frame().Library().CloseStore();
            locked = std::make_unique<Unwritable>(folder / store::kStoreFileName);
            ASSERT_TRUE(locked->Made());
        }
        Frame().SaveItemAs(0);
        Settle();
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
        locked.reset();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text.rfind("保存失败!\n", 0), 0u) << boxes.shown[0].text;
        EXPECT_NE(boxes.shown[0].text.find(c.said), std::string::npos) << boxes.shown[0].text;
        if (holder > 0) {
            EXPECT_NE(boxes.shown[0].text.find("进程 " + std::to_string(holder)), std::string::npos) << boxes.shown[0].text;
        }
        EXPECT_TRUE(map->IsModified());
        EXPECT_TRUE(StoredXml(id) == stored);
    }
}

namespace {

// The store in the test's folder reached from folder `other` by a link of the named kind.
void LinkStoreInto(const std::filesystem::path& other, bool symbolic)
{
    std::filesystem::create_directories(other);
    const std::filesystem::path store = std::filesystem::absolute(store::kStoreFileName);
    if (symbolic)
        std::filesystem::create_symlink(store, other / store::kStoreFileName);
    else
        std::filesystem::create_hard_link(store, other / store::kStoreFileName);
}

struct LinkCase {
    const char* name;
    bool symbolic;
};
const LinkCase kLinkCases[] = {{"a hard link", false}, {"a symbolic link", true}};

} // namespace

// The lock belongs to the store file, so every path that reaches it meets it: the built program
// started in another folder on a hard or a symbolic link to the store of the program running here
// says that the store is in use, names this program and ends, and the store is left as it was.
TEST_F(DataSafety, ASecondProgramThroughALinkInAnotherFolderSaysSoAndEnds)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    const std::string before = ReadBytes(store::kStoreFileName);
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path other = folder / (c.symbolic ? "symbolic" : "hard");
        LinkStoreInto(other, c.symbolic);
        const auto [status, said] = RunBuiltProgram(other);
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find("资料库正被另一个正在运行的程序使用 (" + std::to_string(::getpid()) + ")"), std::string::npos)
            << said;
        EXPECT_TRUE(ReadBytes(store::kStoreFileName) == before);
        EXPECT_FALSE(std::filesystem::exists(other / (std::string(store::kStoreFileName) + "-journal")));
    }
    // The program here goes on using its store.
    MapChildFrame* map = NewMap();
    ASSERT_NE(map, nullptr);
    Command(shell::ID_ITEM_SAVE);
    EXPECT_EQ(Count("select count(*) from sinfo where sname = '中心主题'"), 1);
}

// Another program that holds the store through a link in another folder keeps a start here off
// the store; once it is killed, the system has let go of its lock and the next start goes on.
TEST_F(DataSafety, AHolderThroughALinkKeepsTheStoreUntilItIsKilled)
{
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PrepareStore({});
        const std::filesystem::path other = folder / "other";
        LinkStoreInto(other, c.symbolic);
        const std::string linked = (other / store::kStoreFileName).string();
        const pid_t holder = HoldInAnotherProcess([linked] {
            auto lock = std::make_shared<store::StoreLock>(linked);
            return lock->Take() == store::StoreLock::State::Held ? std::shared_ptr<void>(lock) : nullptr;
        });
        ASSERT_GT(holder, 0);
        EXPECT_FALSE(Start());
        EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::StoreInUse);
        EXPECT_TRUE(BoxSaid("资料库正被另一个正在运行的程序使用 (" + std::to_string(holder) + ")"));
        KillHolderAndStartAgain(holder);
    }
}
