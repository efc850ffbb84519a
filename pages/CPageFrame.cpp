/*
 * Gives each MDI child page frame a restyled window that always shows maximised. The frame creates
 * its view as the first pane and routes commands to that view first. Focus is handed to the view
 * after the main frame hides its side bars. While the active child is maximised, the frame skips
 * non-client painting and holds back redrawing during sizing.
 */
#include "pages/CPageFrame.h"

#include "pages/ActiveChildOnly.h"
#include "pages/PageHost.h"
#include "platform/mfc/MessageMap.h"

using namespace pages;

IMPLEMENT_DYNAMIC(CPageFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CPageFrame, CMDIChildWnd)
    ON_WM_SETFOCUS()
    ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

namespace {
constexpr DWORD kFrameStyle = WS_CHILD | WS_MAXIMIZEBOX;           // 0x40010000
constexpr DWORD kViewStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;    // 0x50800000
} // namespace

BOOL CPageFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    // The frame drops its client edge, since the view brings its own. Its style is replaced by
    // kFrameStyle, keeping only the clipping flags the base class chose.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.style = kFrameStyle | (cs.style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

void CPageFrame::ActivateFrame(int)
{
    // The requested show state is ignored: the frame is always shown maximised.
    CMDIChildWnd::ActivateFrame(SW_SHOWMAXIMIZED);
}

BOOL CPageFrame::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The view is asked only once its window exists; if it does not handle the command, the
    // frame's own chain runs.
    if (View().GetSafeHwnd() && View().OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT CPageFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NCPAINT && message != WM_SIZE)
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    CMDIFrameWnd* mdi = GetMDIFrame();
    BOOL maximized = FALSE;
    CMDIChildWnd* active = mdi ? mdi->MDIGetActive(&maximized) : nullptr;
    // With no active child, or one that is not maximised, both messages go through unchanged.
    if (!active || !maximized)
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    // The non-client area is not painted at all while a child is maximised.
    if (message == WM_NCPAINT)
        return 0;
    // Only the active frame's own restore or maximise is sized with redrawing on. Every other
    // size, such as a frame behind it or a minimise, is done with redraw switched off and then
    // back on.
    if (active == this && (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED))
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    SendMessage(WM_SETREDRAW, FALSE);
    const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
    SendMessage(WM_SETREDRAW, TRUE);
    return result;
}

BOOL CPageFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    RECT empty{0, 0, 0, 0};
    // The view is created with an empty rectangle; as AFX_IDW_PANE_FIRST it is the pane that the
    // frame's layout sizes to the client area.
    if (!View().Create(nullptr, nullptr, kViewStyle, empty, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    SetActiveView(&View());
    return TRUE;
}

void CPageFrame::OnSetFocus(CWnd* old)
{
    CFrameWnd::OnSetFocus(old);
    // The side bars are hidden and the main layout recalculated before the view takes the focus.
    if (PageHost* host = FindPageHost(this)) {
        host->HideSideBars();
        host->RecalcMainLayout();
    }
    if (View().GetSafeHwnd())
        View().SetFocus();
}

void CPageFrame::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    ShowOnlyWhileActive(*this, activate, activated);
}
