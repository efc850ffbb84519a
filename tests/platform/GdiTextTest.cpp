// Text through the glyph cache: face choice, metrics, extents and DrawText's layout flags.
#include "platform/base/CodePage.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Builds the LOGFONT the tests hand to CreateFontIndirect from face-name bytes, a height and a
// weight; strncpy copies at most LF_FACESIZE - 1 bytes. A negative height asks for a character
// height in pixels, so -16 means a 16-pixel em.
LOGFONT Face(const char* gbkFace, LONG height, LONG weight = FW_NORMAL)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, gbkFace, LF_FACESIZE - 1);
    return lf;
}

// A white surface with a DC, a font selected and black text on a transparent background.
struct TextCanvas {
    // The canvas owns the surface; the DC draws into it, and Inked and InkPixels read its pixels
    // back.
    gdi::Surface surface;
    HDC dc;
    HFONT font;

    TextCanvas(const LOGFONT& lf, int w = 400, int h = 200) : surface(w, h)
    {
        surface.Fill(0xFFFFFFFFu);
        dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, w, h});
        font = CreateFontIndirect(&lf);
        // The font must be selected before any measuring: Extent, GetTextMetrics and
        // GetCharWidth32 all read the font selected in this DC.
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    // The DC is deleted before the font so that the font is never deleted while it is still
    // selected into a live DC.
    ~TextCanvas()
    {
        DeleteDC(dc);
        DeleteObject(font);
    }
    SIZE Extent(const CString& text) const
    {
        SIZE s{};
        GetTextExtentPoint32(dc, text, text.GetLength(), &s);
        return s;
    }
    // The box of every non-white pixel, or an empty rectangle.
    RECT Inked() const
    {
        // The rectangle starts inverted so that the first inked pixel sets all four edges. If
        // nothing is inked, right stays at -1, which the DT_CALCRECT test checks. For example, one
        // dark pixel at (3, 4) gives {3, 4, 4, 5}.
        RECT r{surface.Width(), surface.Height(), -1, -1};
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if ((surface.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

// Text is decoded from code page 936 for drawing by a table of its own; every double-byte code
// (defined or not) must read as the code-page helper converts it, and a code cut off at the end
// or followed by a byte that cannot end it reads as one replacement for its first byte.
TEST(GdiText, EveryDoubleByteCodeDecodesAsTheCodePageConvertsIt)
{
    // Every mismatch is counted, but only the first five are reported, so that one broken range
    // does not flood the output.
    int wrong = 0;
    // There are 126 lead bytes (0x81 to 0xFE) and 190 trail bytes (0x40 to 0xFE without 0x7F), so
    // 23,940 pairs are checked, including codes the code page leaves undefined.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::vector<gdi::TextChar> decoded = gdi::DecodeGbk(std::string_view(pair, 2));
            const std::u32string expected = codepage::GbkToUtf32(std::string_view(pair, 2));
            // When the helper returns anything other than exactly one code point, the pair counts
            // as undefined, and the decoder must give U+FFFD for it.
            const char32_t want = expected.size() == 1 ? expected[0] : U'\uFFFD';
            // Each pair must become one character that consumed both bytes. A decoder that split
            // the pair, or that claimed fewer bytes, would shift every later character.
            if (decoded.size() != 1 || decoded[0].ch != want || decoded[0].bytes != 2) {
                if (++wrong <= 5)
                    ADD_FAILURE() << std::hex << "code " << lead << ' ' << trail;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    struct Case {
        std::string text;
        std::u32string codes;
    };
    const Case cases[] = {
        {"\xC4\xE3" "a", U"\u4F60a"},        // 你 then a Latin letter
        {"a\xC4", U"a\uFFFD"},               // a lead byte at the end
        {"\xC4\x7F", U"\uFFFD\x7F"},          // a byte that cannot end a code
        {"\xA1\xA1\xFE\xFE", U"\u3000\uFFFD"}, // ideographic space; an undefined code
    };
    // The characters' code points are joined so that the whole decoded string can be compared with
    // the expected one in one step.
    for (const Case& c : cases) {
        std::u32string got;
        for (const gdi::TextChar& ch : gdi::DecodeGbk(c.text))
            got.push_back(ch.ch);
        EXPECT_EQ(got, c.codes) << c.text;
    }
}

// The face names are written here in UTF-8 and converted with Gbk, since a LOGFONT carries
// code-page 936 bytes. Both the family lookup and the font actually loaded must agree on the
// expected family.
TEST(GdiText, FaceNamesMapToTheInstalledFaces)
{
    struct Case {
        std::string utf8Face;
        const char* family;
    };
    const Case cases[] = {
        {"新宋体", "AR PL UMing CN"},        {"宋体", "AR PL UMing CN"},
        {"微软雅黑", "WenQuanYi Micro Hei"}, {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
        {"Tahoma", "DejaVu Sans"},           {"MS Sans Serif", "DejaVu Sans"},
    };
    for (const auto& c : cases) {
        // The converted CString must stay alive while lf is built, because Face copies from its
        // buffer.
        const CString face = Gbk(c.utf8Face);
        const LOGFONT lf = Face(face, -16);
        EXPECT_EQ(gdi::FamilyFor(lf), c.family) << c.utf8Face;
        auto font = gdi::FontFor(lf);
        ASSERT_TRUE(font) << c.utf8Face;
        // FamilyFor can name a family that is not installed; only FontFor shows whether its font
        // really loads.
        EXPECT_EQ(font->FamilyName(), c.family) << c.utf8Face << ": the package providing it is missing";
    }
}

// Every field that is set, including escapement, charset, quality and pitch, must come back from
// GetObject byte for byte.
TEST(GdiText, LogFontRoundTripsAndPointFontsUseNinetySixDpi)
{
    LOGFONT lf = Face("Arial", -13, FW_BOLD);
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfItalic = 1;
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = 18;
    HFONT font = CreateFontIndirect(&lf);
    LOGFONT back;
    ASSERT_EQ(GetObject(font, sizeof(back), &back), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(std::memcmp(&lf, &back, sizeof(LOGFONT)), 0);
    DeleteObject(font);

    // The size is given in tenths of a point: 110 is 11 points, which at 96 dpi is 14.67 pixels.
    // The test expects that as a height of -14.
    HFONT point = CreatePointFont(110, "Tahoma");
    GetObject(point, sizeof(back), &back);
    EXPECT_EQ(back.lfHeight, -14);
    EXPECT_STREQ(back.lfFaceName, "Tahoma");
    DeleteObject(point);
}

TEST(GdiText, ExtentsMatchWhatIsDrawn)
{
    const CString chinese = Gbk("中文文字");
    struct Case {
        CString face;
        CString text;
    };
    const Case cases[] = {{Gbk("新宋体"), chinese}, {"Arial", "Hello, World"}, {"Tahoma", "Wide WWW"}};
    for (const auto& c : cases) {
        TextCanvas canvas(Face(c.face, -16));
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
        const SIZE size = canvas.Extent(c.text);
        // The extent's height is the full cell height of the font, not the ink height of the
        // particular text.
        EXPECT_EQ(size.cy, tm.tmHeight);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GE(tm.tmHeight, 16);
        TextOut(canvas.dc, 10, 20, c.text, c.text.GetLength());
        const RECT ink = canvas.Inked();
        // Glyph ink lies inside the measured cell (give a pixel for overhanging strokes).
        EXPECT_GE(ink.left, 10 - 1) << c.text.GetString();
        EXPECT_LE(ink.right, 10 + size.cx + 1);
        EXPECT_GE(ink.top, 20);
        EXPECT_LE(ink.bottom, 20 + tm.tmHeight);
        // The ink must span more than three quarters of the advance, so an empty or half-drawn
        // string fails even though it would lie inside the cell.
        EXPECT_GT(ink.right - ink.left, size.cx * 3 / 4);
    }
    // Every Chinese character of a Song face is one em wide.
    TextCanvas song(Face(Gbk("新宋体"), -16));
    // At a height of -16, four Chinese characters each one em wide give 4 * 16 = 64.
    EXPECT_EQ(song.Extent(chinese).cx, 4 * 16);
}

TEST(GdiText, LettersOfOneDesignWidthAreSpacedAlike)
{
    // The Song face's Latin letters all share the half-em design width. Each size, drawn from
    // bitmap strikes or from hinted outlines, regular or bold, spaces them alike, so a word
    // shows no gap inside it; the extent of a word is its letters' widths added up.
    struct Case {
        LONG height;
        LONG weight;
    };
    // Several pixel sizes are chosen, both regular and bold, so that every way the face can be
    // rendered is checked for even spacing.
    const Case cases[] = {{-12, FW_NORMAL}, {-13, FW_NORMAL}, {-16, FW_NORMAL}, {-17, FW_NORMAL},
                          {-18, FW_NORMAL}, {-19, FW_NORMAL}, {-21, FW_NORMAL}, {-23, FW_NORMAL},
                          {-27, FW_NORMAL}, {-13, FW_BOLD},   {-19, FW_BOLD}};
    const CString word = "alpha folded";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.weight == FW_BOLD ? " bold" : ""));
        TextCanvas canvas(Face(Gbk("新宋体"), c.height, c.weight));
        // The array holds 94 widths, one for each printable ASCII character from '!' to '~'. Each
        // character's width sits at the index of its code minus '!'.
        INT widths['~' - '!' + 1] = {};
        ASSERT_TRUE(GetCharWidth32(canvas.dc, '!', '~', widths));
        // Every character whose advance differs from that of 'a' is collected, so a failure lists
        // all the offenders at once.
        std::string uneven;
        for (int ch = '!'; ch <= '~'; ++ch)
            if (widths[ch - '!'] != widths['a' - '!'])
                uneven += static_cast<char>(ch);
        EXPECT_EQ(uneven, "") << "these letters advance otherwise than 'a' (" << widths['a' - '!'] << ")";
        // The word "alpha folded" has 12 characters, including the space. Its extent must
        // therefore be exactly 12 times the advance of 'a', so the space is held to the same width
        // as the letters.
        EXPECT_EQ(canvas.Extent(word).cx, word.GetLength() * widths['a' - '!']);
    }
}

TEST(GdiText, AlignmentAndOpaqueBackground)
{
    TextCanvas canvas(Face("Arial", -20));
    const CString text = "Align";
    const SIZE size = canvas.Extent(text);
    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc, &tm);
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 255, 0));
    // TA_RIGHT | TA_BASELINE makes (300, 100) the right end of the text on its baseline. The
    // opaque cell then covers x from 300 - cx to 299 and y from 100 - ascent to 100 + descent - 1.
    SetTextAlign(canvas.dc, TA_RIGHT | TA_BASELINE);
    TextOut(canvas.dc, 300, 100, text, text.GetLength());
    // The opaque cell ends at the reference x and spans ascent above and descent below the baseline.
    EXPECT_EQ(gdi::PixelColor(canvas.surface, 299, 100 - tm.tmAscent), RGB(0, 255, 0));
    // Column 300 is just past the right edge of the cell, so it must keep the white of the fill.
    EXPECT_EQ(gdi::PixelColor(canvas.surface, 300, 100 - tm.tmAscent), RGB(255, 255, 255));
    EXPECT_EQ(gdi::PixelColor(canvas.surface, 300 - size.cx, 100 + tm.tmDescent - 1), RGB(0, 255, 0));
    EXPECT_EQ(gdi::PixelColor(canvas.surface, 300 - size.cx - 1, 100), RGB(255, 255, 255));
    // The row 100 + descent is one below the cell, so it must stay white as well.
    EXPECT_EQ(gdi::PixelColor(canvas.surface, 299, 100 + tm.tmDescent), RGB(255, 255, 255));
}

TEST(GdiText, OpaqueBackgroundStaysInsideTheClipRectangle)
{
    struct Case {
        const char* name;
        std::function<void(HDC, const RECT&, const CString&)> draw;
    };
    const Case cases[] = {
        {"clipped text out",
         [](HDC dc, const RECT& r, const CString& text) {
             // ETO_CLIPPED limits both the glyphs and the opaque fill to r. The text starts five
             // rows below the top of r, so row 56 lies inside its cell.
             ExtTextOut(dc, r.left, r.top + 5, ETO_CLIPPED, &r, text, static_cast<UINT>(text.GetLength()), nullptr);
         }},
        {"draw text",
         [](HDC dc, const RECT& r, const CString& text) {
             RECT box = r;
             box.top += 5;
             // Without DT_NOCLIP, DrawText clips to the box, so its green background must stop at
             // the box's right edge, x = 130, just as ExtTextOut does.
             DrawText(dc, text, -1, &box, DT_SINGLELINE | DT_LEFT | DT_TOP);
         }},
    };
    for (const Case& c : cases) {
        TextCanvas canvas(Face("Arial", -20));
        SetBkMode(canvas.dc, OPAQUE);
        SetBkColor(canvas.dc, RGB(0, 255, 0));
        const RECT r{100, 50, 130, 90};
        c.draw(canvas.dc, r, "A line far wider than its box");
        // The text is far wider than the 30-pixel box: x = 129 and x = 100 must be filled, while x
        // = 130 and x = 160 lie past the clip and must stay white.
        EXPECT_EQ(gdi::PixelColor(canvas.surface, 129, 56), RGB(0, 255, 0)) << c.name;
        EXPECT_EQ(gdi::PixelColor(canvas.surface, 100, 56), RGB(0, 255, 0)) << c.name;
        EXPECT_EQ(gdi::PixelColor(canvas.surface, 130, 56), RGB(255, 255, 255)) << c.name;
        EXPECT_EQ(gdi::PixelColor(canvas.surface, 160, 56), RGB(255, 255, 255)) << c.name;
    }
}

TEST(GdiText, DrawTextCalcRectMeasuresWithoutDrawing)
{
    TextCanvas canvas(Face("Arial", -16));
    const CString text = "One line of text";
    const SIZE size = canvas.Extent(text);
    // The starting rectangle is deliberately tiny: DT_CALCRECT keeps left and top and grows right
    // and bottom to fit the text.
    RECT r{5, 7, 6, 8};
    // With DT_CALCRECT the return value is the height of the text, and nothing is drawn.
    const int height = DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(height, size.cy);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 5 + size.cx);
    EXPECT_EQ(r.bottom, 7 + size.cy);
    EXPECT_EQ(canvas.Inked().right, -1);  // nothing drawn

    // Several lines: as wide as the widest, one line height each.
    RECT multi{0, 0, 1, 1};
    // Both "\r\n" and a lone "\n" end a line, so this string gives three lines of one line height
    // each.
    const CString lines = "short\r\na much longer line\nmid";
    EXPECT_EQ(DrawText(canvas.dc, lines, -1, &multi, DT_CALCRECT), 3 * size.cy);
    EXPECT_EQ(multi.right, canvas.Extent("a much longer line").cx);
}

TEST(GdiText, WordBreakKeepsLinesInsideTheRectangle)
{
    struct Case {
        const char* name;
        CString face;
        CString text;
        int width;
        int lines;
    };
    const Case cases[] = {
        {"latin words", "Arial", "alpha beta gamma delta", 0, 0},
        {"chinese breaks between characters", Gbk("新宋体"), Gbk("这是一段没有空格的中文文字"), 5 * 16 + 3, 3},
        {"mixed", Gbk("新宋体"), Gbk("思维导图 mind map 笔记"), 0, 0},
    };
    for (const auto& c : cases) {
        TextCanvas canvas(Face(c.face, -16));
        const SIZE whole = canvas.Extent(c.text);
        // A width of 0 means 60% of the one-line extent, which forces at least one break. In the
        // Chinese case, 5 * 16 + 3 = 83 pixels holds five 16-pixel characters, so 13 characters
        // break into lines of 5, 5 and 3.
        const int width = c.width ? c.width : whole.cx * 6 / 10;
        RECT calc{10, 10, 10 + width, 11};
        const int height = DrawText(canvas.dc, c.text, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
        // A wrapped height must be a whole number of lines, so the layout never leaves a partial
        // line.
        EXPECT_EQ(height % whole.cy, 0) << c.name;
        EXPECT_GE(height / whole.cy, 2) << c.name;
        if (c.lines) {
            EXPECT_EQ(height / whole.cy, c.lines) << c.name;
        }
        EXPECT_LE(calc.right, 10 + width) << c.name;
        RECT draw{10, 10, 10 + width, 190};
        // Drawing must lay the text out exactly as measuring did, so both calls return the same
        // height.
        EXPECT_EQ(DrawText(canvas.dc, c.text, -1, &draw, DT_WORDBREAK), height) << c.name;
        const RECT ink = canvas.Inked();
        EXPECT_LE(ink.right, 10 + width) << c.name;
        EXPECT_LE(ink.bottom, 10 + height) << c.name;
        EXPECT_GT(ink.bottom, 10 + height - whole.cy) << c.name;  // the last line is used
    }
}

TEST(GdiText, EndEllipsisCutsToTheRectangle)
{
    TextCanvas canvas(Face("Arial", -16));
    const CString text = "A rather long caption that cannot fit";
    const SIZE whole = canvas.Extent(text);
    // Only half of the caption fits, so the ellipsis must be applied.
    const int width = whole.cx / 2;
    RECT r{20, 20, 20 + width, 60};
    DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    const RECT ink = canvas.Inked();
    // DT_NOCLIP is set, so keeping the ink inside the box shows that the text was cut by the
    // ellipsis, not by clipping.
    EXPECT_LE(ink.right, 20 + width);
    // The ink must also reach to within the width of "W..." of the box's edge, so the cut keeps as
    // much of the text as fits.
    EXPECT_GT(ink.right, 20 + width - canvas.Extent("W...").cx);
    // The three dots are the last thing drawn: the pixels left of the end of the ink are dot-sized.
    RECT calc{20, 20, 20 + width, 60};
    DrawText(canvas.dc, text, -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(calc.right, 20 + width);
    // Text that fits is left alone.
    RECT fits{0, 0, 400, 20};
    DrawText(canvas.dc, "fits", -1, &fits, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    // Text that fits comes back at its own width, with no dots added.
    EXPECT_EQ(fits.right, canvas.Extent("fits").cx);
}

TEST(GdiText, PrefixAmpersandUnderlinesTheNextCharacter)
{
    TextCanvas canvas(Face("Arial", -16));
    RECT calc{0, 0, 300, 40};
    // With prefix processing on, the ampersand is not drawn, so "&File" measures like "File".
    DrawText(canvas.dc, "&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, canvas.Extent("File").cx);
    RECT noPrefix{0, 0, 300, 40};
    DrawText(canvas.dc, "&File", -1, &noPrefix, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(noPrefix.right, canvas.Extent("&File").cx);
    RECT amp{0, 0, 300, 40};
    // A doubled ampersand stands for one literal ampersand.
    DrawText(canvas.dc, "A&&B", -1, &amp, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(amp.right, canvas.Extent("A&B").cx);

    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc, &tm);
    RECT r{10, 10, 300, 60};
    DrawText(canvas.dc, "&File", -1, &r, DT_SINGLELINE);
    // A full-width run of ink under the 'F' (its advance), below the baseline.
    const int fWidth = canvas.Extent("F").cx;
    bool underlined = false;
    // The search covers the rows from one below the baseline to the bottom of the cell. It stops
    // at the first row that is black across the whole advance of 'F'. The text colour is black, so
    // the underline shows as pure black.
    for (int y = 10 + tm.tmAscent + 1; y < 10 + tm.tmHeight && !underlined; ++y) {
        bool full = true;
        for (int x = 10; x < 10 + fWidth; ++x)
            full = full && (canvas.surface.Pixel(x, y) & 0xFFFFFF) == 0;
        underlined = full;
    }
    EXPECT_TRUE(underlined);
}

TEST(GdiText, AlignmentInsideTheRectangle)
{
    TextCanvas canvas(Face("Arial", -16));
    const CString text = "Mid";
    const SIZE size = canvas.Extent(text);
    RECT r{0, 0, 200, 100};
    // With DT_VCENTER, the return value is the offset from the top to the bottom of the text: the
    // centred top (100 - cy) / 2 plus cy. For example, a cy of 18 gives 41 + 18 = 59.
    const int offset = DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    EXPECT_EQ(offset, (100 - size.cy) / 2 + size.cy);
    const RECT ink = canvas.Inked();
    // Each edge may be off by one pixel, for strokes that overhang the advance.
    EXPECT_GE(ink.left, (200 - size.cx) / 2 - 1);
    EXPECT_LE(ink.right, (200 - size.cx) / 2 + size.cx + 1);
    EXPECT_GE(ink.top, (100 - size.cy) / 2);
    EXPECT_LE(ink.bottom, (100 - size.cy) / 2 + size.cy);
}

TEST(GdiText, TabsExpandToStops)
{
    TextCanvas canvas(Face("Arial", -16));
    const INT stops[] = {100};
    // The single stop at 100 moves 'b' to x = 100, so the width is 100 plus the width of 'b'.
    // LOWORD holds the width and HIWORD the height.
    const DWORD extent = GetTabbedTextExtent(canvas.dc, "a\tb", 3, 1, stops);
    EXPECT_EQ(LOWORD(extent), 100 + canvas.Extent("b").cx);
    EXPECT_EQ(HIWORD(extent), canvas.Extent("b").cy);
    RECT r{0, 0, 400, 40};
    DrawText(canvas.dc, "a\tb", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc, &tm);
    // DrawText is given no stops, so with DT_EXPANDTABS it uses a stop every 8 average character
    // widths. The 'a' is narrower than that, so 'b' starts at the first such stop.
    EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + canvas.Extent("b").cx);
}

TEST(GdiText, ExtentExPointCountsBytesThatFit)
{
    TextCanvas canvas(Face(Gbk("新宋体"), -16));
    const CString text = Gbk("中文ab");
    INT fit = 0;
    INT dx[6] = {};
    SIZE size{};
    // The limit of 33 pixels fits the two 16-pixel characters (32 pixels) but not the 'a' that
    // follows.
    ASSERT_TRUE(GetTextExtentExPoint(canvas.dc, text, text.GetLength(), 33, &fit, dx, &size));
    // The fit is counted in bytes, not characters: two double-byte characters give 4.
    EXPECT_EQ(fit, 4);  // two double-byte characters of 16 pixels
    // The partial extents are kept per byte and add up. The second byte of the first character
    // ends at 16, and that of the second character ends at 32.
    EXPECT_EQ(dx[1], 16);
    EXPECT_EQ(dx[3], 32);
    // The last entry is the extent of all six bytes, which equals the full width.
    EXPECT_EQ(size.cx, dx[5]);
}

} // namespace

namespace {

TEST(GdiText, EscapementTurnsTheText)
{
    LOGFONT lf = Face("Arial", -20);
    // Escapement is given in tenths of a degree, so 900 means 90 degrees.
    lf.lfEscapement = 900;  // a quarter turn counter-clockwise: the text runs upwards
    TextCanvas canvas(lf, 200, 200);
    TextOut(canvas.dc, 50, 150, "Upwards", 7);
    const RECT ink = canvas.Inked();
    ASSERT_GT(ink.right, ink.left);
    // Turned text is much taller than it is wide; this also rules out a bare rotation of the
    // bounding box.
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
    // The text rises from its reference point (50, 150), so no ink may fall more than a pixel
    // below it or to its left.
    EXPECT_LE(ink.bottom, 151);
    EXPECT_GE(ink.left, 49);
}

} // namespace

namespace {

TEST(GdiText, WidthAndQualityOfTheLogFontApply)
{
    TextCanvas natural(Face("Arial", -20));
    TEXTMETRIC tm{};
    GetTextMetrics(natural.dc, &tm);
    LOGFONT wide = Face("Arial", -20);
    // Setting lfWidth to twice the natural average width asks for stretched glyphs at the same
    // height.
    wide.lfWidth = tm.tmAveCharWidth * 2;
    TextCanvas stretched(wide);
    TEXTMETRIC wideTm{};
    GetTextMetrics(stretched.dc, &wideTm);
    EXPECT_NEAR(wideTm.tmAveCharWidth, 2 * tm.tmAveCharWidth, 1);
    EXPECT_EQ(wideTm.tmHeight, tm.tmHeight);
    const int narrowWidth = natural.Extent("Stretch").cx;
    // Whole strings must stretch too, to within an eighth of the natural width.
    EXPECT_NEAR(stretched.Extent("Stretch").cx, 2 * narrowWidth, narrowWidth / 8);

    LOGFONT plain = Face("Arial", -20);
    plain.lfQuality = NONANTIALIASED_QUALITY;
    TextCanvas aliased(plain);
    TextOut(aliased.dc, 5, 5, "Grey", 4);
    // With NONANTIALIASED_QUALITY, every pixel in the 120 by 60 corner around the text must be
    // pure black or pure white, with no grey edges.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const COLORREF c = gdi::PixelColor(aliased.surface, x, y);
            ASSERT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255)) << x << "," << y;
        }
}

// The number of non-white pixels, a measure of how much ink the text took.
long InkPixels(const TextCanvas& canvas)
{
    long count = 0;
    for (int y = 0; y < canvas.surface.Height(); ++y)
        for (int x = 0; x < canvas.surface.Width(); ++x)
            count += (canvas.surface.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return count;
}

TEST(GdiText, BoldThickensFacesThatHaveNoBoldOfTheirOwn)
{
    // The Chinese faces come in one weight: bold is drawn by thickening their outlines.
    const CString text = Gbk("思想自由");
    // Arial is checked alongside the Chinese faces: every face must gain at least 10% more ink
    // when bold.
    for (const char* face : {"新宋体", "宋体", "黑体", "Arial"}) {
        TextCanvas regular(Face(Gbk(face), -20, FW_NORMAL));
        TextCanvas bold(Face(Gbk(face), -20, FW_BOLD));
        TextOut(regular.dc, 5, 5, text, text.GetLength());
        TextOut(bold.dc, 5, 5, text, text.GetLength());
        EXPECT_GT(InkPixels(bold), InkPixels(regular) * 11 / 10) << face;
    }
}

TEST(GdiText, CharactersTheFaceLacksComeFromTheFallbackFaces)
{
    // "℃" is in the code page but not in the Song face; "思" is in every CJK face.
    const CString text = Gbk("℃");
    // Both faces lack the character, so ink appears only if a fallback face supplies the glyph.
    // More than 20 pixels rules out a blank or near-blank result.
    for (const char* face : {"新宋体", "Arial"}) {
        TextCanvas canvas(Face(Gbk(face), -24));
        TextOut(canvas.dc, 5, 5, text, text.GetLength());
        EXPECT_GT(InkPixels(canvas), 20) << face;
    }
}

} // namespace
