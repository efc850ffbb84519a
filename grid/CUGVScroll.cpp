/*
 * Keeps the vertical scroll bar in step with the sheet's top row, and turns the bar's actions into
 * top-row moves. Update works from cached values. The range and page are reset only when the
 * maximum top row, the scroll mode or the locked row count changes. The position is set only when
 * the top row changes or the range was just reset. SetSheet sets m_lastMaxTopRow back to -2, so
 * the next Update resets the range for the new sheet. VScroll marks moves as scroll moves while it
 * runs, then lets the side heading react and calls Update.
 */
#include "grid/CUGVScroll.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/CUGSideHdg.h"

#include <algorithm>

CUGVScroll::CUGVScroll() : CUGScrollPart(UG_VSCROLL) {}

void CUGVScroll::Update()
{
    // While updates are off nothing is cached, so the first enabled Update catches up on every
    // change.
    if (!m_hWnd || !m_ctrl->GetGlobalUpdate() || !m_GI->m_enableUpdate)
        return;
    CUGGridInfo& gi = *m_GI;
    bool rangeSet = false;
    if (gi.m_maxTopRow != m_lastMaxTopRow || gi.m_vScrollMode != m_lastScrollMode || gi.m_numLockRows != m_lastNumLockRow) {
        m_lastMaxTopRow = gi.m_maxTopRow;
        m_lastScrollMode = gi.m_vScrollMode;
        m_lastNumLockRow = gi.m_numLockRows;
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE;
        // The bar is scaled to 0..1000. With a maximum top row of 5000, the factors are 5 and 0.2:
        // top row 2500 shows at position 500, and position 500 gives row 2500.
        if (gi.m_maxTopRow > 1000) {
            m_multiRange = static_cast<double>(gi.m_maxTopRow) / 1000.0;
            m_multiPos = 1000.0 / static_cast<double>(gi.m_maxTopRow);
            info.nMin = 0;
            info.nMax = 1000;
            info.nPage = 1;
            // Mode 2 is a three-position bar: a range of 0..2, factors of 1, and a position held
            // at 1.
            if (gi.m_vScrollMode == 2) {
                info.nMax = 2;
                m_multiRange = m_multiPos = 1.0;
            }
        } else {
            m_multiRange = m_multiPos = 1.0;
            if (gi.m_vScrollMode != 2) {
                // The default height is forced to 1 or more before dividing. For example, 400/20
                // gives a page of 20 and a range from the locked rows to maxTopRow+19. The thumb's
                // last position is then maxTopRow.
                gi.m_defRowHeight = std::max(1, gi.m_defRowHeight);
                const int page = gi.m_gridHeight / gi.m_defRowHeight;
                info.nMin = static_cast<int>(gi.m_numLockRows);
                info.nMax = static_cast<int>(gi.m_maxTopRow) + page - 1;
                info.nPage = static_cast<UINT>(std::max(0, page));
            } else {
                info.nMin = 0;
                info.nMax = 2;
                info.nPage = 0;
            }
        }
        SetScrollInfo(&info, TRUE);
        rangeSet = true;
    }
    // After a range reset the position is always set again. OnViewMoved gets the old and the new
    // top row; the old one is -1 on the first pass.
    if (gi.m_topRow != m_lastTopRow || rangeSet) {
        const long old = m_lastTopRow;
        m_lastTopRow = gi.m_topRow;
        const int pos = gi.m_vScrollMode == 2 ? 1 : static_cast<int>(static_cast<double>(gi.m_topRow) * m_multiPos);
        SetScrollPos(pos, TRUE);
        m_ctrl->OnViewMoved(UG_VSCROLL, old, gi.m_topRow);
    }
}

void CUGVScroll::VScroll(UINT action, UINT position)
{
    CUGGridInfo& gi = *m_GI;
    // A scroll moves the focus to the cell area first.
    if (m_ctrl->GetGridWnd()->m_hWnd)
        m_ctrl->GetGridWnd()->SetFocus();
    // The move type stays "scroll" only for these calls and is set back to "program" afterwards.
    gi.m_moveType = UG_MOVE_SCROLL;
    switch (action) {
    case SB_LINEUP:
        m_ctrl->MoveTopRow(UG_LINEUP);
        break;
    case SB_LINEDOWN:
        m_ctrl->MoveTopRow(UG_LINEDOWN);
        break;
    case SB_PAGEUP:
        m_ctrl->MoveTopRow(UG_PAGEUP);
        break;
    case SB_PAGEDOWN:
        m_ctrl->MoveTopRow(UG_PAGEDOWN);
        break;
    case SB_TOP:
        m_ctrl->MoveTopRow(UG_TOP);
        break;
    case SB_BOTTOM:
        m_ctrl->MoveTopRow(UG_BOTTOM);
        break;
    case SB_THUMBPOSITION:
        // Position times the range factor gives the row. Thumb tracking moves rows only in mode 1;
        // other modes wait for the release.
        m_ctrl->SetTopRow(static_cast<long>(static_cast<double>(position) * m_multiRange));
        break;
    case SB_THUMBTRACK:
        if (gi.m_vScrollMode == 1)
            m_ctrl->SetTopRow(static_cast<long>(static_cast<double>(position) * m_multiRange));
        break;
    default:
        break;
    }
    gi.m_moveType = UG_MOVE_PROGRAM;
    // The row heading redraws, then Update brings the bar in line with the new top row.
    if (m_ctrl->GetSideHdgWnd()->m_hWnd)
        m_ctrl->GetSideHdgWnd()->Moved();
    Update();
}
