#pragma once
// A block of text on a card, explicit line breaks kept; it runs nothing when clicked.
#include "sidebars/CDirectUIItem.h"

class CDirectUIItemStatic : public CDirectUIItem {
public:
    explicit CDirectUIItemStatic(const CString& text, int data = 0) : CDirectUIItem(text, -1, data) {}
    HCURSOR GetCursor() const override;
    int OnClick(CWndDirectUI&, int, int, int, int) override { return 0; }
    void UpdateImageIndex(HWND) override {}
    void Draw(CDC& dc, const CRect& rect, int listMode) override;
    int GetHeight(CDC& dc, int listMode, int width) override;
};
