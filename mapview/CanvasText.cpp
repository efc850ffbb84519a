/*
 * Every size passes through TextMeasurer. DcTextMeasurer measures with a device context and keeps
 * one font per face and size. CachedTextMeasurer wraps another measurer: it either sums cached
 * per-character advances or keeps whole-line sizes under a byte key. The free functions split a
 * text at '\n' with ForEachLine, measure each line through MeasureOne and combine the sizes.
 * DrawBlock draws one character at a time, using a DcTextMeasurer for the font and for the line
 * widths it needs to centre lines.
 */
#include "mapview/CanvasText.h"

#include "mapdoc/CBasicNode.h"
#include "mapview/LineStyle.h"
#include "platform/gdi/CDC.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// This text is measured in place of an empty line, so that the line still has a height.
constexpr const char* kEmptyLine = "A";
constexpr const char* kEllipsis = "...";

SIZE MeasureOne(TextMeasurer& m, const char* begin, int length, const CString& face, int tenths)
{
    // A blank line has width "A" and height "A": in "a\n\nb" the middle line is measured as "A".
    if (length == 0)
        return m.MeasureLine(kEmptyLine, 1, face, tenths);
    return m.MeasureLine(begin, length, face, tenths);
}

// Calls `line(begin, length)` for every line of the text, or for the first only.
template <class Visit> void ForEachLine(const CString& text, bool firstOnly, Visit line)
{
    const char* s = text.GetString();
    const int n = text.GetLength();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] != '\n')
            continue;
        line(s + start, i - start);
        start = i + 1;
        // With firstOnly the walk stops at the first newline. A text without one is visited whole
        // by the call after the loop.
        if (firstOnly)
            return;
    }
    // A text ending in '\n' gets a final line of length 0: "ab\n" visits "ab" and then an empty
    // line. An empty text visits nothing, which is why MeasureLines returns 0 x 0 for it.
    if (n > 0)
        line(s + start, n - start);
}

// True when the byte at `i` starts a double-byte character of code page 936: lead bytes run from
// 0x81 to 0xFE; 0x80 ("€") and 0xFF stand alone.
bool LeadByte(const CString& text, int i)
{
    // A lead byte in the last position counts as a single byte, so a pair never reads past the
    // end.
    return IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.GetLength();
}

} // namespace

int ZoomedPointSize(int zoom, int size)
{
    // Integer division happens at each step: zoom 100 at size 100 gives 110 tenths, and zoom 50
    // gives 55.
    return (zoom * 110 / 100) * size / 100;
}

DcTextMeasurer::~DcTextMeasurer() = default;

CFont* DcTextMeasurer::FontFor(const CString& face, int pointTenths)
{
    // The key is the face text and the size; operator[] makes an empty slot on first use, and that
    // slot is filled below.
    auto& slot = m_fonts[{std::string(face.GetString()), pointTenths}];
    if (!slot) {
        slot = std::make_unique<CFont>();
        // Sized in the map's own pixels, whatever the DC's mapping: a printed map is the
        // picture scaled onto the page, its texts with it.
        slot->CreatePointFont(std::max(1, pointTenths), face, nullptr);
    }
    return slot.get();
}

SIZE DcTextMeasurer::MeasureLine(const char* text, int length, const CString& face, int pointTenths)
{
    // The previous font is selected again after measuring, so the DC's selection is unchanged.
    CFont* old = m_dc.SelectObject(FontFor(face, pointTenths));
    const CSize size = m_dc.GetTextExtent(text, length);
    m_dc.SelectObject(old);
    return size;
}

bool DcTextMeasurer::AddsUp() const
{
    // Only MM_TEXT counts as adding up; any other mapping mode makes the cache keep whole lines
    // instead.
    return m_dc.GetMapMode() == MM_TEXT;
}

namespace {

// Marks a width or height that has not been measured yet.
constexpr int kUnknown = INT_MIN;
// Lead bytes of code page 936 run from 0x81 to 0xFE, trail bytes from 0x40 to 0xFE (not 0x7F).
constexpr int kLeadBytes = 0xFE - 0x81 + 1;
constexpr int kTrailBytes = 0xFE - 0x40 + 1;
// A bound on the faces and sizes kept (a map may name any number of them).
constexpr size_t kMostFonts = 64;

bool TrailByte(unsigned char t)
{
    return t >= 0x40 && t != 0x7F && t != 0xFF;
}

} // namespace

// The widths of one face at one point size: of every single byte (a byte that does not start a
// character pair stands for one character on its own) and of every character pair, in rows by
// lead byte made when first needed.
struct CachedTextMeasurer::Advances {
    CString Face;
    int Tenths = 0;
    int Height = kUnknown;
    // Single is indexed by the byte value. The Pairs rows are only allocated when a pair with that
    // lead byte is first met.
    std::array<int, 256> Single;
    std::array<std::unique_ptr<int[]>, kLeadBytes> Pairs;

    Advances(const CString& face, int tenths) : Face(face), Tenths(tenths) { Single.fill(kUnknown); }
    int& Pair(unsigned char lead, unsigned char trail)
    {
        // Lead 0x81 maps to row 0 and 0xFE to row 125; trail 0x40 maps to column 0 and 0xFE to
        // 190. Callers pass only bytes that the range checks and TrailByte accept.
        std::unique_ptr<int[]>& row = Pairs[static_cast<size_t>(lead - 0x81)];
        if (!row) {
            row = std::make_unique<int[]>(kTrailBytes);
            std::fill_n(row.get(), kTrailBytes, kUnknown);
        }
        return row[static_cast<size_t>(trail - 0x40)];
    }
};

CachedTextMeasurer::CachedTextMeasurer() = default;

CachedTextMeasurer::~CachedTextMeasurer() = default;

CachedTextMeasurer::Advances* CachedTextMeasurer::AdvancesFor(const CString& face, int pointTenths)
{
    // This is the fast path for consecutive calls with the same face and size.
    if (m_lastFont && m_lastFont->Tenths == pointTenths && m_lastFont->Face == face)
        return m_lastFont;
    for (const auto& font : m_fonts)
        if (font->Tenths == pointTenths && font->Face == face)
            return m_lastFont = font.get();
    // Once 64 fonts are kept, all of them are dropped. m_lastFont is set again below before it is
    // used.
    if (m_fonts.size() >= kMostFonts)
        m_fonts.clear();
    m_fonts.push_back(std::make_unique<Advances>(face, pointTenths));
    return m_lastFont = m_fonts.back().get();
}

int CachedTextMeasurer::Advance(Advances& font, const char* bytes, int count)
{
    const SIZE s = m_inner->MeasureLine(bytes, count, font.Face, font.Tenths);
    // A font's height is taken from the first character measured in it, because an adding-up
    // measurer makes a line as high as any one of its characters.
    if (font.Height == kUnknown)
        font.Height = s.cy;
    return s.cx;
}

SIZE CachedTextMeasurer::SumAdvances(const char* text, int length, const CString& face, int pointTenths)
{
    Advances& font = *AdvancesFor(face, pointTenths);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    // The width is summed in long long before it becomes LONG.
    long long width = 0;
    for (int i = 0; i < length;) {
        const unsigned char b = s[i];
        // Character pairs as the inner measurer reads them; any other byte is one character.
        if (b >= 0x81 && b <= 0xFE && i + 1 < length && TrailByte(s[i + 1])) {
            int& w = font.Pair(b, s[i + 1]);
            if (w == kUnknown)
                w = Advance(font, text + i, 2);
            width += w;
            i += 2;
            continue;
        }
        int& w = font.Single[b];
        if (w == kUnknown)
            w = Advance(font, text + i, 1);
        width += w;
        ++i;
    }
    // A zero-length line measures no characters, so the inner measurer is asked for an empty line
    // just to get the height.
    if (font.Height == kUnknown)
        font.Height = m_inner->MeasureLine(text, 0, face, pointTenths).cy;
    return SIZE{static_cast<LONG>(width), font.Height};
}

SIZE CachedTextMeasurer::MeasureLine(const char* text, int length, const CString& face, int pointTenths)
{
    // A negative length skips the summing and uses the whole-line cache.
    if (length >= 0 && AddsUp())
        return SumAdvances(text, length, face, pointTenths);
    constexpr size_t kMostLines = 1 << 19;  // a bound on the memory the sizes take
    // The key is the face bytes, a NUL, the raw bytes of the size, then the text. The NUL keeps
    // face "Ar" with text "x" apart from face "Arx".
    m_key.assign(face.GetString(), static_cast<size_t>(face.GetLength()));
    m_key += '\0';
    m_key.append(reinterpret_cast<const char*>(&pointTenths), sizeof pointTenths);
    m_key.append(text, static_cast<size_t>(std::max(0, length)));
    auto found = m_sizes.find(m_key);
    if (found != m_sizes.end())
        return found->second;
    // Without an inner measurer the result is 0 x 0, and it is not stored.
    if (!m_inner)
        return SIZE{0, 0};
    const SIZE size = m_inner->MeasureLine(text, length, face, pointTenths);
    // At 1 << 19 = 524288 kept lines, every line is dropped before the new one is stored.
    if (m_sizes.size() >= kMostLines)
        m_sizes.clear();
    m_sizes.emplace(m_key, size);
    return size;
}

SIZE MeasureLines(TextMeasurer& m, const CString& text, const CString& face, int pointTenths, bool firstLineOnly,
                  bool ellipsis)
{
    SIZE total{0, 0};
    // Widths combine by maximum and heights by sum: lines of 30 x 15 and 50 x 15 give 50 x 30.
    auto add = [&](SIZE s) {
        total.cx = std::max(total.cx, s.cx);
        total.cy += s.cy;
    };
    ForEachLine(text, firstLineOnly,
                [&](const char* begin, int length) { add(MeasureOne(m, begin, length, face, pointTenths)); });
    if (ellipsis)
        add(m.MeasureLine(kEllipsis, 3, face, pointTenths));
    return total;
}

SIZE MeasureNodeText(TextMeasurer& m, const CBasicNode* node, int zoom, bool centralTopic)
{
    if (!node)
        return SIZE{0, 0};
    // The node's Size is a percentage scaled by the zoom into tenths of a point.
    const int tenths = ZoomedPointSize(zoom, node->Size);
    // Flag 2 both ends the walk at the first line and adds the "..." line.
    const bool collapsed = (node->Password & kFirstLineOnly) != 0;
    static const CString emptyTitle(kEmptyLine);
    const CString& title = node->Title.Text.IsEmpty() ? emptyTitle : node->Title.Text;
    SIZE s = MeasureLines(m, title, node->Font, tenths, collapsed, collapsed);
    if (node->Symbol.Shown) {
        // With Layout[5] set, the symbol's height plus 10 is added to the height and the width
        // becomes the larger of the two. Otherwise the symbol's width plus 10 is added to the
        // width: a text of 80 x 20 with a 32 x 32 symbol gives 80 x 62 or 112 x 32.
        if (node->Layout[5]) {
            s.cy += node->IconHeight + 10;
            s.cx = std::max<LONG>(s.cx, node->IconWidth);
        } else {
            s.cx += node->IconWidth + 10;
            s.cy = std::max<LONG>(s.cy, node->IconHeight);
        }
    }
    if (node->Attachment.Shown) {
        // The attachment marker adds 26 to the width and makes the height at least 16.
        s.cx += 26;
        s.cy = std::max<LONG>(s.cy, 16);
    }
    s.cx += centralTopic ? 60 : 20;
    s.cy += centralTopic ? 40 : 12;
    return s;
}

SIZE MeasureLinkText(TextMeasurer& m, const CString& text, const CString& face, int size, int zoom)
{
    if (text.IsEmpty())
        return SIZE{0, 0};
    SIZE s = MeasureLines(m, text, face, ZoomedPointSize(zoom, size), false, false);
    return SIZE{s.cx + 20, s.cy + 12};
}

SIZE MeasureText(TextMeasurer& m, const CString& text, const CString& face, int size, int zoom, int flags)
{
    if (text.IsEmpty())
        return SIZE{0, 0};
    return MeasureLines(m, text, face, ZoomedPointSize(zoom, size), (flags & kFirstLineOnly) != 0, false);
}

SIZE MeasureMemo(TextMeasurer& m, const CBasicNode* node, int zoom)
{
    if (!node || !node->Memo || !node->Memo->Show)
        return SIZE{0, 0};
    const CString& text = node->Memo->Text;
    // A shown but empty memo still takes one "A" line instead of 0 x 0.
    if (text.IsEmpty())
        return m.MeasureLine(kEmptyLine, 1, node->Font, ZoomedPointSize(zoom, node->Size));
    return MeasureLines(m, text, node->Font, ZoomedPointSize(zoom, node->Size), false, false);
}

int MeasureTextLines(TextMeasurer& m, const CString& text, const CString& face, int size, int zoom, int& first,
                     int& second)
{
    // Both widths start at zero, so a text with fewer than two lines leaves the missing ones at 0,
    // and an empty text returns height 0.
    first = second = 0;
    int index = 0, lastHeight = 0;
    const int tenths = ZoomedPointSize(zoom, size);
    ForEachLine(text, false, [&](const char* begin, int length) {
        const SIZE s = MeasureOne(m, begin, length, face, tenths);
        if (index == 0)
            first = s.cx;
        else if (index == 1)
            second = s.cx;
        // Each line overwrites the height, so only the last line's height is returned.
        lastHeight = s.cy;
        ++index;
    });
    return lastHeight;
}

int MeasureTextLineWidths(TextMeasurer& m, const CString& text, const CString& face, int size, int zoom,
                          std::vector<int>& widths, int flags)
{
    // The vector is cleared so that it holds only this text's lines.
    widths.clear();
    int widest = 0;
    const int tenths = ZoomedPointSize(zoom, size);
    ForEachLine(text, (flags & kFirstLineOnly) != 0, [&](const char* begin, int length) {
        const SIZE s = MeasureOne(m, begin, length, face, tenths);
        widths.push_back(s.cx);
        widest = std::max<int>(widest, s.cx);
    });
    return widest;
}

namespace {

// The shared character walk of the two block drawers; `colourAt(line, column)` picks the colour.
template <class ColourAt>
void DrawBlock(CDC& dc, int x, int y, const CString& text, const CString& face, int size, int flags, int zoom,
               int alignment, bool ellipsis, ColourAt colourAt)
{
    // The measurer owns the font selected here, so the font lives only until this function
    // returns.
    DcTextMeasurer measurer(dc);
    CFont* font = measurer.FontFor(face, ZoomedPointSize(zoom, size));
    CFont* old = dc.SelectObject(font);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.GetTextColor();

    std::vector<int> widths;
    // The widths are measured in the same face and zoomed size as the drawing, so the centring
    // offsets match the drawn font.
    const int widest = MeasureTextLineWidths(measurer, text, face, size, zoom, widths, flags);
    const bool firstOnly = (flags & kFirstLineOnly) != 0;
    auto lineStart = [&](int line) {
        if (alignment != 2 || line >= static_cast<int>(widths.size()))
            return x;
        return x + (widest - widths[static_cast<size_t>(line)]) / 2;
    };

    int line = 0, column = 0, px = lineStart(0), py = y, tallest = 0;
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i) {
        if (text[i] == '\n') {
            if (firstOnly)
                break;
            // The next line starts below the tallest character drawn on this one. A line with no
            // characters moves down by the height of "A".
            py += tallest > 0 ? tallest : dc.GetTextExtent(kEmptyLine, 1).cy;
            tallest = 0;
            ++line;
            column = 0;
            px = lineStart(line);
            continue;
        }
        // A pair is drawn as one character. column counts bytes, so the style colours are looked
        // up by byte offset within the line.
        const int bytes = LeadByte(text, i) ? 2 : 1;
        // With masking, each character, whether one byte or two, is drawn as a single "*".
        const char* ch = (flags & kMaskCharacters) ? "*" : text.GetString() + i;
        const int chBytes = (flags & kMaskCharacters) ? 1 : bytes;
        dc.SetTextColor(colourAt(line, column));
        dc.TextOut(px, py, ch, chBytes);
        const CSize s = dc.GetTextExtent(ch, chBytes);
        px += s.cx;
        tallest = std::max<int>(tallest, s.cy);
        column += bytes;
        // The loop's own increment adds the last byte, so a pair advances i by 2 in all.
        i += bytes - 1;
    }
    // The "..." is drawn at x one line below the first line, in the colour of the first character.
    if (firstOnly && ellipsis) {
        py += tallest > 0 ? tallest : dc.GetTextExtent(kEmptyLine, 1).cy;
        dc.SetTextColor(colourAt(0, 0));
        dc.TextOut(x, py, kEllipsis, 3);
    }
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    // The old font is selected back before the measurer, and with it the font, is destroyed at the
    // end of the scope.
    dc.SelectObject(old);
}

} // namespace

void DrawTextBlock(CDC& dc, int x, int y, const CString& text, const CString& style, const CString& face, int size,
                   int flags, int zoom, COLORREF fallback, int alignment)
{
    // The style string is decoded once per call, and each character then looks up its colour by
    // line and byte column.
    const LineStyles styles = DecodeLineStyleCodes(style);
    DrawBlock(dc, x, y, text, face, size, flags, zoom, alignment, true,
              [&](int line, int column) { return StyleColorAt(styles, line, column, fallback); });
}

void DrawLinkTextBlock(CDC& dc, int x, int y, const CString& text, COLORREF color, const CString& face, int size,
                       int flags, int zoom, int alignment)
{
    // Link texts never get the "..." line.
    DrawBlock(dc, x, y, text, face, size, flags, zoom, alignment, false, [&](int, int) { return color; });
}

double PointDistance(POINT a, POINT b)
{
    // The coordinates are converted to double before subtracting, so points at x = -2000000000 and
    // x = 2000000000 give 4e9 instead of an int overflow.
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
