/*
 * Paints the area behind the MDI children with one brush that matches m_background;
 * SetBackgroundColor swaps the brush and repaints only when the window already exists.
 */
#include "shell/CMDIClient.h"

#include "platform/mfc/MessageMap.h"

BEGIN_MESSAGE_MAP(CMDIClient, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIClient::CMDIClient() : m_background(::GetSysColor(COLOR_APPWORKSPACE)) { m_brush.CreateSolidBrush(m_background); }

CMDIClient::~CMDIClient() { m_brush.DeleteObject(); }

void CMDIClient::SetBackgroundColor(COLORREF colour)
{
    m_background = colour;
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(colour);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CMDIClient::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc.m_hDC, &client, static_cast<HBRUSH>(m_brush.m_hObject));
}

// Erasing is skipped because OnPaint fills the whole client area with the brush.
BOOL CMDIClient::OnEraseBkgnd(CDC*) { return TRUE; }

void CMDIClient::OnSize(UINT type, int cx, int cy) { CWnd::OnSize(type, cx, cy); }

void CMDIClient::OnDestroy() { CWnd::OnDestroy(); }
