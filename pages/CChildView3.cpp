/*
 * Shows a calendar of days under a title band, filling each shown day from the program's day lists
 * and letting the user add a map on a selected day or remove the maps of the selected days.
 * OnCreate builds the calendar and the "新建" button, lays them out and loads the lists. The
 * calendar asks DayCallback for each day's contents. Its notifications with codes 1 or 2 rebuild
 * the title from the first and last shown cells. The button's plain click asks for a name through
 * CInsertDlg. Its drop part shows the lazily registered "CALENDAR" menu.
 */
#include "pages/CChildView3.h"

#include "controls/CInsertDlg.h"
#include "pages/DayLists.h"
#include "pages/PageLibrary.h"
#include "pages/TitleBand.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageMap.h"

#include <cstdio>

using namespace pages;

IMPLEMENT_DYNAMIC(CChildView3, CPageView)

BEGIN_MESSAGE_MAP(CChildView3, CPageView)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_BN_CLICKED(CChildView3::kButtonId, &CChildView3::OnNewButton)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kCalendarStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL;  // 0x50200000
constexpr const char* kMonthNames[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                         "七月", "八月", "九月", "十月", "十一月", "十二月"};

// The button's menu ("CALENDAR"), registered when the first calendar page needs it.
void RegisterCalendarMenu()
{
    // The lambda runs only on the first call, because a function-local static is initialised once,
    // so the menu resource is registered a single time however many pages ask for it.
    static const bool registered = [] {
        RegisterMenuResource(CChildView3::kMenuId,
                             {{"CALENDAR", 0, 0,
                               {{"今天", CChildView3::ID_CALENDAR_TODAY}, {"删除", CChildView3::ID_CALENDAR_DELETE}}}});
        return true;
    }();
    (void)registered;
}

// Months outside 1..12 give an empty name, so the title then shows just the comma and the year.
std::string MonthName(int month) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : ""; }

} // namespace

CChildView3::CChildView3() = default;
CChildView3::~CChildView3() = default;

void CChildView3::DayCallback(CCalendarCtrl* calendar, std::int64_t dayKey)
{
    // A null calendar or a zero key fills nothing.
    if (!calendar || !dayKey)
        return;
    // The 64-bit key is narrowed to a DWORD for the lookup; days without a record, or without a
    // shown cell, are left as the calendar has them.
    const DayRecord* record = DayLists::Program().Find(static_cast<DWORD>(dayKey));
    if (!record)
        return;
    CalendarDayCell* cell = calendar->FindCell(dayKey);
    if (!cell)
        return;
    // The cell's mark follows the record's flag, and each dated item's name is added to the cell's
    // entries.
    cell->bMarked = record->flag;
    for (const DatedItem& item : record->items)
        cell->entries.Add(item.name);
}

CString CChildView3::TitleFor(const COleDateTime& first, const COleDateTime& last)
{
    char text[128];
    // snprintf stops at 127 bytes plus the terminator, and the leading space is part of the title;
    // the formatted bytes then go through Gbk.
    std::snprintf(text, sizeof text, " %s, %d - %s, %d", MonthName(first.GetMonth()).c_str(), first.GetYear(),
                  MonthName(last.GetMonth()).c_str(), last.GetYear());
    return Gbk(text);
}

int CChildView3::OnCreate(LPCREATESTRUCT cs)
{
    if (CPageView::OnCreate(cs) == -1)
        return -1;
    RECT empty{0, 0, 0, 0};
    m_pCalendar = std::make_unique<CCalendarCtrl>();
    // The calendar starts with an empty rectangle and gets its real size from LayoutCalendar; a
    // failed Create returns -1, which makes the framework abandon the view's creation.
    if (!m_pCalendar->Create(kCalendarStyle, empty, this, kCalendarId, &CChildView3::DayCallback))
        return -1;
    m_pCalendar->GoToToday();
    // Without a main window the calendar's request window is left unset.
    if (CWnd* main = AfxGetMainWnd())
        m_pCalendar->m_hRequestWnd = main->GetSafeHwnd();

    if (!m_button.Create(Gbk("新建"), WS_CHILD | WS_VISIBLE, empty, this, kButtonId))
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体"));
    m_button.SetFont(&m_font, TRUE);
    m_button.SetType(FooButton::PushButtonMulti);
    m_button.m_multi = true;

    // The view may already have a size when OnCreate runs, so the calendar is placed here as well
    // as in OnSize.
    LayoutCalendar();
    LoadDatedItems();
    return 0;
}

void CChildView3::LayoutCalendar()
{
    if (!m_pCalendar || !m_pCalendar->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // The calendar sits below the title band; a client area shorter than the band gives it height
    // 0 rather than a negative one.
    m_pCalendar->MoveWindow(0, kTitleBandHeight, client.Width(), std::max(0, client.Height() - kTitleBandHeight));
}

void CChildView3::OnSize(UINT, int cx, int)
{
    Default();
    LayoutCalendar();
    if (m_button.GetSafeHwnd())
        m_button.MoveWindow(TitleButtonRect(cx));
}

BOOL CChildView3::OnEraseBkgnd(CDC* dc)
{
    // Before the calendar exists there is nothing to exclude, so nothing is painted and the erase
    // is reported as handled.
    if (!m_pCalendar || !m_pCalendar->GetSafeHwnd())
        return TRUE;
    CRect calendar;
    m_pCalendar->GetWindowRect(&calendar);
    ScreenToClient(&calendar);
    CRect client;
    GetClientRect(&client);
    // The clip region is saved because ExcludeClipRect changes it; restoring it before the white
    // fill lets that fill reach the calendar's rectangle, which the first fill skipped.
    const int saved = dc->SaveDC();
    dc->ExcludeClipRect(&calendar);
    ::FillRect(dc->GetSafeHdc(), &client, ::GetSysColorBrush(COLOR_WINDOW));
    dc->RestoreDC(saved);
    dc->FillSolidRect(&calendar, RGB(255, 255, 255));
    return FALSE;
}

void CChildView3::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The title rectangle is recomputed on every paint, so it follows the current client size.
    m_titleRect = TitleRect(client);
    PaintTitleBand(dc, client, m_title);
}

void CChildView3::UpdateTitle()
{
    if (!m_pCalendar)
        return;
    // The title is rebuilt from the dates of cells 0 and 41.
    m_title = TitleFor(m_pCalendar->Cell(0).date, m_pCalendar->Cell(41).date);
    if (GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        m_titleRect = TitleRect(client);
        // Only the title band is invalidated and erased, not the calendar below it.
        InvalidateRect(&m_titleRect, TRUE);
    }
}

BOOL CChildView3::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Other notifications, and other codes from the calendar, leave the title alone; every
    // notification still reaches CWnd::OnNotify.
    if (header && header->idFrom == kCalendarId && (header->code == 1 || header->code == 2))
        UpdateTitle();
    return CWnd::OnNotify(wParam, lParam, result);
}

void CChildView3::LoadDatedItems()
{
    if (m_pCalendar)
        m_pCalendar->GoToToday();
    // The calendar is refreshed after Load, so the cells it shows are filled from the lists just
    // read.
    DayLists::Program().Load();
    if (m_pCalendar)
        m_pCalendar->Refresh();
}

bool CChildView3::CreateMapOnSelectedDay(const CString& name)
{
    PageLibrary* library = Library();
    if (name.IsEmpty() || !m_pCalendar || !library)
        return false;
    CDWordArray days;
    // With several days selected, only the first returned date gets the map.
    if (m_pCalendar->GetSelectedDates(days) < 1)
        return false;
    const DWORD day = days[0];
    const int sid = library->AddMapItem(name, CString(""), CString(""), 0, static_cast<std::int64_t>(day));
    // A negative id from AddMapItem means no map was made, and then the day lists are not touched;
    // the calendar is refreshed either way.
    if (sid >= 0)
        DayLists::Program().Append(day, sid, name);
    m_pCalendar->Refresh();
    return sid >= 0;
}

int CChildView3::DeleteSelectedDays()
{
    if (!m_pCalendar)
        return 0;
    CDWordArray days;
    m_pCalendar->GetSelectedDates(days);
    int removed = 0;
    // Each selected day adds its own DeleteDay count, so with no selection the result is 0.
    for (INT_PTR i = 0; i < days.GetSize(); ++i)
        removed += DayLists::Program().DeleteDay(days[i]);
    m_pCalendar->Refresh();
    return removed;
}

void CChildView3::OnNewButton()
{
    if (m_button.IsMultiClicked()) {
        RegisterCalendarMenu();
        CMenu menu;
        // The CMenu owns the loaded menu and destroys it when it goes out of scope; TrackMenu gets
        // its first submenu, the "CALENDAR" popup.
        menu.Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(kMenuId)));
        const int chosen = m_button.TrackMenu(::GetSubMenu(menu.GetSafeHmenu(), 0));
        if (chosen == static_cast<int>(ID_CALENDAR_TODAY) && m_pCalendar)
            m_pCalendar->GoToToday();
        else if (chosen == static_cast<int>(ID_CALENDAR_DELETE))
            DeleteSelectedDays();
        return;
    }
    CInsertDlg dialog(this);
    // A cancelled dialog creates nothing, and CreateMapOnSelectedDay's result is not used here.
    if (dialog.DoModal() != IDOK)
        return;
    CreateMapOnSelectedDay(dialog.m_strText);
}
