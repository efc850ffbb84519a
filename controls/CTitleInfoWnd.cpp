#include "controls/CTitleInfoWnd.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"

BEGIN_MESSAGE_MAP(CTitleInfoWnd, CStatic)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int CTitleInfoWnd::OnCreate(LPCREATESTRUCT create)
{
    if (Default() == -1)
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
    return 0;
}

void CTitleInfoWnd::SetTitleText(const CString& text)
{
    m_text = text;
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
