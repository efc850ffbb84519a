// The frames the program opens its pages in, the rich-text document's menu, the toolbar's insert
// commands and a census of every command a frame offers, all in the program started on the
// headless back end over a store in a fresh folder.
#include "ShellTestSupport.h"

#include "mapdoc/CMapDocument.h"
#include "pages/CChildFrame2.h"
#include "pages/CChildFrame3.h"
#include "pages/CChildFrame4.h"
#include "pages/CChildFrame5.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/CChildFrame8.h"
#include "pages/CChildFrame9.h"
#include "pages/ItemFrame.h"
#include "pages/PageIds.h"
#include "pages/PageKinds.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menus.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/Printing.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/ShellResources.h"
#include "shell/TrayIds.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace shelltest;
using namespace shell;
namespace fs = std::filesystem;

namespace {

// Every command of a menu and its submenus, with the captions that lead to it.
void CollectMenu(HMENU menu, const std::string& path, std::map<UINT, std::string>& out)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const std::string caption = path + U(CString(text));
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            CollectMenu(sub, caption + " / ", out);
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1))
            out.emplace(id, "menu " + caption);
    }
}

void CollectAccelerators(HACCEL table, const std::string& owner, std::map<UINT, std::string>& out)
{
    std::vector<ACCEL> entries(static_cast<size_t>(::CopyAcceleratorTable(table, nullptr, 0)));
    ::CopyAcceleratorTable(table, entries.data(), static_cast<int>(entries.size()));
    for (const ACCEL& entry : entries)
        out.emplace(entry.cmd, owner + " accelerator key " + std::to_string(entry.key));
}

// A subclassed window's messages, for the frames' own window procedure.
struct MessageSpy {
    static inline WNDPROC previous = nullptr;
    static inline std::vector<std::pair<UINT, WPARAM>> seen;
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_SIZE || message == WM_SETREDRAW || message == WM_NCPAINT)
            seen.emplace_back(message, wParam);
        return ::CallWindowProc(previous, hwnd, message, wParam, lParam);
    }
    explicit MessageSpy(HWND hwnd) : m_hwnd(hwnd)
    {
        seen.clear();
        previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageSpy::Proc)));
    }
    ~MessageSpy() { ::SetWindowLongPtr(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    HWND m_hwnd;
};

class FrameWiring : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        ClearFileDialogScript();
        ShellTest::TearDown();
    }

    CMDIChildWnd* Active() { return Frame().MDIGetActive(); }

    void Shot(const std::string& name)
    {
        Settle();
        ::UpdateWindow(Frame().m_hWnd);
        EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / name).string()));
    }

    // The command of the menu bar the frame shows now whose caption path is `path`
    // ("编辑(&E) / 全选"), or 0.
    UINT MenuCommand(const std::string& path)
    {
        std::map<UINT, std::string> commands;
        CollectMenu(::GetMenu(Frame().m_hWnd), "", commands);
        for (const auto& [id, caption] : commands) {
            if (caption == "menu " + path)
                return id;
        }
        return 0;
    }

    // Every command the user can send while the current child is active: the menu bar the frame
    // shows, the toolbar and its drop-down, the tray icon's menu, the child's and the main frame's
    // accelerators.
    std::map<UINT, std::string> OfferedCommands()
    {
        std::map<UINT, std::string> commands;
        CollectMenu(::GetMenu(Frame().m_hWnd), "", commands);
        for (int i = 0; i < Frame().ToolBar().GetCount(); ++i) {
            const UINT id = Frame().ToolBar().GetItemID(i);
            if (id != 0)
                commands.emplace(id, "toolbar button " + std::to_string(i));
        }
        HMENU dropDown = ::LoadMenu(nullptr, MAKEINTRESOURCE(IDR_TOOLBAR_DROPDOWN));
        CollectMenu(dropDown, "toolbar drop-down / ", commands);
        ::DestroyMenu(dropDown);
        // The tray icon's popup menu sends its commands to the main frame.
        HMENU tray = ::LoadMenu(nullptr, MAKEINTRESOURCE(IDR_TRAY_MENU));
        CollectMenu(tray, "tray menu / ", commands);
        ::DestroyMenu(tray);
        if (CMDIChildWnd* child = Active())
            CollectAccelerators(child->m_hAccelTable, "child", commands);
        CollectAccelerators(Frame().m_hAccelTable, "main frame", commands);
        return commands;
    }

    // Whether some handler on the main frame's command route takes `id` (asked, not run).
    bool Handled(UINT id)
    {
        int probe = 0;
        return Frame().OnCmdMsg(id, static_cast<int>(CN_COMMAND), nullptr, &probe) != FALSE;
    }
};

// ---- the page frames -----------------------------------------------------------------------------

TEST_F(FrameWiring, EveryPageKindOpensInItsOwnFrameWithItsTabAndMenu)
{
    std::vector<CPageFrame*> opened;
    for (const pages::PageKind& kind : pages::PageKinds()) {
        SCOPED_TRACE(kind.number);
        const int before = Frame().ItemCount();
        Command(kind.command);
        CMDIChildWnd* child = Active();
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->IsKindOf(kind.frameClass)) << child->GetRuntimeClass()->m_lpszClassName;
        auto* page = dynamic_cast<CPageFrame*>(child);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(Frame().ItemCount(), before + 1);
        const int id = Frame().GetChildFrameId(child);
        if (kind.singleInstance)
            EXPECT_EQ(id, kind.itemId);
        else
            EXPECT_GT(id, kind.itemId);
        EXPECT_EQ(TabTexts().back(), U(kind.Caption()));
        // The frame's style and the view's edge, as every page frame has them.
        EXPECT_EQ(page->GetStyle() & (WS_CHILD | WS_MAXIMIZEBOX), static_cast<DWORD>(WS_CHILD | WS_MAXIMIZEBOX));
        EXPECT_FALSE(page->GetExStyle() & WS_EX_CLIENTEDGE);
        EXPECT_TRUE(page->View().GetExStyle() & WS_EX_CLIENTEDGE);
        EXPECT_EQ(page->View().GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
        // The view fills the frame.
        RECT frameArea{}, viewArea{};
        page->GetClientRect(&frameArea);
        page->View().GetClientRect(&viewArea);
        EXPECT_GT(viewArea.right, frameArea.right - 8);
        EXPECT_GT(viewArea.bottom, frameArea.bottom - 8);
        // Its kind's menu is the one the main frame shows: documents and tables have their
        // edit menu, tool pages none.
        const bool document = kind.command == ID_NEW_DOCUMENT || kind.command == ID_NEW_TABLE;
        EXPECT_EQ(MenuCommand("编辑(&E) / 全选") != 0, document);
        // Only the active page shows; the ones behind it are hidden.
        for (CPageFrame* behind : opened)
            EXPECT_FALSE(behind->IsWindowVisible()) << behind->GetRuntimeClass()->m_lpszClassName;
        EXPECT_TRUE(page->IsWindowVisible());
        opened.push_back(page);
        Shot("page-kind-" + std::to_string(kind.number) + ".png");
    }
    // A tool page exists once: its command again brings its tab forward.
    const int open = Frame().ItemCount();
    Command(ID_SHOW_CALENDAR);
    EXPECT_EQ(Frame().ItemCount(), open);
    EXPECT_TRUE(Active()->IsKindOf(RUNTIME_CLASS(CChildFrame3)));
}

TEST_F(FrameWiring, APageTakingTheFocusHidesTheSideBarsAndHandsTheFocusToItsView)
{
    Command(ID_FILE_NEW);
    ASSERT_NE(Frame().ActiveMapFrame(), nullptr);
    Command(ID_NEW_DOCUMENT);
    auto* document = dynamic_cast<CChildFrame6*>(Active());
    ASSERT_NE(document, nullptr);
    // The side bars shown again while the document is the active child (as the view menu
    // does); the frame taking the focus hides them and passes the focus on to its view.
    Frame().m_rightBarShown = 1;
    Frame().m_bottomBarShown = 1;
    Frame().ShowSideBars();
    Frame().RecalcLayout();
    ASSERT_TRUE(Frame().DockedBars()->RightBar().IsWindowVisible());
    ASSERT_TRUE(Frame().DockedBars()->BottomBar().IsWindowVisible());
    document->SetFocus();
    Settle();
    EXPECT_FALSE(Frame().DockedBars()->RightBar().IsWindowVisible());
    EXPECT_FALSE(Frame().DockedBars()->BottomBar().IsWindowVisible());
    const HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == document->View().m_hWnd || ::IsChild(document->View().m_hWnd, focus));
    // Typing goes into the document and puts the "*" on its tab.
    backend.TypeText("你好");
    Settle();
    EXPECT_EQ(TabTexts().back().substr(0, 1), "*");
    Shot("page-focus.png");
}

TEST_F(FrameWiring, APageBehindTheActiveOneIsResizedWithRedrawingHeldBack)
{
    Command(ID_SHOW_SHORTCUTS);
    auto* behind = dynamic_cast<CPageFrame*>(Active());
    ASSERT_NE(behind, nullptr);
    Command(ID_SHOW_RECENT);
    auto* front = dynamic_cast<CPageFrame*>(Active());
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front, behind);

    std::vector<std::pair<UINT, WPARAM>> behindSeen, frontSeen;
    {
        MessageSpy spy(behind->m_hWnd);
        ::SendMessage(behind->m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
        ::SendMessage(behind->m_hWnd, WM_NCPAINT, 1, 0);
        behindSeen = MessageSpy::seen;
    }
    {
        MessageSpy spy(front->m_hWnd);
        ::SendMessage(front->m_hWnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(300, 200));
        frontSeen = MessageSpy::seen;
    }
    using Seen = std::vector<std::pair<UINT, WPARAM>>;
    EXPECT_EQ(behindSeen, (Seen{{WM_SIZE, SIZE_RESTORED}, {WM_SETREDRAW, FALSE}, {WM_SETREDRAW, TRUE}, {WM_NCPAINT, 1}}));
    EXPECT_EQ(frontSeen, (Seen{{WM_SIZE, SIZE_MAXIMIZED}}));
}

TEST_F(FrameWiring, ClosingATabRemovesItsEntriesAndBringsTheNextOneForward)
{
    Command(ID_FILE_NEW);
    Command(ID_NEW_TABLE);
    Command(ID_SHOW_LOCATE);
    ASSERT_EQ(Frame().ItemCount(), 3);
    const struct {
        const char* what;
        int expectedTabs;
    } steps[] = {{"the locate page", 2}, {"the table", 1}, {"the map", 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        CMDIChildWnd* closing = Active();
        ASSERT_NE(closing, nullptr);
        StripNotify(NM_CLICK, TabHitClose);
        Settle();
        EXPECT_EQ(Frame().ItemCount(), step.expectedTabs);
        EXPECT_EQ(static_cast<int>(TabTexts().size()), step.expectedTabs);
        EXPECT_EQ(Frame().GetChildFrameId(closing), -1);
        if (step.expectedTabs > 0) {
            // The tab left current is the active child's.
            const int current = Frame().TabStrip().GetCurSel();
            ASSERT_GE(current, 0);
            auto* item = dynamic_cast<pages::ItemFrame*>(Active());
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(Frame().FindTab(&item->View()), current);
        }
        if (step.expectedTabs == 0)
            break;
        EXPECT_EQ(Frame().TabStripHeight() > 0, step.expectedTabs >= 1);
    }
    EXPECT_EQ(Frame().TabStripHeight(), 0) << "the last tab closed hides the strip";
}

// ---- the document's menu -----------------------------------------------------------------------------

TEST_F(FrameWiring, TheDocumentsMenuCarriesItsCommandsToTheDocument)
{
    Command(ID_NEW_DOCUMENT);
    auto* document = dynamic_cast<CChildFrame6*>(Active());
    ASSERT_NE(document, nullptr);
    const int id = Frame().GetChildFrameId(document);
    DocumentEdit& edit = document->m_view.Edit();

    // Every command of the document's table is on its menu bar.
    const struct {
        const char* path;
        UINT id;
    } items[] = {{"文件(&F) / 保存\tCtrl+S", pages::ID_DOC_SAVE},
                 {"文件(&F) / 保存为 ...", pages::ID_DOC_SAVE_AS},
                 {"文件(&F) / 打印", pages::ID_DOC_PRINT},
                 {"文件(&F) / 导入 从 / RichText *.rtf 文件", pages::ID_DOC_IMPORT_RTF},
                 {"文件(&F) / 导出 为 / RichText *.rtf 文件", pages::ID_DOC_EXPORT_RTF},
                 {"编辑(&E) / 撤销", pages::ID_DOC_UNDO},
                 {"编辑(&E) / 重做", pages::ID_DOC_REDO},
                 {"编辑(&E) / 剪切", pages::ID_DOC_CUT},
                 {"编辑(&E) / 拷贝", pages::ID_DOC_COPY},
                 {"编辑(&E) / 粘贴", pages::ID_DOC_PASTE},
                 {"编辑(&E) / 删除", pages::ID_DOC_DELETE},
                 {"编辑(&E) / 全选", pages::ID_DOC_SELECT_ALL},
                 {"编辑(&E) / 清除", pages::ID_DOC_CLEAR_ALL},
                 {"格式(&O) / 日期", pages::ID_DOC_DATE},
                 {"格式(&O) / 增大文字", pages::ID_DOC_ENLARGE},
                 {"格式(&O) / 缩小文字", pages::ID_DOC_SHRINK},
                 {"格式(&O) / 红色", pages::ID_DOC_RED},
                 {"格式(&O) / 黑色", pages::ID_DOC_BLACK}};
    for (const auto& item : items)
        EXPECT_EQ(MenuCommand(item.path), item.id) << item.path;

    // Driven from the menu bar as a user chooses them.
    edit.SetFocus();
    backend.TypeText("计划");
    Settle();
    Command(MenuCommand("编辑(&E) / 全选"));
    Command(MenuCommand("格式(&O) / 增大文字"));
    Command(MenuCommand("格式(&O) / 红色"));
    edit.SetSel(0, -1);
    EXPECT_EQ(edit.GetFontSize(), 16);
    CHARFORMAT format;
    edit.GetSelectionCharFormat(format);
    EXPECT_EQ(format.crTextColor, RGB(255, 0, 0));

    const fs::path rtf = folder / "计划.rtf";
    FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = {rtf.string()};
    ScriptFileDialog(answer);
    Command(MenuCommand("文件(&F) / 导出 为 / RichText *.rtf 文件"));
    const std::string exported = files::ReadAll(rtf.string()).value_or("");
    EXPECT_EQ(exported, edit.GetRTF());
    Command(MenuCommand("编辑(&E) / 清除"));
    CString cleared;
    edit.GetWindowText(cleared);
    EXPECT_TRUE(cleared.IsEmpty());
    ScriptFileDialog(answer);
    Command(MenuCommand("文件(&F) / 导入 从 / RichText *.rtf 文件"));
    EXPECT_EQ(edit.GetRTF(), exported);

    ResetPrintRecorder();
    PrintDialogAnswer printer;
    printer.caps.dpi = 100;
    printer.caps.pageWidth = 400;
    printer.caps.pageHeight = 200;
    SetRecorderAnswer(printer);
    Command(MenuCommand("文件(&F) / 打印"));
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    EXPECT_EQ(RecordedPrintJobs()[0].documentName, "Quorvane");

    // Saved into the store through the main frame: the row holds the imported text.
    Command(MenuCommand("文件(&F) / 保存\tCtrl+S"));
    const std::string stored = Text("select stag from sinfo where sid = " + std::to_string(id));
    EXPECT_EQ(stored, exported);
    EXPECT_EQ(document->m_view.modified, 0);
    Shot("document-menu.png");
}

// ---- the toolbar's insert commands ---------------------------------------------------------------------

TEST_F(FrameWiring, TheToolbarsInsertCommandsFollowTheViewsInsertRules)
{
    Command(ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    MapCanvas& canvas = map->View().Canvas();

    // With the central topic selected, on the left side: the new child goes to the left head,
    // in the view's default colour, and becomes the selection.
    canvas.SelectNode(doc.LeftRoot);
    Command(ID_INSERT_CHILD);
    CTreeNode* left = doc.GetSelectedNode();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Parent, doc.LeftRoot);
    EXPECT_EQ(left->Color, 0x800080u);
    EXPECT_EQ(U(left->Title.Text), "新思考点");
    EXPECT_EQ(TabTexts()[0].substr(0, 1), "*");

    // Each kind of insert next to a child, titled by its kind.
    const struct {
        UINT command;
        const char* title;
    } kinds[] = {{ID_INSERT_LOWER_SIBLING, "下平行思考点"},
                 {ID_INSERT_UPPER_SIBLING, "上平行思考点"},
                 {ID_INSERT_PARENT, "父思考点"},
                 {ID_INSERT_CHILD, "新思考点"}};
    for (const auto& kind : kinds) {
        const size_t before = doc.NodeCount();
        Command(kind.command);
        EXPECT_EQ(doc.NodeCount(), before + 1) << kind.title;
        ASSERT_NE(doc.GetSelectedNode(), nullptr);
        EXPECT_EQ(U(doc.GetSelectedNode()->Title.Text), kind.title);
    }

    // Siblings of the central topic are refused; nothing selected inserts nothing. Both still
    // count as a change of the map.
    Command(ID_ITEM_SAVE);
    ASSERT_FALSE(map->IsModified());
    const size_t nodes = doc.NodeCount();
    canvas.SelectNode(doc.RightRoot);
    Command(ID_INSERT_LOWER_SIBLING);
    EXPECT_EQ(doc.NodeCount(), nodes);
    EXPECT_TRUE(map->IsModified());
    Command(ID_ITEM_SAVE);
    canvas.SelectNode(nullptr);
    Command(ID_INSERT_CHILD);
    EXPECT_EQ(doc.NodeCount(), nodes);
    EXPECT_TRUE(map->IsModified());
    EXPECT_EQ(TabTexts()[0].substr(0, 1), "*");

    // Saved: the store holds the inserted nodes under the map.
    Command(ID_ITEM_SAVE);
    EXPECT_EQ(Count("select count(*) from snode where sid = " + std::to_string(Frame().ItemIdAt(0)) +
                    " and snodeid = '父思考点'"),
              1);
    Shot("toolbar-inserts.png");
}

// ---- the canvas's context menu ----------------------------------------------------------------------

TEST_F(FrameWiring, TheCanvasContextMenuStartsWithItsFirstCommand)
{
    Command(ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    map->Document().SelectedNode = nullptr;
    std::vector<UINT> ids;
    const fs::path shot = OutFolder() / "canvas-context-menu.png";
    modal::SetEnterHook([&](HWND popup) {
        const std::vector<HMENU> open = menus::OpenMenus();
        if (!open.empty())
            for (int i = 0; i < ::GetMenuItemCount(open.back()); ++i)
                ids.push_back(::GetMenuItemID(open.back(), i));
        EXPECT_TRUE(headless::SaveWindowPng(popup, shot.string()));
        backend.PressKey(VK_ESCAPE);
    });
    backend.MouseDown(map->View().m_hWnd, POINT{40, 40}, window::input::Button::Right);
    Settle();
    modal::SetEnterHook(nullptr);
    EXPECT_EQ(ids, (std::vector<UINT>{1625, 1634, 1635}));
}

// ---- the census ------------------------------------------------------------------------------------

// Commands a frame offers that no handler takes on purpose: the framework greys them.
struct LeftDisabled {
    const char* frame;  // "" for every frame
    UINT id;
    const char* reason;
};

constexpr UINT kNoSuchCommand = 59999;

const LeftDisabled kLeftDisabled[] = {
    {"main", ID_ITEM_SAVE, "no item is open: saving has nothing to save, so the button is greyed"},
    {"main", shell::ID_EDIT_UNDO, "no map is open: nothing to undo"},
    {"main", shell::ID_EDIT_REDO, "no map is open: nothing to redo"},
    {"tool page", ID_ITEM_SAVE, "tool pages are not saved: the button and Ctrl+S are greyed"},
    {"tool page", shell::ID_EDIT_UNDO, "tool pages have no undo"},
    {"tool page", shell::ID_EDIT_REDO, "tool pages have no redo"},
};

TEST_F(FrameWiring, EveryCommandAFrameOffersIsTakenByAHandler)
{
    const struct {
        const char* name;
        const char* group;  // the group of kLeftDisabled it uses
        UINT open;          // 0: the main frame alone
    } frames[] = {{"main frame", "main", 0},
                  {"map", "map", ID_FILE_NEW},
                  {"document", "document", ID_NEW_DOCUMENT},
                  {"table", "table", ID_NEW_TABLE},
                  {"shortcut keys", "tool page", ID_SHOW_SHORTCUTS},
                  {"calendar", "tool page", ID_SHOW_CALENDAR},
                  {"summary", "tool page", ID_SHOW_SUMMARY},
                  {"locate", "tool page", ID_SHOW_LOCATE},
                  {"recent items", "tool page", ID_SHOW_RECENT},
                  {"options", "tool page", ID_SHOW_OPTIONS}};
    // The probe tells a command without a handler from one with a handler.
    ASSERT_FALSE(Handled(kNoSuchCommand));
    ASSERT_TRUE(Handled(ID_SHOW_CALENDAR));
    // A number a range handler would take and then ignore counts as taken by none.
    ASSERT_FALSE(Handled(ID_PLACE_IMAGE + 1));
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.name);
        if (frame.open)
            Command(frame.open);
        ASSERT_EQ(frame.open == 0, Active() == nullptr);
        const std::map<UINT, std::string> offered = OfferedCommands();
        EXPECT_FALSE(offered.empty());
        for (const auto& [id, where] : offered) {
            if (Handled(id))
                continue;
            bool listed = false;
            for (const LeftDisabled& left : kLeftDisabled)
                listed = listed || (left.id == id && (!*left.frame || std::string(left.frame) == frame.group));
            EXPECT_TRUE(listed) << "command " << id << " (" << where << ") is taken by no handler";
        }
    }
}

} // namespace
