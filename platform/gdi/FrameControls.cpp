// DrawFrameControl: push buttons, check boxes, radio buttons, scroll arrows, caption and menu
// glyphs in the classic look, drawn from the fixed system colours.
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace {

void Fill(HDC hdc, const RECT& r, int sysColor)
{
    FillRect(hdc, &r, GetSysColorBrush(sysColor));
}

void SolidRect(HDC hdc, int l, int t, int r, int b, COLORREF color)
{
    // A brush is created and deleted on each call. The right and bottom edges are excluded, so (x,
    // y, x+1, y+3) is a 1x3 run.
    HBRUSH brush = CreateSolidBrush(color);
    const RECT rect{l, t, r, b};
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
}

// The classic 7x7 check mark with its top-left corner at (x, y).
void CheckMark(HDC hdc, int x, int y, COLORREF color)
{
    // Column i gets a three-pixel run starting tops[i] rows down. Rows 0 to 6 are used, so the
    // tick fills exactly 7x7, lowest at column 2.
    static const int tops[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i)
        SolidRect(hdc, x + i, y + tops[i], x + i + 1, y + tops[i] + 3, color);
}

// A filled triangle pointing `direction` (0 up, 1 down, 2 left, 3 right) centred in r.
void Arrow(HDC hdc, const RECT& r, int direction, COLORREF color)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    // For a 15x15 rect, size is 5. The up arrow's rows are 1, 3, 5, 7 and 9 pixels wide, centred
    // on cx, with the tip size/2 = 2 rows above cy.
    const int size = std::max(2, std::min(w, h) / 3);  // half the base
    const int cx = r.left + w / 2, cy = r.top + h / 2;
    for (int i = 0; i < size; ++i) {
        // Row (or column) i of the triangle, from the tip.
        switch (direction) {
        case 0: SolidRect(hdc, cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1, color); break;
        case 1: SolidRect(hdc, cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1, color); break;
        case 2: SolidRect(hdc, cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1, color); break;
        default: SolidRect(hdc, cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1, color); break;
        }
    }
}

void ButtonFace(HDC hdc, RECT r, UINT state)
{
    if (state & DFCS_FLAT) {
        DrawEdge(hdc, &r, (state & DFCS_PUSHED) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
        return;
    }
    // A checked push button is drawn sunken like a pushed one.
    if (state & (DFCS_PUSHED | DFCS_CHECKED))
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    else
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
}

void CheckBox(HDC hdc, const RECT& r, UINT state)
{
    const int size = std::min<LONG>(r.right - r.left, r.bottom - r.top);
    // The box is a square of the shorter side, flush left and centred vertically. A 13x20 rect
    // gives a 13x13 box 3 pixels below r.top.
    RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, r.top + (r.bottom - r.top - size) / 2 + size};
    if (state & DFCS_FLAT) {
        FrameRect(hdc, &box, GetSysColorBrush(COLOR_3DSHADOW));
        InflateRect(&box, -1, -1);
    } else {
        // BF_ADJUST moves box inside the edge, so the fill and the mark land within it.
        DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    }
    // A pushed or inactive box shows the face colour instead of the window colour.
    Fill(hdc, box, (state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_3DFACE : COLOR_WINDOW);
    if (state & DFCS_CHECKED) {
        // This centres the 7x7 mark in the interior. A 9-pixel interior gives an offset of (9 - 7)
        // / 2 = 1.
        const int x = box.left + (box.right - box.left - 7) / 2;
        const int y = box.top + (box.bottom - box.top - 7) / 2;
        CheckMark(hdc, x, y, GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
}

void Disc(HDC hdc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Ellipse(hdc, r.left, r.top, r.right + 1, r.bottom + 1);  // a null pen draws one pixel smaller
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
}

void RadioButton(HDC hdc, const RECT& r, UINT state)
{
    const int size = std::min<LONG>(r.right - r.left, r.bottom - r.top);
    RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, r.top + (r.bottom - r.top - size) / 2 + size};
    // Each ring: its upper-left half in one colour, then the lower-right half in the other.
    auto ring = [&](const RECT& b, int upper, int lower) {
        Disc(hdc, b, GetSysColor(upper));
        const int saved = SaveDC(hdc);
        const POINT half[3] = {{b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
        HRGN clip = CreatePolygonRgn(half, 3, ALTERNATE);
        POINT org{};
        GetViewportOrgEx(hdc, &org);
        OffsetRgn(clip, org.x, org.y);
        ExtSelectClipRgn(hdc, clip, RGN_AND);
        Disc(hdc, b, GetSysColor(lower));
        RestoreDC(hdc, saved);
        DeleteObject(clip);
    };
    ring(box, COLOR_3DSHADOW, COLOR_3DHILIGHT);
    // Each ring is one pixel wide: shadow and highlight outside, dark shadow and light inside,
    // then the face disc.
    RECT inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    ring(inner, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    RECT face{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
    Disc(hdc, face, GetSysColor((state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_3DFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED) {
        // A 13-pixel box gives an inset of 4 and a 5x5 dot.
        const int inset = std::max(2, size / 3);
        RECT dot{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
        Disc(hdc, dot, GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
}

void CaptionGlyph(HDC hdc, const RECT& r, UINT kind, COLORREF color)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The glyph is 8 pixels smaller than the shorter side, and at least 4. A 16x14 button gives a
    // 6-pixel glyph offset by (5, 4).
    const int size = std::max(4, std::min(w, h) - 8);
    const int x = r.left + (w - size) / 2, y = r.top + (h - size) / 2;
    switch (kind) {
    case DFCS_CAPTIONCLOSE:
        for (int i = 0; i < size; ++i) {
            // Row i puts a two-pixel run at x+i and another ending at x+size-i, so the two
            // diagonals cross in the middle.
            SolidRect(hdc, x + i, y + i, x + i + 2, y + i + 1, color);
            SolidRect(hdc, x + size - 1 - i - 1, y + i, x + size - i, y + i + 1, color);
        }
        break;
    case DFCS_CAPTIONMIN: SolidRect(hdc, x, y + size - 2, x + size - 2, y + size, color); break;
    case DFCS_CAPTIONMAX: {
        const RECT frame{x, y, x + size, y + size};
        HBRUSH brush = CreateSolidBrush(color);
        FrameRect(hdc, &frame, brush);
        DeleteObject(brush);
        // This thickens the frame's top edge into a two-pixel title bar.
        SolidRect(hdc, x, y + 1, x + size, y + 2, color);
        break;
    }
    default: {
        // Two overlapping windows, each 2/3 of size (size 6 gives 4). The front one is filled
        // first, so the back frame's lines beneath it are hidden.
        const int s = size * 2 / 3;
        HBRUSH brush = CreateSolidBrush(color);
        const RECT back{x + size - s, y, x + size, y + s};
        const RECT front{x, y + size - s, x + s, y + size};
        FrameRect(hdc, &back, brush);
        Fill(hdc, front, COLOR_3DFACE);
        FrameRect(hdc, &front, brush);
        DeleteObject(brush);
        break;
    }
    }
}

} // namespace

BOOL DrawFrameControl(HDC hdc, RECT* r, UINT type, UINT state)
{
    // A null rect draws nothing.
    if (!r)
        return FALSE;
    const COLORREF glyph = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    switch (type) {
    case DFC_BUTTON:
        if (state & DFCS_BUTTONPUSH)
            ButtonFace(hdc, *r, state);
        else if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK))
            RadioButton(hdc, *r, state);
        else
            CheckBox(hdc, *r, state);
        return TRUE;
    case DFC_SCROLL: {
        // CHECKED is cleared so a scroll button is sunken only when pushed.
        ButtonFace(hdc, *r, state & ~DFCS_CHECKED);
        RECT inner = *r;
        // The glyph moves one pixel down and right with the sunken face.
        if (state & DFCS_PUSHED)
            OffsetRect(&inner, 1, 1);
        const UINT kind = state & 0xFF;
        // Any kind other than up, left or right draws a down arrow.
        const int direction = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
        Arrow(hdc, inner, direction, glyph);
        return TRUE;
    }
    case DFC_CAPTION: {
        ButtonFace(hdc, *r, state);
        RECT inner = *r;
        if (state & DFCS_PUSHED)
            OffsetRect(&inner, 1, 1);
        CaptionGlyph(hdc, inner, state & 0xFF, glyph);
        return TRUE;
    }
    case DFC_MENU: {
        // Menu glyphs draw no background, only the mark. The bullet is a disc in the 4x4 square
        // around the centre, and any other kind is a right arrow.
        const UINT kind = state & 0xFF;
        const COLORREF c = GetSysColor(COLOR_MENUTEXT);
        if (kind == DFCS_MENUCHECK)
            CheckMark(hdc, r->left + (r->right - r->left - 7) / 2, r->top + (r->bottom - r->top - 7) / 2, c);
        else if (kind == DFCS_MENUBULLET)
            Disc(hdc, RECT{r->left + (r->right - r->left) / 2 - 2, r->top + (r->bottom - r->top) / 2 - 2,
                           r->left + (r->right - r->left) / 2 + 2, r->top + (r->bottom - r->top) / 2 + 2}, c);
        else
            Arrow(hdc, *r, 3, c);
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- DrawState: text and bitmaps drawn normal, embossed (disabled) or in one colour.

namespace {

void DrawStateText(HDC hdc, LPCSTR text, int count, int x, int y, int cx, int cy, bool prefix, COLORREF color)
{
    const COLORREF oldColor = SetTextColor(hdc, color);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    RECT r{x, y, x + std::max(cx, 1), y + std::max(cy, 1)};
    // A zero cx or cy means no size given: the rect stays at least 1x1, and DT_NOCLIP lets the
    // text run past it.
    const UINT format = DT_LEFT | DT_TOP | DT_SINGLELINE | (prefix ? 0 : DT_NOPREFIX) | ((cx && cy) ? 0 : DT_NOCLIP);
    DrawText(hdc, text, count, &r, format);
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldColor);
}

// Paints `color` wherever the bitmap is not white, through a monochrome mask.
void DrawBitmapMask(HDC hdc, HBITMAP bitmap, int x, int y, int cx, int cy, COLORREF color)
{
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    // In a colour-to-monochrome blit, pixels equal to the source's background colour become 1, so
    // white is what stays unpainted.
    SetBkColor(source, RGB(255, 255, 255));
    HDC mask = CreateCompatibleDC(hdc);
    HBITMAP maskBits = CreateBitmap(cx, cy, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(mask, maskBits);
    BitBlt(mask, 0, 0, cx, cy, source, 0, 0, SRCCOPY);  // white -> 1, the rest -> 0
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    // Black text and a white background expand mask bits 0 and 1 during the raster operation. The
    // caller's colours are restored afterwards.
    const COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
    // Where the mask is 0 (painted): the brush; where it is 1: the destination stays.
    BitBlt(hdc, x, y, cx, cy, mask, 0, 0, 0x00B8074A);  // PSDPxax
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBk);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
    // Each bitmap is deselected before its DC is deleted. The caller's bitmap is put back out of
    // the temporary DC and is not deleted.
    SelectObject(mask, oldMask);
    DeleteObject(maskBits);
    DeleteDC(mask);
    SelectObject(source, oldSource);
    DeleteDC(source);
}

} // namespace

BOOL DrawState(HDC hdc, HBRUSH brush, void*, LPARAM data, WPARAM length, int x, int y, int cx, int cy, UINT flags)
{
    // The low four bits select the kind of content and the next byte the state flags.
    const UINT type = flags & 0x000F;
    const UINT state = flags & 0x0FF0;
    if (type == DST_TEXT || type == DST_PREFIXTEXT) {
        const auto* text = reinterpret_cast<LPCSTR>(data);
        // A zero length means the text runs to its terminating zero.
        const int count = length ? static_cast<int>(length) : -1;
        const bool prefix = type == DST_PREFIXTEXT;
        if (state & DSS_DISABLED) {
            // The highlight copy is drawn one pixel down and right first, and the shadow over it,
            // so the highlight shows only along the lower-right edges.
            DrawStateText(hdc, text, count, x + 1, y + 1, cx, cy, prefix, GetSysColor(COLOR_3DHILIGHT));
            DrawStateText(hdc, text, count, x, y, cx, cy, prefix, GetSysColor(COLOR_3DSHADOW));
        } else {
            LOGBRUSH log;
            // DSS_MONO uses the colour of a brush that GetObject can describe, and otherwise the
            // DC's text colour.
            const COLORREF color = (state & DSS_MONO) && brush && GetObject(brush, sizeof(log), &log) ? log.lbColor
                                                                                                    : GetTextColor(hdc);
            DrawStateText(hdc, text, count, x, y, cx, cy, prefix, color);
        }
        return TRUE;
    }
    if (type != DST_BITMAP)
        return FALSE;
    auto bitmap = reinterpret_cast<HBITMAP>(data);
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof(bm), &bm))
        return FALSE;
    // A zero size takes the bitmap's own width or height.
    if (!cx) cx = bm.bmWidth;
    if (!cy) cy = bm.bmHeight;
    if (state & DSS_DISABLED) {
        DrawBitmapMask(hdc, bitmap, x + 1, y + 1, cx, cy, GetSysColor(COLOR_3DHILIGHT));
        DrawBitmapMask(hdc, bitmap, x, y, cx, cy, GetSysColor(COLOR_3DSHADOW));
        return TRUE;
    }
    if (state & DSS_MONO) {
        LOGBRUSH log;
        const COLORREF color = brush && GetObject(brush, sizeof(log), &log) ? log.lbColor : GetTextColor(hdc);
        DrawBitmapMask(hdc, bitmap, x, y, cx, cy, color);
        return TRUE;
    }
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(hdc, x, y, cx, cy, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    return TRUE;
}
