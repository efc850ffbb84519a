#include "docking/SplitterCtrl.h"

SplitterCtrl::SplitterCtrl()
{
    SetRecalcManager(this);
    SetDrawManager(this);
}

// The window goes while this object still answers for its metrics and drawing.
SplitterCtrl::~SplitterCtrl()
{
    if (m_hWnd)
        DestroyWindow();
    SetRecalcManager(nullptr);
    SetDrawManager(nullptr);
}

COLORREF SplitterCtrl::GetBackgroundColor() const { return ::GetSysColor(COLOR_WINDOW); }
COLORREF SplitterCtrl::GetLineColor() const { return ::GetSysColor(COLOR_BTNSHADOW); }
COLORREF SplitterCtrl::GetBorderColor() const { return ::GetSysColor(COLOR_BTNSHADOW); }

void SplitterCtrl::DrawDivider(CDC& dc, bool, int, const CRect& rect)
{
    dc.FillSolidRect(&rect, GetBackgroundColor());
}

void SplitterCtrl::DrawDragRect(CDC& dc, bool horizontal, bool firstTime, const CRect& rect, const CRect& old)
{
    auto narrowed = [horizontal](CRect r) {
        if (horizontal)
            r.DeflateRect(0, 1);
        else
            r.DeflateRect(1, 0);
        return r;
    };
    // The framework's drag rectangle, filled whole (a frame as thick as the bar): the old bar is
    // inverted back and the new one inverted through the halftone brush, in one pass.
    const bool erase = !firstTime && !old.IsRectEmpty();
    const CRect now = rect.IsRectEmpty() ? CRect() : narrowed(rect);
    const CRect before = erase ? narrowed(old) : CRect();
    dc.DrawDragRect(rect.IsRectEmpty() ? nullptr : &now, now.Size(), erase ? &before : nullptr, before.Size());
}

void SplitterCtrl::DrawBorder(CDC& dc, const CRect& window)
{
    dc.Draw3dRect(&window, GetBorderColor(), GetBorderColor());
}

// A line along every cell edge that meets a divider, on the divider's pixel next to the cell.
void SplitterCtrl::DrawEnd(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    const COLORREF line = GetLineColor();
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            const CRect cell = GetCellRect(r, c);
            if (cell.IsRectEmpty())
                continue;
            if (cell.left > client.left)
                dc.FillSolidRect(cell.left - 1, cell.top, 1, cell.Height(), line);
            if (cell.right < client.right)
                dc.FillSolidRect(cell.right, cell.top, 1, cell.Height(), line);
            if (cell.top > client.top)
                dc.FillSolidRect(cell.left, cell.top - 1, cell.Width(), 1, line);
            if (cell.bottom < client.bottom)
                dc.FillSolidRect(cell.left, cell.bottom, cell.Width(), 1, line);
        }
    }
}
