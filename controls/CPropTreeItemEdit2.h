#pragma once
// A percentage drawn as a bar of three coloured bands with the number over it, edited as a
// number in place.
#include "controls/CPropTreeItemEdit.h"

class CPropTreeItemEdit2 : public CPropTreeItemEdit {
public:
    static constexpr COLORREF kLow = 0x0096C8FF;
    static constexpr COLORREF kMiddle = 0x0044A2FF;
    static constexpr COLORREF kHigh = 0x000080FF;
    static constexpr COLORREF kRest = 0xC0C0C0;

    // The label drawn over the bar: a percent sign, a blank and the clamped value.
    static CString BarLabel(long percent);

    void DrawValue(CDC* dc, CRect& rect) override;
    void SetValue(LPARAM value) override { m_nPercent = static_cast<long>(value); }
    LPARAM GetValue() override { return m_nPercent; }
    void Refresh() override;
    void Commit() override;
    void Activate() override;

private:
    long m_nPercent = 0;
};
