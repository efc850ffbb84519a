// The static control: text (aligned, wrapped or not, with or without '&' prefixes), an icon (set
// by STM_SETICON or named by the creation text), rectangles and frames, or owner drawing;
// SS_NOTIFY makes clicks into STN_ notifications.
#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Icons.h"
#include "platform/gdi/Gdi.h"

namespace controls::detail {
namespace {

// Per-window state: the font kept by HandleFont (null means DefaultFont) and the icon an SS_ICON
// static draws.
struct StaticState {
    HFONT font = nullptr;
    HICON icon = nullptr;
};
StateTable<StaticState> g_statics;

// Paints by SS_ type: owner-drawn statics go to the parent, rectangles, frames and etched lines
// use system colours, icons are drawn, and every other type is text.
void PaintStatic(HWND hwnd, HDC dc, StaticState& state)
{
    DWORD style = Style(hwnd);
    DWORD type = style & SS_TYPEMASK;
    RECT client;
    ::GetClientRect(hwnd, &client);
    // An owner-drawn static paints nothing itself; the parent gets WM_DRAWITEM with the whole
    // client area and the disabled state.
    if (type == SS_OWNERDRAW) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_STATIC;
        draw.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = Enabled(hwnd) ? 0 : ODS_DISABLED;
        draw.hwndItem = hwnd;
        draw.hDC = dc;
        draw.rcItem = client;
        ::SendMessage(::GetParent(hwnd), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    // The parent is asked for its brush before the type switch, so it is asked even for rectangles
    // and frames, which do not use it.
    HBRUSH brush = ParentColours(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
        // Black, gray and white map to the window-frame, button-shadow and window system colours.
        int colour = type == SS_BLACKRECT ? COLOR_WINDOWFRAME : type == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_WINDOW;
        ::FillRect(dc, &client, ::GetSysColorBrush(colour));
        return;
    }
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
        int colour = type == SS_BLACKFRAME ? COLOR_WINDOWFRAME : type == SS_GRAYFRAME ? COLOR_BTNSHADOW : COLOR_WINDOW;
        ::FrameRect(dc, &client, ::GetSysColorBrush(colour));
        return;
    }
    case SS_ETCHEDHORZ:
        ::DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP);
        return;
    case SS_ETCHEDVERT:
        ::DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT);
        return;
    case SS_ETCHEDFRAME:
        ::DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
        return;
    default:
        break;
    }
    // With WS_EX_TRANSPARENT the background is not filled.
    if (!(::GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT))
        ::FillRect(dc, &client, brush);
    if (style & SS_SUNKEN)
        ::DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if (type == SS_ICON) {
        if (state.icon) {
            // Centring assumes a 32-pixel icon, e.g. a 100 by 60 client places it at 34, 14; with
            // zero width and height DrawIconEx uses the icon's own size.
            int x = (style & SS_CENTERIMAGE) ? (client.right - 32) / 2 : 0;
            int y = (style & SS_CENTERIMAGE) ? (client.bottom - 32) / 2 : 0;
            ::DrawIconEx(dc, x, y, state.icon, 0, 0, 0, nullptr, DI_NORMAL);
        }
        return;
    }
    // The buffer has room for the terminator GetWindowText writes; resize then drops it.
    int length = ::GetWindowTextLength(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    UINT format = DT_EXPANDTABS;
    // SS_CENTER and SS_RIGHT wrap like the default left style, while SS_LEFTNOWORDWRAP and
    // SS_SIMPLE keep to one line.
    if (type == SS_CENTER)
        format |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        format |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE)
        format |= DT_LEFT | DT_SINGLELINE;
    else
        format |= DT_LEFT | DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DrawText centres vertically only on a single line, so SS_CENTERIMAGE turns wrapping off.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // The old font and background mode are put back so the DC is left as it came.
    HGDIOBJ old = ::SelectObject(dc, state.font ? state.font : DefaultFont());
    int mode = ::SetBkMode(dc, TRANSPARENT);
    ::DrawText(dc, text.c_str(), length, &client, format);
    ::SetBkMode(dc, mode);
    ::SelectObject(dc, old);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        g_statics.Create(hwnd);
    StaticState* state = g_statics.Get(hwnd);
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    // HandleFont deals with the font messages and stores the font in state; a message it reports
    // as handled returns its result.
    if (HandleFont(state->font, hwnd, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintStatic(hwnd, dc, *state); });
    case WM_PRINTCLIENT:
        // WM_PRINTCLIENT paints into the DC passed in wParam, the same way as WM_PAINT.
        PaintStatic(hwnd, reinterpret_cast<HDC>(wParam), *state);
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SETTEXT: {
        // The default handler stores the new text, and then the control is repainted to show it.
        LRESULT r = ::DefWindowProc(hwnd, message, wParam, lParam);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_CREATE: {
        // An icon static names its icon in its text ("#128" or a resource name), as a dialog
        // template's icon item does.
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // Only an icon static with non-empty creation text loads its icon, from the creating
        // module.
        if ((Style(hwnd) & SS_TYPEMASK) == SS_ICON && cs && cs->lpszName && *cs->lpszName)
            state->icon = ::LoadIcon(cs->hInstance, cs->lpszName);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    case STM_SETICON: {
        HICON old = state->icon;
        state->icon = reinterpret_cast<HICON>(wParam);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        // Returns the previous icon.
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(state->icon);
    case WM_NCHITTEST:
        // Without SS_NOTIFY the static is transparent to hit tests, so clicks reach the window
        // beneath and the button cases below never run.
        return (Style(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (Style(hwnd) & SS_NOTIFY)
            Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (Style(hwnd) & SS_NOTIFY)
            Notify(hwnd, STN_DBLCLK);
        return 0;
    case WM_GETDLGCODE:
        // DLGC_STATIC marks the control as a static to the dialog manager.
        return DLGC_STATIC;
    case WM_NCDESTROY:
        g_statics.Erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

void RegisterStatic()
{
    WNDCLASS wc;
    // CS_DBLCLKS lets an SS_NOTIFY static receive WM_LBUTTONDBLCLK and so send STN_DBLCLK.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &StaticProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "STATIC";
    ::RegisterClass(&wc);
}

} // namespace controls::detail
