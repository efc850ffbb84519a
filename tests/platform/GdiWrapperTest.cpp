// The framework wrappers (CDC and the object classes) and the helpers built on them.
#include "platform/gdi/CDC.h"
#include "platform/gdi/CMemDC.h"
#include "platform/gdi/Modules.h"
#include "platform/base/LastError.h"

#include <gtest/gtest.h>

namespace {

struct WindowCanvas {
    gdi::Surface surface{64, 64};
    CDC dc;
    WindowCanvas()
    {
        surface.Fill(0xFFFFFFFFu);
        dc.Attach(gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 64, 64}));
    }
    COLORREF At(int x, int y) const { return gdi::PixelColor(surface, x, y); }
};

TEST(GdiWrappers, FillSolidRectLeavesTheBackgroundColourSet)
{
    WindowCanvas c;
    c.dc.SetBkColor(RGB(1, 2, 3));
    c.dc.FillSolidRect(2, 3, 4, 5, RGB(200, 10, 10));
    EXPECT_EQ(c.At(2, 3), RGB(200, 10, 10));
    EXPECT_EQ(c.At(5, 7), RGB(200, 10, 10));
    EXPECT_EQ(c.At(6, 7), RGB(255, 255, 255));
    EXPECT_EQ(c.dc.GetBkColor(), RGB(200, 10, 10));
}

TEST(GdiWrappers, Draw3dRectGivesTheSharedCornersToTheSecondColour)
{
    WindowCanvas c;
    const COLORREF tl = RGB(255, 0, 0), br = RGB(0, 0, 255);
    c.dc.Draw3dRect(10, 10, 20, 10, tl, br);
    EXPECT_EQ(c.At(10, 10), tl);
    EXPECT_EQ(c.At(28, 10), tl);
    EXPECT_EQ(c.At(29, 10), br);  // top-right corner
    EXPECT_EQ(c.At(10, 18), tl);
    EXPECT_EQ(c.At(10, 19), br);  // bottom-left corner
    EXPECT_EQ(c.At(29, 19), br);
    EXPECT_EQ(c.At(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(c.At(30, 15), RGB(255, 255, 255));
}

// A drag rectangle is a frame inverted through the halftone brush: every other pixel of the
// frame flips, the inside stays, and drawing it again (or moving it) restores what was there.
TEST(GdiWrappers, DrawDragRectInvertsAHalftoneFrameAndTakesItBack)
{
    WindowCanvas c;
    c.dc.FillSolidRect(0, 0, 64, 64, RGB(255, 255, 255));
    c.dc.FillSolidRect(30, 0, 34, 64, RGB(0, 0, 128));  // the right half is dark blue
    const auto countChanged = [&c](COLORREF white, COLORREF blue) {
        int changed = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                changed += c.At(x, y) != (x < 30 ? white : blue);
        return changed;
    };
    const CRect first(10, 10, 40, 30);
    const CSize thick(3, 2);
    c.dc.DrawDragRect(&first, thick, nullptr, CSize(0, 0));
    // The frame: 30 x 20 less its 24 x 16 inside is 216 pixels, half of them flipped.
    EXPECT_EQ(countChanged(RGB(255, 255, 255), RGB(0, 0, 128)), 108);
    for (int x = 10; x < 14; ++x) {
        const bool flipped = c.At(x, 10) != RGB(255, 255, 255);
        EXPECT_EQ(flipped, ((x + 10) & 1) != 0) << x;  // the checkerboard of the brush
    }
    EXPECT_EQ(c.At(11, 10), RGB(0, 0, 0)) << "white inverted";
    EXPECT_EQ(c.At(39, 10), RGB(255, 255, 127)) << "blue inverted";
    EXPECT_EQ(c.At(20, 20), RGB(255, 255, 255)) << "the inside is left alone";

    // Moved: the old frame comes back, the new one is drawn, in one call.
    const CRect second(20, 30, 60, 60);
    c.dc.DrawDragRect(&second, thick, &first, thick);
    EXPECT_EQ(c.At(11, 10), RGB(255, 255, 255));
    EXPECT_EQ(c.At(39, 10), RGB(0, 0, 128));
    EXPECT_GT(countChanged(RGB(255, 255, 255), RGB(0, 0, 128)), 0);

    // A zero-sized frame draws nothing and takes the last one back.
    c.dc.DrawDragRect(&second, CSize(0, 0), &second, thick);
    EXPECT_EQ(countChanged(RGB(255, 255, 255), RGB(0, 0, 128)), 0);

    // A frame thicker than half the rectangle fills it; the DC's own clip still holds.
    c.dc.IntersectClipRect(0, 0, 32, 64);
    c.dc.DrawDragRect(&first, CSize(20, 20), nullptr, CSize(0, 0));
    EXPECT_NE(c.At(20, 20) == RGB(255, 255, 255), c.At(21, 20) == RGB(255, 255, 255)) << "inside flipped too";
    EXPECT_EQ(c.At(34, 20), RGB(0, 0, 128)) << "outside the clip";
    EXPECT_EQ(CDC::GetHalftoneBrush()->m_hObject, gdi::HalftoneBrush());
    ::DeleteObject(gdi::HalftoneBrush());
    EXPECT_EQ(::GetObjectType(gdi::HalftoneBrush()), static_cast<DWORD>(OBJ_BRUSH)) << "the shared brush survives";
}

TEST(GdiWrappers, SelectObjectReturnsTheOldObjectAndWrappersFreeTheirHandles)
{
    WindowCanvas c;
    HGDIOBJ handle = nullptr;
    {
        CPen pen(PS_SOLID, 1, RGB(0, 128, 0));
        handle = pen.m_hObject;
        CPen* old = c.dc.SelectObject(&pen);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->m_hObject, GetStockObject(BLACK_PEN));
        c.dc.MoveTo(0, 0);
        c.dc.LineTo(10, 0);
        EXPECT_EQ(c.dc.SelectObject(old)->m_hObject, handle);
    }
    EXPECT_EQ(GetObjectType(handle), 0u);  // deleted with its wrapper
    EXPECT_EQ(c.At(5, 0), RGB(0, 128, 0));
    CGdiObject::DeleteTempMap();
}

TEST(GdiWrappers, MemoryDcWithCompatibleBitmapAndRegions)
{
    WindowCanvas c;
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&c.dc));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&c.dc, 8, 8));
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    CBitmap* old = memory.SelectObject(&bitmap);
    CRgn a, b;
    a.CreateRectRgn(0, 0, 8, 8);
    b.CreateEllipticRgn(0, 0, 8, 8);
    EXPECT_EQ(a.CombineRgn(&a, &b, RGN_DIFF), COMPLEXREGION);
    CBrush green(RGB(0, 255, 0));
    memory.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 0));
    memory.FillRgn(&a, &green);
    c.dc.BitBlt(0, 0, 8, 8, &memory, 0, 0, SRCCOPY);
    EXPECT_EQ(c.At(0, 0), RGB(0, 255, 0));  // corner outside the ellipse
    EXPECT_EQ(c.At(4, 4), RGB(0, 0, 0));
    memory.SelectObject(old);
}

TEST(GdiWrappers, DrawStateEmbossesDisabledText)
{
    WindowCanvas c;
    c.dc.FillSolidRect(0, 0, 64, 64, GetSysColor(COLOR_3DFACE));
    CFont font;
    font.CreatePointFont(120, "Arial");
    CFont* old = c.dc.SelectObject(&font);
    DrawState(c.dc, nullptr, nullptr, reinterpret_cast<LPARAM>("Hi"), 0, 4, 4, 0, 0, DST_TEXT | DSS_DISABLED);
    int shadow = 0, light = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            shadow += c.At(x, y) == GetSysColor(COLOR_3DSHADOW);
            light += c.At(x, y) == GetSysColor(COLOR_3DHILIGHT);
        }
    EXPECT_GT(shadow, 10);
    EXPECT_GT(light, 5);
    c.dc.SelectObject(old);
}

TEST(GdiWrappers, SymbolFaceDrawsCaptionGlyphs)
{
    WindowCanvas c;
    CFont marlett;
    marlett.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
    c.dc.SelectObject(&marlett);
    c.dc.SetBkMode(TRANSPARENT);
    EXPECT_EQ(c.dc.GetTextExtent("r").cx, 16);
    c.dc.TextOut(0, 0, "r");
    EXPECT_EQ(c.At(8, 8), RGB(0, 0, 0));      // the cross's centre
    EXPECT_EQ(c.At(8, 2), RGB(255, 255, 255)); // above the cross
    // "v", the clock panel's mark: a chevron pointing down, open at its top centre.
    c.dc.FillSolidRect(0, 0, 40, 20, RGB(255, 255, 255));
    c.dc.TextOut(20, 0, "v");
    EXPECT_LT(GetRValue(c.At(28, 9)), 128);     // its point
    EXPECT_EQ(c.At(28, 6), RGB(255, 255, 255)); // inside the V
    EXPECT_LT(GetRValue(c.At(25, 7)), 128);     // its left arm
    EXPECT_LT(GetRValue(c.At(31, 7)), 128);     // its right arm
    c.dc.SelectStockObject(SYSTEM_FONT);
}

TEST(GdiWrappers, NonClientMetricsUseTheUiFace)
{
    NONCLIENTMETRICS m;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0));
    EXPECT_EQ(m.lfMessageFont.lfHeight, -12);
    EXPECT_EQ(m.lfCaptionFont.lfWeight, FW_BOLD);
    EXPECT_EQ(m.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(GetSystemMetrics(SM_CXHTHUMB), GetSystemMetrics(SM_CXVSCROLL));
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, GetSystemMetrics(SM_CXSCREEN));
    ANIMATIONINFO animation;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETANIMATION, sizeof(animation), &animation, 0));
    EXPECT_EQ(animation.iMinAnimate, FALSE);
}

TEST(GdiWrappers, DisplayDcMeasuresAndGivesColourBitmaps)
{
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32(screen, "abc", 3, &size));
    EXPECT_GT(size.cx, 0);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    BITMAP bm{};
    GetObject(bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_TRUE(Rectangle(screen, 0, 0, 10, 10));  // nothing to see, but harmless
    DeleteObject(bitmap);
    DeleteDC(screen);
}

TEST(GdiWrappers, MemDCDrawsOffScreenAndCopiesBackWhenDestroyed)
{
    WindowCanvas c;
    {
        const RECT part{8, 4, 40, 36};
        CMemDC mem(&c.dc, &part, true);
        ASSERT_TRUE(mem.IsMemDC());
        EXPECT_EQ(CRect(mem.GetRect()), CRect(part));
        mem.FillSolidRect(10, 6, 5, 5, RGB(0, 0, 255));  // the target's logical coordinates
        EXPECT_EQ(c.At(11, 7), RGB(255, 255, 255));        // nothing reaches the target yet
    }
    EXPECT_EQ(c.At(11, 7), RGB(0, 0, 255));
    EXPECT_EQ(c.At(20, 20), RGB(255, 255, 255));  // copied in first, so the rest is unchanged
    c.dc.SetBkColor(RGB(0, 200, 0));
    {
        const RECT part{0, 40, 10, 50};
        CMemDC mem(&c.dc, &part);
    }
    EXPECT_EQ(c.At(5, 45), RGB(0, 200, 0));  // without the copy the rectangle takes the background
    EXPECT_EQ(c.At(12, 45), RGB(255, 255, 255));
}

TEST(GdiWrappers, TheImageLibraryLoadsAndOffersTheLayersBlitsOtherLibrariesDoNot)
{
    HMODULE images = LoadLibrary("MSIMG32.DLL");
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(LoadLibrary("C:\\Windows\\System32\\msimg32"), images);
    using GradientFillProc = BOOL (*)(HDC, TRIVERTEX*, ULONG, void*, ULONG, ULONG);
    auto gradient = reinterpret_cast<GradientFillProc>(GetProcAddress(images, "GradientFill"));
    ASSERT_NE(gradient, nullptr);
    WindowCanvas c;
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {10, 10, 0xFF00, 0, 0, 0}};
    GRADIENT_RECT r{0, 1};
    EXPECT_TRUE(gradient(c.dc.m_hDC, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetProcAddress(images, "NoSuchCall"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(images));
    EXPECT_EQ(LoadLibrary("UxTheme.dll"), nullptr);  // no themes: callers fall back
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

} // namespace
