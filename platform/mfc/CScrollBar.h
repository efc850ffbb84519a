/*
 * Wraps the standard SCROLLBAR window class, with each method sending one SBM_ message to the
 * control.
 */
#pragma once
// The framework's scroll-bar control.
#include "platform/mfc/CWnd.h"

class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::CreateEx(0, "SCROLLBAR", "", style | WS_CHILD, rect, parent, id);
    }
    int GetScrollPos() const { return static_cast<int>(SendMessage(SBM_GETPOS)); }
    // Returns the previous position.
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), redraw)); }
    void SetScrollRange(int minPos, int maxPos, BOOL = TRUE) { SendMessage(SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos); }
    // The control writes the two limits through the pointers passed in wParam and lParam.
    void GetScrollRange(int* minPos, int* maxPos) const { SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos)); }
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) { SendMessage(SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)); return TRUE; }
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const
    {
        // The control fills only the fields fMask names, so fMask is set before the message goes.
        info->fMask = mask;
        return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    }
};
