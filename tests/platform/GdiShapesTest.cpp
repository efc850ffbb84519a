// Pixel-exact primitives: which pixels a shape covers, on a white surface.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/RegionData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Only these three colours get letters in Canvas::Row; any other colour reads as '?'.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white 24x24 window DC with a red pen and a blue brush selected.
struct Canvas {
    // Declared before `dc` so the surface exists before the constructor makes a DC over it and is
    // destroyed after the DC.
    gdi::Surface surface{24, 24};
    HDC dc = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;

    // Fills white first, then makes a DC covering the whole 24x24 surface at origin (0,0) and
    // selects the red pen and blue brush, so every shape draws a red outline with a blue fill.
    Canvas()
    {
        surface.Fill(0xFFFFFFFFu);
        dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 24, 24});
        pen = CreatePen(PS_SOLID, 1, kRed);
        brush = CreateSolidBrush(kBlue);
        SelectObject(dc, pen);
        SelectObject(dc, brush);
    }
    // Deletes the DC before the pen and brush that are still selected into it.
    ~Canvas()
    {
        DeleteDC(dc);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    // Reads the surface directly, not through the DC, so clipping and mapping on the DC do not
    // affect the reading.
    COLORREF At(int x, int y) const { return gdi::PixelColor(surface, x, y); }
    // One character per pixel of a row: '.' white, 'r' red, 'b' blue, '?' other.
    std::string Row(int y, int from, int to) const
    {
        std::string out;
        for (int x = from; x < to; ++x) {
            const COLORREF c = At(x, y);
            out += c == kWhite ? '.' : c == kRed ? 'r' : c == kBlue ? 'b' : '?';
        }
        return out;
    }
};

// One expected picture of Rectangle(2, 2, 8, 7) for a given pen.
struct RectCase {
    const char* name;
    bool nullPen;
    int penWidth;
    std::vector<std::string> rows;  // rows 1..7, columns 1..9 after Rectangle(2, 2, 8, 7)
};

TEST(GdiShapes, RectangleCoversTheDocumentedPixels)
{
    // With a 1-pixel pen the outline covers x 2..7 and y 2..6, because right and bottom are
    // exclusive. A null pen fills only x 2..6 and y 2..5. A 3-pixel pen spreads one pixel on each
    // side of the frame, x 1..8 and y 1..7, leaving blue only at x 4..5 on row 4.
    const RectCase cases[] = {
        {"one-pixel pen", false, 1,
         {".........", ".rrrrrr..", ".rbbbbr..", ".rbbbbr..", ".rbbbbr..", ".rrrrrr..", "........."}},
        {"null pen shrinks the fill by one", true, 1,
         {".........", ".bbbbb...", ".bbbbb...", ".bbbbb...", ".bbbbb...", ".........", "........."}},
        {"three-pixel pen is centred on the frame", false, 3,
         {"rrrrrrrr.", "rrrrrrrr.", "rrrrrrrr.", "rrrbbrrr.", "rrrrrrrr.", "rrrrrrrr.", "rrrrrrrr."}},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        if (c.nullPen)
            SelectObject(canvas.dc, GetStockObject(NULL_PEN));
        HPEN wide = nullptr;
        // The wide pen replaces the Canvas's 1-pixel red pen only for widths above one.
        if (c.penWidth > 1) {
            wide = CreatePen(PS_SOLID, c.penWidth, kRed);
            SelectObject(canvas.dc, wide);
        }
        Rectangle(canvas.dc, 2, 2, 8, 7);
        for (int y = 1; y <= 7; ++y)
            EXPECT_EQ(canvas.Row(y, 1, 10), c.rows[static_cast<size_t>(y - 1)]) << c.name << " row " << y;
        // Selects a stock pen so `wide` is no longer selected when it is deleted.
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        DeleteObject(wide);
    }
}

// Each line is drawn from its start point up to but not including its end point, and the current
// position still moves to the end point.
TEST(GdiShapes, LinesExcludeTheirEndPoint)
{
    struct LineCase {
        POINT from, to;
        POINT lastDrawn, firstNot;
    };
    // For the diagonal (2,2)-(9,9) the last pixel drawn is (8,8); for right-to-left lines the
    // excluded end is the left one.
    const LineCase cases[] = {
        {{2, 5}, {10, 5}, {9, 5}, {10, 5}},    // horizontal
        {{5, 2}, {5, 10}, {5, 9}, {5, 10}},    // vertical
        {{10, 5}, {2, 5}, {3, 5}, {2, 5}},     // right to left
        {{2, 2}, {9, 9}, {8, 8}, {9, 9}},      // diagonal
    };
    for (const auto& c : cases) {
        Canvas canvas;
        MoveToEx(canvas.dc, c.from.x, c.from.y, nullptr);
        LineTo(canvas.dc, c.to.x, c.to.y);
        EXPECT_EQ(canvas.At(c.from.x, c.from.y), kRed);
        EXPECT_EQ(canvas.At(c.lastDrawn.x, c.lastDrawn.y), kRed);
        EXPECT_EQ(canvas.At(c.firstNot.x, c.firstNot.y), kWhite);
        POINT pos{};
        GetCurrentPositionEx(canvas.dc, &pos);
        EXPECT_EQ(pos.x, c.to.x);
        EXPECT_EQ(pos.y, c.to.y);
    }
}

TEST(GdiShapes, FillRectExcludesRightAndBottomAndTakesSystemColourBrushes)
{
    Canvas canvas;
    const RECT r{3, 4, 7, 9};
    // A brush value of a system colour index plus one selects that system colour; the filled block
    // covers (3,4)..(6,8), and x=7 and y=9 stay white.
    FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNSHADOW + 1)));
    EXPECT_EQ(canvas.At(3, 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.At(6, 8), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.At(7, 8), kWhite);
    EXPECT_EQ(canvas.At(6, 9), kWhite);
    EXPECT_EQ(canvas.At(2, 4), kWhite);
}

TEST(GdiShapes, EllipseIsSymmetricAndInsideItsBox)
{
    Canvas canvas;
    Ellipse(canvas.dc, 2, 3, 20, 17);
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (canvas.At(x, y) != kWhite) {
                minX = std::min(minX, x); maxX = std::max(maxX, x);
                minY = std::min(minY, y); maxY = std::max(maxY, y);
                // Mirrors across the box centre: x runs over 2..19 (right edge 20 exclusive), so x
                // mirrors to 2+19-x; y runs over 3..16 and mirrors to 3+16-y.
                EXPECT_EQ(canvas.At(2 + 19 - x, y), canvas.At(x, y)) << x << "," << y;
                EXPECT_EQ(canvas.At(x, 3 + 16 - y), canvas.At(x, y)) << x << "," << y;
            }
    EXPECT_EQ(minX, 2);
    EXPECT_EQ(maxX, 19);
    EXPECT_EQ(minY, 3);
    EXPECT_EQ(maxY, 16);
    EXPECT_EQ(canvas.At(11, 10), kBlue);  // centre filled with the brush
    EXPECT_EQ(canvas.At(2, 10), kRed);    // outline at the box's left edge
}

TEST(GdiShapes, ClipRegionAndSaveRestore)
{
    Canvas canvas;
    // Saves the DC so that RestoreDC later drops both clip changes at once.
    const int saved = SaveDC(canvas.dc);
    IntersectClipRect(canvas.dc, 5, 5, 10, 10);
    // Removing the single pixel (7,7) from the 5..9 square makes the clip region more than one
    // rectangle, hence COMPLEXREGION below.
    ExcludeClipRect(canvas.dc, 7, 7, 8, 8);
    const RECT all{0, 0, 24, 24};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(9, 9), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(7, 7), kWhite);
    EXPECT_EQ(canvas.At(10, 9), kWhite);
    EXPECT_EQ(canvas.At(4, 5), kWhite);
    RECT box{};
    EXPECT_EQ(GetClipBox(canvas.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    ASSERT_TRUE(RestoreDC(canvas.dc, saved));
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 24);
}

TEST(GdiShapes, WindowDcDrawsAtItsOriginAndStaysInsideItsClip)
{
    gdi::Surface surface(40, 30);
    surface.Fill(0xFFFFFFFFu);
    // The DC's origin is surface (10,5) and its clip is the 10x10 rectangle there, so DC
    // coordinates 0..9 map to surface 10..19 and 5..14.
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{10, 5}, RECT{10, 5, 20, 15});
    const RECT r{-5, -5, 50, 50};
    // An oversized rectangle reaches the surface only inside the DC's clip; the checks probe one
    // pixel past each side.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(gdi::PixelColor(surface, 10, 5), RGB(0, 0, 0));
    EXPECT_EQ(gdi::PixelColor(surface, 19, 14), RGB(0, 0, 0));
    EXPECT_EQ(gdi::PixelColor(surface, 9, 5), kWhite);
    EXPECT_EQ(gdi::PixelColor(surface, 20, 14), kWhite);
    EXPECT_EQ(gdi::PixelColor(surface, 19, 15), kWhite);
    // DC (2,3) plus origin (10,5) lands on surface (12,8).
    SetPixel(dc, 2, 3, kRed);
    EXPECT_EQ(gdi::PixelColor(surface, 12, 8), kRed);
    EXPECT_EQ(GetPixel(dc, 2, 3), kRed);
    // DC x 20 lies outside the 10-pixel-wide clip, so reading it returns CLR_INVALID.
    EXPECT_EQ(GetPixel(dc, 20, 3), CLR_INVALID);
    EXPECT_TRUE(DeleteDC(dc));
    // A second DeleteDC on the same handle returns FALSE.
    EXPECT_FALSE(DeleteDC(dc));
}

// Deleting the selected pen succeeds and the DC keeps drawing with it, but once it is deselected
// the handle no longer exists, so selecting it again returns null. Deleting a stock pen returns
// TRUE and leaves it usable.
TEST(GdiShapes, DeletingASelectedObjectIsHarmless)
{
    Canvas canvas;
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(canvas.dc, green);
    EXPECT_EQ(old, canvas.pen);
    EXPECT_TRUE(DeleteObject(green));
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 5, 0);  // still draws with the deleted pen
    EXPECT_EQ(canvas.At(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(SelectObject(canvas.dc, old), green);
    EXPECT_EQ(SelectObject(canvas.dc, green), nullptr);  // the handle is gone now
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects survive deletion
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
}

TEST(GdiShapes, FocusRectDrawnTwiceRestoresThePixels)
{
    Canvas canvas;
    const RECT fill{0, 0, 24, 24};
    FillRect(canvas.dc, &fill, GetSysColorBrush(COLOR_BTNFACE));
    const RECT r{3, 3, 15, 12};
    // The focus rectangle toggles pixels: on the 12-pixel top edge every other pixel changes (6 of
    // them), the interior is untouched, and drawing again at the same place restores every pixel.
    DrawFocusRect(canvas.dc, &r);
    int changed = 0;
    for (int x = 3; x < 15; ++x)
        changed += canvas.At(x, 3) != GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(changed, 6);  // every other pixel of the top edge
    EXPECT_EQ(canvas.At(8, 7), GetSysColor(COLOR_BTNFACE));
    DrawFocusRect(canvas.dc, &r);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(canvas.At(x, y), GetSysColor(COLOR_BTNFACE)) << x << "," << y;
}

TEST(GdiShapes, AnisotropicMappingScalesCoordinates)
{
    Canvas canvas;
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    // Window extent 100x100 onto viewport 20x10 at viewport origin (2,2): x maps to x*20/100 + 2
    // and y to y*10/100 + 2, so (50,100) becomes (12,12).
    SetWindowExtEx(canvas.dc, 100, 100, nullptr);
    SetViewportExtEx(canvas.dc, 20, 10, nullptr);
    SetViewportOrgEx(canvas.dc, 2, 2, nullptr);
    POINT p{50, 100};
    LPtoDP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 12);
    DPtoLP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 100);
    const RECT r{0, 0, 50, 50};
    // Logical 0..50 maps to device x 2..12 and y 2..7, both right ends exclusive, so (11,6) is
    // black while (12,6) and (11,7) stay white.
    FillRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(11, 6), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(12, 6), kWhite);
    EXPECT_EQ(canvas.At(11, 7), kWhite);
}

TEST(GdiShapes, RegionPaintsLandAtTheWindowDcsOrigin)
{
    // Region (2,2)-(8,7) on a DC whose origin is (10,5) of the surface: (12,7)-(18,12) there.
    struct Case {
        const char* name;
        std::function<BOOL(HDC, HRGN, HBRUSH)> paint;
        COLORREF edge;
        COLORREF inside;
    };
    const COLORREF black = RGB(0, 0, 0);
    // Fill and frame use the brush argument; paint uses the brush selected into the DC, which is
    // why `blue` is selected below. Inverting white gives black. A 1x1 frame colours only the
    // border and leaves the inside white.
    const Case cases[] = {
        {"fill", [](HDC dc, HRGN r, HBRUSH b) { return FillRgn(dc, r, b); }, kBlue, kBlue},
        {"paint", [](HDC dc, HRGN r, HBRUSH) { return PaintRgn(dc, r); }, kBlue, kBlue},
        {"invert", [](HDC dc, HRGN r, HBRUSH) { return InvertRgn(dc, r); }, black, black},
        {"frame", [](HDC dc, HRGN r, HBRUSH b) { return FrameRgn(dc, r, b, 1, 1); }, kBlue, kWhite},
    };
    for (const Case& c : cases) {
        gdi::Surface surface(40, 30);
        surface.Fill(0xFFFFFFFFu);
        HDC dc = gdi::CreateSurfaceDC(surface, POINT{10, 5}, RECT{10, 5, 30, 25});
        HBRUSH blue = CreateSolidBrush(kBlue);
        SelectObject(dc, blue);
        HRGN region = CreateRectRgn(2, 2, 8, 7);
        EXPECT_TRUE(c.paint(dc, region, blue)) << c.name;
        // (12,7) and (17,11) are the region's first and last pixels at the DC origin; (11,6) and
        // (18,12) lie one pixel outside them.
        EXPECT_EQ(gdi::PixelColor(surface, 12, 7), c.edge) << c.name;
        EXPECT_EQ(gdi::PixelColor(surface, 17, 11), c.edge) << c.name;
        EXPECT_EQ(gdi::PixelColor(surface, 14, 9), c.inside) << c.name;
        EXPECT_EQ(gdi::PixelColor(surface, 11, 6), kWhite) << c.name;
        EXPECT_EQ(gdi::PixelColor(surface, 18, 12), kWhite) << c.name;
        // A null region makes every paint function return FALSE.
        EXPECT_FALSE(c.paint(dc, nullptr, blue)) << c.name << ": no region";
        DeleteObject(region);
        DeleteDC(dc);
        DeleteObject(blue);
    }
}

TEST(GdiShapes, RegionsCombineAsRectangleLists)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    // The union of two overlapping squares needs several rectangles, hence COMPLEXREGION; (12,2)
    // lies in neither square.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(out, 12, 12));
    EXPECT_FALSE(PtInRegion(out, 12, 2));
    RECT box{};
    GetRgnBox(out, &box);
    EXPECT_EQ(box.right, 15);
    // The intersection is the single rectangle (5,5)-(10,10); subtracting a region from itself
    // leaves NULLREGION.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), SIMPLEREGION);
    GetRgnBox(out, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.bottom, 10);
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    HRGN ellipse = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(PtInRegion(ellipse, 10, 5));
    EXPECT_FALSE(PtInRegion(ellipse, 0, 0));
    // The ellipse's right coordinate is exclusive like the rectangles', so (20,5) lies outside
    // while the centre (10,5) lies inside.
    EXPECT_FALSE(PtInRegion(ellipse, 20, 5));
    for (HRGN r : {a, b, out, ellipse})
        DeleteObject(r);
}

} // namespace

namespace {

// A region hands out its rectangles band by band, top to bottom and left to right, and they
// cover exactly the pixels it holds; a buffer too small, or none, gets only the size it needs.
TEST(GdiShapes, RegionDataListsTheRectanglesThatMakeTheRegion)
{
    HRGN ring = CreateRectRgn(0, 0, 10, 10);
    HRGN hole = CreateRectRgn(3, 4, 6, 7);
    // The hole splits the 10x10 square into three bands: rows 0..3 whole, rows 4..6 in two pieces
    // around x 3..5, and rows 7..9 whole, which gives the four rectangles in `want`.
    CombineRgn(ring, ring, hole, RGN_DIFF);
    const DWORD needed = GetRegionData(ring, 0, nullptr);
    ASSERT_EQ(needed, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT));
    std::vector<unsigned char> bytes(needed);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    // A buffer one byte short still returns the needed size; the test checks only that return
    // value, then fills the buffer with the right size.
    EXPECT_EQ(GetRegionData(ring, needed - 1, data), needed);
    ASSERT_EQ(GetRegionData(ring, needed, data), needed);
    EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
    EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
    ASSERT_EQ(data->rdh.nCount, 4u);
    EXPECT_EQ(data->rdh.nRgnSize, 4 * sizeof(RECT));
    EXPECT_EQ(data->rdh.rcBound.right, 10);
    EXPECT_EQ(data->rdh.rcBound.bottom, 10);
    std::vector<RECT> rects(4);
    std::memcpy(rects.data(), data->Buffer, 4 * sizeof(RECT));
    const RECT want[] = {{0, 0, 10, 4}, {0, 4, 3, 7}, {6, 4, 10, 7}, {0, 7, 10, 10}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rects[i].left, want[i].left) << i;
        EXPECT_EQ(rects[i].top, want[i].top) << i;
        EXPECT_EQ(rects[i].right, want[i].right) << i;
        EXPECT_EQ(rects[i].bottom, want[i].bottom) << i;
    }
    // An ellipse's rectangles hold exactly its pixels.
    HRGN ellipse = CreateEllipticRgn(1, 2, 30, 21);
    std::vector<unsigned char> ellipseBytes(GetRegionData(ellipse, 0, nullptr));
    auto* ellipseData = reinterpret_cast<RGNDATA*>(ellipseBytes.data());
    ASSERT_EQ(GetRegionData(ellipse, static_cast<DWORD>(ellipseBytes.size()), ellipseData), ellipseBytes.size());
    std::vector<RECT> parts(ellipseData->rdh.nCount);
    std::memcpy(parts.data(), ellipseData->Buffer, parts.size() * sizeof(RECT));
    // Scans past the ellipse's box (1..29 by 2..20) so that a rectangle leaking outside the region
    // would count; each pixel must lie in exactly one rectangle, so overlaps fail as well as gaps.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            int hits = 0;
            for (const RECT& r : parts)
                hits += x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            EXPECT_EQ(hits, PtInRegion(ellipse, x, y) ? 1 : 0) << x << "," << y;
        }
    // A null region reports a size of zero.
    EXPECT_EQ(GetRegionData(nullptr, 0, nullptr), 0u);
    for (HRGN r : {ring, hole, ellipse})
        DeleteObject(r);
}

TEST(GdiShapes, RegionCombinationTable)
{
    struct Case {
        const char* name;
        RECT a, b;
        int mode;
        int kind;
        std::vector<POINT> inside, outside;
    };
    // Rectangles touching side by side in the same band merge into one, so the OR case is
    // SIMPLEREGION. Subtracting a distant rectangle leaves the first one unchanged. An
    // intersection of one band with two bands is the single rectangle (2,2)-(4,4).
    const Case cases[] = {
        {"and of disjoint", {0, 0, 5, 5}, {6, 0, 9, 5}, RGN_AND, NULLREGION, {}, {{2, 2}, {7, 2}}},
        {"and of one band and two", {0, 0, 10, 4}, {2, 2, 4, 8}, RGN_AND, SIMPLEREGION, {{2, 2}, {3, 3}}, {{2, 1}, {2, 4}}},
        {"diff punches a hole", {0, 0, 10, 10}, {3, 3, 6, 6}, RGN_DIFF, COMPLEXREGION, {{2, 4}, {6, 4}, {4, 2}}, {{3, 3}, {5, 5}}},
        {"diff with nothing left", {3, 3, 6, 6}, {0, 0, 10, 10}, RGN_DIFF, NULLREGION, {}, {{4, 4}}},
        {"diff of a far rectangle", {0, 0, 4, 4}, {20, 20, 30, 30}, RGN_DIFF, SIMPLEREGION, {{0, 0}, {3, 3}}, {{4, 4}}},
        {"xor of overlapping", {0, 0, 6, 6}, {3, 3, 9, 9}, RGN_XOR, COMPLEXREGION, {{1, 1}, {7, 7}}, {{4, 4}, {7, 1}}},
        {"or of touching", {0, 0, 5, 5}, {5, 0, 9, 5}, RGN_OR, SIMPLEREGION, {{4, 4}, {5, 4}, {8, 0}}, {{9, 0}}},
    };
    for (const auto& c : cases) {
        HRGN a = CreateRectRgnIndirect(&c.a);
        HRGN b = CreateRectRgnIndirect(&c.b);
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.name;
        for (const auto& p : c.inside)
            EXPECT_TRUE(PtInRegion(out, p.x, p.y)) << c.name << " " << p.x << "," << p.y;
        for (const auto& p : c.outside)
            EXPECT_FALSE(PtInRegion(out, p.x, p.y)) << c.name << " " << p.x << "," << p.y;
        for (HRGN r : {a, b, out})
            DeleteObject(r);
    }
}

} // namespace

namespace {

TEST(GdiShapes, ASurfaceResizedUnderItsDcKeepsDrawingInside)
{
    gdi::Surface surface(40, 40);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 40, 40});
    const RECT all{0, 0, 40, 40};
    // The first fill paints the whole 40x40 surface, which is not filled at creation in this test.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // After the shrink the full 40x40 rectangle is still requested, but only the remaining 10x10
    // pixels are painted and the DC's clip box follows the new size.
    surface.Resize(10, 10);  // the window shrank before the DC was retargeted
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(gdi::PixelColor(surface, 9, 9), RGB(0, 0, 0));
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 10);
    DeleteDC(dc);
}

// A resized surface keeps the pixels the old and new sizes share, and every other pixel (the
// new part of each kept row and the new rows) is opaque black, whatever the memory held before.
TEST(GdiShapes, AResizedSurfaceKeepsTheSharedPixelsAndBlackensTheRest)
{
    struct Case {
        int fromW, fromH, toW, toH;
    };
    const Case cases[] = {
        {8, 6, 13, 9},  // wider and taller
        {8, 6, 5, 9},   // narrower, taller
        {8, 6, 13, 4},  // wider, shorter
        {8, 6, 3, 2},   // smaller
        {8, 6, 8, 6},   // the same size
        {0, 0, 7, 5},   // from nothing
        {8, 6, 0, 4},   // to no width
    };
    // Gives each pixel its own opaque value for the tested sizes; mark(0,0) is 0xFF000001, so a
    // kept pixel never equals the black 0xFF000000 expected in new areas.
    const auto mark = [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 4099 + y * 31 + 1); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromW) + "x" + std::to_string(c.fromH) + " to " + std::to_string(c.toW) + "x" +
                     std::to_string(c.toH));
        // Leave freed garbage about, so that uninitialised new pixels would show.
        { std::vector<uint32_t> garbage(4096, 0x12345678u); }
        gdi::Surface surface(c.fromW, c.fromH);
        for (int y = 0; y < c.fromH; ++y)
            for (int x = 0; x < c.fromW; ++x)
                surface.Row(y)[x] = mark(x, y);
        surface.Resize(c.toW, c.toH);
        ASSERT_EQ(surface.Width(), c.toW);
        ASSERT_EQ(surface.Height(), c.toH);
        // Rows are packed: four bytes per pixel and no padding, so a width of 0 gives a stride of
        // 0.
        EXPECT_EQ(surface.StrideBytes(), c.toW * 4);
        int wrong = 0;
        for (int y = 0; y < c.toH; ++y)
            for (int x = 0; x < c.toW; ++x) {
                const bool kept = x < c.fromW && y < c.fromH;
                // A pixel counts as kept only when it lies inside both the old and the new size;
                // every other pixel must be opaque black.
                wrong += surface.Pixel(x, y) != (kept ? mark(x, y) : 0xFF000000u);
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace

namespace {

// The box of non-white pixels.
RECT InkBox(const Canvas& canvas)
{
    // Starts inverted, as {24,24,-1,-1}, so the first non-white pixel sets every side; a blank
    // canvas leaves it inverted.
    RECT r{24, 24, -1, -1};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (canvas.At(x, y) != kWhite) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST(GdiShapes, EveryPrimitiveCoversExactlyItsBox)
{
    struct Case {
        const char* name;
        bool nullPen;
        void (*draw)(HDC);
        RECT box;
    };
    static const POINT square[4] = {{2, 3}, {10, 3}, {10, 9}, {2, 9}};
    // A null pen shrinks Rectangle and Ellipse by one pixel on the right and bottom. The polygon
    // outline and the polyline include the vertex (10,9), so their box ends at (11,10), while the
    // null-pen polygon fill stops at (10,9). PatBlt with negative extents and Rectangle with
    // swapped corners normalise to the same box. Pie and Arc cover only the upper-right quarter
    // and the upper half.
    const Case cases[] = {
        {"Rectangle", false, [](HDC dc) { Rectangle(dc, 2, 3, 10, 9); }, {2, 3, 10, 9}},
        {"Rectangle, null pen", true, [](HDC dc) { Rectangle(dc, 2, 3, 10, 9); }, {2, 3, 9, 8}},
        {"Rectangle, reversed corners", false, [](HDC dc) { Rectangle(dc, 10, 9, 2, 3); }, {2, 3, 10, 9}},
        {"Ellipse", false, [](HDC dc) { Ellipse(dc, 2, 3, 10, 9); }, {2, 3, 10, 9}},
        {"Ellipse, null pen", true, [](HDC dc) { Ellipse(dc, 2, 3, 10, 9); }, {2, 3, 9, 8}},
        {"RoundRect", false, [](HDC dc) { RoundRect(dc, 2, 3, 10, 9, 4, 4); }, {2, 3, 10, 9}},
        {"Polygon outline takes its vertices", false, [](HDC dc) { Polygon(dc, square, 4); }, {2, 3, 11, 10}},
        {"Polygon fill samples pixel centres", true, [](HDC dc) { Polygon(dc, square, 4); }, {2, 3, 10, 9}},
        {"Polyline leaves its last point", false, [](HDC dc) { Polyline(dc, square, 4); }, {2, 3, 11, 10}},
        {"LineTo", false, [](HDC dc) { MoveToEx(dc, 2, 3, nullptr); LineTo(dc, 10, 3); }, {2, 3, 10, 4}},
        {"FillRect", false, [](HDC dc) { const RECT r{2, 3, 10, 9}; FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }, {2, 3, 10, 9}},
        {"FrameRect", false, [](HDC dc) { const RECT r{2, 3, 10, 9}; FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }, {2, 3, 10, 9}},
        {"InvertRect", false, [](HDC dc) { const RECT r{2, 3, 10, 9}; InvertRect(dc, &r); }, {2, 3, 10, 9}},
        {"PatBlt", false, [](HDC dc) { PatBlt(dc, 2, 3, 8, 6, PATCOPY); }, {2, 3, 10, 9}},
        {"PatBlt with a negative extent", false, [](HDC dc) { PatBlt(dc, 10, 9, -8, -6, PATCOPY); }, {2, 3, 10, 9}},
        {"Pie quadrant", false, [](HDC dc) { Pie(dc, 2, 3, 10, 9, 10, 6, 6, 3); }, {6, 3, 10, 7}},
        {"Arc upper half", false, [](HDC dc) { Arc(dc, 2, 3, 10, 9, 10, 6, 2, 6); }, {2, 3, 10, 7}},
        {"DrawEdge", false, [](HDC dc) { RECT r{2, 3, 10, 9}; DrawEdge(dc, &r, EDGE_RAISED, BF_RECT); }, {2, 3, 10, 9}},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        if (c.nullPen)
            SelectObject(canvas.dc, GetStockObject(NULL_PEN));
        c.draw(canvas.dc);
        const RECT ink = InkBox(canvas);
        EXPECT_EQ(ink.left, c.box.left) << c.name;
        EXPECT_EQ(ink.top, c.box.top) << c.name;
        EXPECT_EQ(ink.right, c.box.right) << c.name;
        EXPECT_EQ(ink.bottom, c.box.bottom) << c.name;
    }
}

TEST(GdiShapes, WidePensGrowTheShapeEvenlyAndInsideFrameKeepsItInTheBox)
{
    // PS_SOLID at width 5 spreads evenly across the outline, beyond the 3..21 by 3..19 box;
    // PS_INSIDEFRAME must stay within that box. In both cases the left and right overhangs must be
    // equal.
    for (UINT style : {PS_SOLID, PS_INSIDEFRAME}) {
        Canvas canvas;
        HPEN pen = CreatePen(static_cast<int>(style), 5, kRed);
        SelectObject(canvas.dc, pen);
        Ellipse(canvas.dc, 3, 3, 21, 19);
        const RECT ink = InkBox(canvas);
        if (style == PS_INSIDEFRAME) {
            EXPECT_EQ(ink.left, 3);
            EXPECT_EQ(ink.top, 3);
            EXPECT_EQ(ink.right, 21);
            EXPECT_EQ(ink.bottom, 19);
        } else {
            EXPECT_LT(ink.left, 3);
            EXPECT_GT(ink.right, 21);
        }
        EXPECT_EQ(ink.left - 3, 21 - ink.right) << style;  // symmetric
        EXPECT_EQ(canvas.At(12, 11), kBlue) << style;
        // Selects a stock pen before deleting `pen` so the deleted handle is not left selected.
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(GdiShapes, DashedPensAlternateAndPaintGapsOnlyWhenOpaque)
{
    for (int mode : {TRANSPARENT, OPAQUE}) {
        Canvas canvas;
        HPEN pen = CreatePen(PS_DOT, 1, kRed);
        SelectObject(canvas.dc, pen);
        SetBkMode(canvas.dc, mode);
        SetBkColor(canvas.dc, kBlue);
        MoveToEx(canvas.dc, 0, 5, nullptr);
        LineTo(canvas.dc, 12, 5);
        // The dot pattern alternates three pixels on and three off from x=0. The opaque mode
        // paints the gaps in the blue background colour, the transparent mode leaves them white,
        // and x=12, the end point, is never drawn.
        EXPECT_EQ(canvas.Row(5, 0, 13), mode == OPAQUE ? "rrrbbbrrrbbb." : "rrr...rrr....");
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

} // namespace

namespace {

TEST(GdiShapes, VisibleRegionOfAWindowDcSurvivesClipChanges)
{
    gdi::Surface surface(30, 30);
    surface.Fill(0xFFFFFFFFu);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{5, 5}, RECT{5, 5, 25, 25});
    // A child window covers (10..15) x (10..15) on the surface.
    const gdi::Region visible = gdi::Region::Combine(gdi::Region(RECT{5, 5, 25, 25}), gdi::Region(RECT{10, 10, 15, 15}),
                                                     RGN_DIFF);
    gdi::SetSurfaceDCVisibleRegion(dc, &visible);
    IntersectClipRect(dc, 0, 0, 15, 15);
    // Removing the clip region undoes the IntersectClipRect, so the fill below reaches the whole
    // visible region, but the child's square stays excluded.
    SelectClipRgn(dc, nullptr);  // drops the clip region, not the visible region
    const RECT all{-5, -5, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(gdi::PixelColor(surface, 6, 6), RGB(0, 0, 0));
    EXPECT_EQ(gdi::PixelColor(surface, 24, 24), RGB(0, 0, 0));
    // Surface (12,12) lies under the child and stays white; (25,24) lies one pixel past the DC's
    // right edge.
    EXPECT_EQ(gdi::PixelColor(surface, 12, 12), RGB(255, 255, 255));
    EXPECT_EQ(gdi::PixelColor(surface, 25, 24), RGB(255, 255, 255));
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    // The clip box is reported in DC coordinates: surface 5..25 becomes 0..20.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 20);
    gdi::SetSurfaceDCVisibleRegion(dc, nullptr);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    DeleteDC(dc);
}

} // namespace

namespace {

TEST(GdiShapes, VeryLongLinesStillShowTheirVisiblePart)
{
    Canvas canvas;
    // Endpoints far outside the canvas still must paint the visible part of the line: all 24
    // pixels of row 5 and of column 7.
    MoveToEx(canvas.dc, -50000000, 5, nullptr);
    LineTo(canvas.dc, 50000000, 5);
    // The vertical line spans 4,000,000,000 units, more than a signed 32-bit int can hold.
    MoveToEx(canvas.dc, 7, -2000000000, nullptr);
    LineTo(canvas.dc, 7, 2000000000);
    EXPECT_EQ(canvas.Row(5, 0, 24), "rrrrrrrrrrrrrrrrrrrrrrrr");
    for (int y = 0; y < 24; ++y)
        EXPECT_EQ(canvas.At(7, y), kRed) << y;
}

} // namespace

TEST(GdiShapes, TheFirstBrushOfAProcessFillsWithItsOwnColour)
{
    // Each test runs in a process of its own: this brush may be the first GDI object made, and
    // its handle must not read as a (HBRUSH)(COLOR_x + 1) system brush.
    HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    // Brush handles up to 31 would fall in the system-colour range of the brush argument, so
    // FillRect would paint a system colour instead of grey.
    EXPECT_GT(reinterpret_cast<uintptr_t>(grey), 31u);
    gdi::Surface surface{4, 4};
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 4, 4});
    RECT all{0, 0, 4, 4};
    FillRect(dc, &all, grey);
    EXPECT_EQ(gdi::PixelColor(surface, 1, 1), RGB(200, 200, 200));
    DeleteDC(dc);
    DeleteObject(grey);
}
