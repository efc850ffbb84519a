// Painting a small two-sided map into an off-screen bitmap: screenshots for a person to look
// at (every element kind; smallest and largest zoom; hover, selection and drop target), checked
// by key pixels, and the hit records painting leaves behind.
#include "SampleMap.h"
#include "controls/CGradient.h"
#include "mapview/CAggWrapper.h"
#include "mapview/MapLayout.h"
#include "mapview/MapPainter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kCanvasWidth = 1000;
constexpr int kCanvasHeight = 640;

// A COLORREF as the bitmap holds it (0xRRGGBB).
uint32_t Px(COLORREF c)
{
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// Each channel within `tolerance` (anti-aliased edges and rounded gradients).
bool Near(uint32_t got, uint32_t want, int tolerance = 3)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

struct Canvas {
    SampleMap map;
    MapLayout layout{map.doc};
    MapPainter painter{layout};
    PaintBuffer buffer{kCanvasWidth, kCanvasHeight};

    void Paint(POINT scroll = POINT{0, 0}, std::uint64_t nowMs = 0)
    {
        const int time[3] = {10, 20, 30};
        painter.Paint(buffer.Target(), scroll, 0xFFFFFF, nowMs, time);
    }
    // Where a node's body starts on screen.
    POINT Body(const CBasicNode* n) const
    {
        return POINT{n->Layout[kX] + layout.ScrollOriginX, n->Layout[kY] + n->Layout[kMemoBlock] + layout.ScrollOriginY};
    }
    void Save(const char* name) { EXPECT_TRUE(buffer.SavePng(TestOut(name))); }
};

TEST(MapPaint, EveryElementKind)
{
    Canvas c;
    ASSERT_TRUE(c.buffer.IsValid());
    c.painter.Clock.On = true;
    c.painter.InputMarkerShown = 1;
    c.painter.InputMarkerX = -300;
    c.painter.InputMarkerY = -250;
    c.Paint();
    c.Save("mapview-every-element.png");

    // Plain bodies are white; a folded node's marker has a dot in its border colour.
    const POINT step1 = c.Body(c.map.Step1);
    EXPECT_EQ(c.buffer.Pixel(step1.x + 5, step1.y + 5), 0xFFFFFFu);
    const CTreeNode* f = c.map.Folded;
    const int markerX = f->Layout[kX] + f->Layout[kWidth] + 5, markerY = c.Body(f).y + (f->Layout[kHeight]) / 2;
    EXPECT_EQ(c.buffer.Pixel(markerX + c.layout.ScrollOriginX, markerY), Px(f->Border));
    // The central topic's gradient runs from white at its left to 0xC8FFFF at its right, column
    // by column as the gradient painter blends them, bent by its power curve of 1.4.
    const int cy = c.layout.CentreY + 8;
    const int cw = c.layout.GetCentreWidth();
    for (int dx : {4, cw / 2, cw - 4})
        EXPECT_EQ(c.buffer.Pixel(c.layout.CentreX + dx, cy), Px(CGradient::ColumnColour(dx, cw, 0xFFFFFF, 0xC8FFFF, TRUE, 1.4)))
            << dx;
    EXPECT_TRUE(Near(c.buffer.Pixel(c.layout.CentreX + 4, cy), 0xFFFFFF, 8));
    EXPECT_LT(c.buffer.Pixel(c.layout.CentreX + cw - 4, cy) & 0xFF, 0xE0u);
    // The 400 x 100 picture is drawn 200 x 50: its left half blue, right half orange.
    const POINT pic = c.Body(c.map.Picture);
    EXPECT_EQ(c.map.Picture->Layout[kWidth], 200);
    EXPECT_EQ(c.map.Picture->Layout[kHeight], 50);
    EXPECT_EQ(c.buffer.Pixel(pic.x + 50, pic.y + 25), 0x2080E0u);
    EXPECT_EQ(c.buffer.Pixel(pic.x + 150, pic.y + 25), 0xF0A020u);
    // The clock panel darkens the corner.
    EXPECT_NE(c.buffer.Pixel(4, 36), 0xFFFFFFu);
    // Every drawn tree node has its hit record; the hidden child has none.
    EXPECT_NE(c.layout.RightHitMap.Find(c.map.Step1), nullptr);
    EXPECT_NE(c.layout.LeftHitMap.Find(c.map.L1), nullptr);
    EXPECT_EQ(c.layout.RightHitMap.Find(c.map.Folded->FirstChild), nullptr);
    EXPECT_EQ(c.layout.HitTest(POINT{step1.x + 3, step1.y + 3}), c.map.Step1);
}

TEST(MapPaint, SmallestAndLargestZoom)
{
    for (int zoom : {40, 320}) {
        Canvas c;
        while (c.layout.Zoom != zoom)
            c.layout.SetZoom(zoom < 100 ? 0 : 1);
        c.Paint();
        c.Save(zoom == 40 ? "mapview-zoom-40.png" : "mapview-zoom-320.png");
        const POINT body = c.Body(c.map.Plan);
        if (c.layout.GetOffscreenEdge(c.map.Plan) == 0) {
            EXPECT_EQ(c.buffer.Pixel(body.x + 5, body.y + c.map.Plan->Layout[kHeight] / 2), 0xFFFFFFu) << zoom;
        }
        EXPECT_EQ(c.layout.NodeGap, zoom / 10);
    }
}

TEST(MapPaint, HoverSelectionAndDropTarget)
{
    Canvas c;
    c.map.doc.SelectedNode = c.map.Step1;
    c.layout.DropTargetNode = c.map.L1;
    c.layout.HoverNode = c.map.Step2;
    c.layout.EdgeHandleNode = c.map.Blinker;
    c.layout.CentreFoldHover = 1;
    c.map.doc.SelectedImage = c.map.Picture;
    c.Paint();
    c.Save("mapview-states.png");
    const POINT sel = c.Body(c.map.Step1);
    EXPECT_EQ(c.buffer.Pixel(sel.x + 5, sel.y + 5), Px(0xC8FFFF));
    const POINT drop = c.Body(c.map.L1);
    EXPECT_EQ(c.buffer.Pixel(drop.x + 5, drop.y + 5), Px(0xDEFFFF));
    // The hover frame surrounds the whole box (memo included) in 0xC0C0C0.
    const CTreeNode* h = c.map.Step2;
    const int midY = h->Layout[kY] + h->Layout[kHeight] / 2;
    EXPECT_TRUE(Near(c.buffer.Pixel(h->Layout[kX], midY), Px(0xC0C0C0))) << "hover frame";
    // The selected picture has its corner handles.
    const POINT pic = c.Body(c.map.Picture);
    EXPECT_EQ(c.buffer.Pixel(pic.x - 1, pic.y - 1), Px(0x62B0FF));
}

TEST(MapPaint, ScrolledAwayNodesGetNoHitRecords)
{
    Canvas c;
    // Scrolled 600 down: the whole map lies above the window.
    c.Paint(POINT{0, 600});
    EXPECT_TRUE(c.layout.RightHitMap.empty());
    EXPECT_TRUE(c.layout.LeftHitMap.empty());
    EXPECT_EQ(c.layout.HitTest(POINT{500, 10}), nullptr);
}

TEST(MapPaint, BlinkTicksHideAndShowTitlesButKeepTheBody)
{
    Canvas c;
    c.painter.BlinkingOn = true;
    c.Paint();
    std::vector<RECT> invalid;
    EXPECT_EQ(c.painter.OnBlinkTick(invalid), 1);  // phase 0: shown
    EXPECT_EQ(c.map.Blinker->BlinkShown, 1);
    ASSERT_EQ(invalid.size(), 1u);
    invalid.clear();
    EXPECT_EQ(c.painter.OnBlinkTick(invalid), 1);  // phase 1: hidden
    EXPECT_EQ(c.map.Blinker->BlinkShown, 0);
    EXPECT_EQ(c.map.Step1->BlinkShown, 1);
    c.Paint();
    // The hidden title leaves a plain white body behind.
    const POINT b = c.Body(c.map.Blinker);
    bool inked = false;
    for (int y = b.y + 4; y < b.y + c.map.Blinker->Layout[kHeight] - 4; ++y)
        for (int x = b.x + 10; x < b.x + c.map.Blinker->Layout[kWidth] - 10; ++x)
            inked |= c.buffer.Pixel(x, y) != 0xFFFFFFu;
    EXPECT_FALSE(inked);
    c.painter.BlinkingOn = false;
    invalid.clear();
    EXPECT_EQ(c.painter.OnBlinkTick(invalid), 0);
    EXPECT_TRUE(invalid.empty());
}

TEST(MapPaint, PictureFitAndBoxConnection)
{
    EXPECT_EQ(CSize(MapPainter::FitPicture(400, 100)), CSize(200, 50));
    EXPECT_EQ(CSize(MapPainter::FitPicture(150, 150)), CSize(150, 150));
    EXPECT_EQ(CSize(MapPainter::FitPicture(100, 400)), CSize(50, 200));
    POINT a{}, b{};
    ASSERT_TRUE(MapPainter::ConnectBoxes(RECT{0, 0, 100, 50}, RECT{300, 0, 400, 50}, a, b));
    EXPECT_EQ(CPoint(a), CPoint(100, 25));
    EXPECT_EQ(CPoint(b), CPoint(300, 25));
    ASSERT_TRUE(MapPainter::ConnectBoxes(RECT{0, 0, 100, 50}, RECT{0, 200, 100, 250}, a, b));
    EXPECT_EQ(CPoint(a), CPoint(50, 50));
    EXPECT_EQ(CPoint(b), CPoint(50, 200));
}

TEST(MapPaint, ConnectionWordIsHitAlongItsConnector)
{
    Canvas c;
    c.Paint();
    const CTreeNode* u = c.map.Under;
    // The connector ends at the child's inner edge, at its bottom (Type 1).
    const POINT end{u->Layout[kX] + c.layout.ScrollOriginX, u->Layout[kY] + u->Layout[kHeight] + c.layout.ScrollOriginY};
    EXPECT_EQ(c.painter.HitTestNodeArm(POINT{end.x - 2, end.y + 3}), 0) << end.x << "," << end.y;
    EXPECT_EQ(c.painter.HitTestNodeArm(POINT{end.x + 200, end.y + 100}), -1);
}

// A fan of children on either side, long enough that their connectors cross the view from
// parents far above or below it, with memos, symbols and frames among them; painted with the
// connectors of both sides kept until they are drawn over (by one thread or several), the
// pixels are those of painting each parent's connectors as soon as they are drawn.
TEST(MapPaint, ConnectorsKeptAcrossParentsPaintTheSamePixelsAsBatchesPaintedAtOnce)
{
    Canvas c;
    for (int i = 0; i < 160; ++i)
        for (CTreeNode* parent : {c.map.Step2, c.map.Left}) {
            CTreeNode* child = c.map.Add(parent, ("fan " + std::to_string(i)).c_str(), RGB(50 * (i % 5), 0x80, 0x60));
            child->Border = RGB(0x40, 40 * (i % 6), 0x80);
            child->Type = i % 4 ? 1 : 0;
            if (i % 9 == 0)
                child->Memo = std::make_unique<CMemoNode>(Gbk("备注 memo"));
            if (i % 11 == 0) {
                child->Symbol.Shown = 1;
                child->Symbol.Id = 2;
            }
        }
    c.Paint();
    int painted = 0;
    for (int y : {0, 1500, 3000, 4500}) {
        CAggWrapper::SetKeepClosedBatches(false);
        CAggWrapper::SetBatchThreads(1);
        c.Paint(POINT{0, y});
        const std::vector<uint32_t> atOnce(c.buffer.Pixels(), c.buffer.Pixels() + kCanvasWidth * kCanvasHeight);
        CAggWrapper::SetKeepClosedBatches(true);
        for (int threads : {1, 2, 3, 6}) {
            CAggWrapper::SetBatchThreads(threads);
            c.Paint(POINT{0, y});
            size_t differing = 0;
            for (size_t i = 0; i < atOnce.size(); ++i)
                differing += atOnce[i] != c.buffer.Pixels()[i];
            EXPECT_EQ(differing, 0u) << "scrolled to " << y << ", " << threads << " threads";
        }
        if (y == 1500)
            c.Save("map-paint-fans.png");
        for (int x = 0; x < kCanvasWidth; ++x)
            painted += atOnce[static_cast<size_t>(kCanvasHeight / 2 * kCanvasWidth + x)] != atOnce.front();
    }
    CAggWrapper::SetBatchThreads(0);
    EXPECT_GT(painted, 8);
}

} // namespace

namespace {

// A picture with a transparent left band over black and white one-pixel stripes.
std::string StripedPngWithTransparentBand()
{
    CxImage image(400, 100, 24);
    image.AlphaCreate();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            const BYTE v = (x % 2) ? 255 : 0;
            image.SetPixelColor(x, y, RGB(v, v, v));
            image.AlphaSet(x, y, x < 40 ? 0 : 255);
        }
    BYTE* buffer = nullptr;
    LONG size = 0;
    if (!image.EncodeToBuffer(buffer, size, CxImageFormat::Png))
        return std::string();
    std::string bytes(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
    CxImage::FreeMemory(buffer);
    return bytes;
}

TEST(MapPaint, PicturesKeepTheirTransparencyAndShrinkByAreaAverage)
{
    Canvas c;
    const std::string png = StripedPngWithTransparentBand();
    ASSERT_FALSE(png.empty());
    c.map.Picture->Image.Bytes = png;
    c.Paint();
    c.Save("mapview-picture-alpha.png");
    ASSERT_EQ(c.map.Picture->Layout[kWidth], 200);
    const POINT pic = c.Body(c.map.Picture);
    // The transparent band shows the canvas below it, not black.
    EXPECT_EQ(c.buffer.Pixel(pic.x + 5, pic.y + 25), 0xFFFFFFu);
    // Two source stripes meet in every drawn pixel: grey, not a picked black or white pixel.
    for (int x : {30, 31, 100, 151})
        EXPECT_TRUE(Near(c.buffer.Pixel(pic.x + x, pic.y + 25), 0x7F7F7F, 2)) << x;
}

} // namespace

namespace {

// A relation line between two nodes close together cannot carry its text along the curve: the
// text becomes one straight label, a band as wide as the text and one line high.
TEST(MapPaint, ShortCurveTextBecomesAStraightLabel)
{
    Canvas c;
    const int slot = c.map.doc.TakeLineSlot();
    CLinkLine& line = c.map.doc.RelationLines[static_cast<size_t>(slot)];
    line.Start = c.map.Step1;
    line.End = c.map.Step2;
    line.Type = 0;
    line.LineType = 0;
    line.Text = "a rather long label for a short curve";
    line.Style.Empty();
    line.Color = RGB(255, 0, 255);
    line.LineColor = RGB(0x80, 0x80, 0x80);
    c.Paint();
    c.Save("mapview-short-curve-label.png");
    int left = 100000, right = -1, top = 100000, bottom = -1;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            const uint32_t p = c.buffer.Pixel(x, y);
            if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) > 200) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(right, 0);
    EXPECT_GT(right - left, 150);
    EXPECT_LT(bottom - top, 24);
}

} // namespace

// A picture drawn band by band (the PNG export) is the picture drawn in one piece, whatever the
// band height: elements that cross a band's edge (connectors, the tapered band, memo bubbles, the
// boundary frame, dashed relation lines bulging beyond their ends and their texts, the clock
// panel) continue across it, dashes keep their places, and fixed places stay where they are.
// Anti-aliased edges cut at a band's edge may round a level or two apart.
TEST(MapPaint, PictureInBandsIsThePictureInOnePiece)
{
    Canvas c;
    c.painter.Clock.On = true;
    c.painter.Clock.Panel = CRect(2, 2, 140, 40);
    // A relation line bulging far above and below its ends, and a selection the picture leaves out.
    CLinkLine& bulge = c.map.Link(0, c.map.Step2, c.map.Under, "bulge", 0x0000C0);
    bulge.SSht = -260, bulge.ESht = 300;
    c.map.doc.SelectedNode = c.map.Step1;
    const int time[3] = {10, 20, 30};
    const SIZE client{kCanvasWidth, kCanvasHeight};
    c.Paint();
    const CRect extent = c.layout.ScrollExtent;
    const int w = extent.Width() + 12 + 40, h = extent.Height() + 40 + 80;
    const POINT origin{12 - extent.left, 12 - extent.top};
    PaintBuffer whole(w, h);
    ASSERT_TRUE(whole.IsValid());
    c.painter.PaintWholeMap(whole.Target(), client, POINT{0, 0}, origin, 0, time);
    for (int bandRows : {1, 23, 64, 200, h}) {
        PaintBuffer band(w, bandRows);
        int differing = 0, rowsSeen = 0;
        const bool done = c.painter.PaintWholeMapInBands(
            band.Target(), client, POINT{0, 0}, origin, h, 0, time, [&](int top, int rows) {
                EXPECT_EQ(top, rowsSeen);
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < w; ++x)
                        differing += !Near(band.Pixel(x, y), whole.Pixel(x, top + y), 2);
                rowsSeen += rows;
                return true;
            });
        EXPECT_TRUE(done);
        EXPECT_EQ(rowsSeen, h) << "bands of " << bandRows;
        EXPECT_EQ(differing, 0) << "bands of " << bandRows;
    }
    // Drawing stops at the first band refused.
    PaintBuffer band(w, 50);
    int calls = 0;
    EXPECT_FALSE(c.painter.PaintWholeMapInBands(band.Target(), client, POINT{0, 0}, origin, h, 0, time,
                                                [&](int, int) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    // The window's own paint is as before: the layout is the window's again.
    c.Paint();
    EXPECT_EQ(c.layout.Client.cx, kCanvasWidth);
    EXPECT_FALSE(c.layout.CullToBand);
    EXPECT_EQ(c.layout.RenderWholeMap, 0);
}
