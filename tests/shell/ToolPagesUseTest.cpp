// The tool pages and the table's printing as a user meets them in the running program: what the
// screen shows after each step is what a fresh paint of the whole window shows (no heading,
// row number or title left behind until another tab is shown), a small table prints on one page
// and a large one prints all its used cells, the saved-search list speaks as the template list
// does, and a password is never shown while it is typed.
#include "ShellTestSupport.h"

#include "docking/CSizingControlBarG.h"
#include "grid/CUGGrid.h"
#include "grid/CUGPrinter.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTopHdg.h"
#include "pages/CChildFrame4.h"
#include "pages/CChildFrame5.h"
#include "pages/CChildFrame7.h"
#include "pages/CChildFrame8.h"
#include "pages/CChildFrame9.h"
#include "pages/PageIds.h"
#include "platform/controls/ControlStyles.h"
#include "platform/controls/Menus.h"
#include "platform/shell/Printing.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarLeft.h"
#include "store/Database.h"
#include "store/Query.h"

#include <string>

using namespace shelltest;
using namespace shell;

namespace {

class ToolPagesUse : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    }

    template <class Page>
    Page* Open(UINT command, int id)
    {
        Command(command);
        return dynamic_cast<Page*>(Frame().FindFrameBySid(id));
    }

    static RECT ScreenRect(HWND hwnd)
    {
        RECT r{};
        ::GetWindowRect(hwnd, &r);
        return r;
    }

    // The screen over `area` as it is now, saved as `name` for a person to look at.
    std::string Look(const RECT& area, const std::string& name)
    {
        Settle();
        const std::filesystem::path path = OutFolder() / name;
        EXPECT_TRUE(backend.SaveScreenPng(path.string(), &area));
        return ReadBytes(path);
    }

    // The same area once the whole main window has been drawn afresh.
    std::string FreshLook(const RECT& area, const std::string& name)
    {
        ::RedrawWindow(Frame().m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return Look(area, name);
    }

    // Pixels of a screen rectangle dark enough to be text.
    int DarkPixels(const RECT& area)
    {
        Settle();
        int dark = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const COLORREF c = backend.ScreenPixel(POINT{x, y});
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110)
                    ++dark;
            }
        return dark;
    }

    // The row headings of a grid (and its column headings, when they have texts) show their
    // texts on the screen.
    void ExpectHeadingsDrawn(CUGCtrl& grid, bool columnTexts)
    {
        EXPECT_GT(DarkPixels(ScreenRect(grid.GetSideHdgWnd()->m_hWnd)), 20) << "row headings";
        if (columnTexts) {
            EXPECT_GT(DarkPixels(ScreenRect(grid.GetTopHdgWnd()->m_hWnd)), 20) << "column headings";
        }
    }

    // Chooses entry `position` of the menu a click on the drop part of `button` shows.
    void ChooseFromDropPart(FooButton& button, int position)
    {
        modal::SetEnterHook([&](HWND popup) {
            const RECT r = menus::PopupItemRect(position);
            backend.Click(popup, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
        CRect client;
        button.GetClientRect(&client);
        const POINT at{client.right - FooButton::kDropPartWidth / 2, client.Height() / 2};
        backend.AdvanceClock(1000);
        backend.MouseDown(button.m_hWnd, at);
        backend.MouseUp(button.m_hWnd, at);
        Settle();
        modal::SetEnterHook(nullptr);
    }

    CMyBarLeft& Navigation() { return *Frame().DockedBars()->Navigation(); }
};

// Marked maps for the summary's list.
std::vector<std::string> MarkedMaps()
{
    std::vector<std::string> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back("insert into sinfo(sid, spid, sdate, sname, stree, slist, sconcern, scolor, sstate) values (" +
                       std::to_string(100 + i) + ", 1, 0, 'map" + std::to_string(i) + "', 9, 0, 1, " +
                       std::to_string(i % 4) + ", 2)");
    return rows;
}

} // namespace

// ---- drawing after a step -------------------------------------------------------------------------

TEST_F(ToolPagesUse, TheSummaryOpenedFromAMapTabDrawsItsHeadingsAndRowNumbers)
{
    PrepareStore(MarkedMaps());
    ASSERT_TRUE(Start());
    // A map with its property and bottom bars shown, which the page hides as it opens.
    Frame().m_rightBarShown = 1;
    Frame().m_bottomBarShown = 1;
    ASSERT_NE(NewMap(), nullptr);
    Settle();
    auto* summary = Open<CChildFrame4>(ID_SHOW_SUMMARY, kSummaryPageId);
    ASSERT_NE(summary, nullptr);
    CCellTypeDemoGrid3& grid = summary->m_view.Grid();
    ExpectHeadingsDrawn(grid, true);
    const RECT area = ScreenRect(grid.m_hWnd);
    const std::string shown = Look(area, "summary-from-map.png");
    EXPECT_TRUE(shown == FreshLook(area, "summary-redrawn.png")) << "the screen differs from a fresh paint";
}

TEST_F(ToolPagesUse, TheRecentPagesTitleNamesTheChosenCountAtOnce)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    auto* recent = Open<CChildFrame9>(ID_SHOW_RECENT, kRecentPageId);
    ASSERT_NE(recent, nullptr);
    CChildView9& view = recent->m_view;
    RECT band = ScreenRect(view.m_hWnd);
    band.bottom = band.top + 30;
    const std::string before = Look(band, "recent-10.png");
    ChooseFromDropPart(view.Button(), 1);  // "20"
    EXPECT_EQ(U(view.Title()), " 最近 20 个文件");
    const std::string chosen = Look(band, "recent-20.png");
    EXPECT_FALSE(chosen == before);
    EXPECT_TRUE(chosen == FreshLook(band, "recent-20-redrawn.png")) << "the screen differs from a fresh paint";
}

TEST_F(ToolPagesUse, TheLocatePageDrawsItsRowHeadingsAfterASavedSearchAndAResizedLeftBar)
{
    PrepareStore({"insert into slook(sid, sname, sdesc) values (7, '本周', '状态')",
                  "insert into scond(sid, srow, scol, svalue) values (7, 3, 3, '计划')"});
    ASSERT_TRUE(Start());
    // The saved-search list says 描述 as the template list beside it does.
    CTextNode& searches = Navigation().SavedQueries();
    ASSERT_EQ(searches.RowCount(), 1);
    CString line;
    searches.List().GetText(0, line);
    EXPECT_EQ(U(line), "名称:本周\n描述:状态");

    Navigation().SelectPage(CMyBarLeft::kSavedQueries);
    Settle();
    searches.List().SetTopIndex(0);
    CRect row;
    searches.List().GetItemRect(0, &row);
    const POINT at{row.left + 40, row.top + 3};
    for (int i = 0; i < 2; ++i) {
        backend.MouseDown(searches.List().GetSafeHwnd(), at);
        backend.MouseUp(searches.List().GetSafeHwnd(), at);
    }
    Settle();
    auto* locate = dynamic_cast<CChildFrame5*>(Frame().FindFrameBySid(kLocatePageId));
    ASSERT_NE(locate, nullptr);
    CCellTypeDemoGrid& grid = locate->m_view.m_grid;
    EXPECT_EQ(U(CString(grid.QuickGetText(3, 3))), "计划");
    ExpectHeadingsDrawn(grid, false);
    const RECT area = ScreenRect(grid.m_hWnd);
    const std::string shown = Look(area, "locate-saved-search.png");
    EXPECT_TRUE(shown == FreshLook(area, "locate-redrawn.png")) << "the screen differs from a fresh paint";

    // The left bar's inside edge dragged 80 pixels to the right: the page narrows, and its grid
    // is drawn whole again.
    CSizingControlBarG& bar = Frame().DockedBars()->LeftBar();
    const RECT before = ScreenRect(bar.m_hWnd);
    POINT edge{before.right - 2, (before.top + before.bottom) / 2};
    ASSERT_EQ(::SendMessage(bar.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTRIGHT);
    ::ScreenToClient(bar.m_hWnd, &edge);
    backend.MouseMove(bar.m_hWnd, edge);
    backend.MouseDown(bar.m_hWnd, edge);
    Settle();
    for (int step = 1; step <= 4; ++step) {
        backend.MouseMove(bar.m_hWnd, POINT{edge.x + 20 * step, edge.y});
        Settle();
    }
    backend.MouseUp(bar.m_hWnd, POINT{edge.x + 80, edge.y});
    Settle();
    EXPECT_EQ(ScreenRect(bar.m_hWnd).right, before.right + 80);
    ExpectHeadingsDrawn(grid, false);
    const RECT narrower = ScreenRect(grid.m_hWnd);
    EXPECT_EQ(narrower.left, area.left + 80);
    const std::string resized = Look(narrower, "locate-left-bar-resized.png");
    EXPECT_TRUE(resized == FreshLook(narrower, "locate-resized-redrawn.png")) << "the screen differs from a fresh paint";
}

// ---- printing a table ---------------------------------------------------------------------------

namespace {

// A4 at 100 dpi: 606 x 933 screen pixels between the 25 mm margins, eight 75-pixel columns
// across and 46 rows of 20 down.
PrintDialogAnswer SmallA4()
{
    PrintDialogAnswer answer;
    answer.caps.dpi = 100;
    answer.caps.pageWidth = 827;
    answer.caps.pageHeight = 1169;
    return answer;
}

bool PageHasColour(const PrintedPage& page, COLORREF colour)
{
    const gdi::Surface& image = *page.image;
    const std::uint32_t wanted = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if ((image.Pixel(x, y) & 0xFFFFFF) == wanted)
                return true;
    return false;
}

} // namespace

TEST_F(ToolPagesUse, ASmallTablePrintsOnOnePageWithItsColoursAlsoWhenReopened)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    Command(ID_NEW_TABLE);
    auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(table, nullptr);
    const int id = Frame().GetChildFrameId(table);
    MyCug& grid = table->m_view.Grid();
    for (long row = 0; row < 7; ++row)
        for (int col = 0; col < 3; ++col)
            grid.QuickSetText(col, row, (std::string(1, static_cast<char>('a' + col)) + std::to_string(row)).c_str());
    grid.SelectRange(0, 0, 2, 0);
    Command(pages::ID_TABLE_YELLOW);
    grid.ClearSelection();
    int startCol = -1, endCol = -1;
    long startRow = -1, endRow = -1;
    ASSERT_TRUE(grid.GetUsedRange(&startCol, &startRow, &endCol, &endRow));
    EXPECT_EQ((std::vector<long>{startCol, startRow, endCol, endRow}), (std::vector<long>{0, 0, 2, 6}));

    ResetPrintRecorder();
    SetRecorderAnswer(SmallA4());
    Command(pages::ID_DOC_PRINT);
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    ASSERT_EQ(RecordedPrintJobs()[0].pages.size(), 1u);
    EXPECT_TRUE(PageHasColour(RecordedPrintJobs()[0].pages[0], MyCug::kLightYellowBack));

    // Saved, closed and opened again from the library: still the same one page.
    Command(ID_ITEM_SAVE);
    table->DestroyWindow();
    Settle();
    Frame().OpenOrActivateItem(id);
    Settle();
    auto* reopened = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->m_view.Grid().GetUsedRange(&startCol, &startRow, &endCol, &endRow));
    EXPECT_EQ((std::vector<long>{startCol, startRow, endCol, endRow}), (std::vector<long>{0, 0, 2, 6}));
    Command(pages::ID_DOC_PRINT);
    ASSERT_EQ(RecordedPrintJobs().size(), 2u);
    ASSERT_EQ(RecordedPrintJobs()[1].pages.size(), 1u);
    EXPECT_TRUE(PageHasColour(RecordedPrintJobs()[1].pages[0], MyCug::kLightYellowBack));
}

TEST_F(ToolPagesUse, ATableLargerThanAPagePrintsAllItsUsedCells)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    Command(ID_NEW_TABLE);
    auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    grid.SetNumberRows(120);
    // Used from B2 to L100: two pages across (eight columns fit), three down.
    grid.QuickSetText(1, 1, "first");
    grid.QuickSetText(11, 99, "last");
    grid.QuickSetText(5, 50, "middle");

    ResetPrintRecorder();
    SetRecorderAnswer(SmallA4());
    Command(pages::ID_DOC_PRINT);
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    const CUGPrinter& printer = *grid.GetPrinter();
    EXPECT_EQ(printer.GetColPages(), 2);
    EXPECT_EQ(printer.GetRowPages(), 3);
    EXPECT_EQ(RecordedPrintJobs()[0].pages.size(), 6u);
    int firstCol = 1000, lastCol = -1;
    long firstRow = 1000, lastRow = -1;
    for (const CUGPrintPage& page : printer.Pages()) {
        firstCol = std::min(firstCol, page.startCol);
        lastCol = std::max(lastCol, page.endCol);
        firstRow = std::min(firstRow, page.startRow);
        lastRow = std::max(lastRow, page.endRow);
    }
    EXPECT_EQ((std::vector<long>{firstCol, firstRow, lastCol, lastRow}), (std::vector<long>{1, 1, 11, 99}));
}

// ---- the options page's passwords -------------------------------------------------------------------

TEST_F(ToolPagesUse, APasswordIsShownAsStarsWhileItIsTypedAndStarsLeftAloneKeepIt)
{
    PrepareStore({"update ainit set cloudpassword = 'kept-secret'"});
    ASSERT_TRUE(Start());
    auto* options = Open<CChildFrame8>(ID_SHOW_OPTIONS, kOptionsPageId);
    ASSERT_NE(options, nullptr);
    MyCug2& grid = options->m_view.m_grid;
    // What the screen shows while `utf8` is being typed into the cell of `param`.
    const auto typing = [&](long param, const std::string& utf8) {
        grid.GotoCell(MyCug2::kValueCol, MyCug2::RowOf(param));
        ::SetFocus(grid.GetGridWnd()->m_hWnd);
        Settle();
        backend.TypeText(utf8);
        Settle();
        const bool masked = param != MyCug2::kMapFont;
        CUGEditBase& editor = masked ? grid.OwnEditor() : *grid.GetEditCtrl();
        EXPECT_TRUE(editor.m_hWnd && editor.IsWindowVisible());
        EXPECT_EQ(editor.GetPasswordChar(), masked ? '*' : '\0');
        CString typed;
        editor.GetWindowText(typed);
        EXPECT_EQ(U(typed), utf8);
        const std::string shown = Look(ScreenRect(editor.m_hWnd), "password-" + std::to_string(param) + "-" + utf8 + ".png");
        backend.PressKey(VK_ESCAPE);
        Settle();
        return shown;
    };
    for (long param : {MyCug2::kPassword, MyCug2::kPasswordAgain, MyCug2::kCloudPassword}) {
        SCOPED_TRACE(param);
        // Two passwords of six characters look alike: six stars each.
        const std::string first = typing(param, "s3cret");
        EXPECT_TRUE(first == typing(param, "hidden")) << "the typed letters show";
    }
    EXPECT_EQ(Text("select cloudpassword from ainit"), "kept-secret");
    // A text setting is typed in the clear.
    const std::string clear = typing(MyCug2::kMapFont, "s3cret");
    EXPECT_FALSE(clear == typing(MyCug2::kMapFont, "hidden"));

    // The cloud password's stars, edited and left without a change, keep the stored password;
    // a new one typed over them replaces it.
    grid.GotoCell(MyCug2::kValueCol, MyCug2::RowOf(MyCug2::kCloudPassword));
    grid.StartEdit();
    Settle();
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(Text("select cloudpassword from ainit"), "kept-secret");
    EXPECT_EQ(U(CString(grid.QuickGetText(MyCug2::kValueCol, MyCug2::RowOf(MyCug2::kCloudPassword)))), "***********");
    grid.GotoCell(MyCug2::kValueCol, MyCug2::RowOf(MyCug2::kCloudPassword));
    ::SetFocus(grid.GetGridWnd()->m_hWnd);
    Settle();
    backend.TypeText("new-one");
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(Text("select cloudpassword from ainit"), "new-one");
}
