// Menus: the frame's menu bar and popup menus opened and chosen by scripted input, TPM_ flags,
// owner-drawn items, menus built in code; accelerator tables per window kind.
#include "MfcTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CMenu.h"
#include "platform/window/WindowInput.h"

using namespace mfctest;

namespace {

// ID_FILE_NEW, ID_FILE_SAVE, ID_EDIT_UNDO and the Exit item's 57665 all fall inside MenuFrame's
// range of 32000 to 60000, so choosing one records "frame <id>".
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_SAVE = 32789;
constexpr UINT ID_EDIT_UNDO = 32774;
constexpr UINT ID_NO_HANDLER = 60100;  // outside every handler: the menu greys it
// Also inside the frame's range. Only the child's accelerator table maps a key to it, and the
// trail then shows "view new" alone.
constexpr UINT ID_CHILD_ONLY = 40100;

class MenuFrame : public CMDIFrameWnd {
public:
    void OnCommandAny(UINT id) { Trail().push_back("frame " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuFrame, CMDIFrameWnd)
    ON_COMMAND_RANGE(32000, 60000, &MenuFrame::OnCommandAny)
END_MESSAGE_MAP()

class MenuView : public CWnd {
    DECLARE_DYNCREATE(MenuView)
public:
    void OnNew() { Trail().push_back("view new"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MenuView, CWnd)
BEGIN_MESSAGE_MAP(MenuView, CWnd)
    ON_COMMAND(ID_CHILD_ONLY, &MenuView::OnNew)
END_MESSAGE_MAP()

class MenuChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(MenuChild)
public:
    // The view is what handles ID_CHILD_ONLY; returning FALSE when it cannot be created makes the
    // child's creation fail.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override
    {
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(MenuView);
        return CreateView(&context) != nullptr;
    }
};
IMPLEMENT_DYNCREATE(MenuChild, CMDIChildWnd)

class Menus : public MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        // Copy uses ID_NO_HANDLER and so is greyed, and Undo's caption has no mnemonic.
        // Accelerator table 129 is the one handed to CreateNewChild in the accelerator tests.
        RegisterMenuResource(128, {
            {"文件(&F)", 0, 0, {{"新建(&N)\tCtrl+N", ID_FILE_NEW}, {"保存(&S)\tCtrl+S", ID_FILE_SAVE}, {}, {"退出", 57665}}},
            {"编辑(&E)", 0, 0, {{"撤销\tCtrl+Z", ID_EDIT_UNDO}, {"复制", ID_NO_HANDLER}}},
        });
        RegisterAcceleratorResource(128, {{FVIRTKEY | FCONTROL, 'N', static_cast<WORD>(ID_FILE_NEW)},
                                          {FVIRTKEY | FCONTROL, 'S', static_cast<WORD>(ID_FILE_SAVE)},
                                          {FVIRTKEY | FCONTROL, 'Z', static_cast<WORD>(ID_EDIT_UNDO)}});
        // The child's table takes Ctrl+N for itself.
        RegisterAcceleratorResource(129, {{FVIRTKEY | FCONTROL, 'N', static_cast<WORD>(ID_CHILD_ONLY)}});
        frame = new MenuFrame;
        // LoadFrame takes 128 for both the menu and the accelerator table registered above.
        ASSERT_TRUE(frame->LoadFrame(128));
        app.m_pMainWnd = frame;
        frame->MoveWindow(0, 0, 480, 320);
        frame->ShowWindow(SW_SHOW);
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        backend.RunUntilIdle();
        MfcTest::TearDown();
    }
    HWND Bar() const { return frame->GetMenuBar()->m_hWnd; }
    // Integer middle of a rectangle, e.g. {0, 0, 81, 21} gives {40, 10}.
    POINT Center(RECT r) const { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Clicks an item of the popup the step is given, by position; positions count separators.
    Step ClickItem(int position)
    {
        return [this, position](HWND popup) { backend.Click(popup, Center(menus::PopupItemRect(position))); };
    }
    Step Key(UINT vk, UINT modifiers = 0)
    {
        // The popup handle is ignored: the keys go through the backend.
        return [this, vk, modifiers](HWND) { backend.PressKey(vk, modifiers); };
    }
    // One step: the popup that plays the steps is gone after the first Esc.
    Step EscapeTwice()
    {
        return [this](HWND) {
            backend.PressKey(VK_ESCAPE);
            backend.PressKey(VK_ESCAPE);
        };
    }
    CWinApp app;
    MenuFrame* frame = nullptr;
};

TEST_F(Menus, MenuBarItemChosenByMouseAndByKeys)
{
    struct Case {
        const char* name;
        int title;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // A click opens the popup with no item selected. Down, Down reaches Save (1); Up, Up goes from
    // the last item, Exit (3), past the separator (2) to Save. Both give 32789.
    const Case cases[] = {
        {"click the second item", 0, {ClickItem(1)}, {"frame 32789"}},
        {"keys down, down, enter", 0, {Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)}, {"frame 32789"}},
        {"the separator is skipped", 0, {Key(VK_UP), Key(VK_UP), Key(VK_RETURN)}, {"frame 32789"}},
        // Esc closes the popup and leaves its title selected; a second Esc leaves the bar.
        {"escape chooses nothing", 0, {Key(VK_DOWN), EscapeTwice()}, {}},
        {"a greyed item cannot be chosen", 1, {ClickItem(1), EscapeTwice()}, {}},
        {"a click outside dismisses", 1, {[this](HWND popup) { backend.Click(popup, {-50, 200}); }}, {}},
    };
    for (const Case& c : cases) {
        Trail().clear();
        // The hook holds the case by reference; it is replaced on the next iteration before the
        // next click.
        modal::SetEnterHook([&c](HWND popup) { PlaySteps(popup, c.steps); });
        backend.Click(Bar(), Center(menus::BarItemRect(Bar(), c.title)));
        backend.RunUntilIdle();
        EXPECT_EQ(Trail(), c.expected) << c.name;
        // No loop may be left over for the next case.
        EXPECT_EQ(menus::TrackingWindow(), nullptr) << c.name;
    }
}

TEST_F(Menus, PopupMenuFlagsDecideHowTheChoiceIsReported)
{
    CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, ID_FILE_NEW, "New");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING | MF_GRAYED, ID_FILE_SAVE, "Save");
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, ID_EDIT_UNDO, "Undo");
    // Detach takes the handle out of sub, so sub's destructor leaves it alone and the submenu
    // belongs to popup's menu. Positions: New 0, separator 1, greyed Save 2, More 3.
    popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "More");
    struct Case {
        const char* name;
        UINT flags;
        std::vector<Step> steps;
        BOOL result;
        std::vector<std::string> posted;
    };
    // With TPM_RETURNCMD the chosen id is returned and nothing reaches the frame; without it the
    // result is TRUE and the frame records the command, as in "frame 57600". In "from the
    // submenu", Up lands on More (3), Right opens it, Down selects Undo and Enter chooses it.
    const Case cases[] = {
        {"returned", TPM_RETURNCMD | TPM_RIGHTBUTTON, {ClickItem(0)}, static_cast<BOOL>(ID_FILE_NEW), {}},
        {"posted to the owner", TPM_LEFTALIGN, {ClickItem(0)}, TRUE, {"frame 57600"}},
        {"nothing chosen", TPM_RETURNCMD, {Key(VK_ESCAPE)}, 0, {}},
        {"from the submenu", TPM_RETURNCMD | TPM_NONOTIFY, {Key(VK_UP), Key(VK_RIGHT), Key(VK_DOWN), Key(VK_RETURN)},
         static_cast<BOOL>(ID_EDIT_UNDO), {}},
        {"a right click chooses with TPM_RIGHTBUTTON", TPM_RETURNCMD | TPM_RIGHTBUTTON,
         {[this](HWND p) { backend.Click(p, Center(menus::PopupItemRect(0)), window::input::Button::Right); }},
         static_cast<BOOL>(ID_FILE_NEW), {}},
    };
    for (const Case& c : cases) {
        Trail().clear();
        modal::SetEnterHook([&c](HWND p) { PlaySteps(p, c.steps); });
        // The hook plays the steps while the popup is up; RunUntilIdle afterwards delivers any
        // command sent to the frame.
        BOOL result = popup.TrackPopupMenu(c.flags, 100, 100, frame);
        backend.RunUntilIdle();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(Trail(), c.posted) << c.name;
    }
}

class TitledMenu : public CMenu {
public:
    // Every owner-drawn item is measured at 150 by 30; measured counts the calls.
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override
    {
        measure->itemHeight = 30;
        measure->itemWidth = 150;
        ++measured;
    }
    void DrawItem(LPDRAWITEMSTRUCT draw) override
    {
        // Fills the item navy and keeps its item data, so the test can check the value given when
        // the item was appended; the brush is deleted after use.
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
        data = draw->itemData;
        ++drawn;
    }
    int measured = 0;
    int drawn = 0;
    ULONG_PTR data = 0;
};

TEST_F(Menus, OwnerDrawnItemsGoToTheirMenuObject)
{
    TitledMenu popup;
    popup.CreatePopupMenu();
    // For MF_OWNERDRAW the last argument is item data, not text; 0x1234 must come back through
    // DrawItem.
    popup.AppendMenu(MF_OWNERDRAW, 1, reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(0x1234)));
    popup.AppendMenu(MF_STRING, ID_FILE_NEW, Gbk("新建"));
    popup.AppendMenu(MF_STRING | MF_CHECKED, ID_FILE_SAVE, Gbk("保存"));
    // TRUE means by position, so item 1, New, becomes the default item.
    popup.SetDefaultItem(1, TRUE);
    modal::SetEnterHook([this](HWND p) {
        // The owner-drawn item's height is the 30 that MeasureItem gave.
        EXPECT_EQ(menus::PopupItemRect(0).bottom - menus::PopupItemRect(0).top, 30);
        Save(p, "MfcPopupMenu.png");
        PlaySteps(p, {Key(VK_ESCAPE)});
    });
    popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, frame);
    // Measured once for this track; drawn at least once, since a repaint may draw it again.
    EXPECT_EQ(popup.measured, 1);
    EXPECT_GE(popup.drawn, 1);
    EXPECT_EQ(popup.data, 0x1234u);
}

TEST_F(Menus, ChildAcceleratorsComeBeforeTheFrames)
{
    // Table 129 becomes the child's accelerators.
    auto* child = frame->CreateNewChild(RUNTIME_CLASS(MenuChild), 129);
    ASSERT_NE(child, nullptr);
    backend.RunUntilIdle();
    struct Case {
        UINT key;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {'N', {"view new"}},      // the child's table
        {'S', {"frame 32789"}},   // only the frame's table has it
        {'Q', {}},                // in neither
    };
    for (const Case& c : cases) {
        Trail().clear();
        backend.PressKey(c.key, headless::kControl);
        backend.RunUntilIdle();
        EXPECT_EQ(Trail(), c.expected) << static_cast<char>(c.key);
    }
    child->MDIDestroy();
    backend.RunUntilIdle();
    Trail().clear();
    backend.PressKey('N', headless::kControl);  // no child: the frame's own table
    backend.RunUntilIdle();
    EXPECT_EQ(Trail(), (std::vector<std::string>{"frame 57600"}));
}

TEST_F(Menus, KeyboardReachesTheMainMenuBarFromAChildView)
{
    auto* child = frame->CreateNewChild(RUNTIME_CLASS(MenuChild), 129);
    ASSERT_NE(child, nullptr);
    backend.RunUntilIdle();
    ASSERT_TRUE(child->GetActiveView() != nullptr);
    child->GetActiveView()->SetFocus();
    backend.RunUntilIdle();
    // Alt+E, then Down: the greyed item (no handler anywhere on the route) is skipped back to
    // the first, which the frame handles.
    Trail().clear();
    backend.PressKey('E', headless::kAlt);
    backend.PressKey(VK_DOWN);
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    // Undo is 32774; only the frame handles it, so the trail shows the frame, not the view.
    EXPECT_EQ(Trail(), (std::vector<std::string>{"frame 32774"}));
    child->MDIDestroy();
    backend.RunUntilIdle();
}

TEST_F(Menus, MenuBarScreenshot)
{
    struct Looked {
        COLORREF openTopLeft = 0, openBottomRight = 0, plainTopLeft = 0, popupFace = 0, workspace = 0;
        int openInk = 0, plainInk = 0, popupInk = 0;
    } looked;
    // Sampled while the File popup is open, so the first title is drawn in its open state.
    modal::SetEnterHook([&](HWND p) {
        Save(frame->m_hWnd, "MfcMenuBar.png");
        Save(p, "MfcMenuBarPopup.png");
        // The open title is sunken, the other one flat; both are written in black.
        const RECT open = menus::BarItemRect(Bar(), 0);
        const RECT plain = menus::BarItemRect(Bar(), 1);
        looked.openTopLeft = PixelAt(Bar(), open.left, open.top);
        looked.openBottomRight = PixelAt(Bar(), open.right - 1, open.bottom - 1);
        looked.plainTopLeft = PixelAt(Bar(), plain.left, plain.top);
        looked.openInk = CountColour(Bar(), open, RGB(0, 0, 0));
        looked.plainInk = CountColour(Bar(), plain, RGB(0, 0, 0));
        RECT popup{};
        GetClientRect(p, &popup);
        looked.popupFace = PixelAt(p, popup.right / 2, popup.bottom - 4);
        looked.popupInk = CountColour(p, popup, RGB(0, 0, 0));
        RECT client{};
        ::GetClientRect(frame->m_hWndMDIClient, &client);
        looked.workspace = PixelAt(frame->m_hWndMDIClient, client.right / 2, client.bottom / 2);
        // Two Escapes close the popup and then leave the bar, so the click comes back.
        PlaySteps(p, {EscapeTwice()});
    });
    backend.Click(Bar(), Center(menus::BarItemRect(Bar(), 0)));
    backend.RunUntilIdle();
    // Open title: shadow at top left, highlight at bottom right.
    EXPECT_EQ(looked.openTopLeft, GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(looked.openBottomRight, GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(looked.plainTopLeft, GetSysColor(COLOR_MENU));
    // More than 40 black pixels in each title means its caption text was drawn.
    EXPECT_GT(looked.openInk, 40);
    EXPECT_GT(looked.plainInk, 40);
    EXPECT_EQ(looked.popupFace, GetSysColor(COLOR_MENU));
    EXPECT_GT(looked.popupInk, 100) << "the popup's items";
    EXPECT_EQ(looked.workspace, GetSysColor(COLOR_APPWORKSPACE));
}

// A window's system menu follows its style; greying its close item keeps the window open against
// Alt+F4, the desktop's close request and SC_CLOSE, and greys the desktop's close box.
using SystemMenu = MfcTest;

TEST_F(SystemMenu, ItemsFollowTheStyleAndAGreyedCloseKeepsTheWindowOpen)
{
    struct Layout {
        const char* name;
        DWORD style;
        std::vector<std::pair<UINT, bool>> items;  // id (0 = separator) and greyed
    };
    // Item order and greying per style: a frame gets Restore greyed, then Move, Size, Minimize,
    // Maximize, a separator and Close, while a dialog gets only Move, a separator and Close.
    const Layout layouts[] = {
        {"a frame", WS_OVERLAPPEDWINDOW,
         {{SC_RESTORE, true}, {SC_MOVE, false}, {SC_SIZE, false}, {SC_MINIMIZE, false}, {SC_MAXIMIZE, false}, {0, false},
          {SC_CLOSE, false}}},
        {"a dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, {{SC_MOVE, false}, {0, false}, {SC_CLOSE, false}}},
    };
    for (const Layout& l : layouts) {
        HWND top = CreateWindowEx(0, "MfcTestParent", "t", l.style | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        HMENU menu = GetSystemMenu(top, FALSE);
        ASSERT_NE(menu, nullptr) << l.name;
        // A second call without revert returns the same handle.
        EXPECT_EQ(GetSystemMenu(top, FALSE), menu) << l.name << ": one copy per window";
        ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(l.items.size())) << l.name;
        for (size_t i = 0; i < l.items.size(); ++i) {
            const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), l.items[i].first) << l.name << " item " << i;
            EXPECT_EQ((state & MF_GRAYED) != 0, l.items[i].second) << l.name << " item " << i;
        }
        DestroyWindow(top);
    }

    struct Way {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Way ways[] = {
        {"Alt+F4", [this](HWND) { backend.PressKey(VK_F4, headless::kAlt); }},
        {"the desktop's close box", [](HWND top) { window::input::TopLevelCloseRequest(top); }},
        {"SC_CLOSE", [](HWND top) { SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Way& way : ways) {
        HWND top = CreateWindowEx(0, "MfcTestParent", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        SetFocus(top);
        HMENU menu = GetSystemMenu(top, FALSE);
        // EnableMenuItem returns the previous state, here enabled; greying Close also greys the
        // close box.
        EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
        EXPECT_FALSE(backend.CloseBoxEnabled(top)) << way.name;
        way.close(top);
        backend.RunUntilIdle();
        EXPECT_TRUE(IsWindow(top)) << way.name << " closed a window whose close item is greyed";
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        EXPECT_TRUE(backend.CloseBoxEnabled(top)) << way.name;
        way.close(top);
        backend.RunUntilIdle();
        // With Close enabled again, the same way now destroys the window.
        EXPECT_FALSE(IsWindow(top)) << way.name << " did not close the window";
        GetSystemMenu(nullptr, FALSE);  // the menus of windows that are gone are freed
        EXPECT_FALSE(IsMenu(menu)) << way.name;
    }

    // Reverting drops the copy, and with it the greyed close.
    HWND top = CreateWindowEx(0, "MfcTestParent", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    // The CWnd wrapper's GetSystemMenu makes the same per-window copy.
    CMenu* menu = CWnd::FromHandle(top)->GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_FALSE(window::CloseEnabled(top));
    // Reverting returns null and restores the default menu, so closing is enabled again.
    EXPECT_EQ(GetSystemMenu(top, TRUE), nullptr);
    EXPECT_TRUE(window::CloseEnabled(top));
    EXPECT_TRUE(backend.CloseBoxEnabled(top));
    DestroyWindow(top);
}

TEST(MenuApi, ItemsByPositionAndByCommand)
{
    // A bar with one File popup holding a (10) and b (11).
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 10, "a");
    AppendMenu(file, MF_STRING, 11, "b");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
    EXPECT_EQ(GetMenuItemCount(file), 2);
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a submenu
    EXPECT_TRUE(InsertMenu(bar, 11, MF_BYCOMMAND | MF_STRING, 12, "c"));  // before 11, inside File
    EXPECT_EQ(GetMenuItemID(file, 1), 12u);
    // By command the search reaches into File; the return is the previous state.
    EXPECT_EQ(EnableMenuItem(bar, 12, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    // Removing a shifts c (12) to position 0.
    EXPECT_TRUE(DeleteMenu(file, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemID(file, 0), 12u);
    // An id found in no menu returns -1.
    EXPECT_EQ(EnableMenuItem(bar, 99, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));  // submenus go with their menu
}

// A menu registered with a function that describes it is described when first loaded, once, and
// loads as one registered with its description; a later registration of either kind replaces it.
TEST(MenuApi, AMenuDescribedLaterIsDescribedWhenFirstLoaded)
{
    // Loaded twice, but the describing function runs only once, on the first load.
    constexpr UINT kLater = 4711;
    int described = 0;
    // Not called at registration; described counts its calls.
    RegisterMenuResource(kLater, std::function<std::vector<MenuSpec>()>([&described] {
        ++described;
        return std::vector<MenuSpec>{{"File", 0, 0, {{"a", 10}, {}, {"b", 11}}}};
    }));
    EXPECT_EQ(described, 0);
    for (int load = 0; load < 2; ++load) {
        HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(kLater));
        ASSERT_NE(bar, nullptr);
        HMENU file = GetSubMenu(bar, 0);
        ASSERT_NE(file, nullptr);
        // Three items counting the separator, so b (11) is at position 2.
        EXPECT_EQ(GetMenuItemCount(file), 3);
        EXPECT_EQ(GetMenuItemID(file, 2), 11u);
        EXPECT_TRUE(DestroyMenu(bar));
    }
    EXPECT_EQ(described, 1);

    // Replaces the function, so this load yields Edit with c (12).
    RegisterMenuResource(kLater, std::vector<MenuSpec>{{"Edit", 0, 0, {{"c", 12}}}});
    HMENU plain = LoadMenu(nullptr, MAKEINTRESOURCE(kLater));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(plain, 0), 0), 12u);
    DestroyMenu(plain);
    // A function registered again replaces the plain menu and is described on this load, giving
    // View with d (13).
    RegisterMenuResource(kLater, std::function<std::vector<MenuSpec>()>([] {
        return std::vector<MenuSpec>{{"View", 0, 0, {{"d", 13}}}};
    }));
    HMENU again = LoadMenu(nullptr, MAKEINTRESOURCE(kLater));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(again, 0), 0), 13u);
    DestroyMenu(again);
}

} // namespace
