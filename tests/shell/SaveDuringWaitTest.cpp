// A map's save runs while its progress window waits: what it stores is, byte for byte, what
// storing the texts taken after the wait stores; a change made while the wait pumps messages is
// saved too, or, when that second write is refused, leaves the map marked modified; a close of
// the map asked for meanwhile comes once the save is over.
#include "ShellTestSupport.h"

#include "controls/CProgressWnd.h"
#include "mapdoc/CMapDocument.h"
#include "platform/base/Clock.h"
#include "platform/controls/Progress.h"
#include "mapdoc/MapSaveTexts.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CTextDataBase.h"
#include "sidebars/SideBarMessages.h"
#include "store/Database.h"
#include "store/Query.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace shelltest;
using namespace shell;

namespace {

// Everything a save leaves in the store for one map but its date: each column of its row and
// each of its node-search rows with its rowid, every value with its type.
struct StoredMap {
    std::map<std::string, std::string> row;
    std::vector<std::string> nodeRows;
    bool operator==(const StoredMap&) const = default;
};

std::string Typed(Query& q, sqlite3_stmt* statement, int column)
{
    return std::to_string(sqlite3_column_type(statement, column)) + ":" + std::string(q.column_view(column));
}

StoredMap ReadStoredMap(int id)
{
    Database db(store::kStoreFileName);
    Query q(db);
    StoredMap stored;
    if (sqlite3_stmt* row = q.get_result("select * from sinfo where sid = ?", {id}); row && q.next_row())
        for (int c = 0; c < sqlite3_column_count(row); ++c)
            if (std::string(sqlite3_column_name(row, c)) != "sdate")
                stored.row[sqlite3_column_name(row, c)] = Typed(q, row, c);
    q.release_result();
    if (sqlite3_stmt* rows = q.get_result("select rowid, * from snode where sid = ? order by rowid", {id}))
        while (q.next_row()) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(rows); ++c)
                line += Typed(q, rows, c) + "|";
            stored.nodeRows.push_back(line);
        }
    q.release_result();
    return stored;
}

// Where the first difference of two stored maps lies, for the failure message.
std::string FirstDifference(const StoredMap& a, const StoredMap& b)
{
    for (const auto& [column, value] : a.row)
        if (!b.row.count(column) || b.row.at(column) != value)
            return "column " + column + " (" + std::to_string(value.size()) + " bytes against " +
                   std::to_string(b.row.count(column) ? b.row.at(column).size() : 0) + ")";
    if (a.row.size() != b.row.size())
        return "the row's columns";
    if (a.nodeRows.size() != b.nodeRows.size())
        return std::to_string(a.nodeRows.size()) + " node rows against " + std::to_string(b.nodeRows.size());
    for (size_t i = 0; i < a.nodeRows.size(); ++i)
        if (a.nodeRows[i] != b.nodeRows[i])
            return "node row " + std::to_string(i) + ": " + a.nodeRows[i] + " against " + b.nodeRows[i];
    return "nothing";
}

// Another process that takes the store's write lock and keeps it until it is killed; -1 when
// it could not take it.
pid_t HoldWriteLock()
{
    return HoldInAnotherProcess([]() -> std::shared_ptr<void> {
        struct Held {
            Database db{store::kStoreFileName};
            Query q{db};
        };
        auto held = std::make_shared<Held>();
        return held->q.execute("begin immediate") ? held : nullptr;
    });
}

// Posts a key to `view` at the save's last step: once the progress window's bar is set to its
// end, so that the key is taken in the pump that follows, after the wait and every other pump of
// the save. A timer, which the wait's pumps run, finds the progress window and watches its bar.
class KeyAtTheLastStep {
public:
    KeyAtTheLastStep(HWND view, UINT key)
    {
        s_view = view;
        s_key = key;
        s_posted = false;
        s_timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { WatchTheBar(); });
    }
    ~KeyAtTheLastStep()
    {
        if (s_timer)
            ::KillTimer(nullptr, s_timer);
        if (s_bar && ::IsWindow(s_bar))
            ::SetWindowLongPtr(s_bar, GWLP_WNDPROC, s_barProc);
        s_timer = 0;
        s_bar = nullptr;
    }
    bool Posted() const { return s_posted; }

private:
    static void WatchTheBar()
    {
        if (s_bar)
            return;
        for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
            const HWND bar = GetDlgItem(top, CProgressWnd::kBarId);
            if (!bar)
                continue;
            s_bar = bar;
            s_barProc = ::SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarProc));
            return;
        }
    }
    static LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const WPARAM end = static_cast<WPARAM>(::CallWindowProc(reinterpret_cast<WNDPROC>(s_barProc), hwnd,
                                                                PBM_GETRANGE, FALSE, 0));
        if (message == PBM_SETPOS && wParam == end && !s_posted) {
            s_posted = true;
            ::PostMessage(s_view, WM_KEYDOWN, s_key, 0);
        }
        return ::CallWindowProc(reinterpret_cast<WNDPROC>(s_barProc), hwnd, message, wParam, lParam);
    }

    static inline HWND s_view = nullptr;
    static inline UINT s_key = 0;
    static inline bool s_posted = false;
    static inline UINT_PTR s_timer = 0;
    static inline HWND s_bar = nullptr;
    static inline LONG_PTR s_barProc = 0;
};

class SaveDuringWait : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareStore({});
        ASSERT_TRUE(Start());
    }

    MapChildFrame* Map() { return Frame().ActiveMapFrame(); }
    int MapId() { return Frame().GetChildFrameId(Map()); }
    void AddChild(const char* utf8)
    {
        const CString text = G(utf8);
        Frame().SendMessage(WM_BAR_NOTIFY, kBarInsertChildText, reinterpret_cast<LPARAM>(text.GetString()));
    }
    // The child, as the bar asks for it, reaching the map while the save's wait pumps messages.
    void AddChildDuringTheSave(const char* utf8)
    {
        m_posted.push_back(G(utf8));
        Frame().PostMessage(WM_BAR_NOTIFY, kBarInsertChildText, reinterpret_cast<LPARAM>(m_posted.back().GetString()));
    }
    // A new map of `branches` branches under the topic `topic` (its name when saved).
    void NewMap(const char* topic, int branches)
    {
        Command(ID_FILE_NEW);
        ASSERT_NE(Map(), nullptr);
        CMapDocument& doc = Map()->Document();
        doc.RightRoot->Title.Text = G(topic);
        doc.LeftRoot->Title.Text = G(topic);
        for (int i = 0; i < branches; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "枝%04d", i);
            doc.AppendChild(doc.RightRoot, G(name), 0, true, false);
        }
        doc.CommitChange(0);
    }
    void Save()
    {
        Command(ID_ITEM_SAVE);
        Settle();
    }

    // The map's row and node rows put back as they were before `save` ran, then what storing the
    // texts taken from the map now stores (the texts a save took after its wait).
    StoredMap StoredFromTextsTakenNow(int id, const std::function<void()>& save)
    {
        {
            Database db(store::kStoreFileName);
            Query q(db);
            EXPECT_TRUE(q.execute("create table kept_row as select * from sinfo where sid = ?", {id}));
            EXPECT_TRUE(q.execute("create table kept_nodes as select rowid, * from snode where sid = ?", {id}));
        }
        const bool existed = Count("select count(*) from kept_row") > 0;
        save();
        StoredMap saved = ReadStoredMap(id);
        {
            Database db(store::kStoreFileName);
            Query q(db);
            for (const char* put : {"delete from sinfo where sid = ?", "delete from snode where sid = ?"})
                EXPECT_TRUE(q.execute(put, {id}));
            EXPECT_TRUE(q.execute("insert into sinfo select * from kept_row"));
            EXPECT_TRUE(q.execute("insert into snode(rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, "
                                  "snodetext) select * from kept_nodes"));
            EXPECT_TRUE(q.execute("drop table kept_row"));
            EXPECT_TRUE(q.execute("drop table kept_nodes"));
        }
        MapSaveTexts texts = Map()->Document().TakeSaveTexts();
        ItemSave again;
        again.id = id;
        again.name = Map()->Name();
        again.tag = std::move(texts.PlainText);
        again.xml = std::move(texts.FullXml);
        again.properties = &Map()->m_properties;
        again.nodeRows = &texts.Rows;
        again.newItem = !existed;
        EXPECT_TRUE(static_cast<bool>(Frame().DockedBars()->Library()->SaveMap(again)));
        const StoredMap reference = ReadStoredMap(id);
        EXPECT_TRUE(saved == reference) << "differs in " << FirstDifference(saved, reference);
        return saved;
    }

    std::list<CString> m_posted;  // the texts of the posted requests, alive until they are read
};

} // namespace

// Stored as the texts taken after the wait would store it: a map's first save, a stored map
// after a change, a large one (its texts laid out over what the row holds) saved again in the
// session and saved first in a fresh program (its node rows read ahead).
TEST_F(SaveDuringWait, WhatIsStoredIsWhatTheTextsTakenAfterTheWaitStore)
{
    struct Case {
        const char* what;
        const char* topic;
        int branches;
        bool storedBefore;
        bool restart;
    };
    const Case cases[] = {
        {"a new map's first save", "新的图", 40, false, false},
        {"a stored map with a node added", "存过的图", 40, true, false},
        {"a large stored map with a node added", "大图", 6000, true, false},
        {"a large stored map in a fresh program", "重开的大图", 6000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewMap(c.topic, c.branches);
        if (c.storedBefore)
            Save();
        int id = MapId();
        ASSERT_GT(id, 0);
        if (c.restart) {
            EndProgram();
            ASSERT_TRUE(Start());
            Frame().OpenOrActivateItem(id);
            Settle();
            ASSERT_NE(Map(), nullptr);
        }
        AddChild("加上的");
        Settle();
        const StoredMap saved = StoredFromTextsTakenNow(id, [&] { Save(); });
        EXPECT_NE(saved.row.at("sxml").find(G("加上的").GetString()), std::string::npos);
        EXPECT_EQ(saved.nodeRows.size(), static_cast<size_t>(c.branches) + 2);
        EXPECT_FALSE(Map()->IsModified());
        Map()->DestroyWindow();
        Settle();
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
}

// A node added in the middle of a large stored map, saved as the user saves: the store's
// connection writes that one node row besides the map's row (SQLite's count of rows changed), and
// the map's node rows read back, by rowid and without an order, as the map's rows in its order.
TEST_F(SaveDuringWait, ANodeAddedInTheMiddleOfALargeMapWritesOneNodeRow)
{
    NewMap("中间加", 6000);
    Save();
    const int id = MapId();
    ASSERT_GT(id, 0);
    auto rowsWritten = [this] {
        store::SharedConnectionScope kept(Frame().Library().Store());
        Database db(store::kStoreFileName);
        Query q(db);
        return q.get_int("select total_changes()");
    };
    // What the save writes besides the node rows: an unchanged map's save writes only that.
    Map()->SetModified(true);
    const int beforeUnchanged = rowsWritten();
    Save();
    const int mapRow = rowsWritten() - beforeUnchanged;
    CMapDocument& doc = Map()->Document();
    CTreeNode* middle = doc.RightRoot->GetFirstChild();
    for (int i = 0; i < 3000; ++i) middle = middle->GetNextSibling();
    Map()->View().Canvas().SelectNode(middle);
    AddChild("中间的");
    Settle();
    const int before = rowsWritten();
    Save();
    EXPECT_EQ(rowsWritten() - before - mapRow, 1);
    const MapSaveTexts texts = doc.TakeSaveTexts();
    std::string expected;
    for (const NodeIndexRow& row : texts.Rows) expected += std::string(row.Title.view()) + "|";
    const std::string sid = std::to_string(id);
    EXPECT_EQ(G(Text("select group_concat(snodeid, '|') || '|' from (select snodeid from snode where sid = " + sid +
                     " order by rowid)")
                    .c_str()),
              CString(expected));
    EXPECT_EQ(G(Text("select group_concat(snodeid, '|') || '|' from (select snodeid from snode where sid = " + sid + ")")
                    .c_str()),
              CString(expected));
    EXPECT_EQ(texts.Rows.size(), 6002u);  // the topic, the branches and the new node
}

// Nodes added while the wait pumps messages (after the texts were taken) are in the store, which
// holds what the texts taken after the wait store, and the map counts as saved; a close of the
// map asked for meanwhile closes it once the save is over, without a question.
TEST_F(SaveDuringWait, AChangeMadeDuringTheWaitIsSavedAndACloseWaitsForTheSave)
{
    for (const int branches : {40, 6000}) {
        SCOPED_TRACE(branches);
        NewMap(branches == 40 ? "小图" : "大图", branches);
        Save();
        const int id = MapId();
        const StoredMap saved = StoredFromTextsTakenNow(id, [&] {
            Frame().PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_ITEM_SAVE), 0), 0);
            AddChildDuringTheSave("等待时加的");
            AddChildDuringTheSave("又一个");
            Settle();
        });
        for (const char* title : {"等待时加的", "又一个"})
            EXPECT_NE(saved.row.at("sxml").find(G(title).GetString()), std::string::npos) << title;
        EXPECT_FALSE(Map()->IsModified());
        EXPECT_EQ(TabTexts().back().substr(0, 1), " ");

        const HWND frame = Map()->GetSafeHwnd();
        Frame().PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_ITEM_SAVE), 0), 0);
        AddChildDuringTheSave("关之前加的");
        ::PostMessage(frame, WM_CLOSE, 0, 0);
        Settle();
        EXPECT_FALSE(::IsWindow(frame));
        EXPECT_NE(ReadStoredMap(id).row.at("sxml").find(G("关之前加的").GetString()), std::string::npos);
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
}

// A change made during the wait whose second write the store refuses (another program took its
// lock meanwhile): the user is told, the store keeps the first write whole, and the map stays
// marked modified, so the change is not lost on closing.
TEST_F(SaveDuringWait, AChangeTheStoreRefusesLeavesTheMapModified)
{
    NewMap("图", 40);
    Save();
    const int id = MapId();
    Database::SetLockWait(kHeldLockWaitMs);
    AddChild("先加的");
    // Once the first write has committed, a node is added and another program takes the lock.
    // The timer below runs on the system clock (the test's back end keeps a clock of its own
    // that only the test moves on); it comes during the wait, or at its end at the latest.
    struct Watch {
        ticks::Source& clock = ticks::Current();
        UINT_PTR timer = 0;
        pid_t holder = -1;
        ~Watch()
        {
            if (timer)
                ::KillTimer(nullptr, timer);
            ticks::Install(&clock);
            if (holder > 0) {
                kill(holder, SIGKILL);
                waitpid(holder, nullptr, 0);
            }
        }
    } watch;
    ticks::Install(&ticks::System());
    static std::function<void()> tick;
    tick = [&] {
        if (Text("select sxml from sinfo where sid = " + std::to_string(id)).find("先加的") == std::string::npos)
            return;
        ::KillTimer(nullptr, std::exchange(watch.timer, 0));
        AddChild("后加的");
        watch.holder = HoldWriteLock();
    };
    watch.timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        if (tick)
            tick();
    });
    ASSERT_NE(watch.timer, 0u);
    Save();
    tick = nullptr;
    ASSERT_GT(watch.holder, 0);
    const std::string xml = ReadStoredMap(id).row.at("sxml");
    EXPECT_NE(xml.find(G("先加的").GetString()), std::string::npos);
    EXPECT_EQ(xml.find(G("后加的").GetString()), std::string::npos);
    EXPECT_TRUE(Map()->IsModified());
    EXPECT_EQ(TabTexts().back().substr(0, 1), "*");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("保存失败"), std::string::npos) << boxes.shown[0].text;
}

// A key taken in the save's last pump, after the wait, comes after the map's texts were first
// taken: the store holds what it did, and with nothing left unsaved the map closes (Ctrl+F4)
// without a question; were it not stored, its tab would keep the mark and the close would ask.
TEST_F(SaveDuringWait, AKeyTakenInTheSavesLastPumpIsStored)
{
    NewMap("最后一刻", 40);
    Save();
    const int id = MapId();
    const std::string nodeRows = "select count(*) from snode where sid = " + std::to_string(id);
    const int before = Count(nodeRows);
    {
        const KeyAtTheLastStep key(Map()->View().GetSafeHwnd(), VK_INSERT);
        Save();
        ASSERT_TRUE(key.Posted());
    }
    EXPECT_EQ(Count(nodeRows), before + 1);
    const bool marked = TabTexts().back().substr(0, 1) == "*";
    EXPECT_EQ(marked, Map()->IsModified());
    EXPECT_FALSE(marked) << "the change was left to the close's question";
    backend.PressKey(VK_F4, headless::kControl);
    Settle();
    EXPECT_EQ(Map(), nullptr);
    EXPECT_EQ(Count(nodeRows), before + 1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
}

// While another program's lock keeps a save's rows from being written, the program stays on the
// screen: a window beside it is painted again and again, and so is the progress window, which
// says what the save waits for, its bar moving on (the pixels of the screen show it). A key
// pressed meanwhile waits until the rows are written and then reaches the map, whose change is
// stored by the save's second write.
TEST_F(SaveDuringWait, WhileTheStoreIsLockedTheWindowsAreDrawnAndTheBarMovesOn)
{
    NewMap("等锁的图", 40);
    Save();
    const int id = MapId();
    CMapDocument& doc = Map()->Document();
    doc.AppendChild(doc.RightRoot, G("等锁前加的"), 0, true, false);
    doc.CommitChange(0);
    Settle();
    const size_t nodesBefore = doc.LeftNodes.size() + doc.RightNodes.size();
    const std::string nodeRows = "select count(*) from snode where sid = " + std::to_string(id);
    const int rowsBefore = Count(nodeRows);
    // The save gives up only long after the lock is let go.
    Database::SetLockWait(15000);
    pid_t holder = HoldWriteLock();
    ASSERT_GT(holder, 0);
    struct Seen {
        int position = 0;
        int filled = 0;  // screen pixels of the bar's filled part, along its middle row
        bool waiting = false;  // the window says what the save waits for
        size_t nodes = 0;
        int probePaints = 0;
    };
    std::vector<Seen> seen;
    std::set<int> positions;
    int firstFilled = -1;
    bool keyPressed = false;
    AfterEachPaint barPainted;
    HWND probeWindow = nullptr;
    // Each paint of the progress window's bar is looked at on the screen; the window beside the
    // program asks to be painted again each time.
    auto lookAtTheBar = [&](HWND bar) {
        const HWND progress = ::GetParent(bar);
        RECT r{};
        ::GetWindowRect(bar, &r);
        const int y = (r.top + r.bottom) / 2;
        const COLORREF fill = backend.ScreenPixel(POINT{r.left + 3, y});
        int filled = 0;
        for (int x = r.left + 3; x < r.right; ++x)
            filled += backend.ScreenPixel(POINT{x, y}) == fill ? 1 : 0;
        Seen now;
        now.position = static_cast<int>(::SendMessage(bar, PBM_GETPOS, 0, 0));
        now.filled = filled;
        now.waiting = WindowTextOf(GetDlgItem(progress, CProgressWnd::kTextId)) ==
                      G("正在等待另一个程序释放资料库...").GetString();
        now.nodes = doc.LeftNodes.size() + doc.RightNodes.size();
        now.probePaints = PaintProbe::Paints();
        if (!now.waiting || holder <= 0)
            return;
        seen.push_back(now);
        ::InvalidateRect(probeWindow, nullptr, FALSE);
        if (!keyPressed) {
            keyPressed = true;

            backend.PressKey(VK_INSERT);
        }
        positions.insert(now.position);
        firstFilled = firstFilled < 0 ? now.filled : firstFilled;
        // The bar moved on the screen while the save waited: the lock is let go.
        if (positions.size() >= 3 && now.filled > firstFilled) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
            holder = -1;
        }
    };
    const PaintProbe probe([&](HWND) {
        const HWND progress = ShownProgressWindow();
        if (progress && !barPainted.Watching()) {
            const HWND bar = GetDlgItem(progress, CProgressWnd::kBarId);
            barPainted.Watch(bar, [&lookAtTheBar, bar] { lookAtTheBar(bar); });
        }
    });
    probeWindow = probe.Handle();
    ASSERT_NE(probeWindow, nullptr);
    // The keys go to the map, as they do when the user works in it.
    ::SetActiveWindow(Frame().GetSafeHwnd());
    ::SetFocus(Map()->View().GetSafeHwnd());
    Save();
    if (holder > 0) {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
    ASSERT_GE(positions.size(), 3u) << "the probe was painted " << seen.size() << " times";
    // The screen followed the bar, the window beside the program was painted between the bar's
    // paints, and the key waited for the rows to be written.
    ASSERT_FALSE(seen.empty());
    const Seen* first = &seen.front();
    const Seen* last = &seen.back();
    for (const Seen& s : seen)
        EXPECT_EQ(s.nodes, nodesBefore);
    EXPECT_GT(last->filled, first->filled);
    EXPECT_GT(last->position, first->position);
    EXPECT_GE(last->probePaints - first->probePaints, 2);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    // The key's node is in the map and in the store, and nothing is left unsaved.
    EXPECT_EQ(doc.LeftNodes.size() + doc.RightNodes.size(), nodesBefore + 1);
    EXPECT_EQ(Count(nodeRows), rowsBefore + 2);
    EXPECT_NE(ReadStoredMap(id).row.at("sxml").find(G("等锁前加的").GetString()), std::string::npos);
    EXPECT_FALSE(Map()->IsModified());
    EXPECT_EQ(TabTexts().back().substr(0, 1), " ");
}
