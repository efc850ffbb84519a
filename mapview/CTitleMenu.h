#pragma once
// A popup menu whose first item is an owner-drawn, disabled title band: a left-to-right colour
// gradient with the title in a bold font. Without the gradient fill (or with equal colours) the
// band is a flat fill in the background colour. A menu given an empty title has no band.
#include "controls/CAutoFont.h"
#include "platform/mfc/CMenu.h"

class CTitleMenu : public CMenu {
public:
    CTitleMenu();
    ~CTitleMenu() override;

    // Inserts the title item at position 0 (owner-drawn, disabled, identifier 0); an empty
    // title inserts nothing.
    void AddTitle(const CString& title);
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount, ULONG mode);

    // For a system without the gradient fill.
    void SetGradientAvailable(bool available) { m_gradientAvailable = available; }
    const CString& Title() const { return m_title; }

    COLORREF m_clRight = 0xDCFFFF;  // gradient end, at the right
    COLORREF m_clLeft = 0xC0FFFF;   // background and gradient start, at the left
    COLORREF m_clText = 0x800080;
    bool m_drawEdge = false;
    UINT m_edgeStyle = BDR_SUNKENINNER;

private:
    CAutoFont m_titleFont;
    CString m_title;
    bool m_gradientAvailable = true;
};
