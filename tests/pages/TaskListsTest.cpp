// The task lists on a real store: the recent-items page (the first N items, the limit menu,
// opening an item by a double click) and the summary page (marked maps counted by priority and
// state, the charts filtering the list).
#include "ToolPagesTestSupport.h"

#include "grid/CUGCell.h"
#include "pages/CChildFrame4.h"
#include "pages/CChildFrame9.h"
#include "platform/controls/Menus.h"

#include <set>

using namespace pagestest;
using namespace pages;

namespace {

// Stands in for the main window while a test listens for its open requests.
class OpenListener : public CWnd {
public:
    // Holds the lParam of each open request in the order it arrived; the tests compare it with the
    // sids they expect.
    std::vector<LPARAM> opened;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Every other message goes on to CWnd, so creating and destroying the listener behaves as
        // for any window.
        if (message == TaskListGrid::WM_OPEN_ITEM)
            opened.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A col of -1 reads a row heading and a row of -1 a column heading. A null text reads as empty,
// and the GBK text is turned into UTF-8 so it can be compared with the literals.
std::string Cell(TaskListGrid& grid, int col, long row)
{
    const char* text = grid.QuickGetText(col, row);
    return codepage::GbkToUtf8(text ? text : "");
}

// The names of the listed entries, in order.
std::vector<std::string> Names(TaskListGrid& grid)
{
    std::vector<std::string> names;
    // Each entry takes three grid rows (name, task information, description), so entry k's name is
    // in column 0 of row k*3. Empty entries give empty names.
    for (int k = 0; k < grid.Entries(); ++k)
        names.push_back(Cell(grid, 0, k * 3L));
    return names;
}

// ---- the recent-items page ------------------------------------------------------------------

class RecentPage : public ToolPagesTest {
protected:
    void OpenPage()
    {
        // The page fills its list when it opens, so tests add their items before calling this.
        frame = Open<CChildFrame9>(RUNTIME_CLASS(CChildFrame9));
        ASSERT_NE(frame, nullptr);
        view = &frame->m_view;
    }
    // An x of 92 opens the limit menu and an x of 20 refills the list. The hook has to be set
    // before the click because the menu runs its own modal loop. A negative menuItem dismisses the
    // menu with Escape; otherwise the centre of that item is clicked. The hook captures menuItem
    // by reference, so it is cleared before the function returns.
    void ClickButton(int x, int menuItem = -1)
    {
        modal::SetEnterHook([&](HWND popup) {
            if (menuItem < 0) {
                backend.PressKey(VK_ESCAPE);
                return;
            }
            const RECT r = menus::PopupItemRect(menuItem);
            backend.Click(popup, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
        backend.Click(view->Button().m_hWnd, POINT{x, 10});
        backend.RunUntilIdle();
        modal::SetEnterHook(nullptr);
    }
    void AddLibrary()
    {
        // sid 5 is a folder (stree 0); sid 10 names it through spid 5, so its category shows 工作,
        // while the folder itself is not listed.
        Add({.sid = 5, .name = "工作", .stree = 0});
        // kNow + 3725 is 12:00:00 plus 1 h 2 min 5 s, which shows as 13:02:05.
        Add({.sid = 10, .name = "季度计划", .date = kNow + 3725, .spid = 5, .priority = 3, .state = 5,
             .percent = 80, .resource = "张三", .text = "第一季度"});
        // Having a password turns the 保护 column to 是.
        Add({.sid = 11, .name = "会议纪要", .slist = 1, .password = "secret"});
        Add({.sid = 12, .name = "预算表", .date = March(1), .slist = 2, .priority = 1, .state = 2});
        // A parent, priority and state with no known name leave their texts empty. The resource
        // text looks like SQL and must show exactly as stored.
        Add({.sid = 13, .name = "奇怪的值", .slist = 3, .spid = 99, .priority = 7, .state = 9,
             .resource = "'; drop table sinfo; --"});
    }

    CChildFrame9* frame = nullptr;
    CChildView9* view = nullptr;
};

TEST_F(RecentPage, FourItemsFillFourOfTheTenNumberedEntries)
{
    AddLibrary();
    OpenPage();
    TaskListGrid& grid = view->Grid();
    // With the default limit of 10, four items still give ten numbered entries of three rows each,
    // hence 30 rows.
    EXPECT_EQ(grid.Entries(), 10);
    EXPECT_EQ(grid.GetNumberRows(), 30);
    EXPECT_EQ(grid.GetNumberCols(), 5);
    EXPECT_EQ(U(view->Title()), " 最近 10 个文件");
    const char* headings[] = {"名称", "分类", "日期", "类型", "保护"};
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(Cell(grid, col, -1), headings[col]);
        EXPECT_EQ(grid.GetColWidth(col), 200);
    }
    // Each entry's row heading spans its three rows, so row k*3+2 reports k*3 as its join start.
    // Column 3 of the information row reports column 0, so that row spans the whole width.
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(Cell(grid, -1, k * 3L), std::to_string(k + 1));
        int col = -1;
        long row = k * 3L + 2;
        ASSERT_EQ(grid.GetJoinStartCell(&col, &row), 0);
        EXPECT_EQ(row, k * 3L) << "row heading of entry " << k;
        col = 3;
        row = k * 3L + 1;
        ASSERT_EQ(grid.GetJoinStartCell(&col, &row), 0);
        EXPECT_EQ(col, 0) << "information of entry " << k;
    }
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"季度计划", "会议纪要", "预算表", "奇怪的值", "", "", "", "", "",
                                                     ""}));
    struct Row {
        long row;
        std::vector<std::string> texts;
    };
    // Row 12 is the first empty entry: every column is blank.
    const Row rows[] = {
        {0, {"季度计划", "工作", "2026-03-18 13:02:05", "图", "否"}},
        {1, {"任务信息: 优先级 = 高, 状态 = 完成, 完成 = 80, 资源 = 张三"}},
        {2, {"描述信息: 第一季度"}},
        {3, {"会议纪要", "未分类", "2026-03-18 12:00:00", "文", "是"}},
        {4, {"任务信息: 优先级 = 无, 状态 = 未分类, 完成 = 0, 资源 = "}},
        {6, {"预算表", "未分类", "2026-03-01 00:00:00", "表", "否"}},
        {7, {"任务信息: 优先级 = 低, 状态 = 启动中, 完成 = 0, 资源 = "}},
        {9, {"奇怪的值", "", "2026-03-18 12:00:00", "", "否"}},
        {10, {"任务信息: 优先级 = , 状态 = , 完成 = 0, 资源 = '; drop table sinfo; --"}},
        {11, {"描述信息: "}},
        {12, {"", "", "", "", ""}},
    };
    for (const Row& r : rows) {
        for (size_t col = 0; col < r.texts.size(); ++col)
            EXPECT_EQ(Cell(grid, static_cast<int>(col), r.row), r.texts[col]) << r.row << "," << col;
    }
    CUGCell cell;
    // Each name cell keeps its item's sid as a parameter; row 3 is entry 1, sid 11.
    grid.GetCell(0, 3, &cell);
    EXPECT_EQ(cell.GetParam(), 11);
    // Odd entries are grey, even ones keep the default.
    grid.GetCell(2, 4, &cell);
    EXPECT_EQ(cell.GetBackColor(), RGB(0xF0, 0xF0, 0xF0));
    CUGCell even;
    grid.GetCell(2, 7, &even);
    EXPECT_NE(even.GetBackColor(), RGB(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(Count("select count(*) from sinfo"), 7);  // the two default rows and ours
    Shot(main->m_hWnd, "RecentPage");
}

TEST_F(RecentPage, TheLimitMenuChangesTheCaptionAndTheButtonRefills)
{
    // Sixty items, so both the 50 and the 100 limit cut the list at different points.
    for (int i = 0; i < 60; ++i)
        Add({.sid = 100 + i, .name = "导图" + std::to_string(i)});
    OpenPage();
    EXPECT_EQ(view->Grid().Entries(), 10);
    // Picking a limit changes only the caption, Limit() and the title; the list keeps 10 entries
    // until the refill button is pressed.
    ClickButton(92, 3);  // "50"
    CString caption;
    view->Button().GetWindowText(caption);
    EXPECT_EQ(U(caption), "50");
    EXPECT_EQ(view->Limit(), 50);
    EXPECT_EQ(U(view->Title()), " 最近 50 个文件");
    EXPECT_EQ(view->Grid().Entries(), 10);
    EXPECT_EQ(view->Grid().GetNumberRows(), 30);

    ClickButton(92);  // dismissing the menu changes nothing
    EXPECT_EQ(view->Limit(), 50);

    // Fifty entries of three rows give 150 rows; entry 49's name is at row 147.
    ClickButton(20);
    EXPECT_EQ(view->Grid().Entries(), 50);
    EXPECT_EQ(view->Grid().GetNumberRows(), 150);
    EXPECT_EQ(Cell(view->Grid(), 0, 49 * 3L), "导图49");

    // With 60 items and a limit of 100, entries 60 to 99 stay empty, yet the row headings still
    // run to 100.
    ClickButton(92, 4);  // "100": 60 items, 40 empty entries
    ClickButton(20);
    EXPECT_EQ(view->Grid().GetNumberRows(), 300);
    EXPECT_EQ(Cell(view->Grid(), 0, 59 * 3L), "导图59");
    EXPECT_EQ(Cell(view->Grid(), 0, 60 * 3L), "");
    EXPECT_EQ(Cell(view->Grid(), -1, 99 * 3L), "100");
}

TEST_F(RecentPage, ARefillAfterItemsWentShowsNothingOfTheEarlierFill)
{
    AddLibrary();
    OpenPage();
    {
        // The scope closes the store before the page reads it again; sids 12 and 13 go while the
        // page is open.
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("delete from sinfo where sid >= ?", {12}));
    }
    ClickButton(20);
    EXPECT_EQ(Names(view->Grid()), (std::vector<std::string>{"季度计划", "会议纪要", "", "", "", "", "", "", "", ""}));
    // Row 7 was 预算表's information row; a refill clears it, and row 6's sid goes back to 0, so a
    // double click there opens nothing.
    EXPECT_EQ(Cell(view->Grid(), 0, 7), "");
    CUGCell cell;
    view->Grid().GetCell(0, 6, &cell);
    EXPECT_EQ(cell.GetParam(), 0);
}

TEST_F(RecentPage, ADoubleClickOnANameOpensTheItemAndNowhereElse)
{
    AddLibrary();
    OpenPage();
    OpenListener listener;
    // A popup gives the listener a handle; it takes the place of the main window so that the
    // grid's open requests reach it, and the real one is put back before the listener is
    // destroyed.
    ASSERT_TRUE(listener.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CWnd* mainWindow = app.m_pMainWnd;
    app.m_pMainWnd = &listener;
    TaskListGrid& grid = view->Grid();
    struct Case {
        int col;
        long row;
    };
    // The name cells of entries 2 and 1, the category beside a name, the information and
    // description rows, an empty entry.
    for (const Case& c : {Case{0, 3}, Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{0, 2}, Case{0, 15}})
        grid.OnDClicked(c.col, c.row, nullptr, nullptr, FALSE);
    EXPECT_EQ(listener.opened, (std::vector<LPARAM>{11, 10}));

    // The same through the mouse on the cell area.
    RECT r{};
    // Row 6 is the name cell of entry 2, sid 12. Two clicks on the same point make the double
    // click.
    ASSERT_EQ(grid.GetCellRect(0, 6, &r), 0);
    CWnd* area = grid.GetDlgItem(UG_GRID_ID);
    ASSERT_NE(area, nullptr);
    RECT areaRect;
    area->GetWindowRect(&areaRect);
    RECT gridRect;
    grid.GetWindowRect(&gridRect);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    backend.Click(area->m_hWnd, at);
    backend.Click(area->m_hWnd, at);
    backend.RunUntilIdle();
    app.m_pMainWnd = mainWindow;
    listener.DestroyWindow();
    EXPECT_EQ(listener.opened, (std::vector<LPARAM>{11, 10, 12}));
}

// ---- the summary page -----------------------------------------------------------------------

class SummaryPage : public ToolPagesTest {
protected:
    void OpenPage()
    {
        frame = Open<CChildFrame4>(RUNTIME_CLASS(CChildFrame4));
        ASSERT_NE(frame, nullptr);
        view = &frame->m_view;
    }
    // MakeNotify builds the same record the chart sends on a click, so the label and value read
    // here are the ones a click would report.
    static std::vector<std::pair<std::string, double>> Values(CNSChartCtrl& chart)
    {
        std::vector<std::pair<std::string, double>> values;
        for (int i = 0; i < chart.Count(); ++i) {
            const NSChartNotify notice = chart.MakeNotify(i);
            values.emplace_back(codepage::GbkToUtf8(notice.sLabel), notice.dValue);
        }
        return values;
    }
    // A click on value `index` of `chart` (beside the values when negative), as the chart reports it.
    void Pick(CNSChartCtrl& chart, int index)
    {
        // The notice is sent straight to the view as WM_NOTIFY, bypassing the mouse; an index of
        // -1 stands for a click beside the values.
        NSChartNotify notice = chart.MakeNotify(index);
        view->SendMessage(WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
        backend.RunUntilIdle();
    }
    void AddTasks()
    {
        // From the expected counts, only sids 10 to 13 are counted: 14 is not marked, 15 and 16
        // have another slist, 17 has an out-of-range priority and state, and 18 is a folder.
        Add({.sid = 10, .name = "高-完成-甲", .concern = 1, .priority = 3, .state = 5});
        Add({.sid = 11, .name = "高-完成-乙", .concern = 1, .priority = 3, .state = 5});
        Add({.sid = 12, .name = "高-未启动", .concern = 1, .priority = 3, .state = 1});
        Add({.sid = 13, .name = "低-完成", .concern = 1, .priority = 1, .state = 5});
        Add({.sid = 14, .name = "不关注", .concern = 0, .priority = 3, .state = 5});
        Add({.sid = 15, .name = "文档", .slist = 1, .concern = 1, .priority = 3, .state = 5});
        Add({.sid = 16, .name = "表格", .slist = 2, .concern = 1, .priority = 3, .state = 5});
        Add({.sid = 17, .name = "越界", .concern = 1, .priority = 7, .state = 8});
        Add({.sid = 18, .name = "文件夹", .stree = 0, .concern = 1, .priority = 3, .state = 5});
    }

    CChildFrame4* frame = nullptr;
    CChildView4* view = nullptr;
};

TEST_F(SummaryPage, WithoutMarkedMapsBothChartsAreEmptyAndTheListHasTenEmptyEntries)
{
    // The map is not marked, so neither chart has a value.
    Add({.sid = 10, .name = "普通", .priority = 3});
    OpenPage();
    EXPECT_EQ(view->PriorityChart().Count(), 0);
    EXPECT_EQ(view->StateChart().Count(), 0);
    EXPECT_EQ(view->Grid().Entries(), 10);
    // Row 27 is the heading of the last of the ten empty entries.
    EXPECT_EQ(Cell(view->Grid(), -1, 27), "10");
    EXPECT_EQ(Cell(view->Grid(), 0, 0), "");
    EXPECT_EQ(view->Grid().GetDefaultBackColor(UG_TOPHEADING), RGB(255, 255, 255));
}

TEST_F(SummaryPage, ChartsCountMarkedMapsAndClicksFilterTheListTogether)
{
    AddTasks();
    OpenPage();
    using Values = std::vector<std::pair<std::string, double>>;
    // Only categories with maps appear, 低 before 高; the value is the number of maps.
    EXPECT_EQ(SummaryPage::Values(view->PriorityChart()), (Values{{"低", 1}, {"高", 3}}));
    EXPECT_EQ(SummaryPage::Values(view->StateChart()), (Values{{"未启动", 1}, {"完成", 3}}));
    EXPECT_EQ(view->Grid().Entries(), 10);  // the list waits for a click
    EXPECT_EQ(Cell(view->Grid(), 0, 0), "");

    // A real click on the 高 bar.
    CNSChartCtrl& priorities = view->PriorityChart();
    CRect client;
    priorities.GetClientRect(&client);
    // Bar 1 is 高, the second value listed above.
    backend.Click(priorities.m_hWnd, priorities.BarRect(1, client).CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(U(view->m_priorityFilter), "高");
    // Once a filter is set, the list holds just the matching maps and is not padded to ten.
    EXPECT_EQ(Names(view->Grid()), (std::vector<std::string>{"高-完成-甲", "高-完成-乙", "高-未启动"}));
    EXPECT_EQ(Cell(view->Grid(), 0, 4), "任务信息: 优先级 = 高, 状态 = 完成, 完成 = 0, 资源 = ");

    // The two filters combine: 高 and 完成 leave sids 10 and 11.
    Pick(view->StateChart(), 1);  // 完成
    EXPECT_EQ(Names(view->Grid()), (std::vector<std::string>{"高-完成-甲", "高-完成-乙"}));
    Pick(priorities, -1);  // beside the bars: the priority filter goes, the state filter stays
    EXPECT_EQ(U(view->m_priorityFilter), "");
    EXPECT_EQ(U(view->m_stateFilter), "完成");
    EXPECT_EQ(Names(view->Grid()), (std::vector<std::string>{"高-完成-甲", "高-完成-乙", "低-完成"}));
    Pick(priorities, 0);  // 低
    EXPECT_EQ(Names(view->Grid()), (std::vector<std::string>{"低-完成"}));
    // No map matches, so the grid has no entries and no rows.
    Pick(view->StateChart(), 0);  // 未启动: no 低 map has that state
    EXPECT_EQ(view->Grid().Entries(), 0);
    EXPECT_EQ(view->Grid().GetNumberRows(), 0);
    // The state filter goes first, so picking 高 again lists all three 高 maps.
    Pick(view->StateChart(), -1);
    Pick(priorities, 1);
    EXPECT_EQ(view->Grid().Entries(), 3);
    // The grid shows the first entry's odd neighbour in light yellow.
    CUGCell cell;
    // Row 5 is the description row of entry 1.
    view->Grid().GetCell(3, 5, &cell);
    EXPECT_EQ(cell.GetBackColor(), CCellTypeDemoGrid3::kOddEntry);
    Shot(main->m_hWnd, "SummaryPage");
}

} // namespace
