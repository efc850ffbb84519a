// The tab strip's drawing (off-screen, then copied to the window) and its two looks: the
// built-in classic one, and the visual style's spin-button images where a style is active.
#include "docking/CCustomTabCtrl.h"

#include "platform/controls/ClassicLook.h"

#include <algorithm>

namespace {

// Six 8 x 7 glyphs side by side, one byte per cell and row, leftmost pixel in the top bit; a
// 0 bit is a glyph pixel: first (bar and left triangle), previous, next, last, close, block.
constexpr unsigned char kGlyphBits[7][6] = {
    {0xBD, 0xFB, 0xDF, 0xBD, 0x3C, 0x00}, {0xB9, 0xF3, 0xCF, 0x9D, 0x99, 0x00},
    {0xB1, 0xE3, 0xC7, 0x8D, 0xC3, 0x00}, {0xA3, 0xC7, 0xE3, 0xC5, 0xE7, 0x00},
    {0xB1, 0xE3, 0xC7, 0x8D, 0xC3, 0x00}, {0xB9, 0xF3, 0xCF, 0x9D, 0x99, 0x00},
    {0xBD, 0xFB, 0xDF, 0xBD, 0x3C, 0x00},
};

// These are column indexes into kGlyphBits, as read by GlyphPixel.
constexpr int kCellFirst = 0;
constexpr int kCellPrev = 1;
constexpr int kCellNext = 2;
constexpr int kCellLast = 3;
constexpr int kCellClose = 4;

// The spin-button parts: 4 points left, 3 right.
constexpr int kPartLeft = 4;
constexpr int kPartRight = 3;

} // namespace

bool CCustomTabCtrl::GlyphPixel(int cell, int x, int y)
{
    // A cell, column or row outside the table counts as no pixel.
    if (cell < 0 || cell > 5 || x < 0 || x > 7 || y < 0 || y > 6)
        return false;
    // Column x tests bit 0x80 >> x, so column 2 tests 0x20. The pixel is drawn when that bit is
    // clear.
    return (kGlyphBits[y][cell] & (0x80 >> x)) == 0;
}

void CCustomTabCtrl::OnPaint()
{
    CPaintDC paint(this);
    const Band band = GetBand();
    // An empty band still goes through the paint DC, which validates the window, but nothing is
    // drawn.
    if (band.length <= 0 || band.thickness <= 0)
        return;
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    // The band is drawn once into an off-screen bitmap of band size, then copied to the screen.
    bitmap.CreateCompatibleBitmap(&paint, band.length, band.thickness);
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    PaintBand(memory, band);
    if (!(GetStyle() & TabStyleVertical)) {
        paint.BitBlt(0, 0, band.length, band.thickness, &memory, 0, 0, SRCCOPY);
    } else {
        // The band turned a quarter: its top-left corner goes to the window's bottom-left, its
        // top-right to the top-left.
        CRect client;
        GetClientRect(&client);
        // Band pixel (x, y) lands on client pixel (y, height - 1 - x). With height 200, band (0,
        // 0) goes to (0, 199).
        for (int x = 0; x < band.length; ++x) {
            for (int y = 0; y < band.thickness; ++y)
                paint.SetPixelV(y, client.Height() - 1 - x, memory.GetPixel(x, y));
        }
    }
    memory.SelectObject(oldBitmap);
}

void CCustomTabCtrl::PaintBand(CDC& dc, const Band& band)
{
    // Without a style, the glyph colours are reset to the button-text colour on every paint.
    if (!IsThemed())
        m_glyphColours.fill(::GetSysColor(COLOR_BTNTEXT));
    const int h = band.thickness;
    dc.FillSolidRect(0, 0, band.length, h, ::GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    auto visible = [&](const CCustomTabCtrlItem& item) {
        return item.m_shape != TabShapeHidden && item.m_rectTab.right >= 0 && item.m_rectTab.left <= band.length;
    };
    for (int i = 0; i < GetItemCount(); ++i) {
        const CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(i)];
        // Unselected tabs are painted first and the selected tab last, so the selected tab covers
        // its overlapping neighbours.
        if (i != m_selected && visible(item))
            PaintTab(dc, item, h);
    }
    if (const CCustomTabCtrlItem* selected = GetItem(m_selected); selected && visible(*selected))
        PaintTab(dc, *selected, h);

    const int area = ButtonAreaLength(band);
    if (area == 0)
        return;
    // The buttons lie over any tab that runs under them.
    const bool farEnd = (GetStyle() & TabStyleButtonsFarEnd) != 0;
    const int areaLeft = farEnd ? band.length - area : 0;
    dc.FillSolidRect(areaLeft, 0, area, h, ::GetSysColor(COLOR_BTNFACE));
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen* oldPen = dc.SelectObject(&shadow);
    // The shadow line runs along the edge that meets the content, the bottom row for a strip above
    // it, so it continues the tab edges across the button area.
    const int lineY = (GetStyle() & TabStyleTop) ? h - 1 : 0;
    dc.MoveTo(areaLeft, lineY);
    dc.LineTo(areaLeft + area, lineY);
    dc.SelectObject(oldPen);
    for (int b = 0; b < TabButtonCount; ++b) {
        if (m_buttons[static_cast<std::size_t>(b)] != ButtonHidden)
            PaintButton(dc, static_cast<TabButton>(b), band);
    }
}

void CCustomTabCtrl::PaintTab(CDC& dc, const CCustomTabCtrlItem& item, int h)
{
    (void)h;
    const bool marked = item.m_selected || item.m_highlighted;
    const auto& p = item.m_corners;
    HRGN region = ::CreatePolygonRgn(p.data(), static_cast<int>(p.size()), WINDING);
    if (region) {
        ::FillRgn(dc.GetSafeHdc(), region, ::GetSysColorBrush(marked ? COLOR_WINDOW : COLOR_BTNFACE));
        ::DeleteObject(region);
    }
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen* oldPen = dc.SelectObject(&shadow);
    // The outline is drawn a second time, one pixel to the left, to give a two-pixel line.
    auto doubled = [&](const POINT* from, int count) {
        POINT moved[6];
        for (int i = 0; i < count; ++i)
            moved[i] = POINT{from[i].x - 1, from[i].y};
        dc.Polyline(moved, count);
    };
    switch (item.m_shape) {
    case TabShapeSelectedSliver:
        // A selected sliver draws only the one segment from point 1 to point 2.
        dc.Polyline(&p[1], 2);
        break;
    case TabShapeSliver:
        dc.Polyline(&p[0], 3);
        doubled(&p[0], 3);
        break;
    default:
        // Left slant, narrow edge and right slant; the wide edge stays open to the content.
        dc.Polyline(p.data(), 6);
        // An unselected tab doubles its right slant, which sets it apart from the tab it lies
        // under.
        if (!item.m_selected)
            doubled(&p[3], 3);
        break;
    }
    dc.SelectObject(oldPen);
    if (item.m_shape == TabShapeSelectedSliver || item.m_shape == TabShapeSliver || item.m_label.IsEmpty())
        return;
    // The text area is inset by half the tab's height on each side, clear of the slants, and by 2
    // pixels top and bottom.
    const int half = item.m_rectTab.Height() / 2;
    CRect text(item.m_rectTab.left + half, item.m_rectTab.top + 2, item.m_rectTab.right - half,
               item.m_rectTab.bottom - 2);
    // The selected or highlighted tab uses the bold font that Measure sized the tabs with; others
    // use the regular font.
    CFont* oldFont = dc.SelectObject(marked ? &m_fontBold : &m_font);
    dc.SetTextColor(::GetSysColor(marked ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        format |= DT_RTLREADING;
    dc.DrawText(item.m_label, &text, format);
    dc.SelectObject(oldFont);
}

void CCustomTabCtrl::PaintButton(CDC& dc, TabButton button, const Band& band)
{
    const ButtonState state = m_buttons[button];
    const CRect hit = BandButtonRect(button, band);
    const int y = (GetStyle() & TabStyleTop) ? 1 : 2;
    // The face is one button side wide and thickness minus 3 tall. It starts at row 1 for a strip
    // above the content and at row 2 otherwise.
    const CRect r(hit.left, y, hit.left + band.button, y + band.thickness - 3);
    const bool pressed = state == ButtonPressed;
    if (IsThemed()) {
        // Image 0 is used for First and Prev; image 1 is used for Next, Last and Close.
        const int which = (button == TabButtonPrev || button == TabButtonFirst) ? 0 : 1;
        BITMAP info;
        ::GetObject(m_themeBitmaps[static_cast<std::size_t>(which)], sizeof info, &info);
        // Layout value 1 means the four state images sit side by side; otherwise they are stacked.
        // The image index is the state's value minus one, clamped to 0..3.
        const bool horizontal = m_themeLayouts[static_cast<std::size_t>(which)] == 1;
        const int iw = horizontal ? info.bmWidth / 4 : info.bmWidth;
        const int ih = horizontal ? info.bmHeight : info.bmHeight / 4;
        const int index = std::clamp(static_cast<int>(state) - 1, 0, 3);
        const int sx = horizontal ? index * iw : 0;
        const int sy = horizontal ? 0 : index * ih;
        const MARGINS& m = m_themeMargins[static_cast<std::size_t>(which)];
        CDC source;
        source.CreateCompatibleDC(&dc);
        HGDIOBJ old = ::SelectObject(source.GetSafeHdc(), m_themeBitmaps[static_cast<std::size_t>(which)]);
        // Nine pieces: the corners copied, the edges and the middle stretched.
        const int dx[4] = {r.left, r.left + m.cxLeftWidth, r.right - m.cxRightWidth, r.right};
        const int dy[4] = {r.top, r.top + m.cyTopHeight, r.bottom - m.cyBottomHeight, r.bottom};
        const int srcX[4] = {sx, sx + m.cxLeftWidth, sx + iw - m.cxRightWidth, sx + iw};
        const int srcY[4] = {sy, sy + m.cyTopHeight, sy + ih - m.cyBottomHeight, sy + ih};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const int w = dx[col + 1] - dx[col];
                const int hgt = dy[row + 1] - dy[row];
                const int sw = srcX[col + 1] - srcX[col];
                const int sh = srcY[row + 1] - srcY[row];
                if (w > 0 && hgt > 0 && sw > 0 && sh > 0)
                    ::StretchBlt(dc.GetSafeHdc(), dx[col], dy[row], w, hgt, source.GetSafeHdc(), srcX[col], srcY[row],
                                 sw, sh, SRCCOPY);
            }
        }
        ::SelectObject(source.GetSafeHdc(), old);
    } else if (button == TabButtonClose && !pressed) {
        // The close button is a plain framed face until it is pressed.
        classic::Fill(dc.GetSafeHdc(), r, ::GetSysColor(COLOR_BTNFACE));
        CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        CPen* oldPen = dc.SelectObject(&shadow);
        const POINT frame[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                                {r.left, r.bottom - 1}, {r.left, r.top}};
        dc.Polyline(frame, 5);
        dc.SelectObject(oldPen);
    } else {
        // Every classic button other than an unpressed close button is drawn as a push button.
        classic::PushButton(dc.GetSafeHdc(), r, pressed, false);
    }
    // Close uses the close cell, and so does any button not listed.
    int cell = kCellClose;
    switch (button) {
    case TabButtonFirst: cell = kCellFirst; break;
    case TabButtonPrev: cell = kCellPrev; break;
    case TabButtonNext: cell = kCellNext; break;
    case TabButtonLast: cell = kCellLast; break;
    default: break;
    }
    CRect glyph = r;
    // In the classic look a pressed glyph moves one pixel down and right, following the sunken
    // face.
    if (pressed && !IsThemed())
        glyph.OffsetRect(1, 1);
    // The state's value picks one of the four glyph colours, clamped to 1..4.
    PaintGlyph(dc, cell, glyph, m_glyphColours[static_cast<std::size_t>(std::clamp(static_cast<int>(state), 1, 4) - 1)]);
}

void CCustomTabCtrl::PaintGlyph(CDC& dc, int cell, const CRect& r, COLORREF colour)
{
    // The 8 x 7 glyph is centred: a 17 x 17 face puts it 4 pixels in from the left and 5 down from
    // the top.
    const int left = r.left + (r.Width() - 8) / 2;
    const int top = r.top + (r.Height() - 7) / 2;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (GlyphPixel(cell, x, y))
                dc.SetPixelV(left + x, top + y, colour);
        }
    }
}

// ---- the style look --------------------------------------------------------------------------

LRESULT CCustomTabCtrl::OnThemeChanged(WPARAM, LPARAM)
{
    // The look is taken again from the new style, then the strip repaints without erasing.
    TakeThemeLook();
    Invalidate(FALSE);
    return 0;
}

void CCustomTabCtrl::FreeTheme()
{
    for (HBITMAP& bitmap : m_themeBitmaps) {
        if (bitmap)
            ::DeleteObject(bitmap);
        // Handles are set to null, so a second call frees nothing twice.
        bitmap = nullptr;
    }
}

void CCustomTabCtrl::DropThemeLook()
{
    FreeTheme();
    m_theme.CloseThemeData();
    // The glyph colours go back to the button-text colour used by the built-in look.
    m_glyphColours.fill(::GetSysColor(COLOR_BTNTEXT));
}

// The style look is taken only when both spin parts are four-state image files that load from
// the style file, and the glyph colours can be had; anything less keeps the built-in look.
void CCustomTabCtrl::TakeThemeLook()
{
    // Dropping first means any failure below leaves the built-in look.
    DropThemeLook();
    if (!m_theme.OpenThemeData(m_hWnd, L"SPIN"))
        return;
    static constexpr int parts[2] = {kPartLeft, kPartRight};
    for (int i = 0; i < 2; ++i) {
        int type = -1;
        int images = 0;
        int layout = -1;
        std::string file;
        MARGINS margins;
        // Each spin part must be an image file with four images, a loadable file, an image layout
        // and sizing margins. Any missing piece drops the whole look.
        if (!m_theme.GetThemeEnumValue(parts[i], 0, TMT_BGTYPE, &type) || type != BT_IMAGEFILE ||
            !m_theme.GetThemeInt(parts[i], 0, TMT_IMAGECOUNT, &images) || images != 4 ||
            !m_theme.GetThemeFilename(parts[i], 0, TMT_IMAGEFILE, &file) || file.empty() ||
            !m_theme.GetThemeEnumValue(parts[i], 0, TMT_IMAGELAYOUT, &layout) ||
            !m_theme.GetThemeMargins(parts[i], 0, TMT_SIZINGMARGINS, &margins)) {
            DropThemeLook();
            return;
        }
        m_themeBitmaps[static_cast<std::size_t>(i)] = m_theme.LoadThemeBitmap(file);
        if (!m_themeBitmaps[static_cast<std::size_t>(i)]) {
            DropThemeLook();
            return;
        }
        m_themeLayouts[static_cast<std::size_t>(i)] = layout;
        m_themeMargins[static_cast<std::size_t>(i)] = margins;
    }
    int glyphType = GT_NONE;
    m_theme.GetThemeEnumValue(kPartLeft, 0, TMT_GLYPHTYPE, &glyphType);
    // With a font glyph, states 1 to 3 take the right part's glyph text colour, falling back to
    // button text. The fourth colour keeps the button-text colour set by DropThemeLook.
    if (glyphType == GT_FONTGLYPH) {
        for (int state = 1; state <= 3; ++state) {
            COLORREF colour = ::GetSysColor(COLOR_BTNTEXT);
            m_theme.GetThemeColor(kPartRight, state, TMT_GLYPHTEXTCOLOR, &colour);
            m_glyphColours[static_cast<std::size_t>(state - 1)] = colour;
        }
        return;
    }
    if (glyphType != GT_IMAGEGLYPH) {
        DropThemeLook();
        return;
    }
    // An image glyph: each state's colour is the first pixel of its image that is not the
    // transparent colour.
    std::string file;
    // Magenta is the transparent colour when the style gives none.
    COLORREF transparent = RGB(255, 0, 255);
    m_theme.GetThemeColor(kPartLeft, 0, TMT_TRANSPARENTCOLOR, &transparent);
    HBITMAP glyph = m_theme.GetThemeFilename(kPartLeft, 0, TMT_GLYPHIMAGEFILE, &file) ? m_theme.LoadThemeBitmap(file)
                                                                                     : nullptr;
    if (!glyph) {
        DropThemeLook();
        return;
    }
    BITMAP info;
    ::GetObject(glyph, sizeof info, &info);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, glyph);
    // The glyph image is cut into its four states using the left part's image layout.
    const bool horizontal = m_themeLayouts[0] == 1;
    const int iw = horizontal ? info.bmWidth / 4 : info.bmWidth;
    const int ih = horizontal ? info.bmHeight : info.bmHeight / 4;
    for (int state = 0; state < 4; ++state) {
        const int ox = horizontal ? state * iw : 0;
        const int oy = horizontal ? 0 : state * ih;
        COLORREF found = ::GetSysColor(COLOR_BTNTEXT);
        // A pixel equal to the button-text colour does not end the row scan. An image with no
        // opaque pixel leaves that state's colour as button text.
        for (int y = 0; y < ih && found == ::GetSysColor(COLOR_BTNTEXT); ++y) {
            for (int x = 0; x < iw; ++x) {
                const COLORREF c = ::GetPixel(dc, ox + x, oy + y);
                if (c != transparent && c != CLR_INVALID) {
                    found = c;
                    break;
                }
            }
        }
        m_glyphColours[static_cast<std::size_t>(state)] = found;
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(glyph);
}
