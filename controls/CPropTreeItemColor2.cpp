/*
 * Shows a date property as yyyy-mm-dd text and edits it with the mini calendar popup that the item
 * itself is. Activate creates the calendar once, loads the stored date into it, sizes it to one
 * month and shows it under the row. Commit reads the first selected date back into the year, month
 * and day fields and hides the popup.
 */
#include "controls/CPropTreeItemColor2.h"

#include "controls/CPropTree.h"
#include "platform/gdi/Gdi.h"

BEGIN_MESSAGE_MAP(CPropTreeItemColor2, CFPSMiniCalendarCtrl)
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CPropTreeItemColor2::~CPropTreeItemColor2()
{
    m_pProp = nullptr;
}

CString CPropTreeItemColor2::DateText(int year, int month, int day)
{
    CString text;
    text.Format("%04d-%02d-%02d", year, month, day);
    return text;
}

void CPropTreeItemColor2::DrawValue(CDC* dc, CRect& rect)
{
    PrepareValueText(dc);
    CRect text = rect;
    dc->DrawText(DateText(m_nYear, m_nMonth, m_nDay), &text, DT_SINGLELINE | DT_VCENTER);
}

void CPropTreeItemColor2::SetValue(LPARAM value)
{
    // The split does not check ranges: 123456 gives year 12, month 34 and day 56.
    const long word = static_cast<long>(value);
    m_nYear = static_cast<int>(word / 10000);
    m_nMonth = static_cast<int>((word % 10000) / 100);
    m_nDay = static_cast<int>(word % 100);
}

void CPropTreeItemColor2::Activate()
{
    if (!m_pProp)
        return;
    CWnd* list = m_pProp->GetCtrlParent();
    CPoint at(m_rc.left, m_rc.bottom);
    list->ClientToScreen(&at);
    // The window starts at 10 by 10 at the row's bottom-left; its real size comes from NeededSize
    // once the one-month layout is set.
    if (!GetSafeHwnd() && !Create(WS_POPUP | WS_BORDER | MINICAL_NOBORDER, CRect(at, CSize(10, 10)), list, 0))
        return;
    const COleDateTime date(m_nYear, m_nMonth, m_nDay, 0, 0, 0);
    SetDate(date);
    // The shown month moves to the stored one only when it forms a valid date; an all-zero date,
    // as a fresh item holds, leaves the calendar's own month.
    if (date.GetStatus() == COleDateTime::valid)
        SetCurrentMonthAndYear(m_nMonth, m_nYear);
    SetRowsAndColumns(1, 1);
    const CSize size = NeededSize();
    SetWindowPos(nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_SHOWWINDOW);
    SetFocus();
}

void CPropTreeItemColor2::Commit()
{
    COleDateTime first;
    COleDateTime last;
    GetDateSel(first, last);
    if (first.GetStatus() == COleDateTime::valid) {
        m_nYear = first.GetYear();
        m_nMonth = first.GetMonth();
        m_nDay = first.GetDay();
    }
    if (GetSafeHwnd())
        ShowWindow(SW_HIDE);
}

void CPropTreeItemColor2::OnDayPicked()
{
    if (IsActivated())
        CommitChanges();
}

void CPropTreeItemColor2::OnKillFocus(CWnd* next)
{
    CWnd::OnKillFocus(next);
    if (IsActivated())
        CommitChanges();
}
