#pragma once
// The frame of the locate page (a single-instance tool page).
#include "pages/CChildView5.h"
#include "pages/CPageFrame.h"

class CChildFrame5 : public CPageFrame {
    DECLARE_DYNCREATE(CChildFrame5)
public:
    CWnd& View() override { return m_view; }

    CChildView5 m_view;
};
