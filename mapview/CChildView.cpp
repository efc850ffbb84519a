#include "mapview/CChildView.h"

#include "platform/mfc/MessageMap.h"

BEGIN_MESSAGE_MAP(CChildView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_BLINK_TICK, &CChildView::OnBlinkTick)
    ON_WM_MOUSEWHEEL()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CChildView::CChildView(MapViewShell* shell) : m_canvas(shell) {}

CChildView::~CChildView()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CChildView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

int CChildView::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_canvas.SetWindow(m_hWnd);
    return m_canvas.OnCreate();
}

void CChildView::OnDestroy()
{
    m_canvas.OnDestroy();
    CWnd::OnDestroy();
    m_canvas.SetWindow(nullptr);
}

void CChildView::OnPaint()
{
    m_canvas.OnPaint();
}

BOOL CChildView::OnEraseBkgnd(CDC*)
{
    return TRUE;  // the paint covers every pixel
}

LRESULT CChildView::OnBlinkTick(WPARAM, LPARAM)
{
    return m_canvas.OnBlinkTick();
}

BOOL CChildView::OnMouseWheel(UINT, short delta, CPoint)
{
    return m_canvas.OnMouseWheel(delta);
}

void CChildView::OnHScroll(UINT code, UINT pos, CScrollBar*)
{
    m_canvas.OnScroll(SB_HORZ, code, static_cast<short>(pos));
}

void CChildView::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    m_canvas.OnScroll(SB_VERT, code, static_cast<short>(pos));
}
