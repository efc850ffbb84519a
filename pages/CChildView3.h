#pragma once
// The view of the calendar page: six weeks of days under a title band, each day listing the
// maps dated on it. The "新建" button asks a name and adds a map on the first selected day;
// its drop part offers "今天" (back to this month) and "删除" (the selected days' maps leave the
// library).
#include "controls/CCalendarCtrl.h"
#include "controls/FooButton.h"
#include "pages/CPageView.h"
#include "platform/gdi/CFont.h"

#include <cstdint>
#include <memory>

class CChildView3 : public CPageView {
    DECLARE_DYNAMIC(CChildView3)
public:
    static constexpr UINT kCalendarId = 1891;
    static constexpr UINT kButtonId = 591;
    static constexpr UINT kMenuId = 302;
    static constexpr UINT ID_CALENDAR_TODAY = 32958;
    static constexpr UINT ID_CALENDAR_DELETE = 32957;

    CChildView3();
    ~CChildView3() override;

    // Reloads the day lists from the store and fills the shown days again.
    void LoadDatedItems();
    // The "新建" flow after the name was asked: the map goes on the first selected day.
    // False when nothing was created (an empty name, no day selected, the store refused).
    bool CreateMapOnSelectedDay(const CString& name);
    // Removes the maps of every selected day from the library; returns how many went.
    int DeleteSelectedDays();
    // The title for the calendar's first and last shown days: " 三月, 2026 - 四月, 2026".
    static CString TitleFor(const COleDateTime& first, const COleDateTime& last);

    // Fills a cell of the calendar from the day lists (the calendar's day callback).
    static void DayCallback(CCalendarCtrl* calendar, std::int64_t dayKey);

    CCalendarCtrl* Calendar() const { return m_pCalendar.get(); }
    FooButton& Button() { return m_button; }
    const CString& Title() const { return m_title; }

    std::unique_ptr<CCalendarCtrl> m_pCalendar;
    CString m_title{" "};
    FooButton m_button;
    CFont m_font;
    CRect m_titleRect;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnNewButton();
    DECLARE_MESSAGE_MAP()

private:
    void LayoutCalendar();
    void UpdateTitle();
};
