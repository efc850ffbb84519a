// Where the tab strip puts its tabs and buttons: tab and label rectangles, the button area,
// the shapes and corners, scrolling, refitting, hit codes and docking.
#include "TabTestSupport.h"

#include "platform/mfc/CFrameWnd.h"

using namespace tabtest;

namespace {

// Checks where the tab strip places its tabs, labels and buttons by building strips through the
// TabTest fixture's MakeStrip and AddTabs and reading back each item's stored rectangles, shape
// and corner list. Most tests rebuild the strip for each case, then drive layout through
// SetCurSel, Layout, DeleteItem or a WM_SIZEPARENT message and compare the result with worked
// numbers. Hit codes come from HitTest, button rectangles from GetButtonRect, and the glyph bits
// from the static GlyphPixel, so none of these tests draw anything.
class TabGeometry : public TabTest {
protected:
    // Reads the tab rectangle the last layout stored on item i; the value only changes when the
    // strip lays itself out again.
    CRect Tab(int i) const { return strip->GetItem(i)->m_rectTab; }
    CRect Label(int i) const { return strip->GetItem(i)->m_rectLabel; }
    TabShape Shape(int i) const { return strip->GetItem(i)->m_shape; }
    // Builds one digit per tab from its TabShape value, so a whole strip can be compared with a
    // string such as "3444443" using the key above the shape cases.
    std::string Shapes() const
    {
        std::string s;
        for (int i = 0; i < strip->GetItemCount(); ++i)
            s += static_cast<char>('0' + Shape(i));
        return s;
    }
};

TEST_F(TabGeometry, TabsOverlapByHalfTheHeightAndLabelsSitHalfAHeightIn)
{
    struct Case {
        DWORD style;
        int height;
        int top;
        int bottom;
        // The expected start values follow count * (height - 3) + 3, as in the button comment of
        // the next test: height 30 with three buttons gives 3 * 27 + 3 = 84, and height 16 with
        // two gives 2 * 13 + 3 = 29.
        int start;  // where the first tab starts: after the buttons unless they are at the far end or hidden
    };
    // Each case is tried on a fresh 600-wide strip with four labels, one of them empty, so the
    // empty-label width is checked at every height.
    const Case cases[] = {
        {0x708, 22, 0, 20, 0}, {0x004, 22, 1, 21, 0}, {0x500, 30, 0, 28, 3 * 27 + 3}, {0x000, 16, 1, 15, 2 * 13 + 3}};
    for (const Case& c : cases) {
        MakeStrip(c.style, 600, c.height);
        AddTabs({"一", "二二", "", "Plan"});
        const int h = c.height;
        int expectedLeft = c.start;
        for (int i = 0; i < 4; ++i) {
            // A label is its text width plus 4, so w recovers the text width; the tab then adds
            // the height h, half before the label and half after it. Example with h = 22 and text
            // 10 wide: the label is 14, the tab 36, and the label starts 11 in.
            const int w = Label(i).Width() - 4;
            EXPECT_GE(w, 0);
            EXPECT_EQ(Tab(i).left, expectedLeft) << c.style << " tab " << i;
            EXPECT_EQ(Tab(i).Width(), h + w + 4) << c.style << " tab " << i;
            EXPECT_EQ(Label(i).left, Tab(i).left + h / 2) << c.style;
            EXPECT_EQ(Tab(i).top, c.top);
            EXPECT_EQ(Tab(i).bottom, c.bottom);
            // The next tab starts half a height before this one ends, so neighbours overlap by h /
            // 2, which is 11 pixels for a strip 22 high.
            expectedLeft = Tab(i).right - h / 2;
        }
        EXPECT_EQ(Label(2).Width(), 4);  // an empty label measures 0
        EXPECT_GT(Label(1).Width(), Label(0).Width());
    }
}

TEST_F(TabGeometry, FixedWidthGivesEveryTabTheLongestLabel)
{
    // Every tab is as wide as the one with the longest label, here tab 1, so all three widths must
    // match.
    MakeStrip(0x709, 600);
    AddTabs({"一", "一二三四", "A"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Tab(i).Width(), Tab(1).Width());
}

TEST_F(TabGeometry, ButtonRectanglesOfAStripTwentyTwoHigh)
{
    struct Case {
        const char* name;
        DWORD style;
        CRect close, first, prev, next, last;
        int tabsStart;
    };
    const CRect none(0, 0, 0, 0);
    // b = 19; the close button and two scroll buttons take 3 * 19 + 3 = 60 pixels.
    const Case cases[] = {
        {"main strip: far end", 0x708, {380, 0, 400, 22}, none, {340, 0, 360, 22}, {360, 0, 381, 22}, none, 0},
        {"at the start", 0x508, {0, 0, 20, 22}, none, {19, 0, 39, 22}, {39, 0, 60, 22}, none, 60},
        {"four buttons, far end", 0x70A, {380, 0, 400, 22}, {302, 0, 322, 22}, {322, 0, 341, 22},
         {341, 0, 361, 22}, {361, 0, 381, 22}, 0},
        {"four buttons, no close", 0x402, none, {0, 0, 20, 22}, {20, 0, 39, 22}, {39, 0, 59, 22}, {59, 0, 79, 22}, 79},
        {"scroll only", 0x400, none, none, {0, 0, 20, 22}, {20, 0, 41, 22}, none, 41},
    };
    // A button that the style does not show reports the empty rectangle. In the far-end cases the
    // buttons fill 340 to 400, so the tabs begin at 0; when the buttons sit at the start, the tabs
    // begin where the last button ends, at 60 or 79.
    for (const Case& c : cases) {
        MakeStrip(c.style, 400, 22);
        AddTabs({"一", "二"});
        EXPECT_EQ(strip->GetButtonRect(TabButtonClose), c.close) << c.name;
        EXPECT_EQ(strip->GetButtonRect(TabButtonFirst), c.first) << c.name;
        EXPECT_EQ(strip->GetButtonRect(TabButtonPrev), c.prev) << c.name;
        EXPECT_EQ(strip->GetButtonRect(TabButtonNext), c.next) << c.name;
        EXPECT_EQ(strip->GetButtonRect(TabButtonLast), c.last) << c.name;
        EXPECT_EQ(Tab(0).left, c.tabsStart) << c.name;
    }
}

TEST_F(TabGeometry, AutoHideShowsScrollButtonsOnlyWhileTabsDoNotFit)
{
    struct Case {
        const char* name;
        DWORD style;
        std::vector<const char*> labels;
        bool scrollButtons;
    };
    const Case cases[] = {
        {"one tab longer than the strip", 0x4, {"一二三四五六七八九十一二三四五六七八九十"}, false},
        {"two tabs that fit", 0x4, {"一", "二"}, false},
        {"tabs that do not fit", 0x4, {"一二三四五六", "一二三四五六", "一二三四五六"}, true},
        {"fit only without the close area", 0x104, {"一二三四", "一二三四"}, true},
        {"no auto-hide", 0x0, {"一"}, true},
    };
    // The strip is only 150 wide. A single tab that is too long still gets no scroll buttons,
    // while the last case keeps its buttons even though one tab fits.
    for (const Case& c : cases) {
        MakeStrip(c.style, 150, 22);
        for (const char* label : c.labels)
            strip->InsertItem(strip->GetItemCount(), G(label).c_str());
        // With auto-hide the scroll buttons are either hidden or normal, never an in-between
        // state, right after the tabs are inserted.
        const ButtonState expected = c.scrollButtons ? ButtonNormal : ButtonHidden;
        EXPECT_EQ(strip->GetButtonState(TabButtonPrev), expected) << c.name;
        EXPECT_EQ(strip->GetButtonState(TabButtonNext), expected) << c.name;
        if (!c.scrollButtons) {
            // Once the buttons are hidden the tabs start at x 0, so a point 15 pixels in lands on
            // tab 0.
            EXPECT_EQ(strip->HitTest(CPoint(15, 10)), 0) << c.name;  // the tabs start at 0
        }
    }
}

TEST_F(TabGeometry, ShapesFromTheFirstVisibleTab)
{
    MakeStrip(0x708, 300);
    AddTabs({"零零零", "一一一", "二二二", "三三三", "四四四", "五五五", "六六六"});
    struct Case {
        int selected;
        int first;
        const char* shapes;
    };
    // 0 hidden, 1 selected sliver, 2 sliver, 3 whole, 4 whole under the next.
    const Case cases[] = {
        {0, 0, "3444443"},
        {3, 2, "0243443"},
        {2, 3, "0014443"},
    };
    for (const Case& c : cases) {
        // Prev and Next move the first visible tab one step at a time, so the loops walk from the
        // previous case's position to the wanted one. The ASSERT stops the case if layout refuses
        // to get there.
        strip->SetCurSel(c.selected);
        while (strip->GetFirstVisible() > c.first)
            strip->Layout(TabLayoutPrev);
        while (strip->GetFirstVisible() < c.first)
            strip->Layout(TabLayoutNext);
        ASSERT_EQ(strip->GetFirstVisible(), c.first);
        EXPECT_EQ(Shapes(), c.shapes) << c.selected << "/" << c.first;
        // The tab just before the first visible one is drawn as a sliver 11 wide, half the height
        // of 22, with no label. The first visible tab then starts at 0 and covers the rest of it.
        if (c.first > 0) {
            EXPECT_EQ(Tab(c.first - 1), CRect(0, 1, 11, 21));
            EXPECT_TRUE(Label(c.first - 1).IsRectEmpty());
            EXPECT_EQ(Tab(c.first).left, 0);
        }
    }
    // Showing the sliver brings it back whole.
    strip->Layout(TabLayoutShowItem, 2);
    EXPECT_EQ(strip->GetFirstVisible(), 2);
}

TEST_F(TabGeometry, CornersOfWholeTabsAndSlivers)
{
    MakeStrip(0x708, 600);
    AddTabs({"一", "二", "三"});
    strip->SetCurSel(0);
    const CRect r0 = Tab(0);
    const CRect r1 = Tab(1);
    // Collects the item's outline points in drawing order, from the lower left corner, up over the
    // top, and down to the lower right.
    auto pts = [&](int i) {
        std::vector<std::pair<long, long>> out;
        for (const POINT& p : strip->GetItem(i)->m_corners)
            out.emplace_back(p.x, p.y);
        return out;
    };
    using P = std::vector<std::pair<long, long>>;
    // H = 20: slants of horizontal extent 10 with their middle point 5 in, at y 10.
    EXPECT_EQ(pts(0), (P{{r0.left, 21}, {r0.left + 5, 10}, {r0.left + 10, 0}, {r0.right - 10, 0}, {r0.right - 5, 10},
                         {r0.right, 21}}));
    // An unselected tab ends its outline 10 pixels short at the bottom right, at r1.right - 10.
    // The hit test below calls this the turned-back corner, and the next tab's slant is left
    // exposed there.
    EXPECT_EQ(pts(1), (P{{r1.left, 21}, {r1.left + 5, 10}, {r1.left + 10, 0}, {r1.right - 10, 0}, {r1.right - 5, 10},
                         {r1.right - 10, 21}}));
    // Below the content the same outline is mirrored, without the overhang.
    MakeStrip(0x308, 600);
    AddTabs({"一", "二"});
    const CRect b1 = Tab(1);
    EXPECT_EQ(pts(1), (P{{b1.left, 1}, {b1.left + 5, 11}, {b1.left + 10, 21}, {b1.right - 10, 21},
                         {b1.right - 5, 11}, {b1.right, 1}}));
}

TEST_F(TabGeometry, HitCodesInButtonsAndWhereTabsOverlap)
{
    MakeStrip(0x708, 400);
    AddTabs({"一", "二", "三"});
    // Points are placed relative to tab 0's right edge, because the text widths depend on the font
    // while the slant sizes depend only on the height.
    const int r0 = Tab(0).right;
    struct Case {
        const char* name;
        int selected;
        CPoint point;
        int hit;
    };
    const Case cases[] = {
        {"close", 0, {390, 11}, TabHitClose},
        {"close wins its shared pixel", 0, {380, 11}, TabHitClose},
        {"previous", 0, {341, 0}, TabHitPrev},
        {"next", 0, {379, 21}, TabHitNext},
        {"nowhere", 0, {300, 11}, TabHitNowhere},
        {"first tab's lower right half", 1, {r0 - 12, 15}, 0},
        {"under the first tab's turned-back corner", 1, {r0 - 3, 18}, 1},
        {"a whole selected first tab covers it", 0, {r0 - 3, 18}, 0},
        {"the notch between two tops", 1, {r0 - 5, 3}, TabHitNowhere},
        {"label middle", 2, {Label(1).CenterPoint().x, 10}, 1},
    };
    // The cases run in order on one strip, and the selection changes which tab owns the pixels
    // where neighbours overlap.
    for (const Case& c : cases) {
        strip->SetCurSel(c.selected);
        EXPECT_EQ(strip->HitTest(c.point), c.hit) << c.name;
    }
    // A strip with no tabs answers TabHitNowhere even at a point where a tab would otherwise sit.
    strip.reset();
    MakeStrip(0x708, 400);
    EXPECT_EQ(strip->HitTest(CPoint(5, 5)), TabHitNowhere);  // no tabs
}

TEST_F(TabGeometry, NextStopsWhenTheLastTabFitsAndRefitFillsSpareRoom)
{
    MakeStrip(0x708, 300);
    AddTabs({"零零零", "一一一", "二二二", "三三三", "四四四", "五五五", "六六六", "七七七", "八八八"});
    // 60 is the width of the close and scroll buttons at the far end, so no tab may reach past x
    // 240 once it counts as fitting.
    const int usableEnd = 300 - 60;
    // Twenty steps are more than nine tabs need, so the extra Next calls show that scrolling stops
    // once the last tab fits.
    for (int i = 0; i < 20; ++i)
        strip->Layout(TabLayoutNext);
    const int last = strip->GetFirstVisible();
    EXPECT_LE(Tab(8).right, usableEnd);
    strip->Layout(TabLayoutPrev);
    EXPECT_GT(Tab(8).right, usableEnd);  // one earlier the last tab would not fit
    strip->Layout(TabLayoutLast);
    EXPECT_EQ(strip->GetFirstVisible(), last);
    strip->Layout(TabLayoutFirst);
    EXPECT_EQ(strip->GetFirstVisible(), 0);

    // Deleting tabs at the end brings earlier ones back instead of leaving room empty.
    strip->SetCurSel(8);
    for (int remove = 8; remove >= 5; --remove) {
        strip->DeleteItem(remove);
        const int f = strip->GetFirstVisible();
        const int count = strip->GetItemCount();
        EXPECT_LE(Tab(count - 1).right, usableEnd) << remove;
        if (f > 0) {
            strip->Layout(TabLayoutPrev);
            EXPECT_GT(Tab(count - 1).right, usableEnd) << remove << ": room was left for the tab before";
            strip->Layout(TabLayoutNext);
        }
    }
}

TEST_F(TabGeometry, DockingTakesItsSideOfTheLayoutRectangle)
{
    struct Case {
        DWORD style;
        CRect placed;
        CRect left;
    };
    const Case cases[] = {
        {0x400, {0, 0, 300, 22}, {0, 22, 300, 200}},
        {0x000, {0, 178, 300, 200}, {0, 0, 300, 178}},
        {0xC00, {0, 0, 22, 200}, {22, 0, 300, 200}},
        {0x800, {278, 0, 300, 200}, {0, 0, 278, 200}},
    };
    for (const Case& c : cases) {
        const bool vertical = (c.style & TabStyleVertical) != 0;
        // A strip docked on a side is 22 thick along the axis it takes, so the 300 by 200 layout
        // rectangle loses 22 on that side.
        MakeStrip(c.style, vertical ? 22 : 100, vertical ? 100 : 22);
        AFX_SIZEPARENTPARAMS layout;
        layout.rect = CRect(0, 0, 300, 200);
        // The message shrinks layout.rect to what remains for other windows and moves the strip
        // into the piece it took.
        EXPECT_EQ(strip->SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout)), 0);
        EXPECT_EQ(CRect(layout.rect), c.left) << c.style;
        CRect placed;
        strip->GetWindowRect(&placed);
        // The window rectangle comes in screen coordinates and is turned into the parent's client
        // coordinates, so it can be compared with the layout rectangle.
        CWnd::FromHandle(parent)->ScreenToClient(&placed);
        EXPECT_EQ(placed, c.placed) << c.style;
    }
}

TEST_F(TabGeometry, GlyphStripDecodesFromItsBits)
{
    // Each glyph drawn as text rows: '#' for a glyph pixel.
    auto rows = [](int cell) {
        std::vector<std::string> out;
        for (int y = 0; y < 7; ++y) {
            std::string row;
            for (int x = 0; x < 8; ++x)
                row += CCustomTabCtrl::GlyphPixel(cell, x, y) ? '#' : '.';
            out.push_back(row);
        }
        return out;
    };
    using R = std::vector<std::string>;
    EXPECT_EQ(rows(2), (R{"..#.....", "..##....", "..###...", "...###..", "..###...", "..##....", "..#....."}));
    EXPECT_EQ(rows(4), (R{"##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", "##....##"}));
    EXPECT_EQ(rows(0), (R{".#....#.", ".#...##.", ".#..###.", ".#.###..", ".#..###.", ".#...##.", ".#....#."}));
    EXPECT_EQ(rows(5), R(7, "########"));
    // Cell 6 is blank at its top-left pixel.
    EXPECT_FALSE(CCustomTabCtrl::GlyphPixel(6, 0, 0));
}

} // namespace
