/*
 * Shows a fixed text in the value column; the text changes only through SetValue, and no editor
 * window is made.
 */
#include "controls/CPropTreeItemStatic.h"

#include "platform/gdi/Gdi.h"

void CPropTreeItemStatic::DrawValue(CDC* dc, CRect& rect)
{
    PrepareValueText(dc);
    CRect text = rect;
    dc->DrawText(m_sAttribute, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CPropTreeItemStatic::SetValue(LPARAM value)
{
    if (value)
        m_sAttribute = reinterpret_cast<LPCSTR>(value);
}
