#pragma once
// The view of the locate page: a title band with the "定位" button over the search grid. A
// click on the button runs the search; its drop-down part offers "保存 ...", which saves the
// conditions under a name and has the left bar read its saved searches again.
#include "controls/FooButton.h"
#include "pages/CCellTypeDemoGrid.h"
#include "pages/CPageView.h"
#include "platform/gdi/CFont.h"

class CChildView5 : public CPageView {
    DECLARE_DYNAMIC(CChildView5)
public:
    CCellTypeDemoGrid m_grid;
    CFont m_font;
    CString m_title;
    FooButton m_button;
    CRect m_titleRect;

    // The drop-down part's menu (250, "Locator"): its one item "保存 ...".
    static HMENU CreateLocatorMenu();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnLocate();
    DECLARE_MESSAGE_MAP()
};
