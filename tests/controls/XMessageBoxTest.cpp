// The program's message box driven headlessly: button sets and custom captions answered by
// keys and clicks, the countdown and the disabled period on the virtual clock, remembered
// answers read back from the registry file, Ctrl+C, awkward input, and the store's adapter.
#include "ControlsTestSupport.h"

#include "controls/StoreMessageBoxAdapter.h"
#include "controls/XMessageBox.h"
#include "platform/base/Clock.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/LastError.h"
#include "platform/controls/Menus.h"
#include "platform/shell/Registry.h"
#include "platform/window/Help.h"

#include <algorithm>
#include <cstring>

using namespace controlstest;

namespace {

// What Inspect records of a box when its modal loop starts; shown stays false when the hook never
// runs, as when a remembered answer is returned without a box. ids runs parallel to captions.
struct Seen {
    bool shown = false;
    std::vector<std::string> captions;  // push buttons, left to right
    std::vector<int> ids;
    int defaultId = 0;
    int focused = 0;
    bool ownerDisabled = false;
    bool hasCheckBox = false;
    std::string title;
    RECT box{};      // screen
    RECT message{};  // screen
};

// Walks the box's direct children: id 5555 marks the check box, other BUTTON children are push
// buttons, and the child with id 1001 gives the message rectangle. Buttons are sorted by left edge
// so captions and ids read left to right. The default is DM_GETDEFID's low word; ownerDisabled is
// true only for a non-null owner disabled while the box is up.
Seen Inspect(HWND box, HWND owner)
{
    Seen seen;
    seen.shown = true;
    std::vector<std::pair<LONG, HWND>> buttons;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassName(child, cls, sizeof cls);
        int id = GetDlgCtrlID(child);
        RECT r;
        GetWindowRect(child, &r);
        // The check box is also of class BUTTON, so its id is tested first to keep it out of the
        // push buttons.
        if (id == 5555)
            seen.hasCheckBox = true;
        else if (std::string(cls) == "BUTTON")
            buttons.push_back({r.left, child});
        else if (id == 1001)
            seen.message = r;
    }
    std::sort(buttons.begin(), buttons.end());
    for (const auto& [x, button] : buttons) {
        seen.captions.push_back(TextOf(button));
        seen.ids.push_back(GetDlgCtrlID(button));
    }
    seen.defaultId = LOWORD(SendMessage(box, DM_GETDEFID, 0, 0));
    seen.focused = GetDlgCtrlID(GetFocus());
    seen.ownerDisabled = owner && !IsWindowEnabled(owner);
    seen.title = TextOf(box);
    GetWindowRect(box, &seen.box);
    return seen;
}

class XMessageBoxes : public ControlsTest {
protected:
    Step Key(UINT vk, UINT modifiers = 0)
    {
        // The key is pressed when the step is played, not when it is built.
        return [this, vk, modifiers](HWND) { backend.PressKey(vk, modifiers); };
    }
    Step ClickButton(int id)
    {
        // The control is looked up by id in the box passed at play time and clicked 4 pixels in
        // from its corner.
        return [this, id](HWND box) { backend.Click(GetDlgItem(box, id), POINT{4, 4}); };
    }

    // Shows the box, inspects it once its loop runs, then plays the steps.
    UINT Run(HWND owner, const char* utf8Text, UINT style, const MessageBoxParams* params, std::vector<Step> steps,
             Seen* seen = nullptr, const char* caption = "提示")
    {
        // steps is copied into the hook while seen and owner are captured by reference, which
        // holds because the hook is cleared before Run returns. The hook fires only if a box
        // enters its loop, so seen is left untouched, shown false, when the call returns without
        // one.
        modal::SetEnterHook([&, steps](HWND box) {
            if (seen)
                *seen = Inspect(box, owner);
            mfctest::PlaySteps(box, steps);
        });
        std::string text = G(utf8Text);
        // A null caption is passed on as null so the box's own default title can be tested; title
        // must outlive the call because only its pointer is passed.
        std::string title = caption ? G(caption) : std::string();
        UINT result = XMessageBox(owner, text.c_str(), caption ? title.c_str() : nullptr, style, params);
        // Cleared so a later box in the same test does not replay these steps.
        modal::SetEnterHook(nullptr);
        return result;
    }

    static MessageBoxParams Custom(const char* utf8Captions)
    {
        MessageBoxParams params;
        // Captions are separated by newlines, as in the cases below.
        params.SetCustomButtons(G(utf8Captions).c_str());
        return params;
    }
};

std::vector<std::string> Gs(std::initializer_list<const char*> utf8)
{
    std::vector<std::string> out;
    for (const char* s : utf8)
        out.push_back(G(s));
    return out;
}

TEST_F(XMessageBoxes, EachButtonSetShowsItsButtonsAndEnterPressesTheDefault)
{
    struct Case {
        const char* name;
        UINT style;
        std::vector<std::string> captions;
        std::vector<int> ids;
        int defaultId;
    };
    // The low four bits of the style choose the set; 12 is not a set and falls back to a lone OK.
    // A default past the last button falls back to the first. With Yes to All and No to All five
    // buttons appear, and MB_DEFBUTTON4 picks N&o to All, id 20.
    const Case cases[] = {
        {"0 OK", MB_OK, {"OK"}, {IDOK}, IDOK},
        {"1 OK Cancel", MB_OKCANCEL | MB_DEFBUTTON2, {"OK", "Cancel"}, {IDOK, IDCANCEL}, IDCANCEL},
        {"2 Abort Retry Ignore", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {"&Abort", "&Retry", "&Ignore"}, {3, 4, 5}, 5},
        {"3 Yes No Cancel", MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, {IDYES, IDNO, IDCANCEL}, IDYES},
        {"3 with Yes/No to All", MB_YESNOCANCEL | MB_YESTOALL | MB_NOTOALL | MB_DEFBUTTON4,
         {"&Yes", "Y&es to All", "&No", "N&o to All", "Cancel"}, {6, 19, 7, 20, 2}, 20},
        {"4 Yes No", MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"}, {IDYES, IDNO}, IDNO},
        {"5 Retry Cancel", MB_RETRYCANCEL, {"&Retry", "Cancel"}, {4, 2}, 4},
        {"6 Cancel Try Continue", MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, {"Cancel", "&Try Again", "&Continue"},
         {2, 10, 11}, 10},
        {"7 Continue Abort", MB_CONTINUEABORT, {"&Continue", "&Abort"}, {11, 3}, 11},
        {"8 Skip", MB_SKIPSKIPALLCANCEL | MB_DEFBUTTON2, {"&Skip", "S&kip All", "Cancel"}, {14, 15, 2}, 15},
        {"9 Ignore", MB_IGNOREIGNOREALLCANCEL, {"&Ignore", "I&gnore All", "Cancel"}, {5, 16, 2}, 5},
        {"12 is a lone OK", 12, {"OK"}, {IDOK}, IDOK},
        {"default past the last is the first", MB_YESNO | MB_DEFBUTTON4, {"&Yes", "&No"}, {6, 7}, 6},
        {"Help follows the set", MB_OK | MB_HELP | MB_DEFBUTTON2, {"OK", "&Help"}, {1, 300}, 300},
    };
    HWND owner = Parent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        // Help never ends the box: a click on the first button does.
        UINT result = Run(owner, "继续吗?", c.style, nullptr, {Key(VK_RETURN), ClickButton(c.ids[0])}, &seen);
        EXPECT_EQ(seen.captions, c.captions);
        EXPECT_EQ(seen.ids, c.ids);
        EXPECT_EQ(seen.defaultId, c.defaultId);
        EXPECT_EQ(seen.focused, c.defaultId);
        // The owner is disabled while the box is up and enabled again once it is gone.
        EXPECT_TRUE(seen.ownerDisabled);
        EXPECT_TRUE(IsWindowEnabled(owner));
        // Enter presses the default and ends the box with its id, except where the default is
        // Help: Help leaves the box up, so the click on the first button ends it, giving IDOK in
        // that case.
        EXPECT_EQ(result, static_cast<UINT>(c.defaultId == IDHELPBUTTON ? c.ids[0] : c.defaultId));
    }
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, CustomCaptionsMakeButtons23To26AndClicksAnswer)
{
    struct Case {
        const char* name;
        const char* captions;
        UINT style;
        int click;  // 0: Enter
        std::vector<std::string> shown;
        UINT expected;
    };
    // Custom buttons take ids from 23 upwards in caption order. At most four are shown, empty
    // pieces are skipped, and a default beyond the last button falls back to 23; Enter answers
    // with the default's id, a click with the clicked one.
    const Case cases[] = {
        {"two, second is the default", "是\n否", MB_DEFBUTTON2, 0, Gs({"是", "否"}), 24},
        {"two, fourth asked: the first", "是\n否", MB_DEFBUTTON4, 0, Gs({"是", "否"}), 23},
        {"three, click the third", "是\n否\n取消", MB_DEFBUTTON3, 25, Gs({"是", "否", "取消"}), 25},
        {"three, click the first", "是\n否\n取消", 0, 23, Gs({"是", "否", "取消"}), 23},
        {"one", "确定", 0, 0, Gs({"确定"}), 23},
        {"five give four", "一\n二\n三\n四\n五", MB_DEFBUTTON4, 0, Gs({"一", "二", "三", "四"}), 26},
        {"empty pieces make no button", "是\n\n否\n", 0, 24, Gs({"是", "否"}), 24},
    };
    HWND owner = Parent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxParams params = Custom(c.captions);
        Seen seen;
        std::vector<Step> steps{c.click ? ClickButton(c.click) : Key(VK_RETURN)};
        UINT result = Run(owner, "删除目录操作,继续吗?", c.style, &params, steps, &seen);
        EXPECT_EQ(seen.captions, c.shown);
        // The expected ids are 23, 24, … one per shown caption.
        std::vector<int> ids;
        for (size_t i = 0; i < c.shown.size(); ++i)
            ids.push_back(23 + static_cast<int>(i));
        EXPECT_EQ(seen.ids, ids);
        EXPECT_EQ(result, c.expected);
    }
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, EscapeAndTheCloseBoxAnswerOnlyWhereTheSetAllows)
{
    // Posting WM_CLOSE does what the title bar's close box does.
    const Step close = [](HWND box) { PostMessage(box, WM_CLOSE, 0, 0); };
    MessageBoxParams custom = Custom("是\n否");
    struct Case {
        const char* name;
        UINT style;
        const MessageBoxParams* params;
        std::vector<Step> steps;
        UINT expected;
    };
    // Esc and close answer only in a lone OK box, with IDOK, or a set with Cancel, with IDCANCEL;
    // elsewhere they are ignored and the later click decides. Tab moves focus from the default Yes
    // to No, and Enter then presses the focused button.
    const Case cases[] = {
        {"Esc in an OK box gives 1", MB_OK, nullptr, {Key(VK_ESCAPE)}, IDOK},
        {"the close box of an OK box gives 1", MB_OK, nullptr, {close}, IDOK},
        {"Esc with Cancel gives 2", MB_YESNOCANCEL, nullptr, {Key(VK_ESCAPE)}, IDCANCEL},
        {"the close box with Cancel gives 2", MB_OKCANCEL, nullptr, {close}, IDCANCEL},
        {"Esc in Yes/No does nothing", MB_YESNO, nullptr, {Key(VK_ESCAPE), close, ClickButton(IDNO)}, IDNO},
        {"Esc in Abort/Retry/Ignore does nothing", MB_ABORTRETRYIGNORE, nullptr,
         {Key(VK_ESCAPE), ClickButton(IDIGNORE)}, IDIGNORE},
        {"Esc with custom buttons does nothing", 0, &custom, {Key(VK_ESCAPE), close, ClickButton(24)}, 24},
        {"Tab moves to the next button", MB_YESNO, nullptr, {Key(VK_TAB), Key(VK_RETURN)}, IDNO},
    };
    HWND owner = Parent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(owner, "问题", c.style, c.params, c.steps), c.expected);
    }
    // The close item of the system menu, and with it the desktop's close box, is greyed just
    // where closing does nothing.
    struct Grey {
        UINT style;
        bool closeEnabled;
    };
    for (const Grey& g : {Grey{MB_OK, true}, Grey{MB_OKCANCEL, true}, Grey{MB_YESNO, false}, Grey{MB_ABORTRETRYIGNORE, false}}) {
        // Starts opposite to the expected value, so a hook that never ran fails the check.
        bool seen = !g.closeEnabled;
        modal::SetEnterHook([&](HWND box) {
            seen = window::CloseEnabled(box);
            // Enter presses each set's default, which ends the box.
            backend.PressKey(VK_RETURN);
        });
        XMessageBox(owner, "问题", "c", g.style, nullptr);
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(seen, g.closeEnabled) << g.style;
    }
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, CountdownPressesTheDefaultButtonOnTheVirtualClock)
{
    struct Case {
        const char* name;
        int seconds;
        std::vector<std::string> expectedCaptions;
        DWORD expectedMs;
    };
    // At 1.5 s, 2.5 s, … the default's caption reads "OK = 5", "OK = 4", … down to "OK = 1"; the
    // button is pressed at 6 s, before a sixth reading, so the box lasts 6000 to 7000 ms. A count
    // of 1000 is held to 10, giving ten captions and 11000 ms.
    std::vector<std::string> five;
    for (int n = 5; n >= 1; --n)
        five.push_back("OK = " + std::to_string(n));
    std::vector<std::string> ten;
    for (int n = 10; n >= 1; --n)
        ten.push_back("OK = " + std::to_string(n));
    const Case cases[] = {
        {"five seconds", 5, five, 6000},
        {"1000 is taken as 10", 1000, ten, 11000},
    };
    HWND owner = Parent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxParams params;
        params.countdownSeconds = c.seconds;
        std::vector<std::string> captions;
        std::function<void()> sample;
        modal::SetEnterHook([&](HWND box) {
            // Read the default button's caption half way through each second.
            sample = [&captions, &sample, box] {
                captions.push_back(TextOf(GetDlgItem(box, IDOK)));
                At(box, 1000, [&sample] { sample(); });
            };
            At(box, 1500, [&sample] { sample(); });
        });
        DWORD start = GetTickCount();
        UINT result = XMessageBox(owner, "Time is running", "Countdown", MB_OK, &params);
        DWORD elapsed = GetTickCount() - start;
        modal::SetEnterHook(nullptr);
        // The high bit marks an answer given by the countdown; the low byte is still IDOK.
        EXPECT_EQ(result, 0x80000001u);
        EXPECT_EQ(result & 0xFF, static_cast<UINT>(IDOK)) << "callers compare the low byte";
        EXPECT_EQ(captions, c.expectedCaptions);
        EXPECT_GE(elapsed, c.expectedMs);
        EXPECT_LT(elapsed, c.expectedMs + 1000);
    }
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, ACountdownOfZeroOrLessIsNone)
{
    HWND owner = Parent();
    for (int seconds : {0, -3}) {
        SCOPED_TRACE(seconds);
        MessageBoxParams params = Custom("是\n否");
        params.countdownSeconds = seconds;
        std::string caption;
        modal::SetEnterHook([&](HWND box) {
            // Twenty seconds is well past any countdown, yet the caption still has no count and
            // Enter gives plain 23.
            At(box, 20000, [&, box] {
                caption = TextOf(GetDlgItem(box, 23));
                backend.PressKey(VK_RETURN);
            });
        });
        UINT result = XMessageBox(owner, "No hurry", "Wait", 0, &params);
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(result, 23u) << "pressed by Enter after 20 s, not by a countdown";
        EXPECT_EQ(caption, G("是"));
    }
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, AClickInTheBoxStopsTheCountdownAndRestoresTheCaption)
{
    HWND owner = Parent();
    MessageBoxParams params = Custom("是\n否");
    params.countdownSeconds = 5;
    std::string during, after;
    modal::SetEnterHook([&](HWND box) {
        // At 2.5 s the default 否, id 24 from MB_DEFBUTTON2, shows " = 4"; a click in the box then
        // stops the count. At 9 s, past the 6 s when it would have fired, the caption is plain
        // again and Enter gives 24.
        At(box, 2500, [&, box] {
            during = TextOf(GetDlgItem(box, 24));
            backend.Click(box, POINT{3, 3});
        });
        At(box, 9000, [&, box] {
            after = TextOf(GetDlgItem(box, 24));
            backend.PressKey(VK_RETURN);
        });
    });
    UINT result = XMessageBox(owner, G("删除目录操作,继续吗?").c_str(), G("提示").c_str(), MB_DEFBUTTON2, &params);
    modal::SetEnterHook(nullptr);
    EXPECT_EQ(during, G("否") + " = 4");
    EXPECT_EQ(after, G("否"));
    EXPECT_EQ(result, 24u) << "Enter, without the countdown bit";
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, DisabledPeriodHoldsTheButtonsAndCountsInTheTitle)
{
    HWND owner = Parent();
    MessageBoxParams params;
    params.disabledSeconds = 2;
    bool enabledAtStart = true, enabledLater = false;
    bool closeAtStart = true, closeLater = false;  // the system menu's close item
    std::string titleDuring, titleAfter;
    modal::SetEnterHook([&](HWND box) {
        enabledAtStart = IsWindowEnabled(GetDlgItem(box, IDOK));
        closeAtStart = window::CloseEnabled(box);
        // Enter and Esc pressed while the buttons are disabled do nothing: the box is still up for
        // the 3.5 s step, and the result comes from the Enter pressed there.
        backend.PressKey(VK_RETURN);
        backend.PressKey(VK_ESCAPE);
        At(box, 1500, [&, box] { titleDuring = TextOf(box); });
        // By 3.5 s the two-second period is over: the title has lost its count, OK is enabled and
        // the close item is back.
        At(box, 3500, [&, box] {
            titleAfter = TextOf(box);
            enabledLater = IsWindowEnabled(GetDlgItem(box, IDOK));
            closeLater = window::CloseEnabled(box);
            backend.PressKey(VK_RETURN);
        });
    });
    DWORD start = GetTickCount();
    UINT result = XMessageBox(owner, "Read this first", "Notice", MB_OK, &params);
    modal::SetEnterHook(nullptr);
    EXPECT_FALSE(enabledAtStart);
    EXPECT_TRUE(enabledLater);
    EXPECT_FALSE(closeAtStart);
    EXPECT_TRUE(closeLater) << "an OK box can be closed once its buttons are";
    EXPECT_EQ(titleDuring, "Notice 2");
    EXPECT_EQ(titleAfter, "Notice");
    EXPECT_EQ(result, static_cast<UINT>(IDOK));
    // The box lasted at least until the 3.5 s step, so the early keys did not end it.
    EXPECT_GE(GetTickCount() - start, 3500u);
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, TheValueNameAndKeyOfARememberedAnswer)
{
    EXPECT_EQ(XMessageBoxAnswerValueName("ab", 3), "7d3");
    // An empty key with number 0 still gives a non-empty name.
    EXPECT_EQ(XMessageBoxAnswerValueName("", 0), "0");
    // A double-byte key encodes its bytes alike, signed or not.
    std::string chinese = XMessageBoxAnswerValueName(G("删除").c_str(), 12);
    EXPECT_EQ(chinese.size(), 4u + 2u);
    // Keys longer than 490 bytes are cut.
    EXPECT_EQ(XMessageBoxAnswerValueName(std::string(600, 'x').c_str(), 1).size(), 491u);
    const std::string path = XMessageBoxAnswerKeyPath("");
    // The path lies under Software\, with the program's name and XMessageBox below it; a company
    // name, when given, comes between Software and the program's name.
    EXPECT_EQ(path.rfind("Software\\", 0), 0u);
    EXPECT_NE(path.find("controls_tests\\XMessageBox"), std::string::npos) << path;
    EXPECT_NE(XMessageBoxAnswerKeyPath("Acme").find("Software\\Acme\\controls_tests\\"), std::string::npos);
}

TEST_F(XMessageBoxes, TickedAnswerIsRememberedAndReturnedAtOnceNextTime)
{
    HWND owner = Parent();
    MessageBoxParams params;
    params.answerKey = "delete-folder";
    params.answerNumber = 7;
    const UINT style = MB_YESNO | MB_DONOTASKAGAIN;
    Seen seen;
    // Ticking the check box, 5555, before No makes the answer carry MB_DONOTASKAGAIN, and with
    // answerKey set it is stored.
    UINT first = Run(owner, "删除目录操作,继续吗?", style, &params,
                     {ClickButton(5555), ClickButton(IDNO)}, &seen);
    EXPECT_TRUE(seen.hasCheckBox);
    EXPECT_EQ(first, static_cast<UINT>(IDNO) | MB_DONOTASKAGAIN);

    // Read back from the registry file.
    EXPECT_EQ(XMessageBoxReadAnswer("", "delete-folder", 7), first);
    HKEY key = nullptr;
    // The stored value is a REG_DWORD under the answer key path in HKEY_CURRENT_USER, named by
    // XMessageBoxAnswerValueName from the key and number.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, XMessageBoxAnswerKeyPath("").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, type = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(key, XMessageBoxAnswerValueName("delete-folder", 7).c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, first);

    // Next time nothing is shown.
    Seen again;
    // With the answer stored, the call returns it without creating a box, so the hook never runs
    // and again.shown stays false.
    EXPECT_EQ(Run(owner, "删除目录操作,继续吗?", style, &params, {Key(VK_RETURN)}, &again), first);
    EXPECT_FALSE(again.shown);

    // Another number is another answer; without the check-box style the stored one is ignored.
    EXPECT_EQ(XMessageBoxReadAnswer("", "delete-folder", 8), 0u);
    // Without MB_DONOTASKAGAIN the box is shown again and Enter gives the default Yes.
    EXPECT_EQ(Run(owner, "删除目录操作,继续吗?", MB_YESNO, &params, {Key(VK_RETURN)}), static_cast<UINT>(IDYES));
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, CheckBoxWithoutKeyOrWithCancelStoresNothing)
{
    HWND owner = Parent();
    struct Case {
        const char* name;
        UINT style;
        const char* key;
        std::vector<int> clicks;
        UINT expected;
    };
    // No key: the bit comes back but nothing is stored. Cancel is never stored and carries no bit.
    // An unticked box adds no bit. With two check-box styles, MB_DONOTTELLAGAIN is the one
    // returned.
    const Case cases[] = {
        {"no key: the bit, nothing kept", MB_OK | MB_DONOTTELLAGAIN, nullptr, {5555, IDOK},
         IDOK | MB_DONOTTELLAGAIN},
        {"Cancel is never kept", MB_OKCANCEL | MB_DONOTSHOWAGAIN, "k", {5555, IDCANCEL}, IDCANCEL},
        {"unticked: no bit", MB_OK | MB_DONOTASKAGAIN, "k", {IDOK}, IDOK},
        {"the lowest check-box bit wins", MB_OK | MB_DONOTSHOWAGAIN | MB_DONOTTELLAGAIN, nullptr, {5555, IDOK},
         IDOK | MB_DONOTTELLAGAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxParams params;
        params.answerKey = c.key;
        std::vector<Step> steps;
        for (int id : c.clicks)
            steps.push_back(ClickButton(id));
        EXPECT_EQ(Run(owner, "Notice", c.style, &params, steps), c.expected);
        // Each case checks that key "k" with number 0 still holds nothing afterwards.
        EXPECT_EQ(XMessageBoxReadAnswer("", "k", 0), 0u);
    }
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, CtrlCCopiesTheBoxAsText)
{
    HWND owner = Parent();
    MessageBoxParams params = Custom("是\n否\n取消");
    // Ctrl+C copies; Esc is ignored with custom buttons, so the click on 25 ends the box.
    UINT result = Run(owner, "发现一个备份文件.", MB_DEFBUTTON3, &params, {Key('C', headless::kControl), Key(VK_ESCAPE),
                      ClickButton(25)});
    EXPECT_EQ(result, 25u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
    ASSERT_NE(data, nullptr);
    std::string copied(static_cast<const char*>(GlobalLock(data)));
    GlobalUnlock(data);
    CloseClipboard();
    // The copy is the caption, the message and the buttons, each button followed by three spaces,
    // with lines of 27 dashes between the parts and every line ended by CRLF.
    const std::string dashes(27, '-');
    EXPECT_EQ(copied, dashes + "\r\n" + G("提示") + "\r\n" + dashes + "\r\n" + G("发现一个备份文件.") + "\r\n" + dashes +
                          "\r\n" + G("是") + "   " + G("否") + "   " + G("取消") + "   \r\n" + dashes + "\r\n");
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, AwkwardInputIsHandledSoundly)
{
    HWND owner = Parent();
    // One word far wider than the screen: broken inside the screen at whole characters.
    std::string word(3000, 'W');
    Seen seen;
    EXPECT_EQ(Run(owner, word.c_str(), MB_OK | MB_ICONEXCLAMATION, nullptr, {Key(VK_RETURN)}, &seen),
              static_cast<UINT>(IDOK));
    // The bounds assume a 1280 by 800 screen: the box and its message stay within its width, and
    // the box within its height.
    EXPECT_LE(seen.box.right - seen.box.left, 1280);
    EXPECT_GE(seen.box.left, 0);
    EXPECT_LE(seen.message.right, seen.box.right);
    EXPECT_LE(seen.box.bottom, 800);

    // A message taller than the screen keeps its buttons on the screen.
    std::string tall;
    for (int i = 0; i < 400; ++i)
        tall += "line " + std::to_string(i) + "\n";
    Seen high;
    EXPECT_EQ(Run(owner, tall.c_str(), MB_OK, nullptr, {Key(VK_RETURN)}, &high), static_cast<UINT>(IDOK));
    EXPECT_GE(high.box.top, 0);
    EXPECT_LE(high.box.bottom, 800);

    // A null caption is "Error"; a null text is empty.
    Seen untitled;
    // The null caption is passed through Run's last argument.
    EXPECT_EQ(Run(owner, "x", MB_OK, nullptr, {Key(VK_RETURN)}, &untitled, nullptr), static_cast<UINT>(IDOK));
    EXPECT_EQ(untitled.title, "Error");
    // This hook stays in place for the next two calls, each answered by Enter.
    modal::SetEnterHook([&](HWND box) { mfctest::PlaySteps(box, {Key(VK_RETURN)}); });
    EXPECT_EQ(XMessageBox(owner, static_cast<LPCSTR>(nullptr), nullptr, MB_OK, nullptr), static_cast<UINT>(IDOK));
    // A string id that the table lacks leaves the text empty.
    EXPECT_EQ(XMessageBox(owner, MAKEINTRESOURCE(61234), MAKEINTRESOURCE(61235), MB_OK, nullptr),
              static_cast<UINT>(IDOK));
    modal::SetEnterHook(nullptr);
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, HelpAndReportDoNotEndTheBox)
{
    HWND owner = Parent();
    // The callback cannot capture, so it reaches the list as a static, cleared first so earlier
    // runs leave nothing behind.
    static std::vector<std::pair<std::string, DWORD>> reports;
    reports.clear();
    MessageBoxParams params;
    params.reportCallback = [](LPCSTR text, DWORD data) { reports.push_back({text, data}); };
    params.reportData = 42;
    params.helpContext = 77;
    help::ClearRequests();
    Seen seen;
    // Help and Report are clicked first and leave the box up; OK then ends it. A report callback
    // adds the Re&port button after Help.
    UINT result = Run(owner, "Broken", MB_OK | MB_HELP, &params,
                      {ClickButton(IDHELPBUTTON), ClickButton(IDREPORT), ClickButton(IDOK)}, &seen);
    EXPECT_EQ(result, static_cast<UINT>(IDOK));
    EXPECT_EQ(seen.captions, (std::vector<std::string>{"OK", "&Help", "Re&port"}));
    // The report receives the message text and reportData; help is asked for with HELP_CONTEXT,
    // helpContext and the program's help file.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "Broken");
    EXPECT_EQ(reports[0].second, 42u);
    auto requests = help::Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, HELP_CONTEXT);
    EXPECT_EQ(requests[0].data, 77u);
    EXPECT_NE(requests[0].file.find("controls_tests.hlp"), std::string::npos);
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, OwnCaptionsReplaceTheStandardOnes)
{
    HWND owner = Parent();
    MessageBoxParams params;
    params.useOwnCaptions = TRUE;
    std::string yes = G("是(&Y)");
    // With useOwnCaptions, entry 17 of captions replaces "&Yes", as the shown captions confirm,
    // while No keeps its standard caption. The copy includes the terminator.
    std::memcpy(params.captions[17], yes.c_str(), yes.size() + 1);
    Seen seen;
    EXPECT_EQ(Run(owner, "?", MB_YESNO, &params, {Key(VK_RETURN)}, &seen), static_cast<UINT>(IDYES));
    EXPECT_EQ(seen.captions, (std::vector<std::string>{yes, "&No"}));
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, QuitDuringTheBoxIsPassedOnAfterItIsGone)
{
    HWND owner = Parent();
    // PostQuitMessage during the loop ends the box with 0xFFFFFFFF; the owner is enabled again,
    // and the quit, with its code 3, reaches the backend only after the box is gone.
    UINT result = Run(owner, "Closing", MB_OK, nullptr, {[](HWND) { PostQuitMessage(3); }});
    EXPECT_EQ(result, 0xFFFFFFFFu);
    EXPECT_TRUE(IsWindowEnabled(owner));
    backend.RunUntilIdle();
    EXPECT_TRUE(backend.QuitSeen());
    EXPECT_EQ(backend.QuitCode(), 3);
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, StoreQuestionsGoThroughTheAdapter)
{
    HWND owner = Parent();
    StoreMessageBoxAdapter adapter;
    store::InstallMessageBox(&adapter);
    store::MessageBoxParams params;
    params.customButtons = Gbk("是\n否\n取消");
    params.timeoutSeconds = 5;
    params.textColor = RGB(255, 0, 0);
    params.backgroundColor = RGB(255, 255, 255);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int lowByte;
        bool timedOut;
    };
    const Case cases[] = {
        {"restore", {ClickButton(23)}, store::kCustomButton1, false},
        {"delete", {ClickButton(24)}, store::kCustomButton2, false},
        {"the countdown keeps both files", {}, store::kCustomButton3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        modal::SetEnterHook([&](HWND box) {
            seen = Inspect(box, owner);
            mfctest::PlaySteps(box, c.steps);
        });
        int result = store::InstalledMessageBox()->XMessageBox(owner, Gbk("发现一个备份文件."), Gbk("提示"),
                                                               store::kMbDefButton3, params);
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(seen.captions, Gs({"是", "否", "取消"}));
        EXPECT_EQ(result & 0xFF, c.lowByte);
        EXPECT_EQ((static_cast<UINT>(result) & XMB_TIMEOUT_BIT) != 0, c.timedOut);
    }
    // Uninstalled so later code does not go through this adapter.
    store::InstallMessageBox(nullptr);
    DestroyWindow(owner);
}

TEST_F(XMessageBoxes, Screenshots)
{
    HWND owner = Parent(900, 600);
    // Two custom buttons, the second the default counting down, red text on white.
    {
        MessageBoxParams params = Custom("是\n否");
        params.countdownSeconds = 5;
        params.textColor = RGB(255, 0, 0);
        params.backgroundColor = RGB(255, 255, 255);
        COLORREF back = 0;
        modal::SetEnterHook([&](HWND box) {
            At(box, 1500, [&, box] {
                Shot(box, "xmessagebox-two-countdown.png");
                HDC dc = GetDC(box);
                // Pixel 4,4 of the box's client area shows the background colour.
                back = GetPixel(dc, 4, 4);
                ReleaseDC(box, dc);
                // Esc is ignored with custom buttons, so the click on 23 gives the answer.
                backend.PressKey(VK_ESCAPE);
                backend.Click(GetDlgItem(box, 23), POINT{4, 4});
            });
        });
        UINT result = XMessageBox(owner, G("删除目录操作,继续吗?").c_str(), G("提示").c_str(),
                                  MB_DEFBUTTON2 | MB_ICONQUESTION, &params);
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(result, 23u);
        EXPECT_EQ(back, RGB(255, 255, 255)) << "the message area is white";
    }
    // Three custom buttons, the third the default counting down.
    {
        MessageBoxParams params = Custom("是\n否\n取消");
        params.countdownSeconds = 5;
        params.textColor = RGB(255, 0, 0);
        params.backgroundColor = RGB(255, 255, 255);
        modal::SetEnterHook([&](HWND box) {
            At(box, 2500, [&, box] {
                Shot(box, "xmessagebox-three-countdown.png");
                backend.Click(GetDlgItem(box, 25), POINT{4, 4});
            });
        });
        UINT result = XMessageBox(
            owner,
            G("发现一个备份文件.\n选择[是]进行恢复, 选择[否]会删除这个备份文件, 选择[取消]留待以后处理!").c_str(),
            G("提示").c_str(), MB_DEFBUTTON3, &params);
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(result, 25u);
    }
    // A notice with one button, an exclamation icon and a "don't ask again" box.
    {
        MessageBoxParams params = Custom("取消");
        modal::SetEnterHook([&](HWND box) {
            // Shot as the loop starts; Enter then presses the lone button, 23.
            Shot(box, "xmessagebox-one-button-icon.png");
            mfctest::PlaySteps(box, {Key(VK_RETURN)});
        });
        EXPECT_EQ(XMessageBox(owner, G("因名称冲突,无法移动.").c_str(), G("警告").c_str(),
                              0x20000030 | MB_DONOTASKAGAIN, &params),
                  23u);
        modal::SetEnterHook(nullptr);
    }
    DestroyWindow(owner);
}

} // namespace

namespace {

TEST_F(XMessageBoxes, ScriptedAnswersAreGivenInOrderAndLogged)
{
    HWND owner = Parent();
    // Answers given to the script are returned in order without a box; each call, scripted or not,
    // is logged.
    xmsgbox::Script script;
    script.Answer(24);
    script.Answer(0x80000019u);
    MessageBoxParams params = Custom("是\n否\n取消");
    params.countdownSeconds = 5;
    EXPECT_EQ(XMessageBox(owner, G("删除目录操作,继续吗?").c_str(), G("提示").c_str(), MB_DEFBUTTON2, &params), 24u);
    const CString second = Gbk("第二个");
    // The short form with a CString text logs the style MB_OK | MB_ICONEXCLAMATION.
    EXPECT_EQ(XMessageBox(owner, second, "Notice"), 0x80000019u) << "CString and text mix in the short form";
    // Answers used up: the box is shown and driven as usual.
    EXPECT_EQ(Run(owner, "第三个", MB_OK, nullptr, {Key(VK_RETURN)}), static_cast<UINT>(IDOK));
    ASSERT_EQ(script.Log().size(), 3u);
    EXPECT_EQ(script.Log()[0].text, G("删除目录操作,继续吗?"));
    EXPECT_EQ(script.Log()[0].customButtons, G("是\n否\n取消"));
    EXPECT_EQ(script.Log()[0].countdownSeconds, 5);
    EXPECT_TRUE(script.Log()[0].scripted);
    EXPECT_EQ(script.Log()[1].caption, "Notice");
    EXPECT_EQ(script.Log()[1].style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION)) << "the simple form's style";
    EXPECT_FALSE(script.Log()[2].scripted);
    EXPECT_EQ(script.Log()[2].result, static_cast<UINT>(IDOK));
    DestroyWindow(owner);
}

TEST(XMessageBoxWithoutDesktop, FailsInsteadOfWaiting)
{
    xmsgbox::Script script;
    // Without the fixture there is no desktop: the call returns XMB_CANNOT_CREATE at once, and the
    // script still logs it.
    EXPECT_EQ(XMessageBox(nullptr, "No desktop", "Notice", MB_OK, nullptr), XMB_CANNOT_CREATE);
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].text, "No desktop");
    // The store's restore offer then keeps every file: the low byte is none of 23, 24.
    StoreMessageBoxAdapter adapter;
    store::MessageBoxParams params;
    params.customButtons = Gbk("是\n否\n取消");
    // The adapter's answer then has the low byte 0xFF, none of the custom button ids.
    EXPECT_EQ(adapter.XMessageBox(nullptr, Gbk("发现一个备份文件."), Gbk("提示"), store::kMbDefButton3, params) & 0xFF,
              0xFF);
}

} // namespace
