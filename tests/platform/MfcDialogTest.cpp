// Dialogs from code templates: modal dialogs answered by scripted keys, Enter/Escape/Tab,
// the default-button look, modeless dialogs, and the opening time of a large dialog.
#include "MfcTestSupport.h"

#include "platform/base/CodePage.h"

#include "platform/mfc/CButton.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CEdit.h"


using namespace mfctest;

namespace {

constexpr UINT IDD_TEST = 900;
constexpr int IDC_DIALOG_NAME = 1001;
constexpr int IDC_FLAG = 1002;
constexpr int IDC_NOTES = 1003;
constexpr int IDC_APPLY = 1004;

// The template is built once by the lambda on the first call and kept in a static, so its address
// stays valid for registration and for InitModalIndirect.
const DialogTemplate& TestTemplate()
{
    static const DialogTemplate dialog = [] {
        DialogTemplate d;
        d.cx = 220;
        d.cy = 120;
        d.title = "测试";
        // The order of the items sets the Tab order walked by the key tests: name edit, check box,
        // notes, OK, Cancel, Apply. The label has no WS_TABSTOP.
        d.items = {
            {WS_VISIBLE | SS_LEFT, 0, 7, 9, 40, 8, IDC_STATIC, "STATIC", "名称(&N):"},
            {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 7, 110, 14, IDC_DIALOG_NAME, "EDIT", ""},
            {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 50, 25, 110, 10, IDC_FLAG, "BUTTON", "记住"},
            {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 0, 50, 40, 110, 30, IDC_NOTES, "EDIT", ""},
            {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 165, 7, 50, 14, IDOK, "BUTTON", "确定"},
            {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 165, 24, 50, 14, IDCANCEL, "BUTTON", "取消"},
            {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 165, 41, 50, 14, IDC_APPLY, "BUTTON", "应用"},
        };
        return d;
    }();
    return dialog;
}

// The test dialog keeps what OnOK reads in its members, so the values can still be checked after
// the dialog and its controls are destroyed.
class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(IDD_TEST) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        initialised = true;
        return TRUE;
    }
    void OnOK() override
    {
        // The controls are read before CDialog::OnOK, because the base call ends the dialog.
        GetDlgItemText(IDC_DIALOG_NAME, name);
        GetDlgItemText(IDC_NOTES, notes);
        flag = IsDlgButtonChecked(IDC_FLAG);
        CDialog::OnOK();
    }
    // Apply ends the dialog with its own id, so DoModal returns IDC_APPLY.
    void OnApply() { EndDialog(IDC_APPLY); }
    bool initialised = false;
    CString name;
    CString notes;
    UINT flag = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_BN_CLICKED(IDC_APPLY, &TestDialog::OnApply)
END_MESSAGE_MAP()

class Dialogs : public MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        // The template is registered for every test, so CDialog(IDD_TEST) can find IDD_TEST.
        RegisterDialogTemplate(IDD_TEST, TestTemplate());
    }
    INT_PTR Run(TestDialog& dialog, std::vector<Step> steps)
    {
        // The steps are copied into the hook, which stays set after DoModal returns.
        modal::SetEnterHook([steps](HWND hwnd) { PlaySteps(hwnd, steps); });
        return dialog.DoModal();
    }
    Step Key(UINT vk, UINT modifiers = 0)
    {
        return [this, vk, modifiers](HWND) { backend.PressKey(vk, modifiers); };
    }
    Step Type(const char* utf8)
    {
        // Only the pointer is captured, so the text must outlive the step; string literals do.
        return [this, utf8](HWND) { backend.TypeText(utf8); };
    }
};

TEST_F(Dialogs, ModalDialogAnsweredByScriptedKeys)
{
    TestDialog dialog;
    // Focus starts in the name edit. Tab moves to the check box, Space checks it, and Enter on the
    // check box presses the default OK.
    INT_PTR result = Run(dialog, {Type("笔记abc"), Key(VK_TAB), Key(VK_SPACE), Key(VK_RETURN)});
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dialog.initialised);
    EXPECT_EQ(dialog.name, Gbk("笔记abc"));
    EXPECT_EQ(dialog.flag, BST_CHECKED);  // Tab moved to the check box, Space checked it
    EXPECT_EQ(dialog.m_hWnd, nullptr);    // destroyed when the loop ended
}

TEST_F(Dialogs, EnterEscapeAndTabFollowTheFocus)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        INT_PTR expected;
        const char* notes;
    };
    const Step close = [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); };
    const Step clickOk = [this](HWND d) { backend.Click(GetDlgItem(d, IDOK), {5, 5}); };
    // From the name edit, two Shift+Tabs wrap back past the first item to Apply, then move to
    // Cancel, which Space presses.
    const Case cases[] = {
        {"enter in the first edit presses the default button", {Key(VK_RETURN)}, IDOK, ""},
        {"escape cancels", {Key(VK_ESCAPE)}, IDCANCEL, ""},
        {"the close box cancels", {close}, IDCANCEL, ""},
        {"enter on a focused push button presses it",  // edit, check, notes, OK, Cancel, Apply
         {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, IDC_APPLY, ""},
        {"shift+tab goes backwards, wrapping", {Key(VK_TAB, headless::kShift), Key(VK_TAB, headless::kShift), Key(VK_SPACE)},
         IDCANCEL, ""},
        {"a multi-line edit that wants Enter keeps it, Escape still cancels",
         {Key(VK_TAB), Key(VK_TAB), Type("a"), Key(VK_RETURN), Type("b"), Key(VK_ESCAPE)}, IDCANCEL, ""},
        {"enter in the notes stays there; OK by mouse",
         {Key(VK_TAB), Key(VK_TAB), Type("x"), Key(VK_RETURN), Type("y"), clickOk}, IDOK, "x\r\ny"},
    };
    // A fresh dialog is made for each case, because the last one was destroyed when its loop
    // ended.
    for (const Case& c : cases) {
        TestDialog dialog;
        EXPECT_EQ(Run(dialog, c.steps), c.expected) << c.name;
        // notes is only filled in by OnOK, so it is only checked when the case ends with OK.
        // ES_WANTRETURN keeps Enter as "\r\n" in the notes.
        if (c.expected == IDOK) {
            EXPECT_EQ(dialog.notes, c.notes) << c.name;
        }
    }
}

TEST_F(Dialogs, DefaultButtonLookFollowsTheFocus)
{
    TestDialog dialog;
    // The dialog is modeless here, so no modal loop runs and the hook is not involved.
    ASSERT_TRUE(dialog.Create(IDD_TEST));
    dialog.ShowWindow(SW_SHOW);
    backend.RunUntilIdle();
    auto type = [&](int id) { return GetWindowLong(GetDlgItem(dialog.m_hWnd, id), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(type(IDOK), BS_DEFPUSHBUTTON);
    // A hand-built WM_KEYDOWN goes straight to IsDialogMessage; its hwnd is set to the focused
    // control before each call, because the Tab is handled relative to that control.
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_TAB;
    // Four Tabs from the name edit move through the check box, the notes and OK to reach Cancel.
    for (int i = 0; i < 4; ++i) {  // to Cancel
        msg.hwnd = GetFocus();
        EXPECT_TRUE(IsDialogMessage(dialog.m_hWnd, &msg));
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog.m_hWnd, IDCANCEL));
    // A push button that takes the focus becomes the default, and OK goes back to a plain push
    // button.
    EXPECT_EQ(type(IDCANCEL), BS_DEFPUSHBUTTON);
    EXPECT_EQ(type(IDOK), BS_PUSHBUTTON);
    Save(dialog.m_hWnd, "MfcDialog.png");
    dialog.DestroyWindow();
}

TEST_F(Dialogs, ModalDialogsNestAndDisableTheirOwner)
{
    TestDialog outer;
    INT_PTR inner = 0;
    bool ownerDisabledInside = false;
    int depth = 0;
    // On the first entry, which is the outer dialog's loop, the hook replaces itself before
    // opening the inner dialog, so depth never goes past 1.
    modal::SetEnterHook([&](HWND hwnd) {
        if (++depth == 1) {
            // Inside the outer loop: open a second dialog owned by the first.
            CWnd* owner = CWnd::FromHandle(hwnd);
            modal::SetEnterHook([&](HWND innerHwnd) {
                ownerDisabledInside = !IsWindowEnabled(hwnd) && IsWindowEnabled(innerHwnd);
                PlaySteps(innerHwnd, {Key(VK_ESCAPE)});
            });
            TestDialog second;
            // The inner dialog is owned by the outer one, so the outer one should be disabled
            // while the inner one runs.
            second.InitModalIndirect(&TestTemplate(), owner);
            inner = second.DoModal();
            // Enter is only played to the outer dialog after the inner DoModal has returned.
            PlaySteps(hwnd, {Key(VK_RETURN)});
        }
    });
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(inner, IDCANCEL);
    EXPECT_TRUE(ownerDisabledInside);
}

// CenterWindow: a child in its parent's client area; a pop-up over the first shown window of the
// alternate, its owner and the main window, else over the work area, and never off it.
TEST_F(Dialogs, CenterWindowPicksWhatToCentreOverAndStaysOnTheWorkArea)
{
    // A 1280x800 screen with a 770-pixel-high work area. Every box is 200x100, so centring over a
    // point puts its corner 100 left of and 50 above that point.
    backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 770});
    CWinApp app;
    auto top = [](RECT r, DWORD style, HWND owner) {
        return CreateWindowEx(0, "MfcTestParent", "t", WS_POPUP | style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    };
    HWND main = top({0, 0, 600, 400}, WS_VISIBLE, nullptr);
    CWnd mainWnd;
    mainWnd.Attach(main);
    app.m_pMainWnd = &mainWnd;
    struct Case {
        const char* name;
        RECT owner;  // empty: none
        bool ownerShown;
        bool alternate;  // centre over a third window at (700, 300, 900, 500)
        POINT expected;
    };
    // Owner centre (300, 250) gives (200, 200); main centre (300, 200) gives (200, 150); alternate
    // centre (800, 400) gives (700, 350). Owner centre (1240, 735) would give (1140, 685), which
    // is clamped to (1280-200, 770-100) = (1080, 670).
    const Case cases[] = {
        {"over its owner", {100, 100, 500, 400}, true, false, {200, 200}},
        {"a hidden owner: over the main window", {100, 100, 500, 400}, false, false, {200, 150}},
        {"over the alternate before the owner", {100, 100, 500, 400}, true, true, {700, 350}},
        {"an owner at the corner: kept on the work area", {1200, 700, 1280, 770}, true, false, {1080, 670}},
    };
    HWND other = top({700, 300, 900, 500}, WS_VISIBLE, nullptr);
    for (const Case& c : cases) {
        HWND owner = top(c.owner, c.ownerShown ? WS_VISIBLE : 0, nullptr);
        HWND box = top({0, 0, 200, 100}, 0, owner);
        CWnd::FromHandle(box)->CenterWindow(c.alternate ? CWnd::FromHandle(other) : nullptr);
        RECT r{};
        GetWindowRect(box, &r);
        EXPECT_EQ(r.left, c.expected.x) << c.name;
        EXPECT_EQ(r.top, c.expected.y) << c.name;
        EXPECT_EQ(r.right - r.left, 200) << c.name;
        DestroyWindow(box);
        DestroyWindow(owner);
    }
    // Without a main window to fall back on: the middle of the work area.
    ShowWindow(main, SW_HIDE);
    HWND lone = top({0, 0, 200, 100}, 0, nullptr);
    CWnd::FromHandle(lone)->CenterWindow();
    RECT r{};
    GetWindowRect(lone, &r);
    EXPECT_EQ(r.left, 540);
    EXPECT_EQ(r.top, 335);
    // A child: in the middle of its parent's client area.
    HWND child = Control(main, "STATIC", "", 0, {0, 0, 50, 40}, 5);
    CWnd::FromHandle(child)->CenterWindow();
    RECT client{};
    GetClientRect(main, &client);
    GetWindowRect(child, &r);
    POINT at{r.left, r.top};
    ScreenToClient(main, &at);
    // A 50x40 child is centred in main's client area, with integer division rounding down.
    EXPECT_EQ(at.x, (client.right - 50) / 2);
    EXPECT_EQ(at.y, (client.bottom - 40) / 2);
    DestroyWindow(lone);
    DestroyWindow(other);
    app.m_pMainWnd = nullptr;
    // main is detached from mainWnd before it is destroyed through its raw handle.
    mainWnd.Detach();
    DestroyWindow(main);
}

} // namespace
