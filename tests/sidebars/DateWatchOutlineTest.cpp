// The date, watch-list and outline panes over a real store: maps listed by date, the calendar's
// click and double click, the watch list's day grouping and tag search, the outline builder's
// rules (top level, jumps, lines above the top, very deep outlines), the library tree in any row
// order, and screenshots of the date and outline panes.
#include "SidebarsTestSupport.h"

#include "platform/controls/Menus.h"
#include "sidebars/CTextCalendar.h"
#include "sidebars/CTextOutline.h"
#include "sidebars/CTextThinking.h"

#include <string>
#include <vector>

using namespace sidebarstest;

namespace {

// One request seen by the frame; first and last are filled only for a day-range request and
// otherwise stay default.
struct Request {
    WPARAM code;
    COleDateTime first;
    COleDateTime last;
};

std::vector<Request>& Requests()
{
    // A function-local static, so the plain window procedure below and the tests share one log; it
    // outlives each test, and Frame clears it.
    static std::vector<Request> requests;
    return requests;
}

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For a day-range request, lParam points at a DayRange that is copied while the message is
    // handled. Other request codes are logged with empty dates, and any other message goes to
    // DefWindowProc.
    if (message == WM_FRAME_REQUEST) {
        Request r{wParam, {}, {}};
        if (wParam == CTextCalendar::kRequestDays) {
            const auto* days = reinterpret_cast<const CTextCalendar::DayRange*>(lParam);
            r.first = days->first;
            r.last = days->last;
        }
        Requests().push_back(r);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND Frame()
{
    // The class is registered only on the first call in the process, so later tests reuse it.
    if (!GetClassInfo(nullptr, "Side3Frame", nullptr)) {
        WNDCLASS wc;
        wc.lpfnWndProc = &FrameProc;
        wc.lpszClassName = "Side3Frame";
        RegisterClass(&wc);
    }
    // Clearing here gives each test that makes a frame an empty request log.
    Requests().clear();
    return CreateWindowEx(0, "Side3Frame", "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Dates in these tests are seconds since the epoch, and kDay is one day in those units.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t k20110114 = 1294963200;  // 2011-01-14 00:00 UTC

class Panes : public SidebarsTest {
protected:
    void SetUp() override
    {
        SidebarsTest::SetUp();
        OpenPane(10, 10);
        // The pane parent comes from Parent and is only attached to host.
        host.Attach(Parent(260, 480));
        // The wall clock is in milliseconds: the day's start times 1000 plus 36,000,000 ms, so
        // "now" is 10:00 on that day.
        backend.SetWallClock(k20110114 * 1000 + 10 * 3600 * 1000);
    }
    void TearDown() override
    {
        // Each test creates at most one pane, so only panes with a window are destroyed.
        for (CWnd* pane : {static_cast<CWnd*>(&calendar), static_cast<CWnd*>(&watch), static_cast<CWnd*>(&outline)}) {
            if (pane->GetSafeHwnd())
                pane->DestroyWindow();
        }
        if (host.GetSafeHwnd())
            host.Detach();
        SidebarsTest::TearDown();
    }

    static void AddMap(int sid, const char* name, std::int64_t sdate, int concern = 0, const char* tag = "")
    {
        // Every map gets parent 1, stree 9, slist 0 and colour 2. sdate is in seconds, and a
        // failed insert returns from AddMap only.
        ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist, sdate, scolor, sconcern, stag) "
                        "values (?, 1, ?, 9, 0, ?, 2, ?, ?)",
                        {sid, G(name), sdate, concern, G(tag)}));
    }

    // The lines as "kind:text".
    static std::vector<std::string> Shown(const std::vector<TagResultLine>& lines)
    {
        std::vector<std::string> out;
        for (const TagResultLine& line : lines)
            out.push_back(std::to_string(line.kind) + ":" + line.text.str());
        return out;
    }

    void Shot(CWnd& pane, const char* name)
    {
        backend.RunUntilIdle();
        // Painting the host first makes its child pane draw before the capture.
        UpdateWindow(host.GetSafeHwnd());
        ASSERT_TRUE(headless::SaveWindowPng(pane.GetSafeHwnd(), OutFile(name)));
    }

    CWnd host;
    CTextCalendar calendar;
    CTextThinking watch;
    CTextOutline outline;
};

TEST_F(Panes, MapsAreListedByDateEachWithItsDateLine)
{
    AddMap(50, "早会", k20110114 + 9 * 3600);
    AddMap(51, "周报", k20110114 + 17 * 3600 + 30 * 60);
    AddMap(52, "计划", k20110114 + 3 * kDay);
    ASSERT_TRUE(calendar.Create(&host, CRect(0, 0, 260, 480), 7));

    // The range includes its last second, so the 9:00 and 17:30 maps are listed and the map three
    // days on is not. Each map gets its own date line, which is why the date repeats.
    calendar.ListMapsByDate(k20110114, k20110114 + kDay - 1);
    EXPECT_EQ(Shown(calendar.ResultLines()),
              (std::vector<std::string>{"2:20110114", "0:" + G("早会"), "2:20110114", "0:" + G("周报")}));
    // Index 3 is the second map's line, which carries its hour, minute and sid.
    EXPECT_EQ(calendar.ResultLines()[3].hour, 17);
    EXPECT_EQ(calendar.ResultLines()[3].minute, 30);
    EXPECT_EQ(calendar.ResultLines()[3].sid, 51);

    // With an end below the start, a 9:00 start yields only the 9:00 map, a start one day on
    // yields only the map three days on, and a zero start yields nothing.
    calendar.ListMapsByDate(k20110114 + 9 * 3600, 1);
    EXPECT_EQ(Shown(calendar.ResultLines()), (std::vector<std::string>{"2:20110114", "0:" + G("早会")}));
    calendar.ListMapsByDate(k20110114 + kDay, 0);
    EXPECT_EQ(Shown(calendar.ResultLines()), (std::vector<std::string>{"2:20110117", "0:" + G("计划")}));
    calendar.ListMapsByDate(0, 0);
    EXPECT_TRUE(calendar.ResultLines().empty());
}

TEST_F(Panes, TheCalendarsClickAndDoubleClickReachTheFrameAndTheList)
{
    AddMap(60, "早会", k20110114 + 9 * 3600);
    HWND frame = Frame();
    ASSERT_TRUE(calendar.Create(&host, CRect(0, 0, 260, 480), 7));
    calendar.SetFrameWindow(frame);
    Shot(calendar, "date-pane.png");
    CFPSMiniCalendarCtrl& mini = calendar.Calendar();
    const CFPSMiniCalendarCtrlDayCell* day = nullptr;
    // Searches the first shown month's day cells for the day's cell, so the click lands on its
    // rectangle.
    for (const auto& cell : mini.MonthCell(0)->m_days) {
        if (cell.m_date == COleDateTime(2011, 1, 14, 0, 0, 0))
            day = &cell;
    }
    ASSERT_NE(day, nullptr);
    backend.Click(mini.GetSafeHwnd(), day->m_rect.CenterPoint());
    backend.RunUntilIdle();
    // A single click sends exactly one day-range request, whose first day is the clicked day.
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].code, CTextCalendar::kRequestDays);
    EXPECT_EQ(Requests()[0].first, COleDateTime(2011, 1, 14, 0, 0, 0));

    // A double click fills the result list with that day's maps.
    mini.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(day->m_rect.CenterPoint().x, day->m_rect.CenterPoint().y));
    EXPECT_EQ(Shown(calendar.ResultLines()), (std::vector<std::string>{"2:20110114", "0:" + G("早会")}));
    // A double click on the map line asks the frame to open it.
    CRect line;
    // Row 0 is the date line, so row 1 is the map.
    calendar.ResultList().GetItemRect(1, &line);
    calendar.ResultList().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(line.CenterPoint().x, line.CenterPoint().y));
    backend.RunUntilIdle();
    ASSERT_EQ(Requests().size(), 2u);
    // Opening a map is request code 1. The frame is not owned by the fixture, so the test destroys
    // it.
    EXPECT_EQ(Requests()[1].code, 1u);
    DestroyWindow(frame);
}

TEST_F(Panes, TheWatchListSharesOneDateLinePerDayAndSearchesTags)
{
    // Maps 70 and 71 are watched through concern 1; 72 is watched only through SetWatch, and 73
    // not at all, so it never shows.
    AddMap(70, "甲", k20110114 + 9 * 3600, 1, "预算 评审");
    AddMap(71, "乙", k20110114 + 11 * 3600, 1, "50% 完成");
    AddMap(72, "丙", k20110114 + 2 * kDay, 0, "预算");
    AddMap(73, "丁", k20110114 + 2 * kDay, 0, "");
    ASSERT_TRUE(CTextThinking::SetWatch(72, 1));
    ASSERT_TRUE(watch.Create(&host, CRect(0, 0, 260, 480), 8));
    // The header of kind 1 shows the search tag, with "[...]" for none; 70 and 71 share one date
    // line.
    EXPECT_EQ(Shown(watch.ResultLines()),
              (std::vector<std::string>{"1:[...]", "2:20110114", "0:" + G("甲"), "0:" + G("乙"), "2:20110116",
                                        "0:" + G("丙")}));
    // Unwatching 70 before the search means only 72 matches the tag, although 70 carries it too.
    ASSERT_TRUE(CTextThinking::SetWatch(70, 0));
    watch.SearchWatchedByTag(G("预算").c_str());
    EXPECT_EQ(Shown(watch.ResultLines()),
              (std::vector<std::string>{"1:[" + G("预算") + "]", "2:20110116", "0:" + G("丙")}));
    // A percent sign is plain text, not a wildcard.
    watch.SearchWatchedByTag("%");
    // Only 71's tag contains "%", so the search does not match every tag.
    EXPECT_EQ(Shown(watch.ResultLines()), (std::vector<std::string>{"1:[%]", "2:20110114", "0:" + G("乙")}));
    watch.SearchWatchedByTag("");
    EXPECT_EQ(watch.ResultLines().front().text.str(), "[...]");
    // Header, date, 71, date, 72: five lines once 70 is unwatched.
    EXPECT_EQ(watch.ResultLines().size(), 5u);
}

TEST_F(Panes, OutlinesFollowTheirFirstLinesLevelAndStopAtAJump)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<int, std::string>> lines;
    };
    // Levels count from the first line's tabs. A line two levels deeper than its predecessor ends
    // the outline, and lines after it are dropped. A line shallower than the top is level 0, and
    // text after the last line break is not a line.
    const Case cases[] = {
        {"plain", "a\r\n\tb\r\n\t\tc\r\n\td\r\n", {{0, "a"}, {1, "b"}, {2, "c"}, {1, "d"}}},
        {"a jump two levels deeper stops", "a\r\n\t\tb\r\nc\r\n", {{0, "a"}}},
        {"two tabs as the top level", "\t\ta\r\n\t\t\tb\r\n\t\tc\r\n", {{0, "a"}, {1, "b"}, {0, "c"}}},
        {"a line above the top level counts as top", "\ta\r\nb\r\n\t\tc\r\n", {{0, "a"}, {0, "b"}, {1, "c"}}},
        {"the last piece is not a line", "a\r\nb", {{0, "a"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, std::string>> got;
        for (const CTextOutline::Line& line : CTextOutline::ParseOutline(c.text))
            got.emplace_back(line.level, line.text.str());
        EXPECT_EQ(got, c.lines) << c.name;
    }
    // A very deep outline (its text grows with the square of the depth): cut at the deepest
    // level shown.
    std::string deep;
    // Line i has i tabs, so 2500 lines hold about 3.1 million tabs; these end with "\n" alone,
    // which also ends a line.
    for (int i = 0; i < 2500; ++i)
        deep += std::string(static_cast<size_t>(i), '\t') + "n\n";
    const auto lines = CTextOutline::ParseOutline(deep.c_str());
    EXPECT_EQ(lines.size(), static_cast<size_t>(CTextOutline::kMaxDepth));
    EXPECT_EQ(lines.back().level, CTextOutline::kMaxDepth - 1);
}

TEST_F(Panes, TheOutlinePaneLoadsTheLibraryInAnyOrderAndShowsAMapsOutline)
{
    // Row 5's parent 20 has a larger sid, so the child comes before its parent in both insertion
    // and id order. Row 30's parent 99 does not exist, and it is absent from the tree below.
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist, stag) values (20, 1, 'newer', 0, 0, ''), "
                    "(5, 20, 'older', 0, 0, ''), (6, 5, ?, 9, 0, ?), (30, 99, 'orphan', 9, 0, '')",
                    {G("项目"), G("项目\r\n\t设计\r\n\t\t界面\r\n\t测试")}));
    std::string deep;
    for (int i = 0; i < 1500; ++i)
        deep += std::string(static_cast<size_t>(i), '\t') + "n\r\n";
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist, stag) values (7, 5, 'deep', 9, 0, ?)", {deep}));
    ASSERT_TRUE(outline.Create(&host, CRect(0, 0, 260, 480), 9));
    CTreeCtrl& tree = outline.LibraryTree();
    std::vector<std::string> names;
    auto walk = [&](auto& self, HTREEITEM item, int depth) -> void {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            names.push_back(std::to_string(depth) + ":" + tree.GetItemText(item).str());
            self(self, tree.GetChildItem(item), depth + 1);
        }
    };
    walk(walk, tree.GetRootItem(), 0);
    // Rows whose parent is 1 hang under the level-1 node, and the two maps sit at depth 4 under
    // "older".
    EXPECT_EQ(names, (std::vector<std::string>{"0:" + G("所有"), "1:" + G("未分类"), "2:newer", "3:older",
                                               "4:" + G("项目"), "4:deep"}));

    // Folders and maps carry their pictures.
    auto image = [](CTreeCtrl& t, HTREEITEM item) {
        int normal = -1, selected = -1;
        t.GetItemImage(item, normal, selected);
        return normal;
    };
    ASSERT_NE(tree.GetImageList(TVSIL_NORMAL), nullptr);
    // Two pictures: folders use 0 and maps use 1, as checked on "older" and its first child.
    EXPECT_EQ(ImageList_GetImageCount(tree.GetImageList(TVSIL_NORMAL)), 2);
    HTREEITEM older = tree.GetChildItem(tree.GetChildItem(tree.GetChildItem(tree.GetRootItem())));
    ASSERT_EQ(tree.GetItemText(older).str(), "older");
    EXPECT_EQ(image(tree, older), 0);
    EXPECT_EQ(image(tree, tree.GetChildItem(older)), 1);

    // lParam is the map's sid. The deep map has 1500 levels, but the first-child chain stops at
    // kMaxDepth.
    outline.SendMessage(WM_TREE_SELECTED, 0, 7);
    int depth = 0;
    for (HTREEITEM item = outline.OutlineTree().GetRootItem(); item; item = outline.OutlineTree().GetChildItem(item))
        ++depth;
    EXPECT_EQ(depth, CTextOutline::kMaxDepth);

    outline.SendMessage(WM_TREE_SELECTED, 0, 6);
    CTreeCtrl& lines = outline.OutlineTree();
    HTREEITEM top = lines.GetRootItem();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(lines.GetItemText(top).str(), G("项目"));
    HTREEITEM design = lines.GetChildItem(top);
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(lines.GetItemText(lines.GetChildItem(design)).str(), G("界面"));
    EXPECT_EQ(lines.GetItemText(lines.GetNextSiblingItem(design)).str(), G("测试"));
    ASSERT_NE(lines.GetImageList(TVSIL_NORMAL), nullptr);
    // Outline lines use picture 2 of the outline tree's own image list.
    EXPECT_EQ(image(lines, design), 2);
    lines.Expand(design, TVE_EXPAND);
    Shot(outline, "outline-pane.png");
}

// A click on a map in the library tree shows its outline; the tree's right-click menu "刷新 ..."
// reads both trees again, which is how maps saved since the start appear.
TEST_F(Panes, TheOutlinePanesLibraryTreeIsClickedAndRefreshedThroughItsMenu)
{
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist, stag) values (6, 1, ?, 9, 0, ?)",
                    {G("项目"), G("项目\r\n\t设计")}));
    ASSERT_TRUE(outline.Create(&host, CRect(0, 0, 260, 480), 9));
    backend.RunUntilIdle();
    CTreeCtrlDrag2& tree = outline.LibraryTree();
    HTREEITEM map = tree.FindItemByData(tree.GetRootItem(), 6);
    ASSERT_NE(map, nullptr);
    const auto middle = [&](HTREEITEM item) {
        CRect r;
        tree.GetItemRect(item, &r, TRUE);
        // Four pixels inside the label puts the point on the text rather than on the button or
        // indent.
        return POINT{r.left + 4, (r.top + r.bottom) / 2};
    };
    backend.Click(tree.GetSafeHwnd(), middle(map));
    backend.RunUntilIdle();
    ASSERT_NE(outline.OutlineTree().GetRootItem(), nullptr);
    EXPECT_EQ(outline.OutlineTree().GetItemText(outline.OutlineTree().GetRootItem()).str(), G("项目"));

    // A map saved after the pane was filled shows once the menu's refresh is chosen.
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist, stag) values (8, 1, 'later', 9, 0, '')"));
    // The new row is not in the tree until the pane reads the store again.
    EXPECT_EQ(tree.FindItemByData(tree.GetRootItem(), 8), nullptr);
    std::vector<std::string> entries;
    // When the menu loop starts, the hook reads the entries of the topmost open menu, then presses
    // Down and Enter to choose the first one.
    modal::SetEnterHook([&](HWND menu) {
        const std::vector<HMENU> open = menus::OpenMenus();
        for (int i = 0; !open.empty() && i < ::GetMenuItemCount(open.back()); ++i) {
            char text[64] = {};
            ::GetMenuString(open.back(), static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            entries.emplace_back(text);
        }
        mfctest::PlaySteps(menu, {[this](HWND) { backend.PressKey(VK_DOWN); },
                                  [this](HWND) { backend.PressKey(VK_RETURN); }});
    });
    backend.MouseDown(tree.GetSafeHwnd(), middle(map), window::input::Button::Right);
    backend.RunUntilIdle();
    modal::SetEnterHook(nullptr);
    EXPECT_EQ(entries, (std::vector<std::string>{G("刷新 ...")}));
    EXPECT_NE(tree.FindItemByData(tree.GetRootItem(), 8), nullptr);
    // The refresh also clears the outline tree, so no map's outline is shown afterwards.
    EXPECT_EQ(outline.OutlineTree().GetRootItem(), nullptr);
    Shot(outline, "outline-pane-refreshed.png");
}

} // namespace
