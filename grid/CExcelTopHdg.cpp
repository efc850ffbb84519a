#include "grid/CExcelTopHdg.h"

#include "grid/CUGCtrl.h"

int CExcelTopHdg::ColAt(int x) const
{
    // LineAt returns a long; columns fit in an int, so it is cast down.
    return static_cast<int>(excelhdg::LineAt(*Ctrl(), *Sheet(), excelhdg::Lines::Cols, x));
}

// Mouse messages go first to the shared excelhdg handler for columns. Those it takes end here with
// 0, and the rest reach the plain top heading.
LRESULT CExcelTopHdg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Ctrl() && excelhdg::AnswerDrag(*this, *Ctrl(), *Sheet(), excelhdg::Lines::Cols, CanSize() != 0, m_drag, message,
                                       wParam, lParam))
        return 0;
    return CUGTopHdg::WindowProc(message, wParam, lParam);
}
