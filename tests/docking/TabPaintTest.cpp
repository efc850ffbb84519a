// How the tab strip looks: screenshots of the main frame's strip scrolled with Chinese labels,
// the bottom-bar strip, and key pixels of each.
#include "TabTestSupport.h"

using namespace tabtest;

namespace {

class TabPaint : public TabTest {
protected:
    COLORREF Pixel(CPoint p)
    {
        HDC dc = GetDC(strip->GetSafeHwnd());
        const COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(strip->GetSafeHwnd(), dc);
        return c;
    }
    bool AnyPixelIn(const CRect& r, COLORREF colour)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Pixel(CPoint(x, y)) == colour)
                    return true;
        return false;
    }
};

TEST_F(TabPaint, ScrolledMainStripWithChineseLabels)
{
    MakeStrip(0x708, 320);
    AddTabs({"   新建导图    ", " 工作计划 ", " 读书笔记 ", "    日历    ", " 项目总结 "});
    strip->SetItemTooltipText(TabHitPrev, G("向前").c_str());
    strip->SetItemTooltipText(TabHitNext, G("向后").c_str());
    strip->SetCurSel(2);
    strip->Layout(TabLayoutNext);
    ASSERT_GE(strip->GetFirstVisible(), 1);
    Save("strip-main-scrolled.png");

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF glyph = GetSysColor(COLOR_BTNTEXT);
    const CCustomTabCtrlItem* selected = strip->GetItem(2);
    // The selected tab is filled with the window colour, the band with the face colour.
    EXPECT_EQ(Pixel(CPoint(selected->m_rectLabel.left + 1, 17)), window);
    EXPECT_EQ(Pixel(CPoint(0, 0)), face);
    // The selected tab's label is drawn in the window text colour somewhere in its label box.
    EXPECT_TRUE(AnyPixelIn(selected->m_rectLabel, GetSysColor(COLOR_WINDOWTEXT)));
    // The close glyph's crossing pixels, centred in the button.
    const CRect close = strip->GetButtonRect(TabButtonClose);
    const int gx = close.left + (19 - 8) / 2;
    const int gy = 1 + (19 - 7) / 2;
    EXPECT_EQ(Pixel(CPoint(gx, gy)), glyph);
    EXPECT_EQ(Pixel(CPoint(gx + 3, gy + 3)), glyph);
    EXPECT_NE(Pixel(CPoint(gx + 3, gy)), glyph);
    // The sliver of the tab before the first visible one shows at the band's start.
    const CCustomTabCtrlItem* sliver = strip->GetItem(strip->GetFirstVisible() - 1);
    EXPECT_EQ(sliver->m_shape, TabShapeSliver);
}

TEST_F(TabPaint, PressedCloseButtonAndFourScrollButtons)
{
    MakeStrip(0x70A, 320);
    AddTabs({"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"});
    strip->SetCurSel(0);
    backend.MouseDown(strip->GetSafeHwnd(), strip->GetButtonRect(TabButtonClose).CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(strip->GetButtonState(TabButtonClose), ButtonPressed);
    Save("strip-four-buttons-close-pressed.png");
    backend.MouseUp(strip->GetSafeHwnd(), strip->GetButtonRect(TabButtonClose).CenterPoint());
    backend.RunUntilIdle();
}

TEST_F(TabPaint, BottomBarStrip)
{
    MakeStrip(0x4, 400);
    AddTabs({"图片", "附件", "笔记", "链接"});
    strip->SetCurSel(0);
    Save("strip-bottom.png");
    EXPECT_EQ(strip->GetButtonState(TabButtonPrev), ButtonHidden);
    const CCustomTabCtrlItem* first = strip->GetItem(0);
    // Below the content: the tab opens at the top edge and narrows towards the bottom.
    EXPECT_EQ(Pixel(CPoint(first->m_rectLabel.left + 1, 3)), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Pixel(CPoint(first->m_rectTab.left + 1, 19)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Pixel(CPoint(390, 10)), GetSysColor(COLOR_BTNFACE));
}

TEST_F(TabPaint, VerticalStripIsTheBandTurned)
{
    MakeStrip(0xC08, 22, 200);
    AddTabs({"一", "二", "三"});
    strip->SetCurSel(0);
    Save("strip-vertical.png");
    // The first tab starts at the window's bottom, behind the button area there.
    const int area = 2 * 19 + 3;
    EXPECT_EQ(Pixel(CPoint(17, 200 - 1 - area - 14)), GetSysColor(COLOR_WINDOW));
}

} // namespace
