// The button control: push and default push buttons, check boxes (two and three states,
// automatic or not), radio buttons (automatic ones uncheck their group), group boxes and
// owner-drawn buttons. Clicks come from the mouse (press and release inside) or the space bar.
#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"

#include <string>

namespace controls::detail {
namespace {

// Per-window state, created at WM_NCCREATE and erased at WM_NCDESTROY. A null font paints with
// DefaultFont. check holds a BST_ value, and pushed is only the sunken look, separate from check.
// tracking is set while a left-button press holds the mouse capture.
struct ButtonState {
    HFONT font = nullptr;
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
};
StateTable<ButtonState> g_buttons;

// The type bits of the style. BS_PUSHLIKE lies outside BS_TYPEMASK, so a push-like check box still
// reports its check-box type here.
DWORD Type(HWND hwnd)
{
    return Style(hwnd) & BS_TYPEMASK;
}

bool IsPush(DWORD type)
{
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsRadio(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The buffer has one extra character for the terminator GetWindowText writes, and is then cut back
// to the real length. An empty caption gives an empty string.
std::string Text(HWND hwnd)
{
    int length = ::GetWindowTextLength(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Owner-drawn buttons hand all drawing to the parent through WM_DRAWITEM. The DRAWITEMSTRUCT lives
// on the stack, so it is only valid during that SendMessage. Other types take their background
// brush from the parent's WM_CTLCOLORBTN (push buttons) or WM_CTLCOLORSTATIC reply, and select the
// font until the end.
void PaintButton(HWND hwnd, HDC dc, ButtonState& state)
{
    DWORD type = Type(hwnd);
    RECT client;
    ::GetClientRect(hwnd, &client);
    bool enabled = Enabled(hwnd);
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_BUTTON;
        draw.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = (state.pushed ? ODS_SELECTED : 0) | (state.focused ? ODS_FOCUS : 0) |
                         (enabled ? 0 : ODS_DISABLED);
        draw.hwndItem = hwnd;
        draw.hDC = dc;
        draw.rcItem = client;
        ::SendMessage(::GetParent(hwnd), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    HBRUSH brush = ParentColours(hwnd, dc, IsPush(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    if (IsPush(type))
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldFont = ::SelectObject(dc, state.font ? state.font : DefaultFont());
    std::string text = Text(hwnd);
    // The push look covers push buttons and BS_PUSHLIKE check and radio buttons. For the latter,
    // being checked is drawn as pressed.
    if (IsPush(type) || (Style(hwnd) & BS_PUSHLIKE)) {
        bool pressed = state.pushed || (!IsPush(type) && state.check == BST_CHECKED);
        classic::PushButton(dc, client, pressed, type == BS_DEFPUSHBUTTON);
        RECT label = client;
        // The caption moves one pixel down and right with the pressed face.
        if (pressed)
            ::OffsetRect(&label, 1, 1);
        classic::Label(dc, label, text.c_str(), DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
        if (state.focused) {
            RECT focus = client;
            ::InflateRect(&focus, -4, -4);
            ::DrawFocusRect(dc, &focus);
        }
    } else if (type == BS_GROUPBOX) {
        ::FillRect(dc, &client, brush);
        classic::GroupBox(dc, client, text.c_str());
    } else {
        ::FillRect(dc, &client, brush);
        // The mark is a 13-pixel square centred vertically, at the right edge with BS_LEFTTEXT.
        // For example, a client 20 high gives top 3, so the mark spans rows 3 to 16. The label
        // takes the remaining width after a 4-pixel gap.
        const int box = 13;
        bool leftText = (Style(hwnd) & BS_LEFTTEXT) != 0;
        int top = (client.bottom - box) / 2;
        RECT mark{leftText ? client.right - box : 0, top, leftText ? client.right : box, top + box};
        if (IsRadio(type))
            classic::RadioButton(dc, mark, state.check == BST_CHECKED, state.pushed, enabled);
        else
            classic::CheckBox(dc, mark, state.check, state.pushed, enabled);
        RECT label{leftText ? 0 : box + 4, client.top, leftText ? client.right - box - 4 : client.right, client.bottom};
        classic::Label(dc, label, text.c_str(), DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled);
        // DT_CALCRECT only measures the text into extent. The box is then moved to the middle
        // height and widened a pixel each side, so the focus rectangle hugs the caption rather
        // than the whole control.
        if (state.focused && !text.empty()) {
            RECT extent = label;
            ::DrawText(dc, text.c_str(), -1, &extent, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
            extent.top = (client.bottom - (extent.bottom - extent.top)) / 2 - 1;
            extent.bottom = extent.top + (extent.bottom - extent.top) + 2;
            ::InflateRect(&extent, 1, 0);
            ::DrawFocusRect(dc, &extent);
        }
    }
    ::SelectObject(dc, oldFont);
}

// Only BS_AUTORADIOBUTTON siblings other than hwnd are unchecked. Plain radio buttons in the group
// are left alone. For example, with siblings A(WS_GROUP) B C D(WS_GROUP), clicking C starts from
// A, unchecks A and B, and stops at D.
void UncheckGroupSiblings(HWND hwnd)
{
    // The group runs from the previous WS_GROUP control to the next one.
    HWND first = hwnd;
    while (!(Style(first) & WS_GROUP)) {
        HWND previous = ::GetWindow(first, GW_HWNDPREV);
        if (!previous)
            break;
        first = previous;
    }
    for (HWND sibling = first; sibling; sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
        if (sibling != first && (Style(sibling) & WS_GROUP))
            break;
        if (sibling != hwnd && Type(sibling) == BS_AUTORADIOBUTTON)
            ::SendMessage(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Auto types change their check through BM_SETCHECK, so ButtonProc's normalising, repainting and
// tab-stop handling apply. A three-state button cycles 0→1→2→0 (unchecked, checked,
// indeterminate). Every type then sends BN_CLICKED to the parent.
void Click(HWND hwnd, ButtonState& state)
{
    DWORD type = Type(hwnd);
    if (type == BS_AUTOCHECKBOX) {
        ::SendMessage(hwnd, BM_SETCHECK, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTO3STATE) {
        ::SendMessage(hwnd, BM_SETCHECK, (state.check + 1) % 3, 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        ::SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroupSiblings(hwnd);
    }
    Notify(hwnd, BN_CLICKED);
}

// Repaints only on a real change, so a stream of mouse moves inside the button does not keep
// invalidating it.
void SetPushed(HWND hwnd, ButtonState& state, bool pushed)
{
    if (state.pushed == pushed)
        return;
    state.pushed = pushed;
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// Messages arriving before WM_NCCREATE creates the state, or after it is erased, go straight to
// DefWindowProc. Font messages are offered to HandleFont first, and its result is returned when it
// reports them handled.
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        g_buttons.Create(hwnd);
    ButtonState* state = g_buttons.Get(hwnd);
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleFont(state->font, hwnd, message, wParam, lParam, result))
        return result;
    DWORD type = Type(hwnd);
    switch (message) {
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintButton(hwnd, dc, *state); });
    case WM_PRINTCLIENT:
        PaintButton(hwnd, reinterpret_cast<HDC>(wParam), *state);
        return 0;
    // PaintButton fills its own background, so erasing is skipped.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsPush(type))
            return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        if (IsRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    // A group box is transparent to hit testing, so clicks reach the controls under and inside it.
    case WM_NCHITTEST:
        return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT r = ::DefWindowProc(hwnd, message, wParam, lParam);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFOCUS:
        state->focused = true;
        ::InvalidateRect(hwnd, nullptr, TRUE);
        if (Style(hwnd) & BS_NOTIFY)
            Notify(hwnd, BN_SETFOCUS);
        return 0;
    // Losing focus drops a pressed look, so a space bar held down is released without a click.
    case WM_KILLFOCUS:
        state->focused = false;
        SetPushed(hwnd, *state, false);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        if (Style(hwnd) & BS_NOTIFY)
            Notify(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        // With CS_DBLCLKS, a second click arrives as WM_LBUTTONDBLCLK. Radio, owner-drawn and
        // BS_NOTIFY buttons report it as BN_DOUBLECLICKED; other types treat it as another press.
        if (message == WM_LBUTTONDBLCLK && (IsRadio(type) || type == BS_OWNERDRAW || (Style(hwnd) & BS_NOTIFY))) {
            Notify(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        ::SetFocus(hwnd);
        ::SetCapture(hwnd);
        state->tracking = true;
        SetPushed(hwnd, *state, true);
        return 0;
    // While tracking, pushed follows whether the pointer is inside the client area. On button-up
    // it tells whether the release was inside.
    case WM_MOUSEMOVE:
        if (state->tracking) {
            RECT client;
            ::GetClientRect(hwnd, &client);
            SetPushed(hwnd, *state, ::PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->tracking) {
            bool inside = state->pushed;
            state->tracking = false;
            SetPushed(hwnd, *state, false);
            ::ReleaseCapture();
            if (inside)
                Click(hwnd, *state);
        }
        return 0;
    // Capture taken by another window ends the press without a click.
    case WM_CAPTURECHANGED:
        if (state->tracking) {
            state->tracking = false;
            SetPushed(hwnd, *state, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX)
            SetPushed(hwnd, *state, true);
        return 0;
    // The click fires only if the button is still pushed, so a focus change between key down and
    // key up cancels it. WM_CHAR is swallowed so the space character goes no further.
    case WM_KEYUP:
        if (wParam == VK_SPACE && state->pushed) {
            SetPushed(hwnd, *state, false);
            Click(hwnd, *state);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case BM_GETCHECK:
        return state->check;
    // Two-state types turn BST_INDETERMINATE into BST_CHECKED.
    case BM_SETCHECK: {
        UINT check = static_cast<UINT>(wParam);
        if (type != BS_3STATE && type != BS_AUTO3STATE && check == BST_INDETERMINATE)
            check = BST_CHECKED;
        if (state->check != check) {
            state->check = check;
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
        if (IsRadio(type)) {
            // A checked radio button is the group's tab stop.
            DWORD style = Style(hwnd);
            ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(check ? style | WS_TABSTOP : style & ~WS_TABSTOP));
        }
        return 0;
    }
    case BM_GETSTATE:
        return static_cast<LRESULT>(state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
        SetPushed(hwnd, *state, wParam != 0);
        return 0;
    // Only the low 16 style bits (type and BS_ flags) are replaced; the upper window styles are
    // kept. A nonzero LOWORD(lParam) repaints.
    case BM_SETSTYLE: {
        DWORD style = Style(hwnd);
        ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & 0xFFFF0000u) | (static_cast<DWORD>(wParam) & 0xFFFF)));
        if (LOWORD(lParam))
            ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    // Disabled buttons ignore BM_CLICK.
    case BM_CLICK:
        if (Enabled(hwnd))
            Click(hwnd, *state);
        return 0;
    case WM_NCDESTROY:
        g_buttons.Erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

void RegisterButton()
{
    WNDCLASS wc;
    // CS_DBLCLKS is required for the double-click handling in ButtonProc, and the redraw flags
    // repaint the whole button on resize.
    wc.style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &ButtonProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "BUTTON";
    ::RegisterClass(&wc);
}

} // namespace controls::detail
