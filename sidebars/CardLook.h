#pragma once
// The look the card lists share: the fonts, colours and line height of cards and palettes,
// and the one way they put text on a card.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/CDC.h"

namespace cardlook {
// Moves each channel towards white by f (0..1); any other f leaves the colour as it is.
COLORREF Lighten(COLORREF colour, double f);
// 10-point "新宋体"; the same underlined (a hovered line); struck through (a card done at
// 100 %); the stock variable-width font of the palettes; the symbol font of the current-line mark.
HFONT CardFont();
HFONT UnderlinedFont();
HFONT DoneFont();
HFONT VariableFont();
HFONT MarlettFont(CDC& dc);
// The height of one line of a card.
int LineHeight();
// Draws `text` in `rect` with the font and colour given, on a transparent background.
void DrawText(CDC& dc, const CString& text, CRect rect, HFONT font, COLORREF colour, UINT format);
} // namespace cardlook
