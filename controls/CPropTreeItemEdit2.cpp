/*
 * Draws a percentage as a bar filled in up to three bands, a grey rest, tick marks at the quarters
 * and a centred label, and edits it by reusing the base edit with the number as text. m_nPercent
 * is the value; m_sEdit only carries its text to and from the editor.
 */
#include "controls/CPropTreeItemEdit2.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>

CString CPropTreeItemEdit2::BarLabel(long percent)
{
    CString label;
    label.Format("%% %ld", std::clamp(percent, 0L, 100L));
    return label;
}

void CPropTreeItemEdit2::DrawValue(CDC* dc, CRect& rect)
{
    // Values outside 0 to 100 draw as the nearest end, and the label clamps the same way.
    const long value = std::clamp(m_nPercent, 0L, 100L);
    CRect bar(rect.left, rect.top + 1, rect.right, rect.bottom - 1);
    const int width = bar.Width();
    // Percent maps to pixels in proportion: in a bar 200 wide, 30 percent lands at left + 60.
    const auto at = [&](long percent) { return bar.left + static_cast<int>(width * percent / 100); };
    const struct {
        long upTo;
        COLORREF colour;
    } bands[3] = {{30, kLow}, {80, kMiddle}, {100, kHigh}};
    long from = 0;
    // Each band fills from the previous band's end up to the value or its own end, whichever is
    // less; for 50 the first band fills 0 to 30, the second 30 to 50, and the loop stops.
    for (const auto& band : bands) {
        const long to = std::min(value, band.upTo);
        if (to > from)
            dc->FillSolidRect(at(from), bar.top, at(to) - at(from), bar.Height(), band.colour);
        from = std::max(from, band.upTo);
        if (value <= band.upTo)
            break;
    }
    dc->FillSolidRect(at(value), bar.top, bar.right - at(value), bar.Height(), kRest);
    // Ticks fall at 25, 50 and 75 percent, 3 pixels tall along the bar's bottom.
    for (long tick = 25; tick < 100; tick += 25)
        dc->FillSolidRect(at(tick), bar.bottom - 3, 1, 3, RGB(96, 96, 96));
    PrepareValueText(dc);
    dc->DrawText(BarLabel(m_nPercent), &bar, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void CPropTreeItemEdit2::Refresh()
{
    // The edit text is brought in step with the number before the base writes it into the window.
    m_sEdit.Format("%ld", m_nPercent);
    CPropTreeItemEdit::Refresh();
}

void CPropTreeItemEdit2::Activate()
{
    m_sEdit.Format("%ld", m_nPercent);
    OpenEditor(m_sEdit, false);
}

void CPropTreeItemEdit2::Commit()
{
    if (!GetSafeHwnd())
        return;
    // Numbers outside 0 to 100 are stored as typed; only drawing clamps them.
    GetWindowText(m_sEdit);
    // An unparsable number reads as 0.
    m_nPercent = std::strtol(m_sEdit.GetString(), nullptr, 10);
    ShowWindow(SW_HIDE);
}
