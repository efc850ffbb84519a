#pragma once
// What every control of the layer shares: its font, notifying its parent, asking the parent
// for colours, and per-window state kept beside the window table.
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"

#include <memory>
#include <unordered_map>

namespace controls::detail {

void Notify(HWND control, UINT code);
// Sends WM_NOTIFY with `header` (the head of a larger record, if any) filled in for `control`
// and `code`; the parent's answer, 0 without a parent.
LRESULT SendNotify(HWND control, NMHDR& header, UINT code);
// WM_SETFOCUS and WM_KILLFOCUS of a control that draws its focus: notes it in `focused`,
// repaints the control and tells the parent (NM_SETFOCUS, NM_KILLFOCUS).
void FocusChanged(HWND control, UINT message, bool& focused);
// WM_SETFOCUS and WM_KILLFOCUS of an edit control, plain or rich: notes it in `focused`, shows
// the caret through `showCaret` (called with `focused` set) or takes it away, repaints the
// control (`erase`: its background too) and tells the parent (EN_SETFOCUS, EN_KILLFOCUS).
template <typename ShowCaret>
LRESULT EditFocusChanged(HWND control, UINT message, bool& focused, BOOL erase, ShowCaret&& showCaret)
{
    focused = message == WM_SETFOCUS;
    if (focused)
        showCaret();
    else
        ::DestroyCaret();
    ::InvalidateRect(control, nullptr, erase);
    Notify(control, focused ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
}
// Sends WM_CTLCOLOR* to the parent; selects the colours it set and returns its brush (or a
// default brush of `fallback` colour).
HBRUSH ParentColours(HWND control, HDC dc, UINT message, int fallback);
DWORD Style(HWND hwnd);
// The character height of `font` on the window's DC.
int FontHeight(HWND hwnd, HFONT font);
bool Enabled(HWND hwnd);

// State of one kind of control per window, created on WM_NCCREATE and freed on WM_NCDESTROY.
template <typename State>
class StateTable {
public:
    State* Get(HWND hwnd)
    {
        auto it = m_states.find(hwnd);
        return it == m_states.end() ? nullptr : it->second.get();
    }
    State& Create(HWND hwnd) { return *(m_states[hwnd] = std::make_unique<State>()); }
    void Erase(HWND hwnd) { m_states.erase(hwnd); }

private:
    std::unordered_map<HWND, std::unique_ptr<State>> m_states;
};

// Font bookkeeping every control answers the same way: WM_SETFONT, WM_GETFONT.
bool HandleFont(HFONT& font, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Answers WM_PAINT: hands the paint DC to `paint` between BeginPaint and EndPaint.
template <typename Paint>
LRESULT PaintWith(HWND hwnd, Paint&& paint)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    paint(dc);
    ::EndPaint(hwnd, &ps);
    return 0;
}

// Answers WM_PAINT and WM_PRINTCLIENT alike: paints into the DC that wParam carries, if any,
// otherwise between BeginPaint and EndPaint.
template <typename Paint>
LRESULT PaintOrPrint(HWND hwnd, WPARAM wParam, Paint&& paint)
{
    if (wParam) {
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return PaintWith(hwnd, paint);
}

// Registers a common control's window class with the arrow cursor, unless a class of that name
// is registered already (an application may have put its own in place).
void RegisterControlClass(LPCSTR name, WNDPROC proc, UINT style = 0);

void RegisterMenuClasses();
void RegisterDialogClass();
void RegisterStatic();
void RegisterButton();
void RegisterEdit();
void RegisterListBox();
void RegisterComboBox();
void RegisterScrollBar();

} // namespace controls::detail
