// The titled popup menu: the title item, its measure and its band drawn with and without the
// gradient.
#include "mapview/CTitleMenu.h"
#include "mapview/MapPainter.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/CDC.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Packs a COLORREF's channels as 0xRRGGBB for comparison with the buffer's pixels; RGB(1, 2, 3)
// gives 0x010203.
uint32_t TitlePx(COLORREF c)
{
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// A 200 by 30 buffer painted black with a menu item rectangle over its top 20 rows, so row 19 is
// the item's last row and anything the drawing leaves untouched reads as 0.
struct Band {
    PaintBuffer buffer{200, 30};
    DRAWITEMSTRUCT draw;
    Band()
    {
        buffer.Dc().FillSolidRect(0, 0, 200, 30, 0x000000);
        draw.CtlType = ODT_MENU;
        draw.hDC = buffer.Dc().m_hDC;
        draw.rcItem = RECT{0, 0, 200, 20};
    }
};

TEST(TitleMenu, TitleItemAndMeasure)
{
    headless::HeadlessBackend backend;
    CTitleMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 1622, "item");
    menu.AddTitle(Gbk("思考点"));
    ASSERT_EQ(menu.GetMenuItemCount(), 2u);
    EXPECT_EQ(menu.GetMenuItemID(0), 0u);
    // The title is inserted at position 0 ahead of the existing item, with ID 0 and disabled so it
    // cannot be chosen.
    EXPECT_TRUE(menu.GetMenuState(0, MF_BYPOSITION) & MF_DISABLED);

    MEASUREITEMSTRUCT measure;
    menu.MeasureItem(&measure);
    const UINT titled = measure.itemWidth;
    CTitleMenu empty;
    MEASUREITEMSTRUCT none;
    empty.MeasureItem(&none);
    // An empty title: the check-mark width plus 10, and the font's height plus 2.
    EXPECT_EQ(none.itemWidth, static_cast<UINT>(GetSystemMetrics(SM_CXMENUCHECK) + 10));
    // Above 12 means the font's height is above 10, so the height comes from a real font.
    EXPECT_GT(none.itemHeight, 2u + 10);
    EXPECT_GT(titled, none.itemWidth + 20);
    // The title's text widens the item but leaves its height as for an empty title.
    EXPECT_EQ(measure.itemHeight, none.itemHeight);
}

TEST(TitleMenu, AnEmptyTitleAddsNoBand)
{
    headless::HeadlessBackend backend;
    CTitleMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 1625, "first");
    // An empty title inserts nothing, so the only item stays at position 0 with its own ID.
    menu.AddTitle(CString());
    ASSERT_EQ(menu.GetMenuItemCount(), 1u);
    EXPECT_EQ(menu.GetMenuItemID(0), 1625u);
}

TEST(TitleMenu, BandWithAndWithoutGradient)
{
    headless::HeadlessBackend backend;
    {
        Band b;
        CTitleMenu menu;
        menu.DrawItem(&b.draw);
        EXPECT_EQ(b.buffer.Pixel(0, 2), TitlePx(0xC0FFFF));
        // The low four bits are masked because the gradient's right end may fall a step short of
        // the exact end colour.
        EXPECT_EQ(b.buffer.Pixel(198, 2) & 0xFFFFF0u, TitlePx(0xDCFFFF) & 0xFFFFF0u);
        // The gradient leaves the last row and column out.
        EXPECT_EQ(b.buffer.Pixel(100, 19), 0u);
        EXPECT_TRUE(b.buffer.SavePng(std::string(getenv("BRELLIX_TEST_OUT") ? getenv("BRELLIX_TEST_OUT") : ".") +
                                     "/mapview-title-band.png"));
    }
    for (bool equalColours : {true, false}) {
        Band b;
        CTitleMenu menu;
        if (equalColours)
            menu.m_clRight = menu.m_clLeft;
        else
            menu.SetGradientAvailable(false);
        menu.DrawItem(&b.draw);
        // A flat band over the whole rectangle.
        EXPECT_EQ(b.buffer.Pixel(198, 2), TitlePx(0xC0FFFF)) << equalColours;
        EXPECT_EQ(b.buffer.Pixel(100, 19), TitlePx(0xC0FFFF)) << equalColours;
    }
}

} // namespace
