// The month calendar: day keys under pinned time zones, the six-week layout and its limits,
// range and Control multi-selection with mouse and keys, scrolling by weeks, the double-click
// request, the weekday header and the "more" arrow, with a screenshot of a filled month.
#include "CalendarTestSupport.h"

#include "controls/CCalendarCtrl.h"

#include <algorithm>
#include <map>
#include <memory>

using namespace controlstest;

namespace {

// Function-local static map from a day key to the texts FillDay puts into that day's cell. Tests
// fill it before creating a calendar, and SetUp clears it because the map outlives each test.
std::map<std::int64_t, std::vector<std::string>>& DayTexts()
{
    static std::map<std::int64_t, std::vector<std::string>> texts;
    return texts;
}

// Key of the one day that FillDay flags as marked. SetUp resets it for the same reason it clears
// the day texts.
std::int64_t g_markedKey = 0;

// Day callback handed to Make. For a key with no visible cell it does nothing. Otherwise it
// appends the key's texts in their stored order and sets the mark flag.
void FillDay(CCalendarCtrl* calendar, std::int64_t key)
{
    CalendarDayCell* cell = calendar->FindCell(key);
    if (!cell)
        return;
    auto it = DayTexts().find(key);
    if (it != DayTexts().end()) {
        for (const std::string& text : it->second)
            cell->entries.Add(CString(text.c_str()));
    }
    // Assigned on every call, so any cell whose key differs from g_markedKey ends with the flag
    // cleared.
    cell->bMarked = key == g_markedKey;
}

// Fixture that owns the recording host window. Each test makes its own calendar through Make or by
// calling Create directly.
class CalendarCtrlTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Clears the file-level state so that texts or a mark from an earlier test never reach
        // this test's cells.
        DayTexts().clear();
        g_markedKey = 0;
    }

    // A calendar in a recording host at "now" = 2011-02-15 10:00 local.
    std::unique_ptr<CCalendarCtrl> Make(int width = 574, int height = 380, CalendarDayCallback callback = nullptr)
    {
        // The clock is pinned before Create, so the first grid, today's selection and the scroll
        // position all derive from 2011-02-15.
        backend.SetWallClock(LocalSeconds(2011, 2, 15, 10) * 1000);
        // The host is 20 pixels larger each way than the calendar rectangle, so the whole control
        // lies inside it.
        m_host = RecordingHost(width + 20, height + 20);
        auto calendar = std::make_unique<CCalendarCtrl>();
        EXPECT_TRUE(calendar->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, width, height),
                                     CWnd::FromHandle(m_host), 1891, callback));
        // Request messages go to the host, which is why the double-click test can find them in
        // ReceivedLog.
        calendar->m_hRequestWnd = m_host;
        // Drains work queued by creation, so the first assertions see a settled control.
        backend.RunUntilIdle();
        return calendar;
    }

    // Returns the centre of a cell, and records a failure if GetCellRect rejects the row or
    // column. Tests click and drag at these points.
    static CPoint Centre(CCalendarCtrl& calendar, int row, int column)
    {
        CRect r;
        EXPECT_TRUE(calendar.GetCellRect(row, column, r));
        return r.CenterPoint();
    }

    // Scans the 42 cells, six rows of seven, for a date and returns -1 if none matches. Callers
    // recover row and column as index / 7 and index % 7; index 23 gives row 3, column 2.
    static int IndexOf(CCalendarCtrl& calendar, int year, int month, int day)
    {
        for (int i = 0; i < 42; ++i) {
            const COleDateTime& d = calendar.Cell(i).date;
            if (d.GetYear() == year && d.GetMonth() == month && d.GetDay() == day)
                return i;
        }
        return -1;
    }

    // Copies the control's selected day keys as returned; tests sort the copy themselves when
    // order is not asserted.
    static std::vector<DWORD> Selected(const CCalendarCtrl& calendar)
    {
        CDWordArray days;
        calendar.GetSelectedDates(days);
        return std::vector<DWORD>(days.begin(), days.end());
    }

    HWND m_host = nullptr;
};

TEST_F(CalendarCtrlTest, DayKeysAreTheInstantsTheLocalDaysBegin)
{
    struct Case {
        const char* name;
        const char* zone;
        int year, month, day;
        std::int64_t expected;
    };
    // In February, Shanghai is UTC+8, so local midnight on the 5th is 16:00 UTC on the 4th. New
    // York is UTC-5, so it is 05:00 UTC on the same day.
    const Case cases[] = {
        {"east of UTC without daylight saving", "Asia/Shanghai", 2011, 2, 5,
         datetime::DaysFromCivil(2011, 2, 4) * 86400 + 16 * 3600},
        {"UTC", "UTC", 2011, 2, 5, datetime::DaysFromCivil(2011, 2, 5) * 86400},
        {"west of UTC", "America/New_York", 2011, 2, 5, datetime::DaysFromCivil(2011, 2, 5) * 86400 + 5 * 3600},
        // Clocks jump from 00:00 to 01:00 (UTC-3 to UTC-2): the day begins at 01:00 local.
        {"a day that starts in a daylight-saving gap", "America/Sao_Paulo", 2018, 11, 4,
         datetime::DaysFromCivil(2018, 11, 4) * 86400 + 3 * 3600},
        {"the day after the gap", "America/Sao_Paulo", 2018, 11, 5,
         datetime::DaysFromCivil(2018, 11, 5) * 86400 + 2 * 3600},
    };
    for (const Case& c : cases) {
        // The zone is pinned only for this loop pass, so each case converts under its own rules.
        ZoneScope zone(c.zone);
        EXPECT_EQ(CCalendarCtrl::DateToTime64(COleDateTime(c.year, c.month, c.day, 0, 0, 0)), c.expected) << c.name;
    }
}

TEST_F(CalendarCtrlTest, GoToKeepsToTheLimitsAndStartsTheGridOnTheFirstWeekday)
{
    ZoneScope zone("Asia/Shanghai");
    auto calendar = Make();
    // A new calendar starts with the week of the first of the current month, today selected.
    EXPECT_EQ(calendar->Cell(0).date, COleDateTime(2011, 1, 30, 0, 0, 0));
    EXPECT_EQ(calendar->SelectionStart(), LocalSeconds(2011, 2, 15));
    EXPECT_EQ(calendar->ScrollPos(), 55);

    struct Case {
        const char* name;
        COleDateTime date;
        bool accepted;
    };
    // The accepted range runs from 2000-01-01 to 2035-12-31 inclusive. The day on either side of
    // it is refused.
    const Case cases[] = {
        {"upper limit", COleDateTime(2036, 1, 1, 0, 0, 0), false},
        {"lower limit", COleDateTime(1999, 12, 31, 0, 0, 0), false},
        {"last usable day", COleDateTime(2035, 12, 31, 0, 0, 0), true},
        {"first usable day", COleDateTime(2000, 1, 1, 0, 0, 0), true},
    };
    for (const Case& c : cases) {
        // Each case starts from the same June date, and the log is cleared afterwards. NotifyCodes
        // then holds only what the tested GoTo sent: exactly one code, even when the date is
        // refused.
        calendar->GoTo(COleDateTime(2011, 6, 1, 0, 0, 0), false);
        ReceivedLog().clear();
        calendar->GoTo(c.date, true);
        EXPECT_EQ(calendar->Current() == c.date, c.accepted) << c.name;
        EXPECT_EQ(NotifyCodes(), std::vector<int>{1}) << c.name;
    }

    // Monday first: Sunday 2011-02-13 is the last cell of the first row.
    calendar->m_nFirstDayOfWeek = 2;
    // With Monday first, the row holding 13 February begins on Monday the 7th, so Sunday the 13th
    // sits at index 6.
    calendar->GoTo(COleDateTime(2011, 2, 13, 0, 0, 0), true);
    EXPECT_EQ(calendar->Cell(6).date, COleDateTime(2011, 2, 13, 0, 0, 0));
    EXPECT_EQ(calendar->Cell(0).date, COleDateTime(2011, 2, 7, 0, 0, 0));
    // A first weekday out of range falls back to Sunday.
    calendar->m_nFirstDayOfWeek = 9;
    calendar->GoTo(COleDateTime(2011, 2, 13, 0, 0, 0), true);
    EXPECT_EQ(calendar->m_nFirstDayOfWeek, 1);
    EXPECT_EQ(calendar->Cell(0).date, COleDateTime(2011, 2, 13, 0, 0, 0));
    // Reset puts the scroll position at the weeks from today.
    calendar->GoTo(COleDateTime(2011, 3, 15, 0, 0, 0), true);
    EXPECT_EQ(calendar->ScrollPos(), 55 + 3);
}

TEST_F(CalendarCtrlTest, DraggingKeepsTheDayUnderThePointerAndPullsTheAnchorTo42Days)
{
    ZoneScope zone("Asia/Shanghai");
    auto calendar = Make();
    HWND hwnd = calendar->GetSafeHwnd();
    // The grid starts on 2011-01-30, so row 1, column 2 is index 9. Moving to column 4 covers 8 to
    // 10 February, which is three days.
    backend.MouseDown(hwnd, Centre(*calendar, 1, 2));  // 2011-02-08
    backend.MouseMove(hwnd, Centre(*calendar, 1, 4));
    backend.RunUntilIdle();
    EXPECT_EQ(Selected(*calendar).size(), 3u);
    // Two weeks further by the wheel while the button is down, then to the last cell.
    backend.Wheel(hwnd, Centre(*calendar, 3, 3), -120);
    backend.Wheel(hwnd, Centre(*calendar, 3, 3), -120);
    backend.MouseMove(hwnd, Centre(*calendar, 5, 6));
    backend.MouseUp(hwnd, Centre(*calendar, 5, 6));
    backend.RunUntilIdle();
    const std::int64_t end = LocalSeconds(2011, 3, 26);  // 2011-01-30 + 14 + 41 days
    // The anchor, 8 February, would make a 47-day range ending on 26 March. It is pulled forward
    // to 13 February, which gives exactly 42 days.
    EXPECT_EQ(calendar->SelectionEnd(), end);
    EXPECT_EQ(calendar->SelectionStart(), LocalSeconds(2011, 2, 13));
    const std::vector<DWORD> days = Selected(*calendar);
    ASSERT_EQ(days.size(), 42u);
    EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
    EXPECT_EQ(days.front(), static_cast<DWORD>(LocalSeconds(2011, 2, 13)));
}

TEST_F(CalendarCtrlTest, ControlClicksBuildAMultiSelectionAndAPlainClickEndsIt)
{
    ZoneScope zone("Asia/Shanghai");
    auto calendar = Make();
    HWND hwnd = calendar->GetSafeHwnd();
    // Index 8 from 30 January is 7 February. Later clicks hit index 17 (16 February) and index 21
    // (20 February).
    backend.Click(hwnd, Centre(*calendar, 1, 1));  // 2011-02-07
    backend.RunUntilIdle();
    EXPECT_EQ(Selected(*calendar), std::vector<DWORD>{static_cast<DWORD>(LocalSeconds(2011, 2, 7))});

    backend.Click(hwnd, Centre(*calendar, 2, 3), window::input::Button::Left, headless::kControl);  // 02-16
    backend.RunUntilIdle();
    std::vector<DWORD> days = Selected(*calendar);
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, (std::vector<DWORD>{static_cast<DWORD>(LocalSeconds(2011, 2, 7)),
                                        static_cast<DWORD>(LocalSeconds(2011, 2, 16))}));
    backend.Click(hwnd, Centre(*calendar, 3, 0), window::input::Button::Left, headless::kControl);  // 02-20
    // A second Control click on the same day removes it again, leaving 7 and 16 February.
    backend.Click(hwnd, Centre(*calendar, 3, 0), window::input::Button::Left, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->MultiSelectionCount(), 2);
    // Control and Space toggles the day of the moving end back in.
    backend.PressKey(VK_SPACE, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->MultiSelectionCount(), 3);
    // Shift cancels Control: a Shift+Control click is a plain click.
    backend.Click(hwnd, Centre(*calendar, 4, 4), window::input::Button::Left, headless::kControl | headless::kShift);
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->MultiSelectionCount(), 0);
    EXPECT_EQ(Selected(*calendar), std::vector<DWORD>{static_cast<DWORD>(LocalSeconds(2011, 3, 3))});
}

TEST_F(CalendarCtrlTest, ArrowKeysMoveTheEndAndScrollAWeekAtTheGridsEdges)
{
    ZoneScope zone("Asia/Shanghai");
    auto calendar = Make();
    HWND hwnd = calendar->GetSafeHwnd();
    // The last cell, index 41, is 12 March. Right from there moves the end one day past the grid,
    // so the grid scrolls a week.
    backend.Click(hwnd, Centre(*calendar, 5, 6));  // 2011-03-12, the last cell
    backend.RunUntilIdle();
    const COleDateTime before = calendar->Current();
    backend.PressKey(VK_RIGHT);
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->Current(), before + COleDateTimeSpan(7, 0, 0, 0));
    EXPECT_EQ(calendar->SelectionEnd(), LocalSeconds(2011, 3, 13));
    EXPECT_EQ(calendar->SelectionStart(), calendar->SelectionEnd());
    // Shift extends the range; Up on row 0 scrolls back.
    backend.PressKey(VK_LEFT, headless::kShift);
    backend.PressKey(VK_LEFT, headless::kShift);
    backend.RunUntilIdle();
    EXPECT_EQ(Selected(*calendar).size(), 3u);
    // Row 0 is the top of the grid, so Up from it cannot stay inside and scrolls back seven days.
    // Current returns to its value before the Right press.
    backend.Click(hwnd, Centre(*calendar, 0, 2));
    backend.PressKey(VK_UP);
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->Current(), before);
    EXPECT_EQ(Selected(*calendar), std::vector<DWORD>{static_cast<DWORD>(calendar->SelectionEnd())});
}

TEST_F(CalendarCtrlTest, ScrollingAndTheWheelMoveByWeeksWithinTheLimits)
{
    ZoneScope zone("UTC");
    auto calendar = Make();
    HWND hwnd = calendar->GetSafeHwnd();
    const COleDateTime start = calendar->Current();
    calendar->SetFocus();  // the wheel goes to the window with the focus
    backend.Wheel(hwnd, Centre(*calendar, 2, 2), -120);  // towards the user
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->Current(), start + COleDateTimeSpan(7, 0, 0, 0));
    // One week forward moves the scroll position from 55 to 56.
    EXPECT_EQ(calendar->ScrollPos(), 56);
    ReceivedLog().clear();
    // Each of SB_LINEUP and SB_PAGEUP moves back one week, so two weeks in all from start+7. Each
    // sends codes 1 then 2, and the wheel's codes were cleared beforehand.
    calendar->SendMessage(WM_VSCROLL, SB_LINEUP);
    calendar->SendMessage(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(calendar->Current(), start - COleDateTimeSpan(7, 0, 0, 0));
    EXPECT_EQ(calendar->ScrollPos(), 54);
    EXPECT_EQ(NotifyCodes(), (std::vector<int>{1, 2, 1, 2}));
    // Near the lower limit a scroll that would pass it is undone.
    calendar->GoTo(COleDateTime(2000, 1, 3, 0, 0, 0), false);
    const int pos = calendar->ScrollPos();
    calendar->SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(calendar->Current(), COleDateTime(2000, 1, 3, 0, 0, 0));
    EXPECT_EQ(calendar->ScrollPos(), pos);
}

TEST_F(CalendarCtrlTest, DoubleClickAsksForTheDaysItemsAlsoOutsideTheLimits)
{
    ZoneScope zone("Asia/Shanghai");
    auto calendar = Make();
    const int cell = IndexOf(*calendar, 2011, 2, 5);
    ASSERT_GE(cell, 0);
    ReceivedLog().clear();
    calendar->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(Centre(*calendar, cell / 7, cell % 7).x,
                                                           Centre(*calendar, cell / 7, cell % 7).y));
    // 1 January 2000 is a Saturday, so its row begins on 26 December 1999. That puts a day outside
    // the limits on screen.
    calendar->GoTo(COleDateTime(2000, 1, 1, 0, 0, 0), false);
    const int early = IndexOf(*calendar, 1999, 12, 31);
    ASSERT_GE(early, 0);
    calendar->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(Centre(*calendar, early / 7, early % 7).x,
                                                           Centre(*calendar, early / 7, early % 7).y));
    std::vector<LPARAM> requests;
    for (const Received& r : ReceivedLog()) {
        // Only the day requests, those with wParam 4, are kept. The first comes from 5 February
        // and the second from 31 December 1999.
        if (r.message == CCalendarCtrl::kRequestMessage && r.wParam == 4)
            requests.push_back(r.lParam);
    }
    EXPECT_EQ(requests, (std::vector<LPARAM>{1110105, 991131}));
}

TEST_F(CalendarCtrlTest, ANarrowCalendarShowsAllSevenShortWeekdayNames)
{
    ZoneScope zone("UTC");
    auto wide = Make(574, 300);
    // The control is painted first, and only then is the header choice queried.
    wide->UpdateWindow();
    EXPECT_FALSE(wide->ShowsShortWeekdayNames());
    auto narrow = Make(160, 300);
    narrow->UpdateWindow();
    EXPECT_TRUE(narrow->ShowsShortWeekdayNames());
}

TEST_F(CalendarCtrlTest, AFullDayShowsTheMoreArrowAndTheMonthIsDrawn)
{
    ZoneScope zone("Asia/Shanghai");
    backend.SetWallClock(LocalSeconds(2011, 2, 15, 10) * 1000);
    const std::int64_t busy = LocalSeconds(2011, 2, 9);
    // Six entries fill 9 February far enough to raise bMore there, while the single entry on 16
    // February leaves it clear.
    DayTexts()[busy] = {G("周会"), G("需求评审"), G("写周报"), G("发布"), G("回顾"), G("备份")};
    DayTexts()[LocalSeconds(2011, 2, 16)] = {G("出差")};
    g_markedKey = LocalSeconds(2011, 2, 22);
    auto calendar = Make(574, 380, &FillDay);
    HWND hwnd = calendar->GetSafeHwnd();
    // Row 3, columns 1 to 3, covers 21 to 23 February. 22 February is the marked day and the
    // middle of the range, so one cell shows both the marker and the shade.
    backend.MouseDown(hwnd, Centre(*calendar, 3, 1));
    backend.MouseMove(hwnd, Centre(*calendar, 3, 3));
    backend.MouseUp(hwnd, Centre(*calendar, 3, 3));
    Shot(hwnd, "calendar-month.png");
    const int index = IndexOf(*calendar, 2011, 2, 9);
    EXPECT_EQ(calendar->Cell(index).bMore, 1);
    EXPECT_EQ(calendar->Cell(IndexOf(*calendar, 2011, 2, 16)).bMore, 0);
    EXPECT_EQ(calendar->Cell(IndexOf(*calendar, 2011, 2, 22)).bMarked, 1);

    // Key pixels: the orange marker, the selection shade, the grey arrow.
    HDC dc = GetDC(hwnd);
    CRect marked;
    const int m = IndexOf(*calendar, 2011, 2, 22);
    calendar->GetCellRect(m / 7, m % 7, marked);
    // The marker is sampled near the top-left of the 22 February cell, and the selection shade
    // near its bottom-left.
    EXPECT_EQ(GetPixel(dc, marked.left + 5, marked.top + 5), RGB(255, 104, 4));
    CRect selected;
    calendar->GetCellRect(3, 2, selected);
    EXPECT_EQ(GetPixel(dc, selected.left + 4, selected.bottom - 4), CCalendarCtrl::ShadeColor(70));
    CRect full;
    calendar->GetCellRect(index / 7, index % 7, full);
    // Sampled just inside the bottom-right corner of the 9 February cell, where the more arrow is
    // expected.
    EXPECT_EQ(GetPixel(dc, full.right - 1 - 2 - 3, full.bottom - 1 - 3), RGB(170, 170, 170));
    ReleaseDC(hwnd, dc);
}

TEST_F(CalendarCtrlTest, ARangeOverADaylightSavingGapListsEachDayOnce)
{
    ZoneScope zone("America/Sao_Paulo");
    backend.SetWallClock(LocalSeconds(2018, 11, 1, 10) * 1000);
    m_host = RecordingHost(594, 400);
    // Created directly, without Make, so it has no day callback. The clock set above makes early
    // November 2018 the visible month.
    CCalendarCtrl calendar;
    ASSERT_TRUE(calendar.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 574, 380), CWnd::FromHandle(m_host),
                                1891));
    HWND hwnd = calendar.GetSafeHwnd();
    const int from = IndexOf(calendar, 2018, 11, 3);
    const int to = IndexOf(calendar, 2018, 11, 5);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    backend.MouseDown(hwnd, Centre(calendar, from / 7, from % 7));
    backend.MouseMove(hwnd, Centre(calendar, to / 7, to % 7));
    backend.MouseUp(hwnd, Centre(calendar, to / 7, to % 7));
    backend.RunUntilIdle();
    // 4 November begins at 01:00 local (03:00 UTC), the days around it at midnight.
    EXPECT_EQ(Selected(calendar),
              (std::vector<DWORD>{static_cast<DWORD>(datetime::DaysFromCivil(2018, 11, 3) * 86400 + 3 * 3600),
                                  static_cast<DWORD>(datetime::DaysFromCivil(2018, 11, 4) * 86400 + 3 * 3600),
                                  static_cast<DWORD>(datetime::DaysFromCivil(2018, 11, 5) * 86400 + 2 * 3600)}));
}

TEST_F(CalendarCtrlTest, ShadeColoursFollowThePercentage)
{
    // Green and blue rise with the percentage, from (192, 162) at 0 to white at 100. 70 is the
    // shade checked on the selected cell above.
    EXPECT_EQ(CCalendarCtrl::ShadeColor(0), RGB(255, 192, 162));
    EXPECT_EQ(CCalendarCtrl::ShadeColor(70), RGB(255, 235, 226));
    EXPECT_EQ(CCalendarCtrl::ShadeColor(100), RGB(255, 255, 255));
}

} // namespace
