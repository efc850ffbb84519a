#pragma once
// The frame of the shortcut keys page (a single-instance tool page).
#include "pages/CChildView2.h"
#include "pages/CPageFrame.h"

class CChildFrame2 : public CPageFrame {
    DECLARE_DYNCREATE(CChildFrame2)
public:
    CWnd& View() override { return m_view; }

    CChildView2 m_view;
};
