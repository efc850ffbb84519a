#include "shell/ClosableSideBar.h"

#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/MessageMap.h"
#include "sidebars/SideBarMessages.h"

BEGIN_MESSAGE_MAP(ClosableSideBar, CSizingControlBarG)
    ON_MESSAGE(WM_NCLBUTTONUP, &ClosableSideBar::OnNcLButtonUpClose)
    ON_MESSAGE(sidebar::WM_CLOSE_BAR, &ClosableSideBar::OnCloseBar)
END_MESSAGE_MAP()

LRESULT ClosableSideBar::OnNcLButtonUpClose(WPARAM hit, LPARAM lParam)
{
    // The same release the base bar takes as a close: pushed on the button, not while resizing.
    const bool closing = static_cast<LRESULT>(hit) == HTCLOSE && ClosePushed() && CloseButtonShown() && !IsTracking();
    if (closing && OnCloseButton)
        OnCloseButton();
    return OnGripNcLButtonUp(hit, lParam);
}

LRESULT ClosableSideBar::OnCloseBar(WPARAM, LPARAM)
{
    if (OnCloseButton)
        OnCloseButton();
    if (CFrameWnd* frame = GetDockingFrame())
        frame->ShowControlBar(this, FALSE, FALSE);
    return 0;
}
