/*
 * Computes and paints the title band. The band is the client's top kTitleBandHeight pixels, and
 * the title text inside it stops kTitleButtonRoom pixels short of the right edge.
 */
#include "pages/TitleBand.h"

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWnd.h"

namespace pages {

CRect TitleRect(const CRect& client)
{
    CRect band = client;
    band.bottom = band.top + kTitleBandHeight;
    band.right -= kTitleButtonRoom;
    return band;
}

void PaintTitleBand(CDC& dc, const CRect& client, const CString& title)
{
    dc.SetBkMode(TRANSPARENT);
    CGdiObject* oldFont = dc.SelectStockObject(DEFAULT_GUI_FONT);
    CRect band = client;
    band.bottom = band.top + kTitleBandHeight;
    dc.FillSolidRect(&band, RGB(255, 255, 255));
    dc.Draw3dRect(&band, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    CRect text = TitleRect(client);
    dc.DrawText(title, &text, DT_SINGLELINE | DT_VCENTER);
    if (oldFont)
        dc.SelectObject(oldFont);
}

// For cx = 800 the button spans x 699 to 799, one pixel in from the right edge.
CRect TitleButtonRect(int cx) { return CRect(cx - 101, 6, cx - 101 + 100, 6 + 20); }

} // namespace pages
