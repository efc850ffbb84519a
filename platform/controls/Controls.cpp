/*
 * Registers the layer's window classes once per process and provides the helpers every control
 * shares: telling the parent about events through WM_COMMAND or WM_NOTIFY, asking the parent for
 * colours, measuring a font and answering WM_SETFONT and WM_GETFONT. Each notification looks up
 * the parent and the control's ID at the moment it is sent, so a control without a parent sends
 * nothing.
 */
#include "platform/controls/Controls.h"

#include "platform/controls/CommCtrl.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/RichEdit.h"
#include "platform/gdi/Gdi.h"

#include <mutex>

namespace controls {

void RegisterClasses()
{
    static std::once_flag once;
    // call_once runs the registrations exactly once, even when several threads create their first
    // windows at the same moment; every later call returns at once.
    std::call_once(once, [] {
        detail::RegisterMenuClasses();
        detail::RegisterDialogClass();
        detail::RegisterStatic();
        detail::RegisterButton();
        detail::RegisterEdit();
        detail::RegisterListBox();
        detail::RegisterComboBox();
        detail::RegisterScrollBar();
        RegisterRichEdit();
    });
}

HFONT DefaultFont()
{
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

namespace detail {

int FontHeight(HWND hwnd, HFONT font)
{
    HDC dc = ::GetDC(hwnd);
    // The font is selected before GetTextMetrics so that this font is measured, and the old object
    // is restored before the DC is released.
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    return static_cast<int>(tm.tmHeight);
}

void RegisterControlClass(LPCSTR name, WNDPROC proc, UINT style)
{
    // A class already registered under this name keeps its own procedure and is not replaced.
    if (::GetClassInfo(nullptr, name, nullptr))
        return;
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    ::RegisterClass(&wc);
}

void Notify(HWND control, UINT code)
{
    // The low word of WM_COMMAND's wParam carries the control ID, cut to 16 bits, and the high
    // word carries the code. For example, ID 1001 with EN_SETFOCUS becomes MAKEWPARAM(1001,
    // EN_SETFOCUS).
    HWND parent = ::GetParent(control);
    if (parent)
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(control)), static_cast<WORD>(code)),
                      reinterpret_cast<LPARAM>(control));
}

LRESULT SendNotify(HWND control, NMHDR& header, UINT code)
{
    // The header is filled in before sending, so the parent can see the sender; the same ID also
    // goes in wParam.
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(control));
    header.code = code;
    HWND parent = ::GetParent(control);
    return parent ? ::SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

void FocusChanged(HWND control, UINT message, bool& focused)
{
    focused = message == WM_SETFOCUS;
    ::InvalidateRect(control, nullptr, TRUE);
    // The header is left uninitialised because SendNotify fills in all three of its fields.
    NMHDR header;
    SendNotify(control, header, focused ? NM_SETFOCUS : NM_KILLFOCUS);
}

HBRUSH ParentColours(HWND control, HDC dc, UINT message, int fallback)
{
    ::SetTextColor(dc, ::GetSysColor(Enabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    ::SetBkColor(dc, ::GetSysColor(fallback));
    // The text colour is set before the parent is asked, so its answer can override it. Afterwards
    // a disabled control is forced back to grey whatever the parent chose.
    HWND parent = ::GetParent(control);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(::SendMessage(parent, message, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(control)));
    if (!Enabled(control))
        ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    // A null answer (no parent, or a parent that returned no brush) falls back to the system brush
    // of `fallback`.
    return brush ? brush : ::GetSysColorBrush(fallback);
}

DWORD Style(HWND hwnd)
{
    return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
}

bool Enabled(HWND hwnd)
{
    return ::IsWindowEnabled(hwnd) != FALSE;
}

bool HandleFont(HFONT& font, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_SETFONT) {
        font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the redraw flag. The handle is only stored, not owned.
        if (LOWORD(lParam))
            ::InvalidateRect(hwnd, nullptr, TRUE);
        result = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        result = reinterpret_cast<LRESULT>(font);
        return true;
    }
    return false;
}

} // namespace detail
} // namespace controls
