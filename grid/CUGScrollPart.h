#pragma once
// What the grid's horizontal and vertical scroll bars share: the grid and sheet they scroll, a
// right press that opens the grid's menu for the bar, and help requests answered for the
// current cell.
#include "grid/CUGPart.h"
#include "platform/mfc/CScrollBar.h"

class CUGScrollPart : public CUGPart<CScrollBar> {
protected:
    // `section` is the bar's part of the grid (UG_HSCROLL or UG_VSCROLL).
    explicit CUGScrollPart(int section) : m_section(section) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_section;
};
