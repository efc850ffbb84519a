// The coloured list box (lines, colours, log file, trimming when full, copying, double clicks
// and the line editor) and the prompt edit.
#include "ControlsTestSupport.h"

#include "controls/CXEditPrompt.h"
#include "controls/CXListBox.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/SystemInfo.h"
#include "platform/controls/ListBox.h"

#include <fstream>
#include <sstream>

using namespace controlstest;

namespace {

// One message caught by ListHost. For text-carrying messages, the text is copied from lParam as
// soon as the message arrives.
struct Request {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;
};

// A top-level window that records the requests its children send.
class ListHost : public CWnd {
public:
    std::vector<Request> requests;
    UINT textMessage = 0;  // the message whose lParam is text

    // Creates an ownerless, visible popup of a freshly registered class and turns MFC's BOOL
    // result into a bool.
    bool Make(int width = 320, int height = 240)
    {
        return CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr,
                        0) != FALSE;
    }

protected:
    // Catches the list's request message and the prompt's command message, records them and
    // returns 0 without default handling. Every other message goes to CWnd as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CXListBox::kRequestMessage || message == CXEditPrompt::kCommandMessage) {
            Request r{message, wParam, lParam, {}};
            // lParam is read as text for every prompt command, and for list requests other than
            // wParam 1. A wParam of 1 carries an item id, such as 4242 in the double-click test,
            // not a pointer.
            if (message == CXEditPrompt::kCommandMessage || wParam != 1) r.text = reinterpret_cast<const char*>(lParam);
            requests.push_back(r);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Copies the clipboard's CF_TEXT contents into a string. It returns an empty string if the
// clipboard cannot be opened, holds no text or cannot be locked.
std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (auto block = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
        const char* bytes = static_cast<const char*>(GlobalLock(block));
        text = bytes ? bytes : "";
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

// A fixture with a host popup and one list box child. The list's window is created only by
// MakeList, so a test can first try the list with no window at all.
class ListsEdits : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(host.Make());
    }
    void TearDown() override
    {
        // List capacity is process-wide, so it is restored here to keep a lowered value from
        // reaching later tests.
        controls::SetListBoxCapacity(32767);
        if (host.GetSafeHwnd()) host.DestroyWindow();
        ControlsTest::TearDown();
    }
    void MakeList(DWORD extra = 0)
    {
        ASSERT_TRUE(list.Create(0x50200151 | extra, CRect(0, 0, 320, 240), &host, 23399));
        list.SetFont(CFont::FromHandle(controls::DefaultFont()));
        backend.RunUntilIdle();
    }
    // Returns the stored string, including the two leading colour bytes that GetLineText leaves
    // out.
    std::string Raw(int index)
    {
        CString line;
        list.GetText(index, line);
        return line.GetString();
    }

    ListHost host;
    CXListBox list;
};

TEST_F(ListsEdits, AddLineNormalisesColoursAndLineBreaks)
{
    CXListBox unmade;
    // A list with no window rejects lines with -1.
    EXPECT_EQ(unmade.AddLine(0, 1, "no window"), -1);
    MakeList();
    struct Case {
        const char* name;
        bool codes;
        int text, back;
        const char* in;
        char textChar, backChar;
        const char* shown;
    };
    // Stored colour bytes are the colour plus 1, so 3 and 1 become 4 and 2. Colours that are out
    // of range or negative, or any colour while codes are off, fall back to 0 and 1, which are
    // stored as 1 and 2. "\r\n" becomes two blanks and "\n" one.
    const Case cases[] = {
        {"plain", true, 3, 1, "abc", 4, 2, "abc"},
        {"text colour 20 becomes black", true, 20, 1, "x", 1, 2, "x"},
        {"negative colours fall back", true, -4, -1, "y", 1, 2, "y"},
        {"colour codes off", false, 9, 5, "z", 1, 2, "z"},
        {"line breaks become blanks", true, 2, 8, "a\r\nb\nc", 3, 9, "a  b c"},
    };
    for (const Case& c : cases) {
        list.SetColorCodes(c.codes);
        const int index = list.AddLine(c.text, c.back, c.in);
        ASSERT_GE(index, 0) << c.name;
        const std::string raw = Raw(index);
        ASSERT_GE(raw.size(), 2u) << c.name;
        EXPECT_EQ(raw[0], c.textChar) << c.name;
        EXPECT_EQ(raw[1], c.backChar) << c.name;
        EXPECT_EQ(list.GetLineText(index).GetString(), std::string(c.shown)) << c.name;
    }
    EXPECT_EQ(list.GetCurSel(), -1);
    list.AddLine(0, 1, "");
    EXPECT_EQ(list.GetLineText(list.GetCount() - 1).GetString(), std::string());
}

TEST_F(ListsEdits, LogFileGetsDateHostAndTextOfNonEmptyLines)
{
    // Fixing the zone to UTC makes the stamp depend only on the virtual wall clock.
    setenv("TZ", "UTC", 1);
    tzset();
    backend.SetWallClock(1294999200000LL + 7000);  // 2011-01-14 10:00:07 UTC
    MakeList();
    const std::string log = (m_home / "list.log").string();
    list.SetLogFile(log.c_str());
    list.AddLine(0, 1, G("第一行").c_str());
    list.AddLine(0, 1, "");
    list.AddLine(0, 1, "two\nparts");
    char host[256] = {};
    DWORD size = sizeof host;
    ASSERT_TRUE(GetComputerName(host, &size));
    std::ifstream in(log, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string stamp = std::string("2011-01-14 10:00:07 [") + host + "] ";
    // Each line is written as stamp, bracketed computer name, then text, ended by "\r\n". The
    // empty line is left out, and the line break in "two\nparts" becomes a blank here as well.
    EXPECT_EQ(all.str(), stamp + G("第一行") + "\r\n" + stamp + "two parts\r\n");

    // A log that cannot be written is skipped without a word.
    list.SetLogFile((m_home / "missing" / "x.log").string().c_str());
    // A log path that cannot be opened does not stop the line from being listed.
    EXPECT_GE(list.AddLine(0, 1, "still listed"), 0);
}

TEST_F(ListsEdits, AFullListDropsItsOldestLinesAndTheirRecords)
{
    MakeList();
    controls::SetListBoxCapacity(30);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(list.AddLine(0, 1, ("line " + std::to_string(i)).c_str()), i);
    XListLineRecord record;
    record.itemId = 77;
    ASSERT_TRUE(list.SetLineRecord(0, record));
    ASSERT_TRUE(list.SetLineRecord(25, record));
    // Twenty oldest lines go, then the new line is added.
    EXPECT_EQ(list.AddLine(0, 1, "new"), 10);
    EXPECT_EQ(list.GetCount(), 11);
    EXPECT_EQ(list.GetLineText(0).GetString(), std::string("line 20"));
    EXPECT_EQ(list.GetLineText(10).GetString(), std::string("new"));
    EXPECT_EQ(list.LineRecord(0), nullptr);
    ASSERT_NE(list.LineRecord(5), nullptr);
    EXPECT_EQ(list.LineRecord(5)->itemId, 77);

    // With fewer lines than the drop needs: one less than there are.
    list.ResetList();
    controls::SetListBoxCapacity(3);
    for (int i = 0; i < 3; ++i) list.AddLine(0, 1, std::to_string(i).c_str());
    // With 3 lines the drop is only 2, one less than there are, so "2" moves to index 0 and "3" is
    // added at index 1.
    EXPECT_EQ(list.AddLine(0, 1, "3"), 1);
    EXPECT_EQ(list.GetLineText(0).GetString(), std::string("2"));

    // A list of one line that cannot take another refuses it.
    list.ResetList();
    controls::SetListBoxCapacity(1);
    EXPECT_EQ(list.AddLine(0, 1, "only"), 0);
    // With one line the drop would be 0, so the full list refuses the line and keeps its count of
    // 1.
    EXPECT_EQ(list.AddLine(0, 1, "refused"), -1);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(ListsEdits, CommandsCopySelectAndClear)
{
    MakeList(LBS_EXTENDEDSEL);
    list.AddLine(0, 1, "a\tb");
    list.AddLine(0, 1, G("中文").c_str());
    list.AddLine(0, 1, "last");
    list.SetSel(0, TRUE);
    list.SetSel(1, TRUE);
    list.SendMessage(WM_COMMAND, CXListBox::kCopy);
    // Copying joins the selected lines, each followed by "\n". Tabs become blanks.
    EXPECT_EQ(ClipboardText(), "a b\n" + G("中文") + "\n");

    list.SendMessage(WM_COMMAND, CXListBox::kSelectAll);
    EXPECT_EQ(list.GetSelCount(), 3);
    list.SendMessage(WM_COMMAND, CXListBox::kClear);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ListsEdits, DoubleClicksFollowTheLinesKind)
{
    MakeList();
    // 2 is the list's own code, which later comes back as wParam on requests from the line editor.
    list.SetRequestTarget(host.GetSafeHwnd(), 2);
    list.AddLine(9, 1, "[tag]");
    list.AddLine(3, 1, "20110114");
    list.AddLine(2, 1, "map");
    list.AddLine(0, 1, "no record");
    XListLineRecord marker, date, map;
    marker.kind = XListLineRecord::Marker;
    date.kind = XListLineRecord::Plain;
    map.kind = XListLineRecord::Timed;
    map.itemId = 4242;
    list.SetLineRecord(0, marker);
    list.SetLineRecord(1, date);
    list.SetLineRecord(2, map);
    auto doubleClick = [&](int index) {
        CRect row;
        list.GetItemRect(index, &row);
        // Sent straight to the list at 60 pixels in and 2 down from the row's top, so it hits that
        // row whatever the row height.
        list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 60, row.top + 2));
        backend.RunUntilIdle();
    };
    // The plain-record line and the line with no record ask nothing and open no editor.
    doubleClick(1);
    doubleClick(3);
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(list.EditedLine(), -1);
    // A timed record asks with wParam 1 and its item id in lParam.
    doubleClick(2);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].wParam, 1u);
    EXPECT_EQ(host.requests[0].lParam, 4242);

    // The marker line opens the editor; Enter with a new text asks with the list's code.
    host.requests.clear();
    doubleClick(0);
    ASSERT_EQ(list.EditedLine(), 0);
    ASSERT_TRUE(list.LineEditor().GetSafeHwnd());
    // The editor takes the focus as soon as it opens, so typed keys go to it.
    EXPECT_EQ(::GetFocus(), list.LineEditor().GetSafeHwnd());
    backend.TypeText("plan");
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_EQ(list.EditedLine(), -1);
    EXPECT_FALSE(list.LineEditor().GetSafeHwnd());
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].wParam, 2u);
    EXPECT_EQ(host.requests[0].text, "plan");
    // After the commit the edited line is left selected.
    EXPECT_EQ(list.GetCurSel(), 0);

    // Escape, or the same text again, asks nothing.
    host.requests.clear();
    doubleClick(0);
    backend.TypeText("other");
    backend.PressKey(VK_ESCAPE);
    backend.RunUntilIdle();
    doubleClick(0);
    backend.TypeText("[tag]");
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_TRUE(host.requests.empty());
    EXPECT_FALSE(list.LineEditor().GetSafeHwnd());

    // Losing the focus commits.
    doubleClick(0);
    backend.TypeText("moved away");
    backend.RunUntilIdle();
    // Moving the focus to the host commits the typed text just as Enter does.
    host.SetFocus();
    backend.RunUntilIdle();
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].text, "moved away");
    Shot(host.GetSafeHwnd(), "xlistbox-lines.png");
}

TEST_F(ListsEdits, ALineEditWithoutTheNotifyStyleOrACodeAsksNothing)
{
    // Created without LBS_NOTIFY, so committing the edit sends the host nothing even though a
    // target and code are set.
    ASSERT_TRUE(list.Create(WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 320, 240), &host,
                            5));
    list.SetRequestTarget(host.GetSafeHwnd(), 2);
    list.AddLine(9, 1, "[x]");
    ASSERT_TRUE(list.BeginLineEdit(0));
    backend.TypeText("new");
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(list.GetCurSel(), 0);
}

// A prompt edit plus a plain edit that can take the focus away from it. Focus moving between the
// two is what switches prompt mode on and off.
class PromptEdit : public ListsEdits {
protected:
    void MakeEdit()
    {
        ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 250, 34), &host, 41));
        edit.SetFont(CFont::FromHandle(controls::DefaultFont()));
        ASSERT_TRUE(other.Create(WS_VISIBLE | WS_BORDER, CRect(10, 50, 250, 74), &host, 42));
        // The focus starts on the other edit, so the prompt edit begins unfocused and in prompt
        // mode.
        other.SetFocus();
        backend.RunUntilIdle();
    }
    CXEditPrompt edit;
    CEdit other;
};

TEST_F(PromptEdit, ThePromptIsShownButNeverTheText)
{
    MakeEdit();
    EXPECT_TRUE(edit.InPromptMode());
    EXPECT_EQ(edit.GetText().GetString(), std::string());
    // The prompt is only drawn: the window text stays empty, so reading it gives nothing.
    EXPECT_EQ(TextOf(edit.GetSafeHwnd()), "");
    EXPECT_EQ(::GetWindowTextLength(edit.GetSafeHwnd()), 0);
    Shot(host.GetSafeHwnd(), "prompt-edit.png");

    // Empty texts and a null text change nothing in prompt mode.
    edit.SetWindowText("");
    EXPECT_TRUE(edit.InPromptMode());
    // WM_SETTEXT with a null text returns FALSE and leaves prompt mode on.
    EXPECT_FALSE(edit.SendMessage(WM_SETTEXT, 0, 0));
    EXPECT_TRUE(edit.InPromptMode());

    // Typing removes the prompt first.
    edit.SetFocus();
    backend.RunUntilIdle();
    backend.TypeText("查找");
    backend.RunUntilIdle();
    EXPECT_FALSE(edit.InPromptMode());
    EXPECT_EQ(edit.GetText().GetString(), G("查找"));

    // Enter asks the parent to search and is not typed.
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].message, CXEditPrompt::kCommandMessage);
    EXPECT_EQ(host.requests[0].wParam, 0u);
    EXPECT_EQ(host.requests[0].text, G("查找"));
    // Enter is not inserted into the text; it only sends the current text to the parent with
    // wParam 0.
    EXPECT_EQ(edit.GetText().GetString(), G("查找"));

    // Leaving with text keeps it; leaving empty shows the prompt again.
    other.SetFocus();
    backend.RunUntilIdle();
    EXPECT_FALSE(edit.InPromptMode());
    // Clearing the text and then taking the focus in and out again brings the prompt back.
    edit.SetWindowText("");
    other.SetFocus();
    edit.SetFocus();
    other.SetFocus();
    backend.RunUntilIdle();
    EXPECT_TRUE(edit.InPromptMode());
    EXPECT_EQ(edit.GetText().GetString(), std::string());

    // Enter in prompt mode sends an empty text.
    host.requests.clear();
    // In prompt mode, Enter sends an empty text, never the prompt.
    edit.SendMessage(WM_CHAR, VK_RETURN, 0);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].text, "");
}

TEST_F(PromptEdit, SettingTextLeavesPromptModeAndAClickClearsThePrompt)
{
    MakeEdit();
    edit.SetWindowText("abc");
    EXPECT_FALSE(edit.InPromptMode());
    EXPECT_EQ(TextOf(edit.GetSafeHwnd()), "abc");

    CXEditPrompt second;
    ASSERT_TRUE(second.Create(WS_VISIBLE | WS_BORDER, CRect(10, 90, 250, 114), &host, 43));
    second.SetPromptText("search");
    EXPECT_TRUE(second.InPromptMode());
    // A click gives the edit the focus, which hides the prompt and leaves the text empty.
    backend.Click(second.GetSafeHwnd(), POINT{5, 5});
    backend.RunUntilIdle();
    EXPECT_FALSE(second.InPromptMode());
    EXPECT_EQ(second.GetText().GetString(), std::string());

    // An empty prompt ends prompt mode for good.
    CXEditPrompt third;
    ASSERT_TRUE(third.Create(WS_VISIBLE | WS_BORDER, CRect(10, 130, 250, 154), &host, 44));
    // An empty prompt ends prompt mode, and a later focus round trip does not bring it back.
    third.SetPromptText("");
    EXPECT_FALSE(third.InPromptMode());
    third.SetFocus();
    other.SetFocus();
    backend.RunUntilIdle();
    EXPECT_FALSE(third.InPromptMode());
}

} // namespace
