#pragma once
// A colour property: a swatch with its red, green and blue values, picked from a popup palette
// of 40 colours. A click on a swatch, losing the focus and closing the popup commit.
#include "controls/CPropTreeItem.h"
#include "platform/mfc/CWnd.h"

class CPropTreeItemColor : public CWnd, public CPropTreeItem {
public:
    static constexpr int kSwatches = 40;
    static constexpr int kPopupWidth = 151;
    static constexpr int kPopupHeight = 120;
    static const COLORREF kPalette[kSwatches];

    ~CPropTreeItemColor() override;

    void SetEditable(BOOL editable);
    BOOL IsEditable() const { return m_bEditable; }
    // The swatch under a point of the popup, or -1; the rectangle of swatch i.
    static int SwatchAt(CPoint point);
    static CRect SwatchRect(int index);
    static CString ValueText(COLORREF colour);

    void DrawValue(CDC* dc, CRect& rect) override;
    void SetValue(LPARAM value) override { m_cColor = static_cast<COLORREF>(value); }
    LPARAM GetValue() override { return static_cast<LPARAM>(m_cColor); }
    void Commit() override;
    void Activate() override;

protected:
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnKillFocus(CWnd* next);
    void OnClose();
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_cColor = 0;
    BOOL m_bEditable = TRUE;
    int m_nHover = -1;
};
