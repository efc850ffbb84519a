/*
 * Sets up the double buffer over the target and copies it back on destruction. Off-screen, the
 * constructor makes a bitmap the size of the rectangle in device pixels and gives the memory DC
 * the target's mapping, with the window origin at the rectangle's corner, so the same logical
 * coordinates reach the same spots.
 */
#include "platform/gdi/CMemDC.h"

CMemDC::CMemDC(CDC* target, const RECT* rect, bool copy) : m_target(target)
{
    if (!target)
        return;
    m_memDC = !target->IsPrinting();
    if (rect)
        m_rect = *rect;
    else
        target->GetClipBox(&m_rect);

    if (m_memDC) {
        CreateCompatibleDC(target);
        CRect device = m_rect;
        // Sized in device pixels: a rectangle 1000 logical units wide at 10 units per pixel gets a
        // 100-pixel bitmap.
        target->LPtoDP(&device);
        m_bitmap.CreateCompatibleBitmap(target, device.Width(), device.Height());
        m_oldBitmap = SelectObject(&m_bitmap);
        SetMapMode(target->GetMapMode());
        SetWindowExt(target->GetWindowExt());
        SetViewportExt(target->GetViewportExt());
        target->DPtoLP(&device);
        SetWindowOrg(m_rect.left, m_rect.top);
    } else {
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
    }

    if (copy)
        BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), target, m_rect.left, m_rect.top, SRCCOPY);
    else
        FillSolidRect(&m_rect, target->GetBkColor());
}

CMemDC::~CMemDC()
{
    if (!m_target)
        return;
    if (m_memDC) {
        m_target->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                         SRCCOPY);
        SelectObject(m_oldBitmap);
    } else {
        // The handles were borrowed from the target: forget them so the base does not delete them.
        m_hDC = nullptr;
        m_hAttribDC = nullptr;
    }
    m_bitmap.DeleteObject();
}
