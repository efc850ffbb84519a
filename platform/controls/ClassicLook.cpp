/*
 * Draws the classic controls with GDI. Each fill makes a solid brush and deletes it at once. The
 * functions that change the text colour, background mode or font put the old ones back before
 * returning. Composite pieces such as menu items and group boxes are built from Fill, Label and
 * DrawEdge/DrawFrameControl calls, so they share one palette of system colours.
 */
#include "platform/controls/ClassicLook.h"

#include "platform/controls/ControlStyles.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace classic {

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

void RaisedPanel(HDC dc, const RECT& r, COLORREF face)
{
    Fill(dc, r, face);
    RECT edge = r;
    ::DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
}

// BF_ADJUST shrinks r past the bevel, so the fill covers only the inside and the caller gets the
// interior back.
void SunkenField(HDC dc, RECT& r, COLORREF inside)
{
    ::DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    Fill(dc, r, inside);
}

// A default button gets a one-pixel frame in COLOR_WINDOWFRAME, and its face then shrinks by one
// on each side. Pressed, the face has a flat shadow frame instead of the raised bevel.
void PushButton(HDC dc, const RECT& r, bool pressed, bool isDefault)
{
    RECT face = r;
    if (isDefault) {
        HBRUSH black = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOWFRAME));
        ::FrameRect(dc, &face, black);
        ::DeleteObject(black);
        ::InflateRect(&face, -1, -1);
    }
    Fill(dc, face, ::GetSysColor(COLOR_BTNFACE));
    if (pressed) {
        HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
        ::FrameRect(dc, &face, shadow);
        ::DeleteObject(shadow);
    } else {
        ::DrawEdge(dc, &face, EDGE_RAISED, BF_RECT);
    }
}

void CheckBox(HDC dc, const RECT& box, UINT check, bool pressed, bool enabled)
{
    UINT state = DFCS_BUTTONCHECK | (check == BST_CHECKED ? DFCS_CHECKED : 0) | (pressed ? DFCS_PUSHED : 0) |
                 (enabled ? 0 : DFCS_INACTIVE);
    // An indeterminate box replaces the whole state with the three-state checked look, so the
    // pressed flag is not shown.
    if (check == BST_INDETERMINATE)
        state = DFCS_BUTTON3STATE | DFCS_CHECKED | (enabled ? 0 : DFCS_INACTIVE);
    RECT r = box;
    ::DrawFrameControl(dc, &r, DFC_BUTTON, state);
}

void RadioButton(HDC dc, const RECT& box, bool checked, bool pressed, bool enabled)
{
    UINT state = DFCS_BUTTONRADIO | (checked ? DFCS_CHECKED : 0) | (pressed ? DFCS_PUSHED : 0) |
                 (enabled ? 0 : DFCS_INACTIVE);
    RECT r = box;
    ::DrawFrameControl(dc, &r, DFC_BUTTON, state);
}

// The frame top is lowered half a text line so the etched line runs through the caption's middle.
// A face-coloured patch from left+8 to left+12+width hides the line behind the text, drawn from
// left+10. For example, a 40-pixel caption gives a patch from 8 to 52. The width is measured
// without '&', which Label does not draw.
void GroupBox(HDC dc, const RECT& r, const char* text)
{
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    RECT frame = r;
    frame.top += tm.tmHeight / 2;
    ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text || !*text)
        return;
    std::string label = WithoutPrefix(text);
    SIZE extent{};
    ::GetTextExtentPoint(dc, label.c_str(), static_cast<int>(label.size()), &extent);
    RECT caption{r.left + 8, r.top, r.left + 12 + extent.cx, r.top + tm.tmHeight};
    Fill(dc, caption, ::GetSysColor(COLOR_BTNFACE));
    caption.left += 2;
    Label(dc, caption, text, DT_LEFT | DT_SINGLELINE | DT_TOP, true);
}

void DropArrowButton(HDC dc, const RECT& r, bool pressed)
{
    RECT button = r;
    ::DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (pressed ? DFCS_PUSHED | DFCS_FLAT : 0));
}

// Null text draws nothing. Disabled text is drawn twice, a highlight copy one pixel down and right
// and then grey in place, which gives the etched look.
void Label(HDC dc, RECT r, const char* text, UINT format, bool enabled)
{
    if (!text)
        return;
    int mode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF old = ::GetTextColor(dc);
    if (!enabled) {
        RECT lit = r;
        ::OffsetRect(&lit, 1, 1);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        ::DrawText(dc, text, -1, &lit, format);
        ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    }
    ::DrawText(dc, text, -1, &r, format);
    ::SetTextColor(dc, old);
    ::SetBkMode(dc, mode);
}

// A square with a 2-pixel margin at the top and right, clamped to zero size. For example, an
// 18-high caption gives side 14, from right-16 to right-2 and top+2 to top+16.
RECT CaptionCloseBox(const RECT& caption)
{
    const int side = std::max<int>(caption.bottom - caption.top - 4, 0);
    return RECT{caption.right - 2 - side, caption.top + 2, caption.right - 2, caption.top + 2 + side};
}

void ToolCaption(HDC dc, const RECT& r, const char* text, bool closePressed)
{
    Fill(dc, r, ::GetSysColor(COLOR_ACTIVECAPTION));
    RECT box = CaptionCloseBox(r);
    // The title stops short of the close box and ends in an ellipsis. DT_NOPREFIX shows '&' as is.
    RECT title{r.left + 4, r.top, box.left - 2, r.bottom};
    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    const COLORREF oldColour = ::SetTextColor(dc, ::GetSysColor(COLOR_CAPTIONTEXT));
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    if (text)
        ::DrawText(dc, text, -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SetBkMode(dc, mode);
    ::SetTextColor(dc, oldColour);
    ::SelectObject(dc, oldFont);
    ::DrawFrameControl(dc, &box, DFC_CAPTION, DFCS_CAPTIONCLOSE | (closePressed ? DFCS_PUSHED : 0));
}

namespace {

// The check mark and the submenu arrow of a menu item, in the item's text colour (white on the
// highlight), centred in `box`.
void MenuCheckGlyph(HDC dc, const RECT& box, COLORREF colour)
{
    // Each of the 7 columns is a 3-pixel vertical stroke starting at tops[i], so the glyph fits a
    // 7×7 cell.
    static const int tops[7] = {2, 3, 4, 3, 2, 1, 0};
    int x = box.left + (box.right - box.left - 7) / 2;
    int y = box.top + (box.bottom - box.top - 7) / 2;
    for (int i = 0; i < 7; ++i)
        Fill(dc, RECT{x + i, y + tops[i], x + i + 1, y + tops[i] + 3}, colour);
}

void MenuArrowGlyph(HDC dc, const RECT& box, COLORREF colour)
{
    int x = box.left + (box.right - box.left - 4) / 2;
    int cy = (box.top + box.bottom) / 2;
    // Column i runs from cy-3+i to cy+4-i, giving heights 7, 5, 3 and 1, which form a triangle
    // pointing right.
    for (int i = 0; i < 4; ++i)
        Fill(dc, RECT{x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, colour);
}

} // namespace

// A separator is only a 2-pixel etched line across the middle. Otherwise the text splits at its
// first tab: for example, "&Open\tCtrl+O" draws "&Open" at the left and "Ctrl+O" at the right,
// with no prefix handling. The 22-pixel left gutter holds the check and the 20-pixel right one the
// arrow. A default item uses a bold copy of the current font, deleted afterwards.
void MenuItem(HDC dc, const RECT& r, const char* text, UINT flags, bool selected, bool isDefault, bool showPrefix)
{
    if (flags & MF_SEPARATOR) {
        Fill(dc, r, ::GetSysColor(COLOR_MENU));
        RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
        ::DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    bool enabled = !(flags & (MF_GRAYED | MF_DISABLED));
    Fill(dc, r, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    COLORREF ink = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    COLORREF old = ::SetTextColor(dc, ink);
    if (flags & MF_CHECKED)
        MenuCheckGlyph(dc, RECT{r.left + 2, r.top + 2, r.left + 18, r.bottom - 2}, ink);
    std::string label = text ? text : "";
    std::string accelerator;
    if (size_t tab = label.find('\t'); tab != std::string::npos) {
        accelerator = label.substr(tab + 1);
        label.resize(tab);
    }
    RECT textRect{r.left + 22, r.top, r.right - 20, r.bottom};
    HFONT bold = nullptr;
    HGDIOBJ oldFont = nullptr;
    if (isDefault) {
        LOGFONT lf{};
        ::GetObject(::GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        bold = ::CreateFontIndirect(&lf);
        oldFont = ::SelectObject(dc, bold);
    }
    UINT format = DT_VCENTER | DT_SINGLELINE | (showPrefix ? 0 : DT_HIDEPREFIX);
    if (!enabled && selected) {
        // On the highlight a disabled item is grey text without the etched shadow.
        ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
        Label(dc, textRect, label.c_str(), DT_LEFT | format, true);
        Label(dc, textRect, accelerator.c_str(), DT_RIGHT | DT_NOPREFIX | format, true);
    } else {
        Label(dc, textRect, label.c_str(), DT_LEFT | format, enabled);
        Label(dc, textRect, accelerator.c_str(), DT_RIGHT | DT_NOPREFIX | format, enabled);
    }
    // A disabled arrow stays in the item colour while selected and turns grey otherwise.
    if (flags & MF_POPUP)
        MenuArrowGlyph(dc, RECT{r.right - 16, r.top + 2, r.right - 2, r.bottom - 2},
                       enabled || selected ? ink : ::GetSysColor(COLOR_GRAYTEXT));
    if (bold) {
        ::SelectObject(dc, oldFont);
        ::DeleteObject(bold);
    }
    ::SetTextColor(dc, old);
}

void MenuBarTitle(HDC dc, const RECT& r, const char* text, UINT flags, TitleState state, bool showPrefix)
{
    Fill(dc, r, ::GetSysColor(COLOR_MENU));
    RECT edge = r;
    // An open title is sunken with its text shifted one pixel, a selected one has a thin raised
    // edge, and a plain one has none.
    if (state == TitleState::Open)
        ::DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    else if (state == TitleState::Selected)
        ::DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    RECT textRect = r;
    if (state == TitleState::Open)
        ::OffsetRect(&textRect, 1, 1);
    COLORREF old = ::SetTextColor(dc, ::GetSysColor(COLOR_MENUTEXT));
    Label(dc, textRect, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | (showPrefix ? 0 : DT_HIDEPREFIX),
          !(flags & (MF_GRAYED | MF_DISABLED)));
    ::SetTextColor(dc, old);
}

// Each '&' is dropped and the next character is kept as is, so "Save &As" gives "Save As" and "&&"
// gives "&". A lone trailing '&' is kept.
std::string WithoutPrefix(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

void ToolButtonFrame(HDC dc, const RECT& r, bool flat, bool hot, bool down)
{
    RECT edge = r;
    // Down wins over hot. A flat, not-hot, not-down button gets no frame.
    if (down)
        ::DrawEdge(dc, &edge, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    else if (!flat)
        ::DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    else if (hot)
        ::DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
}

void CheckedFace(HDC dc, const RECT& r)
{
    Fill(dc, r, ::GetSysColor(COLOR_BTNFACE));
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // x starts at r.left plus the parity of r.left+y, which lights the pixels where x+y is even.
    // The dither therefore lines up in DC coordinates whatever r.left is.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left + ((r.left + y) & 1); x < r.right; x += 2)
            ::SetPixelV(dc, x, y, light);
}

void EtchedLine(HDC dc, int x, int y, int length, bool vertical)
{
    const RECT shadow = vertical ? RECT{x, y, x + 1, y + length} : RECT{x, y, x + length, y + 1};
    RECT light = shadow;
    ::OffsetRect(&light, vertical ? 1 : 0, vertical ? 0 : 1);
    Fill(dc, shadow, ::GetSysColor(COLOR_BTNSHADOW));
    Fill(dc, light, ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

namespace {

void ArrowShape(HDC dc, int left, int top, COLORREF colour)
{
    for (int row = 0; row < 3; ++row) {
        // Rows of width 5, 3 and 1, each indented one more pixel, form a 5×3 triangle pointing
        // down.
        const RECT line{left + row, top + row, left + 5 - row, top + row + 1};
        Fill(dc, line, colour);
    }
}

} // namespace

void DropDownGlyph(HDC dc, const RECT& r, bool enabled)
{
    const int left = (r.left + r.right - 5) / 2, top = (r.top + r.bottom - 3) / 2;
    // A disabled arrow draws a highlight copy one pixel down and right, with the shadow arrow over
    // it.
    if (!enabled) {
        ArrowShape(dc, left + 1, top + 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        ArrowShape(dc, left, top, ::GetSysColor(COLOR_BTNSHADOW));
        return;
    }
    ArrowShape(dc, left, top, ::GetSysColor(COLOR_BTNTEXT));
}

void EmbossedPicture(HDC dc, int x, int y, int cx, int cy, const std::vector<std::uint32_t>& argb)
{
    // Nothing is drawn for a non-positive size or a vector with fewer than cx*cy pixels.
    if (cx <= 0 || cy <= 0 || argb.size() < static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy))
        return;
    // A pixel is in the shape when its alpha is at least 0x80 and its weighted luminance, 30/59/11
    // per cent of red/green/blue, is below 0xC0. For example, 0xFF808080 gives 128 and is drawn,
    // while opaque white gives 255 and is not.
    auto inShape = [&](int px, int py) {
        const std::uint32_t p = argb[static_cast<std::size_t>(py * cx + px)];
        if ((p >> 24) < 0x80)
            return false;
        const std::uint32_t luminance = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        return luminance < 0xC0;  // light parts of a picture vanish, as on a classic disabled button
    };
    const COLORREF colours[2] = {::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW)};
    // The highlight pass comes first, one pixel down and right. The shadow pass then overdraws it
    // wherever the two overlap.
    for (int pass = 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? 1 : 0;
        for (int py = 0; py < cy; ++py)
            for (int px = 0; px < cx; ++px)
                if (inShape(px, py))
                    ::SetPixelV(dc, x + px + offset, y + py + offset, colours[pass]);
    }
}

} // namespace classic
