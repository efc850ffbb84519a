#pragma once
// The frame of the calendar page (a single-instance tool page).
#include "pages/CChildView3.h"
#include "pages/CPageFrame.h"

class CChildFrame3 : public CPageFrame {
    DECLARE_DYNCREATE(CChildFrame3)
public:
    CWnd& View() override { return m_view; }

    CChildView3 m_view;
};
