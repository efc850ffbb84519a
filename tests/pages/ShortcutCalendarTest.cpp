// The shortcut keys page (its fixed text, read-only, the edit menu's rules) and the calendar
// page (maps by day, new maps on the first selected day, removing a day's maps by row id) on a
// real store.
#include "ToolPagesTestSupport.h"

#include "pages/CChildFrame2.h"
#include "pages/CChildFrame3.h"
#include "pages/DayLists.h"
#include "pages/PageLibrary.h"
#include "sidebars/CTextDataBase.h"
#include "platform/base/GlobalMemory.h"
#include "platform/controls/Menus.h"
#include "platform/controls/RichEdit.h"
#include "platform/mfc/CMenu.h"

#include <sstream>

using namespace pagestest;
using namespace pages;

namespace {

// Splits text at every CR LF pair, so "a\r\nb" gives {"a", "b"} and "a\r\n" gives {"a", ""}; text
// with no CR LF comes back as one line, and a lone LF stays inside its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        // Skips both characters of the pair so the next search starts just after it.
        start = end + 2;
    }
}

// ---- the shortcut keys page ---------------------------------------------------------------------

class ShortcutPage : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Each shortcut test opens a fresh CChildFrame2 child, with its tab, through the fixture's
        // Open and keeps the view it embeds; if creation fails, ASSERT_NE ends SetUp before `view`
        // is set.
        frame = Open<CChildFrame2>(RUNTIME_CLASS(CChildFrame2));
        ASSERT_NE(frame, nullptr);
        view = &frame->m_view;
    }
    void TearDown() override
    {
        // Clears any menu or dialog hook a test left behind before the base TearDown destroys the
        // main frame, so no hook that captures this test's locals stays installed.
        modal::SetEnterHook(nullptr);
        PagesTest::TearDown();
    }
    // Reads what the rich edit shows now, turned from GBK into UTF-8 so it can be compared with
    // the UTF-8 literals.
    std::string Text()
    {
        CString text;
        view->Edit().GetWindowText(text);
        return U(text);
    }
    CChildFrame2* frame = nullptr;
    CChildView2* view = nullptr;
};

TEST_F(ShortcutPage, TheTextListsBothKeyTablesLinedUpWithTabs)
{
    // The count adds up to 57 lines, indexes 0 to 56, so lines[56] is the last one; the tab counts
    // differ per entry so the key column lines up.
    const std::string text = U(CChildView2::ShortcutText());
    const std::vector<std::string> lines = Lines(text);
    // An empty line, three sections of heading, empty line and entries, 31 map keys and 15 note keys.
    ASSERT_EQ(lines.size(), 1u + 2 + 31 + 3 + 15 + 3 + 1 + 1);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " 一、导图快捷键");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], " 插入子节点\t\t\tinsert");
    EXPECT_EQ(lines[5], " 插入下平行节点\t\tEnter");
    EXPECT_EQ(lines[6], " 插入上平行节点\t\tshift + Enter ");
    EXPECT_EQ(lines[13], " 粘贴\t\t\t\tCtrl + V ");
    EXPECT_EQ(lines[28], " 放弃编辑\t\t\tEsc  ");
    EXPECT_EQ(lines[33], " 内置符号插入\t\t\tCtrl + 数字插入 ");
    EXPECT_EQ(lines[34], " ");
    EXPECT_EQ(lines[35], "二、贴纸快捷键");
    EXPECT_EQ(lines[36], "");
    EXPECT_EQ(lines[37], " 新增贴纸\t\t\tinsert");
    EXPECT_EQ(lines[51], " 段落切换到贴纸\t\tshift + TAB ");
    EXPECT_EQ(lines[52], " ");
    EXPECT_EQ(lines[53], "三、更多信息");
    EXPECT_EQ(lines[54], "");
    EXPECT_EQ(lines[56], " ");  // the last line, with no line break after it
    // The last three bytes are CR LF and one space, which shows that the final line has no line
    // break after it.
    EXPECT_EQ(text.substr(text.size() - 3), "\r\n ");

    // The page shows exactly that text (the rich edit keeps CR LF as its own paragraph mark).
    std::string shown = Text();
    // Dropping every LF from both sides makes the check hold whether or not the edit reports the
    // LF of each paragraph mark.
    std::string expected;
    for (char c : text)
        if (c != '\n') expected += c;
    std::erase(shown, '\n');
    EXPECT_EQ(shown, expected);
}

TEST_F(ShortcutPage, TheTextCannotBeChangedAndTheMenuOffersOnlyCopyAndSelectAll)
{
    CAutoRichEditCtrl& edit = view->Edit();
    // The read-only style is checked first; typing, Delete and Backspace must then leave the text
    // exactly as it was.
    EXPECT_NE(edit.GetStyle() & ES_READONLY, 0u);
    const std::string before = Text();
    edit.SetFocus();
    backend.TypeText("改");
    backend.PressKey(VK_DELETE);
    backend.PressKey(VK_BACK);
    backend.RunUntilIdle();
    EXPECT_EQ(Text(), before);

    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    // The clipboard was emptied just before, so the read after the picks can only see text that
    // the menu's copy put there.
    struct Case {
        const char* name;
        long from, to;
        bool copy, selectAll;
    };
    // Each case gives a selection and which of the six commands must be enabled; SetSel(0, -1)
    // selects everything, so select-all is expected grayed, and a bare caret grays copy.
    const Case cases[] = {
        {"caret only", 3, 3, false, true},
        {"a few characters", 3, 8, true, true},
        {"everything", 0, -1, true, false},
    };
    const UINT ids[] = {EM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, CChildView2::kSelectAll};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit.SetSel(c.from, c.to);
        CMenu menu;
        view->BuildContextMenu(menu);
        // Six commands and two separators; the count is checked before the states so a missing
        // entry fails plainly.
        ASSERT_EQ(::GetMenuItemCount(menu.GetSafeHmenu()), 8);  // six items, two separators
        for (UINT id : ids) {
            const bool grayed = (::GetMenuState(menu.GetSafeHmenu(), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
            // Only copy and select-all can be enabled, each as its case says; undo, cut, paste and
            // clear are expected grayed in every case, and `<< id` names the failing command.
            const bool enabled = (id == WM_COPY && c.copy) || (id == CChildView2::kSelectAll && c.selectAll);
            EXPECT_EQ(!grayed, enabled) << id;
        }
    }

    // A right click opens the menu; 全选 selects the whole text, 复制 puts the selection on the clipboard.
    struct Pick {
        int position;
        long from, to;
    };
    for (const Pick& pick : {Pick{7, 2, 2}, Pick{3, 1, 6}}) {
        edit.SetSel(pick.from, pick.to);
        int items = 0;
        // Runs once the popup goes modal: it counts the items of the innermost open menu, then
        // clicks the centre of item pick.position, while `pick` is still alive in this iteration.
        modal::SetEnterHook([&](HWND popup) {
            items = ::GetMenuItemCount(menus::OpenMenus().back());
            const RECT r = menus::PopupItemRect(pick.position);
            backend.Click(popup, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
        // A right click at (40, 40) in the edit opens the menu; RunUntilIdle lets the hook's click
        // be handled before the hook is cleared.
        backend.Click(edit.m_hWnd, POINT{40, 40}, window::input::Button::Right);
        backend.RunUntilIdle();
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(items, 8);
    }
    // The second pick set the selection to 1..6 itself, so the copy must have left that selection
    // unchanged.
    long start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 6);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    auto data = static_cast<HGLOBAL>(::GetClipboardData(CF_TEXT));
    ASSERT_NE(data, nullptr);
    // CF_TEXT data is a NUL-terminated byte string, copied out before the handle is unlocked;
    // position 0 is the paragraph mark of the empty first line, so 1..6 covers the five characters
    // " 一、导图".
    const std::string copied(static_cast<const char*>(::GlobalLock(data)));
    ::GlobalUnlock(data);
    ::CloseClipboard();
    EXPECT_EQ(codepage::GbkToUtf8(copied), " 一、导图");
    EXPECT_EQ(Text(), before);

    // Choosing 全选 from the menu selects everything.
    view->SendMessage(WM_COMMAND, CChildView2::kSelectAll, 0);
    // The command sent straight to the view selects from 0 to CharacterCount, the whole text.
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, view->CharacterCount());
}

TEST_F(ShortcutPage, Screenshot)
{
    // A larger frame, then a repaint of every child with erase, so the PNG shows the fully drawn
    // page; the test passes only if the file could be written.
    main->MoveWindow(0, 0, 760, 560);
    backend.RunUntilIdle();
    ::RedrawWindow(main->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    backend.RunUntilIdle();
    EXPECT_TRUE(headless::SaveWindowPng(main->m_hWnd, (OutFolder("shortcut-shot") / "ShortcutPage.png").string()));
}

// ---- the calendar page --------------------------------------------------------------------------

// The library as the page sees it: what it was asked, the new maps stored by the library pane
// (without its window) as the program stores them.
class RecordingLibrary : public PageLibrary {
public:
    std::vector<int> selected;
    std::vector<int> deleted;
    std::vector<std::string> added;
    // Records the UTF-8 name, then stores the map through the real library pane so the row lands
    // in the store; the fourth argument is not used, and the pane's result is returned.
    int AddMapItem(const CString& name, const CString& tag, const CString& xml, int, std::int64_t date) override
    {
        added.push_back(U(name));
        return pane.AddMapItem(name, tag, xml, date);
    }
    void SelectMap(int sid) override { selected.push_back(sid); }
    void MapDeleted(int sid) override { deleted.push_back(sid); }

private:
    CTextDataBase pane;
};

class CalendarPage : public ToolPagesTest {
protected:
    // The recording library is installed after the base SetUp and removed before the base
    // TearDown, in reverse order.
    void SetUp() override
    {
        ToolPagesTest::SetUp();
        InstallPageLibrary(&library);
    }
    void TearDown() override
    {
        InstallPageLibrary(nullptr);
        ToolPagesTest::TearDown();
    }
    void OpenPage()
    {
        // Tests add their rows before calling this, so the page's first load already sees them.
        frame = Open<CChildFrame3>(RUNTIME_CLASS(CChildFrame3));
        ASSERT_NE(frame, nullptr);
        view = &frame->m_view;
        calendar = view->Calendar();
        ASSERT_NE(calendar, nullptr);
    }
    // The cell showing day `day` of March 2026.
    int CellOf(int day)
    {
        // Searches all 42 cells, six weeks of seven days; on a miss it records a failure and
        // returns 0, so the caller goes on with the first cell.
        for (int i = 0; i < 42; ++i) {
            if (CCalendarCtrl::DateToTime64(calendar->Cell(i).date) == March(day))
                return i;
        }
        ADD_FAILURE() << "March " << day << " is not shown";
        return 0;
    }
    std::vector<std::string> Entries(int day)
    {
        const CalendarDayCell& cell = calendar->Cell(CellOf(day));
        std::vector<std::string> names;
        for (INT_PTR i = 0; i < cell.entries.GetSize(); ++i)
            names.push_back(U(cell.entries[i]));
        return names;
    }
    POINT CentreOf(int day)
    {
        const int index = CellOf(day);
        CRect r;
        // Cell index to row and column, e.g. cell 9 is row 1, column 2.
        EXPECT_TRUE(calendar->GetCellRect(index / 7, index % 7, r));
        return r.CenterPoint();
    }
    // Selects March `first` .. `last` with the mouse.
    void SelectDays(int first, int last)
    {
        // Press on the first day, drag to the last, release there, so the selection covers both
        // ends like a real mouse selection.
        backend.MouseDown(calendar->m_hWnd, CentreOf(first));
        backend.MouseMove(calendar->m_hWnd, CentreOf(last));
        backend.MouseUp(calendar->m_hWnd, CentreOf(last));
        backend.RunUntilIdle();
    }
    // A click on the "新建" button: on its drop part picks menu item `menuItem`, elsewhere types
    // `name` into the name dialog and ends it with `finish`.
    void ClickNew(const std::string& name, UINT finish = VK_RETURN)
    {
        // The name dialog gets `name` typed unless it is empty, then `finish`: Return accepts and
        // Escape cancels; (20, 10) lies on the button's main part and (92, 10) on its drop part.
        modal::SetEnterHook([&](HWND) {
            if (!name.empty())
                backend.TypeText(name);
            backend.PressKey(finish);
        });
        backend.Click(view->Button().m_hWnd, POINT{20, 10});
        backend.RunUntilIdle();
        modal::SetEnterHook(nullptr);
    }
    void ClickDropPart(int menuItem)
    {
        modal::SetEnterHook([&](HWND popup) {
            // Clicks the centre of item `menuItem` of the popup that just opened.
            const RECT r = menus::PopupItemRect(menuItem);
            backend.Click(popup, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
        backend.Click(view->Button().m_hWnd, POINT{92, 10});
        backend.RunUntilIdle();
        modal::SetEnterHook(nullptr);
    }

    RecordingLibrary library;
    CChildFrame3* frame = nullptr;
    CChildView3* view = nullptr;
    CCalendarCtrl* calendar = nullptr;
};

TEST_F(CalendarPage, ShowsThisMonthWithEachMapOnItsDayInStoreOrder)
{
    // 10:00 and 15:00 on 5 March share one cell, listed in store order; sid 14 has stree 0 and sid
    // 15 falls before 1 March, so neither is listed.
    Add({.sid = 10, .name = "周会", .date = March(5) + 10 * 3600});
    Add({.sid = 11, .name = "预算'审核", .date = March(5) + 15 * 3600});
    Add({.sid = 12, .name = "旅行", .date = March(20) + 60});
    Add({.sid = 13, .name = "四月计划", .date = March(41)});            // 10 April, still shown
    Add({.sid = 14, .name = "文件夹", .date = March(5), .stree = 0});  // folders are not dated items
    Add({.sid = 15, .name = "二月", .date = March(-10)});              // before the first shown day
    OpenPage();

    // 1 March 2026 is a Sunday and cell 0, so the 42 cells run to 11 April and the title names
    // March and April.
    EXPECT_EQ(U(view->Title()), " 三月, 2026 - 四月, 2026");
    EXPECT_EQ(CCalendarCtrl::DateToTime64(calendar->Cell(0).date), March(1));
    EXPECT_EQ(Entries(5), (std::vector<std::string>{"周会", "预算'审核"}));
    EXPECT_EQ(Entries(20), (std::vector<std::string>{"旅行"}));
    EXPECT_EQ(Entries(41), (std::vector<std::string>{"四月计划"}));
    EXPECT_TRUE(Entries(6).empty());
    EXPECT_EQ(DayLists::Program().DayCount(), 4u);
    Shot(main->m_hWnd, "CalendarPage");
}

TEST_F(CalendarPage, NewPutsOneMapOnTheFirstSelectedDayAndKeepsItsNameAsData)
{
    OpenPage();
    // Three days are selected, yet the one new map goes only on 10 March, with sdate at that day's
    // start and stree 9.
    SelectDays(10, 12);
    CDWordArray days;
    ASSERT_EQ(calendar->GetSelectedDates(days), 3);

    ClickNew("月度总结");
    EXPECT_EQ(library.added, (std::vector<std::string>{"月度总结"}));
    EXPECT_EQ(Count("select count(*) from sinfo where sname = ?", {codepage::Utf8ToGbk("月度总结")}), 1);
    EXPECT_EQ(Count("select sdate from sinfo where sname = ?", {codepage::Utf8ToGbk("月度总结")}), March(10));
    EXPECT_EQ(Count("select stree from sinfo where sname = ?", {codepage::Utf8ToGbk("月度总结")}), 9);
    EXPECT_EQ(Entries(10), (std::vector<std::string>{"月度总结"}));
    EXPECT_TRUE(Entries(11).empty());

    // An empty name and a cancelled dialog create nothing.
    const int rows = Count("select count(*) from sinfo");
    ClickNew("");
    ClickNew("不要", VK_ESCAPE);
    EXPECT_EQ(Count("select count(*) from sinfo"), rows);
    EXPECT_EQ(library.added.size(), 1u);

    // Names that look like SQL stay names.
    const char* names[] = {"'); drop table sinfo; --", "50%_折扣", "O'Brien \"计划\""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Each awkward name is created, then read back through a bound parameter; getting exactly
        // that name back shows quotes, % and _ were stored as text, and 10 March now lists four
        // maps.
        EXPECT_TRUE(view->CreateMapOnSelectedDay(CString(codepage::Utf8ToGbk(name).c_str())));
        EXPECT_EQ(Column("select sname from sinfo where sname = ?", {codepage::Utf8ToGbk(name)}),
                  (std::vector<std::string>{name}));
    }
    EXPECT_EQ(Count("select count(*) from sinfo"), rows + 3);
    EXPECT_EQ(Entries(10).size(), 4u);
    Shot(main->m_hWnd, "CalendarPageNew");
}

TEST_F(CalendarPage, DeleteRemovesExactlyTheListedMapsOfTheSelectedDays)
{
    // Only sids 20 and 23 are listed on 7 March; the folder 21 and the 25 March document 22 share
    // the name, so removal by row id must keep them.
    Add({.sid = 20, .name = "同名", .date = March(7) + 3600});
    Add({.sid = 21, .name = "同名", .date = March(7), .stree = 0});             // a folder of that name
    Add({.sid = 22, .name = "同名", .date = March(25), .slist = 1});           // a document on another day
    Add({.sid = 23, .name = "x' or '1'='1", .date = March(7) + 7200});
    Add({.sid = 24, .name = "留下", .date = March(8)});
    OpenPage();
    EXPECT_EQ(Entries(7), (std::vector<std::string>{"同名", "x' or '1'='1"}));

    SelectDays(7, 7);
    ClickDropPart(1);  // 删除
    EXPECT_EQ(Column("select sid from sinfo where sid >= 20 order by sid"),
              (std::vector<std::string>{"21", "22", "24"}));
    // The library is asked to select, then told of the deletion of, each listed map in list order.
    EXPECT_EQ(library.selected, (std::vector<int>{20, 23}));
    EXPECT_EQ(library.deleted, (std::vector<int>{20, 23}));
    EXPECT_TRUE(Entries(7).empty());
    EXPECT_EQ(Entries(25), (std::vector<std::string>{"同名"}));

    // A day without entries: nothing happens.
    SelectDays(9, 9);
    // 9 March lists nothing, so the three remaining rows from sid 20 on stay.
    ClickDropPart(1);
    EXPECT_EQ(Count("select count(*) from sinfo where sid >= 20"), 3);

    // 今天 goes back to this month after scrolling away.
    calendar->GoTo(COleDateTime(2026, 6, 1, 0, 0, 0), false);
    EXPECT_EQ(U(view->Title()), " 五月, 2026 - 七月, 2026");
    ClickDropPart(0);
    EXPECT_EQ(U(view->Title()), " 三月, 2026 - 四月, 2026");
}

TEST_F(CalendarPage, ReloadingAfterAMapWasRemovedElsewhereEmptiesItsDay)
{
    Add({.sid = 30, .name = "项目", .date = March(18)});
    OpenPage();
    EXPECT_EQ(Entries(18), (std::vector<std::string>{"项目"}));
    {
        // The row is deleted over its own connection, closed at the brace before the page reloads,
        // so only LoadDatedItems can bring the change in.
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("delete from sinfo where sid = ?", {30}));
    }
    view->LoadDatedItems();
    EXPECT_TRUE(Entries(18).empty());
}

TEST(CalendarTitle, NamesTheMonthsAndYearsOfTheFirstAndLastShownDays)
{
    struct Case {
        COleDateTime first, last;
        const char* title;
    };
    const Case cases[] = {
        {COleDateTime(2010, 11, 28, 0, 0, 0), COleDateTime(2011, 1, 8, 0, 0, 0), " 十一月, 2010 - 一月, 2011"},
        {COleDateTime(2026, 2, 1, 0, 0, 0), COleDateTime(2026, 3, 14, 0, 0, 0), " 二月, 2026 - 三月, 2026"},
        {COleDateTime(2026, 12, 1, 0, 0, 0), COleDateTime(2027, 1, 11, 0, 0, 0), " 十二月, 2026 - 一月, 2027"},
    };
    // Month and year are written for each end separately, so a range across New Year names both
    // years.
    for (const Case& c : cases)
        EXPECT_EQ(U(CChildView3::TitleFor(c.first, c.last)), c.title);
}

} // namespace
