#pragma once
// A row of up to sixteen picture buttons on a palette card; a click offers the button's value
// (a symbol id) to the active map.
#include "imaging/CxImage.h"
#include "sidebars/CDirectUIItem.h"

#include <array>
#include <memory>

class CDirectUIItemButtons : public CDirectUIItem {
public:
    static constexpr int kMaxButtons = 16;
    static constexpr int kCell = 22;

    explicit CDirectUIItemButtons(int count);
    int OnClick(CWndDirectUI& host, int x, int y, int scrollX, int scrollY) override;
    void UpdateImageIndex(HWND) override {}
    void Draw(CDC& dc, const CRect& rect, int listMode) override;
    int GetHeight(CDC& dc, int listMode, int width) override;

    // Button `index` gets a picture decoded as PNG from resource `resourceId` of type "PNG"
    // (or from the bytes when `type` is 2) and the value its click sends.
    BOOL LoadImageFromResource(int index, UINT resourceId, int type, int value);
    BOOL LoadImageFromMemory(int index, const BYTE* bytes, int size, int type, int value);

    int Count() const { return m_count; }
    int Value(int index) const { return index >= 0 && index < m_count ? m_values[index] : 0; }
    CxImage* Image(int index) { return index >= 0 && index < m_count && m_images[index] ? m_images[index].get() : nullptr; }
    // The button under a point (list coordinates), -1 for none.
    int ButtonAt(int x, int y) const;
    // Columns and rows of the button grid inside an item `width` pixels wide.
    static int Columns(int width);
    static int Rows(int count, int width);

private:
    int m_count = 0;
    std::array<std::unique_ptr<CxImage>, kMaxButtons> m_images;
    std::array<CRect, kMaxButtons> m_buttonRects{};
    std::array<int, kMaxButtons> m_values{};
    int m_rows = 0;
};
