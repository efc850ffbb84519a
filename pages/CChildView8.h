#pragma once
// The view of the options page: the settings grid over the whole view, created and sized as
// the table view creates and sizes its grid.
#include "pages/CPageView.h"
#include "pages/MyCug2.h"
#include "platform/gdi/CFont.h"

class CChildView8 : public CPageView {
    DECLARE_DYNAMIC(CChildView8)
public:
    CFont m_font;
    MyCug2 m_grid;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
