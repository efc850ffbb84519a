// Text measuring through a real device context, the zoomed font sizes, line-style decoding
// and the memory DC.
#include "platform/gdi/CMemDC.h"
#include "mapview/CanvasText.h"
#include "mapview/LineStyle.h"
#include "mapview/MapPainter.h"
#include "mapdoc/CTreeNode.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(CanvasText, ZoomedPointSizes)
{
    struct Case {
        int zoom, size, tenths;
    };
    const Case cases[] = {{100, 100, 110}, {120, 130, 171}, {40, 100, 44}, {320, 310, 1091}, {100, 10, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(ZoomedPointSize(c.zoom, c.size), c.tenths) << c.zoom << "/" << c.size;
}

struct Measuring {
    PaintBuffer buffer{10, 10};
    DcTextMeasurer m{buffer.Dc()};
    CTreeNode node;
    Measuring()
    {
        node.Font = Gbk("新宋体");
        node.Title.Text = Gbk("思考 point");
    }
    SIZE Lines(const char* text) { return MeasureLines(m, text, node.Font, 110, false, false); }
};

TEST(CanvasText, CentralTopicPadding)
{
    Measuring t;
    const SIZE plain = MeasureNodeText(t.m, &t.node, 100, false);
    const SIZE centre = MeasureNodeText(t.m, &t.node, 100, true);
    EXPECT_EQ(centre.cx - plain.cx, 40);
    EXPECT_EQ(centre.cy - plain.cy, 28);
    EXPECT_EQ(MeasureNodeText(t.m, nullptr, 100, false).cx, 0);
}

TEST(CanvasText, EmptyLinesMeasureAsA)
{
    Measuring t;
    const SIZE withEmpty = t.Lines("ab\n\ncd");
    const SIZE withA = t.Lines("ab\nA\ncd");
    EXPECT_EQ(withEmpty.cy, withA.cy);
    EXPECT_EQ(withEmpty.cy, 3 * t.Lines("A").cy);
    EXPECT_EQ(t.Lines("").cx, 0);
    // A memo of two lines of which the second is empty is as high as two lines of "A".
    t.node.Memo = std::make_unique<CMemoNode>(CString("note\n"));
    EXPECT_EQ(MeasureMemo(t.m, &t.node, 100).cy, t.Lines("A\nA").cy);
}

TEST(CanvasText, DisplayFlags)
{
    Measuring t;
    t.node.Title.Text = "first line\nsecond one is long\nthird";
    const SIZE full = MeasureNodeText(t.m, &t.node, 100, false);
    t.node.Password = kFirstLineOnly;
    const SIZE collapsed = MeasureNodeText(t.m, &t.node, 100, false);
    const SIZE expected = t.Lines("first line\n...");
    EXPECT_EQ(collapsed.cx, expected.cx + 20);
    EXPECT_EQ(collapsed.cy, expected.cy + 12);
    EXPECT_LT(collapsed.cx, full.cx);
    // Masked titles are measured by their real characters.
    t.node.Password = kMaskCharacters;
    EXPECT_EQ(MeasureNodeText(t.m, &t.node, 100, false).cx, full.cx);
    std::vector<int> widths;
    MeasureTextLineWidths(t.m, t.node.Title.Text, t.node.Font, 100, 100, widths, kFirstLineOnly);
    EXPECT_EQ(widths.size(), 1u);
    MeasureTextLineWidths(t.m, t.node.Title.Text, t.node.Font, 100, 100, widths, 0);
    EXPECT_EQ(widths.size(), 3u);
    int first = 0, second = 0;
    EXPECT_GT(MeasureTextLines(t.m, t.node.Title.Text, t.node.Font, 100, 100, first, second), 0);
    EXPECT_EQ(first, widths[0]);
    EXPECT_EQ(second, widths[1]);
}

TEST(CanvasText, SymbolAndAttachmentTakeRoom)
{
    Measuring t;
    const SIZE bare = MeasureNodeText(t.m, &t.node, 100, false);
    t.node.Symbol.Shown = 1;
    EXPECT_EQ(MeasureNodeText(t.m, &t.node, 100, false).cx, bare.cx + 26);
    t.node.Attachment.Shown = 1;
    EXPECT_EQ(MeasureNodeText(t.m, &t.node, 100, false).cx, bare.cx + 52);
    t.node.Layout[5] = 1;  // the symbol above the title
    t.node.Attachment.Shown = 0;
    EXPECT_EQ(MeasureNodeText(t.m, &t.node, 100, false).cy, bare.cy + 26);
}

TEST(CanvasText, LineStylesAreDecodedPerLineAndMalformedRunsSkipped)
{
    const LineStyles s = DecodeLineStyleCodes("000002#FF0000003005#00FF00\n000001#0000FF\nxx\n-01-01#123");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].size(), 2u);
    EXPECT_EQ(StyleColorAt(s, 0, 1, 7), 0x0000FFu);  // "#FF0000" is red: COLORREF 0x0000FF
    EXPECT_EQ(StyleColorAt(s, 0, 4, 7), 0x00FF00u);
    EXPECT_EQ(StyleColorAt(s, 0, 9, 7), 7u);
    EXPECT_EQ(StyleColorAt(s, 1, 0, 7), 0xFF0000u);
    EXPECT_TRUE(s[2].empty());
    EXPECT_TRUE(s[3].empty());
    EXPECT_EQ(StyleColorAt(s, 9, 0, 7), 7u);
}

TEST(CanvasText, PointDistanceOfFarPoints)
{
    EXPECT_DOUBLE_EQ(PointDistance(POINT{0, 0}, POINT{3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(PointDistance(POINT{-100000, 0}, POINT{100000, 0}), 200000.0);
}

TEST(MemDC, CopiesBackOnDestruction)
{
    PaintBuffer target(40, 30);
    target.Dc().FillSolidRect(0, 0, 40, 30, 0xFFFFFF);
    {
        const RECT part{10, 5, 30, 25};
        CMemDC mem(&target.Dc(), &part, true);
        EXPECT_TRUE(mem.IsMemDC());
        // Logical coordinates stay the target's: (10, 5) is the buffer's corner.
        mem.FillSolidRect(12, 7, 4, 4, 0x0000FF);
        EXPECT_EQ(target.Pixel(13, 8), 0xFFFFFFu);  // nothing reaches the target before the copy
    }
    EXPECT_EQ(target.Pixel(13, 8), 0xFF0000u);
    EXPECT_EQ(target.Pixel(5, 5), 0xFFFFFFu);
    {
        target.Dc().SetBkColor(0x00FF00);
        const RECT part{0, 0, 8, 8};
        CMemDC mem(&target.Dc(), &part, false);  // filled with the target's background colour
    }
    EXPECT_EQ(target.Pixel(2, 2), 0x00FF00u);
}

// "€" is the single byte 0x80 in code page 936, never a lead byte: a title with it followed by
// Chinese text draws each character once, coloured by its own columns.
TEST(CanvasText, EuroSignBeforeChineseIsOneCharacter)
{
    PaintBuffer buffer(200, 40);
    buffer.Dc().FillSolidRect(0, 0, 200, 40, 0xFFFFFF);
    buffer.Dc().SetBkMode(TRANSPARENT);
    const CString text = Gbk("€中文");
    ASSERT_EQ(text.GetLength(), 5);
    // "€" red, "中" blue, "文" green.
    DrawTextBlock(buffer.Dc(), 4, 4, text, "000000#FF0000001002#0000FF003004#00C000", "Arial", 200, 0, 100, 0, 0);
    int firstGreen = 1000, lastRed = -1, blue = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y) {
            const uint32_t p = buffer.Pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 160 && g < 90 && b < 90)
                lastRed = std::max(lastRed, x);
            if (b > 160 && r < 90 && g < 90)
                ++blue;
            if (g > 120 && r < 90 && b < 90)
                firstGreen = std::min(firstGreen, x);
        }
    EXPECT_GE(lastRed, 0);
    EXPECT_GT(blue, 10);
    EXPECT_LT(lastRed, firstGreen);
    // "文" starts where "€中" measured in one piece ends (a lead byte taken for "€" would
    // swallow half of "中" and shift everything behind it).
    DcTextMeasurer m(buffer.Dc());
    const SIZE front = m.MeasureLine(text.GetString(), 3, "Arial", ZoomedPointSize(100, 200));
    EXPECT_NEAR(firstGreen, 4 + front.cx, 4);
}

} // namespace

namespace {

// Counts the lines that reach the device context.
struct CountingMeasurer : TextMeasurer {
    TextMeasurer& inner;
    int lines = 0;
    explicit CountingMeasurer(TextMeasurer& m) : inner(m) {}
    SIZE MeasureLine(const char* text, int length, const CString& face, int tenths) override
    {
        ++lines;
        return inner.MeasureLine(text, length, face, tenths);
    }
    bool AddsUp() const override { return inner.AddsUp(); }
};

// Sizes added up from kept character widths are the device context's own, whatever the bytes:
// character pairs, bytes that only look like the start of a pair (before a byte that cannot
// follow, or at the end), the euro sign and 0xFF standing alone, zero bytes, faces and sizes.
TEST(CanvasText, KeptCharacterWidthsGiveTheDcsSizes)
{
    PaintBuffer buffer(10, 10);
    DcTextMeasurer dc(buffer.Dc());
    ASSERT_TRUE(dc.AddsUp());
    CountingMeasurer counting(dc);
    CachedTextMeasurer kept;
    kept.SetInner(&counting);
    const std::string lines[] = {
        "",
        "Plan 12345",
        Gbk("第二阶段 phase 77").str(),
        Gbk("市场分析市场分析").str(),
        std::string("\x81\x7F" "a", 3),        // 0x7F cannot follow a lead byte
        std::string("ab\xFE", 3),              // a lead byte at the end
        std::string("\x80\xFF\x80", 3),        // the euro sign and 0xFF on their own
        std::string("x\0y", 3),                // a zero byte inside the line
        std::string("\xB0\xA1\xB0\x40\xFE\xFE", 6),
        "WWWWWWWWWWiiiiiiiiii",
    };
    const CString faces[] = {Gbk("新宋体"), Gbk("黑体"), "Arial"};
    for (const CString& face : faces)
        for (int tenths : {90, 110, 264})
            for (const std::string& line : lines) {
                const int n = static_cast<int>(line.size());
                const SIZE want = dc.MeasureLine(line.data(), n, face, tenths);
                const SIZE got = kept.MeasureLine(line.data(), n, face, tenths);
                EXPECT_EQ(got.cx, want.cx) << face.GetString() << " " << tenths << " [" << line << "]";
                EXPECT_EQ(got.cy, want.cy) << face.GetString() << " " << tenths << " [" << line << "]";
            }
    // A line of characters met before is added up without the device context.
    const int before = counting.lines;
    const std::string again = Gbk("分析 Plan 阶段").str();
    kept.MeasureLine(again.data(), static_cast<int>(again.size()), faces[0], 110);
    EXPECT_EQ(counting.lines, before);
    EXPECT_EQ(kept.size(), 0u);
}

// A device context whose mapping scales does not add up: whole lines are kept and measured there.
TEST(CanvasText, ScaledDcKeepsWholeLines)
{
    PaintBuffer buffer(10, 10);
    buffer.Dc().SetMapMode(MM_ANISOTROPIC);
    buffer.Dc().SetWindowExt(3, 3);
    buffer.Dc().SetViewportExt(2, 2);
    DcTextMeasurer dc(buffer.Dc());
    EXPECT_FALSE(dc.AddsUp());
    CachedTextMeasurer kept;
    kept.SetInner(&dc);
    const std::string line = "iiiiiiii WWWW";
    const SIZE want = dc.MeasureLine(line.data(), static_cast<int>(line.size()), "Arial", 110);
    const SIZE got = kept.MeasureLine(line.data(), static_cast<int>(line.size()), "Arial", 110);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(kept.size(), 1u);
}

} // namespace
