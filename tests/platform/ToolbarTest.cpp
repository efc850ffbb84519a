// The toolbar control driven through its messages and the mouse: answers of the TB_ messages,
// layout and rows, clicks, check buttons, drop-downs and the tips it asks its parent for.
#include "ControlTestSupport.h"
#include "MessageAnswers.h"
#include "ShownTip.h"

#include "platform/base/CodePage.h"
#include "platform/controls/ControlStyles.h"
#include "platform/base/Resources.h"
#include "platform/controls/Tooltip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Command ids of the StandardBar buttons, which most TB_ messages here take as wParam; kTipString
// is the string resource id the parent hands back for kNew's tip.
constexpr int kOpen = 101;
constexpr int kBold = 102;   // a check button
constexpr int kGone = 103;   // disabled
constexpr int kNew = 104;    // a drop-down
constexpr UINT kTipString = 5001;

// Builds one TBBUTTON record; the defaults give an enabled push button.
TBBUTTON Button(int command, int image, BYTE style = TBSTYLE_BUTTON, BYTE state = TBSTATE_ENABLED)
{
    TBBUTTON b;
    b.idCommand = command;
    b.iBitmap = image;
    b.fsStyle = style;
    b.fsState = state;
    return b;
}

TBBUTTON Separator()
{
    // A separator has command 0, image 0 and a zero state, so it is not enabled.
    return Button(0, 0, TBSTYLE_SEP, 0);
}

// One WM_COMMAND the parent received: the command id from the low word of wParam, the notification
// code from the high word and the sending control from lParam.
struct Command {
    int id;
    UINT code;
    HWND from;
};

class ToolbarTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        InitCommonControls();
        parent = TopLevel();
        SetActiveWindow(parent);
        // Every handled message is recorded for the tests to inspect; returning false leaves a
        // message to default handling, and messages to any window but the parent pass untouched.
        windowtest::CurrentHandler() = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
            if (hwnd != parent)
                return false;
            if (message == WM_COMMAND) {
                commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
                return true;
            }
            if (message != WM_NOTIFY)
                return false;
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == TBN_DROPDOWN) {
                // The NMTOOLBAR is copied so a test can inspect it after the send returns; the
                // reply comes from dropDownAnswer so a test can choose how the bar treats the
                // press.
                dropDowns.push_back(*reinterpret_cast<const NMTOOLBAR*>(lParam));
                result = dropDownAnswer;
                return true;
            }
            if (header->code == TTN_GETDISPINFO) {
                // The tool id is logged before AnswerTip fills the record, so a request shows up
                // even when the parent gives no text.
                tipRequests.push_back(static_cast<int>(header->idFrom));
                AnswerTip(*reinterpret_cast<NMTTDISPINFO*>(lParam));
                return true;
            }
            return false;
        };
    }

    HWND Toolbar(DWORD style, RECT r = {0, 0, 300, 30})
    {
        // Control id 40 is what the bar's notifications carry in idFrom; TB_BUTTONSTRUCTSIZE goes
        // before any buttons are added, and 16x16 pictures in 23x22 buttons fix every layout
        // number the tests expect.
        HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, parent, reinterpret_cast<HMENU>(40), nullptr,
                                  nullptr);
        SendMessage(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessage(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
        SendMessage(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(23, 22));
        return bar;
    }

    // open | separator | bold (check) | gone (disabled) | new (drop-down)
    HWND StandardBar(DWORD style = TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE)
    {
        // CCS_NORESIZE in the default style keeps the bar at its created 300x30 instead of fitting
        // it to the parent; the zero state given to kGone leaves it disabled.
        HWND bar = Toolbar(style);
        const TBBUTTON buttons[] = {Button(kOpen, 0), Separator(), Button(kBold, 1, TBSTYLE_CHECK),
                                    Button(kGone, 2, TBSTYLE_BUTTON, 0), Button(kNew, 3, TBSTYLE_DROPDOWN)};
        EXPECT_TRUE(SendMessage(bar, TB_ADDBUTTONS, 5, reinterpret_cast<LPARAM>(buttons)));
        return bar;
    }

    static RECT Rect(HWND bar, UINT message, WPARAM which)
    {
        // Pre-filled with -1 so a message that leaves the rectangle unwritten shows up as a
        // mismatch instead of passing as zeros.
        RECT r{-1, -1, -1, -1};
        SendMessage(bar, message, which, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    void ClickAt(HWND bar, POINT p)
    {
        // Running until idle delivers everything the click posts, so commands and notifications
        // are recorded before the caller checks them.
        backend.Click(bar, p);
        backend.RunUntilIdle();
    }

    void AnswerTip(NMTTDISPINFO& info)
    {
        // Static so the pointer handed back in lpszText stays valid after AnswerTip returns;
        // converted to GBK, the encoding the tests compare shown texts in.
        static const std::string pointed = codepage::Utf8ToGbk("加粗");
        switch (info.hdr.idFrom) {
        // The three ways a reply gives text: copied into szText, lpszText pointed at a string, or
        // a non-null hinst with a resource id from MAKEINTRESOURCE; any other id leaves the record
        // as it came.
        case kOpen: std::strcpy(info.szText, codepage::Utf8ToGbk("打开").c_str()); break;
        case kBold: info.lpszText = const_cast<char*>(pointed.c_str()); break;
        case kNew:
            info.hinst = reinterpret_cast<HINSTANCE>(1);
            info.lpszText = MAKEINTRESOURCE(kTipString);
            break;
        default: break;  // no tip
        }
    }

    HWND parent = nullptr;
    std::vector<Command> commands;
    std::vector<NMTOOLBAR> dropDowns;
    std::vector<int> tipRequests;
    // Reply given to TBN_DROPDOWN; TBDDRET_DEFAULT until a test changes it.
    LRESULT dropDownAnswer = TBDDRET_DEFAULT;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ToolbarTest, MessagesAnswerAsTheButtonsStand)
{
    HWND bar = StandardBar();
    // Read top to bottom: later rows see the effects of earlier ones, so kBold is checked then
    // unchecked, kGone ends enabled and then checked, and the drop-down arrows switched on here
    // widen button 4 in the places below.
    platformtest::ExpectAnswers(bar, {
        {"count", TB_BUTTONCOUNT, 0, 0, 5},
        {"index of a command", TB_COMMANDTOINDEX, kBold, 0, 2},
        {"index of an unknown command", TB_COMMANDTOINDEX, 999, 0, -1},
        {"enabled", TB_ISBUTTONENABLED, kOpen, 0, TBSTATE_ENABLED},
        {"disabled", TB_ISBUTTONENABLED, kGone, 0, 0},
        {"state", TB_GETSTATE, kOpen, 0, TBSTATE_ENABLED},
        {"state of an unknown command", TB_GETSTATE, 999, 0, -1},
        {"picture index", TB_GETBITMAP, kNew, 0, 3},
        {"picture of an unknown command", TB_GETBITMAP, 999, 0, 0},
        {"button size", TB_GETBUTTONSIZE, 0, 0, MAKELONG(23, 22)},
        {"padding", TB_GETPADDING, 0, 0, MAKELONG(8, 7)},
        {"one row", TB_GETROWS, 0, 0, 1},
        {"no hot button yet", TB_GETHOTITEM, 0, 0, -1},
        {"extended style before", TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS, 0},
        {"extended style after", TB_GETEXTENDEDSTYLE, 0, 0, TBSTYLE_EX_DRAWDDARROWS},
        {"check", TB_CHECKBUTTON, kBold, TRUE, TRUE},
        {"checked", TB_ISBUTTONCHECKED, kBold, 0, TBSTATE_CHECKED},
        {"uncheck", TB_CHECKBUTTON, kBold, FALSE, TRUE},
        {"unchecked", TB_ISBUTTONCHECKED, kBold, 0, 0},
        {"enable", TB_ENABLEBUTTON, kGone, TRUE, TRUE},
        {"enabled now", TB_ISBUTTONENABLED, kGone, 0, TBSTATE_ENABLED},
        {"set state", TB_SETSTATE, kGone, TBSTATE_CHECKED, TRUE},
        {"state set", TB_GETSTATE, kGone, 0, TBSTATE_CHECKED},
        {"enable an unknown command", TB_ENABLEBUTTON, 999, TRUE, FALSE},
        {"no tooltip without TBSTYLE_TOOLTIPS", TB_GETTOOLTIPS, 0, 0, 0},
    });

    // Places: separators are 8 wide; a drop-down with arrows adds 12 for its arrow.
    struct Place {
        int index;
        RECT rect;
    };
    // Worked widths: buttons are 23 and the separator 8, giving 0-23, 23-31, 31-54 and 54-77, and
    // the drop-down runs from 77 to 77 + 23 + 12 = 112, which is also the maximum width.
    const Place places[] = {
        {0, {0, 0, 23, 22}}, {1, {23, 0, 31, 22}}, {2, {31, 0, 54, 22}}, {3, {54, 0, 77, 22}}, {4, {77, 0, 112, 22}},
    };
    for (const Place& p : places)
        EXPECT_TRUE(SameRect(Rect(bar, TB_GETITEMRECT, static_cast<WPARAM>(p.index)), p.rect)) << p.index;
    EXPECT_TRUE(SameRect(Rect(bar, TB_GETRECT, kNew), places[4].rect));
    RECT scratch{};
    EXPECT_FALSE(SendMessage(bar, TB_GETRECT, 999, reinterpret_cast<LPARAM>(&scratch)));
    SIZE max{};
    ASSERT_TRUE(SendMessage(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&max)));
    EXPECT_EQ(max.cx, 112);
    EXPECT_EQ(max.cy, 22);

    struct Hit {
        POINT point;
        LRESULT expected;
    };
    // A miss answers -(index + 1) of a button, so -2 points at index 1 and -5 at index 4.
    const Hit hits[] = {
        {{5, 5}, 0},       // a button
        {{26, 5}, -2},     // the separator at 1
        {{100, 10}, 4},    // the drop-down's arrow part is the button too
        {{200, 10}, -5},   // nowhere: the nearest button is 4
    };
    for (const Hit& h : hits) {
        POINT p = h.point;
        EXPECT_EQ(SendMessage(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)), h.expected) << p.x;
    }

    // Button records and infos.
    TBBUTTON record;
    ASSERT_TRUE(SendMessage(bar, TB_GETBUTTON, 4, reinterpret_cast<LPARAM>(&record)));
    EXPECT_EQ(record.idCommand, kNew);
    EXPECT_EQ(record.fsStyle, TBSTYLE_DROPDOWN);
    // Index 5 is one past the last of the five buttons, so TB_GETBUTTON fails.
    EXPECT_FALSE(SendMessage(bar, TB_GETBUTTON, 5, reinterpret_cast<LPARAM>(&record)));
    TBBUTTONINFO info;
    info.dwMask = TBIF_IMAGE | TBIF_LPARAM;
    info.iImage = 7;
    info.lParam = 42;
    EXPECT_TRUE(SendMessage(bar, TB_SETBUTTONINFO, kOpen, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(SendMessage(bar, TB_GETBITMAP, kOpen, 0), 7);
    TBBUTTONINFO read;
    read.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_LPARAM | TBIF_SIZE;
    // TBIF_BYINDEX makes wParam an index and the answer is that index, 0; the same mask with an
    // index of 999 answers -1.
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONINFO, 0, reinterpret_cast<LPARAM>(&read)), 0);
    EXPECT_EQ(read.idCommand, kOpen);
    EXPECT_EQ(read.lParam, 42u);
    EXPECT_EQ(read.cx, 23);
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONINFO, 999, reinterpret_cast<LPARAM>(&read)), -1);

    // Image lists: each set answers the list it replaces.
    HIMAGELIST first = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
    HIMAGELIST second = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
    for (UINT set : {TB_SETIMAGELIST, TB_SETHOTIMAGELIST, TB_SETDISABLEDIMAGELIST}) {
        // The first set of each kind answers 0 because no list of that kind was set before; the
        // get is reached as set + 1, which holds only while each get message is numbered directly
        // after its set.
        EXPECT_EQ(SendMessage(bar, set, 0, reinterpret_cast<LPARAM>(first)), 0) << set;
        EXPECT_EQ(SendMessage(bar, set, 0, reinterpret_cast<LPARAM>(second)), reinterpret_cast<LRESULT>(first)) << set;
        EXPECT_EQ(SendMessage(bar, set + 1, 0, 0), reinterpret_cast<LRESULT>(second)) << set;  // the matching get
    }
    // The bar is destroyed first, so no live bar refers to a list being destroyed.
    DestroyWindow(bar);
    ImageList_Destroy(first);
    ImageList_Destroy(second);
}

TEST_F(ToolbarTest, RowsFollowTheWidthOrTheAskedCount)
{
    // Wrapping by width: six 23-pixel buttons in 60 pixels make rows of two.
    HWND bar = Toolbar(TBSTYLE_WRAPABLE | CCS_NODIVIDER | CCS_NORESIZE, {0, 0, 60, 80});
    // Two buttons take 46 pixels and a third would need 69, more than the 60 available, so six
    // buttons wrap into three rows and index 2 opens the second row at y 22.
    std::vector<TBBUTTON> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(Button(200 + i, i));
    SendMessage(bar, TB_ADDBUTTONS, six.size(), reinterpret_cast<LPARAM>(six.data()));
    EXPECT_EQ(SendMessage(bar, TB_GETROWS, 0, 0), 3);
    EXPECT_TRUE(SameRect(Rect(bar, TB_GETITEMRECT, 2), RECT{0, 22, 23, 44}));

    // Asked rows, as a pop-up holding n hidden buttons asks max(1, (n + 3) / 4) of them.
    struct Case {
        int buttons;
        int rows;
        SIZE extent;
    };
    const Case cases[] = {{1, 1, {23, 22}}, {5, 2, {69, 44}}, {6, 2, {69, 44}}, {9, 3, {69, 66}}};
    for (const Case& c : cases) {
        HWND pop = Toolbar(TBSTYLE_WRAPABLE | TBSTYLE_FLAT | CCS_NODIVIDER, {0, 0, 10, 10});
        std::vector<TBBUTTON> buttons;
        for (int i = 0; i < c.buttons; ++i)
            buttons.push_back(Button(300 + i, i));
        SendMessage(pop, TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
        SendMessage(pop, TB_AUTOSIZE, 0, 0);
        RECT bounds{};
        // Worked: 5 buttons ask (5 + 3) / 4 = 2 rows laid out three across, so 3 * 23 = 69 wide by
        // 2 * 22 = 44 high; 9 buttons ask 3 rows of three, 69 by 66. TRUE in the high word lets
        // the bar use more rows if the asked count cannot be made, and bounds receives the
        // resulting rectangle.
        SendMessage(pop, TB_SETROWS, MAKEWPARAM(static_cast<WORD>(std::max(1, (c.buttons + 3) / 4)), TRUE),
                    reinterpret_cast<LPARAM>(&bounds));
        EXPECT_EQ(SendMessage(pop, TB_GETROWS, 0, 0), c.rows) << c.buttons;
        SIZE max{};
        SendMessage(pop, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&max));
        EXPECT_EQ(max.cx, c.extent.cx) << c.buttons;
        EXPECT_EQ(max.cy, c.extent.cy) << c.buttons;
        EXPECT_EQ(bounds.right, c.extent.cx) << c.buttons;
        EXPECT_EQ(bounds.bottom, c.extent.cy) << c.buttons;
        DestroyWindow(pop);
    }

    // Auto-size without CCS_NORESIZE: the parent's width, the buttons' height below the etched
    // divider that a bar without CCS_NODIVIDER draws along its top.
    HWND top = Toolbar(TBSTYLE_FLAT, {10, 50, 20, 60});
    const TBBUTTON one = Button(400, 0);
    SendMessage(top, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&one));
    // Auto-size replaces the created position 10,50 and size 10x10, since this bar lacks
    // CCS_NORESIZE.
    SendMessage(top, TB_AUTOSIZE, 0, 0);
    RECT r, parentClient;
    GetWindowRect(top, &r);
    // The window rectangle is mapped from screen into the parent's client coordinates so it can be
    // compared with the parent's client width.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    GetClientRect(parent, &parentClient);
    // Height 24 is the 22-pixel buttons plus the 2-pixel divider, which is why the item rectangle
    // starts at y 2.
    EXPECT_TRUE(SameRect(r, RECT{0, 0, parentClient.right, 24}));
    EXPECT_TRUE(SameRect(Rect(top, TB_GETITEMRECT, 0), RECT{0, 2, 23, 24}));
    // UpdateWindow paints now, so the two divider rows can be read: shadow on row 0, highlight on
    // row 1.
    UpdateWindow(top);
    EXPECT_EQ(controltest::PixelOf(top, 50, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(controltest::PixelOf(top, 50, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST_F(ToolbarTest, ClicksSendCommandsOnlyFromEnabledButtons)
{
    HWND bar = StandardBar();
    const POINT open = Centre(Rect(bar, TB_GETITEMRECT, 0));
    const POINT bold = Centre(Rect(bar, TB_GETITEMRECT, 2));
    const POINT gone = Centre(Rect(bar, TB_GETITEMRECT, 3));
    const POINT separator = Centre(Rect(bar, TB_GETITEMRECT, 1));
    struct Step {
        const char* name;
        POINT at;
        std::vector<int> sent;
        LRESULT boldChecked;
    };
    // Steps run in order on one bar, so the check state carries from step to step; commands is
    // cleared before each, and the check state is read after every click.
    const Step steps[] = {
        {"plain button", open, {kOpen}, 0},
        {"disabled button", gone, {}, 0},
        {"separator", separator, {}, 0},
        {"check button checks", bold, {kBold}, TBSTATE_CHECKED},
        {"and unchecks", bold, {kBold}, 0},
    };
    for (const Step& s : steps) {
        commands.clear();
        ClickAt(bar, s.at);
        std::vector<int> sent;
        for (const Command& c : commands) {
            sent.push_back(c.id);
            // Every command from a button click is BN_CLICKED from the bar's own handle.
            EXPECT_EQ(c.code, static_cast<UINT>(BN_CLICKED)) << s.name;
            EXPECT_EQ(c.from, bar) << s.name;
        }
        EXPECT_EQ(sent, s.sent) << s.name;
        EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, kBold, 0), s.boldChecked) << s.name;
    }

    // Pressed, then released elsewhere: nothing; the look follows the pointer meanwhile.
    commands.clear();
    // Pressing shows the button pressed; moving to 200,10, past the last button's right edge at
    // 112, drops the pressed look, and releasing there sends nothing and gives back the mouse
    // capture.
    backend.MouseDown(bar, open);
    backend.RunUntilIdle();
    EXPECT_TRUE(SendMessage(bar, TB_ISBUTTONPRESSED, kOpen, 0));
    backend.MouseMove(bar, POINT{200, 10});
    backend.RunUntilIdle();
    EXPECT_FALSE(SendMessage(bar, TB_ISBUTTONPRESSED, kOpen, 0));
    backend.MouseUp(bar, POINT{200, 10});
    backend.RunUntilIdle();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(GetCapture(), nullptr);

    // A button disabled while it is held sends nothing when released.
    backend.MouseDown(bar, open);
    backend.RunUntilIdle();
    // The pressed state is dropped as well as the command.
    SendMessage(bar, TB_ENABLEBUTTON, kOpen, FALSE);
    backend.MouseUp(bar, open);
    backend.RunUntilIdle();
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(SendMessage(bar, TB_ISBUTTONPRESSED, kOpen, 0));
}

TEST_F(ToolbarTest, GroupedCheckButtonsKeepOneChecked)
{
    HWND bar = Toolbar(TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE);
    const TBBUTTON buttons[] = {Button(501, 0, TBSTYLE_CHECKGROUP, TBSTATE_ENABLED | TBSTATE_CHECKED),
                                Button(502, 1, TBSTYLE_CHECKGROUP), Button(503, 2, TBSTYLE_CHECKGROUP)};
    SendMessage(bar, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));
    struct Step {
        int index;
        std::vector<bool> checked;
    };
    // Clicking index 1 moves the check from 501 to 502, clicking the already checked 502 again
    // leaves it checked instead of emptying the group, and clicking index 2 moves it to 503.
    const Step steps[] = {{1, {false, true, false}}, {1, {false, true, false}}, {2, {false, false, true}}};
    for (const Step& s : steps) {
        ClickAt(bar, Centre(Rect(bar, TB_GETITEMRECT, static_cast<WPARAM>(s.index))));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, static_cast<WPARAM>(501 + i), 0) != 0, s.checked[static_cast<std::size_t>(i)])
                << "after clicking " << s.index << ", button " << i;
    }
}

TEST_F(ToolbarTest, DropDownButtonsAskTheParent)
{
    HWND bar = StandardBar();
    SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // With arrows kNew is 35 wide, its 23 plus the 12-pixel arrow part, so whole.right - 4 lands
    // in the arrow and whole.left + 4 in the main part.
    const RECT whole = Rect(bar, TB_GETRECT, kNew);

    // The arrow part: TBN_DROPDOWN with the button's rectangle, no command.
    ClickAt(bar, POINT{whole.right - 4, 10});
    ASSERT_EQ(dropDowns.size(), 1u);
    const NMTOOLBAR& note = dropDowns[0];
    EXPECT_EQ(note.hdr.hwndFrom, bar);
    // idFrom is the control id 40 the bar was created with.
    EXPECT_EQ(note.hdr.idFrom, 40u);
    EXPECT_EQ(note.iItem, kNew);
    EXPECT_EQ(note.tbButton.idCommand, kNew);
    EXPECT_TRUE(SameRect(note.rcButton, whole));
    EXPECT_TRUE(commands.empty());

    // The main part: a plain click.
    ClickAt(bar, POINT{whole.left + 4, 10});
    // dropDowns still holds only the earlier note: the main part sends a command and no
    // TBN_DROPDOWN.
    EXPECT_EQ(dropDowns.size(), 1u);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, kNew);

    // Without arrows the whole button drops down; TBDDRET_TREATPRESSED makes it a click as well.
    SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, 0);
    const RECT plain = Rect(bar, TB_GETRECT, kNew);
    // Without the extended style the button is back to 23 wide and a click anywhere on it sends
    // TBN_DROPDOWN.
    EXPECT_EQ(plain.right - plain.left, 23);
    struct Case {
        LRESULT answer;
        std::size_t commandsAfter;
    };
    // TBDDRET_DEFAULT leaves the press as a drop-down only, with no command; TBDDRET_TREATPRESSED
    // adds one command; either way the button is not left pressed.
    for (const Case& c : {Case{TBDDRET_DEFAULT, 0}, Case{TBDDRET_TREATPRESSED, 1}}) {
        commands.clear();
        dropDowns.clear();
        dropDownAnswer = c.answer;
        ClickAt(bar, Centre(plain));
        EXPECT_EQ(dropDowns.size(), 1u) << c.answer;
        EXPECT_EQ(commands.size(), c.commandsAfter) << c.answer;
        EXPECT_FALSE(SendMessage(bar, TB_ISBUTTONPRESSED, kNew, 0)) << c.answer;
    }
}

TEST_F(ToolbarTest, TipsAreAskedOfTheParentAfterTheHoverDelay)
{
    // Registered as the string table entry that AnswerTip's MAKEINTRESOURCE reply for kNew points
    // at.
    resources::RegisterString(kTipString, Gbk("新建"));
    HWND bar = StandardBar(TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE);
    // TBSTYLE_TOOLTIPS makes the bar create its own tooltip, read back with TB_GETTOOLTIPS; its
    // tools are keyed by command id, which is why tipRequests holds commands.
    HWND tip = reinterpret_cast<HWND>(SendMessage(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 4);  // every button but the separator

    struct Case {
        int index;
        int command;
        const char* text;  // UTF-8; null: no tip shows
    };
    const Case cases[] = {
        {0, kOpen, "打开"},   // written into the record's buffer
        {2, kBold, "加粗"},   // pointed at
        {4, kNew, "新建"},    // a string id
        {3, kGone, nullptr},  // the parent gives nothing
    };
    for (const Case& c : cases) {
        // Each case first moves to 200,28, right of the 112-wide buttons, and lets 1000 ms pass so
        // any earlier tip and wait are over before the next hover starts.
        backend.MouseMove(bar, POINT{200, 28});  // off every button
        backend.RunUntilIdle();
        backend.AdvanceClock(1000);
        tipRequests.clear();
        backend.MouseMove(bar, Centre(Rect(bar, TB_GETITEMRECT, static_cast<WPARAM>(c.index))));
        backend.RunUntilIdle();
        // The tip is asked for only between 300 and 600 ms after the pointer stops: nothing at
        // 300, one request by 600.
        backend.AdvanceClock(300);
        EXPECT_TRUE(tipRequests.empty()) << c.command;
        EXPECT_FALSE(tiptest::TipShown(tip)) << c.command;
        backend.AdvanceClock(300);
        // kGone is disabled yet still asked; it shows no tip only because AnswerTip fills in
        // nothing for it.
        EXPECT_EQ(tipRequests, std::vector<int>{c.command});
        const auto shown = tiptest::TipShown(tip);
        EXPECT_EQ(shown.has_value(), c.text != nullptr) << c.command;
        if (c.text && shown) {
            EXPECT_EQ(shown->id, static_cast<UINT_PTR>(c.command));
            EXPECT_EQ(shown->text, codepage::Utf8ToGbk(c.text));
        }
    }

    // A click hides the tip; removing a button removes its tool.
    ClickAt(bar, Centre(Rect(bar, TB_GETITEMRECT, 4)));
    EXPECT_FALSE(tiptest::TipShown(tip));
    // Deleting index 0 takes kOpen's tool, leaving 3, and the tooltip window is destroyed along
    // with the bar.
    SendMessage(bar, TB_DELETEBUTTON, 0, 0);
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
    DestroyWindow(bar);
    EXPECT_FALSE(IsWindow(tip));
}

} // namespace

namespace {

TEST_F(ToolbarTest, HotButtonFollowsThePointerOverEnabledButtons)
{
    HWND bar = StandardBar();
    struct Step {
        const char* name;
        POINT at;  // {-1, -1}: the pointer leaves the bar
        LRESULT hot;
    };
    // The hot item is an index, and -1 over a separator, over a disabled button or off the bar.
    const Step steps[] = {
        {"over a button", Centre(Rect(bar, TB_GETITEMRECT, 0)), 0},
        {"over the separator", Centre(Rect(bar, TB_GETITEMRECT, 1)), -1},
        {"over the check button", Centre(Rect(bar, TB_GETITEMRECT, 2)), 2},
        {"over a disabled button", Centre(Rect(bar, TB_GETITEMRECT, 3)), -1},
        {"back over the drop-down", Centre(Rect(bar, TB_GETITEMRECT, 4)), 4},
        {"off the bar", {-1, -1}, -1},
    };
    for (const Step& s : steps) {
        // A negative x marks the leave step, sent as the pointer leaving the bar instead of as a
        // move.
        if (s.at.x < 0)
            backend.PointerLeaves(bar);
        else
            backend.MouseMove(bar, s.at);
        backend.RunUntilIdle();
        EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), s.hot) << s.name;
    }
}

TEST_F(ToolbarTest, ParentMayDestroyTheBarWhileItDropsDown)
{
    HWND bar = StandardBar();
    // Replaces the fixture's handler for this test: on TBN_DROPDOWN the parent destroys the bar
    // before replying TBDDRET_TREATPRESSED, so the rest of the click is handled after the bar is
    // gone; the test asks only that the bar ends destroyed.
    windowtest::CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (hwnd != parent || message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != TBN_DROPDOWN)
            return false;
        DestroyWindow(bar);
        result = TBDDRET_TREATPRESSED;
        return true;
    };
    // No drop-down arrows are set, so a click at kNew's centre sends TBN_DROPDOWN.
    backend.Click(bar, Centre(Rect(bar, TB_GETRECT, kNew)));
    backend.RunUntilIdle();
    EXPECT_FALSE(IsWindow(bar));
}

} // namespace

namespace {

TEST_F(ToolbarTest, HotAndDisabledListsGiveTheirOwnPictures)
{
    HWND bar = StandardBar();
    auto list = [](COLORREF colour) {
        HIMAGELIST l = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
        // Each list gets four 16x16 pictures from a 64-wide strip; column 0 of each picture is the
        // magenta key colour, masked out, and the rest is the list's own colour.
        HBITMAP strip = controltest::MakeBitmap(64, 16, [&](int x, int) { return x % 16 == 0 ? RGB(255, 0, 255) : colour; });
        ImageList_AddMasked(l, strip, RGB(255, 0, 255));
        DeleteObject(strip);
        return l;
    };
    HIMAGELIST normal = list(RGB(200, 0, 0)), hot = list(RGB(0, 200, 0)), disabled = list(RGB(0, 0, 200));
    SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal));
    SendMessage(bar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot));
    SendMessage(bar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
    const POINT open = Centre(Rect(bar, TB_GETITEMRECT, 0));
    struct Step {
        const char* name;
        bool pointerOver;
        BOOL enabled;
        COLORREF centre;
    };
    // The disabled list wins over the hot one when a disabled button is under the pointer.
    const Step steps[] = {
        {"normal", false, TRUE, RGB(200, 0, 0)},
        {"hot", true, TRUE, RGB(0, 200, 0)},
        {"disabled under the pointer", true, FALSE, RGB(0, 0, 200)},
        {"disabled", false, FALSE, RGB(0, 0, 200)},
    };
    for (const Step& s : steps) {
        SendMessage(bar, TB_ENABLEBUTTON, kOpen, s.enabled);
        // 250,10 is off every button, so the button is not hot.
        backend.MouseMove(bar, s.pointerOver ? open : POINT{250, 10});
        backend.RunUntilIdle();
        UpdateWindow(bar);
        EXPECT_EQ(controltest::PixelOf(bar, open.x, open.y), s.centre) << s.name;
    }
    // The key colour shows the bar through.
    const RECT r = Rect(bar, TB_GETITEMRECT, 0);
    // Worked: (0 + 23 - 16) / 2 = 3, the picture's first column, which is key colour in every
    // list, so the button face shows there.
    const int pictureLeft = (r.left + r.right - 16) / 2;
    EXPECT_EQ(controltest::PixelOf(bar, pictureLeft, open.y), GetSysColor(COLOR_BTNFACE));
    DestroyWindow(bar);
    for (HIMAGELIST l : {normal, hot, disabled})
        ImageList_Destroy(l);
}

} // namespace
