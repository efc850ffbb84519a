// The shortcut keys, calendar, summary, recent-items and locate pages inside the program: each opens
// from its command as one tab that a second command brings forward, shows the library of the
// store in the current folder, and reaches the library tree, the other tabs and the left bar's
// requests; Enter on the locate page searches; the about box. Local time is UTC and "now" is noon
// of 18 March 2026.
#include "ShellTestSupport.h"

#include "controls/CCalendarCtrl.h"
#include "grid/CUGGrid.h"
#include "pages/CChildFrame2.h"
#include "pages/CChildFrame3.h"
#include "pages/CChildFrame4.h"
#include "pages/CChildFrame5.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/CChildFrame8.h"
#include "pages/CChildFrame9.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Menus.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarLeft.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace shelltest;
using namespace shell;

namespace {

constexpr std::int64_t kNow = 1773835200;  // 2026-03-18 12:00:00 UTC
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t March(int day) { return kNow - 12 * 3600 + (day - 18) * kDay; }

class ToolPages : public ShellTest {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        backend.SetWallClock(kNow * 1000);
        ShellTest::SetUp();
        // Three maps marked for attention (two of high priority, one low), one unmarked map, a
        // document and a folder.
        PrepareStore({Row(100, "周会'例会", March(5) + 10 * 3600, 0, 1, 3, 5),
                      Row(101, "预算", March(18), 0, 1, 3, 2),
                      Row(102, "旅行", March(20), 0, 1, 1, 5),
                      Row(103, "随手记", March(18) + 60, 0, 0, 0, 0),
                      Row(104, "会议纪要", March(18) + 120, 1, 0, 0, 0),
                      "insert into sinfo(sid, spid, sdate, sname, stree, slist) values (105, 1, 0, '项目', 0, 0)"});
        ASSERT_TRUE(Start());
    }

    static std::string Row(int sid, const std::string& name, std::int64_t date, int slist, int concern, int priority,
                           int state)
    {
        std::string quoted;
        for (char c : name)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return "insert into sinfo(sid, spid, sdate, sname, stree, slist, sconcern, scolor, sstate, spercent, "
               "sresource, stxt) values (" +
               std::to_string(sid) + ", 105, " + std::to_string(date) + ", '" + quoted + "', 9, " +
               std::to_string(slist) + ", " + std::to_string(concern) + ", " + std::to_string(priority) + ", " +
               std::to_string(state) + ", 40, '小王', '说明')";
    }

    int ActiveId() { return Frame().GetChildFrameId(Frame().MDIGetActive()); }

    template <class Page>
    Page* Open(UINT command, int id)
    {
        Command(command);
        return dynamic_cast<Page*>(Frame().FindFrameBySid(id));
    }

    void Shot(const char* name)
    {
        ::UpdateWindow(Frame().m_hWnd);
        EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / name).string()));
    }

    // The texts of a shown day of the calendar page.
    static std::vector<std::string> Entries(CCalendarCtrl& calendar, std::int64_t day)
    {
        std::vector<std::string> names;
        if (CalendarDayCell* cell = calendar.FindCell(day))
            for (INT_PTR i = 0; i < cell->entries.GetCount(); ++i)
                names.push_back(U(cell->entries[i]));
        return names;
    }

    CTextDataBase& Tree() { return *Frame().DockedBars()->Library(); }
};

} // namespace

TEST_F(ToolPages, EachPageOpensWithItsViewAsOneTabThatComesForwardAgain)
{
    auto* shortcuts = Open<CChildFrame2>(ID_SHOW_SHORTCUTS, kShortcutKeysPageId);
    ASSERT_NE(shortcuts, nullptr);
    CString keys;
    shortcuts->m_view.Edit().GetWindowText(keys);
    EXPECT_EQ(U(keys), U(CChildView2::ShortcutText()));
    Shot("shortcut-page.png");

    auto* calendar = Open<CChildFrame3>(ID_SHOW_CALENDAR, kCalendarPageId);
    ASSERT_NE(calendar, nullptr);
    CCalendarCtrl& days = *calendar->m_view.Calendar();
    EXPECT_EQ(U(calendar->m_view.Title()), " 三月, 2026 - 四月, 2026");
    EXPECT_EQ(Entries(days, March(5)), std::vector<std::string>{"周会'例会"});
    // Documents and tables are dated items of the library as well; folders are not.
    EXPECT_EQ(Entries(days, March(18)), (std::vector<std::string>{"预算", "随手记", "会议纪要"}));
    Shot("calendar-page.png");

    auto* summary = Open<CChildFrame4>(ID_SHOW_SUMMARY, kSummaryPageId);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->m_view.PriorityChart().Count(), 2);  // 低 1, 高 2
    EXPECT_EQ(summary->m_view.PriorityChart().Total(), 3.0);
    EXPECT_EQ(summary->m_view.StateChart().Count(), 2);     // 启动中 1, 完成 2
    summary->m_view.OnChartClick(CChildView4::kPriorityChartId, 1, G("高"));
    Shot("summary-page.png");

    auto* recent = Open<CChildFrame9>(ID_SHOW_RECENT, kRecentPageId);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(U(CString(recent->m_view.Grid().QuickGetText(0, 0))), "周会'例会");
    EXPECT_EQ(U(CString(recent->m_view.Grid().QuickGetText(1, 0))), "项目");
    EXPECT_EQ(U(CString(recent->m_view.Grid().QuickGetText(3, 12))), "文");
    EXPECT_TRUE(CString(recent->m_view.Grid().QuickGetText(0, 15)).IsEmpty());
    Shot("recent-page.png");

    // A second command brings the page's tab forward; nothing new opens.
    const struct {
        UINT command;
        int id;
    } again[] = {{ID_SHOW_SHORTCUTS, kShortcutKeysPageId},
                 {ID_SHOW_SUMMARY, kSummaryPageId},
                 {ID_SHOW_CALENDAR, kCalendarPageId},
                 {ID_SHOW_RECENT, kRecentPageId}};
    for (const auto& page : again) {
        Command(page.command);
        EXPECT_EQ(ActiveId(), page.id);
        EXPECT_EQ(Frame().ItemCount(), 4);
    }
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"    快捷键  ", "    日历    ", "    摘要    ", "    最近    "}));
    EXPECT_FALSE(Frame().HasUnsavedItem());
}

TEST_F(ToolPages, TheSummaryListsOnlyTheChosenMarkedMapsAndOpensOneOnADoubleClick)
{
    auto* summary = Open<CChildFrame4>(ID_SHOW_SUMMARY, kSummaryPageId);
    ASSERT_NE(summary, nullptr);
    CChildView4& view = summary->m_view;
    view.OnChartClick(CChildView4::kPriorityChartId, 1, G("高"));
    view.OnChartClick(CChildView4::kStateChartId, 0, G("完成"));
    EXPECT_EQ(view.Grid().Entries(), 1);
    EXPECT_EQ(U(CString(view.Grid().QuickGetText(0, 0))), "周会'例会");
    EXPECT_EQ(U(CString(view.Grid().QuickGetText(0, 1))), "任务信息: 优先级 = 高, 状态 = 完成, 完成 = 40, 资源 = 小王");
    // A click beside the bars drops the priority filter and keeps the state.
    view.OnChartClick(CChildView4::kPriorityChartId, -1, CString());
    EXPECT_EQ(view.Grid().Entries(), 2);

    view.Grid().OnDClicked(0, 0, nullptr, nullptr, FALSE);
    Settle();
    EXPECT_EQ(ActiveId(), 100);
    EXPECT_EQ(Frame().ItemCount(), 2);
}

TEST_F(ToolPages, TheCalendarAddsAndRemovesMapsThroughTheLibraryTreeAndTheirTabs)
{
    auto* page = Open<CChildFrame3>(ID_SHOW_CALENDAR, kCalendarPageId);
    ASSERT_NE(page, nullptr);
    CChildView3& view = page->m_view;
    CCalendarCtrl& days = *view.Calendar();
    CRect cell;
    // 10 March is the second Tuesday of the shown weeks (the first row starts on 1 March).
    ASSERT_TRUE(days.GetCellRect(1, 2, cell));
    backend.MouseDown(days.m_hWnd, cell.CenterPoint());
    backend.MouseUp(days.m_hWnd, cell.CenterPoint());
    Settle();
    ASSERT_TRUE(view.CreateMapOnSelectedDay(G("月度'总结")));
    const int sid = Count("select sid from sinfo where sname = '月度''总结'");
    ASSERT_GT(sid, 0);
    EXPECT_EQ(Count("select sdate from sinfo where sid = " + std::to_string(sid)), March(10));
    EXPECT_NE(Tree().FindItemBySid(sid), nullptr);
    EXPECT_EQ(Entries(days, March(10)), std::vector<std::string>{"月度'总结"});

    // The new map is opened in a tab; removing its day closes that tab and takes it out of the
    // tree, and nothing else goes.
    Frame().OpenOrActivateItem(sid);
    Settle();
    ASSERT_EQ(ActiveId(), sid);
    Command(ID_SHOW_CALENDAR);
    EXPECT_EQ(ActiveId(), kCalendarPageId);
    EXPECT_EQ(view.DeleteSelectedDays(), 1);
    Settle();
    EXPECT_EQ(Count("select count(*) from sinfo where sid = " + std::to_string(sid)), 0);
    EXPECT_EQ(Tree().FindItemBySid(sid), nullptr);
    EXPECT_EQ(Frame().FindFrameBySid(sid), nullptr);
    EXPECT_EQ(Frame().ItemCount(), 1);
    EXPECT_EQ(Count("select count(*) from sinfo where sid >= 100"), 6);
}

// A new map whose commit the store refuses (another connection reads past the wait) is not
// shown on the calendar or in the tree, and takes no id.
TEST_F(ToolPages, ACalendarMapTheStoreCannotCommitIsNotShown)
{
    auto* page = Open<CChildFrame3>(ID_SHOW_CALENDAR, kCalendarPageId);
    ASSERT_NE(page, nullptr);
    CCalendarCtrl& days = *page->m_view.Calendar();
    CRect cell;
    ASSERT_TRUE(days.GetCellRect(1, 2, cell));
    backend.MouseDown(days.m_hWnd, cell.CenterPoint());
    backend.MouseUp(days.m_hWnd, cell.CenterPoint());
    Settle();
    const int counter = Count("select zid from zsid");
    Database::SetLockWait(kHeldLockWaitMs);
    {
        Database reader(store::kStoreFileName);
        Query hold(reader);
        ASSERT_TRUE(hold.execute("begin"));
        ASSERT_EQ(hold.get_int("select count(*) from sinfo where sid >= 100"), 6);
        EXPECT_FALSE(page->m_view.CreateMapOnSelectedDay(G("被拒")));
        ASSERT_TRUE(hold.execute("commit"));
    }
    Settle();
    EXPECT_EQ(Count("select count(*) from sinfo where sname = '被拒'"), 0);
    EXPECT_EQ(Count("select zid from zsid"), counter);
    EXPECT_EQ(Tree().FindItemBySid(counter), nullptr);
    EXPECT_TRUE(Entries(days, March(10)).empty());
}

TEST_F(ToolPages, ADayRemovedOnTheCalendarTakesItsMapsNodeSearchRowsAndNodePages)
{
    auto* page = Open<CChildFrame3>(ID_SHOW_CALENDAR, kCalendarPageId);
    ASSERT_NE(page, nullptr);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into snode(sid, snodeid, snodelevel, snodetext) values "
                              "(100, 1, 0, 'a'), (100, 2, 1, 'b'), (101, 1, 0, 'c')"));
        for (int sid : {100, 101}) {
            ASSERT_TRUE(q.execute("insert into yfile(sid, nodeid, yinfo) values (?, 1, 'text')", {sid}));
            ASSERT_TRUE(q.execute("insert into yfile2(sid, nodeid, yinfo) values (?, 1, 'table')", {sid}));
            ASSERT_TRUE(q.execute("insert into xfile(sid, nodeid, xid, xtype, xinfo) values (?, 1, 1, 4, x'00')", {sid}));
            ASSERT_TRUE(q.execute("insert into xfile2(sid, nodeid, xid, xname, xinfo) values (?, 1, 2, 'a', x'00')", {sid}));
        }
    }
    // The date pane and the watch list list the map of 5 March.
    CMyBarLeft& navigation = *Frame().DockedBars()->Navigation();
    Frame().Bars().ListMapsByDate(March(5), March(5) + kDay - 1);
    const auto lists100 = [](ResultLinesPane& pane) {
        const std::vector<TagResultLine>& lines = pane.ResultLines();
        return std::any_of(lines.begin(), lines.end(), [](const TagResultLine& l) { return l.sid == 100; });
    };
    ASSERT_TRUE(lists100(navigation.Dates()));
    ASSERT_TRUE(lists100(navigation.WatchList()));
    CCalendarCtrl& days = *page->m_view.Calendar();
    CRect cell;
    // 5 March is the Thursday of the first shown week.
    ASSERT_TRUE(days.GetCellRect(0, 4, cell));
    backend.MouseDown(days.m_hWnd, cell.CenterPoint());
    backend.MouseUp(days.m_hWnd, cell.CenterPoint());
    Settle();
    EXPECT_EQ(page->m_view.DeleteSelectedDays(), 1);
    Settle();
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 100"), 0);
    EXPECT_EQ(Count("select count(*) from snode where sid = 100"), 0);
    EXPECT_EQ(Count("select count(*) from snode where sid = 101"), 1);
    for (const char* table : {"yfile", "yfile2", "xfile", "xfile2"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Count(std::string("select count(*) from ") + table + " where sid = 100"), 0);
        EXPECT_EQ(Count(std::string("select count(*) from ") + table + " where sid = 101"), 1);
    }
    EXPECT_EQ(Tree().FindItemBySid(100), nullptr);
    EXPECT_FALSE(lists100(navigation.Dates()));
    EXPECT_FALSE(lists100(navigation.WatchList()));
}

TEST_F(ToolPages, TheLibraryTreeAndTheLeftBarReachTheOpenCalendar)
{
    auto* page = Open<CChildFrame3>(ID_SHOW_CALENDAR, kCalendarPageId);
    ASSERT_NE(page, nullptr);
    CCalendarCtrl& days = *page->m_view.Calendar();
    // A map deleted in the tree leaves its day.
    HTREEITEM item = Tree().FindItemBySid(100);
    ASSERT_NE(item, nullptr);
    Frame().SendMessage(shell::WM_TREE_ITEM_DELETED, reinterpret_cast<WPARAM>(item), 0);
    Settle();
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 100"), 0);
    EXPECT_TRUE(Entries(days, March(5)).empty());

    // The left bar's date request moves the calendar there; an invalid date leaves it.
    const COleDateTime day(2011, 2, 3, 0, 0, 0);
    Frame().SendMessage(shell::WM_FRAME_REQUEST, kRequestCalendarDate, reinterpret_cast<LPARAM>(&day));
    Settle();
    EXPECT_NE(days.FindCell(CCalendarCtrl::DateToTime64(day)), nullptr);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    Frame().SendMessage(shell::WM_FRAME_REQUEST, kRequestCalendarDate, reinterpret_cast<LPARAM>(&invalid));
    Settle();
    EXPECT_NE(days.FindCell(CCalendarCtrl::DateToTime64(day)), nullptr);
}

// Enter after a condition typed on the locate page runs the search as the "定位" button does:
// the results show, the typed text stays in its cell and no heading of the form is edited. Tab
// goes on to the next condition, over the spacer between them.
TEST_F(ToolPages, EnterAfterATypedConditionOnTheLocatePageSearches)
{
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // As a map's save indexes it: folder, map name, node title, level, symbol, code.
        ASSERT_TRUE(q.execute("insert into snode(sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext) "
                              "values (101, ?, ?, ?, 1, 0, 'N2'), (100, ?, ?, ?, 1, 0, 'N2')",
                              {G("项目"), G("预算"), G("预算草案"), G("项目"), G("周会'例会"), G("议程")}));
    }
    auto* page = Open<CChildFrame5>(ID_SHOW_LOCATE, kLocatePageId);
    ASSERT_NE(page, nullptr);
    CCellTypeDemoGrid& grid = page->m_view.m_grid;
    CUGGrid* cells = grid.GetGridWnd();
    ASSERT_NE(cells, nullptr);
    const auto text = [&](int col, long row) { return U(CString(grid.QuickGetText(col, row))); };
    grid.GotoCell(CCellTypeDemoGrid::kNodeCol + 2, CCellTypeDemoGrid::kConditionRow);
    cells->SetFocus();
    Settle();
    backend.TypeText("预算");
    Settle();
    ASSERT_EQ(grid.IsEditing(), 1);
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(grid.IsEditing(), 0);
    EXPECT_EQ(text(3, CCellTypeDemoGrid::kConditionRow), "预算");
    EXPECT_EQ(text(1, 5), "节点名称");
    EXPECT_EQ(text(1, CCellTypeDemoGrid::kFirstResultRow), "预算草案");
    EXPECT_EQ(text(5, CCellTypeDemoGrid::kFirstResultRow), "预算");
    EXPECT_EQ(text(1, CCellTypeDemoGrid::kFirstResultRow + 1), "");
    Shot("locate-page-enter-searched.png");

    // Enter on the form with no editor open searches again and opens none.
    grid.QuickSetText(1, CCellTypeDemoGrid::kFirstResultRow, "");
    cells->SetFocus();
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(grid.IsEditing(), 0);
    EXPECT_EQ(text(1, CCellTypeDemoGrid::kFirstResultRow), "预算草案");

    // Tab from a condition being typed goes on to the next one; Esc ends it there.
    grid.GotoCell(3, CCellTypeDemoGrid::kConditionRow);
    cells->SetFocus();
    Settle();
    backend.TypeText("x");
    Settle();
    ASSERT_EQ(grid.IsEditing(), 1);
    backend.PressKey(VK_TAB);
    Settle();
    EXPECT_EQ(grid.IsEditing(), 1);
    EXPECT_EQ(grid.GetCurrentCol(), 5);
    EXPECT_EQ(grid.GetCurrentRow(), CCellTypeDemoGrid::kConditionRow);
    backend.PressKey(VK_ESCAPE);
    Settle();
    EXPECT_EQ(grid.IsEditing(), 0);
    EXPECT_EQ(text(1, 5), "节点名称");
    EXPECT_EQ(text(5, 5), "导图名称");
}

// The about box shows the program's icon beside the product's name and the maker's line.
TEST_F(ToolPages, TheAboutBoxShowsTheProgramsIconAndItsMaker)
{
    HICON icon = nullptr;
    std::string maker;
    COLORREF ground = 0;
    bool shot = false;
    modal::SetEnterHook([&](HWND dialog) {
        modal::SetEnterHook(nullptr);
        HWND picture = ::GetDlgItem(dialog, IDC_ABOUT_ICON);
        icon = reinterpret_cast<HICON>(::SendMessage(picture, STM_GETICON, 0, 0));
        char line[64] = {};
        ::GetDlgItemText(dialog, IDC_ABOUT_MAKER, line, sizeof line);
        maker = U(CString(line));
        ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        shot = headless::SaveWindowPng(dialog, (OutFolder() / "about-box.png").string());
        // The icon's blue ground, at its lower left corner.
        HDC dc = ::GetDC(picture);
        ground = ::GetPixel(dc, 1, 30);
        ::ReleaseDC(picture, dc);
        backend.PressKey(VK_RETURN);
    });
    Command(ID_APP_ABOUT);
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(maker, "Tovrelde");
    EXPECT_EQ(ground, RGB(30, 90, 170));
    EXPECT_TRUE(shot);
}
