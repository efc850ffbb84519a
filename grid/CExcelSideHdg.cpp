/*
 * Lets the shared excelhdg handler answer the row heading's mouse messages first; those it takes
 * return 0, the rest reach the plain side heading.
 */
#include "grid/CExcelSideHdg.h"

#include "grid/CUGCtrl.h"

long CExcelSideHdg::RowAt(int y) const { return excelhdg::LineAt(*Ctrl(), *Sheet(), excelhdg::Lines::Rows, y); }

LRESULT CExcelSideHdg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Ctrl() && excelhdg::AnswerDrag(*this, *Ctrl(), *Sheet(), excelhdg::Lines::Rows, CanSize() != 0, m_drag, message,
                                       wParam, lParam))
        return 0;
    return CUGSideHdg::WindowProc(message, wParam, lParam);
}
