/*
 * Builds each shared font on its first call and keeps it in a function-local static for the rest
 * of the run. The underlined and struck-through fonts copy the card font's LOGFONT with one flag
 * changed. DrawText puts back the font it replaced before returning.
 */
#include "sidebars/CardLook.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"

namespace cardlook {

COLORREF Lighten(COLORREF colour, double f)
{
    if (f < 0.0 || f > 1.0)
        return colour;
    // Each channel moves the fraction f of its distance to 255, truncated: with f = 0.5 a channel
    // of 100 becomes 100 + 155 * 0.5 = 177.5, drawn as 177.
    auto up = [f](int c) { return static_cast<int>(c + (255 - c) * f); };
    return RGB(up(GetRValue(colour)), up(GetGValue(colour)), up(GetBValue(colour)));
}

HFONT CardFont()
{
    static HFONT font = ::CreatePointFont(100, Gbk("新宋体").GetString());
    return font;
}

namespace {
HFONT Variant(bool underline, bool strikeOut)
{
    LOGFONT log{};
    ::GetObject(CardFont(), sizeof log, &log);
    log.lfUnderline = underline ? TRUE : FALSE;
    log.lfStrikeOut = strikeOut ? TRUE : FALSE;
    return ::CreateFontIndirect(&log);
}
} // namespace

HFONT UnderlinedFont()
{
    static HFONT font = Variant(true, false);
    return font;
}

HFONT DoneFont()
{
    static HFONT font = Variant(false, true);
    return font;
}

HFONT VariableFont() { return static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT)); }

HFONT MarlettFont(CDC& dc)
{
    static HFONT font = ::CreatePointFont(100, "Marlett", dc.GetSafeHdc());
    return font;
}

// One and one-eighth of the system caption height: a 24-pixel caption gives MulDiv(24, 9, 8) = 27.
int LineHeight() { return ::MulDiv(::GetSystemMetrics(SM_CYCAPTION), 9, 8); }

void DrawText(CDC& dc, const CString& text, CRect rect, HFONT font, COLORREF colour, UINT format)
{
    HGDIOBJ old = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colour);
    dc.DrawText(text, &rect, format | DT_NOPREFIX);
    dc.SelectObject(old);
}

} // namespace cardlook
