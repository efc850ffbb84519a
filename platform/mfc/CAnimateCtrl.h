/*
 * Wraps the animate common control. Create registers the common controls before making the child
 * window, and every other method is a single message to it.
 */
#pragma once
// The framework's animation control (the frame-strip stand-in).
#include "platform/controls/Animation.h"
#include "platform/mfc/CWnd.h"

class CAnimateCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        InitCommonControls();
        return CWnd::CreateEx(0, ANIMATE_CLASS, "", style | WS_CHILD, rect, parent, id);
    }
    BOOL Open(UINT resourceId) { return static_cast<BOOL>(SendMessage(ACM_OPEN, 0, static_cast<LPARAM>(resourceId))); }
    // The repeat count goes in wParam; the first and last frames are packed into the low and high
    // words of lParam.
    BOOL Play(UINT from, UINT to, UINT repeats)
    {
        return static_cast<BOOL>(SendMessage(ACM_PLAY, repeats, MAKELPARAM(static_cast<WORD>(from), static_cast<WORD>(to))));
    }
    BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
    BOOL Close() { return static_cast<BOOL>(SendMessage(ACM_OPEN, 0, 0)); }
};
