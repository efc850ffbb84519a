#pragma once
// The grid's horizontal scroll bar: positions are scrolling columns after the locked ones.
#include "platform/mfc/CScrollBar.h"

class CUGCtrl;
class CUGGridInfo;

class CUGHScroll : public CScrollBar {
public:
    void Attach(CUGCtrl* ctrl, CUGGridInfo* sheet)
    {
        m_ctrl = ctrl;
        m_GI = sheet;
    }
    void SetSheet(CUGGridInfo* sheet)
    {
        m_GI = sheet;
        m_lastMaxLeftCol = -1;
    }
    void Update();
    void HScroll(UINT action, UINT position);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_GI = nullptr;
    int m_lastMaxLeftCol = -1;
    int m_lastNumLockCols = -1;
    int m_lastLeftCol = -1;
};
