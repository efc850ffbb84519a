#pragma once
// The frame of the options page (a single-instance tool page).
#include "pages/CChildView8.h"
#include "pages/CPageFrame.h"

class CChildFrame8 : public CPageFrame {
    DECLARE_DYNCREATE(CChildFrame8)
public:
    CWnd& View() override { return m_view; }

    CChildView8 m_view;
};
