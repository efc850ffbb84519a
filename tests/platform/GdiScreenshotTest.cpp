// A test window painted with shapes, Chinese and Latin text, blits and a gradient; its screenshot
// is kept under $BRELLIX_TEST_OUT and checked by key pixels and extents.
#include "platform/base/CodePage.h"
#include "platform/gdi/CDC.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Returns the folder named by BRELLIX_TEST_OUT. When the variable is unset it records a non-fatal
// failure and falls back to ".", so the screenshot is still written and the pixel checks still
// run.
std::string OutputFolder()
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    EXPECT_TRUE(out) << "BRELLIX_TEST_OUT is not set";
    return out ? out : ".";
}

// The ink box of pixels differing from `background` inside `area` (surface coordinates).
RECT InkBox(const gdi::Surface& s, const RECT& area, COLORREF background)
{
    // Starts as an inverted box, with left and top at the far edges and right and bottom one
    // before the near edges, so the first differing pixel sets all four sides. If nothing differs
    // the box stays inverted: for area {25,170,220,198} it stays {220,198,24,169}.
    RECT r{area.right, area.bottom, area.left - 1, area.top - 1};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (gdi::PixelColor(s, x, y) != background) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                // Right and bottom are exclusive, so a single ink pixel at x=12 gives left 12 and
                // right 13.
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST(GdiScreenshot, TestWindowPaintsShapesTextBlitsAndGradient)
{
    // The window's client area sits at (20, 30) in a larger top-level surface.
    gdi::Surface surface(680, 520);
    // Mid grey (read back as RGB(128,128,128)) differs from everything the window paints, so the
    // checks after the save can tell whether any drawing leaked outside the client rectangle.
    surface.Fill(0xFF808080u);
    const POINT origin{20, 30};
    // Client rectangle in surface coordinates: origin plus 640x480, the same size as `all`, so
    // client (0,0) lands on surface (20,30).
    const RECT client{20, 30, 660, 510};
    CDC dc;
    ASSERT_TRUE(dc.Attach(gdi::CreateSurfaceDC(surface, origin, client)));

    // The face colour is both the window background and the colour InkBox and the key-pixel checks
    // compare against.
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    CRect all(0, 0, 640, 480);
    dc.FillSolidRect(&all, face);

    // Shapes
    CPen red(PS_SOLID, 1, RGB(200, 0, 0));
    CBrush blue(RGB(40, 80, 200));
    CPen* oldPen = dc.SelectObject(&red);
    CBrush* oldBrush = dc.SelectObject(&blue);
    // With the 1-pixel red pen the outline covers (10,10) to (89,59); the right and bottom
    // coordinates are exclusive, as checked at the end of the test.
    dc.Rectangle(10, 10, 90, 60);
    dc.Ellipse(100, 10, 180, 60);
    dc.RoundRect(190, 10, 270, 60, 20, 20);
    const POINT star[5] = {{320, 8}, {338, 62}, {292, 28}, {348, 28}, {302, 62}};
    // WINDING also fills the star's inner pentagon; the crossing edges would leave it empty under
    // ALTERNATE.
    dc.SetPolyFillMode(WINDING);
    dc.Polygon(star, 5);
    dc.Pie(360, 10, 420, 60, 420, 35, 390, 10);
    CPen wide(PS_SOLID, 5, RGB(0, 128, 0));
    dc.SelectObject(&wide);
    dc.Arc(430, 10, 490, 60, 490, 35, 430, 35);
    const POINT curve[4] = {{500, 55}, {520, 0}, {560, 70}, {590, 15}};
    dc.PolyBezier(curve, 4);
    CPen dashed(PS_DASH, 1, RGB(0, 0, 0));
    dc.SelectObject(&dashed);
    // Transparent background mode leaves the gaps of the dashed line unpainted instead of filling
    // them with the background colour.
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo(10, 75);
    dc.LineTo(630, 75);
    // Puts the DC's own pen back so none of the local CPen objects stays selected when they go out
    // of scope; the brush is restored the same way below.
    dc.SelectObject(oldPen);
    CBrush hatch(HS_DIAGCROSS, RGB(128, 0, 128));
    dc.SelectObject(&hatch);
    dc.Rectangle(600, 10, 630, 60);
    dc.SelectObject(oldBrush);

    // Edges and frame controls
    CRect edge(10, 90, 90, 130);
    dc.DrawEdge(&edge, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    CRect sunken(100, 90, 180, 130);
    dc.DrawEdge(&sunken, EDGE_SUNKEN, BF_RECT);
    CRect check(190, 95, 203, 108), radio(210, 95, 222, 107), push(230, 90, 300, 130);
    dc.DrawFrameControl(&check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    dc.DrawFrameControl(&radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    dc.DrawFrameControl(&push, DFC_BUTTON, DFCS_BUTTONPUSH);
    CRect arrow(310, 90, 326, 106);
    dc.DrawFrameControl(&arrow, DFC_SCROLL, DFCS_SCROLLDOWN);
    dc.Draw3dRect(340, 90, 60, 40, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
    CRect focus(410, 90, 480, 130);
    dc.DrawFocusRect(&focus);

    // Text: Chinese in the Song face, Latin in Arial.
    CFont song, arial;
    LOGFONT lf{};
    // A negative height asks for a 16-pixel character height; the extent check at the end relies
    // on it, 7 characters times 16 pixels.
    lf.lfHeight = -16;
    lf.lfCharSet = GB2312_CHARSET;
    std::strcpy(lf.lfFaceName, Gbk("新宋体"));
    ASSERT_TRUE(song.CreateFontIndirect(&lf));
    ASSERT_TRUE(arial.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, 0, "Arial"));
    const CString chinese = Gbk("思维导图与笔记");
    const CString latin = "Mind maps and notes";
    CFont* oldFont = dc.SelectObject(&song);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(10, 145, chinese);
    // Measured while the Song font is still selected, because GetTextExtent uses the DC's current
    // font; the Latin extent is likewise taken before the font changes again.
    const CSize chineseSize = dc.GetTextExtent(chinese);
    dc.SelectObject(&arial);
    dc.SetTextColor(RGB(0, 0, 160));
    dc.TextOut(10, 170, latin);
    const CSize latinSize = dc.GetTextExtent(latin);
    dc.SelectObject(&song);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect para(300, 145, 460, 240);
    dc.FrameRect(&para, CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    // Shrinks the paragraph box by two pixels per side so the wrapped text cannot overwrite the
    // black frame.
    para.DeflateRect(2, 2);
    const CString wrapped = Gbk("这是一段需要自动换行的中文文字，mixed with English words.");
    dc.DrawText(wrapped, &para, DT_WORDBREAK);
    CRect ellipsis(470, 145, 630, 165);
    dc.DrawText(Gbk("很长很长的标题会被省略号截断"), &ellipsis, DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SelectObject(oldFont);

    // Blits: a checkerboard in a memory bitmap, copied, stretched and keyed.
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 16, 16));
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    // Magenta background first, then yellow top-left and teal bottom-right quadrants; the two
    // magenta quadrants act as the colour key for TransparentBlt.
    memory.FillSolidRect(0, 0, 16, 16, RGB(255, 0, 255));
    memory.FillSolidRect(0, 0, 8, 8, RGB(255, 200, 0));
    memory.FillSolidRect(8, 8, 8, 8, RGB(0, 160, 160));
    dc.BitBlt(10, 250, 16, 16, &memory, 0, 0, SRCCOPY);
    // Stretches 16x16 to 64x64, so each source pixel becomes a 4x4 block; TransparentBlt below
    // scales by 2.
    dc.StretchBlt(40, 250, 64, 64, &memory, 0, 0, 16, 16, SRCCOPY);
    dc.TransparentBlt(120, 250, 32, 32, &memory, 0, 0, 16, 16, RGB(255, 0, 255));
    // Deselects the bitmap before `bitmap` is destroyed at the end of the scope.
    memory.SelectObject(oldBitmap);

    // Gradient
    TRIVERTEX v[2];
    // TRIVERTEX channels are 16 bits wide, so 0xFF00 is full intensity (255) once reduced to 8
    // bits.
    v[0].x = 10; v[0].y = 330; v[0].Red = 0x0000; v[0].Green = 0x4000; v[0].Blue = 0xFF00;
    v[1].x = 630; v[1].y = 370; v[1].Red = 0xFF00; v[1].Green = 0xFF00; v[1].Blue = 0xFF00;
    GRADIENT_RECT g{0, 1};
    // Horizontal mode varies colour only with x, from vertex 0 at x=10 to vertex 1 at x=630, over
    // y 330..369.
    dc.GradientFill(v, 2, &g, 1, GRADIENT_FILL_RECT_H);

    const std::string path = OutputFolder() + "/gdi-test-window.png";
    // The PNG is saved before any pixel check, so it exists for inspection even when a later
    // expectation fails.
    ASSERT_TRUE(gdi::SaveSurfacePng(surface, path));
    EXPECT_TRUE(std::filesystem::exists(path));

    // Nothing outside the client area was touched.
    EXPECT_EQ(gdi::PixelColor(surface, 19, 100), RGB(128, 128, 128));
    EXPECT_EQ(gdi::PixelColor(surface, 660, 100), RGB(128, 128, 128));
    EXPECT_EQ(gdi::PixelColor(surface, 100, 510), RGB(128, 128, 128));
    // Key pixels (client coordinates + origin).
    auto at = [&](int x, int y) { return gdi::PixelColor(surface, origin.x + x, origin.y + y); };
    EXPECT_EQ(at(10, 10), RGB(200, 0, 0));    // rectangle corner
    EXPECT_EQ(at(89, 59), RGB(200, 0, 0));    // last outline pixel
    EXPECT_EQ(at(90, 60), face);              // right/bottom edge excluded
    EXPECT_EQ(at(50, 35), RGB(40, 80, 200));  // brush inside
    EXPECT_EQ(at(140, 35), RGB(40, 80, 200)); // ellipse inside
    EXPECT_EQ(at(100, 10), face);             // ellipse corner stays empty
    EXPECT_EQ(at(10, 90), GetSysColor(COLOR_3DLIGHT));    // raised edge, outer top-left
    EXPECT_EQ(at(89, 129), GetSysColor(COLOR_3DDKSHADOW)); // raised edge, outer bottom-right
    EXPECT_EQ(at(12, 252), RGB(255, 200, 0)); // blit
    EXPECT_EQ(at(20, 260), RGB(0, 160, 160));
    // Client x 71 is offset 31 into the 4x stretch, so it maps to source pixel 31/4 = 7 (yellow
    // quadrant); offset 32 maps to pixel 8 (teal).
    EXPECT_EQ(at(40 + 31, 250 + 31), RGB(255, 200, 0));  // stretched 4x
    EXPECT_EQ(at(40 + 32, 250 + 32), RGB(0, 160, 160));
    // Offset 20 at 2x maps to source x 10, y 5/2 = 2: the top-right magenta quadrant, so the key
    // skips it and the face colour shows. Offset 5 maps to source x 2, which is yellow.
    EXPECT_EQ(at(140, 255), face);            // keyed magenta left the face colour
    EXPECT_EQ(at(125, 255), RGB(255, 200, 0));
    // The left end should be near vertex 0 (blue 255, red about 0) and the right end near vertex
    // 1; red must increase from x=200 to x=400.
    const COLORREF left = at(10, 350), right = at(629, 350);
    EXPECT_EQ(GetBValue(left), 255);
    EXPECT_LE(GetRValue(left), 1);
    EXPECT_GE(GetRValue(right), 253);
    EXPECT_LT(GetRValue(at(200, 350)), GetRValue(at(400, 350)));
    // Text extents: the Song face's Chinese is one em per character; ink stays inside the extents.
    EXPECT_EQ(chineseSize.cx, 7 * 16);
    // Search area spans y 140..167, which ends above the Latin line drawn at y 170, so only the
    // Chinese ink is found.
    const RECT songInk = InkBox(surface, RECT{origin.x + 5, origin.y + 140, origin.x + 200, origin.y + 168}, face);
    EXPECT_GE(songInk.left, origin.x + 10);
    EXPECT_LE(songInk.right, origin.x + 10 + chineseSize.cx);
    // Ink wider than three quarters of the extent shows the glyphs were actually drawn and not
    // just measured.
    EXPECT_GT(songInk.right - songInk.left, chineseSize.cx * 3 / 4);
    const RECT latinInk = InkBox(surface, RECT{origin.x + 5, origin.y + 170, origin.x + 290, origin.y + 170 + latinSize.cy}, face);
    // One pixel of slack on each side allows the bold Arial glyphs to overhang their advance
    // extent.
    EXPECT_GE(latinInk.left, origin.x + 9);
    EXPECT_LE(latinInk.right, origin.x + 10 + latinSize.cx + 1);
    EXPECT_GT(latinInk.right - latinInk.left, latinSize.cx * 3 / 4);
}

} // namespace
