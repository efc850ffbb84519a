/*
 * Shows a message box as a modal dialog built at run time. MessageBox checks the button set and
 * lets a queued script answer without showing anything; otherwise it fills a Box, lays it out and
 * hands it to RunBox. RunBox creates the dialog from an empty template with the Box's address as
 * the init parameter. BoxProc files that address in the Boxes map on WM_INITDIALOG, builds the
 * icon, text and buttons at the Layout rectangles, and later ends the dialog with a button's id.
 * The Box lives on MessageBox's stack, and RunBox destroys the dialog before returning.
 */
#include "platform/controls/MessageBox.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Icons.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WindowHost.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Child ids of the icon and message statics; neither matches a button id from ButtonsOf, so
// BoxProc's lookup by id never treats them as buttons.
constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;

struct ButtonSpec {
    int id;
    const char* caption;  // UTF-8
};

// The buttons of a button set, left to right; empty for an unknown set.
std::vector<ButtonSpec> ButtonsOf(UINT type)
{
    // Captions are UTF-8 and are turned into code page 936 wherever they are measured or created;
    // the (&X) part marks the letter that presses the button.
    static const ButtonSpec ok{IDOK, "确定"};
    static const ButtonSpec cancel{IDCANCEL, "取消"};
    static const ButtonSpec abort{IDABORT, "中止(&A)"};
    static const ButtonSpec retry{IDRETRY, "重试(&R)"};
    static const ButtonSpec ignore{IDIGNORE, "忽略(&I)"};
    static const ButtonSpec yes{IDYES, "是(&Y)"};
    static const ButtonSpec no{IDNO, "否(&N)"};
    static const ButtonSpec tryAgain{IDTRYAGAIN, "重试(&T)"};
    static const ButtonSpec proceed{IDCONTINUE, "继续(&C)"};
    // Only the low four bits choose the set. Example: MB_YESNO|MB_ICONQUESTION is 0x24, masked to
    // 0x04, giving yes, no. Values 7 to 15 give an empty list, which MessageBox turns into
    // ERROR_INVALID_MSGBOX_STYLE.
    switch (type & MB_TYPEMASK) {
    case MB_OK: return {ok};
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    case MB_RETRYCANCEL: return {retry, cancel};
    case MB_CANCELTRYCONTINUE: return {cancel, tryAgain, proceed};
    default: return {};
    }
}

LPCSTR IconOf(UINT type)
{
    // The aliases (MB_ICONERROR, MB_ICONSTOP, MB_ICONWARNING, MB_ICONINFORMATION) share these
    // values, so four cases cover them; any other icon bits give no icon.
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

// One box being shown: what it says and where its parts go, in client pixels.
struct Box {
    UINT type = 0;
    std::string text;
    std::string caption;
    std::vector<ButtonSpec> buttons;
    int escapeResult = 0;  // what Esc and the close box give; 0: they do nothing
    // An index into buttons, not an id; MessageBox sets it to 0 when the default bits point past
    // the last button.
    int defaultIndex = 0;
    HWND owner = nullptr;
    HICON icon = nullptr;
    RECT iconRect{};
    RECT textRect{};
    std::vector<RECT> buttonRects;
    SIZE client{};
};

// Maps each live box dialog to its Box, so BoxProc can find it for every message after
// WM_INITDIALOG; the map does not own the Box.
std::unordered_map<HWND, Box*>& Boxes()
{
    static std::unordered_map<HWND, Box*> boxes;
    return boxes;
}

// Returns the DT_CALCRECT extent of text wrapped at `limit` pixels. Empty text is measured as one
// space, which gives a line's height with zero width, so an empty message still keeps one line of
// room.
SIZE Measure(HDC dc, const std::string& text, UINT format, int limit)
{
    RECT r{0, 0, limit, 0};
    if (text.empty()) {
        ::DrawText(dc, " ", 1, &r, format | DT_CALCRECT);
        return SIZE{0, r.bottom};
    }
    ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Lays the box out: margins and the button size follow the dialog base units; the message
// wraps at three eighths of the work area's width (never below 200 pixels).
void Layout(Box& box)
{
    LONG units = ::GetDialogBaseUnits();
    int bx = LOWORD(units);
    int by = HIWORD(units);
    // MulDiv turns dialog units into pixels: horizontal units are quarters of bx and vertical
    // units eighths of by. With bx 8 and by 16 this gives a margin of 15, a gap of 8 and a 100 by
    // 28 button.
    const int margin = ::MulDiv(7, bx, 4) + 1;
    const int gap = ::MulDiv(4, bx, 4);
    const int buttonHeight = ::MulDiv(14, by, 8);
    int buttonWidth = ::MulDiv(50, bx, 4);

    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The work width is floored at 320 before taking three eighths. A 1920-pixel work area wraps
    // at 720; a 400-pixel one gives 150, which is raised to 200.
    int workWidth = std::max<int>(320, work.right - work.left);
    int limit = std::max(200, workWidth * 3 / 8);

    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
    SIZE text = Measure(dc, box.text, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX, limit);
    for (const ButtonSpec& b : box.buttons) {
        std::string caption = codepage::Utf8ToGbk(b.caption);
        // All buttons share one width: the widest caption plus 16 pixels, never narrower than the
        // 50-unit default.
        buttonWidth = std::max<int>(buttonWidth, Measure(dc, caption, DT_SINGLELINE, 1000).cx + 16);
    }
    int captionWidth = Measure(dc, box.caption, DT_SINGLELINE | DT_NOPREFIX, 4000).cx;
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);

    // A message taller than the work area is cut off, so the buttons stay on the screen.
    int roomForText = (work.bottom - work.top) - buttonHeight - 4 * margin - ::GetSystemMetrics(SM_CYCAPTION);
    // The floor of `by` keeps one line's height even when roomForText comes out small or negative.
    text.cy = std::max<LONG>(by, std::min<LONG>(text.cy, roomForText));

    SIZE iconSize = box.icon ? IconSize(box.icon) : SIZE{0, 0};
    int textLeft = margin + (box.icon ? iconSize.cx + margin : 0);
    int contentHeight = std::max<int>(text.cy, iconSize.cy);
    // The text is centred vertically beside the icon: a 20-pixel message next to a 32-pixel icon
    // starts 6 pixels below the icon's top.
    int textTop = margin + (contentHeight - text.cy) / 2;
    box.iconRect = RECT{margin, margin, margin + iconSize.cx, margin + iconSize.cy};
    box.textRect = RECT{textLeft, textTop, textLeft + text.cx, textTop + text.cy};

    int count = static_cast<int>(box.buttons.size());
    // MessageBox rejects empty sets before Layout runs, so count is at least one here.
    int rowWidth = count * buttonWidth + (count - 1) * gap;
    // Leaves room for the caption plus two caption-button widths and both margins, so the title is
    // not cut off.
    int titleRoom = captionWidth + 2 * ::GetSystemMetrics(SM_CXSIZE) + 2 * margin;
    int width = std::max({textLeft + static_cast<int>(text.cx) + margin, rowWidth + 2 * margin, titleRoom});
    int rowTop = margin + contentHeight + margin + gap;
    box.client = SIZE{width, rowTop + buttonHeight + margin};

    box.buttonRects.clear();
    // The row is centred. With a width of 300, two 100-pixel buttons and a gap of 8, the first
    // button starts at 46.
    int x = (width - rowWidth) / 2;
    for (int i = 0; i < count; ++i) {
        box.buttonRects.push_back(RECT{x, rowTop, x + buttonWidth, rowTop + buttonHeight});
        x += buttonWidth + gap;
    }
}

// The id travels in the menu argument, as it does for child windows. The default font is set so
// the control matches what Layout measured with.
HWND MakeChild(HWND dialog, const char* cls, LPCSTR text, DWORD style, const RECT& r, int id)
{
    HWND child = ::CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  nullptr, nullptr);
    if (child)
        ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DefaultFont()), FALSE);
    return child;
}

// Centred on the owner's window (on the work area without a visible owner), kept on screen.
POINT Placement(const Box& box, SIZE outer)
{
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    RECT around = work;
    // A hidden or minimised owner gives no useful rectangle, so the box centres on the work area
    // instead.
    if (box.owner && ::IsWindowVisible(box.owner) && !::IsIconic(box.owner))
        ::GetWindowRect(box.owner, &around);
    POINT at{around.left + (around.right - around.left - outer.cx) / 2,
             around.top + (around.bottom - around.top - outer.cy) / 2};
    // The right and bottom edges are clamped first and the left and top last, so a box larger than
    // the work area keeps its top-left corner on screen.
    at.x = std::max<LONG>(work.left, std::min<LONG>(at.x, work.right - outer.cx));
    at.y = std::max<LONG>(work.top, std::min<LONG>(at.y, work.bottom - outer.cy));
    return at;
}

// Runs inside WM_INITDIALOG. It creates the children, grows the client size into a frame size with
// AdjustWindowRectEx, places the frame, then makes the default button both the dialog's default id
// and the focus.
void Build(HWND dialog, Box& box)
{
    ::SetWindowText(dialog, box.caption.c_str());
    if (box.icon) {
        HWND icon = MakeChild(dialog, "STATIC", "", SS_ICON, box.iconRect, kIconId);
        ::SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(box.icon), 0);
    }
    MakeChild(dialog, "STATIC", box.text.c_str(), SS_LEFT | SS_NOPREFIX, box.textRect, kTextId);
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        bool isDefault = static_cast<int>(i) == box.defaultIndex;
        std::string caption = codepage::Utf8ToGbk(box.buttons[i].caption);
        // Only the first button gets WS_GROUP, so the whole row forms one group.
        MakeChild(dialog, "BUTTON", caption.c_str(),
                  WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                  box.buttonRects[i], box.buttons[i].id);
    }
    DWORD style = static_cast<DWORD>(::GetWindowLong(dialog, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLong(dialog, GWL_EXSTYLE));
    RECT outer{0, 0, box.client.cx, box.client.cy};
    ::AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    SIZE size{outer.right - outer.left, outer.bottom - outer.top};
    POINT at = Placement(box, size);
    // MB_TOPMOST or MB_SYSTEMMODAL puts the dialog in the topmost band; otherwise the z-order is
    // left alone.
    bool above = (box.type & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0;
    ::SetWindowPos(dialog, above ? HWND_TOPMOST : nullptr, at.x, at.y, size.cx, size.cy,
                   SWP_NOACTIVATE | (above ? 0 : SWP_NOZORDER));
    int defaultId = box.buttons[static_cast<size_t>(box.defaultIndex)].id;
    ::SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
    ::SetFocus(::GetDlgItem(dialog, defaultId));
}

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* box = reinterpret_cast<Box*>(lParam);
        Boxes()[dialog] = box;
        Build(dialog, *box);
        // A box that Escape cannot answer cannot be closed by the desktop either.
        if (!box->escapeResult)
            ::EnableMenuItem(::GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        return FALSE;  // the focus is set: on the default button
    }
    // Messages that arrive before WM_INITDIALOG or after WM_NCDESTROY find no entry and get FALSE.
    auto it = Boxes().find(dialog);
    if (it == Boxes().end())
        return FALSE;
    Box& box = *it->second;
    switch (message) {
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        // Esc and the close box also send IDCANCEL. In a set with no Cancel button it maps to
        // escapeResult: IDOK in an OK-only box, and nothing at all in a Yes/No box.
        if (id == IDCANCEL && !std::any_of(box.buttons.begin(), box.buttons.end(),
                                           [](const ButtonSpec& b) { return b.id == IDCANCEL; })) {
            if (box.escapeResult)
                EndDialog(dialog, box.escapeResult);
            return TRUE;
        }
        // Any other id ends the dialog only when it belongs to one of the box's buttons; stray
        // commands are swallowed.
        if (std::any_of(box.buttons.begin(), box.buttons.end(), [id](const ButtonSpec& b) { return b.id == id; }))
            EndDialog(dialog, id);
        return TRUE;
    }
    case WM_NCDESTROY:
        // Dropping the entry here keeps the map from holding the address of a Box that goes out of
        // scope when MessageBox returns.
        Boxes().erase(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

// The top-level windows of this thread that a task-modal box without an owner disables.
std::vector<HWND> EnabledTopLevels(HWND except)
{
    // Walks the top-level windows in z-order from the top. Disabled windows are skipped, so RunBox
    // later re-enables only the windows it disabled.
    std::vector<HWND> windows;
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (w != except && ::IsWindowEnabled(w))
            windows.push_back(w);
    }
    return windows;
}

int RunBox(Box& box)
{
    DialogTemplate frame;
    frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;  // kept above by Build when asked
    // The template holds no controls; Build adds them during WM_INITDIALOG, which receives &box.
    HWND dialog = CreateDialogIndirectParam(nullptr, &frame, box.owner, &BoxProc, reinterpret_cast<LPARAM>(&box));
    if (!dialog)
        return 0;
    std::vector<HWND> disabled;
    // Only an ownerless task-modal box disables other windows; when there is an owner, the modal
    // loop is given that owner.
    if (!box.owner && (box.type & MB_MODEMASK) == MB_TASKMODAL) {
        disabled = EnabledTopLevels(dialog);
        for (HWND w : disabled)
            ::EnableWindow(w, FALSE);
    }
    INT_PTR result = RunModalDialogLoop(dialog, box.owner);
    // Windows destroyed while the box ran are skipped.
    for (HWND w : disabled) {
        if (::IsWindow(w))
            ::EnableWindow(w, TRUE);
    }
    // The loop may already have destroyed the dialog. Destroying it here otherwise sends
    // WM_NCDESTROY while box is still alive.
    if (::IsWindow(dialog))
        ::DestroyWindow(dialog);
    return static_cast<int>(result);
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Box box;
    box.type = type;
    box.text = text ? text : "";
    // A null caption gets the default converted to code page 936, so both branches hold 936 text.
    box.caption = caption ? std::string(caption) : std::string(Gbk("错误").GetString());
    // A child window passed as owner is replaced by its root window, so the whole frame is the
    // owner.
    box.owner = owner && ::IsWindow(owner) ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    msgbox::Shown shown{box.owner, box.text, box.caption, type, 0, false};

    box.buttons = ButtonsOf(type);
    if (box.buttons.empty()) {
        ::SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    msgbox::Script* script = msgbox::Script::Current();
    // A queued answer is returned without laying out or showing anything, and the call is logged
    // as scripted.
    if (script && script->Take(&shown.result)) {
        shown.scripted = true;
        script->Record(shown);
        return shown.result;
    }
    if (!window::CurrentHost()) {
        // No desktop to show it on (a program without a back end): nobody could answer, so the
        // box fails as one that cannot be created, instead of waiting for input forever.
        ::SetLastError(ERROR_INVALID_PARAMETER);
        if (script)
            script->Record(shown);
        return 0;
    }
    bool hasCancel = std::any_of(box.buttons.begin(), box.buttons.end(),
                                 [](const ButtonSpec& b) { return b.id == IDCANCEL; });
    // MB_YESNOCANCEL gives IDCANCEL, MB_OK gives IDOK, and MB_YESNO gives 0, so Esc and the close
    // box do nothing there.
    box.escapeResult = hasCancel ? IDCANCEL : (type & MB_TYPEMASK) == MB_OK ? IDOK : 0;
    // MB_DEFBUTTON3 is 0x200, which shifts to index 2. With MB_YESNO's two buttons that is out of
    // range, so the first button becomes the default.
    int wanted = static_cast<int>((type & MB_DEFMASK) >> 8);
    box.defaultIndex = wanted < static_cast<int>(box.buttons.size()) ? wanted : 0;
    if (LPCSTR icon = IconOf(type))
        box.icon = ::LoadIcon(nullptr, icon);
    Layout(box);
    shown.result = RunBox(box);
    // The box ran a message loop: the script in effect now is the one to log it.
    if (msgbox::Script* after = msgbox::Script::Current())
        after->Record(shown);
    return shown.result;
}

// The same call under its A name; both take code page 936 text.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return MessageBox(owner, text, caption, type);
}

BOOL MessageBeep(UINT)
{
    return TRUE;
}
