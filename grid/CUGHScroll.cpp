/*
 * Keeps the horizontal scroll bar in step with the sheet and turns scroll bar actions into moves
 * of the left column. Update resets range and page only when the maximum left column or the locked
 * column count changed since its last call, then moves the thumb and reports the view move when
 * the left column changed. HScroll marks the move as a scroll while it runs, then calls Update so
 * the bar follows at once.
 */
#include "grid/CUGHScroll.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/CUGTopHdg.h"

#include <algorithm>

CUGHScroll::CUGHScroll() : CUGScrollPart(UG_HSCROLL) {}

void CUGHScroll::Update()
{
    if (!m_hWnd || !m_ctrl->GetGlobalUpdate() || !m_GI->m_enableUpdate)
        return;
    CUGGridInfo& gi = *m_GI;
    if (gi.m_maxLeftCol != m_lastMaxLeftCol || gi.m_numLockCols != m_lastNumLockCols) {
        m_lastMaxLeftCol = gi.m_maxLeftCol;
        m_lastNumLockCols = gi.m_numLockCols;
        // A default width of 0 would divide by nothing; one pixel stands in for it.
        const int page = (gi.m_gridWidth - gi.m_lockColWidth) / std::max(1, gi.m_defColWidth);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        // Example: max left column 20, 2 locked, page 5 gives nMax 22, so the thumb reaches 22 - 5
        // + 1 = 18, which is left column 20 once the locked columns are added back.
        info.nMax = gi.m_maxLeftCol - gi.m_numLockCols + page - 1;
        info.nPage = static_cast<UINT>(std::max(0, page));
        SetScrollInfo(&info, TRUE);
        // Forces the position step below to run after every range change, so the thumb is set
        // against the new range.
        m_lastLeftCol = -1;
    }
    if (gi.m_leftCol != m_lastLeftCol) {
        const int old = m_lastLeftCol;
        m_lastLeftCol = gi.m_leftCol;
        SetScrollPos(gi.m_leftCol - gi.m_numLockCols, TRUE);
        // old is -1 on the first call and after a range reset.
        m_ctrl->OnViewMoved(UG_HSCROLL, old, gi.m_leftCol);
    }
}

void CUGHScroll::HScroll(UINT action, UINT position)
{
    CUGGridInfo& gi = *m_GI;
    if (m_ctrl->GetGridWnd()->m_hWnd)
        m_ctrl->GetGridWnd()->SetFocus();
    // UG_MOVE_SCROLL holds only during the move; it is set back to UG_MOVE_PROGRAM before Update
    // runs.
    gi.m_moveType = UG_MOVE_SCROLL;
    switch (action) {
    case SB_LINELEFT:
        m_ctrl->MoveLeftCol(UG_LINEUP);
        break;
    case SB_LINERIGHT:
        m_ctrl->MoveLeftCol(UG_LINEDOWN);
        break;
    case SB_PAGELEFT:
        m_ctrl->MoveLeftCol(UG_PAGEUP);
        break;
    case SB_PAGERIGHT:
        m_ctrl->MoveLeftCol(UG_PAGEDOWN);
        break;
    case SB_LEFT:
        m_ctrl->MoveLeftCol(UG_TOP);
        break;
    case SB_RIGHT:
        m_ctrl->MoveLeftCol(UG_BOTTOM);
        break;
    case SB_THUMBPOSITION:
        // Bar positions exclude locked columns, so they are added back: position 3 with 2 locked
        // is left column 5.
        m_ctrl->SetLeftCol(static_cast<int>(position) + gi.m_numLockCols);
        break;
    case SB_THUMBTRACK:
        // In any other mode a drag moves only the thumb, and the column changes on release through
        // SB_THUMBPOSITION.
        if (gi.m_hScrollMode == 1)
            m_ctrl->SetLeftCol(static_cast<int>(position) + gi.m_numLockCols);
        break;
    default:
        break;
    }
    gi.m_moveType = UG_MOVE_PROGRAM;
    Update();
}
