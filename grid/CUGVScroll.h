#pragma once
// The grid's vertical scroll bar. Above 1000 scrollable rows its positions stand for a share
// of the rows (factors both ways); mode 1 scrolls live while the thumb is dragged, mode 2 makes
// it a three-position control that only its arrows and page areas move.
#include "grid/CUGScrollPart.h"

class CUGVScroll : public CUGScrollPart {
public:
    CUGVScroll();
    void SetSheet(CUGGridInfo* sheet)
    {
        m_GI = sheet;
        m_lastMaxTopRow = -2;
    }
    void Update();
    void VScroll(UINT action, UINT position);
    double PositionToRowFactor() const { return m_multiRange; }

private:
    long m_lastMaxTopRow = -2;
    int m_lastScrollMode = -2;
    long m_lastNumLockRow = -2;
    long m_lastTopRow = -1;
    double m_multiRange = 1.0;   // position to row
    double m_multiPos = 1.0;     // row to position
};
