/*
 * Routes each window message of the map view to its MapCanvas, which does the work; the window
 * itself only sets its class and styles and ties the canvas to its handle from creation to
 * destruction.
 */
#include "mapview/CChildView.h"

#include "mapview/CBasicEdit.h"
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
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_IME_CHAR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_MESSAGE(WM_EDITOR_DONE, &CChildView::OnEditorDone)
    ON_MESSAGE(WM_RELEASE_EDITOR, &CChildView::OnReleaseEditor)
    ON_MESSAGE(WM_CHECK_SELECTION, &CChildView::OnCheckSelection)
    // The context menu's commands, and only those: a number past the last one is taken by none.
    ON_COMMAND_RANGE(MapCanvas::kFirstContextCommand, MapCanvas::kLastContextCommand, &CChildView::OnContextCommand)
END_MESSAGE_MAP()

CChildView::CChildView(MapViewShell& shell) : m_canvas(shell) {}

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
    // CS_DBLCLKS lets the window receive the double clicks OnLButtonDblClk handles; the redraw
    // styles repaint the whole client area when the window is resized.
    cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

int CChildView::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // The canvas gets the handle before its own OnCreate runs, and a -1 from that call fails the
    // window's creation.
    m_canvas.SetWindow(m_hWnd);
    return m_canvas.OnCreate();
}

void CChildView::OnDestroy()
{
    // The canvas shuts down while the window is still valid; its handle is cleared only after the
    // base handler.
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

void CChildView::OnHScroll(UINT code, UINT, CScrollBar*)
{
    // The position is read by MapCanvas::TrackPosition from the window; the handler's pos argument
    // is not used.
    m_canvas.OnScroll(SB_HORZ, code, MapCanvas::TrackPosition(m_hWnd, SB_HORZ));
}

void CChildView::OnVScroll(UINT code, UINT, CScrollBar*)
{
    m_canvas.OnScroll(SB_VERT, code, MapCanvas::TrackPosition(m_hWnd, SB_VERT));
}

UINT CChildView::OnGetDlgCode()
{
    // Asks for arrow keys and characters so that, under a dialog-like parent, they reach OnKeyDown
    // and OnChar instead of moving the focus.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void CChildView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    m_canvas.OnKeyDown(key);
    // After the canvas, the key also goes to the default handling.
    CWnd::OnKeyDown(key, repeat, flags);
}

void CChildView::OnChar(UINT ch, UINT, UINT)
{
    m_canvas.OnChar(ch);
}

void CChildView::OnImeChar(UINT ch, UINT, UINT)
{
    m_canvas.OnImeChar(ch);
}

void CChildView::OnLButtonDown(UINT flags, CPoint point)
{
    m_canvas.OnLButtonDown(point, flags);
}

void CChildView::OnMouseMove(UINT flags, CPoint point)
{
    m_canvas.OnMouseMove(point, flags);
}

void CChildView::OnLButtonUp(UINT flags, CPoint point)
{
    m_canvas.OnLButtonUp(point, flags);
}

void CChildView::OnLButtonDblClk(UINT flags, CPoint point)
{
    m_canvas.OnLButtonDblClk(point, flags);
}

void CChildView::OnRButtonDown(UINT, CPoint point)
{
    m_canvas.OnRButtonDown(point);
}

LRESULT CChildView::OnEditorDone(WPARAM wParam, LPARAM)
{
    // wParam is the editor's 1 for commit or 0 for cancel.
    return m_canvas.OnEditorDone(wParam);
}

LRESULT CChildView::OnReleaseEditor(WPARAM, LPARAM)
{
    m_canvas.ReleaseRetiredEditors();
    return 0;
}

LRESULT CChildView::OnCheckSelection(WPARAM, LPARAM)
{
    m_canvas.CheckSelectionReport();
    return 0;
}

void CChildView::OnContextCommand(UINT id)
{
    m_canvas.OnContextCommand(id);
}
