// The system message box: buttons and default per type, answers by Enter, Esc, mnemonics and
// the close box, its owner disabled and its placement, scripted answers with their log, and
// AfxMessageBox's caption and string-table prompt.
#include "MfcTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/controls/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/mfc/CWnd.h"

using namespace mfctest;

namespace {

// Passes the UTF-8 literal through Gbk and copies the bytes into a std::string, so they can go to
// MessageBox as a narrow C string or be compared with text read back from the box.
std::string G(const char* utf8)
{
    return Gbk(utf8).GetString();
}

// The zeroed 256-byte buffer yields an empty string when nothing is read; GetWindowText cuts text
// longer than 255 characters.
std::string BoxTextOf(HWND hwnd)
{
    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

// A snapshot of a box taken by Inspect from inside its modal loop, so tests can check it after
// MessageBox has returned and the box is gone.
struct Seen {
    std::vector<std::string> captions;  // push buttons, left to right
    std::vector<int> ids;
    int focused = 0;
    int defaultId = 0;
    bool ownerDisabled = false;
    bool hasIcon = false;
    bool closeEnabled = true;
    RECT box{};
    RECT text{};  // the message's static, in client coordinates
};

// Reads the box as it is shown.
Seen Inspect(HWND box, HWND owner)
{
    Seen seen;
    // Buttons are paired with their screen left edge so that sorting puts them in left-to-right
    // order, whatever order the child list gives.
    std::vector<std::pair<LONG, HWND>> buttons;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassName(child, cls, sizeof cls);
        RECT r;
        GetWindowRect(child, &r);
        // Each child is sorted into a button, an SS_ICON static or the message text; if several
        // children fall into the last group, the one enumerated last is kept.
        if (std::string(cls) == "BUTTON") {
            buttons.push_back({r.left, child});
        } else if ((GetWindowLong(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            seen.hasIcon = SendMessage(child, STM_GETICON, 0, 0) != 0;
        } else {
            POINT a{r.left, r.top};
            POINT b{r.right, r.bottom};
            ScreenToClient(box, &a);
            ScreenToClient(box, &b);
            seen.text = RECT{a.x, a.y, b.x, b.y};
        }
    }
    std::sort(buttons.begin(), buttons.end());
    for (const auto& [x, button] : buttons) {
        seen.captions.push_back(BoxTextOf(button));
        seen.ids.push_back(GetDlgCtrlID(button));
    }
    // The focus is turned into a control id, so it can be compared with the button ids without
    // holding on to handles.
    seen.focused = GetDlgCtrlID(GetFocus());
    // DM_GETDEFID puts the default id in the low word, so LOWORD keeps only the id.
    seen.defaultId = LOWORD(SendMessage(box, DM_GETDEFID, 0, 0));
    // With a null owner, as for a box that has no parent, this stays false instead of asking about
    // a null window.
    seen.ownerDisabled = owner && !IsWindowEnabled(owner);
    seen.closeEnabled = window::CloseEnabled(box);
    GetWindowRect(box, &seen.box);
    return seen;
}

class MessageBoxes : public MfcTest {
protected:
    // The key is only pressed when PlaySteps runs the step inside the box's loop, not when Key is
    // called.
    Step Key(UINT vk, UINT modifiers = 0)
    {
        return [this, vk, modifiers](HWND) { backend.PressKey(vk, modifiers); };
    }

    // Shows the box for real, inspects it once it runs, then plays the steps.
    int Run(HWND owner, const char* utf8Text, UINT type, std::vector<Step> steps, Seen* seen = nullptr,
            const char* screenshot = nullptr)
    {
        // seen, owner and screenshot are captured by reference; this only works because the hook
        // runs inside the MessageBox call below, before Run returns. steps is copied.
        modal::SetEnterHook([&, steps](HWND box) {
            // Inspect is given the owner's root ancestor, because the box disables a child's
            // top-level window rather than the child itself.
            if (seen)
                *seen = Inspect(box, owner ? GetAncestor(owner, GA_ROOT) : nullptr);
            if (screenshot)
                Save(box, screenshot);
            PlaySteps(box, steps);
        });
        int result = MessageBox(owner, G(utf8Text).c_str(), G("提示").c_str(), type);
        // The hook is cleared because it refers to this call's locals, which are gone once Run
        // returns.
        modal::SetEnterHook(nullptr);
        return result;
    }
};

TEST_F(MessageBoxes, EachTypeShowsItsButtonsAndDefault)
{
    struct Case {
        UINT type;
        std::vector<const char*> captions;
        std::vector<int> ids;
        int defaultId;
        bool closeBox = true;  // only a box that Escape answers can be closed by the desktop
    };
    const Case cases[] = {
        {MB_OK, {"确定"}, {IDOK}, IDOK},
        {MB_OKCANCEL, {"确定", "取消"}, {IDOK, IDCANCEL}, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {"确定", "取消"}, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {"中止(&A)", "重试(&R)", "忽略(&I)"}, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, false},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {"是(&Y)", "否(&N)", "取消"}, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, {"是(&Y)", "否(&N)"}, {IDYES, IDNO}, IDNO, false},
        {MB_YESNO | MB_DEFBUTTON3, {"是(&Y)", "否(&N)"}, {IDYES, IDNO}, IDYES, false},  // past the last: the first
        {MB_RETRYCANCEL, {"重试(&R)", "取消"}, {IDRETRY, IDCANCEL}, IDRETRY},
        {MB_CANCELTRYCONTINUE, {"取消", "重试(&T)", "继续(&C)"}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL},
    };
    HWND owner = Parent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Seen seen;
        // Enter is played after Inspect has taken its snapshot, so each box closes with its
        // default id, which is what result is compared with.
        int result = Run(owner, "确认?", c.type, {Key(VK_RETURN)}, &seen);
        EXPECT_EQ(result, c.defaultId);  // Enter presses the default, which has the focus
        std::vector<std::string> captions;
        for (const char* caption : c.captions)
            captions.push_back(G(caption));
        EXPECT_EQ(seen.captions, captions);
        EXPECT_EQ(seen.ids, c.ids);
        EXPECT_EQ(seen.defaultId, c.defaultId);
        EXPECT_EQ(seen.focused, c.defaultId);
        EXPECT_TRUE(seen.ownerDisabled);
        EXPECT_EQ(seen.closeEnabled, c.closeBox);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    DestroyWindow(owner);
}

TEST_F(MessageBoxes, KeysAndTheCloseBoxAnswerAsTheTypeAllows)
{
    // WM_CLOSE is posted, so the box handles it in its own loop after the step returns, as it
    // would a click on the close box.
    const Step close = [](HWND box) { PostMessage(box, WM_CLOSE, 0, 0); };
    struct Case {
        const char* name;
        UINT type;
        std::vector<Step> steps;
        int expected;
    };
    // Where the first step must have no effect, a second step answers the box; otherwise the loop
    // would never end.
    const Case cases[] = {
        {"Esc in an OK box", MB_OK, {Key(VK_ESCAPE)}, IDOK},
        {"the close box of an OK box", MB_OK, {close}, IDOK},
        {"Esc with a Cancel button", MB_OKCANCEL, {Key(VK_ESCAPE)}, IDCANCEL},
        {"the close box with a Cancel button", MB_YESNOCANCEL, {close}, IDCANCEL},
        {"Esc in a Yes/No box does nothing; N answers", MB_YESNO, {Key(VK_ESCAPE), Key('N')}, IDNO},
        {"the close box of a Yes/No box does nothing", MB_YESNO, {close, Key('Y')}, IDYES},
        {"Esc in Abort/Retry/Ignore does nothing; I", MB_ABORTRETRYIGNORE, {Key(VK_ESCAPE), Key('I')}, IDIGNORE},
        {"Alt and the mnemonic", MB_RETRYCANCEL, {Key('R', headless::kAlt)}, IDRETRY},
        {"a letter no button marks does nothing", MB_YESNO, {Key('Q'), Key('Y')}, IDYES},
        {"Tab moves to the next button, Enter presses it", MB_YESNO, {Key(VK_TAB), Key(VK_RETURN)}, IDNO},
        {"arrows move too; Space presses", MB_YESNOCANCEL, {Key(VK_RIGHT), Key(VK_RIGHT), Key(VK_SPACE)}, IDCANCEL},
        {"continue by its mnemonic", MB_CANCELTRYCONTINUE, {Key('C')}, IDCONTINUE},
    };
    HWND owner = Parent();
    for (const Case& c : cases)
        EXPECT_EQ(Run(owner, "请选择", c.type, c.steps), c.expected) << c.name;
    DestroyWindow(owner);
}

TEST_F(MessageBoxes, ClickingAButtonAnswers)
{
    HWND owner = Parent();
    // The hook is set directly here, so it is not cleared when the call returns.
    modal::SetEnterHook([this](HWND box) {
        HWND no = GetDlgItem(box, IDNO);
        // GetDlgItem(IDNO) finds the button because each button's id equals the answer it gives.
        // The click at (5, 5) lands inside the button.
        PlaySteps(box, {[this, no](HWND) { backend.Click(no, {5, 5}); }});
    });
    EXPECT_EQ(MessageBox(owner, "?", "t", MB_YESNO), IDNO);
    DestroyWindow(owner);
}

TEST_F(MessageBoxes, LongTextWrapsAndTheBoxCentresOnItsOwner)
{
    HWND owner = CreateWindowEx(0, "MfcTestParent", "owner", WS_POPUP | WS_VISIBLE, 100, 80, 700, 500, nullptr,
                                nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "MfcTestParent", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, owner, nullptr,
                                nullptr, nullptr);
    // Lets the new windows finish showing before the first box opens over them.
    backend.RunUntilIdle();
    std::string longText;
    for (int i = 0; i < 12; ++i)
        longText += "导图文件保存时出现错误,请检查磁盘空间。";
    Seen shortBox;
    Seen longBox;
    // The one-character message gives a single line's height, which the long text is measured
    // against.
    Run(child, "好", MB_OK, {Key(VK_RETURN)}, &shortBox);  // a child's top-level window owns the box
    Run(child, longText.c_str(), MB_OK | MB_ICONHAND, {Key(VK_RETURN)}, &longBox);

    EXPECT_TRUE(shortBox.ownerDisabled);
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int width = longBox.box.right - longBox.box.left;
    EXPECT_LE(width, (work.right - work.left) / 2);  // wrapped, not one endless line
    // A text static more than three times the height of one line proves the long message was
    // wrapped.
    EXPECT_GT(longBox.text.bottom - longBox.text.top, 3 * (shortBox.text.bottom - shortBox.text.top));
    EXPECT_TRUE(longBox.hasIcon);
    EXPECT_FALSE(shortBox.hasIcon);
    EXPECT_GE(longBox.text.left, 32);  // the message stands right of the icon
    std::string manyLines;
    // 200 short lines are far taller than any work area, so the box must be cut to fit on the
    // screen.
    for (int i = 0; i < 200; ++i)
        manyLines += "一行\n";
    Seen tallBox;
    Run(child, manyLines.c_str(), MB_OK, {Key(VK_RETURN)}, &tallBox);
    EXPECT_LE(tallBox.box.bottom - tallBox.box.top, work.bottom - work.top);  // cut, buttons on screen
    EXPECT_GE(tallBox.box.top, work.top);

    // Only the two boxes that fit on the screen are checked for centring on the owner.
    for (const Seen& s : {shortBox, longBox}) {
        EXPECT_NEAR((s.box.left + s.box.right) / 2, 100 + 700 / 2, 1);
        EXPECT_NEAR((s.box.top + s.box.bottom) / 2, 80 + 500 / 2, 1);
    }
    DestroyWindow(owner);
}

TEST_F(MessageBoxes, TaskModalDisablesTheThreadsWindowsAndSystemModalStaysAbove)
{
    HWND first = Parent();
    HWND second = Parent();
    bool bothDisabled = false;
    bool above = false;
    // One hook serves both boxes, so each run overwrites both flags with its own findings.
    modal::SetEnterHook([&](HWND box) {
        bothDisabled = !IsWindowEnabled(first) && !IsWindowEnabled(second);
        above = backend.KeptAbove(box);
        PlaySteps(box, {Key(VK_RETURN)});
    });
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK | MB_TASKMODAL), IDOK);
    EXPECT_TRUE(bothDisabled);
    EXPECT_FALSE(above);
    EXPECT_TRUE(IsWindowEnabled(first) && IsWindowEnabled(second));
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK | MB_SYSTEMMODAL), IDOK);
    // Both windows stay enabled this time, because the box has no owner and is system-modal, not
    // task-modal.
    EXPECT_FALSE(bothDisabled);  // without an owner only a task-modal box disables windows
    EXPECT_TRUE(above);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(MessageBoxes, ScreenshotWithIconAndChineseText)
{
    HWND owner = Parent(640, 480);
    struct Looked {
        COLORREF background = 0, defaultFrame = 0, plainEdge = 0;
        int yellow = 0, textInk = 0, captionInk = 0;
    } looked;
    modal::SetEnterHook([&](HWND box) {
        Save(box, "MessageBox.png");
        RECT client{};
        GetClientRect(box, &client);
        // The pixel two in from the top-right of the client area is away from the icon, the text
        // and the buttons, so it shows the plain background.
        looked.background = PixelAt(box, client.right - 2, 2);
        // Pixel (0, 0) of the Yes button is its outermost frame; the other buttons' pixel (1, 1)
        // is tested for the raised edge.
        looked.defaultFrame = PixelAt(GetDlgItem(box, IDYES), 0, 0);
        looked.plainEdge = PixelAt(GetDlgItem(box, IDNO), 1, 1);
        // This counts the black pixels where the Cancel caption is drawn.
        looked.captionInk = CountColour(GetDlgItem(box, IDCANCEL), RECT{4, 4, 60, 20}, RGB(0, 0, 0));
        // Only STATIC children are sampled: an icon static is counted for yellow and any other
        // static for black text, and the last such static found wins.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[16] = {};
            GetClassName(child, cls, sizeof cls);
            if (std::string(cls) != "STATIC")
                continue;
            RECT r{};
            GetClientRect(child, &r);
            if ((GetWindowLong(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                looked.yellow = CountColour(child, r, RGB(255, 210, 0));
            else
                looked.textInk = CountColour(child, r, RGB(0, 0, 0));
        }
        // Escape answers this box because it has a Cancel button.
        PlaySteps(box, {Key(VK_ESCAPE)});
    });
    MessageBox(owner, G("地图“项目计划”已被修改。\n是否保存修改?").c_str(), G("提示").c_str(),
               MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    modal::SetEnterHook(nullptr);
    EXPECT_EQ(looked.background, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(looked.defaultFrame, RGB(0, 0, 0)) << "the default button is framed in black";
    EXPECT_EQ(looked.plainEdge, GetSysColor(COLOR_BTNHIGHLIGHT)) << "the other buttons are raised";
    EXPECT_GT(looked.captionInk, 30);
    EXPECT_GT(looked.yellow, 100) << "the exclamation icon";
    EXPECT_GT(looked.textInk, 200) << "two lines of Chinese text";
    DestroyWindow(owner);
}

TEST_F(MessageBoxes, ScriptedAnswersAreGivenWithoutShowingAndEveryBoxIsLogged)
{
    // Counts the boxes that really ran a modal loop; scripted answers must leave it unchanged.
    int loops = 0;
    modal::SetEnterHook([&](HWND box) {
        ++loops;
        PlaySteps(box, {Key(VK_RETURN)});
    });
    // Answers are queued in order, and each MessageBox call takes the next one without showing a
    // box; the two queued here are used up by the next two calls.
    msgbox::Script script;
    script.Answer(IDNO);
    script.Answer(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, G("删除这个节点?").c_str(), G("警告").c_str(), MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "b", nullptr, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(loops, 0);
    // The queue is empty now, so this box is shown. The hook's Enter presses Cancel, the default
    // under MB_DEFBUTTON2.
    EXPECT_EQ(MessageBox(nullptr, "c", "t", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);  // shown and run
    EXPECT_EQ(loops, 1);
    // Type 7 names no button set, so the call returns 0 and sets the last error.
    EXPECT_EQ(MessageBox(nullptr, "d", "t", 7), 0);  // no such button set
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MSGBOX_STYLE);

    // Three entries are logged: two scripted and one shown. The call with the invalid style adds
    // none.
    const std::vector<msgbox::Shown>& log = script.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].text, G("删除这个节点?"));
    EXPECT_EQ(log[0].caption, G("警告"));
    EXPECT_EQ(log[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(log[0].scripted);
    EXPECT_EQ(log[1].caption, G("错误"));  // a null caption
    EXPECT_FALSE(log[2].scripted);
    EXPECT_EQ(log[2].result, IDCANCEL);
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
}

// Without a back end nothing can show or answer the box: it fails at once instead of waiting,
// while scripted answers still come.
TEST(MessageBoxWithoutDesktop, FailsAtOnceButTakesScriptedAnswers)
{
    // This test has no fixture and so no back end. The first box therefore returns 0 at once and
    // is still logged, with result 0.
    msgbox::Script script;
    EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_YESNO), 0);
    // The answer is queued after the failed call, so only the second call takes it.
    script.Answer(IDYES);
    EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_YESNO), IDYES);
    ASSERT_EQ(script.Log().size(), 2u);
    EXPECT_EQ(script.Log()[0].result, 0);
}

TEST_F(MessageBoxes, AfxMessageBoxUsesTheAppNameAndTheStringTable)
{
    // The app's name, in GBK, becomes the caption for both AfxMessageBox and CWnd::MessageBox
    // (log[0] and log[2]).
    CWinApp app(Gbk("思维导图").GetString());
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, CWnd::RegisterDefaultClass(), "main", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr));
    // With main as the app's main window, AfxMessageBox makes it the owner, which log[0].owner
    // checks.
    app.m_pMainWnd = &main;
    // Registers string 4101, so AfxMessageBox(4101, ...) loads it as the prompt.
    resources::RegisterString(4101, Gbk("无法打开文件。"));
    msgbox::Script script;
    script.Answer(IDOK);
    script.Answer(IDYES);
    script.Answer(IDOK);
    EXPECT_EQ(AfxMessageBox(G("Error for: a.tmap").c_str()), IDOK);
    EXPECT_EQ(AfxMessageBox(4101, MB_YESNO), IDYES);
    EXPECT_EQ(main.MessageBox("x"), IDOK);
    const std::vector<msgbox::Shown>& log = script.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].caption, G("思维导图"));
    EXPECT_EQ(log[0].owner, main.m_hWnd);
    // AfxMessageBox called without a type logs MB_OK.
    EXPECT_EQ(log[0].type, MB_OK);
    EXPECT_EQ(log[1].text, G("无法打开文件。"));
    EXPECT_EQ(log[1].type, MB_YESNO);
    EXPECT_EQ(log[2].caption, G("思维导图"));
    // m_pMainWnd is cleared before main is destroyed, so the app no longer points at it.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

} // namespace
