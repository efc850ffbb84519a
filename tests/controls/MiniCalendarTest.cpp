// The mini calendar: setter validation, the months of a grid and the days each shows, paging by
// the arrows (stopping at the ends of the date type), single and multi-day selection by drag,
// the today and none buttons, automatic fitting, and screenshots of a 1x1 and a 2x2 grid.
#include "CalendarTestSupport.h"

#include "controls/CFPSMiniCalendarCtrl.h"
#include "platform/controls/CommCtrl.h"

#include <memory>

using namespace controlstest;

namespace {

// Fixture whose helpers build a calendar in a recording host, then find days, other-month days and
// notice counts in what it drew and sent.
class MiniCalendarTest : public ControlsTest {
protected:
    // Builds a calendar of rows x columns months from month/year, with today fixed at 15 November
    // 2011, sized to exactly what it needs. The grid and start month are set before Create and the
    // notify window after it. The log is cleared last, so counts in a case start at zero.
    std::unique_ptr<CFPSMiniCalendarCtrl> Make(DWORD style, int rows = 1, int columns = 1, int month = 11,
                                               int year = 2011)
    {
        // The wall clock takes milliseconds, hence the factor of 1000; the today button later
        // picks 15 November 2011 from it.
        backend.SetWallClock(LocalSeconds(2011, 11, 15, 9) * 1000);
        m_host = RecordingHost(600, 500);
        auto calendar = std::make_unique<CFPSMiniCalendarCtrl>();
        calendar->SetRowsAndColumns(rows, columns);
        calendar->SetCurrentMonthAndYear(month, year);
        EXPECT_TRUE(calendar->Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 10, 10), CWnd::FromHandle(m_host),
                                     28383));
        // Points the control's notices at the host, whose recorded codes NotifyCount reads.
        calendar->m_pNotifyWnd = CWnd::FromHandle(m_host);
        // Sizing to NeededSize keeps the whole grid inside the window; SWP_NOMOVE leaves it at the
        // host's origin.
        const CSize need = calendar->NeededSize();
        calendar->SetWindowPos(nullptr, 0, 0, need.cx, need.cy, SWP_NOZORDER | SWP_NOMOVE);
        calendar->UpdateWindow();
        backend.RunUntilIdle();
        ReceivedLog().clear();
        return calendar;
    }

    // Returns the centre of the shown cell for the given day, searching the months of the grid in
    // order. Cells with an empty rect are not on screen and are skipped, and the date must match
    // at midnight exactly.
    static CPoint DayPoint(const CFPSMiniCalendarCtrl& calendar, int year, int month, int day)
    {
        for (int m = 0; m < calendar.MonthCount(); ++m) {
            for (const CFPSMiniCalendarCtrlDayCell& cell : calendar.MonthCell(m)->m_days) {
                if (!cell.m_rect.IsRectEmpty() && cell.m_date == COleDateTime(year, month, day, 0, 0, 0))
                    return cell.m_rect.CenterPoint();
            }
        }
        // A miss records a non-fatal failure and returns (-1, -1), so the case goes on and still
        // reports its later checks.
        ADD_FAILURE() << "day not shown: " << year << "-" << month << "-" << day;
        return CPoint(-1, -1);
    }

    // The months of the other days a month cell shows.
    static std::vector<int> OtherMonths(const CFPSMiniCalendarCtrl& calendar, int index, int month)
    {
        // Shown cells of another month, in cell order; for November 2011 in the top-left cell of a
        // 2x2 grid this gives {10, 10}.
        std::vector<int> months;
        for (const CFPSMiniCalendarCtrlDayCell& cell : calendar.MonthCell(index)->m_days) {
            if (!cell.m_rect.IsRectEmpty() && cell.m_date.GetMonth() != month)
                months.push_back(cell.m_date.GetMonth());
        }
        return months;
    }

    static int NotifyCount(int code)
    {
        int count = 0;
        // Each bool adds 0 or 1, so the sum is the number of matching codes.
        for (int c : NotifyCodes())
            count += c == code;
        return count;
    }

    HWND m_host = nullptr;
};

TEST_F(MiniCalendarTest, SettersIgnoreValuesOutOfRange)
{
    CFPSMiniCalendarCtrl calendar;
    // Zero rows and 100 rows are both refused, leaving the default 1x1.
    calendar.SetRowsAndColumns(0, 3);
    calendar.SetRowsAndColumns(100, 1);
    EXPECT_EQ(calendar.GetRows(), 1);
    EXPECT_EQ(calendar.GetCols(), 1);
    calendar.SetRowsAndColumns(2, 3);
    EXPECT_EQ(calendar.MonthCount(), 6);

    calendar.SetCurrentMonthAndYear(4, 2010);
    // Month and year are checked separately. Month 13 is dropped while its year 2011 is kept, and
    // year 99 is dropped while month 5 is kept; year 100 is accepted in the paging case.
    calendar.SetCurrentMonthAndYear(13, 2011);
    EXPECT_EQ(calendar.GetCurrentMonth(), 4);
    EXPECT_EQ(calendar.GetCurrentYear(), 2011);
    calendar.SetCurrentMonthAndYear(5, 99);
    EXPECT_EQ(calendar.GetCurrentMonth(), 5);
    EXPECT_EQ(calendar.GetCurrentYear(), 2011);

    // Month names are indexed from 1: index 0 gives an empty string, 12 the stock December name,
    // and 13 is out of range, so SetMonthName(13) changes nothing.
    EXPECT_EQ(calendar.GetMonthName(0), CString());
    EXPECT_EQ(calendar.GetMonthName(12), Gbk("十二月"));
    calendar.SetMonthName(13, "x");
    calendar.SetMonthName(1, "Jan");
    EXPECT_EQ(calendar.GetMonthName(1), CString("Jan"));

    // An invalid date clears the selection; a valid one selects that day at midnight.
    calendar.SetDate(COleDateTime(2011, 3, 5, 14, 30, 0));
    // The time of day is dropped: 14:30 on 5 March is stored as that day at midnight.
    EXPECT_EQ(calendar.GetDate(), COleDateTime(2011, 3, 5, 0, 0, 0));
    EXPECT_TRUE(calendar.IsDateSelected(COleDateTime(2011, 3, 5, 0, 0, 0)));
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    calendar.SetDate(invalid);
    EXPECT_EQ(calendar.GetDate().GetStatus(), COleDateTime::invalid);
    EXPECT_FALSE(calendar.IsDateSelected(COleDateTime(2011, 3, 5, 0, 0, 0)));
}

TEST_F(MiniCalendarTest, AGridShowsConsecutiveMonthsAndOtherDaysOnlyAtItsEnds)
{
    // Two rows of two months from November 2011 with both buttons; the months run November,
    // December, January, February across the year end.
    auto calendar = Make(MINICAL_TODAYBUTTON | MINICAL_NONEBUTTON, 2, 2, 11, 2011);
    Shot(calendar->GetSafeHwnd(), "minical-2x2.png");
    ASSERT_EQ(calendar->MonthCount(), 4);
    const int months[4] = {11, 12, 1, 2};
    const int years[4] = {2011, 2011, 2012, 2012};
    // The first shown cell carrying each month's own days must be its 1st.
    for (int i = 0; i < 4; ++i) {
        const CFPSMiniCalendarCtrlDayCell* first = nullptr;
        for (const auto& cell : calendar->MonthCell(i)->m_days) {
            if (!cell.m_rect.IsRectEmpty() && cell.m_date.GetMonth() == months[i]) {
                first = &cell;
                break;
            }
        }
        ASSERT_NE(first, nullptr) << i;
        EXPECT_EQ(first->m_date, COleDateTime(years[i], months[i], 1, 0, 0, 0)) << i;
    }
    // Days of other months appear only before the first month and after the last. Sunday 30 and
    // Monday 31 October lead November 2011, and the two middle cells show none.
    EXPECT_EQ(OtherMonths(*calendar, 0, 11), (std::vector<int>{10, 10}));  // 30 and 31 October
    EXPECT_TRUE(OtherMonths(*calendar, 1, 12).empty());
    EXPECT_TRUE(OtherMonths(*calendar, 2, 1).empty());
    // Worked count: 42 cells (six weeks), less February's 29 days, less the 3 leading cells left
    // empty before Wednesday the 1st, gives 10 March days.
    EXPECT_EQ(OtherMonths(*calendar, 3, 2).size(), 42u - 29u - 3u);  // Feb 2012 starts on a Wednesday

    // The next arrow pages by the whole grid.
    backend.Click(calendar->GetSafeHwnd(), calendar->NextRect().CenterPoint());
    backend.RunUntilIdle();
    // Four months on from November 2011 is March 2012; the previous arrow goes back by the same
    // four.
    EXPECT_EQ(calendar->GetCurrentMonth(), 3);
    EXPECT_EQ(calendar->GetCurrentYear(), 2012);
    backend.Click(calendar->GetSafeHwnd(), calendar->PrevRect().CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->GetCurrentMonth(), 11);
    EXPECT_EQ(calendar->GetCurrentYear(), 2011);
}

TEST_F(MiniCalendarTest, PagingStopsAtTheEndsOfTheDateType)
{
    // With one month at November 9999, the first next click reaches December 9999 and the second
    // is refused, as is previous at January 100.
    auto calendar = Make(0, 1, 1, 11, 9999);
    backend.Click(calendar->GetSafeHwnd(), calendar->NextRect().CenterPoint());
    backend.Click(calendar->GetSafeHwnd(), calendar->NextRect().CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->GetCurrentMonth(), 12);
    EXPECT_EQ(calendar->GetCurrentYear(), 9999);
    calendar->SetCurrentMonthAndYear(1, 100);
    calendar->UpdateWindow();
    backend.Click(calendar->GetSafeHwnd(), calendar->PrevRect().CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->GetCurrentMonth(), 1);
    EXPECT_EQ(calendar->GetCurrentYear(), 100);
}

TEST_F(MiniCalendarTest, DraggingSelectsOneDayOrARunWithMultiSelect)
{
    auto single = Make(0);
    HWND hwnd = single->GetSafeHwnd();
    // Pressing on the 3rd and dragging over the 6th to the 9th sends no click until release. The
    // single-select calendar then holds only the 9th, the day under the release.
    backend.MouseDown(hwnd, DayPoint(*single, 2011, 11, 3));
    backend.MouseMove(hwnd, DayPoint(*single, 2011, 11, 6));
    backend.MouseMove(hwnd, DayPoint(*single, 2011, 11, 9));
    backend.RunUntilIdle();
    EXPECT_EQ(NotifyCount(static_cast<int>(NM_CLICK)), 0);
    backend.MouseUp(hwnd, DayPoint(*single, 2011, 11, 9));
    backend.RunUntilIdle();
    EXPECT_EQ(NotifyCount(static_cast<int>(NM_CLICK)), 1);
    EXPECT_EQ(single->GetDate(), COleDateTime(2011, 11, 9, 0, 0, 0));
    EXPECT_FALSE(single->IsDateSelected(COleDateTime(2011, 11, 8, 0, 0, 0)));

    auto multi = Make(MINICAL_MULTISELECT);
    hwnd = multi->GetSafeHwnd();
    // Dragging backwards from the 9th to the 3rd still reports the run in date order, and GetDate
    // is invalid while a run of days is selected.
    backend.MouseDown(hwnd, DayPoint(*multi, 2011, 11, 9));
    backend.MouseMove(hwnd, DayPoint(*multi, 2011, 11, 3));
    backend.MouseUp(hwnd, DayPoint(*multi, 2011, 11, 3));
    backend.RunUntilIdle();
    COleDateTime first;
    COleDateTime last;
    multi->GetDateSel(first, last);
    EXPECT_EQ(first, COleDateTime(2011, 11, 3, 0, 0, 0));
    EXPECT_EQ(last, COleDateTime(2011, 11, 9, 0, 0, 0));
    EXPECT_EQ(multi->GetDate().GetStatus(), COleDateTime::invalid);

    // A double click picks the day and says so.
    multi->SendMessage(WM_LBUTTONDBLCLK, 0,
                       MAKELPARAM(DayPoint(*multi, 2011, 11, 20).x, DayPoint(*multi, 2011, 11, 20).y));
    // SendMessage delivers the double click at once, so the count is read without draining the
    // queue.
    EXPECT_EQ(NotifyCount(static_cast<int>(NM_DBLCLK)), 1);
    multi->GetDateSel(first, last);
    EXPECT_EQ(first, COleDateTime(2011, 11, 20, 0, 0, 0));
}

TEST_F(MiniCalendarTest, TodayAndNoneButtonsShowTheCurrentMonth)
{
    // Starts on March 2010 so that both buttons must move the view to November 2011, the month of
    // the fixed today.
    auto calendar = Make(MINICAL_TODAYBUTTON | MINICAL_NONEBUTTON, 1, 1, 3, 2010);
    HWND hwnd = calendar->GetSafeHwnd();
    ASSERT_FALSE(calendar->NoneRect().IsRectEmpty());
    backend.Click(hwnd, calendar->NoneRect().CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->GetCurrentMonth(), 11);
    EXPECT_EQ(calendar->GetCurrentYear(), 2011);
    EXPECT_EQ(calendar->GetDate().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(NotifyCount(static_cast<int>(NM_CLICK)), 1);

    calendar->SetCurrentMonthAndYear(3, 2010);
    // Pressing and leaving the button before the release does nothing.
    backend.MouseDown(hwnd, calendar->TodayRect().CenterPoint());
    // (2, 2) lies off the button, so the release there is ignored and the month stays March.
    backend.MouseMove(hwnd, CPoint(2, 2));
    backend.MouseUp(hwnd, CPoint(2, 2));
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->GetCurrentMonth(), 3);
    backend.AdvanceClock(1000);  // not a double click
    backend.Click(hwnd, calendar->TodayRect().CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(calendar->GetCurrentMonth(), 11);
    EXPECT_EQ(calendar->GetDate(), COleDateTime(2011, 11, 15, 0, 0, 0));
    Shot(hwnd, "minical-1x1-today.png");
}

TEST_F(MiniCalendarTest, AutoFitLowersTheFontUntilTheMonthsFitTheRoom)
{
    backend.SetWallClock(LocalSeconds(2011, 11, 15, 9) * 1000);
    m_host = RecordingHost(600, 500);
    CFPSMiniCalendarCtrl roomy;
    roomy.SetFitSize(-2, -2);
    ASSERT_TRUE(roomy.Create(WS_CHILD | WS_VISIBLE | MINICAL_AUTOFIT, CRect(0, 0, 10, 10), CWnd::FromHandle(m_host), 1));
    EXPECT_EQ(roomy.CurrentPointSize(), 12);  // a 1280-pixel screen

    CFPSMiniCalendarCtrl tight;
    // A 120 x 120 room is too small for the 12-point font, so auto-fit lowers it to the floor of 6
    // points set here. It then sizes the window to NeededSize at that font.
    tight.SetFitSize(120, 120);
    tight.SetMinPointSize(6);
    ASSERT_TRUE(tight.Create(WS_CHILD | WS_VISIBLE | MINICAL_AUTOFIT, CRect(0, 0, 10, 10), CWnd::FromHandle(m_host), 2));
    EXPECT_EQ(tight.CurrentPointSize(), 6);
    CRect window;
    tight.GetWindowRect(&window);
    EXPECT_EQ(window.Size(), tight.NeededSize());
}

} // namespace
