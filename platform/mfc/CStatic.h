/*
 * Creates a STATIC window and reads or sets its icon. For an SS_OWNERDRAW static, the reflected
 * WM_DRAWITEM reaches OnChildNotify, which hands it to DrawItem.
 */
#pragma once
// The framework's static control; an owner-drawn static (SS_OWNERDRAW) draws in DrawItem.
#include "platform/controls/Icons.h"
#include "platform/mfc/CWnd.h"

class CStatic : public CWnd {
public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF)
    {
        return CWnd::CreateEx(0, "STATIC", text, style | WS_CHILD, rect, parent, id);
    }
    // Returns the icon the control showed before.
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    // Only WM_DRAWITEM is claimed, and TRUE ends its handling there. Every other message goes to
    // CWnd.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_DRAWITEM) {
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            return TRUE;
        }
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    }
};
