#pragma once
// The view of the recent-items page: under a title band, the first N items of the library as a
// task list. The button's drop part chooses N (10, 20, 30, 50 or 100); the button itself fills
// the list again with the chosen N.
#include "controls/FooButton.h"
#include "pages/CCellTypeDemoGrid2.h"
#include "pages/CPageView.h"
#include "platform/gdi/CFont.h"

class CChildView9 : public CPageView {
    DECLARE_DYNAMIC(CChildView9)
public:
    static constexpr UINT kGridId = 2343;
    static constexpr UINT kButtonId = 591;
    static constexpr UINT kMenuId = 287;
    static constexpr UINT ID_RECENT_FIRST = 32923;  // 10, 20, 30, 50, 100: 32923 .. 32927

    // Fills the list with the first N items of the library.
    void FillTaskList();
    // What choosing an item of the button's menu does (the list stays until the next fill).
    void ChooseLimit(UINT command);

    CCellTypeDemoGrid2& Grid() { return m_grid; }
    FooButton& Button() { return m_button; }
    int Limit() const { return m_limit; }
    const CString& Title() const { return m_title; }

    CFont m_font;
    CCellTypeDemoGrid2 m_grid;
    FooButton m_button;
    int m_limit = 10;
    CString m_title;
    CRect m_titleRect;

    CChildView9();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnButton();
    DECLARE_MESSAGE_MAP()
};
