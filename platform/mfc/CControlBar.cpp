/*
 * Gives control bars their shared behaviour. Creation joins the bar to its parent frame,
 * WM_SIZEPARENT places it along one edge of the frame's free space, and idle updates route each
 * item through the docking frame. A press on the gripper starts a BarDrag, which mouse moves, the
 * release and capture loss carry on or end. Docking state lives in public fields that the frame
 * and dock bars keep. The status bar is a row of text panes: the first stretches, the rest are
 * fixed in width, and idle updates set their text.
 */
#include "platform/mfc/CControlBar.h"

#include "platform/controls/ClassicLook.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CDockBar.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_SIZEPARENT, &CControlBar::OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CAPTURECHANGED()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CControlBar::CreateBar(DWORD style, CWnd* parent, UINT id, DWORD exStyle)
{
    // The low 16 bits are kept as the bar style (alignment, borders, tooltips); the high 16 bits
    // go to the window as its style.
    m_dwStyle = style & 0xFFFF;
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    // Created with an empty rectangle; the frame's layout gives the bar its size through
    // WM_SIZEPARENT.
    RECT zero{0, 0, 0, 0};
    if (!CWnd::CreateEx(exStyle, cls, "", (style & 0xFFFF0000u) | WS_CHILD, zero, parent, id))
        return FALSE;
    if (CFrameWnd* frame = GetParentFrame())
        frame->AddControlBar(this);
    return TRUE;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD mode)
{
    // `length` is not used; stretch and orientation come only from LM_STRETCH and LM_HORZ.
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    return m_pDockSite ? m_pDockSite : GetParentFrame();
}

void CControlBar::EnableDocking(DWORD style)
{
    // Only the alignment bits count. A value of 0 leaves the bar undockable, which the gripper
    // handlers check.
    m_dwDockStyle = style & CBRS_ALIGN_ANY;
    if (!m_pDockSite)
        m_pDockSite = GetParentFrame();
}

BOOL CControlBar::IsVisible() const
{
    // A pending delayed show or hide answers ahead of the window's real state.
    if (m_delay != Delay::None)
        return m_delay == Delay::Show;
    return m_hWnd && (::GetWindowLong(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void CControlBar::DelayShow(BOOL show)
{
    const bool visible = m_hWnd && (::GetWindowLong(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    // A request that matches the current state cancels any pending one. Hiding a visible bar sets
    // Hide, and showing it again before the layout sets None.
    m_delay = (show != 0) == visible ? Delay::None : (show ? Delay::Show : Delay::Hide);
    if (CFrameWnd* frame = GetDockingFrame())
        frame->DelayRecalcLayout();
}

bool CControlBar::ApplyDelay()
{
    if (m_delay == Delay::None || !m_hWnd)
        return false;
    ::ShowWindow(m_hWnd, m_delay == Delay::Show ? SW_SHOWNA : SW_HIDE);
    m_delay = Delay::None;
    return true;
}

RECT CControlBar::GripperRect() const
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    if (!(m_dwStyle & CBRS_GRIPPER))
        return RECT{0, 0, 0, 0};
    // An 8-pixel strip: across the top of a vertical bar, down the left of a horizontal one.
    if (m_dwStyle & CBRS_ORIENT_VERT)
        r.bottom = r.top + 8;
    else
        r.right = r.left + 8;
    return r;
}

void CControlBar::DrawGripper(HDC dc) const
{
    const RECT g = GripperRect();
    if (g.right <= g.left || g.bottom <= g.top)
        return;
    const bool vertical = (m_dwStyle & CBRS_ORIENT_VERT) != 0;
    // Two raised ridges along the bar's leading edge.
    for (int i = 0; i < 2; ++i) {
        // Ridges 3 pixels wide, one after the other, at offsets 2 to 5 and 5 to 8, which fills the
        // 8-pixel gripper.
        RECT ridge = vertical ? RECT{g.left + 2, g.top + 2 + i * 3, g.right - 2, g.top + 5 + i * 3}
                              : RECT{g.left + 2 + i * 3, g.top + 2, g.left + 5 + i * 3, g.bottom - 2};
        ::DrawEdge(dc, &ridge, BDR_RAISEDINNER, BF_RECT);
    }
}

void CControlBar::OnLButtonDown(UINT flags, CPoint point)
{
    const RECT g = GripperRect();
    const POINT p{point.x, point.y};
    // Presses outside the gripper, or on a bar that cannot dock, get the default handling.
    if (!m_pDockSite || !m_dwDockStyle || !::PtInRect(&g, p)) {
        Default();
        return;
    }
    // A drag from the gripper: on release the bar docks where it is dropped, or floats there.
    POINT screen = p;
    ::ClientToScreen(m_hWnd, &screen);
    m_drag.Begin(this, screen);
    ::SetCapture(m_hWnd);
    (void)flags;
}

void CControlBar::OnMouseMove(UINT, CPoint point)
{
    if (!m_drag.Active()) {
        Default();
        return;
    }
    POINT p{point.x, point.y};
    ::ClientToScreen(m_hWnd, &p);
    m_drag.Move(p);
}

void CControlBar::OnLButtonUp(UINT, CPoint point)
{
    if (!m_drag.Active()) {
        Default();
        return;
    }
    POINT p{point.x, point.y};
    ::ClientToScreen(m_hWnd, &p);
    // Ended before the capture goes, whose loss would cancel it.
    m_drag.End(p);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CControlBar::OnCaptureChanged(CWnd* gaining)
{
    // Capture moving to another window, or to none, cancels the drag; a capture this window takes
    // again keeps it.
    if (m_drag.Active() && (!gaining || gaining->m_hWnd != m_hWnd))
        m_drag.Cancel();
    Default();
}

void CControlBar::OnLButtonDblClk(UINT flags, CPoint point)
{
    const RECT g = GripperRect();
    const POINT p{point.x, point.y};
    if (!m_pDockSite || !m_dwDockStyle || !::PtInRect(&g, p)) {
        Default();
        return;
    }
    // Double-clicking the gripper floats a docked bar and docks a floating one back.
    if (IsFloating()) {
        m_pDockSite->DockControlBar(this, m_lastDockSide);
    } else {
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        // The floating window appears 20 pixels down and to the right of where the bar was.
        m_pDockSite->FloatControlBar(this, CPoint(r.left + 20, r.top + 20));
    }
    (void)flags;
}

void CControlBar::OnDestroy()
{
    // The bar leaves its dock bar and its frame's list before the window goes, so neither keeps a
    // pointer to it.
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RemoveControlBar(this);
    Default();
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    return CSize(0, 0);
}

void CControlBar::PlaceAlongEdge(RECT& r, CSize size)
{
    RECT place = r;
    // The first alignment bit in the order top, bottom, left, right wins. E.g. with space
    // (0,0,800,600), top alignment and size.cy 30, the bar goes to (0,0,800,30) and space becomes
    // (0,30,800,600). With no alignment bit the bar fills the space and the space is unchanged.
    if (m_dwStyle & CBRS_ALIGN_TOP) {
        place.bottom = r.top + size.cy;
        r.top = place.bottom;
    } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
        place.top = r.bottom - size.cy;
        r.bottom = place.top;
    } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
        place.right = r.left + size.cx;
        r.left = place.right;
    } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
        place.left = r.right - size.cx;
        r.right = place.left;
    }
    ::MoveWindow(m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    RECT& r = layout->rect;
    bool horizontal = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    CSize size = CalcFixedLayout(layout->bStretch, horizontal);
    PlaceAlongEdge(r, size);
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    // Items ask the frame the bar sits on, which routes like the bar's commands themselves: an
    // MDI frame offers each one to its active child (and that child's view) first, then itself.
    if (CFrameWnd* frame = GetDockingFrame())
        OnUpdateCmdUI(frame, static_cast<BOOL>(wParam));
    return 0;
}

// ---- status bar ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateBar(style, parent, id);
}

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id)
{
    return CreateBar(style, parent, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    // A negative count gives no panes. Without `ids` every pane gets id 0 and is left out of idle
    // updates.
    m_panes.assign(static_cast<size_t>(std::max(count, 0)), Pane{});
    for (int i = 0; i < count; ++i)
        m_panes[static_cast<size_t>(i)].id = ids ? ids[i] : 0;
    Invalidate();
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    // A null text is stored as an empty string.
    m_panes[static_cast<size_t>(index)].text = text ? text : "";
    if (update && m_hWnd)
        InvalidateRect(nullptr, TRUE);
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : CString();
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    CClientDC dc(this);
    HGDIOBJ old = ::SelectObject(dc.m_hDC, controls::DefaultFont());
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc.m_hDC, &tm);
    ::SelectObject(dc.m_hDC, old);
    // The font's height plus 8 pixels of room; the width of 32767 asks for the whole length of the
    // edge.
    return CSize(32767, static_cast<int>(tm.tmHeight) + 8);
}

RECT CStatusBar::PaneRect(int index) const
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Pane 0 stretches; the others are 100 pixels each at the right.
    int fixed = 100;
    int others = GetCount() - 1;
    // Three panes on a 600-pixel client: others = 2, so pane 0 ends at 600 - 2*102 - 2 = 394, pane
    // 1 spans 396 to 496, and pane 2 spans 498 to 598.
    if (index == 0)
        return RECT{2, 2, client.right - others * (fixed + 2) - 2, client.bottom - 1};
    int right = client.right - (others - index) * (fixed + 2) - 2;
    return RECT{right - fixed, 2, right, client.bottom - 1};
}

void CControlBar::PaintFace()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    classic::Fill(dc, r, ::GetSysColor(COLOR_BTNFACE));
    ::EndPaint(m_hWnd, &ps);
}

void CStatusBar::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    classic::Fill(dc.m_hDC, client, ::GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = ::SelectObject(dc.m_hDC, controls::DefaultFont());
    for (int i = 0; i < GetCount(); ++i) {
        RECT pane = PaneRect(i);
        ::DrawEdge(dc.m_hDC, &pane, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        pane.left += 2;
        ::SetTextColor(dc.m_hDC, ::GetSysColor(COLOR_BTNTEXT));
        classic::Label(dc.m_hDC, pane, m_panes[static_cast<size_t>(i)].text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, true);
    }
    ::SelectObject(dc.m_hDC, old);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    // Panes with an id ask their handlers for text (SetText) and state.
    for (int i = 0; i < GetCount(); ++i) {
        UINT id = m_panes[static_cast<size_t>(i)].id;
        if (id == 0)
            continue;
        // Each pane gets its own CCmdUI whose SetText writes that pane. Enable only records that a
        // handler answered, and checks are ignored.
        struct PaneUI : CCmdUI {
            CStatusBar* bar = nullptr;
            int index = 0;
            void Enable(BOOL) override { m_bEnableChanged = TRUE; }
            void SetCheck(int) override {}
            void SetText(const char* text) override { bar->SetPaneText(index, text); }
        } ui;
        ui.bar = this;
        ui.index = i;
        ui.m_nID = id;
        // FALSE means a pane with no handler simply keeps its text.
        ui.DoUpdate(target, FALSE);
    }
}
