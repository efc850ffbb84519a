#pragma once
// The grid's scroll bars and sheet tabs answer help requests for the current cell.
#include "grid/CUGCtrl.h"
#include "platform/window/Help.h"

// WM_HELP opens the grid's help for the current cell of `gi` as seen from `section`;
// WM_HELPHITTEST answers that cell's help id.
inline LRESULT AnswerCurrentCellHelp(CUGCtrl& ctrl, const CUGGridInfo& gi, int section, UINT message)
{
    if (message == WM_HELP) {
        ctrl.OpenHelp(gi.m_currentCol, gi.m_currentRow, section);
        return TRUE;
    }
    return ctrl.OnGetHelpId(gi.m_currentCol, gi.m_currentRow, section);
}
