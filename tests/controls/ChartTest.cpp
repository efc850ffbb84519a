// The chart: values it refuses, the bar axis maximum, slice shares and hit testing, the click
// notice (its label cut whole and terminated), palettes, the anti-aliased primitives and their
// degenerate cases, the two messages, and a screenshot of a pie and a bar chart.
#include "CalendarTestSupport.h"

#include "controls/CNSChartCtrl.h"
#include "controls/CTGraphics.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace controlstest;

namespace {

// Each chart in a test gets the same host window, made on first use, so that every notice the
// test's charts send lands in one log.
class ChartTest : public ControlsTest {
protected:
    // Only the first call in a test makes the host. Making it runs RecordingHost, which also
    // empties the received log and the veto list, so later charts in the same test keep what was
    // already logged. Palette 2 is set before the chart type.
    void MakeChart(CNSChartCtrl& chart, UINT kind, CRect rect, UINT id = 77)
    {
        if (!m_host)
            m_host = RecordingHost(660, 320);
        ASSERT_TRUE(chart.Create(WS_CHILD | WS_VISIBLE, rect, CWnd::FromHandle(m_host), id));
        chart.SetPalette(2);
        chart.SetChartType(kind);
    }

    // Reads the window's pixels row by row and stops at the first one that is not pure white. An
    // empty area gives false.
    static bool AnyInk(HWND hwnd, CRect area)
    {
        HDC dc = GetDC(hwnd);
        bool ink = false;
        for (int y = area.top; y < area.bottom && !ink; ++y) {
            for (int x = area.left; x < area.right && !ink; ++x)
                ink = GetPixel(dc, x, y) != RGB(255, 255, 255);
        }
        ReleaseDC(hwnd, dc);
        return ink;
    }

    HWND m_host = nullptr;
};

// Zero, a negative, NaN and infinity are each refused and leave the count at 0. The two accepted
// values sum to 4.0. Reset clears both the count and the total.
TEST_F(ChartTest, ValuesThatCannotBeDrawnAreRefused)
{
    CNSChartCtrl chart;
    const double refused[] = {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()};
    for (double amount : refused)
        EXPECT_FALSE(chart.AddValue(amount, "x")) << amount;
    EXPECT_EQ(chart.Count(), 0);
    EXPECT_TRUE(chart.AddValue(2.5, "a"));
    EXPECT_TRUE(chart.AddValue(1.5, "b"));
    EXPECT_DOUBLE_EQ(chart.Total(), 4.0);
    chart.Reset();
    EXPECT_EQ(chart.Count(), 0);
    EXPECT_DOUBLE_EQ(chart.Total(), 0.0);
}

TEST_F(ChartTest, TheBarAxisEndsAtTheNextRoundNumber)
{
    // Pairs of largest value and expected axis top. An exact 1 stays at 1, but 1000 goes up to
    // 2000. 347 becomes 400.
    const std::pair<double, double> cases[] = {{0.5, 1}, {1, 1}, {9, 10}, {347, 400}, {900, 1000}, {1000, 2000}};
    for (auto [largest, expected] : cases)
        EXPECT_DOUBLE_EQ(CNSChartCtrl::AxisMax(largest), expected) << largest;
}

// The half-way tick shows its value, never a rounded one: one map gives an axis of 1 whose
// middle is 0.5, two give 3 with 1.5 in the middle.
TEST_F(ChartTest, TheAxisTicksShowTheirValues)
{
    // The values added to a fresh chart, with the exact top and half-way labels expected from
    // them.
    struct Case {
        std::vector<double> values;
        const char* top;
        const char* half;
    };
    // Halves keep their decimal digit: the top of 3 from {2} gives a half of "1.5", not "2".
    // {12.5} gives 20 and 10.
    const Case cases[] = {
        {{1}, "1", "0.5"},        {{1, 1}, "1", "0.5"},  {{2}, "3", "1.5"},       {{0.5}, "1", "0.5"},
        {{3, 1}, "4", "2"},       {{9}, "10", "5"},      {{347, 12}, "400", "200"}, {{1000}, "2000", "1000"},
        {{12.5}, "20", "10"},
    };
    for (const Case& c : cases) {
        CNSChartCtrl chart;
        for (double v : c.values)
            ASSERT_TRUE(chart.AddValue(v, "x"));
        EXPECT_EQ(chart.TopTickText().str(), c.top) << c.values[0];
        EXPECT_EQ(chart.HalfTickText().str(), c.half) << c.values[0];
    }
    // TickText on its own: 1/3 shows two decimals as "0.33", and 0 shows as "0".
    const std::pair<double, const char*> ticks[] = {{0, "0"}, {0.25, "0.25"}, {2.5, "2.5"}, {1.0 / 3, "0.33"}};
    for (auto [value, text] : ticks)
        EXPECT_EQ(CNSChartCtrl::TickText(value).str(), text) << value;
}

// Values 1, 1 and 2 make shares of 25%, 25% and 50%. Going by the expectations, slice 0 covers 0
// to 90 degrees, slice 1 covers 90 to 180, and slice 2 covers the rest.
TEST_F(ChartTest, SlicesFollowTheSharesAndClicksPickThem)
{
    CNSChartCtrl chart;
    MakeChart(chart, CNSChartCtrl::kPie, CRect(0, 0, 300, 300));
    chart.AddValue(1, "a");
    chart.AddValue(1, "b");
    chart.AddValue(2, "c", TRUE);
    const CRect client(0, 0, 300, 300);
    // A 300 x 300 client gives a pie radius of 100, so the probes at radius 60 fall well inside
    // it.
    ASSERT_EQ(CNSChartCtrl::PieRadius(client), 100);
    const CPoint centre = CNSChartCtrl::PieCentre(client);
    // Angles are counted counter-clockwise from east, and sin is subtracted because screen y grows
    // downward. For example, at(90) is 60 pixels straight above the centre.
    const auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return CPoint(centre.x + static_cast<int>(60 * std::cos(a)), centre.y - static_cast<int>(60 * std::sin(a)));
    };
    EXPECT_EQ(chart.HitTest(at(45)), 0);
    EXPECT_EQ(chart.HitTest(at(135)), 1);
    EXPECT_EQ(chart.HitTest(at(200)), 2);
    EXPECT_EQ(chart.HitTest(at(350)), 2);
    // The exact centre and the far corner both give -1.
    EXPECT_EQ(chart.HitTest(centre), -1);
    EXPECT_EQ(chart.HitTest(CPoint(5, 5)), -1);

    // The click on slice 1 picks it. The two clicks are a second apart on the virtual clock. Each
    // click, the miss included, sends WM_NOTIFY code 1, which is why the log reads {1, 1}.
    backend.Click(chart.GetSafeHwnd(), at(135));
    backend.RunUntilIdle();
    EXPECT_EQ(chart.Picked(), 1);
    backend.AdvanceClock(1000);
    backend.Click(chart.GetSafeHwnd(), CPoint(5, 5));
    backend.RunUntilIdle();
    EXPECT_EQ(chart.Picked(), -1);
    EXPECT_EQ(NotifyCodes(), (std::vector<int>{1, 1}));

    // MakeNotify fills in the index, the label and the value of the slice asked for.
    const NSChartNotify picked = chart.MakeNotify(2);
    EXPECT_EQ(picked.iItem, 2);
    EXPECT_STREQ(picked.sLabel, "c");
    EXPECT_DOUBLE_EQ(picked.dValue, 2.0);
    // After a reset the new values share the whole again.
    chart.Reset();
    // With 3 and 1 the shares are 75% and 25%. Slice 0 now runs to 270 degrees, so 260 hits it and
    // 300 hits slice 1.
    chart.AddValue(3, "x");
    chart.AddValue(1, "y", TRUE);
    EXPECT_DOUBLE_EQ(chart.Total(), 4.0);
    EXPECT_EQ(chart.HitTest(at(260)), 0);
    EXPECT_EQ(chart.HitTest(at(300)), 1);
    // Index -1 gives an empty label and a value of 0.
    const NSChartNotify none = chart.MakeNotify(-1);
    EXPECT_EQ(none.iItem, -1);
    EXPECT_STREQ(none.sLabel, "");
    EXPECT_DOUBLE_EQ(none.dValue, 0.0);
}

// With bar and pie both set, a point on a bar resolves to that bar.
TEST_F(ChartTest, BarsAreHitFirstAndALongLabelIsCutWhole)
{
    CNSChartCtrl chart;
    MakeChart(chart, CNSChartCtrl::kBar | CNSChartCtrl::kPie, CRect(0, 0, 300, 300));
    // 31 double-byte characters: 62 bytes, cut to 30 characters.
    std::string label = "x";
    for (int i = 0; i < 31; ++i)
        label += G("中");
    chart.AddValue(300, label.c_str());
    chart.AddValue(100, "b", TRUE);
    const CRect client(0, 0, 300, 300);
    // The axis for 300 is 400. The top is 280 - 300 * 250 / 400 = 280 - 187 = 93, and the bottom
    // is 281.
    const CRect bar = chart.BarRect(0, client);
    EXPECT_EQ(bar.bottom, 281);
    EXPECT_EQ(bar.top, 280 - static_cast<int>(300.0 * 250 / 400));
    // A point 3 pixels inside the bar's lower left corner hits value 0.
    EXPECT_EQ(chart.HitTest(CPoint(bar.left + 3, bar.bottom - 3)), 0);
    const NSChartNotify notify = chart.MakeNotify(0);
    // 59 bytes is the "x" plus 29 whole two-byte characters (1 + 58), so the cut never splits a
    // character.
    EXPECT_EQ(std::strlen(notify.sLabel), 59u);
    EXPECT_EQ(std::string(notify.sLabel), label.substr(0, 59));
}

// Palette 1 holds 8 colours and palette 2 holds 12. Palette 7 leaves the count at 12, and palette
// 0 empties the table. After that the table takes exactly 100 colours, and the 101st is refused
// without changing the count.
TEST_F(ChartTest, PalettesAndTheColourTableLimit)
{
    CNSChartCtrl chart;
    chart.SetPalette(1);
    EXPECT_EQ(chart.ColourCount(), 8);
    chart.SetPalette(2);
    EXPECT_EQ(chart.ColourCount(), 12);
    chart.SetPalette(7);
    EXPECT_EQ(chart.ColourCount(), 12);
    chart.SetPalette(0);
    EXPECT_EQ(chart.ColourCount(), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(chart.AddColour(RGB(i, i, i)));
    EXPECT_FALSE(chart.AddColour(RGB(1, 2, 3)));
    EXPECT_EQ(chart.ColourCount(), 100);
}

// The drawing goes to an off-screen 40 x 40 bitmap compatible with the screen and filled with
// white. Every pixel read back starts out white.
TEST_F(ChartTest, AntiAliasedPrimitivesBlendAndSurviveDegenerateShapes)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), 40, 40));
    ReleaseDC(nullptr, screen);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));

    // From (0,0) to (10,5): x runs, y advances half a pixel per column.
    CTGraphics::DrawLine(&dc, 0, 0, 10, 5, RGB(0, 0, 0));
    // Both endpoints are solid. At column 1 the ideal y is 0.5, so rows 0 and 1 each get half ink
    // (127). At column 2, y is exactly 1, so that pixel is solid black.
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(10, 5), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(127, 127, 127));
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(127, 127, 127));
    EXPECT_EQ(dc.GetPixel(2, 1), RGB(0, 0, 0));
    // A line of no length is one pixel; an ellipse with no width draws nothing.
    CTGraphics::DrawLine(&dc, 30, 30, 30, 30, RGB(0, 0, 255));
    // A zero-length line paints one pixel, and its right-hand neighbour stays white.
    EXPECT_EQ(dc.GetPixel(30, 30), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(31, 30), RGB(255, 255, 255));
    // This box is zero pixels wide (x from 20 to 20), so nothing is drawn at its middle.
    CTGraphics::DrawEllipse(&dc, 20, 20, 20, 30, RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(20, 25), RGB(255, 255, 255));
    CTGraphics::DrawEllipse(&dc, 10, 10, 30, 30, RGB(0, 0, 0));
    // For the box from 10 to 30, the outline reaches x 30 on the right and y 10 at the top.
    EXPECT_EQ(dc.GetPixel(30, 20), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(20, 10), RGB(0, 0, 0));
    // The original bitmap goes back into the DC before either object is destroyed.
    dc.SelectObject(old);
}

// The first chart has no values. The second has a one-colour table and a single value. The third,
// 50 x 40, is too small for its pie.
TEST_F(ChartTest, MessagesStandInForAChartThatCannotBeDrawn)
{
    CNSChartCtrl empty;
    MakeChart(empty, CNSChartCtrl::kPie, CRect(0, 0, 200, 120), 1);
    CNSChartCtrl mono;
    MakeChart(mono, CNSChartCtrl::kPie, CRect(210, 0, 410, 120), 2);
    mono.SetPalette(0);
    mono.AddColour(RGB(0, 0, 255));
    mono.AddValue(1, "a", TRUE);
    // A chart too small for its pie still draws its bars and nothing breaks.
    CNSChartCtrl tiny;
    MakeChart(tiny, CNSChartCtrl::kPie | CNSChartCtrl::kBar, CRect(420, 0, 470, 40), 3);
    tiny.AddValue(1, "a", TRUE);
    // Pending messages run and the host repaints before any pixel is read.
    backend.RunUntilIdle();
    UpdateWindow(m_host);
    // Each of the first two charts shows ink only in the band from y 50 to 70, with nothing below
    // y 80.
    EXPECT_TRUE(AnyInk(empty.GetSafeHwnd(), CRect(0, 50, 200, 70)));
    EXPECT_FALSE(AnyInk(empty.GetSafeHwnd(), CRect(0, 80, 200, 120)));
    EXPECT_TRUE(AnyInk(mono.GetSafeHwnd(), CRect(0, 50, 200, 70)));
    EXPECT_FALSE(AnyInk(mono.GetSafeHwnd(), CRect(0, 80, 200, 120)));
    // In the tiny chart, even its middle hits no slice.
    EXPECT_EQ(tiny.HitTest(CPoint(25, 20)), -1);
}

// Both charts get the same four labels. The zero value is refused, as in the first test, so only
// three values (1, 1 and 2) are charted.
TEST_F(ChartTest, PieAndBarChartsAreDrawn)
{
    CNSChartCtrl pie;
    MakeChart(pie, CNSChartCtrl::kPie, CRect(0, 0, 320, 300), 1);
    pie.SetWindowText(G("任务状态").c_str());
    CNSChartCtrl bars;
    MakeChart(bars, CNSChartCtrl::kBar, CRect(330, 0, 650, 300), 2);
    bars.SetWindowText(G("任务状态").c_str());
    const std::pair<double, const char*> values[] = {{1, "未启动"}, {1, "启动中"}, {2, "完成"}, {0, "停止"}};
    for (auto [amount, label] : values) {
        pie.AddValue(amount, G(label).c_str(), TRUE);
        bars.AddValue(amount, G(label).c_str(), TRUE);
    }
    // The point (120, 205) lies below and to the left of the pie's centre, inside the 50% slice,
    // which is index 2.
    backend.Click(pie.GetSafeHwnd(), CPoint(160 - 40, 165 + 40));  // the 50% slice, drawn bold
    backend.RunUntilIdle();
    EXPECT_EQ(pie.Picked(), 2);
    Shot(m_host, "chart-pie-and-bars.png");
    HDC dc = GetDC(pie.GetSafeHwnd());
    // The point (200, 145) lies above and to the right of the centre, in slice 0. It is drawn in
    // the first colour of palette 2.
    EXPECT_EQ(GetPixel(dc, 160 + 40, 165 - 20), RGB(0, 204, 0));  // first slice, first colour
    ReleaseDC(pie.GetSafeHwnd(), dc);
}

} // namespace
