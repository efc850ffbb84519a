// Menus: the frame's menu bar and popup menus opened and chosen by scripted input, TPM_ flags,
// owner-drawn items, menus built in code; accelerator tables per window kind.
#include "MfcTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CMenu.h"

using namespace mfctest;

namespace {

constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_SAVE = 32789;
constexpr UINT ID_EDIT_UNDO = 32774;
constexpr UINT ID_NO_HANDLER = 60100;  // outside every handler: the menu greys it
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
    POINT Center(RECT r) const { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    Step ClickItem(int position)
    {
        return [this, position](HWND popup) { backend.Click(popup, Center(menus::PopupItemRect(position))); };
    }
    Step Key(UINT vk, UINT modifiers = 0)
    {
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
        modal::SetEnterHook([&c](HWND popup) { PlaySteps(popup, c.steps); });
        backend.Click(Bar(), Center(menus::BarItemRect(Bar(), c.title)));
        backend.RunUntilIdle();
        EXPECT_EQ(Trail(), c.expected) << c.name;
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
    popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "More");
    struct Case {
        const char* name;
        UINT flags;
        std::vector<Step> steps;
        BOOL result;
        std::vector<std::string> posted;
    };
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
        BOOL result = popup.TrackPopupMenu(c.flags, 100, 100, frame);
        backend.RunUntilIdle();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(Trail(), c.posted) << c.name;
    }
}

class TitledMenu : public CMenu {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override
    {
        measure->itemHeight = 30;
        measure->itemWidth = 150;
        ++measured;
    }
    void DrawItem(LPDRAWITEMSTRUCT draw) override
    {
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
    popup.AppendMenu(MF_OWNERDRAW, 1, reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(0x1234)));
    popup.AppendMenu(MF_STRING, ID_FILE_NEW, Gbk("新建"));
    popup.AppendMenu(MF_STRING | MF_CHECKED, ID_FILE_SAVE, Gbk("保存"));
    popup.SetDefaultItem(1, TRUE);
    modal::SetEnterHook([this](HWND p) {
        EXPECT_EQ(menus::PopupItemRect(0).bottom - menus::PopupItemRect(0).top, 30);
        Save(p, "MfcPopupMenu.png");
        PlaySteps(p, {Key(VK_ESCAPE)});
    });
    popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, frame);
    EXPECT_EQ(popup.measured, 1);
    EXPECT_GE(popup.drawn, 1);
    EXPECT_EQ(popup.data, 0x1234u);
}

TEST_F(Menus, ChildAcceleratorsComeBeforeTheFrames)
{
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
    EXPECT_EQ(Trail(), (std::vector<std::string>{"frame 32774"}));
    child->MDIDestroy();
    backend.RunUntilIdle();
}

TEST_F(Menus, MenuBarScreenshot)
{
    modal::SetEnterHook([this](HWND p) {
        Save(frame->m_hWnd, "MfcMenuBar.png");
        Save(p, "MfcMenuBarPopup.png");
        PlaySteps(p, {EscapeTwice()});
    });
    backend.Click(Bar(), Center(menus::BarItemRect(Bar(), 0)));
    backend.RunUntilIdle();
}

TEST(MenuApi, ItemsByPositionAndByCommand)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 10, "a");
    AppendMenu(file, MF_STRING, 11, "b");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
    EXPECT_EQ(GetMenuItemCount(file), 2);
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a submenu
    EXPECT_TRUE(InsertMenu(bar, 11, MF_BYCOMMAND | MF_STRING, 12, "c"));  // before 11, inside File
    EXPECT_EQ(GetMenuItemID(file, 1), 12u);
    EXPECT_EQ(EnableMenuItem(bar, 12, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    EXPECT_TRUE(DeleteMenu(file, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemID(file, 0), 12u);
    EXPECT_EQ(EnableMenuItem(bar, 99, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));  // submenus go with their menu
}

} // namespace
