// Text output and measurement: TextOut, ExtTextOut, TabbedTextOut, DrawText and the extents.
// Text arrives as code page 936 bytes and is drawn through the glyph cache; measuring and drawing
// share the same advances, so a measured extent is exactly what gets drawn.
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GlyphBlend.h"
#include "platform/gdi/PaintCall.h"
#include "platform/gdi/VectorCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

using namespace gdi;

namespace {

// Returns the DC's font sized for its vertical scale. If no font object is set, the stock
// SYSTEM_FONT is put into the DC state first, so every text call has a font. The sized face is
// cached on the FontObject together with the scale it was made for, and it is rebuilt only when
// |ScaleY| changes. The returned shared_ptr keeps that face alive for the caller even if another
// thread rebuilds the cache meanwhile.
std::shared_ptr<SizedFont> DcFont(HDC__& dc)
{
    FontObject* font = dc.state.font.get();
    if (!font) {
        dc.state.fontHandle = GetStockObject(SYSTEM_FONT);
        dc.state.font = FindFont(dc.state.fontHandle);
        font = dc.state.font.get();
    }
    const double scale = std::fabs(dc.ScaleY());
    // A font object may be measured from several threads; its cached face is guarded.
    static std::mutex guard;
    std::lock_guard lock(guard);
    if (!font->resolved || font->resolvedScale != scale) {
        font->resolved = FontFor(font->log, scale);
        font->resolvedScale = scale;
    }
    return font->resolved;
}

// Divides by the absolute X scale and rounds; a scale of exactly 1 returns the value untouched.
// Example: scale 2 and 15 pixels give lround(7.5) = 8.
int ToLogicalX(const HDC__& dc, int pixels)
{
    const double s = std::fabs(dc.ScaleX());
    return s == 1.0 ? pixels : static_cast<int>(std::lround(pixels / s));
}

int ToLogicalY(const HDC__& dc, int pixels)
{
    const double s = std::fabs(dc.ScaleY());
    return s == 1.0 ? pixels : static_cast<int>(std::lround(pixels / s));
}

// The inverse direction: logical units times |ScaleX|, rounded. For example, 5 logical units at
// scale 1.5 give lround(7.5) = 8.
int ToDeviceX(const HDC__& dc, int logical)
{
    const double s = std::fabs(dc.ScaleX());
    return s == 1.0 ? logical : static_cast<int>(std::lround(logical * s));
}

// Width of characters in device pixels, with the DC's extra spacing.
int Measure(SizedFont& font, const TextChar* chars, size_t n, int extra)
{
    // Extra spacing follows every character, including the last. Three characters of advance 7
    // with extra 1 measure 24.
    int w = 0;
    for (size_t i = 0; i < n; ++i)
        w += font.Advance(chars[i].ch) + extra;
    return w;
}

// Blends one glyph's coverage in `color` at pen position (x, baseline), inside the painter's clip
// and the optional extra clip rectangle.
void BlendGlyph(Painter& painter, const Glyph& g, int x, int baseline, uint32_t color, const RECT* extraClip)
{
    gdi::BlendGlyph(painter.surface(), painter.clip(), painter.mono(), g, x, baseline, color, extraClip);
}

// Per-run drawing settings passed to DrawRun and on to VectorRun.
struct RunStyle {
    uint32_t color = 0;
    const RECT* clip = nullptr;   // surface rectangle, or null
    int extra = 0;                // device pixels between characters
    // Indexed by the character's position in the run, so it needs an entry for every character
    // drawn. When it is set, `extra` is not used.
    const std::vector<int>* advances = nullptr;  // device advance per character, overriding the font
};

// The characters of a run as text on a vector page, each at the pen position the screen gives it.
void VectorRun(Painter& painter, SizedFont& font, const TextChar* chars, size_t n, int x, int baseline,
               const RunStyle& style)
{
    // Sized once and never grown here, so the &sources[i] pointers stored in `placed` stay valid
    // until Text is called.
    std::vector<GlyphSource> sources(n);
    std::vector<PlacedGlyph> placed;
    placed.reserve(n);
    int pen = x;
    for (size_t i = 0; i < n; ++i) {
        const Glyph& g = font.GlyphFor(chars[i].ch);
        // Characters below 0x20, such as tabs, move the pen but put nothing on the page.
        if (chars[i].ch >= 0x20) {
            PlacedGlyph p;
            p.ch = chars[i].ch;
            p.x = pen;
            // An outline source from the font is used when there is one; the cached glyph picture
            // is the fallback.
            if (font.SourceFor(chars[i].ch, sources[i]))
                p.source = &sources[i];
            else
                p.picture = &g;
            placed.push_back(p);
        }
        pen += style.advances ? (*style.advances)[i] : g.advance + style.extra;
    }
    painter.vector()->Text(painter.clip(), style.clip, placed, baseline, style.color);
}

// Draws characters with the pen starting at x on the given baseline; returns the width drawn.
int DrawRun(Painter& painter, SizedFont& font, const LOGFONT& log, const TextChar* chars, size_t n, int x,
            int baseline, const RunStyle& style)
{
    int pen = x;
    // With a vector canvas the glyphs go to the page through VectorRun, and the loop below only
    // moves the pen to find the run's width. Without one, each visible glyph is blended into the
    // surface.
    if (painter.vector())
        VectorRun(painter, font, chars, n, x, baseline, style);
    for (size_t i = 0; i < n; ++i) {
        const Glyph& g = font.GlyphFor(chars[i].ch);
        if (chars[i].ch >= 0x20 && !painter.vector())
            BlendGlyph(painter, g, pen, baseline, style.color, style.clip);
        pen += style.advances ? (*style.advances)[i] : g.advance + style.extra;
    }
    const FontMetrics& m = font.Metrics();
    // Underline and strikeout are solid bars from x to the final pen position, clipped to the
    // run's clip rectangle. The ink's colour is overwritten because style.color is already a
    // device pixel.
    auto line = [&](int top, int thickness) {
        Ink ink = painter.SolidInk(0, R2_COPYPEN);
        ink.color = style.color;
        RECT r{x, top, pen, top + thickness};
        if (style.clip) {
            r.left = std::max(r.left, style.clip->left);
            r.right = std::min(r.right, style.clip->right);
            r.top = std::max(r.top, style.clip->top);
            r.bottom = std::min(r.bottom, style.clip->bottom);
        }
        painter.FillRect(r, ink);
    };
    if (log.lfUnderline)
        line(baseline + m.underlinePosition, m.underlineThickness);
    if (log.lfStrikeOut)
        line(baseline - m.strikeoutPosition, m.underlineThickness);
    return pen - x;
}

// Draws turned text (escapement) from the reference point; returns the advance along the baseline.
void DrawRotated(Painter& painter, SizedFont& font, const TextChar* chars, size_t n, double x, double y,
                 double radians, uint32_t color)
{
    // Each glyph comes from RotatedGlyph already turned, with its advance split into x and y
    // parts. No background, underline or clip rectangle is applied on this path, only the
    // painter's clip.
    const FontMetrics& m = font.Metrics();
    // The reference point is the cell's top-left corner: move to the baseline along the turned vertical.
    double px = x + std::sin(radians) * m.ascent;
    double py = y + std::cos(radians) * m.ascent;
    for (size_t i = 0; i < n; ++i) {
        double ax = 0, ay = 0;
        const Glyph g = font.RotatedGlyph(chars[i].ch, radians, ax, ay);
        const int gx = static_cast<int>(std::lround(px)), gy = static_cast<int>(std::lround(py));
        if (VectorCanvas* vector = painter.vector())
            vector->GlyphMask(painter.clip(), g, gx, gy, color);
        else
            BlendGlyph(painter, g, gx, gy, color, nullptr);
        px += ax;
        // ay is subtracted because surface y grows downward.
        py -= ay;
    }
}

// Where a run of text goes on the surface: device advances (from `dx`, when given), its width,
// and its left end and baseline for the DC's alignment, from the reference point.
struct RunLayout {
    // One device advance per character, filled only when dx was given.
    std::vector<int> advances;
    int extra = 0;
    int width = 0;
    int left = 0;
    int baseline = 0;
};

// The opaque background behind a run of text: its cell, within the clip rectangle when there is one,
// in the DC's background colour.
void FillTextBackground(const HDC__& dc, Painter& painter, RECT cell, const RECT* clip)
{
    if (clip) {
        cell.left = std::max(cell.left, clip->left);
        cell.right = std::min(cell.right, clip->right);
        cell.top = std::max(cell.top, clip->top);
        cell.bottom = std::min(cell.bottom, clip->bottom);
    }
    painter.FillRect(cell, painter.SolidInk(dc.state.bkColor, R2_COPYPEN));
}

// Finds the advances, width, left end and baseline of a run. Device advances come from dx when
// given; otherwise the width is the font measure plus textCharExtra.
RunLayout LayOut(const HDC__& dc, SizedFont& font, const std::vector<TextChar>& chars, POINT ref, const INT* dx)
{
    RunLayout run;
    const FontMetrics& m = font.Metrics();
    const UINT align = dc.state.textAlign;
    run.extra = ToDeviceX(dc, dc.state.textCharExtra);
    // dx holds one entry per byte, so a double-byte character's advance is the sum of its two
    // entries. Example: dx {8, 8, 6} over one double-byte and one single-byte character gives
    // logical advances 16 and 6, each then scaled to device.
    if (dx) {
        size_t byte = 0;
        for (const auto& c : chars) {
            int sum = 0;
            for (int k = 0; k < c.bytes; ++k)
                sum += dx[byte + static_cast<size_t>(k)];
            byte += static_cast<size_t>(c.bytes);
            run.advances.push_back(ToDeviceX(dc, sum));
        }
        for (int a : run.advances) run.width += a;
    } else {
        run.width = Measure(font, chars.data(), chars.size(), run.extra);
    }
    run.left = ref.x;
    // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit, so the
    // whole mask is compared first. Example: width 40 at ref.x 100 starts at 80 when centred and
    // at 60 when right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        run.left -= run.width / 2;
    else if (align & TA_RIGHT)
        run.left -= run.width;
    // With top alignment ref.y is the top of the character cell, so the baseline sits ascent below
    // it.
    run.baseline = ref.y + m.ascent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        run.baseline = ref.y;
    else if (align & TA_BOTTOM)
        run.baseline = ref.y - m.descent;
    return run;
}

// Text with its characters and the current alignment, drawn at a logical point.
BOOL OutputText(HDC hdc, int x, int y, UINT options, const RECT* rect, std::string_view bytes, const INT* dx)
{
    HDC__* dcp = FindDc(hdc);
    if (!dcp)
        return FALSE;
    auto font = DcFont(*dcp);
    if (!font)
        return FALSE;
    // The text is decoded and the font resolved before PaintCall, so failures return FALSE without
    // touching the surface.
    const std::vector<TextChar> chars = DecodeGbk(bytes);
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        const FontMetrics& m = font->Metrics();
        const LOGFONT& log = dc.state.font->log;
        const UINT align = dc.state.textAlign;
        const bool updateCp = (align & TA_UPDATECP) != 0;
        // With TA_UPDATECP the x and y arguments are ignored, and the current position is the
        // reference point.
        const POINT ref = updateCp ? SurfacePoint(dc, dc.state.current.x, dc.state.current.y) : SurfacePoint(dc, x, y);
        RECT clipRect{};
        if (rect) {
            const POINT a = SurfacePoint(dc, rect->left, rect->top), b = SurfacePoint(dc, rect->right, rect->bottom);
            // The corners are normalised after mapping because a map mode can flip an axis,
            // leaving left greater than right on the surface.
            clipRect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            // This fill covers the whole rectangle, so the per-run background below is skipped
            // even in OPAQUE mode.
            if (options & ETO_OPAQUE)
                painter.FillRect(clipRect, painter.SolidInk(dc.state.bkColor, R2_COPYPEN));
        }
        const uint32_t color = painter.DevicePixel(dc.state.textColor);
        // lfEscapement is in tenths of a degree. Turned text returns here, so it never moves the
        // current position.
        if (log.lfEscapement != 0) {
            DrawRotated(painter, *font, chars.data(), chars.size(), ref.x, ref.y, log.lfEscapement * M_PI / 1800.0,
                        color);
            return;
        }
        const RunLayout run = LayOut(dc, *font, chars, ref, dx);
        const int width = run.width, left = run.left, baseline = run.baseline;
        // Glyphs are cut to the rectangle only when ETO_CLIPPED is given with it; otherwise text
        // may draw outside it.
        const RECT* clip = rect && (options & ETO_CLIPPED) ? &clipRect : nullptr;
        if (dc.state.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
            FillTextBackground(dc, painter, RECT{left, baseline - m.ascent, left + width, baseline + m.descent}, clip);
        RunStyle style;
        style.color = color;
        style.clip = clip;
        style.extra = run.extra;
        style.advances = dx ? &run.advances : nullptr;
        DrawRun(painter, *font, log, chars.data(), chars.size(), left, baseline, style);
        // The current position moves by the logical width: right for left-aligned text, left for
        // right-aligned text, and not at all for centred text.
        if (updateCp) {
            const int logicalWidth = ToLogicalX(dc, width);
            if ((align & TA_CENTER) != TA_CENTER)
                dc.state.current.x += (align & TA_RIGHT) ? -logicalWidth : logicalWidth;
        }
    });
}

} // namespace

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* r, LPCSTR text, UINT count, const INT* dx)
{
    // A null text pointer is passed on as an empty string, whatever `count` says.
    return OutputText(hdc, x, y, options, r, TextBytes(text, text ? static_cast<int>(count) : 0), dx);
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count)
{
    return OutputText(hdc, x, y, 0, nullptr, TextBytes(text, count), nullptr);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, SIZE* out)
{
    HDC__* dc = FindDc(hdc);
    // A null text pointer is accepted only with a count of 0.
    if (!dc || !out || count < 0 || (!text && count > 0))
        return FALSE;
    auto font = DcFont(*dc);
    if (!font)
        return FALSE;
    const auto chars = DecodeGbk(TextBytes(text, count));
    // Uses the same advances and extra as DrawRun without dx, so the reported width is exactly the
    // drawn width. The height is the full font height.
    const int w = Measure(*font, chars.data(), chars.size(), ToDeviceX(*dc, dc->state.textCharExtra));
    out->cx = ToLogicalX(*dc, w);
    out->cy = ToLogicalY(*dc, font->Metrics().height);
    return TRUE;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* out)
{
    return GetTextExtentPoint32(hdc, text, count, out);
}

BOOL GetTextExtentExPoint(HDC hdc, LPCSTR text, int count, int maxExtent, INT* fit, INT* dx, SIZE* out)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || count < 0 || (!text && count > 0))
        return FALSE;
    auto font = DcFont(*dc);
    if (!font)
        return FALSE;
    const auto chars = DecodeGbk(TextBytes(text, count));
    const int extra = ToDeviceX(*dc, dc->state.textCharExtra);
    int w = 0, bytes = 0, fitted = 0;
    bool stillFits = true;
    // Widths accumulate in device pixels and are converted to logical units at each step, so
    // rounding does not add up across characters.
    for (const auto& c : chars) {
        w += font->Advance(c.ch) + extra;
        const int logical = ToLogicalX(*dc, w);
        // Partial extents are given per byte; both bytes of a double-byte character get its end.
        for (int k = 0; k < c.bytes; ++k) {
            if (dx)
                dx[bytes + k] = logical;
        }
        bytes += c.bytes;
        // `fitted` counts bytes, not characters, and stops at the first character that overflows.
        // Example: "a中" with advances 6 and 12 and maxExtent 10 gives dx {6, 18, 18} and fit 1. dx
        // must hold `count` entries.
        if (stillFits && logical <= maxExtent)
            fitted = bytes;
        else
            stillFits = false;
    }
    if (fit)
        *fit = fitted;
    if (out)
        *out = SIZE{ToLogicalX(*dc, w), ToLogicalY(*dc, font->Metrics().height)};
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || !out)
        return FALSE;
    auto font = DcFont(*dc);
    if (!font)
        return FALSE;
    const FontMetrics& m = font->Metrics();
    const LOGFONT& log = dc->state.font->log;
    TEXTMETRIC tm;
    tm.tmHeight = ToLogicalY(*dc, m.height);
    tm.tmAscent = ToLogicalY(*dc, m.ascent);
    tm.tmDescent = ToLogicalY(*dc, m.descent);
    tm.tmInternalLeading = ToLogicalY(*dc, m.internalLeading);
    tm.tmExternalLeading = ToLogicalY(*dc, m.externalLeading);
    tm.tmAveCharWidth = ToLogicalX(*dc, m.aveCharWidth);
    tm.tmMaxCharWidth = ToLogicalX(*dc, m.maxCharWidth);
    // An lfWeight of 0 is reported as FW_NORMAL.
    tm.tmWeight = log.lfWeight ? log.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = log.lfItalic ? 1 : 0;
    tm.tmUnderlined = log.lfUnderline ? 1 : 0;
    tm.tmStruckOut = log.lfStrikeOut ? 1 : 0;
    // The family comes from the LOGFONT's high nibble. TMPF_FIXED_PITCH is set when the font is
    // not fixed-pitch.
    tm.tmPitchAndFamily = static_cast<BYTE>((log.lfPitchAndFamily & 0xF0) | TMPF_TRUETYPE | TMPF_VECTOR |
                                            (m.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = log.lfCharSet;
    *out = tm;
    return TRUE;
}

int GetTextFace(HDC hdc, int size, LPSTR out)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || !dc->state.font)
        return 0;
    const char* face = dc->state.font->log.lfFaceName;
    // strnlen bounds a face name that has no terminator to LF_FACESIZE.
    const int length = static_cast<int>(strnlen(face, LF_FACESIZE));
    // Without a buffer the answer is the room needed, terminator included. With a buffer the
    // answer is the number of bytes copied, terminator excluded. Example: a 4-byte name with size
    // 3 copies 2 bytes and returns 2.
    if (!out)
        return length + 1;
    if (size <= 0)
        return 0;
    const int n = std::min(length, size - 1);
    std::memcpy(out, face, static_cast<size_t>(n));
    out[n] = 0;
    return n;
}

BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, INT* widths)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || !widths || last < first)
        return FALSE;
    auto font = DcFont(*dc);
    if (!font)
        return FALSE;
    // widths must hold last - first + 1 entries.
    for (UINT c = first; c <= last; ++c) {
        char32_t ch = c;
        // Codes above 0xFF are read as a double-byte pair, high byte first. A lone byte from 0x80
        // to 0xFF, or a pair that decodes to nothing, is measured as '?'.
        if (c > 0xFF) {
            const char pair[2] = {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
            const auto decoded = DecodeGbk(std::string_view(pair, 2));
            ch = decoded.empty() ? U'?' : decoded[0].ch;
        } else if (c >= 0x80) {
            ch = U'?';
        }
        widths[c - first] = ToLogicalX(*dc, font->Advance(ch));
    }
    return TRUE;
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, INT* widths)
{
    return GetCharWidth32(hdc, first, last, widths);
}

// ---------------------------------------------------------------------------------------------
// Tabs

namespace {

// The next tab stop after `pos` (device pixels from `origin`): explicit stops, repeating the last
// distance (or eight average characters when none is given).
int NextTab(int pos, int origin, int tabCount, const INT* tabs, int defaultTab)
{
    // Positions are relative to the tab origin. With no explicit stops, a stop falls every
    // defaultTab pixels. Example: defaultTab 48 and rel 50 give origin + 96.
    const int rel = pos - origin;
    if (tabCount <= 0 || !tabs)
        return origin + (rel / defaultTab + 1) * defaultTab;
    if (tabCount == 1) {
        // A single stop repeats every |tabs[0]|, so a negative value counts by its magnitude.
        // Example: a step of 32 and rel 50 give origin + 64.
        const int step = std::max(1, std::abs(tabs[0]));
        return origin + (rel / step + 1) * step;
    }
    for (int i = 0; i < tabCount; ++i)
        if (std::abs(tabs[i]) > rel)
            return origin + std::abs(tabs[i]);
    // Beyond the last explicit stop, stops repeat at the distance between the last two. Example:
    // tabs {40, 100} and rel 120 give step 60, and the stop moves from 100 to 160.
    const int step = std::max(1, std::abs(tabs[tabCount - 1]) - std::abs(tabs[tabCount - 2]));
    int stop = std::abs(tabs[tabCount - 1]);
    while (stop <= rel)
        stop += step;
    return origin + stop;
}

// Splits the text at tabs. Each piece is measured and, when `draw` is set, output with TextOut at
// the running pen position; each tab then moves the pen to the next stop. Positions are kept in
// device pixels and converted back for TextOut and the result.
LONG TabbedRun(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs, int tabOrigin, bool draw)
{
    HDC__* dcp = FindDc(hdc);
    if (!dcp || (!text && count > 0))
        return 0;
    auto font = DcFont(*dcp);
    if (!font)
        return 0;
    const auto chars = DecodeGbk(TextBytes(text, count));
    std::vector<INT> deviceTabs;
    for (int i = 0; tabs && i < tabCount; ++i)
        deviceTabs.push_back(ToDeviceX(*dcp, tabs[i]));
    // The default stop distance is eight average character widths, never less than 1 pixel.
    const int defaultTab = std::max(1, 8 * font->Metrics().aveCharWidth);
    const int origin = ToDeviceX(*dcp, tabOrigin);
    int pos = ToDeviceX(*dcp, x);
    const int start = pos;
    size_t first = 0;
    auto flush = [&](size_t end) {
        if (end <= first)
            return;
        // Pieces are measured without textCharExtra.
        const int w = Measure(*font, chars.data() + first, end - first, 0);
        if (draw) {
            std::string piece;
            size_t byte = 0;
            // The decoded characters know their byte lengths, so the piece's offset and length in
            // the original bytes are summed from them.
            for (size_t i = 0; i < first; ++i) byte += static_cast<size_t>(chars[i].bytes);
            size_t length = 0;
            for (size_t i = first; i < end; ++i) length += static_cast<size_t>(chars[i].bytes);
            // TA_UPDATECP is cleared around each TextOut so the piece lands at `pos` rather than
            // at the current position; the old alignment is then restored.
            const UINT align = GetTextAlign(hdc);
            SetTextAlign(hdc, align & ~TA_UPDATECP);
            TextOut(hdc, ToLogicalX(*dcp, pos), y, text + byte, static_cast<int>(length));
            SetTextAlign(hdc, align);
        }
        pos += w;
    };
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].ch != U'\t')
            continue;
        flush(i);
        // The tab character itself is never drawn; only the pen jumps.
        pos = NextTab(pos, origin, static_cast<int>(deviceTabs.size()), deviceTabs.data(), defaultTab);
        first = i + 1;
    }
    flush(chars.size());
    const int w = ToLogicalX(*dcp, pos - start);
    const int h = ToLogicalY(*dcp, font->Metrics().height);
    // The height goes in the high word and the width in the low 16 bits. Example: width 300 and
    // height 16 give 0x0010012C.
    return static_cast<LONG>((static_cast<DWORD>(h) << 16) | (static_cast<DWORD>(w) & 0xFFFF));
}

} // namespace

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs, int tabOrigin)
{
    return TabbedRun(hdc, x, y, text, count, tabCount, tabs, tabOrigin, true);
}

DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int count, int tabCount, const INT* tabs)
{
    return static_cast<DWORD>(TabbedRun(hdc, 0, 0, text, count, tabCount, tabs, 0, false));
}

// ---------------------------------------------------------------------------------------------
// DrawText

namespace {

struct LayoutChar {
    char32_t ch = 0;
    // Set when the character should be drawn with a prefix underline.
    bool underline = false;  // the character after a prefix '&'
};

struct Line {
    std::vector<LayoutChar> chars;
    int width = 0;
};

// These ranges count as CJK for wrapping: a line may break before or after any character in them.
bool IsCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that must not start a line (so a break before it moves back one character).
bool NoLineStart(char32_t c)
{
    static const std::u32string closing = U"，。、；：？！）】》」』”’．,.;:?!)]}%";
    return closing.find(c) != std::u32string::npos;
}

// Measures and breaks DrawText lines with one sized font and the DrawText format flags. It holds a
// reference to the font, which must outlive it.
class TextLayout {
public:
    TextLayout(SizedFont& font, UINT format, int charsPerTab)
        : m_font(font), m_format(format), m_charsPerTab(charsPerTab)
    {
    }

    // Tab widths depend on the position within the span starting at `from`, so the same characters
    // can measure differently in different spans.
    int Width(const std::vector<LayoutChar>& chars, size_t from, size_t to)
    {
        int w = 0;
        for (size_t i = from; i < to; ++i)
            w += CharWidth(chars, i, w);
        return w;
    }

    int CharWidth(const std::vector<LayoutChar>& chars, size_t i, int pos)
    {
        // A tab under DT_EXPANDTABS reaches the next multiple of charsPerTab average widths.
        // Example: step 48 at pos 50 gives a width of 46.
        if (chars[i].ch == U'\t' && (m_format & DT_EXPANDTABS)) {
            const int step = std::max(1, m_charsPerTab * m_font.Metrics().aveCharWidth);
            return (pos / step + 1) * step - pos;
        }
        return m_font.Advance(chars[i].ch);
    }

    // Splits one paragraph at break opportunities so that each line fits `limit`.
    void Wrap(const std::vector<LayoutChar>& para, int limit, std::vector<Line>& out)
    {
        // Each pass builds one line from `start` by adding character widths until the limit would
        // be passed, while remembering the last break opportunity. Example with 10-pixel
        // characters and limit 50: "abc def" gives "abc" (the space is trimmed), then "def".
        size_t start = 0;
        while (true) {
            // Spaces at the start of a wrapped line are dropped.
            if (!out.empty() && start > 0)
                while (start < para.size() && para[start].ch == U' ')
                    ++start;
            // An empty paragraph still gives one empty line, so blank lines keep their height.
            if (start >= para.size()) {
                if (start == 0)
                    out.push_back(Line{});
                return;
            }
            size_t breakAt = 0;  // end of the line (exclusive)
            int w = 0;
            size_t i = start;
            size_t lastBreak = 0;
            for (; i < para.size(); ++i) {
                const int cw = CharWidth(para, i, w);
                // The first character is always taken, even if it is wider than the limit, so each
                // pass moves forward.
                if (w + cw > limit && i > start) {
                    if (para[i].ch == U' ') {
                        lastBreak = i;  // the overflowing space itself is a fine place to break
                    }
                    break;
                }
                w += cw;
                // Opportunities: after a space, and before or after a CJK character.
                if (para[i].ch == U' ')
                    lastBreak = i + 1;
                // A closing mark is kept with the character before it. In "中。", for example, no
                // break is offered before the full stop.
                if (i + 1 < para.size() && (IsCjk(para[i].ch) || IsCjk(para[i + 1].ch)) && para[i].ch != U' ' &&
                    !NoLineStart(para[i + 1].ch))
                    lastBreak = i + 1;
            }
            if (i >= para.size()) {
                breakAt = para.size();
            } else if (lastBreak > start) {
                breakAt = lastBreak;
            } else if (m_format & DT_EDITCONTROL) {
                breakAt = std::max(start + 1, i);
            } else {
                // A word longer than the line stays whole; it ends at the next opportunity.
                size_t j = i;
                while (j < para.size() && para[j].ch != U' ' && !IsCjk(para[j].ch))
                    ++j;
                breakAt = std::max(j, start + 1);
            }
            Line line;
            line.chars.assign(para.begin() + static_cast<std::ptrdiff_t>(start),
                              para.begin() + static_cast<std::ptrdiff_t>(breakAt));
            // Trailing spaces are trimmed, and the width is measured again from the line start, so
            // tab widths match the line as drawn.
            while (!line.chars.empty() && line.chars.back().ch == U' ')
                line.chars.pop_back();
            line.width = Width(line.chars, 0, line.chars.size());
            out.push_back(std::move(line));
            start = breakAt;
            if (start >= para.size())
                return;
        }
    }

    // Cuts the line to fit `limit` with "..." at the end (or at a word end for word ellipsis).
    void Ellipsize(Line& line, int limit, bool atWord)
    {
        // Characters are dropped from the end until the kept width plus three dots fits. Example:
        // 10-pixel characters, 4-pixel dots and limit 60 keep 4 characters (40 + 12). If nothing
        // fits, the line becomes just the dots.
        if (line.width <= limit)
            return;
        const int dots = 3 * m_font.Advance(U'.');
        size_t keep = line.chars.size();
        while (keep > 0 && Width(line.chars, 0, keep) + dots > limit)
            --keep;
        // Word ellipsis backs up to just after a space or CJK character, but only if one exists;
        // otherwise the character cut stands.
        if (atWord) {
            size_t k = keep;
            while (k > 0 && line.chars[k - 1].ch != U' ' && !IsCjk(line.chars[k - 1].ch))
                --k;
            if (k > 0)
                keep = k;
        }
        line.chars.resize(keep);
        while (!line.chars.empty() && line.chars.back().ch == U' ')
            line.chars.pop_back();
        for (int i = 0; i < 3; ++i)
            line.chars.push_back(LayoutChar{U'.', false});
        line.width = Width(line.chars, 0, line.chars.size());
    }

    // "...\name": keeps the last path component and as much of the front as fits.
    void EllipsizePath(Line& line, int limit)
    {
        if (line.width <= limit)
            return;
        // Without a path separator, this falls back to a plain end ellipsis.
        size_t slash = line.chars.size();
        while (slash > 0 && line.chars[slash - 1].ch != U'\\' && line.chars[slash - 1].ch != U'/')
            --slash;
        if (slash == 0) {
            Ellipsize(line, limit, false);
            return;
        }
        // The tail keeps the separator itself. For "C:\dir\file.txt" it is "\file.txt", and the
        // front shrinks until front + dots + tail fits, possibly to nothing.
        const std::vector<LayoutChar> tail(line.chars.begin() + static_cast<std::ptrdiff_t>(slash - 1), line.chars.end());
        const int tailWidth = Width(tail, 0, tail.size());
        const int dots = 3 * m_font.Advance(U'.');
        size_t keep = slash - 1;
        while (keep > 0 && Width(line.chars, 0, keep) + dots + tailWidth > limit)
            --keep;
        std::vector<LayoutChar> out(line.chars.begin(), line.chars.begin() + static_cast<std::ptrdiff_t>(keep));
        for (int i = 0; i < 3; ++i)
            out.push_back(LayoutChar{U'.', false});
        out.insert(out.end(), tail.begin(), tail.end());
        line.chars = std::move(out);
        line.width = Width(line.chars, 0, line.chars.size());
    }

private:
    SizedFont& m_font;
    UINT m_format;
    int m_charsPerTab;
};

} // namespace

// Splits the text into paragraphs, resolves prefix marks, then wraps and ellipsizes lines in
// device pixels. It then either reports the size (DT_CALCRECT) or paints each line aligned in the
// rectangle. The result is the text height in logical units.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* r, UINT format)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || !r || (!text && count != 0))
        return 0;
    auto font = DcFont(*dc);
    if (!font)
        return 0;
    const FontMetrics& m = font->Metrics();
    // With DT_TABSTOP, bits 8..15 give the characters per tab instead of flags.
    const int charsPerTab = (format & DT_TABSTOP) ? std::max(1u, (format >> 8) & 0xFF) : 8;
    // The tab count is cleared from `format` so those bits are not read as flags later.
    if (format & DT_TABSTOP)
        format &= ~0xFF00u;
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool prefix = !(format & DT_NOPREFIX);

    // Characters with the prefix marks resolved, split into paragraphs at line ends.
    std::vector<std::vector<LayoutChar>> paragraphs(1);
    const auto decoded = DecodeGbk(TextBytes(text, count));
    for (size_t i = 0; i < decoded.size(); ++i) {
        const char32_t c = decoded[i].ch;
        if (c == U'\r' || c == U'\n') {
            // A single line drops CR and LF outright; no space takes their place.
            if (single)
                continue;
            // A CR LF pair makes one break, not two.
            if (c == U'\r' && i + 1 < decoded.size() && decoded[i + 1].ch == U'\n')
                ++i;
            paragraphs.emplace_back();
            continue;
        }
        // "&x" keeps x and underlines it, "&&" gives one plain '&', and a trailing lone '&' is
        // dropped. DT_HIDEPREFIX keeps the character but not the underline.
        if (prefix && c == U'&') {
            if (i + 1 < decoded.size()) {
                ++i;
                const bool underline = decoded[i].ch != U'&' && !(format & DT_HIDEPREFIX);
                paragraphs.back().push_back(LayoutChar{decoded[i].ch, underline});
            }
            continue;
        }
        paragraphs.back().push_back(LayoutChar{c, false});
    }

    const RECT device = dc->ToSurfaceRect(*r);
    const int limit = device.right - device.left;
    TextLayout layout(*font, format, charsPerTab);
    std::vector<Line> lines;
    for (const auto& para : paragraphs) {
        if ((format & DT_WORDBREAK) && !single) {
            // The limit is at least 1, so an empty or inverted rectangle still wraps at one
            // character per line.
            layout.Wrap(para, std::max(1, limit), lines);
        } else {
            Line line;
            line.chars = para;
            line.width = layout.Width(para, 0, para.size());
            lines.push_back(std::move(line));
        }
    }
    for (auto& line : lines) {
        // DT_PATH_ELLIPSIS takes precedence; word ellipsis applies only when DT_END_ELLIPSIS is
        // not also set.
        if (format & DT_PATH_ELLIPSIS)
            layout.EllipsizePath(line, limit);
        else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
            layout.Ellipsize(line, limit, (format & DT_WORD_ELLIPSIS) != 0 && !(format & DT_END_ELLIPSIS));
    }
    const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const auto& line : lines)
        widest = std::max(widest, line.width);

    if (format & DT_CALCRECT) {
        // Only measures: the rectangle takes the text's size (the width of the widest line).
        const int logicalWidth = ToLogicalX(*dc, widest);
        const int logicalHeight = ToLogicalY(*dc, textHeight);
        // With DT_WORDBREAK the width is always set from the left edge, whatever the horizontal
        // alignment.
        if (format & DT_CENTER && !(format & DT_WORDBREAK)) {
            r->right = r->left + logicalWidth;
        } else if ((format & DT_RIGHT) && !(format & DT_WORDBREAK)) {
            r->left = r->right - logicalWidth;
        } else {
            r->right = r->left + logicalWidth;
        }
        r->bottom = r->top + logicalHeight;
        return logicalHeight;
    }

    int top = device.top;
    if (single && (format & DT_VCENTER))
        top = device.top + (device.bottom - device.top - textHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = device.bottom - textHeight;

    PaintCall(hdc, [&](HDC__& d, Painter& painter) {
        const RECT* clip = (format & DT_NOCLIP) ? nullptr : &device;
        const uint32_t color = painter.DevicePixel(d.state.textColor);
        const LOGFONT& log = d.state.font->log;
        int y = top;
        for (const auto& line : lines) {
            int x = device.left;
            if (format & DT_CENTER)
                x = device.left + (limit - line.width) / 2;
            else if (format & DT_RIGHT)
                x = device.right - line.width;
            // The background covers each line's own width and line height, not the whole
            // rectangle.
            if (d.state.bkMode == OPAQUE && !(format & DT_PREFIXONLY))
                FillTextBackground(d, painter, RECT{x, y, x + line.width, y + lineHeight}, clip);
            const int baseline = y + m.ascent;
            int pen = x;
            // A vector page takes the line as one run, so that its words stay together.
            std::vector<TextChar> run;
            std::vector<int> advances;
            for (size_t i = 0; i < line.chars.size(); ++i) {
                const LayoutChar& c = line.chars[i];
                // The width is taken from the position within the line, so expanded tabs land
                // where Wrap measured them.
                const int w = layout.CharWidth(line.chars, i, pen - x);
                if (painter.vector()) {
                    // With DT_PREFIXONLY every character becomes a tab, which VectorRun places
                    // nothing for, so only the prefix underlines appear.
                    run.push_back(TextChar{format & DT_PREFIXONLY ? U'\t' : c.ch, 1});
                    advances.push_back(w);
                } else if (c.ch != U'\t' && !(format & DT_PREFIXONLY)) {
                    TextChar tc{c.ch, 1};
                    RunStyle style;
                    style.color = color;
                    style.clip = clip;
                    // The raster path draws one character per DrawRun call, so the font's own
                    // underline or strikeout is drawn per character.
                    DrawRun(painter, *font, log, &tc, 1, pen, baseline, style);
                }
                // A prefix underline spans the character's advance, just below the baseline.
                if (c.underline) {
                    Ink ink = painter.SolidInk(0, R2_COPYPEN);
                    ink.color = color;
                    RECT u{pen, baseline + m.underlinePosition, pen + w, baseline + m.underlinePosition + m.underlineThickness};
                    if (clip) {
                        u.left = std::max(u.left, clip->left);
                        u.right = std::min(u.right, clip->right);
                        u.top = std::max(u.top, clip->top);
                        u.bottom = std::min(u.bottom, clip->bottom);
                    }
                    painter.FillRect(u, ink);
                }
                pen += w;
            }
            if (!run.empty()) {
                RunStyle style;
                style.color = color;
                style.clip = clip;
                style.advances = &advances;
                DrawRun(painter, *font, log, run.data(), run.size(), x, baseline, style);
            }
            y += lineHeight;
        }
    });
    const int logicalHeight = ToLogicalY(*dc, textHeight);
    // With vertical alignment the result is the offset from the rectangle's top to the text's
    // bottom. Example: a 100-pixel rectangle and 16-pixel text give 42 + 16 = 58.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return ToLogicalY(*dc, top - device.top + textHeight);
    return logicalHeight;
}
