/*
 * A pane that stacks a one-month calendar over a result list in a two-row splitter. A click sends
 * the selected days to the window RequestWindow returns. A double click turns the first selected
 * day into local start and end seconds and lists the sinfo rows dated between them through
 * ListMapsByDate, which always clears the list first.
 */
#include "sidebars/CTextCalendar.h"

#include "platform/controls/CommCtrl.h"
#include "sidebars/MapTreeItemData.h"
#include "store/Database.h"
#include "store/Query.h"

#include <ctime>

BEGIN_MESSAGE_MAP(CTextCalendar, ResultLinesPane)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_NOTIFY(NM_CLICK, CTextCalendar::kCalendarId, &CTextCalendar::OnCalendarClick)
    ON_NOTIFY(NM_DBLCLK, CTextCalendar::kCalendarId, &CTextCalendar::OnCalendarDblClk)
END_MESSAGE_MAP()

BOOL CTextCalendar::Create(CWnd* parent, const RECT& rect, UINT id)
{
    // The class has no background brush, and OnEraseBkgnd skips erasing, so only the splitter's
    // children paint the client area.
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CTextCalendar::OnCreate(LPCREATESTRUCT)
{
    CRect client;
    GetClientRect(&client);
    if (!m_splitter.Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, kSplitterId))
        return -1;
    if (!CreateList(&m_splitter, kListId, 0))
        return -1;
    // The calendar starts with an empty rectangle; the splitter gives it its size after SetWindow
    // and Update.
    if (!m_calendar.Create(WS_CHILD | WS_VISIBLE | MINICAL_TODAYBUTTON, CRect(0, 0, 0, 0), &m_splitter, kCalendarId))
        return -1;
    // Notifications go to this pane, where the message map picks out the calendar's clicks by
    // kCalendarId.
    m_calendar.m_pNotifyWnd = this;
    m_calendar.m_bFillClient = TRUE;
    const COleDateTime now = CFPSMiniCalendarCtrl::GetNow();
    m_calendar.SetDate(now);
    m_calendar.SetCurrentMonthAndYear(now.GetMonth(), now.GetYear());
    m_calendar.SetRowsAndColumns(1, 1);
    m_splitter.AddRow();
    m_splitter.AddRow();
    m_splitter.AddColumn();
    m_splitter.SetWindow(0, 0, m_calendar.GetSafeHwnd());
    m_splitter.SetWindow(1, 0, m_list.GetSafeHwnd());
    m_splitter.SetResizeMode(2);
    m_splitter.SetRowPercents({50, 50});
    m_splitter.Update();
    return 0;
}

// Skipped until OnCreate has made the splitter; any size change then resizes the splitter to the
// whole client area.
void CTextCalendar::OnSize(UINT, int cx, int cy)
{
    if (m_splitter.GetSafeHwnd()) {
        m_splitter.MoveWindow(0, 0, cx, cy);
        m_splitter.Update();
    }
}

void CTextCalendar::OnCalendarClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    DayRange days;
    m_calendar.GetDateSel(days.first, days.last);
    if (days.first.GetStatus() != COleDateTime::valid)
        return;
    // The range lives on this stack frame, so the receiver may read the pointer only during this
    // synchronous SendMessage.
    if (HWND main = RequestWindow())
        ::SendMessage(main, WM_FRAME_REQUEST, kRequestDays, reinterpret_cast<LPARAM>(&days));
}

void CTextCalendar::OnCalendarDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
    COleDateTime first;
    COleDateTime last;
    m_calendar.GetDateSel(first, last);
    if (first.GetStatus() != COleDateTime::valid) {
        ClearLines();
        return;
    }
    // Only the first selected day is used. A year Y becomes tm_year Y - 1900, and month m becomes
    // tm_mon m - 1.
    std::tm day{};
    day.tm_year = first.GetYear() - 1900;
    day.tm_mon = first.GetMonth() - 1;
    day.tm_mday = first.GetDay();
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies on that day.
    day.tm_isdst = -1;
    std::tm end = day;
    end.tm_hour = 23;
    end.tm_min = 59;
    end.tm_sec = 59;
    ListMapsByDate(static_cast<std::int64_t>(std::mktime(&day)), static_cast<std::int64_t>(std::mktime(&end)));
}

void CTextCalendar::ListMapsByDate(std::int64_t from, std::int64_t to)
{
    ClearLines();
    if (from == 0)
        return;
    Database db(store::kStoreFileName);
    Query q(db);
    // The end second of a day is far above 2, so a double click always takes the range branch. 1
    // asks for an exact match, and 0 or less leaves the end open.
    if (to == 1) {
        q.get_result("select sid, sdate, sname, scolor from sinfo where sdate = ? order by sdate", {from});
    } else if (to >= 2) {
        q.get_result("select sid, sdate, sname, scolor from sinfo where sdate >= ? and sdate <= ? order by sdate",
                     {from, to});
    } else {
        q.get_result("select sid, sdate, sname, scolor from sinfo where sdate >= ? order by sdate", {from});
    }
    while (q.next_row())
        AddMap(q.column_int(0), static_cast<std::int64_t>(q.column_double(1)), q.column_text(2), q.column_int(3), true);
    q.release_result();
    if (m_list.GetSafeHwnd())
        m_list.Invalidate();
}
