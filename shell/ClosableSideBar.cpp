#include "shell/ClosableSideBar.h"

#include "platform/mfc/MessageMap.h"

BEGIN_MESSAGE_MAP(ClosableSideBar, CSizingControlBarG)
    ON_MESSAGE(WM_NCLBUTTONUP, &ClosableSideBar::OnNcLButtonUpClose)
END_MESSAGE_MAP()

LRESULT ClosableSideBar::OnNcLButtonUpClose(WPARAM hit, LPARAM lParam)
{
    // The same release the base bar takes as a close: pushed on the button, not while resizing.
    const bool closing = static_cast<LRESULT>(hit) == HTCLOSE && ClosePushed() && CloseButtonShown() && !IsTracking();
    if (closing && OnCloseButton)
        OnCloseButton();
    return OnGripNcLButtonUp(hit, lParam);
}
