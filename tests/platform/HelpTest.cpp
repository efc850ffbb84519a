// Help requests: F1 sends WM_HELP with a HELPINFO to the focused window and up its parents
// and owners; WinHelp opens nothing and records what was asked.
#include "MfcTestSupport.h"

#include "platform/mfc/CWnd.h"

using namespace mfctest;

namespace {

// One record per WM_HELP that AnsweringProc handles. f1Held is taken from GetKeyState at handling
// time, and a negative value means the key is down.
struct HelpSeen {
    HWND at = nullptr;  // the window whose procedure answered
    HELPINFO info;
    bool f1Held = false;
};
// Global because the window procedure is a plain function with nowhere else to put its findings.
// SetUp clears it, so each test starts from empty.
std::vector<HelpSeen> g_help;

// Copies the HELPINFO out of lParam, because the pointer is only read during the call. Returning
// TRUE ends the request at this window. Every other message, and every WM_HELP reaching a
// "HelpPasses" window, goes to DefWindowProc, which the tests show handing the request on up.
LRESULT AnsweringProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP) {
        g_help.push_back(HelpSeen{hwnd, *reinterpret_cast<HELPINFO*>(lParam), GetKeyState(VK_F1) < 0});
        return TRUE;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Help : public MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        g_help.clear();
        help::ClearRequests();
        // Two classes that differ only in their procedure: one answers help and the other passes
        // it on.
        WNDCLASS wc;
        wc.lpfnWndProc = &AnsweringProc;
        wc.lpszClassName = "HelpAnswers";
        RegisterClass(&wc);
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = "HelpPasses";
        RegisterClass(&wc);
    }
    // For WS_POPUP windows the parent argument sets the owner, which the owner test relies on. The
    // id travels in the HMENU slot and is what HELPINFO.iCtrlId later reports.
    HWND Make(const char* cls, DWORD style, HWND parent, int id = 0)
    {
        return CreateWindowEx(0, cls, "", style | WS_VISIBLE, 10, 10, 200, 150, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
};

// The request climbs from the edit through the passing pane to the answering top. It still names
// the focused edit, not the window that answered.
TEST_F(Help, F1GoesUpFromTheFocusToTheFirstWindowThatAnswers)
{
    HWND top = Make("HelpAnswers", WS_POPUP, nullptr);
    HWND pane = Make("HelpPasses", WS_CHILD, top, 7);
    HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 100, 20, pane,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(1234)), nullptr, nullptr);
    // Runs creation messages before focusing, so the key goes to the edit.
    backend.RunUntilIdle();
    SetFocus(edit);
    backend.PressKey(VK_F1);
    backend.RunUntilIdle();
    ASSERT_EQ(g_help.size(), 1u);
    EXPECT_EQ(g_help[0].at, top);
    EXPECT_EQ(g_help[0].info.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(g_help[0].info.iCtrlId, 1234);  // the request names the focused control
    EXPECT_EQ(g_help[0].info.hItemHandle, edit);
    EXPECT_EQ(g_help[0].info.cbSize, sizeof(HELPINFO));
    EXPECT_TRUE(g_help[0].f1Held);  // answered while F1 is still down

    // Ctrl+F1 and other keys ask for nothing; the edit still takes its text.
    backend.PressKey(VK_F1, headless::kControl);
    backend.TypeText("a");
    backend.RunUntilIdle();
    EXPECT_EQ(g_help.size(), 1u);
    char text[8] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "a");
    // Destroying the top also destroys the pane and the edit under it.
    DestroyWindow(top);
}

// The popup has no parent chain to climb, so an unanswered request goes to its owner.
TEST_F(Help, AnUnansweredRequestReachesTheOwnerOfATopLevelWindow)
{
    HWND owner = Make("HelpAnswers", WS_POPUP, nullptr);
    HWND popup = Make("HelpPasses", WS_POPUP | WS_CAPTION, owner);
    backend.RunUntilIdle();
    SetActiveWindow(popup);
    SetFocus(popup);
    backend.PressKey(VK_F1);
    backend.RunUntilIdle();
    ASSERT_EQ(g_help.size(), 1u);
    EXPECT_EQ(g_help[0].at, owner);
    EXPECT_EQ(g_help[0].info.hItemHandle, popup);
    DestroyWindow(owner);
}

// Turns the control id into a help context by adding 500. With the OK button, IDOK is 1, so the
// recorded data is 501.
class HelpfulWnd : public CWnd {
public:
    BOOL OnHelpInfo(HELPINFO* info)
    {
        WinHelp(static_cast<DWORD_PTR>(info->iCtrlId) + 500, HELP_CONTEXT);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpfulWnd, CWnd)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

TEST_F(Help, FrameworkWindowsAnswerThroughTheirMapAndWinHelpRecords)
{
    // With no help path set, the file name is taken from m_pszExeName with ".hlp" appended, as
    // requests[0] shows.
    CWinApp app("help");
    app.m_pszExeName = "brellix";
    HelpfulWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, CWnd::RegisterDefaultClass(), "w", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                             nullptr));
    HWND button = CreateWindowEx(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, 5, 5, 60, 20, wnd.m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
    backend.RunUntilIdle();
    SetFocus(button);
    backend.PressKey(VK_F1);
    backend.RunUntilIdle();
    // 0x105 is HELP_PARTIALKEY's value in the Windows headers. The command is recorded as given,
    // with no window.
    app.WinHelp(0, HELP_PARTIALKEY);  // no main window: asked without one
    // Once a path is set, it is used as it stands.
    app.m_pszHelpFilePath = "C:\\help\\map.hlp";
    app.WinHelp(42, HELP_FINDER);

    std::vector<help::Request> requests = help::Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].hwnd, wnd.m_hWnd);
    EXPECT_EQ(requests[0].file, "brellix.hlp");
    EXPECT_EQ(requests[0].command, HELP_CONTEXT);
    EXPECT_EQ(requests[0].data, static_cast<ULONG_PTR>(500 + IDOK));
    EXPECT_EQ(requests[1].hwnd, nullptr);
    EXPECT_EQ(requests[1].command, 0x105u);
    EXPECT_EQ(requests[2].file, "C:\\help\\map.hlp");
    EXPECT_EQ(requests[2].data, 42u);
    wnd.DestroyWindow();
}

// 100 requests with data 0 to 99 leave the last 64, so the first kept is 100 - 64 = 36.
TEST_F(Help, WinHelpKeepsOnlyTheLatestRequests)
{
    for (ULONG_PTR i = 0; i < 100; ++i)
        EXPECT_TRUE(WinHelp(nullptr, "a.hlp", HELP_CONTEXT, i));
    std::vector<help::Request> requests = help::Requests();
    ASSERT_EQ(requests.size(), 64u);
    EXPECT_EQ(requests.front().data, 36u);
    EXPECT_EQ(requests.back().data, 99u);
}

} // namespace
