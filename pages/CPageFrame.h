#pragma once
// What every child frame of a document or tool page does alike: it holds one view (a member of
// the concrete frame), creates it as its pane when its own window is created, always opens
// maximised, offers every command to the view before itself, and hands the focus to the view
// after asking the main frame to hide the side bars. While the active child is maximised the
// frame paints no non-client area and sizes with redrawing held back, so a child resized
// behind the maximised one does not flicker through it.
#include "platform/mfc/CMDIFrameWnd.h"

class CPageFrame : public CMDIChildWnd {
    DECLARE_DYNAMIC(CPageFrame)
public:
    virtual CWnd& View() = 0;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void ActivateFrame(int cmdShow = -1) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnSetFocus(CWnd* old);
    // Only the active child shows: a frame put behind another hides, and shows again (drawn
    // afresh) when it comes forward, so no page behind paints through the active one.
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    DECLARE_MESSAGE_MAP()
};

