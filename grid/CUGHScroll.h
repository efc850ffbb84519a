#pragma once
// The grid's horizontal scroll bar: positions are scrolling columns after the locked ones.
#include "grid/CUGScrollPart.h"

class CUGHScroll : public CUGScrollPart {
public:
    CUGHScroll();
    void SetSheet(CUGGridInfo* sheet)
    {
        m_GI = sheet;
        m_lastMaxLeftCol = -1;
    }
    void Update();
    void HScroll(UINT action, UINT position);

private:
    int m_lastMaxLeftCol = -1;
    int m_lastNumLockCols = -1;
    int m_lastLeftCol = -1;
};
