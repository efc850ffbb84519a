// Labels (gradient bands, transparency, blinking on the virtual clock, setters, link clicks),
// the region gradient, the caption strip and the automatic font.
#include "ControlsTestSupport.h"

#include "controls/CAutoFont.h"
#include "controls/CBkDialogST.h"
#include "controls/CGradient.h"
#include "controls/CLabel.h"
#include "controls/CTitleInfoWnd.h"
#include "platform/base/Resources.h"

#include <memory>

using namespace controlstest;

namespace {

// Resource id under which Dialog registers its drawn background bitmap, so the host can load it
// through SetBitmap.
constexpr UINT kStripes = 9201;
// The two halves of the background bitmap. Tests read them back through transparent labels, so a
// wrong pixel there means the parent's background was not let through.
constexpr COLORREF kBack1 = RGB(200, 220, 255);
constexpr COLORREF kBack2 = RGB(170, 200, 250);

// A dialog with a tiled background that keeps a copy of each WM_NOTIFY header it receives, then
// lets the base dialog handle the message as usual.
class Host : public CBkDialogST {
public:
    std::vector<NMHDR> notes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The header is copied by value at once, because lParam points at a structure owned by the
        // sender.
        if (message == WM_NOTIFY)
            notes.push_back(*reinterpret_cast<NMHDR*>(lParam));
        return CBkDialogST::WindowProc(message, wParam, lParam);
    }
};

// A fixture that builds a striped host dialog, turns real STATIC windows into CLabel objects and
// reads back pixels from the label windows' client areas.
class Labels : public ControlsTest {
protected:
    // Registers the bitmap, creates a visible popup from an empty template, tiles the bitmap and
    // sizes the dialog to 320 by 120. RunUntilIdle drains pending messages so the layout is
    // settled before pixels are read. The caller owns the returned dialog.
    std::unique_ptr<Host> Dialog()
    {
        // A 20 by 120 bitmap whose left 10 columns are kBack1 and right 10 are kBack2. Tiled from
        // the dialog's left edge, dialog x 0 to 9 is kBack1, x 10 to 19 is kBack2, x 20 to 29 is
        // kBack1 again, and so on.
        resources::RegisterBitmap(kStripes, resources::Drawn(SIZE{20, 120}, [](HDC dc, int w, int h) {
            HBRUSH a = CreateSolidBrush(kBack1);
            HBRUSH b = CreateSolidBrush(kBack2);
            RECT left{0, 0, w / 2, h}, right{w / 2, 0, w, h};
            FillRect(dc, &left, a);
            FillRect(dc, &right, b);
            // The brushes can go as soon as they are used, since the drawn bitmap keeps only the
            // pixels.
            DeleteObject(a);
            DeleteObject(b);
        }));
        DialogTemplate frame;
        frame.style = WS_POPUP | WS_VISIBLE;
        auto host = std::make_unique<Host>();
        EXPECT_TRUE(host->CreateIndirect(&frame));
        host->SetMode(CBkDialogST::BKDLGST_MODE_TILETOP, FALSE);
        host->SetBitmap(kStripes);
        host->MoveWindow(0, 0, 320, 120);
        backend.RunUntilIdle();
        return host;
    }

    // Creates a plain STATIC child from UTF-8 text, gives it the default font and subclasses it
    // into the label. It then sets the text once more through SetText in the Gbk form the label
    // stores. The default id 501 is the idFrom that the link-click test expects.
    void Label(CLabel& label, CWnd& parent, RECT r, const char* utf8, DWORD style = SS_LEFT, int id = 501)
    {
        HWND hwnd = CreateWindowEx(0, "STATIC", G(utf8).c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, parent.GetSafeHwnd(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DefaultFont()), FALSE);
        // A failed assertion here ends only this helper, not the calling test.
        ASSERT_TRUE(label.SubclassWindow(hwnd));
        label.SetText(Gbk(utf8));
    }

    static COLORREF PixelOf(HWND hwnd, int x, int y)
    {
        HDC dc = GetDC(hwnd);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hwnd, dc);
        return c;
    }

    // Counts client pixels that match the colour exactly. Tests use a count above zero to tell
    // whether text in that colour was drawn at all.
    static int Count(HWND hwnd, COLORREF colour)
    {
        RECT r;
        GetClientRect(hwnd, &r);
        HDC dc = GetDC(hwnd);
        int n = 0;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x)
                n += GetPixel(dc, x, y) == colour;
        ReleaseDC(hwnd, dc);
        return n;
    }
};

TEST_F(Labels, GradientBandsCoverTheLabel)
{
    struct Case {
        int width;
        size_t bands;
        int bandWidth;
    };
    // Each case gives a width, the expected band count and the width of the first band. 40 pixels
    // give 40 bands of 1, 100 give 100 of 1, and 250 give 100 bands starting at 2 pixels. A zero
    // width gives no bands.
    for (const Case& c : {Case{40, 40, 1}, Case{250, 100, 2}, Case{100, 100, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.width);
        auto bands = CLabel::GradientBands(RECT{10, 0, 10 + c.width, 20}, RGB(0, 0, 0), RGB(200, 100, 0));
        ASSERT_EQ(bands.size(), c.bands);
        if (bands.empty())
            continue;
        EXPECT_EQ(bands[0].rect.left, 10);
        EXPECT_EQ(bands[0].rect.right - bands[0].rect.left, c.bandWidth);
        EXPECT_EQ(bands[0].colour, RGB(0, 0, 0));
        EXPECT_EQ(bands.back().rect.right, 10 + c.width) << "the last band reaches the right edge";
        // Bands must be contiguous: each starts where the previous one ends, with no gaps and no
        // overlaps.
        for (size_t i = 1; i < bands.size(); ++i)
            EXPECT_EQ(bands[i].rect.left, bands[i - 1].rect.right);
    }
    // 250 pixels: bands of 2, the last one from 208 to 260.
    auto wide = CLabel::GradientBands(RECT{10, 0, 260, 20}, RGB(0, 0, 0), RGB(200, 100, 0));
    // 99 bands of 2 pixels cover 198 pixels, from 10 to 208, so the last band is stretched to 52
    // pixels to reach 260.
    EXPECT_EQ(wide.back().rect.left, 208);
    // Band 50 of 100 lies halfway from black to (200, 100, 0), which gives (100, 50, 0).
    EXPECT_EQ(wide[50].colour, RGB(100, 50, 0));
}

TEST_F(Labels, TransparentLabelKeepsTheParentsPixels)
{
    auto host = Dialog();
    CLabel label;
    Label(label, *host, RECT{10, 10, 110, 40}, "便笺标题");
    label.SetTransparent(TRUE);
    label.SetTextColor(RGB(0, 128, 0));
    backend.RunUntilIdle();
    // Forces the dialog's pending paint, so the tiled stripes are in place before the transparent
    // label's pixels are sampled.
    UpdateWindow(host->GetSafeHwnd());
    // The stripes are 10 pixels wide from the dialog's left edge; the label starts at x 10.
    EXPECT_EQ(PixelOf(label.GetSafeHwnd(), 2, 25), kBack2);
    // Label x 2 is dialog x 12, inside the kBack2 stripe. Label x 12 is dialog x 22, inside the
    // next kBack1 stripe.
    EXPECT_EQ(PixelOf(label.GetSafeHwnd(), 12, 25), kBack1);
    EXPECT_GT(Count(label.GetSafeHwnd(), RGB(0, 128, 0)), 10) << "the text is drawn";
    // An opaque label fills its background with its colour.
    CLabel solid;
    Label(solid, *host, RECT{150, 10, 250, 40}, "标题", SS_LEFT, 502);
    solid.SetBkColor(RGB(255, 255, 0));
    backend.RunUntilIdle();
    // Sampled near the right edge, away from the text, so only the background fill is seen.
    EXPECT_EQ(PixelOf(solid.GetSafeHwnd(), 95, 25), RGB(255, 255, 0));
}

TEST_F(Labels, BlinkingTextAlternatesWithBlackWithoutABrush)
{
    auto host = Dialog();
    CLabel label;
    Label(label, *host, RECT{10, 10, 110, 40}, "闪烁");
    label.SetTextColor(RGB(255, 0, 0));
    label.FlashText(TRUE);
    backend.RunUntilIdle();
    UpdateWindow(label.GetSafeHwnd());
    std::vector<bool> redShown;
    for (int i = 0; i < 4; ++i) {
        redShown.push_back(Count(label.GetSafeHwnd(), RGB(255, 0, 0)) > 0);
        // At every sample exactly one of red or black is present, because the flash swaps the text
        // colour rather than hiding the text.
        EXPECT_NE(Count(label.GetSafeHwnd(), RGB(0, 0, 0)) > 0, redShown.back());
        backend.AdvanceClock(500);
    }
    // Red is off on the first sample and then alternates at each 500 ms step of the virtual clock.
    EXPECT_EQ(redShown, (std::vector<bool>{false, true, false, true}));
    // After flashing stops, an invalidate plus a clock step lets the label repaint, and the text
    // stays red.
    label.FlashText(FALSE);
    label.Invalidate();
    backend.AdvanceClock(500);
    EXPECT_GT(Count(label.GetSafeHwnd(), RGB(255, 0, 0)), 0);
}

TEST_F(Labels, SettersAndLinkClicks)
{
    auto host = Dialog();
    CLabel label;
    Label(label, *host, RECT{10, 10, 110, 40}, "链接");
    // Each setter returns the label, so calls chain. A rotation of 90 is stored as 900, since
    // lfEscapement counts tenths of a degree.
    label.SetFontBold(TRUE).SetFontItalic(TRUE).SetFontUnderline(TRUE).SetRotationAngle(90, FALSE);
    EXPECT_EQ(label.LogFont().lfWeight, 700);
    EXPECT_EQ(label.LogFont().lfItalic, 1);
    EXPECT_EQ(label.LogFont().lfUnderline, 1);
    EXPECT_EQ(label.LogFont().lfEscapement, 900);
    label.SetFontName(CString(std::string(40, 'F').c_str()));
    // A 40-character name is cut to 31, the most that LOGFONT's 32-byte face name holds with its
    // terminator.
    EXPECT_EQ(std::string(label.LogFont().lfFaceName).size(), 31u);
    label.SetFontSize(12);
    // A size of 12 becomes the negative pixel height -16, which matches 12 * 96 / 72.
    EXPECT_EQ(label.LogFont().lfHeight, -16);
    label.SetBorder(TRUE).SetSunken(TRUE);
    EXPECT_TRUE(label.GetStyle() & WS_BORDER);
    EXPECT_TRUE(label.GetExStyle() & WS_EX_STATICEDGE);
    // Turning the link on adds SS_NOTIFY so the static control reports clicks. One click then
    // yields one NM_LINKCLICK at the host, carrying the helper's default id.
    label.SetLink(TRUE, TRUE);
    EXPECT_TRUE(label.GetStyle() & SS_NOTIFY);
    backend.Click(label.GetSafeHwnd(), POINT{5, 5});
    backend.RunUntilIdle();
    ASSERT_EQ(host->notes.size(), 1u);
    EXPECT_EQ(host->notes[0].code, NM_LINKCLICK);
    EXPECT_EQ(host->notes[0].idFrom, 501u);
    label.SetLink(FALSE, FALSE);
    EXPECT_FALSE(label.GetStyle() & SS_NOTIFY);
    // Text set before the window exists is ignored.
    CLabel unborn;
    unborn.SetText(Gbk("无"));
    // SetText on a label with no window keeps no text.
    EXPECT_TRUE(unborn.LabelText().IsEmpty());
}

TEST_F(Labels, RegionGradientPaintsOnlyInsideTheRegion)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
    ReleaseDC(nullptr, screen);
    // The previous object is kept so the bitmap can be selected out before it is deleted at the
    // end.
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto clear = [&] {
        RECT all{0, 0, 20, 20};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    };
    const COLORREF start = RGB(0, 0, 200), end = RGB(200, 0, 0);
    // Two pixels wide: one column, in the start colour.
    clear();
    HRGN two = CreateRectRgn(2, 2, 4, 10);
    CGradient::FillRegion(CDC::FromHandle(dc), two, start, end);
    EXPECT_EQ(GetPixel(dc, 2, 5), start);
    EXPECT_EQ(GetPixel(dc, 3, 5), RGB(255, 255, 255));
    // One pixel wide: nothing.
    clear();
    HRGN one = CreateRectRgn(2, 2, 3, 10);
    CGradient::FillRegion(CDC::FromHandle(dc), one, start, end);
    EXPECT_EQ(GetPixel(dc, 2, 5), RGB(255, 255, 255));
    // A hole stays untouched.
    clear();
    HRGN ring = CreateRectRgn(0, 0, 12, 12);
    HRGN hole = CreateRectRgn(4, 4, 8, 8);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    // The ring's bounding box is 12 wide, so 11 columns are painted. The pixel at x 5 therefore
    // takes ColumnColour(5, 11, ...), while the hole at (5, 5) stays white.
    CGradient::FillRegion(CDC::FromHandle(dc), ring, start, end, TRUE, 1.4);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 5, 1), CGradient::ColumnColour(5, 11, start, end, TRUE, 1.4));
    EXPECT_NE(GetPixel(dc, 5, 1), RGB(255, 255, 255));
    // Column 0 yields the start colour unchanged.
    EXPECT_EQ(CGradient::ColumnColour(0, 4, RGB(255, 255, 255), 0, TRUE, 2.0), RGB(255, 255, 255));
    // With the last argument 2.0, column 2 of 4 turns 200 into 39 rather than the linear midpoint
    // 100.
    EXPECT_EQ(CGradient::ColumnColour(2, 4, RGB(200, 0, 0), 0, TRUE, 2.0), RGB(39, 0, 0));
    // The hole is deleted too, because CombineRgn only read it and did not take it over.
    for (HRGN r : {two, one, ring, hole})
        DeleteObject(r);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// The gradient covers exactly the region's pixels but for its last column, each column in its
// own colour, whatever the shape: smooth shapes, shapes with holes and shapes in pieces.
TEST_F(Labels, RegionGradientCoversExactlyTheRegionsPixels)
{
    constexpr int kSize = 64;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kSize, kSize);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF start = RGB(10, 40, 200), end = RGB(250, 120, 0), paper = RGB(255, 255, 255);
    // Merges b into a and deletes b, so each shape owns exactly one region, which is freed after
    // its check.
    auto combined = [](HRGN a, HRGN b, int mode) {
        CombineRgn(a, a, b, mode);
        DeleteObject(b);
        return a;
    };
    struct Shape {
        const char* name;
        HRGN region;
    };
    const Shape shapes[] = {
        {"ellipse", CreateEllipticRgn(3, 5, 57, 41)},
        {"rounded box", CreateRoundRectRgn(2, 2, 60, 50, 18, 14)},
        {"ellipse with a hole", combined(CreateEllipticRgn(0, 0, 60, 60), CreateEllipticRgn(20, 18, 40, 38), RGN_DIFF)},
        {"two ellipses side by side",
         combined(CreateEllipticRgn(1, 10, 25, 40), CreateEllipticRgn(35, 4, 63, 50), RGN_OR)},
        {"one pixel high", CreateRectRgn(5, 9, 40, 10)},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        RECT all{0, 0, kSize, kSize};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT box{};
        // A shape must not be empty. Otherwise the box would be zero-sized and n would be -1.
        ASSERT_NE(GetRgnBox(shape.region, &box), NULLREGION);
        // The number of painted columns is the box width minus the unpainted last column. For the
        // one-pixel-high bar from 5 to 40 this is 34, so x 5 to 38 are painted.
        const int n = box.right - box.left - 1;
        CGradient::FillRegion(CDC::FromHandle(dc), shape.region, start, end, TRUE, 1.4);
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // A pixel must be painted exactly when it lies inside the region and left of the
                // box's last column, in a colour set only by its column offset from the box's left
                // edge.
                const bool painted = PtInRegion(shape.region, x, y) && x < box.right - 1;
                const COLORREF want =
                    painted ? CGradient::ColumnColour(x - box.left, n, start, end, TRUE, 1.4) : paper;
                // Every mismatch is counted, but only the first three are reported, to keep the
                // output short.
                if (GetPixel(dc, x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        DeleteObject(shape.region);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(Labels, AutoFontWeights)
{
    CAutoFont font;
    font.Init(G("新宋体").c_str(), 100);
    // A size of 100 gives height -14, and 150 further down gives -21. The two heights keep the
    // same 1.5 ratio as the sizes.
    EXPECT_EQ(font.LogFont().lfHeight, -14);
    EXPECT_EQ(font.LogFont().lfPitchAndFamily, 18);
    EXPECT_EQ(font.LogFont().lfQuality, PROOF_QUALITY);
    EXPECT_NE(font.GetSafeHandle(), nullptr);
    // SetBold returns whether the font was bold before the call. The first call sees weight 400
    // and returns false, and the second sees the bold weight it just set.
    EXPECT_FALSE(font.SetBold(true)) << "the previous weight was 400";
    EXPECT_TRUE(font.SetBold(false));
    // SetWeight returns the previous weight, here the 400 left by SetBold(false).
    EXPECT_EQ(font.SetWeight(600), 400);
    EXPECT_EQ(font.LogFont().lfWeight, 600);
    CAutoFont small(G("新宋体").c_str(), 150);
    EXPECT_EQ(small.LogFont().lfHeight, -21);
}

// Builds a caption strip, a gradient label and a transparent label on the striped dialog, saves a
// picture and checks one sample pixel of each.
TEST_F(Labels, Screenshots)
{
    auto host = Dialog();
    CTitleInfoWnd caption;
    ASSERT_TRUE(caption.Create("", WS_VISIBLE, CRect(0, 0, 320, CTitleInfoWnd::kHeight), host.get(), 144));
    caption.SetTitleText(Gbk("图: 无, 节点: 无"));
    CLabel gradient;
    Label(gradient, *host, RECT{10, 30, 260, 55}, "渐变标签", SS_CENTER | SS_CENTERIMAGE, 503);
    gradient.SetBkColor(RGB(30, 60, 160), RGB(230, 240, 255), CLabel::Gradient).SetTextColor(RGB(255, 255, 255));
    CLabel transparent;
    Label(transparent, *host, RECT{10, 70, 200, 100}, "透明标签 便笺", SS_LEFT, 504);
    transparent.SetTransparent(TRUE);
    transparent.SetTextColor(RGB(0, 0x80, 0));
    backend.RunUntilIdle();
    Shot(host->GetSafeHwnd(), "labels-caption-gradient-transparent.png");
    // Row 1 of the caption strip, at its middle, shows the button face colour.
    EXPECT_EQ(PixelOf(caption.GetSafeHwnd(), 150, 1), GetSysColor(COLOR_BTNFACE));
    // The gradient label's left edge takes the gradient's start colour.
    EXPECT_EQ(PixelOf(gradient.GetSafeHwnd(), 0, 2), RGB(30, 60, 160));
    EXPECT_EQ(PixelOf(transparent.GetSafeHwnd(), 1, 28), kBack2) << "x 11 lies in the second stripe";
}

} // namespace
