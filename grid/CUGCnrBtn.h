#pragma once
// The corner button where the two headings meet: draws cell (-1, -1), sizes the heading height
// and width from its right and bottom edges, and forwards clicks.
#include "grid/CUGCell.h"
#include "platform/mfc/CWnd.h"

class CUGCtrl;
class CUGGridInfo;

class CUGCnrBtn : public CWnd {
public:
    void Attach(CUGCtrl* ctrl, CUGGridInfo* sheet)
    {
        m_ctrl = ctrl;
        m_GI = sheet;
    }
    void SetSheet(CUGGridInfo* sheet) { m_GI = sheet; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_GI = nullptr;
    CUGCell m_cell;
    int m_isSizing = 0;
    int m_sizingHeight = 0;
    int m_sizingWidth = 0;
};
