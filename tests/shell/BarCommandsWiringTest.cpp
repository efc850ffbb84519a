// The map frame's commands and the main frame's requests that reach the left bar, in the
// program as it runs: the real main frame with its docked bars over a store in the test's
// folder. Each case checks the store's rows and what the panes show: the watch list, the
// sticky-note tree, the favourites, the tag searches typed on the result lists' header lines,
// the maps of a day double-clicked on the calendar page, items deleted from the library leaving
// the date pane and the watch list, and the library pane's splitter.
#include "ShellTestSupport.h"

#include "controls/CCalendarCtrl.h"
#include "mapdoc/CMapDocument.h"
#include "pages/CChildView3.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "pages/CChildFrame3.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarLeft.h"
#include "store/Database.h"
#include "store/Query.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

using namespace shelltest;
using namespace shell;

namespace {

using Lines = std::vector<std::string>;

// What a result list shows, one text per line: "[...]" headers, "@yyyymmdd" date lines and
// map names followed by "#sid".
Lines Shown(const std::vector<TagResultLine>& lines)
{
    Lines out;
    for (const TagResultLine& line : lines) {
        if (line.kind == TagResultLine::Map)
            out.push_back(U(line.text) + "#" + std::to_string(line.sid));
        else if (line.kind == TagResultLine::Date)
            out.push_back("@" + U(line.text));
        else
            out.push_back(U(line.text));
    }
    return out;
}

// A local time of 2026, as the store keeps it.
std::int64_t LocalTime(int month, int day, int hour)
{
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

} // namespace

class BarCommandsWiring : public ShellTest {
protected:
    void StartProgram()
    {
        ASSERT_TRUE(Start());
        ASSERT_NE(Frame().DockedBars(), nullptr);
        ASSERT_NE(Frame().DockedBars()->Navigation(), nullptr);
        // The requests go to the bars the program installed.
        ASSERT_EQ(&Frame().Bars(), static_cast<SideBarHost*>(Frame().DockedBars()));
    }
    // The calendar page opened from the view menu, showing `day` selected; null (with a
    // failure) when it did not open.
    CChildView3* OpenCalendarOn(const COleDateTime& day)
    {
        Command(ID_SHOW_CALENDAR);
        auto* page = dynamic_cast<CChildFrame3*>(Frame().FindFrameBySid(kCalendarPageId));
        EXPECT_NE(page, nullptr);
        if (!page || !page->m_view.Calendar()) {
            ADD_FAILURE() << "no calendar";
            return nullptr;
        }
        page->m_view.Calendar()->GoTo(day, true);
        Settle();
        return &page->m_view;
    }
    // Ends the program and starts it again over the same store.
    void Restart()
    {
        Frame().DestroyWindow();
        Settle();
        app->ExitInstance();
        app = std::make_unique<CBRELLIXApp>();
        app->m_commandLine = "brellix";
        StartProgram();
    }
    CMyBarLeft& Navigation() { return *Frame().DockedBars()->Navigation(); }
    MapChildFrame* Map() { return Frame().ActiveMapFrame(); }
    CMapDocument& Doc() { return Map()->Document(); }
    CTreeNode* Add(CTreeNode* parent, const char* utf8)
    {
        CTreeNode* n = Doc().AppendChild(parent, G(utf8), 0, true, false);
        Doc().CommitChange(0);
        return n;
    }
    // A new map saved into the store; its id.
    int NewSavedMap()
    {
        Command(ID_FILE_NEW);
        EXPECT_NE(Map(), nullptr);
        if (!Map())
            return 0;
        Command(ID_ITEM_SAVE);
        return std::atoi(Map()->IdText().GetString());
    }
    void ShowPage(int page, const char* shot)
    {
        Navigation().SelectPage(page);
        ::RedrawWindow(Frame().m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Settle();
        EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / shot).string()));
    }
    // Types `utf8` on a result list's header line as a user does: a double click on the line
    // opens its editor, Enter ends it.
    void TypeOnHeader(CXListBox& list, const std::string& utf8)
    {
        CRect line;
        ASSERT_NE(list.GetItemRect(0, &line), LB_ERR);
        const CPoint p = line.CenterPoint();
        backend.Click(list.m_hWnd, p);
        backend.Click(list.m_hWnd, p);
        Settle();
        ASSERT_EQ(list.EditedLine(), 0);
        backend.TypeText(utf8);
        backend.PressKey(VK_RETURN);
        Settle();
    }
};

TEST_F(BarCommandsWiring, TheWatchCommandsFlagTheMapAndTheWatchListShowsItAfterARestart)
{
    StartProgram();
    const int id = NewSavedMap();
    ASSERT_GT(id, 0);
    CTextThinking& watch = Navigation().WatchList();
    EXPECT_EQ(Shown(watch.ResultLines()), Lines{"[...]"});

    Command(ID_MAP_WATCH);
    EXPECT_EQ(Count("select sconcern from sinfo where sid = " + std::to_string(id)), 1);
    const Lines watched = Shown(watch.ResultLines());
    ASSERT_EQ(watched.size(), 3u);  // header, the day's date line, the map
    EXPECT_EQ(watched[2], "中心主题#" + std::to_string(id));
    ShowPage(CMyBarLeft::kWatchList, "watch-list-after-watch.png");

    Command(ID_MAP_UNWATCH);
    EXPECT_EQ(Count("select sconcern from sinfo where sid = " + std::to_string(id)), 0);
    EXPECT_EQ(Shown(watch.ResultLines()), Lines{"[...]"});

    // Watched again, the program ends and starts again: the pane lists the map from the store.
    Command(ID_MAP_WATCH);
    Restart();
    const Lines afterRestart = Shown(Navigation().WatchList().ResultLines());
    ASSERT_EQ(afterRestart.size(), 3u);
    EXPECT_EQ(afterRestart[2], "中心主题#" + std::to_string(id));
}

TEST_F(BarCommandsWiring, TurningAMapIntoAStickyNoteStoresItsFirstLevelTitlesOnce)
{
    StartProgram();
    Command(ID_FILE_NEW);
    ASSERT_NE(Map(), nullptr);
    Doc().RightRoot->Title.Text = Doc().LeftRoot->Title.Text = G("周末'计划");
    CTreeNode* shop = Add(Doc().RightRoot, "买菜");
    Add(shop, "deeper, not taken");
    Add(Doc().RightRoot, "it's cleaning");
    Add(Doc().LeftRoot, "读书");

    Command(ID_MAP_TO_STICKY_NOTE);
    const int note = Count("select sid from snote where sname = '周末''计划'");
    ASSERT_GT(note, 0);
    EXPECT_EQ(Count("select stype from snote where sid = " + std::to_string(note)), 0);
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i)
        lines.push_back(Text("select stext from sitem where sid = " + std::to_string(note) +
                             " order by scid limit 1 offset " + std::to_string(i)));
    EXPECT_EQ(lines, (Lines{"买菜", "it's cleaning", "读书"}));
    // The counter keeps the last id given.
    EXPECT_EQ(Count("select max(qid) from qsid"), Count("select max(scid) from sitem"));
    // The notes pane lists the new note under its current notes.
    CTextNote& pane = Navigation().Notes();
    bool listed = false;
    for (HTREEITEM item = pane.Tree().GetChildItem(pane.CurrentGroup()); item; item = pane.Tree().GetNextSiblingItem(item))
        listed = listed || U(pane.Tree().GetItemText(item)) == "周末'计划";
    EXPECT_TRUE(listed);
    ShowPage(CMyBarLeft::kStickyNotes, "notes-pane-after-map-note.png");

    // A current note of that name exists: a second command adds nothing.
    const int notes = Count("select count(*) from snote");
    const int items = Count("select count(*) from sitem");
    Command(ID_MAP_TO_STICKY_NOTE);
    EXPECT_EQ(Count("select count(*) from snote"), notes);
    EXPECT_EQ(Count("select count(*) from sitem"), items);
}

TEST_F(BarCommandsWiring, FavouriteCommandsStoreTheNodesChildrenAsAGroup)
{
    StartProgram();
    Command(ID_FILE_NEW);
    ASSERT_NE(Map(), nullptr);
    CTreeNode* meeting = Add(Doc().RightRoot, "会议");
    Add(meeting, "议程");
    Add(meeting, "材料");
    CTreeNode* leaf = Add(Doc().RightRoot, "leaf");

    struct Step {
        const char* name;
        const char* addChild;  // a child added to the node before the command, or null
        UINT command;
        Lines stored;          // the group's entries in the store, in order
    };
    const Step steps[] = {
        {"the adding form makes the group", nullptr, ID_MAP_FAVOURITES_ADD, {"议程", "材料"}},
        {"adding again appends the titles", "it's new", ID_MAP_FAVOURITES_ADD,
         {"议程", "材料", "议程", "材料", "it's new"}},
        {"the replacing form keeps only the current titles", nullptr, ID_MAP_FAVOURITES_REPLACE,
         {"议程", "材料", "it's new"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.addChild)
            Add(meeting, step.addChild);
        Map()->View().Canvas().SelectNode(meeting);
        Command(step.command);
        EXPECT_EQ(Count("select count(*) from fnode"), 1);
        const int group = Count("select sid from fnode where sname = '会议'");
        ASSERT_GT(group, 0);
        Lines stored;
        const int entries = Count("select count(*) from cnode where sid = " + std::to_string(group));
        for (int i = 0; i < entries; ++i)
            stored.push_back(Text("select scname from cnode where sid = " + std::to_string(group) +
                                  " order by scid limit 1 offset " + std::to_string(i)));
        EXPECT_EQ(stored, step.stored);
        // The favourites page is shown with the group and its entries.
        EXPECT_EQ(Navigation().SelectedPage(), CMyBarLeft::kFavourites);
        CWndDirectUI& list = Navigation().Favourites();
        const int shownGroup = list.FindGroupIdByTitle(G("会议"));
        ASSERT_GE(shownGroup, 0);
        EXPECT_EQ(static_cast<size_t>(list.FindGroup(shownGroup)->ItemCount()), step.stored.size());
    }
    ShowPage(CMyBarLeft::kFavourites, "favourites-after-map-commands.png");

    // A node without children has nothing to keep.
    Map()->View().Canvas().SelectNode(leaf);
    Command(ID_MAP_FAVOURITES_ADD);
    EXPECT_EQ(Count("select count(*) from fnode"), 1);
}

TEST_F(BarCommandsWiring, TagSearchesTypedOnTheHeaderLinesReachTheirPanes)
{
    const std::string watched = std::to_string(LocalTime(3, 7, 9));
    const std::string later = std::to_string(LocalTime(3, 8, 10));
    const std::string last = std::to_string(LocalTime(3, 8, 11));
    PrepareStore({"insert into sinfo(sid, spid, sdate, sname, stag, stree, slist, sconcern) values "
                  "(40, 1, " + watched + ", 'plan', 'work home', 9, 0, 1), "
                  "(41, 1, " + later + ", 'trip', 'home', 9, 0, 0), "
                  "(42, 1, " + last + ", 'it''s', 'it''s home', 9, 0, 1)"});
    StartProgram();
    CTextDataBase& library = *Frame().DockedBars()->Library();
    // The program made the library list's header line; a search is typed on it.
    EXPECT_EQ(Shown(library.ResultLines()), Lines{"[...]"});

    struct Case {
        const char* name;
        bool watchList;
        const char* typed;
        Lines shown;
    };
    const Case cases[] = {
        {"the library finds every map with the tag", false, "home",
         {"[home]", "@20260307", "plan#40", "@20260308", "trip#41", "@20260308", "it's#42"}},
        {"a quote is taken as typed", false, "'", {"[']", "@20260308", "it's#42"}},
        {"the watch list finds only the watched maps", true, "home",
         {"[home]", "@20260307", "plan#40", "@20260308", "it's#42"}},
        {"a tag no watched map carries", true, "trip", {"[trip]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultLinesPane* pane = c.watchList ? static_cast<ResultLinesPane*>(&Navigation().WatchList()) : nullptr;
        Navigation().SelectPage(c.watchList ? CMyBarLeft::kWatchList : CMyBarLeft::kLibraryTree);
        Settle();
        TypeOnHeader(pane ? pane->ResultList() : library.ResultList(), c.typed);
        EXPECT_EQ(Shown(pane ? pane->ResultLines() : library.ResultLines()), c.shown);
    }
    ShowPage(CMyBarLeft::kWatchList, "watch-list-tag-search.png");
}

TEST_F(BarCommandsWiring, ADayDoubleClickedOnTheCalendarPageListsItsMapsInTheDatePane)
{
    // Two maps stored today and one the day before.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    today.tm_hour = 12;
    today.tm_min = 0;
    today.tm_sec = 0;
    today.tm_isdst = -1;
    const std::int64_t noon = std::mktime(&today);
    PrepareStore({"insert into sinfo(sid, spid, sdate, sname, stree, slist, sconcern) values "
                  "(60, 1, " + std::to_string(noon) + ", 'noon', 9, 0, 0), "
                  "(61, 1, " + std::to_string(noon + 3600) + ", 'one', 9, 0, 0), "
                  "(62, 1, " + std::to_string(noon - 86400) + ", 'yesterday', 9, 0, 0)"});
    StartProgram();
    CChildView3* view = OpenCalendarOn(COleDateTime::GetCurrentTime());
    ASSERT_NE(view, nullptr);
    CCalendarCtrl* calendar = view->Calendar();
    // The cell of today, double-clicked.
    int cell = -1;
    for (int i = 0; i < 42 && cell < 0; ++i) {
        const COleDateTime& day = calendar->Cell(i).date;
        if (day.GetYear() == today.tm_year + 1900 && day.GetMonth() == today.tm_mon + 1 && day.GetDay() == today.tm_mday)
            cell = i;
    }
    ASSERT_GE(cell, 0);
    CRect rect;
    ASSERT_TRUE(calendar->GetCellRect(cell / 7, cell % 7, rect));
    backend.Click(calendar->m_hWnd, rect.CenterPoint());
    backend.Click(calendar->m_hWnd, rect.CenterPoint());
    Settle();
    // The left bar shows the date pane with that day's maps, each after its date line.
    EXPECT_EQ(Navigation().SelectedPage(), CMyBarLeft::kDates);
    char date[16];
    std::strftime(date, sizeof date, "@%Y%m%d", &today);
    EXPECT_EQ(Shown(Navigation().Dates().ResultLines()), (Lines{date, "noon#60", date, "one#61"}));
    ShowPage(CMyBarLeft::kDates, "date-pane-from-calendar-page.png");
}

// An item deleted from the library tree leaves the date pane and the watch list with its date
// line. One deleted behind the panes' back, double-clicked there, is said to be gone: nothing
// opens in its place (a new map there would be saved as a new item), and every pane lets it go.
TEST_F(BarCommandsWiring, ItemsDeletedFromTheLibraryLeaveTheDatePaneAndTheWatchList)
{
    const std::int64_t noon = LocalTime(3, 18, 12);
    const std::string document = std::to_string(kFirstDocumentId + 5);
    const auto at = [&](int minutes) { return std::to_string(noon + minutes * 60); };
    PrepareStore({"insert into sinfo(sid, spid, sdate, sname, sxml, stag, stree, slist, sconcern) values "
                  "(70, 1, " + at(0) + ", 'keep', '', '', 9, 0, 1), "
                  "(71, 1, " + at(1) + ", 'tree', '', '', 9, 0, 1), "
                  "(72, 1, " + at(2) + ", 'behind', '', '', 9, 0, 1), "
                  "(" + document + ", 1, " + at(3) + ", 'doc', '', '{\\rtf1 x}', 9, 1, 1)"});
    StartProgram();
    Frame().Bars().ListMapsByDate(noon - 12 * 3600, noon + 12 * 3600 - 1);
    CTextCalendar& dates = Navigation().Dates();
    CTextThinking& watched = Navigation().WatchList();
    const std::string day = "@20260318";
    ASSERT_EQ(Shown(dates.ResultLines()),
              (Lines{day, "keep#70", day, "tree#71", day, "behind#72", day, "doc#" + document}));
    ASSERT_EQ(Shown(watched.ResultLines()), (Lines{"[...]", day, "keep#70", "tree#71", "behind#72", "doc#" + document}));

    // Deleted with the library tree.
    CTextDataBase& library = *Frame().DockedBars()->Library();
    ASSERT_NE(library.FindItemBySid(71), nullptr);
    library.Tree().SelectItem(library.FindItemBySid(71));
    library.Tree().SetFocus();
    Settle();
    backend.PressKey(VK_DELETE);
    Settle();
    ASSERT_EQ(Count("select count(*) from sinfo where sid = 71"), 0);
    EXPECT_EQ(Shown(dates.ResultLines()), (Lines{day, "keep#70", day, "behind#72", day, "doc#" + document}));
    EXPECT_EQ(Shown(watched.ResultLines()), (Lines{"[...]", day, "keep#70", "behind#72", "doc#" + document}));

    // Deleted behind the panes, then opened from them: a map from the date pane, the document
    // from the watch list.
    const auto doubleClick = [&](ResultLinesPane& pane, const std::string& shown) {
        const Lines lines = Shown(pane.ResultLines());
        const auto found = std::find(lines.begin(), lines.end(), shown);
        ASSERT_NE(found, lines.end()) << shown;
        CXListBox& list = pane.ResultList();
        const int index = static_cast<int>(found - lines.begin());
        list.SetTopIndex(index);
        Settle();
        CRect line;
        ASSERT_NE(list.GetItemRect(index, &line), LB_ERR);
        backend.Click(list.m_hWnd, line.CenterPoint());
        backend.Click(list.m_hWnd, line.CenterPoint());
        Settle();
    };
    struct Gone {
        int page;
        ResultLinesPane* pane;
        std::string sql;
        std::string line;
        Lines datesAfter;
        Lines watchedAfter;
        const char* shot;
    };
    const Gone gone[] = {
        {CMyBarLeft::kDates, &dates, "delete from sinfo where sid = 72", "behind#72",
         Lines{day, "keep#70", day, "doc#" + document}, Lines{"[...]", day, "keep#70", "doc#" + document},
         "date-pane-item-gone.png"},
        {CMyBarLeft::kWatchList, &watched, "delete from sinfo where sid = " + document, "doc#" + document,
         Lines{day, "keep#70"}, Lines{"[...]", day, "keep#70"}, "watch-list-item-gone.png"},
    };
    for (const Gone& each : gone) {
        SCOPED_TRACE(each.line);
        Navigation().SelectPage(each.page);
        Settle();
        {
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(q.execute(each.sql.c_str()));
        }
        const size_t boxesBefore = boxes.shown.size();
        doubleClick(*each.pane, each.line);
        ASSERT_EQ(boxes.shown.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.shown.back().text, "这一项已从库中删除, 无法打开.");
        EXPECT_EQ(Frame().MDIGetActive(), nullptr);
        EXPECT_EQ(Shown(dates.ResultLines()), each.datesAfter);
        EXPECT_EQ(Shown(watched.ResultLines()), each.watchedAfter);
        ShowPage(each.page, each.shot);
    }
    // No item was made in place of the gone ones.
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);
    EXPECT_TRUE(TabTexts().empty());
}

TEST_F(BarCommandsWiring, AMapMadeOnTheCalendarPageIsStoredAndShownInTheLibraryTree)
{
    StartProgram();
    CChildView3* view = OpenCalendarOn(COleDateTime(2026, 3, 10, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    CDWordArray days;
    ASSERT_GE(view->Calendar()->GetSelectedDates(days), 1);
    const int next = Count("select zid from zsid");

    ASSERT_TRUE(view->CreateMapOnSelectedDay(G("月度总结")));
    Settle();
    // One row under "未分类" dated on the day, with the id the counter gave.
    EXPECT_EQ(Count("select count(*) from sinfo where sid = " + std::to_string(next) +
                    " and spid = 1 and stree = 9 and sdate = " + std::to_string(days[0])),
              1);
    EXPECT_EQ(Text("select sname from sinfo where sid = " + std::to_string(next)), "月度总结");
    EXPECT_EQ(Count("select zid from zsid"), next + 1);
    // The library tree shows it under that folder.
    CTextDataBase& library = *Frame().DockedBars()->Library();
    HTREEITEM item = library.FindItemBySid(next);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(library.Tree().GetItemText(item), G("月度总结"));
    EXPECT_EQ(library.Tree().GetParentItem(item), library.FindItemBySid(1));
}

TEST_F(BarCommandsWiring, TheLibraryPaneIsSplitByADivider)
{
    StartProgram();
    Navigation().SelectPage(CMyBarLeft::kLibraryTree);
    Settle();
    CTextDataBase& library = *Frame().DockedBars()->Library();
    SplitterCtrl& splitter = library.Splitter();
    ASSERT_TRUE(splitter.GetSafeHwnd());
    EXPECT_EQ(splitter.GetDlgCtrlID(), 150);
    EXPECT_EQ(::GetParent(library.Tree().m_hWnd), splitter.m_hWnd);
    EXPECT_EQ(::GetParent(library.ResultList().m_hWnd), splitter.m_hWnd);
    auto bounds = [](CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    };
    const CRect tree = bounds(library.Tree());
    const CRect list = bounds(library.ResultList());
    const CRect whole = bounds(splitter);
    // Tree above, list below, about half each.
    EXPECT_LT(tree.bottom, list.top);
    EXPECT_NEAR(tree.Height(), list.Height(), 8);
    EXPECT_GT(tree.Height(), whole.Height() / 3);
    // The divider between them is dragged 60 pixels down: the tree grows, the list shrinks.
    const CRect d = splitter.GetRowDividerRect(0);
    const CPoint divider((d.left + d.right) / 2, (d.top + d.bottom) / 2);
    backend.MouseMove(splitter.m_hWnd, divider);
    Settle();
    backend.MouseDown(splitter.m_hWnd, divider);
    Settle();
    backend.MouseMove(splitter.m_hWnd, CPoint(divider.x, divider.y + 30));
    Settle();
    backend.MouseMove(splitter.m_hWnd, CPoint(divider.x, divider.y + 60));
    Settle();
    backend.MouseUp(splitter.m_hWnd, CPoint(divider.x, divider.y + 60));
    Settle();
    EXPECT_NEAR(bounds(library.Tree()).Height(), tree.Height() + 60, 2);
    EXPECT_NEAR(bounds(library.ResultList()).Height(), list.Height() - 60, 2);
    ShowPage(CMyBarLeft::kLibraryTree, "library-pane-split.png");
}

// A bar the user left floating floats at the same place after the program is closed and
// started again, with its title in its caption; docked back by a double click on that
// caption, it starts docked.
TEST_F(BarCommandsWiring, AFloatingBarFloatsWhereItWasLeftAfterARestart)
{
    StartProgram();
    const auto close = [this] {
        Frame().SendMessage(WM_CLOSE);
        Settle();
        app->ExitInstance();
        app = std::make_unique<CBRELLIXApp>();
        app->m_commandLine = "brellix";
        StartProgram();
    };
    CSizingControlBarG& left = Frame().DockedBars()->LeftBar();
    Frame().FloatControlBar(&left, CPoint(300, 200));
    Settle();
    ASSERT_TRUE(left.IsFloating());
    RECT before{};
    ::GetWindowRect(::GetAncestor(left.m_hWnd, GA_ROOT), &before);
    close();
    CSizingControlBarG& again = Frame().DockedBars()->LeftBar();
    ASSERT_TRUE(again.IsFloating());
    HWND mini = ::GetAncestor(again.m_hWnd, GA_ROOT);
    RECT after{};
    ::GetWindowRect(mini, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_TRUE(::IsWindowVisible(mini));
    char title[64] = {};
    ::GetWindowText(mini, title, sizeof title);
    EXPECT_EQ(U(CString(title)), "导航栏");
    EXPECT_EQ(::GetWindow(mini, GW_OWNER), Frame().m_hWnd);
    backend.Click(mini, POINT{30, 8});
    backend.Click(mini, POINT{30, 8});
    Settle();
    EXPECT_FALSE(again.IsFloating());
    close();
    EXPECT_FALSE(Frame().DockedBars()->LeftBar().IsFloating());
}
