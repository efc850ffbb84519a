// The standard controls driven through their messages and by scripted input: a table of cases
// per control, and one screenshot per control family under $BRELLIX_TEST_OUT/platform.
#include "MfcTestSupport.h"
#include "MessageAnswers.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Icons.h"
#include "platform/controls/ListBox.h"
#include "platform/gdi/ScrollBarLook.h"
#include "platform/window/WindowHost.h"

#include <string>

using namespace mfctest;
using Controls = MfcTest;

namespace {

std::string TextOf(HWND hwnd)
{
    int length = GetWindowTextLength(hwnd);
    // One extra byte leaves room for the terminating zero that GetWindowText writes; the resize
    // then drops it, so the result holds only the text.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::pair<int, int> Selection(HWND edit)
{
    DWORD from = 0, to = 0;
    // EM_GETSEL writes the start and end byte offsets of the selection into the two DWORDs that
    // its parameters point to.
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {static_cast<int>(from), static_cast<int>(to)};
}

// The list a combo box dropped: the last visible top-level list box, or null.
HWND DroppedList()
{
    HWND list = nullptr;
    // Walks every top-level window in z-order from the top; each visible list box found replaces
    // the last one, so the last one reached is returned.
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
        char name[16] = {};
        // A class name longer than the buffer is cut short and so never equals "LISTBOX".
        GetClassName(top, name, sizeof name);
        if (std::string(name) == "LISTBOX" && IsWindowVisible(top))
            list = top;
    }
    return list;
}

// Gives a scroll bar control its range, page and position; SBM_SETSCROLLINFO's answer.
LRESULT SetScrollInfoOf(HWND bar, int min, int max, UINT page, int pos)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = min;
    info.nMax = max;
    info.nPage = page;
    info.nPos = pos;
    // TRUE asks the bar to redraw; the answer is the position the bar keeps, which may be clamped
    // into the range, as the first scroll-bar test checks.
    return SendMessage(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

TEST_F(Controls, ButtonsClickCheckAndNotify)
{
    struct Case {
        const char* name;
        DWORD style;
        int clicks;
        bool bySpace;
        UINT check;
        size_t notifications;
    };
    // An auto check box toggles once per click, so two clicks leave it unchecked; an auto
    // three-state box goes unchecked, checked, indeterminate; a plain check box notifies its
    // parent but keeps its state; a group box sends nothing.
    const Case cases[] = {
        {"push", BS_PUSHBUTTON, 1, false, BST_UNCHECKED, 1},
        {"auto check, once", BS_AUTOCHECKBOX, 1, false, BST_CHECKED, 1},
        {"auto check, twice", BS_AUTOCHECKBOX, 2, false, BST_UNCHECKED, 2},
        {"auto check by space", BS_AUTOCHECKBOX, 1, true, BST_CHECKED, 1},
        {"plain check box leaves its state to the parent", BS_CHECKBOX, 1, false, BST_UNCHECKED, 1},
        {"auto three-state", BS_AUTO3STATE, 2, false, BST_INDETERMINATE, 2},
        {"auto radio", BS_AUTORADIOBUTTON, 1, false, BST_CHECKED, 1},
        {"group box takes no clicks", BS_GROUPBOX, 1, false, BST_UNCHECKED, 0},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh parent and button, so no state carries over from the previous
        // case.
        HWND parent = Parent();
        HWND button = Control(parent, "BUTTON", "b", c.style | WS_TABSTOP, {10, 10, 150, 40}, 7);
        // Idle work from creating the windows runs first and its notes are cleared, so only the
        // notifications the clicks cause are counted.
        backend.RunUntilIdle();
        Notes().clear();
        for (int i = 0; i < c.clicks; ++i) {
            if (c.bySpace) {
                // The space key acts on the window that has the focus, so the button takes focus
                // before each press.
                SetFocus(button);
                backend.PressKey(VK_SPACE);
            } else {
                backend.Click(button, {20, 15});
            }
            backend.RunUntilIdle();
        }
        EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.check)) << c.name;
        EXPECT_EQ(Codes().size(), c.notifications) << c.name;
        // Destroying the parent also destroys its button, so no window is left over for the next
        // case.
        DestroyWindow(parent);
    }
}

TEST_F(Controls, RadioButtonsUncheckTheirGroupAndPressOnlyInside)
{
    HWND parent = Parent();
    HWND a = Control(parent, "BUTTON", "a", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 100, 30}, 1);
    HWND b = Control(parent, "BUTTON", "b", BS_AUTORADIOBUTTON, {10, 40, 100, 60}, 2);
    HWND other = Control(parent, "BUTTON", "c", BS_AUTORADIOBUTTON | WS_GROUP, {10, 70, 100, 90}, 3);
    SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    // Clicking b checks it and unchecks a, which starts the same WS_GROUP run; other starts a
    // group of its own, so its check stays.
    backend.Click(b, {5, 5});
    backend.RunUntilIdle();
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
    // Pressed inside, released outside: no click.
    Notes().clear();
    // Pressed at (5, 5), then moved to x = 300 and released there, outside the button.
    backend.MouseDown(a, {5, 5});
    backend.MouseMove(a, {300, 5});
    backend.MouseUp(a, {300, 5});
    backend.RunUntilIdle();
    EXPECT_TRUE(Codes().empty());
    DestroyWindow(parent);
}

TEST_F(Controls, OwnerDrawnButtonAsksItsParentToDraw)
{
    HWND parent = Parent();
    HWND button = Control(parent, "BUTTON", "", BS_OWNERDRAW, {10, 10, 100, 40}, 9);
    Notes().clear();
    // UpdateWindow paints at once; an owner-drawn button paints by sending WM_DRAWITEM to its
    // parent, recorded with ODT_BUTTON as the code and the control ID 9.
    UpdateWindow(button);
    backend.RunUntilIdle();
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().front().message, WM_DRAWITEM);
    EXPECT_EQ(Notes().front().code, ODT_BUTTON);
    EXPECT_EQ(Notes().front().id, 9);
    DestroyWindow(parent);
}

TEST_F(Controls, ButtonAndStaticScreenshot)
{
    HWND parent = Parent(360, 230);
    Control(parent, "BUTTON", Gbk("确定"), BS_DEFPUSHBUTTON, {10, 10, 100, 36}, 1);
    Control(parent, "BUTTON", Gbk("取消"), BS_PUSHBUTTON, {110, 10, 200, 36}, 2);
    HWND disabled = Control(parent, "BUTTON", Gbk("禁用"), BS_PUSHBUTTON, {210, 10, 300, 36}, 3);
    EnableWindow(disabled, FALSE);
    HWND check = Control(parent, "BUTTON", Gbk("复选框"), BS_AUTOCHECKBOX, {10, 50, 150, 70}, 4);
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    HWND tri = Control(parent, "BUTTON", "3-state", BS_AUTO3STATE, {160, 50, 300, 70}, 5);
    SendMessage(tri, BM_SETCHECK, BST_INDETERMINATE, 0);
    HWND radio = Control(parent, "BUTTON", Gbk("单选"), BS_AUTORADIOBUTTON | WS_GROUP, {10, 75, 150, 95}, 6);
    SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    Control(parent, "BUTTON", Gbk("另一个"), BS_AUTORADIOBUTTON, {160, 75, 300, 95}, 7);
    Control(parent, "BUTTON", Gbk("分组"), BS_GROUPBOX, {10, 100, 350, 160}, 8);
    // The ampersand marks the letter after it as the mnemonic, so it is drawn underlined.
    Control(parent, "STATIC", Gbk("左对齐文字 &Alt"), SS_LEFT, {20, 120, 170, 140}, 9);
    Control(parent, "STATIC", Gbk("居中"), SS_CENTER | SS_SUNKEN, {180, 120, 340, 140}, 10);
    HWND icon = Control(parent, "STATIC", "", SS_ICON, {10, 170, 42, 202}, 11);
    SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_EXCLAMATION)), 0);
    HWND icon2 = Control(parent, "STATIC", "", SS_ICON, {50, 170, 82, 202}, 12);
    SendMessage(icon2, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_HAND)), 0);
    Control(parent, "STATIC", "", SS_ETCHEDHORZ, {100, 185, 340, 187}, 13);
    // Focus goes to the Cancel button, ID 2, so the picture shows a focused button that is not the
    // default one.
    SetFocus(GetDlgItem(parent, 2));
    Save(parent, "ControlsButtonsStatics.png");
    const COLORREF black = RGB(0, 0, 0), white = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Pixel {
        const char* what;
        POINT at;
        COLORREF colour;
    };
    // Points are in the parent's client coordinates and most sit on one-pixel frame lines: the
    // default button spans (10, 10) to (100, 36), so its corner is black, while the plain button
    // starting at x = 110 shows its lit edge one pixel in, at (111, 11).
    const Pixel pixels[] = {
        {"the default button's black frame", {10, 10}, black},
        {"a plain button's lit edge", {111, 11}, white},
        {"the check box's white square", {12, 55}, GetSysColor(COLOR_WINDOW)},
        {"the check box's tick", {16, 60}, black},
        {"the checked radio button's dot", {17, 85}, black},
        {"the radio button's white disc", {20, 85}, GetSysColor(COLOR_WINDOW)},
        {"the group box's etched frame, dark", {50, 106}, shadow},
        {"the group box's etched frame, lit", {50, 107}, white},
        {"the sunken static's edge", {180, 120}, shadow},
        {"the exclamation icon's yellow", {26, 190}, RGB(255, 210, 0)},
        {"the stop icon's red", {58, 180}, RGB(220, 0, 0)},
        {"the etched line, dark", {100, 185}, shadow},
        {"the etched line, lit", {100, 186}, white},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(PixelAt(parent, p.at.x, p.at.y), p.colour) << p.what;
    // The disabled caption is grey with a lit shadow, and never black.
    const RECT caption{225, 14, 285, 32};
    // The rectangle covers the disabled button's caption; no black at all, and over 40 pixels each
    // of grey text and lit colour, make up the embossed disabled look.
    EXPECT_EQ(CountColour(parent, caption, black), 0);
    EXPECT_GT(CountColour(parent, caption, GetSysColor(COLOR_GRAYTEXT)), 40);
    EXPECT_GT(CountColour(parent, caption, white), 40);
    // The enabled captions are black.
    EXPECT_GT(CountColour(parent, RECT{30, 14, 80, 32}, black), 40);
    DestroyWindow(parent);
}

TEST_F(Controls, StaticNotifiesOnlyWithSsNotify)
{
    struct Case {
        DWORD style;
        std::vector<UINT> expected;
    };
    // With SS_NOTIFY a click sends STN_CLICKED; without it the parent hears nothing, so the
    // expected list is empty.
    const Case cases[] = {{SS_NOTIFY, {STN_CLICKED}}, {0, {}}};
    for (const Case& c : cases) {
        HWND parent = Parent();
        HWND label = Control(parent, "STATIC", "x", c.style, {10, 10, 100, 30}, 4);
        Notes().clear();
        backend.Click(label, {5, 5});
        backend.RunUntilIdle();
        EXPECT_EQ(Codes(), c.expected);
        DestroyWindow(parent);
    }
}

// ---- edit ------------------------------------------------------------------------------------

struct EditStep {
    // The kind chooses which fields a step uses: text for Type, key and modifiers for Key, and the
    // message with its two parameters for Message.
    enum Kind { Type, Key, Message } kind;
    const char* text = nullptr;  // Type (UTF-8)
    UINT key = 0;
    UINT modifiers = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Shorthand builders for the three step kinds that keep the case table short; the braces fill the
// struct's fields in declaration order.
EditStep T(const char* utf8)
{
    return {EditStep::Type, utf8};
}
EditStep K(UINT key, UINT modifiers = 0)
{
    return {EditStep::Key, nullptr, key, modifiers};
}
EditStep M(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return {EditStep::Message, nullptr, 0, 0, message, wParam, lParam};
}

TEST_F(Controls, EditTable)
{
    using headless::kControl;
    using headless::kShift;
    struct Case {
        const char* name;
        DWORD style;
        const char* initial;  // UTF-8
        std::vector<EditStep> steps;
        const char* expected;  // UTF-8
        std::pair<int, int> selection;
    };
    // Selections are byte offsets in the code-page text: each Chinese character is two bytes, so
    // one left arrow from the end of "中文" lands at 2 and "输入法" ends at 6. In the up case the caret
    // starts at 6, the end of "cd" after the two-byte line break, and moves to 2, the end of "ab".
    // The one-line edit keeps only the text before the line break.
    const Case cases[] = {
        {"typing", ES_AUTOHSCROLL, "", {T("hello")}, "hello", {5, 5}},
        {"backspace", ES_AUTOHSCROLL, "", {T("abc"), K(VK_BACK)}, "ab", {2, 2}},
        {"shift+left selects, typing replaces", ES_AUTOHSCROLL, "", {T("abcd"), K(VK_LEFT, kShift), K(VK_LEFT, kShift), T("X")}, "abX", {3, 3}},
        {"home and delete", ES_AUTOHSCROLL, "abc", {M(EM_SETSEL, 3, 3), K(VK_HOME), K(VK_DELETE)}, "bc", {0, 0}},
        {"double-byte characters move whole", ES_AUTOHSCROLL, "", {T("中文"), K(VK_LEFT)}, "中文", {2, 2}},
        {"backspace removes a whole character", ES_AUTOHSCROLL, "", {T("a中"), K(VK_BACK)}, "a", {1, 1}},
        {"select all and replace", ES_AUTOHSCROLL, "old", {M(EM_SETSEL, 0, -1), M(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("new"))}, "new", {3, 3}},
        {"copy and paste", ES_AUTOHSCROLL, "ab", {M(EM_SETSEL, 0, -1), K('C', kControl), K(VK_END), K('V', kControl)}, "abab", {4, 4}},
        {"shift+insert pastes", ES_AUTOHSCROLL, "", {K(VK_INSERT, kShift)}, "zz", {2, 2}},
        {"cut", ES_AUTOHSCROLL, "abc", {M(EM_SETSEL, 1, 2), K('X', kControl), K(VK_END), K('V', kControl)}, "acb", {3, 3}},
        {"undo", ES_AUTOHSCROLL, "", {T("ab"), K('Z', kControl)}, "a", {1, 1}},
        {"limit", ES_AUTOHSCROLL, "", {M(EM_LIMITTEXT, 3), T("abcdef")}, "abc", {3, 3}},
        {"upper case", ES_AUTOHSCROLL | ES_UPPERCASE, "", {T("abC")}, "ABC", {3, 3}},
        {"read-only ignores typing", ES_AUTOHSCROLL | ES_READONLY, "x", {T("abc")}, "x", {0, 0}},
        {"password refuses copy", ES_AUTOHSCROLL | ES_PASSWORD, "", {T("pw"), M(EM_SETSEL, 0, -1), K('C', kControl), K(VK_END), K('V', kControl)}, "pwzz", {4, 4}},
        {"password refuses cut", ES_AUTOHSCROLL | ES_PASSWORD, "", {T("pw"), M(EM_SETSEL, 0, -1), K('X', kControl)}, "pw", {0, 2}},
        {"one line drops line breaks", ES_AUTOHSCROLL, "", {M(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("a\r\nb"))}, "a", {1, 1}},
        {"multi-line: ctrl+enter breaks the line", ES_MULTILINE, "", {T("a"), K(VK_RETURN, kControl), T("b")}, "a\r\nb", {4, 4}},
        {"multi-line: up goes to the line above", ES_MULTILINE | ES_AUTOHSCROLL, "ab\r\ncd", {M(EM_SETSEL, 6, 6), K(VK_UP)}, "ab\r\ncd", {2, 2}},
        {"input-method text", ES_AUTOHSCROLL, "", {T("输入法")}, "输入法", {6, 6}},
    };
    for (const Case& c : cases) {
        HWND parent = Parent();
        // The clipboard starts with "zz": a password edit must leave it so.
        HWND source = Control(parent, "EDIT", "zz", ES_AUTOHSCROLL, {10, 80, 100, 100}, 4);
        SendMessage(source, EM_SETSEL, 0, -1);
        // WM_COPY copies only the selection, so the helper edit's whole text is selected first.
        SendMessage(source, WM_COPY, 0, 0);
        // Initial and expected texts are written in UTF-8 and converted with Gbk, because the edit
        // holds code-page text and its byte offsets count code-page bytes.
        HWND edit = Control(parent, "EDIT", Gbk(c.initial), c.style | WS_BORDER, {10, 10, 300, 70}, 3);
        // Typed text and keys go to the focused window, so the edit takes focus before the steps
        // run.
        SetFocus(edit);
        backend.RunUntilIdle();
        for (const EditStep& step : c.steps) {
            if (step.kind == EditStep::Type)
                backend.TypeText(step.text);
            else if (step.kind == EditStep::Key)
                backend.PressKey(step.key, step.modifiers);
            else
                SendMessage(edit, step.message, step.wParam, step.lParam);
            // Running to idle after each step lets that key, text or message be handled fully
            // before the next step arrives.
            backend.RunUntilIdle();
        }
        EXPECT_EQ(TextOf(edit), std::string(Gbk(c.expected))) << c.name;
        EXPECT_EQ(Selection(edit), c.selection) << c.name;
        DestroyWindow(parent);
    }
}

TEST_F(Controls, EditNotifiesChangesAndTheLimit)
{
    HWND parent = Parent();
    HWND edit = Control(parent, "EDIT", "", ES_AUTOHSCROLL, {10, 10, 200, 30}, 3);
    SendMessage(edit, EM_LIMITTEXT, 2, 0);
    SetFocus(edit);
    Notes().clear();
    backend.TypeText("abc");
    backend.RunUntilIdle();
    // Each accepted character gives EN_UPDATE then EN_CHANGE; with a limit of 2, 'a' and 'b' fit,
    // and 'c' is refused with EN_MAXTEXT and no change.
    EXPECT_EQ(Codes(), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    // EM_GETMODIFY answers TRUE because typing set the edit's modified flag.
    EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), TRUE);
    DestroyWindow(parent);
}

TEST_F(Controls, EditScreenshot)
{
    HWND parent = Parent(360, 200);
    HWND one = Control(parent, "EDIT", Gbk("单行文本 selected"), ES_AUTOHSCROLL, {10, 10, 350, 34}, 1);
    SetWindowLong(one, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
    // The extended style is changed after creation; SWP_FRAMECHANGED, with no move, size or
    // z-order change, makes the window work out its frame again and draw the client edge.
    SetWindowPos(one, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    Control(parent, "EDIT", "secret", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER, {10, 40, 170, 62}, 2);
    Control(parent, "EDIT", Gbk("只读"), ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, {180, 40, 350, 62}, 3);
    HWND multi = Control(parent, "EDIT", Gbk("多行编辑框，文字会在窗口宽度处自动换行。\r\nSecond paragraph with words."),
                         ES_MULTILINE | WS_BORDER, {10, 70, 350, 190}, 4);
    // Focus is set before the selection so the highlight is drawn in the focused colours that the
    // counts below look for.
    SetFocus(one);
    SendMessage(one, EM_SETSEL, 13, 21);
    Save(parent, "ControlsEdits.png");
    // Client edge: shadow then dark outside, the white field inside.
    EXPECT_EQ(PixelAt(parent, 10, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(PixelAt(parent, 11, 11), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(PixelAt(parent, 12, 12), GetSysColor(COLOR_WINDOW));
    // The selection ("lected", the last bytes) on the highlight colour, with its text in the
    // highlight text colour; the text before it in black.
    EXPECT_GT(CountColour(one, RECT{80, 0, 160, 20}, GetSysColor(COLOR_HIGHLIGHT)), 150);
    EXPECT_GT(CountColour(one, RECT{80, 0, 160, 20}, GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);
    EXPECT_GT(CountColour(one, RECT{0, 0, 60, 20}, RGB(0, 0, 0)), 40);
    // The password shows as a row of stars: ink, but the edit's text is still the word.
    HWND password = GetDlgItem(parent, 2);
    EXPECT_GT(CountColour(password, RECT{0, 0, 60, 20}, RGB(0, 0, 0)), 20);
    EXPECT_EQ(TextOf(password), "secret");
    // The read-only edit is on the face colour.
    EXPECT_EQ(PixelAt(parent, 300, 50), GetSysColor(COLOR_BTNFACE));
    // The multi-line edit shows both paragraphs, one line each.
    RECT client{};
    GetClientRect(multi, &client);
    // The line height comes from the metrics of controls::DefaultFont, selected into a DC of the
    // edit.
    TEXTMETRIC tm{};
    HDC dc = GetDC(multi);
    SelectObject(dc, controls::DefaultFont());
    GetTextMetrics(dc, &tm);
    ReleaseDC(multi, dc);
    // Bands one line high are checked one at a time, so each of the first two lines must hold more
    // than 20 black pixels of its own.
    for (int line = 0; line < 2; ++line) {
        const RECT band{0, line * tm.tmHeight, client.right, (line + 1) * tm.tmHeight};
        EXPECT_GT(CountColour(multi, band, RGB(0, 0, 0)), 20) << "line " << line;
    }
    DestroyWindow(parent);
}

// ---- list box --------------------------------------------------------------------------------

TEST_F(Controls, ListBoxMessagesTable)
{
    HWND parent = Parent();
    HWND list = Control(parent, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER, {10, 10, 200, 110}, 5);
    for (const char* s : {"pear", "apple", "fig", "banana"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buffer[32] = {};
    // Rows build on one another. Sorted, the items are apple, banana, fig and pear: "FIG" matches
    // fig at 2 with case ignored, and "ba" finds banana at 1. Pear is selected at 3; deleting
    // apple moves the selection to 2, and "zz" inserted at 0 is not sorted. LB_GETSELCOUNT fails
    // on a single-selection list. With 20-pixel items, y = 45 falls in item 2, as 45 / 20 = 2.
    platformtest::ExpectAnswers(list, {
        {"count", LB_GETCOUNT, 0, 0, 4},
        {"sorted first", LB_GETTEXTLEN, 0, 0, 5},  // apple
        {"find exact, any case", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FIG"), 2},
        {"find prefix", LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ba"), 1},
        {"missing", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("kiwi"), LB_ERR},
        {"set data", LB_SETITEMDATA, 1, 77, TRUE},
        {"get data", LB_GETITEMDATA, 1, 0, 77},
        {"data out of range", LB_GETITEMDATA, 9, 0, LB_ERR},
        {"select", LB_SETCURSEL, 3, 0, 3},
        {"selection", LB_GETCURSEL, 0, 0, 3},
        {"text of the selection", LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer), 4},
        {"delete", LB_DELETESTRING, 0, 0, 3},
        {"selection follows the deletion", LB_GETCURSEL, 0, 0, 2},
        {"insert at 0", LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz"), 0},
        {"multiple-selection messages refused", LB_GETSELCOUNT, 0, 0, LB_ERR},
        {"item height", LB_SETITEMHEIGHT, 0, 20, 0},
        {"item from point", LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 45), 2},
    });
    // LB_GETTEXT in the table copied the selected item, pear, into the buffer and answered its
    // length, 4.
    EXPECT_STREQ(buffer, "pear");
    DestroyWindow(parent);
}

TEST_F(Controls, ListBoxMouseKeysAndMultipleSelection)
{
    HWND parent = Parent();
    HWND list = Control(parent, "LISTBOX", "", LBS_NOTIFY | WS_BORDER, {10, 10, 200, 200}, 5);
    for (const char* s : {"a", "b", "c", "d"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    RECT item{};
    // Item 1's rectangle gives a y inside the second row; the same y is reused for the click on
    // the second list.
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    Notes().clear();
    backend.Click(list, {5, item.top + 2});
    backend.RunUntilIdle();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    backend.PressKey(VK_DOWN);
    backend.RunUntilIdle();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    // Advancing the back end's clock keeps the next click from pairing with the first one as a
    // double click; the two clicks right after it do pair.
    backend.AdvanceClock(1000);
    backend.Click(list, {5, item.top + 2});
    backend.Click(list, {5, item.top + 2});
    backend.RunUntilIdle();
    // The first click brings focus and a change to item 1, the down key moves to 2, the first of
    // the pair goes back to 1, and the second click is reported as a double click.
    EXPECT_EQ(Codes(), (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));

    HWND multi = Control(parent, "LISTBOX", "", LBS_MULTIPLESEL, {210, 10, 390, 200}, 6);
    for (const char* s : {"a", "b", "c", "d"})
        SendMessage(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // LB_SETSEL takes the new state in wParam and the item index in lParam, so items 0 and 3 are
    // selected.
    SendMessage(multi, LB_SETSEL, TRUE, 0);
    SendMessage(multi, LB_SETSEL, TRUE, 3);
    backend.Click(multi, {5, item.top + 2});  // toggles item 1 on
    backend.RunUntilIdle();
    int selected[4] = {};
    ASSERT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 3);
    ASSERT_EQ(SendMessage(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 3);
    // LB_GETSELITEMS lists the selected indexes in order, so item 1, toggled on by the click, sits
    // between 0 and 3.
    EXPECT_EQ(std::vector<int>(selected, selected + 3), (std::vector<int>{0, 1, 3}));
    DestroyWindow(parent);
}

TEST_F(Controls, ListBoxCapacityCanRunOut)
{
    // The capacity is set by a free function rather than through the control, and is put back to
    // 32767 at the end so that later tests get full list boxes.
    controls::SetListBoxCapacity(2);
    HWND parent = Parent();
    HWND list = Control(parent, "LISTBOX", "", 0, {10, 10, 200, 100}, 5);
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a")), 0);
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b")), 1);
    // With a capacity of 2, the third add finds no room and answers LB_ERRSPACE rather than an
    // index.
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("c")), LB_ERRSPACE);
    controls::SetListBoxCapacity(32767);
    DestroyWindow(parent);
}

TEST_F(Controls, ListBoxScreenshot)
{
    HWND parent = Parent(400, 200);
    HWND list = Control(parent, "LISTBOX", "", LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER, {10, 10, 190, 150}, 5);
    int tabs[] = {60};
    // One tab stop at 60 dialog units lines up the number that follows the tab in each item.
    SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs));
    for (int i = 0; i < 20; ++i) {
        std::string text = Gbk("项目").str() + std::to_string(i) + "\t" + std::to_string(i * 7);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessage(list, LB_SETCURSEL, 2, 0);
    HWND drawn = Control(parent, "LISTBOX", "", LBS_OWNERDRAWFIXED | WS_BORDER, {200, 10, 390, 150}, 6);
    for (int i = 0; i < 4; ++i)
        SendMessage(drawn, LB_ADDSTRING, 0, i);
    // Notes are cleared first, so a WM_DRAWITEM for ID 6 can come only from the painting done for
    // the screenshot.
    Notes().clear();
    SetFocus(list);
    Save(parent, "ControlsListBoxes.png");
    bool askedToDraw = false;
    for (const Notification& n : Notes())
        askedToDraw = askedToDraw || (n.message == WM_DRAWITEM && n.code == ODT_LISTBOX && n.id == 6);
    EXPECT_TRUE(askedToDraw);
    DestroyWindow(parent);
}

// ---- combo box -------------------------------------------------------------------------------

TEST_F(Controls, ComboBoxMessagesAndNotifications)
{
    HWND parent = Parent();
    HWND combo = Control(parent, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 200, 150}, 8);
    for (const char* s : {"one", "two", "three"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // A drop-down list combo has no selection until CB_SETCURSEL; selecting 1 makes its text
    // "two", checked after the table. CB_SETDROPPEDWIDTH answers with the width it set.
    platformtest::ExpectAnswers(combo, {
        {"count", CB_GETCOUNT, 0, 0, 3},
        {"no selection yet", CB_GETCURSEL, 0, 0, CB_ERR},
        {"select", CB_SETCURSEL, 1, 0, 1},
        {"find exact", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("three"), 2},
        {"item data", CB_SETITEMDATA, 2, 99, TRUE},
        {"item data back", CB_GETITEMDATA, 2, 0, 99},
        {"text length", CB_GETLBTEXTLEN, 2, 0, 5},
        {"dropped width", CB_SETDROPPEDWIDTH, 300, 0, 300},
    });
    EXPECT_EQ(TextOf(combo), "two");

    // Keys change the selection and report it; a click drops the list, a click on an item
    // chooses it and closes the list.
    SetFocus(combo);
    backend.RunUntilIdle();
    Notes().clear();
    // Down moves the selection from 1 to 2 while the list is closed, and reports both the change
    // and its confirmation.
    backend.PressKey(VK_DOWN);
    backend.RunUntilIdle();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK}));
    Notes().clear();
    // A click on the face drops the list, which is a separate top-level window found by
    // DroppedList.
    backend.Click(combo, {20, 5});
    backend.RunUntilIdle();
    ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    Save(parent, "ControlsComboBox.png");
    // The dropped list is a separate top-level window, so it gets a screenshot of its own.
    ASSERT_TRUE(headless::SaveWindowPng(list, OutPath("ControlsComboBoxList.png")));
    RECT first{};
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // A click inside the first item's rectangle chooses item 0 and closes the list; the parent
    // hears the drop, the change, the confirmation and the close-up, in that order.
    backend.Click(list, {5, first.top + 2});
    backend.RunUntilIdle();
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    DestroyWindow(parent);
}

TEST_F(Controls, AComboBoxSizedTallerKeepsItsFaceAndGivesTheRestToItsList)
{
    HWND parent = Parent();
    // Created with no height, as a control laid out later is.
    HWND combo = Control(parent, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 200, 10}, 8);
    for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    RECT created{};
    GetWindowRect(combo, &created);
    // The face height the combo takes at creation, when zero height was asked for, is the height
    // every later resize must keep.
    const int face = created.bottom - created.top;
    const int entry = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(face, 0);
    ASSERT_GT(entry, 0);
    struct Case {
        const char* name;
        int height;      // given to SetWindowPos
        int listHeight;  // of the dropped list
    };
    // Height beyond the face goes to the list: five entries plus 2 gives a list 5 * entry + 2
    // high, and room for more than the twelve entries is cut to all twelve plus 2. The face-alone
    // case keeps 12 * entry + 2 only because the case before it left that height.
    const Case cases[] = {
        {"room for five entries", face + 5 * entry + 2, 5 * entry + 2},
        {"room for more than all", face + 40 * entry, 12 * entry + 2},
        // No taller than the face: the list keeps the height it had.
        {"the face alone", face, 12 * entry + 2},
        {"room for two", face + 2 * entry + 2, 2 * entry + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowPos(combo, nullptr, 10, 10, 190, c.height, SWP_NOZORDER | SWP_SHOWWINDOW);
        RECT box{};
        GetWindowRect(combo, &box);
        EXPECT_EQ(box.bottom - box.top, face);
        // Each case drops the list and closes it again, so DroppedList finds only the list of this
        // drop.
        SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
        HWND list = DroppedList();
        ASSERT_NE(list, nullptr);
        RECT drop{};
        GetWindowRect(list, &drop);
        // The dropped list starts right at the bottom edge of the face.
        EXPECT_EQ(drop.top, box.bottom);
        EXPECT_EQ(drop.bottom - drop.top, c.listHeight);
        SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    }
    DestroyWindow(parent);
}

TEST_F(Controls, DropDownComboEditsItsText)
{
    HWND parent = Parent();
    HWND combo = Control(parent, "COMBOBOX", "", CBS_DROPDOWN, {10, 10, 200, 150}, 8);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
    // Selecting the item puts its text into the combo's edit field, checked before typing.
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(TextOf(combo), "alpha");
    SetFocus(combo);
    Notes().clear();
    backend.TypeText("z");
    backend.RunUntilIdle();
    EXPECT_EQ(TextOf(combo), "z");  // the selected text was replaced
    // Typing into a drop-down combo's edit field reports CBN_EDITUPDATE, then CBN_EDITCHANGE.
    EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
    DestroyWindow(parent);
}

// ---- scroll bar ------------------------------------------------------------------------------

TEST_F(Controls, ScrollBarControlReportsEveryAction)
{
    HWND parent = Parent();
    HWND bar = Control(parent, "SCROLLBAR", "", SBS_VERT, {10, 10, 27, 210}, 9);
    // A position of 200 is pulled back to the last one a page of 10 allows in 0 to 99: 99 - 10 + 1
    // = 90.
    EXPECT_EQ(SetScrollInfoOf(bar, 0, 99, 10, 200), 90);  // kept in range
    // SBM_SETPOS takes the position in wParam, here back to 0 at the top, and TRUE in lParam
    // redraws.
    SendMessage(bar, SBM_SETPOS, 0, TRUE);
    struct Case {
        const char* name;
        POINT at;
        std::vector<UINT> codes;
    };
    // Points are in the bar's client area, 17 wide and 200 high: y = 5 hits the up arrow, 195 the
    // down arrow, and 150 the track below the thumb, which sits at the top.
    const Case cases[] = {
        {"up arrow", {8, 5}, {SB_LINEUP, SB_ENDSCROLL}},
        {"down arrow", {8, 195}, {SB_LINEDOWN, SB_ENDSCROLL}},
        {"page below the thumb", {8, 150}, {SB_PAGEDOWN, SB_ENDSCROLL}},
    };
    for (const Case& c : cases) {
        Notes().clear();
        backend.Click(bar, c.at);
        backend.RunUntilIdle();
        // Each click sends its action to the parent followed by SB_ENDSCROLL.
        EXPECT_EQ(Codes(WM_VSCROLL), c.codes) << c.name;
    }
    Notes().clear();
    // Dragging the thumb from y = 20 to 110 gives SB_THUMBTRACK for the move, SB_THUMBPOSITION on
    // release, then SB_ENDSCROLL.
    backend.MouseDown(bar, {8, 20});  // the thumb sits at the top
    backend.MouseMove(bar, {8, 110});
    backend.MouseUp(bar, {8, 110});
    backend.RunUntilIdle();
    std::vector<UINT> codes = Codes(WM_VSCROLL);
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes, (std::vector<UINT>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    // The second note is the SB_THUMBPOSITION one; a 90-pixel drag moves well past position 30.
    EXPECT_GT(Notes()[1].id, 30);  // the position travels in the high word
    // The thumb is put at 40 before the screenshot, so the picture shows it away from both ends.
    SendMessage(bar, SBM_SETPOS, 40, TRUE);
    Save(parent, "ControlsScrollBar.png");
    DestroyWindow(parent);
}

// SBM_GETSCROLLINFO fills only what the mask asks for; while the thumb is dragged the tracking
// position follows the pointer and the position stays where it was until the thumb is let go.
TEST_F(Controls, ScrollBarControlAnswersWhatIsAsked)
{
    HWND parent = Parent();
    HWND bar = Control(parent, "SCROLLBAR", "", SBS_VERT, {10, 10, 27, 210}, 9);
    // The range starts at 5 and the position sits at that minimum, so the thumb is at the top when
    // the drag below begins.
    SetScrollInfoOf(bar, 5, 99, 10, 5);
    const auto ask = [&](UINT mask) {
        SCROLLINFO info;
        info.fMask = mask;
        // Each field starts as a sentinel, -7 or a page of 77, so a field the mask leaves out
        // comes back unchanged and can be told from one that was filled.
        info.nMin = info.nMax = info.nPos = info.nTrackPos = -7;
        info.nPage = 77;
        EXPECT_EQ(SendMessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
        return info;
    };
    struct Case {
        UINT mask;
        int min, max;
        UINT page;
        int pos, trackPos;
    };
    // Each row keeps the sentinel in every field its mask does not name; SIF_ALL fills all five.
    const Case cases[] = {
        {SIF_RANGE, 5, 99, 77, -7, -7},
        {SIF_PAGE | SIF_POS, -7, -7, 10, 5, -7},
        {SIF_TRACKPOS, -7, -7, 77, -7, 5},  // no drag: the position
        {SIF_ALL, 5, 99, 10, 5, 5},
    };
    for (const Case& c : cases) {
        const SCROLLINFO info = ask(c.mask);
        EXPECT_EQ(info.nMin, c.min) << c.mask;
        EXPECT_EQ(info.nMax, c.max) << c.mask;
        EXPECT_EQ(info.nPage, c.page) << c.mask;
        EXPECT_EQ(info.nPos, c.pos) << c.mask;
        EXPECT_EQ(info.nTrackPos, c.trackPos) << c.mask;
    }
    backend.MouseDown(bar, {8, 20});  // the thumb sits at the top
    backend.MouseMove(bar, {8, 110});
    // The button is still down when the bar is asked, so the drag is in progress: nPos stays at 5
    // while nTrackPos follows the pointer.
    backend.RunUntilIdle();
    const SCROLLINFO dragged = ask(SIF_POS | SIF_TRACKPOS);
    EXPECT_EQ(dragged.nPos, 5);
    EXPECT_GT(dragged.nTrackPos, 30);
    // Releasing the button ends the drag before the parent is destroyed.
    backend.MouseUp(bar, {8, 110});
    backend.RunUntilIdle();
    DestroyWindow(parent);
}

// A window's own scroll bar and the scroll-bar control, given the same size and range, show the
// same pixels: one look, in the system colours.
TEST_F(Controls, WindowScrollBarsAndTheControlLookAlike)
{
    struct Case {
        const char* name;
        int min, max;
        UINT page;
        int pos;
        bool hasThumb;
    };
    const Case cases[] = {
        {"a page of ten in a hundred, a third down", 0, 99, 10, 30, true},
        {"at the end", 0, 99, 10, 90, true},
        {"no page: a square thumb", 0, 5, 0, 2, true},
        {"no range: greyed arrows, no thumb", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        HWND parent = Parent(200, 240);
        // A window of the test's parent class with WS_VSCROLL, 100 pixels wide, so its own bar
        // lies along its right edge.
        HWND view = Control(parent, "MfcTestParent", "", WS_VSCROLL, {10, 10, 110, 210}, 1);
        HWND bar = Control(parent, "SCROLLBAR", "", SBS_VERT, {130, 10, 146, 210}, 2);
        SCROLLINFO info;
        // SIF_DISABLENOSCROLL keeps the bar shown but disabled when the range leaves nothing to
        // scroll, as in the last case.
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMin = c.min;
        info.nMax = c.max;
        info.nPage = c.page;
        info.nPos = c.pos;
        SetScrollInfo(view, SB_VERT, &info, TRUE);
        SendMessage(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
        backend.RunUntilIdle();
        UpdateWindow(parent);
        // Both bars are read from the top-level window's surface, in the parent's coordinates.
        const gdi::Surface& shot = *window::TopLevelSurface(parent);
        // The view ends at x = 110, so its own bar starts SM_CXVSCROLL pixels to the left of that;
        // 16 columns of it are compared with the 16-pixel-wide control at x = 130.
        const int windowBar = 110 - GetSystemMetrics(SM_CXVSCROLL);
        int mismatches = 0;
        for (int y = 10; y < 210; ++y)
            for (int x = 0; x < 16; ++x)
                mismatches += gdi::PixelColor(shot, windowBar + x, y) != gdi::PixelColor(shot, 130 + x, y);
        EXPECT_EQ(mismatches, 0) << c.name;
        // Key pixels of the control: the up arrow's raised edge, its glyph (black, or grey when
        // disabled), and the track's dither of highlight and scroll-bar colours.
        EXPECT_EQ(gdi::PixelColor(shot, 130, 10), GetSysColor(COLOR_BTNHIGHLIGHT)) << c.name;
        EXPECT_EQ(gdi::PixelColor(shot, 138, 17), GetSysColor(c.hasThumb ? COLOR_BTNTEXT : COLOR_GRAYTEXT)) << c.name;
        const int trackY = 200 - 16 - 2;  // just above the down arrow, below any thumb here
        // At position 90 the thumb reaches the end of the track, so the dither row is checked only
        // for the other cases.
        if (c.pos < 90) {
            // Neighbouring pixels of the dither differ: one is the highlight colour and the other
            // the scroll-bar colour, in either order.
            const COLORREF a = gdi::PixelColor(shot, 134, trackY), b = gdi::PixelColor(shot, 135, trackY);
            EXPECT_NE(a, b) << c.name;
            EXPECT_TRUE((a == GetSysColor(COLOR_BTNHIGHLIGHT) && b == GetSysColor(COLOR_SCROLLBAR)) ||
                        (b == GetSysColor(COLOR_BTNHIGHLIGHT) && a == GetSysColor(COLOR_SCROLLBAR)))
                << c.name;
        }
        if (c.hasThumb) {
            // The thumb is raised, with the face colour inside.
            const gdi::ScrollBarLook look(RECT{130, 10, 146, 210}, true,
                                          gdi::ScrollRange{c.min, c.max, c.page, c.pos});
            const RECT thumb = look.PartRect(gdi::ScrollPart::Thumb);
            EXPECT_EQ(gdi::PixelColor(shot, thumb.left, thumb.top), GetSysColor(COLOR_3DLIGHT)) << c.name;
            EXPECT_EQ(gdi::PixelColor(shot, thumb.left + 5, thumb.top + 5), GetSysColor(COLOR_BTNFACE)) << c.name;
            EXPECT_EQ(gdi::PixelColor(shot, thumb.right - 1, thumb.bottom - 1), GetSysColor(COLOR_3DDKSHADOW)) << c.name;
        }
        // &c - cases is the case's index, which gives each screenshot its own file name.
        Save(parent, std::string("ScrollBarsAlike-") + std::to_string(&c - cases) + ".png");
        DestroyWindow(parent);
    }
}

// The parts of one bar, measured by the shared look: arrows as long as the bar is thick, a
// thumb as long as its share of the track (at least 8 pixels), and positions that map back.
TEST(ScrollBarLook, MeasuresPartsAndMapsPositions)
{
    struct Case {
        const char* name;
        gdi::ScrollRange range;
        int thumbTop, thumbLength;
    };
    // A vertical bar 16 x 216: arrows 16 each, a track of 184 from y = 16.
    const Case cases[] = {
        {"page of 10 in 100 at the top", {0, 99, 10, 0}, 16, 18},
        {"page of 10 in 100 at the end", {0, 99, 10, 90}, 16 + 184 - 18, 18},
        {"a tiny page keeps 8 pixels", {0, 9999, 1, 0}, 16, 8},
        {"no page: as long as the bar is thick", {0, 10, 0, 5}, 16 + (184 - 16) / 2, 16},
        {"a position past the end is drawn at the end", {0, 99, 10, 500}, 16 + 184 - 18, 18},
        {"a negative range", {-50, 49, 10, -50}, 16, 18},
    };
    for (const Case& c : cases) {
        // The track is 216 - 2 * 16 = 184. A page of 10 in 100 positions gives 184 * 10 / 100 =
        // 18.4, drawn 18 long, and at 90 it ends at the track's end, 16 + 184 - 18. A page of 1 in
        // 10000 is under a pixel and is raised to 8. With no page the thumb is 16 long, and 5 of 0
        // to 10 sits halfway along the 168 left.
        const gdi::ScrollBarLook look(RECT{0, 0, 16, 216}, true, c.range);
        const RECT thumb = look.PartRect(gdi::ScrollPart::Thumb);
        EXPECT_EQ(thumb.top, c.thumbTop) << c.name;
        EXPECT_EQ(thumb.bottom - thumb.top, c.thumbLength) << c.name;
        EXPECT_EQ(look.HitTest({8, 3}), gdi::ScrollPart::LessArrow) << c.name;
        EXPECT_EQ(look.HitTest({8, 212}), gdi::ScrollPart::MoreArrow) << c.name;
        EXPECT_EQ(look.HitTest({8, thumb.top}), gdi::ScrollPart::Thumb) << c.name;
        // x = 20 lies to the right of the 16-pixel-wide bar, so it hits no part.
        EXPECT_EQ(look.HitTest({20, 100}), gdi::ScrollPart::None) << c.name;
        // A thumb put back where it is drawn keeps its place: its pixel gives the first position
        // drawn there (several share a pixel when there are more positions than pixels).
        for (int pos = c.range.min; pos <= gdi::ScrollBarLook::MaxPos(c.range); ++pos) {
            gdi::ScrollRange at = c.range;
            at.pos = pos;
            const gdi::ScrollBarLook moved(RECT{0, 0, 16, 216}, true, at);
            // Mapping the thumb's start pixel back must give a position no later than pos that
            // draws at the same pixel, while the position before it draws strictly higher, so back
            // is the first position drawn at that pixel.
            const int back = moved.PositionAt(moved.ThumbStart());
            at.pos = back;
            EXPECT_LE(back, pos) << c.name;
            EXPECT_EQ(gdi::ScrollBarLook(RECT{0, 0, 16, 216}, true, at).ThumbStart(), moved.ThumbStart())
                << c.name << " at " << pos;
            if (back > c.range.min) {
                at.pos = back - 1;
                EXPECT_LT(gdi::ScrollBarLook(RECT{0, 0, 16, 216}, true, at).ThumbStart(), moved.ThumbStart())
                    << c.name << " at " << pos;
            }
        }
    }
    // A horizontal bar too short for a thumb keeps its arrows, halved when they do not fit.
    const gdi::ScrollBarLook narrow(RECT{0, 0, 20, 16}, false, gdi::ScrollRange{0, 99, 10, 0});
    // 20 pixels cannot hold two 16-pixel arrows, so each gets 10 and no track is left for a thumb.
    EXPECT_FALSE(narrow.HasThumb());
    EXPECT_EQ(narrow.PartRect(gdi::ScrollPart::LessArrow).right, 10);
    EXPECT_EQ(narrow.PartRect(gdi::ScrollPart::MoreArrow).left, 10);
}

} // namespace
