/*
 * Wraps a tooltip popup window. Each tool method builds a TOOLINFO that names the tool by its
 * window and id, fills in the fields its message needs and sends one TTM_ message.
 */
#pragma once
// The framework's tooltip control.
#include "platform/controls/Tooltip.h"
#include "platform/mfc/CWnd.h"

class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0)
    {
        InitCommonControls();
        // A topmost popup of zero size with no menu or id; `parent` becomes its owner window.
        return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP | style, 0, 0, 0, 0,
                              parent ? parent->GetSafeHwnd() : nullptr, nullptr);
    }
    BOOL AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect = nullptr, UINT_PTR id = 0)
    {
        TOOLINFO info = Info(wnd, id);
        // With a rectangle the tool is that area of `wnd`, known by `id`; without one the whole
        // window is the tool, and its handle becomes the id, as TTF_IDISHWND requires.
        if (rect)
            info.rect = *rect;
        else {
            info.uFlags |= TTF_IDISHWND;
            info.uId = reinterpret_cast<UINT_PTR>(wnd ? wnd->GetSafeHwnd() : nullptr);
        }
        info.lpszText = const_cast<LPSTR>(text);
        return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    }
    void DelTool(CWnd* wnd, UINT_PTR id = 0)
    {
        TOOLINFO info = Info(wnd, id);
        SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
    }
    void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect)
    {
        TOOLINFO info = Info(wnd, id);
        info.rect = *rect;
        SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&info));
    }
    void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id = 0)
    {
        TOOLINFO info = Info(wnd, id);
        info.lpszText = const_cast<LPSTR>(text);
        SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
    }
    void Activate(BOOL active) { SendMessage(TTM_ACTIVATE, active); }
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    // `which` picks the delay (a TTDT_ value), and the time is cut to 16 bits in the low word.
    void SetDelayTime(UINT which, int ms) { SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(static_cast<WORD>(ms), 0)); }
    void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void Pop() { SendMessage(TTM_POP); }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }

private:
    static TOOLINFO Info(CWnd* wnd, UINT_PTR id)
    {
        TOOLINFO info;
        // Only the window and id are filled in, the pair that names an existing tool to
        // TTM_DELTOOL, TTM_NEWTOOLRECT and TTM_UPDATETIPTEXT.
        info.hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
        info.uId = id;
        return info;
    }
};
