#pragma once
// The page selector of the left navigation bar as drawn here: bold system caption and menu
// fonts, a caption line in a 10-point Song face, hot and pushed button colours mixed from the
// window, face and highlight colours, grip dots on the divider, image shadows under hot buttons
// and a tooltip for every compact button.
#include "docking/OutlookTabCtrlBase.h"

#include <array>

class OutlookTabCtrl : public OutlookTabCtrlBase {
public:
    OutlookTabCtrl() = default;
    ~OutlookTabCtrl() override;

    // The hot and pushed colours from the window, face and highlight colours.
    static void MixColours(COLORREF window, COLORREF face, COLORREF highlight, COLORREF* hot, COLORREF* pushed);
    // The menu glyph: 8 x 13, true where the glyph has a pixel.
    static bool MenuGlyphPixel(int x, int y);
    COLORREF GetHotColor() const { return m_hotColour; }
    COLORREF GetPushedColor() const { return m_pushedColour; }

    bool CreateToolTip() override;
    void DrawButtonBackground(CDC& dc, const ButtonState& state, const CRect& rect) override;
    void DrawCaption(CDC& dc, const CRect& rect) override;
    void DrawBorder(CDC& dc) override;
    void DrawDivider(CDC& dc, const CRect& rect) override;
    void DrawMenuButton(CDC& dc, const CRect& rect) override;
    void DrawLargeButton(CDC& dc, HITEM item, bool separator) override;
    void DrawCompactButton(CDC& dc, HITEM item) override;

    virtual COLORREF GetBorderColor() { return ::GetSysColor(COLOR_BTNSHADOW); }
    virtual COLORREF GetCaptionBackColor() { return ::GetSysColor(COLOR_BTNFACE); }
    virtual COLORREF GetDividerLineColor() { return ::GetSysColor(COLOR_BTNSHADOW); }
    virtual COLORREF GetIconShadowColor() { return ::GetSysColor(COLOR_BTNSHADOW); }
    virtual COLORREF GetMenuGlyphColor() { return ::GetSysColor(COLOR_WINDOWTEXT); }
    virtual COLORREF GetButtonTextColor(const ButtonState& state);
    virtual COLORREF GetDisabledTextColor() { return ::GetSysColor(COLOR_GRAYTEXT); }
    virtual int GetCaptionTextIndent() { return 7; }
    virtual int GetButtonImageIndent() { return 5; }
    virtual void DrawGripDots(CDC& dc, const CRect& rect, int count, COLORREF dark, COLORREF light);

    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnSysColorChange(WPARAM, LPARAM);

private:
    void UpdateColours();
    // An image at (x, y), with the shadow under a hot button that is not selected.
    void DrawImage(CDC& dc, CImageList& list, int index, int width, int height, CPoint at, const ButtonState& state);

    CToolTipCtrl m_tip;
    COLORREF m_hotColour = 0;
    COLORREF m_pushedColour = 0;
    CFont m_fontCaptionText;

    DECLARE_MESSAGE_MAP()
};
