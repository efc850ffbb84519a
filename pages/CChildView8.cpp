#include "pages/CChildView8.h"

#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/mfc/MessageMap.h"

using namespace pages;

IMPLEMENT_DYNAMIC(CChildView8, CPageView)

BEGIN_MESSAGE_MAP(CChildView8, CPageView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

int CChildView8::OnCreate(LPCREATESTRUCT cs)
{
    if (CPageView::OnCreate(cs) == -1)
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体"));
    const RECT empty{0, 0, 0, 0};
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, empty, this, kTableGridId))
        return -1;
    // After the form's own set-up the grid takes the table view's size: 50 rows of 26 columns.
    m_grid.SetDefColWidth(60);
    m_grid.SetNumberRows(50, FALSE);
    m_grid.SetNumberCols(26, FALSE);
    m_grid.AdjustComponentSizes();
    return 0;
}

void CChildView8::OnSize(UINT, int cx, int cy)
{
    if (m_grid.m_hWnd)
        m_grid.MoveWindow(0, 0, cx, cy);
}

void CChildView8::OnPaint()
{
    // The grid covers the client area: nothing to draw here.
    ::ValidateRect(m_hWnd, nullptr);
}
