#pragma once
// The frame of the recent items page (a single-instance tool page).
#include "pages/CChildView9.h"
#include "pages/CPageFrame.h"

class CChildFrame9 : public CPageFrame {
    DECLARE_DYNCREATE(CChildFrame9)
public:
    CWnd& View() override { return m_view; }

    CChildView9 m_view;
};
