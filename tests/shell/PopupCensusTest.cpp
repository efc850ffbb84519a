// The census of the program's popup and context menus, in the program started on the headless
// back end over a store in a fresh folder. Each menu is opened the way the user opens it (a right
// click, a click on a drop-down part, the tray icon's message), so the entries are the ones the
// program builds. A menu whose choice goes to a window's command handlers has each entry asked of
// the window that receives it (the menu's owner): a number that window's handlers take only as
// part of a range they ignore counts as taken by none. A menu whose code acts on the returned
// choice itself has each entry chosen with a click and the effect read back. A last test keeps
// the census whole: every place in the sources that tracks a popup menu (directly, or through the
// split button or the grid that track one for their owners) is walked here or listed with its
// reason, and a new place fails it until it is.
#include "ShellTestSupport.h"

#include "grid/CUGCnrBtn.h"
#include "grid/CUGGrid.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTopHdg.h"
#include "grid/CUGVScroll.h"
#include "grid/MyCug.h"
#include "imaging/CxImage.h"
#include "mapdoc/CMapDocument.h"
#include "pages/CChildView2.h"
#include "pages/CChildView3.h"
#include "pages/CChildView5.h"
#include "pages/CChildView6.h"
#include "pages/CChildView7.h"
#include "pages/CChildView9.h"
#include "pages/CPageFrame.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/MessageMap.h"
#include "shell/CFloatWnd.h"
#include "tests/platform/ClipboardPicture.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/ShellServices.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarBottom.h"
#include "sidebars/CMyBarLeft.h"
#include "store/Database.h"
#include "store/Query.h"
#include "shell/TrayIds.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace shelltest;
using namespace shell;
namespace fs = std::filesystem;

namespace {

// What a popup showed: the window it reports to and its entries (separators left out).
struct Shown {
    bool opened = false;
    HWND owner = nullptr;
    std::vector<MenuEntry> entries;
};

// Entries that have no effect (or are greyed) by design in the state a census opens them in.
struct LeftEmpty {
    const char* menu;
    UINT id;
    const char* reason;
};

const LeftEmpty kLeftEmpty[] = {
    {"shortcut page", EM_UNDO, "the page is read-only: undo is greyed"},
    {"shortcut page", WM_CUT, "the page is read-only: cut is greyed"},
    {"shortcut page", WM_PASTE, "the page is read-only: paste is greyed"},
    {"shortcut page", WM_CLEAR, "the page is read-only: delete is greyed"},
};

bool ListedEmpty(const std::string& menu, UINT id)
{
    for (const LeftEmpty& left : kLeftEmpty) {
        if (menu == left.menu && id == left.id)
            return true;
    }
    return false;
}

// The rich text of an edit control, as it would be saved.
std::string RichText(HWND edit)
{
    std::string out;
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&out);
    stream.pfnCallback = [](DWORD_PTR cookie, LPBYTE bytes, LONG count, LONG* done) -> DWORD {
        reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
        *done = count;
        return 0;
    };
    ::SendMessage(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    return out;
}

std::string ClipboardText()
{
    std::string text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (auto data = static_cast<HGLOBAL>(::GetClipboardData(CF_TEXT))) {
        if (const char* bytes = static_cast<const char*>(::GlobalLock(data)))
            text = bytes;
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

void PutClipboard(const std::string& text, bool withPicture)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(::GlobalLock(block), text.c_str(), text.size() + 1);
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_TEXT, block);
    if (withPicture)
        ::SetClipboardData(CF_DIB, TwoByTwoDib());
    ::CloseClipboard();
}

class PopupCensus : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        modal::SetEnterHook(nullptr);
        ShellTest::TearDown();
    }

    // Runs `open` (the user's action) and records the popup menu it shows, then dismisses it.
    Shown Open(const std::function<void()>& open)
    {
        Shown shown;
        modal::SetEnterHook([&](HWND) {
            const std::vector<HMENU> menus = menus::OpenMenus();
            if (menus.empty() || shown.opened)
                return;
            shown.opened = true;
            shown.owner = menus::TrackingOwner();
            shown.entries = MenuEntries(menus.back());
            backend.PressKey(VK_ESCAPE);
        });
        open();
        Settle();
        modal::SetEnterHook(nullptr);
        return shown;
    }

    // Runs `open` and chooses entry `id` of the popup with a click on it, as the user does; a
    // dialog the choice opens is answered with `dialogAnswer` (UTF-8) and Enter.
    // Only a menu that reports to `owner` (when given) is chosen from.
    bool Choose(const std::function<void()>& open, UINT id, const char* dialogAnswer = nullptr, HWND owner = nullptr)
    {
        bool clicked = false;
        modal::SetEnterHook([&](HWND) {
            const std::vector<HMENU> menus = menus::OpenMenus();
            if (menus.empty() || clicked)
                return;
            if (owner && menus::TrackingOwner() != owner) {
                backend.PressKey(VK_ESCAPE);
                return;
            }
            clicked = true;
            HMENU menu = menus.back();
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                if (::GetMenuItemID(menu, i) != id)
                    continue;
                const RECT r = menus::PopupItemRect(i);
                const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                backend.MouseDown(menus::TrackingWindow(), at);
                backend.MouseUp(menus::TrackingWindow(), at);
                if (dialogAnswer)
                    AnswerNextDialog(dialogAnswer);
                return;
            }
            backend.PressKey(VK_ESCAPE);
        });
        open();
        Settle();
        modal::SetEnterHook(nullptr);
        return clicked;
    }

    // Whether the window that receives a menu's command has a handler for `id` (asked, not run).
    static bool Taken(HWND owner, UINT id)
    {
        CWnd* target = CWnd::FromHandlePermanent(owner);
        int probe = 0;
        return target && target->OnCmdMsg(id, static_cast<int>(CN_COMMAND), nullptr, &probe) != FALSE;
    }

    // Every entry of a menu whose choice goes to its owner's handlers is taken there.
    void ExpectEveryEntryTaken(const char* name, const Shown& shown, HWND expectedOwner)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(shown.opened) << "the menu did not open";
        EXPECT_EQ(shown.owner, expectedOwner) << "the menu reports to another window";
        EXPECT_FALSE(shown.entries.empty());
        for (const MenuEntry& entry : shown.entries)
            EXPECT_TRUE(Taken(shown.owner, entry.id) || ListedEmpty(name, entry.id))
                << "entry " << entry.id << " \"" << entry.caption << "\" is taken by no handler";
    }

    // Every entry of a menu whose code acts on the choice itself changes what `observe` reads:
    // each is chosen in turn after `prepare` (told the entry about to be chosen, 0 before the
    // menu is first opened). A dialog the entry opens is answered with `dialogAnswer` and Enter.
    std::vector<MenuEntry> ExpectEveryEntryActs(const char* name, HWND owner, const std::function<void(UINT)>& prepare,
                                           const std::function<void()>& open,
                                           const std::function<std::string()>& observe,
                                           const char* dialogAnswer = nullptr)
    {
        SCOPED_TRACE(name);
        prepare(0);
        const Shown shown = Open(open);
        EXPECT_TRUE(shown.opened) << "the menu did not open";
        EXPECT_EQ(shown.owner, owner) << "a menu of another window opened";
        EXPECT_FALSE(shown.entries.empty());
        for (const MenuEntry& entry : shown.entries) {
            if (ListedEmpty(name, entry.id)) {
                EXPECT_TRUE(entry.greyed) << "entry " << entry.id << " is listed as greyed but offered";
                continue;
            }
            EXPECT_FALSE(entry.greyed) << "entry " << entry.id << " \"" << entry.caption << "\" is greyed";
            prepare(entry.id);
            const std::string before = observe();
            EXPECT_TRUE(Choose(open, entry.id, dialogAnswer, owner));
            EXPECT_NE(observe(), before) << "entry " << entry.id << " \"" << entry.caption << "\" does nothing";
        }
        return shown.entries;
    }

    template <class View>
    View& ActiveView()
    {
        auto* frame = dynamic_cast<CPageFrame*>(Frame().MDIGetActive());
        EXPECT_NE(frame, nullptr);
        auto* view = frame ? dynamic_cast<View*>(&frame->View()) : nullptr;
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // A right click; the clock moves on first, so that the next click is not a double click.
    void RightClick(HWND hwnd, POINT at)
    {
        backend.AdvanceClock(1000);
        backend.MouseDown(hwnd, at, window::input::Button::Right);
        backend.MouseUp(hwnd, at, window::input::Button::Right);
    }
};

// ---- menus whose choice goes to a window's handlers ------------------------------------------------

TEST_F(PopupCensus, TheCanvasMenuOffersOnlyCommandsItsViewTakes)
{
    Command(ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    // A child selected, a branch in the copy buffer, text and a picture on the clipboard: the
    // menu shows every entry it has.
    CMapDocument& doc = map->Document();
    CTreeNode* child = doc.AppendChild(doc.RightRoot, G("分支"), 0x800080, true, false);
    map->View().Canvas().SelectNode(child);
    map->View().Canvas().CopyBranch();
    PutClipboard("文字", true);
    const Shown shown = Open([&] { RightClick(map->View().m_hWnd, POINT{40, 40}); });
    EXPECT_EQ(shown.entries.size(), 14u) << "the menu did not show every entry";
    ExpectEveryEntryTaken("map canvas", shown, map->View().m_hWnd);
    // A number inside the range of command numbers kept for the view, but past the menu's last
    // command, is taken by none.
    EXPECT_FALSE(Taken(map->View().m_hWnd, MapCanvas::kLastContextCommand + 1));
    EXPECT_FALSE(Taken(map->View().m_hWnd, 1708));
}

TEST_F(PopupCensus, TheFloatingWindowsMenuOffersOnlyCommandsItTakes)
{
    CFloatWnd& floating = Frame().Services()->FloatWindow();
    ASSERT_TRUE(::IsWindow(floating.m_hWnd));
    const Shown shown = Open([&] { RightClick(floating.m_hWnd, POINT{10, 10}); });
    ExpectEveryEntryTaken("floating window", shown, floating.m_hWnd);
    EXPECT_EQ(shown.entries.size(), 3u);
}

TEST_F(PopupCensus, TheTrayMenuOffersOnlyCommandsTheMainFrameTakes)
{
    const Shown shown = Open([&] {
        Frame().Services()->Tray().SendMessage(WM_TRAY_CALLBACK, kTrayIconId, WM_RBUTTONUP);
    });
    ExpectEveryEntryTaken("tray icon", shown, Frame().m_hWnd);
}

TEST_F(PopupCensus, TheToolbarDropDownOffersOnlyCommandsItsOwnerTakes)
{
    CToolBarCtrl& bar = Frame().ToolBar().GetToolBarCtrl();
    int dropDown = -1;
    for (int i = 0; i < Frame().ToolBar().GetCount() && dropDown < 0; ++i) {
        if (Frame().ToolBar().GetButtonStyle(i) & TBSTYLE_DROPDOWN)
            dropDown = i;
    }
    ASSERT_GE(dropDown, 0) << "the toolbar has no drop-down button";
    RECT r{};
    bar.GetItemRect(dropDown, &r);
    const POINT arrow{r.right - 4, (r.top + r.bottom) / 2};
    const Shown shown = Open([&] {
        backend.MouseDown(bar.m_hWnd, arrow);
        backend.MouseUp(bar.m_hWnd, arrow);
    });
    ExpectEveryEntryTaken("toolbar drop-down", shown, Frame().m_hWnd);
}

// ---- menus whose code acts on the choice ------------------------------------------------------------

TEST_F(PopupCensus, EveryEntryOfTheTableGridsMenuChangesTheCell)
{
    Command(ID_NEW_TABLE);
    MyCug& grid = ActiveView<CChildView7>().Grid();
    CUGGrid* cells = grid.GetGridWnd();
    ASSERT_NE(cells, nullptr);
    const auto prepare = [&](UINT) {
        // The font entries change only a cell with a font of its own (as a loaded workbook's
        // cells have): the cell gets one.
        CUGCell cell;
        grid.GetCell(0, 0, &cell);
        LOGFONT log{};
        log.lfHeight = 20;
        std::strcpy(log.lfFaceName, "Arial");
        cell.SetFont(grid.FindOrCreateFont(log));
        cell.SetText("12345");
        grid.SetCell(0, 0, &cell);
        grid.GotoCell(0, 0);
        Settle();
    };
    const auto open = [&] { RightClick(cells->m_hWnd, POINT{5, 5}); };
    const auto observe = [&] {
        CUGCell cell;
        grid.GetCell(0, 0, &cell);
        LOGFONT font{};
        if (cell.GetFont())
            cell.GetFont()->GetLogFont(&font);
        std::ostringstream out;
        out << font.lfHeight << ' ' << cell.GetTextColor() << ' ' << cell.GetBackColor() << ' ' << cell.GetParam();
        return out.str();
    };
    ExpectEveryEntryActs("table grid", grid.m_hWnd, prepare, open, observe);
}

TEST_F(PopupCensus, EveryEntryOfTheShortcutPagesMenuActsOnItsText)
{
    Command(ID_SHOW_SHORTCUTS);
    CChildView2& view = ActiveView<CChildView2>();
    CRichEditCtrl& edit = view.Edit();
    const auto prepare = [&](UINT) {
        PutClipboard("", false);
        edit.SetSel(0, 4);
        Settle();
    };
    const auto open = [&] { RightClick(edit.m_hWnd, POINT{20, 10}); };
    const auto observe = [&] {
        long start = 0, end = 0;
        edit.GetSel(start, end);
        return std::to_string(start) + "-" + std::to_string(end) + " " + ClipboardText();
    };
    ExpectEveryEntryActs("shortcut page", view.m_hWnd, prepare, open, observe);
}

TEST_F(PopupCensus, EveryEntryOfTheDocumentsStyleMenuChangesTheText)
{
    Command(ID_NEW_DOCUMENT);
    CChildView6& view = ActiveView<CChildView6>();
    CRichEditCtrl& edit = view.Edit();
    edit.SetWindowText(G("一段文字").GetString());
    const auto prepare = [&](UINT) {
        edit.SetSel(0, -1);
        Settle();
    };
    const auto open = [&] { RightClick(edit.m_hWnd, POINT{20, 10}); };
    ExpectEveryEntryActs("document page", view.m_hWnd, prepare, open, [&] { return RichText(edit.m_hWnd); });
}

TEST_F(PopupCensus, TheGridMenusOffTheCellsAndOnTheLocateFormHaveNoEntries)
{
    // The table page's grid fills its menu for the cell area only; for the headings, the corner
    // button and the scroll bars the menu stays empty by design.
    Command(ID_NEW_TABLE);
    MyCug& table = ActiveView<CChildView7>().Grid();
    const struct {
        const char* name;
        CWnd* part;
    } parts[] = {{"column heading", table.GetTopHdgWnd()},
                 {"row heading", table.GetSideHdgWnd()},
                 {"corner button", table.GetCnrBtnWnd()},
                 {"vertical scroll bar", table.GetVScrollWnd()}};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.name);
        ASSERT_NE(part.part, nullptr);
        const Shown shown = Open([&] { RightClick(part.part->m_hWnd, POINT{5, 5}); });
        EXPECT_TRUE(shown.opened);
        EXPECT_EQ(shown.owner, table.m_hWnd);
        EXPECT_TRUE(shown.entries.empty());
    }
    // The locate form switches its grid's menu on and gives it no entries.
    Command(ID_SHOW_LOCATE);
    CChildView5& locate = ActiveView<CChildView5>();
    const Shown shown = Open([&] { RightClick(locate.m_grid.GetGridWnd()->m_hWnd, POINT{5, 5}); });
    EXPECT_TRUE(shown.opened);
    EXPECT_EQ(shown.owner, locate.m_grid.m_hWnd);
    EXPECT_TRUE(shown.entries.empty());
}

// ---- the bars' menus --------------------------------------------------------------------------------

class BarPopupCensus : public PopupCensus {
protected:
    SideBars& Bars() { return *Frame().DockedBars(); }
    CMyBarBottom& Bottom() { return *Bars().BottomContent(); }
    // A new map with a child carrying the node-page mark, selected, and the bottom bar shown on it.
    void ShowBottomBarOnANode()
    {
        Command(ID_FILE_NEW);
        Settle();
        MapChildFrame* map = Frame().ActiveMapFrame();
        ASSERT_NE(map, nullptr);
        CMapDocument& doc = map->Document();
        CTreeNode* node = doc.AppendChild(doc.RightRoot, G("附件"), 0x800080, true, false);
        node->Attachment.Id = 4;
        node->Attachment.Shown = 1;
        map->View().Canvas().SelectNode(node);
        map->View().Canvas().NotifySelectionProperties(0, 0);
        Settle();
        Command(ID_MAP_BOTTOM_BAR);
        Settle();
        ASSERT_TRUE(Bars().BottomBar().IsWindowVisible());
    }
    // A point on the first row's icon, where the user right-clicks the row.
    static POINT RowPoint(CListCtrl& list)
    {
        CRect r;
        list.GetItemRect(0, &r, LVIR_ICON);
        return r.CenterPoint();
    }
    // The texts of a tree's items, depth first.
    static std::string TreeTexts(CTreeCtrl& tree)
    {
        std::string out;
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
            for (; item; item = tree.GetNextSiblingItem(item)) {
                out += U(tree.GetItemText(item)) + "|";
                walk(tree.GetChildItem(item));
            }
        };
        walk(tree.GetRootItem());
        return out;
    }
    void Execute(const std::string& sql)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_TRUE(q.execute(sql.c_str())) << sql;
    }
};

TEST_F(BarPopupCensus, EveryEntryOfTheBottomBarsTextMenuChangesTheText)
{
    ShowBottomBarOnANode();
    CAutoRichEditCtrl& text = Bottom().Text();
    text.SetText(G("节点文字"));
    const auto prepare = [&](UINT) {
        text.SetSel(0, -1);
        Settle();
    };
    const auto open = [&] { RightClick(text.m_hWnd, POINT{20, 10}); };
    ExpectEveryEntryActs("bottom bar text", Bottom().m_hWnd, prepare, open, [&] { return RichText(text.m_hWnd); });
}

TEST_F(BarPopupCensus, TheDeleteEntryOfTheFileListsRemovesTheSelectedRow)
{
    ShowBottomBarOnANode();
    CMyFileDropListCtrl& files = Bottom().Files();
    const auto prepare = [&](UINT) {
        if (files.GetItemCount() == 0) {
            AnswerFileDialog({WriteFile("plan.txt", "plan"), WriteFile("notes.md", "# notes")});
            Command(ID_NODE_IMPORT_FILES);
            Settle();
        }
        Bottom().SelectPage(CMyBarBottom::kFilePage);
        files.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        Settle();
    };
    const auto open = [&] { RightClick(files.m_hWnd, RowPoint(files)); };
    const auto observe = [&] {
        return std::to_string(files.GetItemCount()) + " " + std::to_string(Count("select count(*) from xfile2"));
    };
    ExpectEveryEntryActs("node files", files.m_hWnd, prepare, open, observe);
}

TEST_F(BarPopupCensus, TheDeleteEntryOfThePictureStripRemovesTheSelectedPicture)
{
    ShowBottomBarOnANode();
    CMyFileDropListCtrl& strip = Bottom().Pictures().Strip();
    const auto prepare = [&](UINT) {
        if (strip.GetItemCount() == 0) {
            CxImage picture;
            picture.Create(40, 30, 24, CxImageFormat::Png);
            const fs::path path = folder / "shot.png";
            EXPECT_TRUE(picture.Save(codepage::Utf8ToGbk(path.string()).c_str(), CxImageFormat::Png));
            AnswerFileDialog({path.string()}, 3);
            Command(ID_NODE_IMPORT_PICTURE);
            Settle();
            Bottom().Pictures().FinishLoading();
            Settle();
        }
        Bottom().SelectPage(CMyBarBottom::kPicturePage);
        strip.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        Settle();
    };
    const auto open = [&] { RightClick(strip.m_hWnd, RowPoint(strip)); };
    const auto observe = [&] { return std::to_string(strip.GetItemCount()) + " " + std::to_string(Count("select count(*) from xfile")); };
    ExpectEveryEntryActs("node pictures", strip.m_hWnd, prepare, open, observe);
}

TEST_F(BarPopupCensus, TheRefreshEntryOfTheLibraryTreesShowsRowsAddedBehindThem)
{
    // The left bar shows with a map open.
    Command(ID_FILE_NEW);
    Settle();
    CMyBarLeft& left = *Bars().Navigation();
    Bars().SelectLeftBarPage(CMyBarLeft::kOutline);
    Settle();
    CTreeCtrlDrag2& library = left.Outline().LibraryTree();
    int added = 0;
    const auto prepareLibrary = [&](UINT) {
        // A row the tree has not heard of, under the library's root.
        const std::string root = Text("select sid from sinfo order by spid, sid limit 1");
        ++added;
        Execute("insert into sinfo (sid, spid, sname, stree) values (" + std::to_string(900 + added) + ", " + root +
                ", 'added " + std::to_string(added) + "', 0)");
    };
    ExpectEveryEntryActs("library tree", library.m_hWnd, prepareLibrary, [&] { RightClick(library.m_hWnd, POINT{10, 10}); },
                         [&] { return TreeTexts(library); });

    Bars().SelectLeftBarPage(CMyBarLeft::kStickyNotes);
    Settle();
    CTreeCtrlDrag2& notes = left.Notes().Tree();
    const auto prepareNotes = [&](UINT) {
        ++added;
        Execute("insert into snote (sid, sname, scolor, spercent, stype) values (" + std::to_string(900 + added) +
                ", 'note " + std::to_string(added) + "', 0, 0, 0)");
    };
    ExpectEveryEntryActs("notes tree", notes.m_hWnd, prepareNotes, [&] { RightClick(notes.m_hWnd, POINT{10, 10}); },
                         [&] { return TreeTexts(notes); });
}

// ---- the tool pages' split buttons ------------------------------------------------------------------

// A click on the drop part of a split button, which opens its menu.
void ClickDropPart(headless::HeadlessBackend& backend, FooButton& button)
{
    CRect r;
    button.GetClientRect(&r);
    const POINT at{r.right - FooButton::kDropPartWidth / 2, r.Height() / 2};
    backend.AdvanceClock(1000);
    backend.MouseDown(button.m_hWnd, at);
    backend.MouseUp(button.m_hWnd, at);
}

TEST_F(PopupCensus, EveryEntryOfTheCalendarsButtonMenuActs)
{
    Command(ID_SHOW_CALENDAR);
    CChildView3& view = ActiveView<CChildView3>();
    ASSERT_NE(view.Calendar(), nullptr);
    const auto prepare = [&](UINT) {
        // A day three months away shown and selected, with a map dated on it.
        const COleDateTime now = COleDateTime::GetCurrentTime();
        view.Calendar()->GoTo(COleDateTime(now.GetYear() + (now.GetMonth() > 9 ? 1 : 0), (now.GetMonth() + 2) % 12 + 1,
                                           10, 0, 0, 0),
                              true);
        EXPECT_TRUE(view.CreateMapOnSelectedDay(G("日程")));
        Settle();
    };
    const auto observe = [&] {
        const COleDateTime& shown = view.Calendar()->Current();
        return std::to_string(shown.GetYear()) + "-" + std::to_string(shown.GetMonth()) + " " +
               std::to_string(Count("select count(*) from sinfo"));
    };
    ExpectEveryEntryActs("calendar button", view.m_hWnd, prepare, [&] { ClickDropPart(backend, view.Button()); }, observe);
}

TEST_F(PopupCensus, EveryEntryOfTheLocatePagesButtonMenuActs)
{
    Command(ID_SHOW_LOCATE);
    CChildView5& view = ActiveView<CChildView5>();
    const auto observe = [&] { return std::to_string(Count("select count(*) from slook")); };
    ExpectEveryEntryActs("locate button", view.m_hWnd, [](UINT) {}, [&] { ClickDropPart(backend, view.m_button); }, observe,
                         "保存的定位");
}

TEST_F(PopupCensus, EveryEntryOfTheRecentPagesButtonMenuActs)
{
    Command(ID_SHOW_RECENT);
    CChildView9& view = ActiveView<CChildView9>();
    const auto open = [&] { ClickDropPart(backend, view.Button()); };
    const auto prepare = [&](UINT id) {
        // Another limit first, so that each entry has one to change.
        if (id)
            Choose(open, id == CChildView9::ID_RECENT_FIRST ? CChildView9::ID_RECENT_FIRST + 1
                                                            : CChildView9::ID_RECENT_FIRST);
    };
    ExpectEveryEntryActs("recent button", view.m_hWnd, prepare, open, [&] { return U(view.Title()); });
}

// ---- the census is whole ------------------------------------------------------------------------------

// Every place that tracks a popup menu, with the census tests that walk it or the reason none
// does: the files that call TrackPopupMenu, and the files that call the two controls that
// track one for their owners (the split button's TrackMenu, the grid's StartMenu).
struct PopupSite {
    const char* call;    // the text of the call in the source
    const char* source;  // a file that holds it
    int calls;           // how many times
    std::vector<const char*> tests;
    const char* reason;  // when no test walks it
};

constexpr const char* kTrack = "TrackPopupMenu(";
constexpr const char* kSplitButton = ".TrackMenu(";
constexpr const char* kGridArrow = "->StartMenu(";
constexpr const char* kGridDot = "ctrl.StartMenu(";

const PopupSite kPopupSites[] = {
    {kTrack, "mapview/MapCanvasCommands.cpp", 1, {"TheCanvasMenuOffersOnlyCommandsItsViewTakes"}, nullptr},
    {kTrack, "shell/CFloatWnd.cpp", 1, {"TheFloatingWindowsMenuOffersOnlyCommandsItTakes"}, nullptr},
    {kTrack, "shell/CSystemTray.cpp", 1, {"TheTrayMenuOffersOnlyCommandsTheMainFrameTakes"}, nullptr},
    {kTrack, "docking/CTrueColorToolBar.cpp", 1, {"TheToolbarDropDownOffersOnlyCommandsItsOwnerTakes"}, nullptr},
    {kTrack, "grid/CUGCtrlClipboard.cpp", 1, {"EveryEntryOfTheTableGridsMenuChangesTheCell"}, nullptr},
    {kTrack, "pages/CChildView2.cpp", 1, {"EveryEntryOfTheShortcutPagesMenuActsOnItsText"}, nullptr},
    {kTrack, "pages/CChildView6.cpp", 1, {"EveryEntryOfTheDocumentsStyleMenuChangesTheText"}, nullptr},
    {kTrack, "sidebars/CMyBarBottom.cpp", 1, {"EveryEntryOfTheBottomBarsTextMenuChangesTheText"}, nullptr},
    {kTrack, "sidebars/CMyFileDropListCtrl.cpp", 1,
     {"TheDeleteEntryOfTheFileListsRemovesTheSelectedRow", "TheDeleteEntryOfThePictureStripRemovesTheSelectedPicture"},
     nullptr},
    {kTrack, "sidebars/CTreeCtrlDrag2.cpp", 1, {"TheRefreshEntryOfTheLibraryTreesShowsRowsAddedBehindThem"}, nullptr},
    {kTrack, "controls/FooButton.cpp", 1,
     {"EveryEntryOfTheCalendarsButtonMenuActs", "EveryEntryOfTheLocatePagesButtonMenuActs",
      "EveryEntryOfTheRecentPagesButtonMenuActs"},
     nullptr},
    {kTrack, "controls/CXListBox.cpp", 1, {}, "no window of the program gives a list of result lines a context menu"},
    {kTrack, "controls/CButtonST.cpp", 1, {}, "no window of the program gives a bitmap button a drop-down menu"},
    {kSplitButton, "pages/CChildView3.cpp", 1, {"EveryEntryOfTheCalendarsButtonMenuActs"}, nullptr},
    {kSplitButton, "pages/CChildView5.cpp", 1, {"EveryEntryOfTheLocatePagesButtonMenuActs"}, nullptr},
    {kSplitButton, "pages/CChildView9.cpp", 1, {"EveryEntryOfTheRecentPagesButtonMenuActs"}, nullptr},
    {kGridArrow, "grid/CUGGrid.cpp", 1,
     {"EveryEntryOfTheTableGridsMenuChangesTheCell", "TheGridMenusOffTheCellsAndOnTheLocateFormHaveNoEntries"},
     nullptr},
    {kGridArrow, "grid/CUGCnrBtn.cpp", 1, {"TheGridMenusOffTheCellsAndOnTheLocateFormHaveNoEntries"}, nullptr},
    {kGridDot, "grid/HeadingWalk.h", 1, {"TheGridMenusOffTheCellsAndOnTheLocateFormHaveNoEntries"}, nullptr},
    {kGridArrow, "grid/CUGScrollPart.cpp", 1, {"TheGridMenusOffTheCellsAndOnTheLocateFormHaveNoEntries"}, nullptr},
    {kGridArrow, "grid/CUGTab.cpp", 1, {},
     "the grids fill their menus for the cell area only, so the sheet tabs' menu is empty as the headings' is"},
};

// How many times each product file (the platform's own definitions left out) holds `call`.
std::map<std::string, int> FilesCalling(const std::string& call)
{
    std::map<std::string, int> files;
    const fs::path root = BRELLIX_SOURCE_DIR;
    for (const char* folder : {"app", "shell", "pages", "sidebars", "mapview", "grid", "spreadsheet", "docking",
                               "controls", "mapdoc", "imaging", "store"}) {
        if (!fs::exists(root / folder))
            continue;
        for (const auto& item : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = item.path();
            if (!item.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            std::ifstream in(path, std::ios::binary);
            std::stringstream read;
            read << in.rdbuf();
            const std::string text = read.str();
            int count = 0;
            for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + call.size()))
                ++count;
            if (count)
                files[fs::relative(path, root).generic_string()] = count;
        }
    }
    return files;
}

TEST(PopupCensusWhole, EveryPlaceThatTracksAPopupMenuIsWalkedOrListedWithItsReason)
{
    std::set<std::string> tests;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        if (std::string(suite.name()) != "PopupCensus" && std::string(suite.name()) != "BarPopupCensus")
            continue;
        for (int j = 0; j < suite.total_test_count(); ++j)
            tests.insert(suite.GetTestInfo(j)->name());
    }
    EXPECT_FALSE(tests.empty());
    for (const char* call : {kTrack, kSplitButton, kGridArrow, kGridDot}) {
        SCOPED_TRACE(call);
        const std::map<std::string, int> found = FilesCalling(call);
        EXPECT_FALSE(found.empty());
        std::map<std::string, int> listed;
        for (const PopupSite& site : kPopupSites) {
            if (std::string(site.call) != call)
                continue;
            SCOPED_TRACE(site.source);
            listed[site.source] = site.calls;
            EXPECT_NE(site.tests.empty(), site.reason == nullptr) << "a place is walked, or listed with its reason";
            for (const char* test : site.tests)
                EXPECT_TRUE(tests.count(test)) << "no census test " << test;
        }
        EXPECT_EQ(found, listed) << "a place that tracks a popup menu is missing from the census, or gone";
    }
}

} // namespace
