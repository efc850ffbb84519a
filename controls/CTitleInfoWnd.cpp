/*
 * Paints the caption strip and turns a press and release on its close cross into a WM_COMMAND to
 * the parent. Hit testing makes only the cross's rectangle part of the window, so presses
 * elsewhere go to what lies beneath. A press on the cross sets m_crossPressed and captures the
 * mouse; the release reports only when that flag is still set and the release is on the cross too.
 */
#include "controls/CTitleInfoWnd.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"

BEGIN_MESSAGE_MAP(CTitleInfoWnd, CStatic)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_NCHITTEST()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

int CTitleInfoWnd::OnCreate(LPCREATESTRUCT create)
{
    // Default creates the window first; -1 aborts creation.
    if (Default() == -1)
        return -1;
    // 100 tenths of a point, a 10-point font.
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
    return 0;
}

void CTitleInfoWnd::SetTitleText(const CString& text)
{
    m_text = text;
    // Text set before the window exists is shown by its first paint.
    if (GetSafeHwnd())
        Invalidate();
}

void CTitleInfoWnd::OnPaint()
{
    CPaintDC paint(this);
    HDC dc = paint.GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    const COLORREF oldColour = ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    // 60 is scaled by 96 over the display's dpi, e.g. MulDiv(60, 96, 120) = 48 at 120 dpi.
    HFONT glyph = ::CreatePointFont(::MulDiv(60, 96, ::GetDeviceCaps(dc, LOGPIXELSY)), "Marlett", dc);
    HGDIOBJ oldFont = ::SelectObject(dc, glyph);
    ::TextOut(dc, client.right - 11, 7, "r", 1);
    if (m_font.GetSafeHandle())
        ::SelectObject(dc, m_font.GetSafeHandle());
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::TextOut(dc, client.left + 2, 2, m_text.GetString(), m_text.GetLength());
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColour);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(glyph);
}

// The glyph is drawn from (right - 11, 7), about eight pixels square; the click area is a little
// larger and spans the strip's height.
CRect CTitleInfoWnd::CloseCrossRect() const
{
    CRect client;
    GetClientRect(&client);
    return CRect(client.right - 15, client.top, client.right, client.bottom);
}

LRESULT CTitleInfoWnd::OnNcHitTest(CPoint screen)
{
    CPoint point = screen;
    ScreenToClient(&point);
    // HTTRANSPARENT passes the mouse on to the window beneath.
    return CloseCrossRect().PtInRect(point) ? HTCLIENT : HTTRANSPARENT;
}

void CTitleInfoWnd::OnLButtonDown(UINT, CPoint point)
{
    if (!CloseCrossRect().PtInRect(point))
        return;
    m_crossPressed = true;
    SetCapture();
}

void CTitleInfoWnd::OnLButtonUp(UINT, CPoint point)
{
    const bool clicked = m_crossPressed && CloseCrossRect().PtInRect(point);
    m_crossPressed = false;
    // Capture is released only while this window still holds it.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (clicked)
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kCloseClicked), reinterpret_cast<LPARAM>(m_hWnd));
}

void CTitleInfoWnd::OnCaptureChanged(CWnd* gaining)
{
    // Losing capture to another window cancels the press, so a later release on the cross does not
    // count.
    if (!gaining || gaining->m_hWnd != m_hWnd)
        m_crossPressed = false;
}
