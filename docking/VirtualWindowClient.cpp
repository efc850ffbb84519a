/*
 * Sets up a memory device context the size of the client area inside BeginPaint and lets the
 * caller draw into it through this CDC. The destructor copies the drawing to the paint DC and then
 * calls EndPaint.
 */
#include "docking/VirtualWindowClient.h"

#include "platform/mfc/CWnd.h"

VirtualWindowClient::VirtualWindowClient(CWnd* wnd) : m_hwnd(wnd ? wnd->GetSafeHwnd() : nullptr)
{
    if (!m_hwnd)
        return;
    m_paint = ::BeginPaint(m_hwnd, &m_ps);
    ::GetClientRect(m_hwnd, &m_client);
    // With no paint DC or a zero-sized client area, no bitmap is made, no handle is attached and
    // IsValid() stays false.
    if (!m_paint || m_client.right <= 0 || m_client.bottom <= 0)
        return;
    HDC memory = ::CreateCompatibleDC(m_paint);
    if (!memory)
        return;
    m_bitmap = ::CreateCompatibleBitmap(m_paint, m_client.right, m_client.bottom);
    if (!m_bitmap) {
        ::DeleteDC(memory);
        return;
    }
    // The previous bitmap is kept so it can be selected back before the DC is deleted.
    m_oldBitmap = ::SelectObject(memory, m_bitmap);
    Attach(memory);
    ::SetBkMode(memory, TRANSPARENT);
}

VirtualWindowClient::~VirtualWindowClient()
{
    // m_hDC is set only when Attach ran, so the copy happens only for a complete buffer.
    if (m_hDC) {
        ::BitBlt(m_paint, 0, 0, m_client.right, m_client.bottom, m_hDC, 0, 0, SRCCOPY);
        ::SelectObject(m_hDC, m_oldBitmap);
        ::DeleteDC(Detach());
    }
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    if (m_hwnd && m_paint)
        ::EndPaint(m_hwnd, &m_ps);
}
