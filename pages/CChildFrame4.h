#pragma once
// The frame of the summary page (a single-instance tool page).
#include "pages/CChildView4.h"
#include "pages/CPageFrame.h"

class CChildFrame4 : public CPageFrame {
    DECLARE_DYNCREATE(CChildFrame4)
public:
    CWnd& View() override { return m_view; }

    CChildView4 m_view;
};
