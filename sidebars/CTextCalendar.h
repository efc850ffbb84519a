#pragma once
// The date pane of the left bar ("日期分类"): a mini calendar over the list of the maps stored
// on a day. A click on the calendar hands the selected days to an open calendar page (through
// the main frame, request 5); a double click lists the maps of that day.
#include "controls/CFPSMiniCalendarCtrl.h"
#include "sidebars/PaneSplitter.h"
#include "sidebars/ResultLinesPane.h"

class CTextCalendar : public ResultLinesPane {
public:
    static constexpr UINT kSplitterId = 150;
    static constexpr UINT kListId = 23939;
    static constexpr UINT kCalendarId = 28383;
    static constexpr WPARAM kRequestDays = 5;

    // The two days request 5 points to.
    struct DayRange {
        COleDateTime first;
        COleDateTime last;
    };

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // Lists the maps stored from `from` (seconds since 1970): `to` 1 means exactly at `from`,
    // 2 or more up to `to`, 0 with no end. A `from` of 0 only clears the list.
    void ListMapsByDate(std::int64_t from, std::int64_t to);
    CFPSMiniCalendarCtrl& Calendar() { return m_calendar; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnCalendarClick(NMHDR* header, LRESULT* result);
    void OnCalendarDblClk(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    PaneSplitter m_splitter;
    CFPSMiniCalendarCtrl m_calendar;
};
