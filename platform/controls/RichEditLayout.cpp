/*
 * Measures, breaks and draws rich text paragraphs on one Device. The Device creates one GDI font
 * per format index the first time it is asked, keeps its ascent, descent and the widths of the
 * first 128 characters, and measures other characters on demand through code page 936.
 * LayoutParagraph fills per-character advances run by run and breaks lines at spaces, tabs,
 * hyphens and around CJK characters. It takes each line's height from the runs the line covers,
 * then may justify the lines and find URLs. LineLeft and DrawLine read that layout back, so it
 * must come from the same device and format table it is drawn with.
 */
#include "platform/controls/RichEditLayout.h"

#include "platform/base/CodePage.h"
#include "platform/controls/ClassicLook.h"

#include <algorithm>
#include <cstring>

namespace richtext {

namespace {

// RTF's no-break space and no-break hyphen (\~ and \_) stay in the text as such, but code page
// 936, through which text is measured and drawn, has neither: they are shown as the space and
// the hyphen they look like, not as question marks.
char16_t ShownChar(char16_t ch)
{
    if (ch == u'\u00A0')
        return u' ';
    if (ch == u'\u2011')
        return u'-';
    return ch;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Device: fonts and advances

Device::Device(HDC dc, int dpiX, int dpiY) : m_dc(dc), m_dpiX(std::max(1, dpiX)), m_dpiY(std::max(1, dpiY)) {}

Device::~Device()
{
    // Deletes every GDI font this device created; the DC itself stays the caller's.
    Forget();
}

void Device::SetDefaultFace(const std::string& face)
{
    // With the same face every cached font still matches, so nothing is rebuilt.
    if (face == m_defaultFace)
        return;
    m_defaultFace = face;
    // Fonts for formats with an empty face were made with the old default, so every cached font is
    // dropped and recreated on its next use.
    Forget();
}

void Device::Forget()
{
    // The cache is keyed by format index, not by format content, so a caller whose table indices
    // change meaning must call this or get a stale font back.
    for (auto& [index, font] : m_fonts)
        if (font->font)
            ::DeleteObject(font->font);
    m_fonts.clear();
}

// The format is read only on a cache miss. DrawLine asks for link variants under negative keys (-1
// - format, so format 3 becomes -4), which never collide with table indices of 0 and up.
Device::Font& Device::FontFor(const CharFormat& format, int index)
{
    auto it = m_fonts.find(index);
    if (it != m_fonts.end())
        return *it->second;
    auto font = std::make_unique<Font>();
    LOGFONT log{};
    // A negative height asks GDI for the character height, not the cell height: 200 twips at 96
    // dpi is MulDiv(200, 96, 1440) = 13 pixels, so the height is -13, and never less than 1 pixel.
    log.lfHeight = -std::max(1, PixelsY(format.sizeTwips));
    log.lfWeight = format.bold ? FW_BOLD : FW_NORMAL;
    log.lfItalic = format.italic;
    // Link formats are always underlined, including URL text that DrawLine draws through a link
    // variant.
    log.lfUnderline = format.underline || format.link;
    log.lfStrikeOut = format.strike;
    log.lfCharSet = format.charset;
    const std::string& face = format.face.empty() ? m_defaultFace : format.face;
    // The LOGFONT was value-initialised and at most size - 1 bytes are copied, so the face name
    // stays terminated even when it is cut short.
    std::strncpy(log.lfFaceName, face.c_str(), sizeof log.lfFaceName - 1);
    font->font = ::CreateFontIndirect(&log);
    // The font is selected only long enough to read its metrics and ASCII widths, and the DC's
    // previous font is put back.
    HGDIOBJ old = ::SelectObject(m_dc, font->font);
    TEXTMETRIC tm{};
    ::GetTextMetrics(m_dc, &tm);
    font->ascent = static_cast<int>(tm.tmAscent);
    font->descent = static_cast<int>(tm.tmDescent);
    ::GetCharWidth32(m_dc, 0, 127, font->ascii.data());
    ::SelectObject(m_dc, old);
    // The Font lives on the heap, so the reference returned here stays valid as more fonts are
    // added to the map.
    return *(m_fonts[index] = std::move(font));
}

int Device::Advance(Font& font, char16_t ch)
{
    // Mapping first makes no-break characters measure exactly like the space and hyphen that
    // DrawLine draws in their place.
    ch = ShownChar(ch);
    // ASCII widths were all measured when the font was created.
    if (ch < 128)
        return font.ascii[ch];
    auto it = font.others.find(ch);
    if (it != font.others.end())
        return it->second;
    // A two-byte result is packed lead byte high, for example bytes 0xB0 and 0xA1 become 0xB0A1,
    // which is the form GetCharWidth32 takes for a double-byte code. A result of any other length
    // is measured as '?'.
    const std::string bytes = codepage::FromUtf16(std::u16string(1, ch), CP_GBK);
    UINT code = '?';
    if (bytes.size() == 2)
        code = (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
    else if (bytes.size() == 1)
        code = static_cast<unsigned char>(bytes[0]);
    INT width = 0;
    HGDIOBJ old = ::SelectObject(m_dc, font.font);
    ::GetCharWidth32(m_dc, code, code, &width);
    ::SelectObject(m_dc, old);
    // Each non-ASCII character is measured at most once per font.
    font.others.emplace(ch, width);
    return width;
}

// ---------------------------------------------------------------------------------------------
// URLs

namespace {

// Characters in these ranges let a line break before and after them, end a URL, and may precede
// the start of one.
bool IsCjk(char16_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFF00 && ch <= 0xFFEF) ||
           (ch >= 0x3000 && ch <= 0x303F);
}

bool StartsWith(std::u16string_view text, size_t at, std::u16string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[at + i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::vector<std::pair<int, int>> FindUrls(std::u16string_view text)
{
    static const std::u16string_view prefixes[] = {u"http://", u"https://", u"ftp://", u"www.", u"mailto:",
                                                   u"file://", u"news:"};
    std::vector<std::pair<int, int>> urls;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsUrlStart(text, i))
            continue;
        bool matched = false;
        for (std::u16string_view p : prefixes)
            matched = matched || StartsWith(text, i, p);
        if (!matched)
            continue;
        size_t end = i;
        while (end < text.size() && text[end] > u' ' && !IsCjk(text[end]) && text[end] != u'<' && text[end] != u'>' &&
               text[end] != u'"')
            ++end;
        while (end > i && std::u16string_view(u".,;:!?)'").find(text[end - 1]) != std::u16string_view::npos)
            --end;
        urls.emplace_back(static_cast<int>(i), static_cast<int>(end));
        i = end;
    }
    return urls;
}

} // namespace

bool IsUrlStart(std::u16string_view text, size_t at)
{
    if (at == 0)
        return true;
    const char16_t before = text[at - 1];
    return before <= u' ' || IsCjk(before) || before == u'(' || before == u'<' || before == u'"';
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

// Pixel edges: first and others are measured from the text area's left, right from its right.
struct Edges {
    int first = 0;  // the first line's left edge
    int others = 0;
    int right = 0;
};

// The offset is relative to startIndent, so startIndent 720 and offset -360 at 96 dpi give first
// 48 and others 24 pixels. With a bullet, every line starts after a bullet column at least
// bulletWidth wide. Negative pixel values are clamped to 0.
Edges EdgesOf(const Paragraph& para, Device& device, int bulletWidth)
{
    const ParaFormat& p = para.para;
    Edges e;
    e.first = std::max(0, device.PixelsX(p.startIndent));
    e.others = std::max(0, device.PixelsX(p.startIndent + p.offset));
    e.right = std::max(0, device.PixelsX(p.rightIndent));
    if (p.bullet) {
        e.first = std::max(0, device.PixelsX(p.startIndent)) + std::max(device.PixelsX(p.offset), bulletWidth);
        e.others = e.first;
    }
    return e;
}

// The bullet column is at least 240 twips (16 pixels at 96 dpi), or the font's ascent if that is
// larger.
int BulletWidth(Device& device, int ascent)
{
    return std::max(device.PixelsX(240), ascent);
}

// Justifies the wrapped lines of a paragraph, all but its last: each line's room left over
// goes to its spaces after the last tab (so tab stops stay), or where there are none (Chinese
// text) to the gaps between its characters. The advances grow, so drawing, the caret and hit
// testing all see the spread line.
template <typename Room>
void Spread(const Paragraph& para, ParaLayout& out, Room room)
{
    // The bound l + 1 < size leaves the paragraph's last line at its natural width.
    for (size_t l = 0; l + 1 < out.lines.size(); ++l) {
        LineBox& line = out.lines[l];
        int end = line.start + line.length;
        // Trailing spaces are neither widened nor counted in line.width.
        while (end > line.start && para.text[static_cast<size_t>(end) - 1] == u' ')
            --end;
        int from = line.start;
        // Only gaps after the last tab are widened, so text before it keeps its tab-stop position.
        for (int i = line.start; i < end; ++i)
            if (para.text[static_cast<size_t>(i)] == u'\t')
                from = i + 1;
        std::vector<int> gaps;
        for (int i = from; i < end; ++i)
            if (para.text[static_cast<size_t>(i)] == u' ')
                gaps.push_back(i);
        // With no spaces, every gap between neighbouring characters counts; i + 1 < end leaves out
        // the place after the last one.
        if (gaps.empty())
            for (int i = from; i + 1 < end; ++i)
                gaps.push_back(i);
        // Room 100, width 93 and 3 gaps give slack 7, each 2 and rest 1, so the first gap grows by
        // 3 and the other two by 2.
        const int slack = room(l) - line.width;
        if (gaps.empty() || slack <= 0)
            continue;
        const int each = slack / static_cast<int>(gaps.size());
        const int rest = slack % static_cast<int>(gaps.size());
        for (size_t g = 0; g < gaps.size(); ++g)
            out.advances[static_cast<size_t>(gaps[g])] += each + (static_cast<int>(g) < rest ? 1 : 0);
        // After this, line.width equals the room, so LineLeft and DrawLine see a full line.
        line.width += slack;
    }
}

} // namespace

// The result records the width and device it was made for; the width later decides alignment and
// justification.
ParaLayout LayoutParagraph(const Paragraph& para, const FormatTable& formats, Device& device, int width,
                           bool detectUrls)
{
    ParaLayout out;
    out.width = width;
    out.device = &device;
    const int n = para.Length();
    out.advances.resize(static_cast<size_t>(n));
    // Advances, run by run.
    std::vector<Device::Font*> fonts;
    fonts.reserve(para.runs.size());
    {
        // A tab reaches the next default stop (every half inch from the paragraph's start), so
        // texts after tabs line up whatever the width before them.
        const int stop = std::max(1, device.PixelsX(720));
        // x counts from the paragraph's start, not the line's, so tab widths do not depend on
        // where lines break: with a 48 pixel stop, x 30 gives a tab of 18 and x 48 a tab of 48.
        int at = 0;
        int x = 0;
        for (const Run& run : para.runs) {
            Device::Font& font = device.FontFor(formats.At(run.format), run.format);
            fonts.push_back(&font);
            for (int i = at; i < at + run.length; ++i) {
                const char16_t c = para.text[static_cast<size_t>(i)];
                const int advance = c == u'\t' ? stop - x % stop : device.Advance(font, c);
                out.advances[static_cast<size_t>(i)] = advance;
                x += advance;
            }
            at += run.length;
        }
    }
    // Runs are never empty, so the last run, which carries the paragraph mark's format, always
    // exists. Its font sizes the bullet and any line that no run covers.
    const Device::Font& markFont = *fonts.back();
    const Edges edges = EdgesOf(para, device, BulletWidth(device, markFont.ascent));
    // At least 1 pixel, so even a very narrow width still places one character per line.
    auto available = [&](bool first) {
        if (width == kNoWrap)
            return kNoWrap;
        return std::max(1, width - (first ? edges.first : edges.others) - edges.right);
    };
    // Line metrics from the runs that a line covers.
    auto finish = [&](int start, int end, int visibleWidth) {
        LineBox line;
        line.start = start;
        line.length = end - start;
        line.width = visibleWidth;
        int ascent = 0;
        int descent = 0;
        int at = 0;
        for (size_t r = 0; r < para.runs.size(); ++r) {
            const Run& run = para.runs[r];
            const bool touches = (run.length > 0 && at < end && at + run.length > start) || (n == 0);
            if (touches) {
                ascent = std::max(ascent, fonts[r]->ascent);
                descent = std::max(descent, fonts[r]->descent);
            }
            at += run.length;
        }
        // No touching run gave any height, so the mark's font does.
        if (ascent + descent == 0) {
            ascent = markFont.ascent;
            descent = markFont.descent;
        }
        line.ascent = ascent;
        line.height = ascent + descent;
        out.height += line.height;
        out.widest = std::max(out.widest, visibleWidth + (out.lines.empty() ? edges.first : edges.others));
        out.lines.push_back(line);
    };
    // Trailing spaces are left out, so spaces at a break hang past the edge and never push a line
    // over its room.
    auto visible = [&](int start, int end) {
        int w = 0;
        int trailing = end;
        while (trailing > start && (para.text[static_cast<size_t>(trailing) - 1] == u' '))
            --trailing;
        for (int i = start; i < trailing; ++i)
            w += out.advances[static_cast<size_t>(i)];
        return w;
    };
    int lineStart = 0;
    int x = 0;
    int lastBreak = -1;
    for (int i = 0; i < n; ++i) {
        const char16_t c = para.text[static_cast<size_t>(i)];
        const int w = out.advances[static_cast<size_t>(i)];
        const int room = available(out.lines.empty());
        // Spaces never force a break, so they stay on the line they end. i > lineStart makes every
        // line take at least one character, even one wider than the room.
        if (c != u' ' && room != kNoWrap && x + w > room && i > lineStart) {
            // With room 35 and 10 pixel advances in "ab cd", 'c' at 3 gives x 40 > 35. lastBreak
            // is 3, so line [0, 3) is finished with visible width 20, and x restarts from the
            // characters carried over.
            const int at = lastBreak > lineStart ? lastBreak : i;
            finish(lineStart, at, visible(lineStart, at));
            lineStart = at;
            x = 0;
            for (int k = at; k < i; ++k)
                x += out.advances[static_cast<size_t>(k)];
            lastBreak = -1;
        }
        x += w;
        // Breaks are allowed after a space, tab or hyphen, after a CJK character, and before one.
        const bool nextCjk = i + 1 < n && IsCjk(para.text[static_cast<size_t>(i) + 1]);
        if (c == u' ' || c == u'\t' || c == u'-' || IsCjk(c) || nextCjk)
            lastBreak = i + 1;
    }
    finish(lineStart, n, visible(lineStart, n));
    // Only wrapped layouts are justified; an unwrapped line has no room to fill.
    if (width != kNoWrap && para.para.alignment == Align::Justify)
        Spread(para, out, [&](size_t line) { return available(line == 0); });
    // URLs are found over the whole paragraph, so one that wraps still has a single range.
    if (detectUrls)
        out.urls = FindUrls(para.text);
    return out;
}

// The bullet column is sized from the first line's ascent. Left and justified lines start at their
// edge; centred lines add half the slack and right-aligned lines all of it. With alignIn 200, left
// 10 and a line width of 90, slack is 100, giving 60 centred or 110 right-aligned.
int LineLeft(const Paragraph& para, const ParaLayout& layout, int line, Device& device, int width)
{
    const int ascent = layout.lines.empty() ? 0 : layout.lines.front().ascent;
    const Edges edges = EdgesOf(para, device, BulletWidth(device, ascent));
    const int left = line == 0 ? edges.first : edges.others;
    // An unwrapped layout aligns in alignWidth, and 0 there means unknown, which falls back to the
    // plain left edge.
    const int alignIn = width == kNoWrap ? layout.alignWidth : width;
    if (alignIn <= 0 || para.para.alignment == Align::Left || para.para.alignment == Align::Justify)
        return left;
    const int room = alignIn - left - edges.right;
    const int slack = std::max(0, room - layout.lines[static_cast<size_t>(line)].width);
    return left + (para.para.alignment == Align::Center ? slack / 2 : slack);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// A linear scan over the paragraph's URL ranges, made for each character while pieces are split.
bool InUrl(const ParaLayout& layout, int offset)
{
    for (const auto& [from, to] : layout.urls)
        if (offset >= from && offset < to)
            return true;
    return false;
}

} // namespace

// x and y are the top-left of the text area. The bullet is drawn first, then each run clipped to
// the line, in pieces.
void DrawLine(const Paragraph& para, const ParaLayout& layout, int line, const FormatTable& formats,
              Device& device, int x, int y, int selFrom, int selTo, const DrawColours& colours)
{
    const LineBox& box = layout.lines[static_cast<size_t>(line)];
    // These are exactly the lines Spread widened: justified, wrapped and not the last.
    const bool spread = para.para.alignment == Align::Justify && layout.width != kNoWrap &&
                        line + 1 < static_cast<int>(layout.lines.size());
    HDC dc = device.Dc();
    if (line == 0 && para.para.bullet) {
        // The bullet: a round dot centred on the x-height of the first line.
        const int size = std::max(3, box.ascent / 3);
        // The dot sits at startIndent, inside the bullet column that EdgesOf reserved before the
        // text.
        const int bx = x + std::max(0, device.PixelsX(para.para.startIndent)) + size / 2;
        const int by = y + box.ascent - box.ascent / 3 - size / 2;
        // The brush and pen are deselected before they are deleted, since GDI objects still
        // selected into a DC must not be deleted.
        HBRUSH brush = ::CreateSolidBrush(colours.text);
        HPEN pen = ::CreatePen(PS_SOLID, 1, colours.text);
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        ::Ellipse(dc, bx, by, bx + size, by + size);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
    }
    // From here x is the text's left, including indent and alignment.
    x += LineLeft(para, layout, line, device, layout.width);
    ::SetBkMode(dc, TRANSPARENT);
    const int end = box.start + box.length;
    int at = 0;
    for (const Run& run : para.runs) {
        const int runEnd = at + run.length;
        // [s, e) is the part of this run that falls on the line.
        int s = std::max(at, box.start);
        const int e = std::min(runEnd, end);
        while (s < e) {
            // A piece has one format, one selection state and one link state.
            const bool selected = s >= selFrom && s < selTo;
            const bool url = InUrl(layout, s);
            int pieceEnd = s + 1;
            // The piece grows while selection state and URL state both stay as they were at s.
            while (pieceEnd < e && (pieceEnd >= selFrom && pieceEnd < selTo) == selected &&
                   InUrl(layout, pieceEnd) == url)
                ++pieceEnd;
            int w = 0;
            for (int i = s; i < pieceEnd; ++i)
                w += layout.advances[static_cast<size_t>(i)];
            if (selected)
                classic::Fill(dc, RECT{x, y, x + w, y + box.height}, colours.selection);
            CharFormat f = formats.At(run.format);
            int fontIndex = run.format;
            // URL text without a link format is drawn with a link variant under its own negative
            // key, so the plain format's cached font stays as it is.
            if (url && !f.link) {
                f.link = true;
                fontIndex = -1 - run.format;  // the same format drawn as a link
            }
            Device::Font& font = device.FontFor(f, fontIndex);
            // Selected text colour wins over link colour, which wins over the format's own colour.
            COLORREF ink = f.autoColor ? colours.text : f.color;
            if (f.link)
                ink = colours.link;
            if (selected)
                ink = colours.selectionText;
            ::SetTextColor(dc, ink);
            HGDIOBJ old = ::SelectObject(dc, font.font);
            // Every TextOut puts the font's top at the line's baseline minus its own ascent, so
            // runs of mixed sizes share a baseline.
            int px = x;
            int from = s;
            // Each character is drawn at its own widened position. A surrogate pair is drawn as
            // one and both halves' advances are added. Setting from past pieceEnd makes the tab
            // loop below draw nothing.
            if (spread) {
                // A justified line: each character at its own place, the spaces widened.
                for (int i = s; i < pieceEnd; ++i) {
                    const char16_t c = para.text[static_cast<size_t>(i)];
                    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < pieceEnd;
                    if (c != u'\t' && c != u' ') {
                        std::u16string shown = para.text.substr(static_cast<size_t>(i), pair ? 2 : 1);
                        std::transform(shown.begin(), shown.end(), shown.begin(), ShownChar);
                        const std::string bytes = codepage::FromUtf16(shown, CP_GBK);
                        ::TextOut(dc, px, y + box.ascent - font.ascent, bytes.data(), static_cast<int>(bytes.size()));
                    }
                    px += layout.advances[static_cast<size_t>(i)];
                    if (pair)
                        px += layout.advances[static_cast<size_t>(++i)];
                }
                from = pieceEnd + 1;
            }
            // Text between tabs goes out in one TextOut. For "ab\tc", "ab" is drawn at the tab, px
            // passes a, b and the tab, and "c" is drawn at pieceEnd.
            for (int i = from; i <= pieceEnd; ++i) {
                // Tabs are gaps: text is drawn between them.
                if (i == pieceEnd || para.text[static_cast<size_t>(i)] == u'\t') {
                    if (i > from) {
                        std::u16string shown =
                            para.text.substr(static_cast<size_t>(from), static_cast<size_t>(i - from));
                        std::transform(shown.begin(), shown.end(), shown.begin(), ShownChar);
                        const std::string bytes = codepage::FromUtf16(shown, CP_GBK);
                        ::TextOut(dc, px, y + box.ascent - font.ascent, bytes.data(), static_cast<int>(bytes.size()));
                    }
                    // k < pieceEnd matters because at i == pieceEnd there is no character to add.
                    for (int k = from; k <= i && k < pieceEnd; ++k)
                        px += layout.advances[static_cast<size_t>(k)];
                    from = i + 1;
                }
            }
            ::SelectObject(dc, old);
            // The next piece starts from the piece's summed advances w, so the spread and tab
            // paths end at the same place.
            x += w;
            s = pieceEnd;
        }
        at = runEnd;
    }
}

} // namespace richtext
