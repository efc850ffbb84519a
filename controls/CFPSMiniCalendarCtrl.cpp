/*
 * Draws a grid of consecutive month pages, each with a title band, a weekday row and six weeks of
 * day numbers, plus optional Today and None buttons below, and lets the mouse page months and
 * select a day or, in multi-select mode, a dragged range. Fonts are kept as descriptions per role;
 * setters clear m_bFontsReady and m_bMetricsReady, and EnsureMetrics rebuilds fonts and sizes
 * before painting or sizing. Painting records each day's rectangle and date, and the mouse
 * handlers hit-test those records. The notify window hears NM_CLICK after a drag, Today or None,
 * and NM_DBLCLK after a double click.
 */
#include "controls/CFPSMiniCalendarCtrl.h"

#include "platform/base/CodePage.h"
#include "platform/controls/CommCtrl.h"
#include "platform/gdi/CMemDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"

#include <algorithm>
#include <cstdio>

BEGIN_MESSAGE_MAP(CFPSMiniCalendarCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_DEVMODECHANGE, &CFPSMiniCalendarCtrl::OnSettingsChanged)
    ON_MESSAGE(WM_FONTCHANGE, &CFPSMiniCalendarCtrl::OnSettingsChanged)
    ON_MESSAGE(WM_PALETTECHANGED, &CFPSMiniCalendarCtrl::OnSettingsChanged)
    ON_MESSAGE(WM_SETTINGCHANGE, &CFPSMiniCalendarCtrl::OnSettingsChanged)
    ON_MESSAGE(WM_TIMECHANGE, &CFPSMiniCalendarCtrl::OnSettingsChanged)
    ON_MESSAGE(WM_SYSCOLORCHANGE, &CFPSMiniCalendarCtrl::OnSettingsChanged)
END_MESSAGE_MAP()

namespace {

// Copied into m_monthNames by the constructor, where SetMonthName can replace them.
constexpr const char* kMonthNames[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                         "七月", "八月", "九月", "十月", "十一月", "十二月"};
// Weekday labels in column order, Sunday first; only their first character is measured and drawn.
constexpr const char* kWeekdayLabels[7] = {"7", "1", "2", "3", "4", "5", "6"};
// Paging stops where the date type ends.
constexpr int kFirstYear = 100;
// SetCurrentMonthAndYear ignores years outside this range, and Page stops before crossing it.
constexpr int kLastYear = 9999;

// Drops the time of day so selection bounds compare as whole days; 3 May 14:30 becomes 3 May
// 00:00.
COleDateTime DayOnly(const COleDateTime& date)
{
    return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
}

// Stands for no selection and no drag anchor; IsDateSelected rejects it.
COleDateTime Invalid()
{
    COleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    return date;
}

// Refuses sizes outside 1–72 points and an empty or null face, leaving the description unchanged.
// Resetting m_pFont drops the built font so the next MakeFonts creates it anew.
bool SetFontInfo(CFPSMiniCalendarCtrlFontInfo& info, LPCSTR face, int size, BOOL bold, BOOL italic,
                 BOOL underline, COLORREF colour)
{
    if (size < 1 || size > 72 || !face || !*face)
        return false;
    info.m_strFontName = face;
    info.m_nFontSize = size;
    info.m_bBold = bold;
    info.m_bItalic = italic;
    info.m_bUnderline = underline;
    info.m_clrColor = colour;
    info.m_pFont.reset();
    return true;
}

} // namespace

// A point font supplies the face's LOGFONT, whose height, weight, italic and underline are then
// overwritten.
void CFPSMiniCalendarCtrlFontInfo::CreateFont(CDC* dc)
{
    CFont point;
    point.CreatePointFont(m_nFontSize * 10, m_strFontName, dc);
    LOGFONT log{};
    point.GetLogFont(&log);
    // A negative height asks for a character height in pixels: 8 points at 96 dpi gives -MulDiv(8,
    // 96, 72) = -11. Without a context 96 dpi is assumed.
    log.lfHeight = -MulDiv(m_nFontSize, dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96, 72);
    // 700 is bold; a non-bold font gets weight 100.
    log.lfWeight = m_bBold ? 700 : 100;
    log.lfItalic = static_cast<BYTE>(m_bItalic ? 1 : 0);
    log.lfUnderline = static_cast<BYTE>(m_bUnderline ? 1 : 0);
    log.lfQuality = 2;
    m_pFont = std::make_unique<CFont>();
    m_pFont->CreateFontIndirect(&log);
}

// Starts on the current month with system colours, 8-point fonts in m_strFace, no selection and no
// anchor.
CFPSMiniCalendarCtrl::CFPSMiniCalendarCtrl()
{
    const COleDateTime now = GetNow();
    m_nMonth = now.GetMonth();
    m_nYear = now.GetYear();
    for (int i = 0; i < 12; ++i)
        m_monthNames[i] = Gbk(kMonthNames[i]);
    m_clrBack = ::GetSysColor(COLOR_WINDOW);
    m_clrOtherMonth = ::GetSysColor(COLOR_GRAYTEXT);
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    SetFontInfo(m_fontTitle, m_strFace, 8, TRUE, FALSE, FALSE, text);
    SetFontInfo(m_fontWeekdays, m_strFace, 8, FALSE, FALSE, FALSE, text);
    SetFontInfo(m_fontDays, m_strFace, 8, FALSE, FALSE, FALSE, text);
    SetFontInfo(m_fontSpecial, m_strFace, 8, TRUE, FALSE, FALSE, text);
    ClearSelection();
    m_dtAnchor = Invalid();
    // Creates the single month cell; with no window yet no auto-fit happens here.
    SetRowsAndColumns(1, 1);
}

// Destroys a window that still exists before the object goes away.
CFPSMiniCalendarCtrl::~CFPSMiniCalendarCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

// Popup styles get a registered class with double clicks, the arrow cursor and a button-face
// brush, and are created without an id; other styles use CWnd::Create with the given id.
BOOL CFPSMiniCalendarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (style & WS_POPUP) {
        const char* cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                              ::GetSysColorBrush(COLOR_BTNFACE));
        return CreateEx(0, cls, "", style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        parent ? parent->GetSafeHwnd() : nullptr, nullptr);
    }
    return CWnd::Create(nullptr, "", style, rect, parent, id);
}

// Style bits are read only here, at creation. NOTODAYMARK and NOBORDER are negative, so their
// absence turns the feature on.
int CFPSMiniCalendarCtrl::OnCreate(LPCREATESTRUCT create)
{
    const DWORD style = static_cast<DWORD>(create->style);
    m_bMultiSelect = (style & MINICAL_MULTISELECT) != 0;
    m_bMarkToday = (style & MINICAL_NOTODAYMARK) == 0;
    m_bTodayButton = (style & MINICAL_TODAYBUTTON) != 0;
    m_bNoneButton = (style & MINICAL_NONEBUTTON) != 0;
    m_bAutoFit = (style & MINICAL_AUTOFIT) != 0;
    m_bBorder = (style & MINICAL_NOBORDER) == 0;
    if (m_bAutoFit)
        AutoFit();
    return 0;
}

// ---- settings --------------------------------------------------------------------------

void CFPSMiniCalendarCtrl::SetCurrentMonthAndYear(int month, int year)
{
    // Month and year are checked separately, so a bad month still lets a valid year through. Day
    // records are cleared so no click lands on days of the old view.
    if (month >= 1 && month <= 12)
        m_nMonth = month;
    if (year >= kFirstYear && year <= kLastYear)
        m_nYear = year;
    ClearDayCells();
}

void CFPSMiniCalendarCtrl::SetRowsAndColumns(int rows, int columns)
{
    // Invalid counts are ignored. The cells are rebuilt empty and numbered row-major from 1: with
    // 2 rows and 3 columns, index 4 is row 2, column 2.
    if (rows < 1 || rows > 99 || columns < 1 || columns > 99)
        return;
    m_nRows = rows;
    m_nCols = columns;
    m_months.assign(static_cast<size_t>(rows * columns), CFPSMiniCalendarCtrlCell{});
    for (int i = 0; i < rows * columns; ++i) {
        m_months[static_cast<size_t>(i)].m_nRow = i / columns + 1;
        m_months[static_cast<size_t>(i)].m_nCol = i % columns + 1;
    }
    // Without a window the fit waits for OnCreate.
    if (m_bAutoFit && GetSafeHwnd())
        AutoFit();
}

// This and the next three setters share one rule: a refused description keeps the old font and
// caches, while an accepted one forces fonts and sizes to be rebuilt.
void CFPSMiniCalendarCtrl::SetTitleFont(LPCSTR face, int size, BOOL bold, BOOL italic, BOOL underline, COLORREF c)
{
    if (SetFontInfo(m_fontTitle, face, size, bold, italic, underline, c))
        m_bFontsReady = m_bMetricsReady = FALSE;
}

void CFPSMiniCalendarCtrl::SetWeekdayFont(LPCSTR face, int size, BOOL bold, BOOL italic, BOOL underline, COLORREF c)
{
    if (SetFontInfo(m_fontWeekdays, face, size, bold, italic, underline, c))
        m_bFontsReady = m_bMetricsReady = FALSE;
}

void CFPSMiniCalendarCtrl::SetDaysFont(LPCSTR face, int size, BOOL bold, BOOL italic, BOOL underline, COLORREF c)
{
    if (SetFontInfo(m_fontDays, face, size, bold, italic, underline, c))
        m_bFontsReady = m_bMetricsReady = FALSE;
}

void CFPSMiniCalendarCtrl::SetSpecialDaysFont(LPCSTR face, int size, BOOL bold, BOOL italic, BOOL underline,
                                              COLORREF c)
{
    if (SetFontInfo(m_fontSpecial, face, size, bold, italic, underline, c))
        m_bFontsReady = m_bMetricsReady = FALSE;
}

// Lower bound for AutoFit's shrinking; 73 and above is ignored, matching SetFontInfo's 72-point
// limit.
void CFPSMiniCalendarCtrl::SetMinPointSize(int size)
{
    if (size < 73)
        m_nMinPointSize = size;
}

// Room AutoFit fits into. -1 for both means the space from the window's corner to the parent's
// client edge, -2 for both means no limit, and any negative room that remains also means no limit.
void CFPSMiniCalendarCtrl::SetFitSize(int width, int height)
{
    m_nFitWidth = width;
    m_nFitHeight = height;
}

// A null name or a month outside 1–12 is ignored.
void CFPSMiniCalendarCtrl::SetMonthName(int month, LPCSTR name)
{
    if (month >= 1 && month <= 12 && name)
        m_monthNames[month - 1] = name;
}

// An empty string for a month outside 1–12.
CString CFPSMiniCalendarCtrl::GetMonthName(int month) const
{
    if (month < 1 || month > 12)
        return CString();
    return m_monthNames[month - 1];
}

// ---- selection -------------------------------------------------------------------------

void CFPSMiniCalendarCtrl::SetDate(const COleDateTime& date)
{
    // An invalid date clears the selection; a valid one selects that single day, time dropped.
    if (date.GetStatus() != COleDateTime::valid) {
        ClearSelection();
        return;
    }
    m_dtSelFirst = m_dtSelLast = DayOnly(date);
}

// In multi-select mode only the invalid date is returned; the range comes from GetDateSel.
COleDateTime CFPSMiniCalendarCtrl::GetDate() const
{
    if (m_bMultiSelect)
        return Invalid();
    return m_dtSelFirst;
}

void CFPSMiniCalendarCtrl::GetDateSel(COleDateTime& first, COleDateTime& last) const
{
    first = m_dtSelFirst;
    last = m_dtSelLast;
}

// An inclusive test that is false while either bound is invalid. Painted days are at midnight, so
// they match bounds set through DayOnly or the day records.
BOOL CFPSMiniCalendarCtrl::IsDateSelected(const COleDateTime& date) const
{
    if (m_dtSelFirst.GetStatus() != COleDateTime::valid || m_dtSelLast.GetStatus() != COleDateTime::valid)
        return FALSE;
    return m_dtSelFirst <= date && date <= m_dtSelLast;
}

void CFPSMiniCalendarCtrl::ClearSelection()
{
    m_dtSelFirst = Invalid();
    m_dtSelLast = Invalid();
}

// The local current time, read for the start month, today's mark and the Today button.
COleDateTime CFPSMiniCalendarCtrl::GetNow()
{
    return COleDateTime::GetCurrentTime();
}

// ---- fonts and sizes -------------------------------------------------------------------

void CFPSMiniCalendarCtrl::MakeFonts(CDC* dc)
{
    // Fonts only; the sizes stay stale until MeasureMonth finishes.
    m_fontTitle.CreateFont(dc);
    m_fontWeekdays.CreateFont(dc);
    m_fontDays.CreateFont(dc);
    m_fontSpecial.CreateFont(dc);
    m_bFontsReady = TRUE;
}

// Sizes come from the widest text each font draws: numbers 01–31 in the normal and special fonts,
// the weekday labels, and every month title for ten years either side of the shown year.
void CFPSMiniCalendarCtrl::MeasureMonth(CDC* dc)
{
    if (!m_bFontsReady)
        MakeFonts(dc);
    CFont* old = dc->SelectObject(m_fontDays.m_pFont.get());
    int dayWidth = 0;
    int dayHeight = 0;
    for (CFPSMiniCalendarCtrlFontInfo* info : {&m_fontDays, &m_fontSpecial}) {
        dc->SelectObject(info->m_pFont.get());
        for (int d = 1; d <= 31; ++d) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d", d);
            const CSize size = dc->GetTextExtent(text, 2);
            dayWidth = std::max(dayWidth, static_cast<int>(size.cx));
            dayHeight = std::max(dayHeight, static_cast<int>(size.cy));
        }
    }
    dc->SelectObject(m_fontWeekdays.m_pFont.get());
    int labelWidth = 0;
    int labelHeight = 0;
    for (const char* label : kWeekdayLabels) {
        const CSize size = dc->GetTextExtent(label, 1);
        labelWidth = std::max(labelWidth, static_cast<int>(size.cx));
        labelHeight = std::max(labelHeight, static_cast<int>(size.cy));
    }
    // A column must fit both a day number and a weekday label.
    m_nDayWidth = std::max(dayWidth, labelWidth);
    m_nDayHeight = dayHeight;
    m_nWeekdayHeight = labelHeight;
    dc->SelectObject(m_fontTitle.m_pFont.get());
    int titleWidth = 0;
    int titleHeight = 0;
    for (int year = m_nYear - 10; year <= m_nYear + 10; ++year) {
        for (int month = 0; month < 12; ++month) {
            CString title;
            title.Format("%s %d", m_monthNames[month].GetString(), year);
            const CSize size = dc->GetTextExtent(title);
            titleWidth = std::max(titleWidth, static_cast<int>(size.cx));
            titleHeight = std::max(titleHeight, static_cast<int>(size.cy));
        }
    }
    dc->SelectObject(old);
    m_nTitleHeight = titleHeight + 6;
    // Width is the widest of title + 30 and seven columns + 60; day numbers 14 wide give 7·14 + 60
    // = 158. Height is title + 6, the label row, six day rows and 24.
    m_nMonthWidth = std::max({titleWidth + 30, 7 * labelWidth + 60, 7 * dayWidth + 60});
    m_nMonthHeight = m_nTitleHeight + labelHeight + 6 * m_nDayHeight + 24;
    m_bMetricsReady = TRUE;
}

// The context the fonts and sizes are made on: the window's, else the main window's.
void CFPSMiniCalendarCtrl::EnsureMetrics()
{
    // Returns early when both caches hold; MeasureMonth rebuilds stale fonts itself.
    if (m_bFontsReady && m_bMetricsReady)
        return;
    CWnd* wnd = GetSafeHwnd() ? static_cast<CWnd*>(this) : AfxGetMainWnd();
    if (wnd && wnd->GetSafeHwnd()) {
        CClientDC dc(wnd);
        MeasureMonth(&dc);
        return;
    }
    // With no usable window, a memory context compatible with the screen does the measuring.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    MeasureMonth(&dc);
}

// Height of the strip below the months that holds the buttons: the Today label's height in the
// weekday font plus 15, or 0 with neither button on. The weekday font must already be built.
int CFPSMiniCalendarCtrl::ButtonBand(CDC* dc)
{
    if (!m_bTodayButton && !m_bNoneButton)
        return 0;
    CFont* old = dc->SelectObject(m_fontWeekdays.m_pFont.get());
    const int height = dc->GetTextExtent(Gbk("今天")).cy + 15;
    dc->SelectObject(old);
    return height;
}

// All pages at their measured size, plus the button strip when a context exists, plus 3 pixels per
// side for the border. With 2 columns of 158, 1 row of 130 and a 30-pixel strip, that is 322 by
// 166.
CSize CFPSMiniCalendarCtrl::NeededSize()
{
    EnsureMetrics();
    CSize size(m_nCols * m_nMonthWidth, m_nRows * m_nMonthHeight);
    CWnd* wnd = GetSafeHwnd() ? static_cast<CWnd*>(this) : AfxGetMainWnd();
    if (wnd && wnd->GetSafeHwnd()) {
        CClientDC dc(wnd);
        size.cy += ButtonBand(&dc);
    }
    if (m_bBorder) {
        size.cx += 6;
        size.cy += 6;
    }
    return size;
}

void CFPSMiniCalendarCtrl::AutoFit()
{
    // The starting point size follows the screen width: 7 under 800, 8 under 1024, 10 under 1280,
    // else 12.
    const int screen = ::GetSystemMetrics(SM_CXSCREEN);
    int points = screen < 800 ? 7 : screen < 1024 ? 8 : screen < 1280 ? 10 : 12;
    int roomWidth = m_nFitWidth;
    int roomHeight = m_nFitHeight;
    if (m_nFitWidth == -1 && m_nFitHeight == -1 && GetSafeHwnd() && GetParent()) {
        CRect parent;
        GetParent()->GetClientRect(&parent);
        CRect own;
        GetWindowRect(&own);
        GetParent()->ScreenToClient(&own);
        roomWidth = parent.Width() - own.left;
        roomHeight = parent.Height() - own.top;
    }
    const bool limited = !(m_nFitWidth == -2 && m_nFitHeight == -2) && roomWidth >= 0 && roomHeight >= 0;
    // Shrinks all four fonts one point at a time until the calendar fits the room, the minimum
    // size is reached, or there is no limit. Colours are kept; italic and underline are dropped,
    // and only title and special stay bold.
    for (;;) {
        const COLORREF title = m_fontTitle.m_clrColor;
        SetFontInfo(m_fontTitle, m_strFace, points, TRUE, FALSE, FALSE, title);
        SetFontInfo(m_fontWeekdays, m_strFace, points, FALSE, FALSE, FALSE, m_fontWeekdays.m_clrColor);
        SetFontInfo(m_fontDays, m_strFace, points, FALSE, FALSE, FALSE, m_fontDays.m_clrColor);
        SetFontInfo(m_fontSpecial, m_strFace, points, TRUE, FALSE, FALSE, m_fontSpecial.m_clrColor);
        m_bFontsReady = m_bMetricsReady = FALSE;
        const CSize need = NeededSize();
        if (!limited || points <= m_nMinPointSize || (need.cx <= roomWidth && need.cy <= roomHeight))
            break;
        --points;
    }
    // Only a live window is resized; its position and z-order stay.
    if (GetSafeHwnd()) {
        const CSize need = NeededSize();
        SetWindowPos(nullptr, 0, 0, need.cx, need.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// ---- painting --------------------------------------------------------------------------

void CFPSMiniCalendarCtrl::ClearDayCells()
{
    // Empties every day record, so DayAt finds nothing until the next paint rebuilds them.
    for (CFPSMiniCalendarCtrlCell& month : m_months) {
        for (CFPSMiniCalendarCtrlDayCell& day : month.m_days) {
            day.m_rect.SetRectEmpty();
            day.m_date = COleDateTime();
        }
    }
}

// Paints through a CMemDC in this order: background, an optional border, each month page, then the
// buttons.
void CFPSMiniCalendarCtrl::OnPaint()
{
    CPaintDC paint(this);
    CMemDC dc(&paint);
    EnsureMetrics();
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_clrBack);
    int origin = 0;
    // The border is four one-pixel rings drawn from the outside in, taking 4 pixels; it is skipped
    // when pages are sized from the client area.
    if (m_bBorder && !m_bFillClient) {
        CRect frame = client;
        const std::pair<int, int> colours[4] = {{COLOR_BTNFACE, COLOR_BTNTEXT},
                                                {COLOR_WINDOW, COLOR_BTNSHADOW},
                                                {COLOR_BTNFACE, COLOR_BTNFACE},
                                                {COLOR_BTNSHADOW, COLOR_WINDOW}};
        for (auto [topLeft, bottomRight] : colours) {
            dc.Draw3dRect(&frame, ::GetSysColor(topLeft), ::GetSysColor(bottomRight));
            frame.DeflateRect(1, 1);
        }
        origin = 4;
    }
    dc.SetBkMode(TRANSPARENT);
    const int band = ButtonBand(&dc);
    // Pages follow m_months order, row-major, one month apart, and December wraps into January of
    // the next year.
    int month = m_nMonth;
    int year = m_nYear;
    for (CFPSMiniCalendarCtrlCell& cell : m_months) {
        int width = m_nMonthWidth;
        int height = m_nMonthHeight;
        // In fill mode each page takes the full client width and the height above the button
        // strip.
        if (m_bFillClient) {
            width = client.Width();
            height = client.Height() - band;
        }
        const int x = origin + (cell.m_nCol - 1) * width;
        const int y = origin + (cell.m_nRow - 1) * height;
        PaintMonth(dc, cell, x, y, month, year);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }

    // The button rectangles are rebuilt on each paint so hit tests match what is drawn; without a
    // strip they stay empty and no click reaches them.
    m_rcToday.SetRectEmpty();
    m_rcNone.SetRectEmpty();
    if (!band)
        return;
    CFont* old = dc.SelectObject(m_fontWeekdays.m_pFont.get());
    const CSize text = dc.GetTextExtent(Gbk("今天"));
    const int buttonWidth = text.cx + 12;
    const int buttonHeight = text.cy + 6;
    const int top = m_bFillClient ? client.Height() - band + 4 : origin + m_nRows * m_nMonthHeight + 4;
    const int count = (m_bTodayButton ? 1 : 0) + (m_bNoneButton ? 1 : 0);
    // Centres the buttons with a 10-pixel gap: a client 200 wide and two buttons 40 wide give left
    // = (200 − 90) / 2 = 55.
    int left = (client.Width() - (count * buttonWidth + (count - 1) * 10)) / 2;
    if (m_bTodayButton) {
        m_rcToday.SetRect(left, top, left + buttonWidth, top + buttonHeight);
        // A button looks pressed only while the press began on it and the mouse is still over it.
        PaintButton(dc, m_rcToday, Gbk("今天"), m_bTodayDown && m_bTodayHot);
        left += buttonWidth + 10;
    }
    if (m_bNoneButton) {
        m_rcNone.SetRect(left, top, left + buttonWidth, top + buttonHeight);
        PaintButton(dc, m_rcNone, Gbk("无"), m_bNoneDown && m_bNoneHot);
    }
    dc.SelectObject(old);
}

// Raised and sunken bevels swap their ring colours, and a pressed label moves 2 pixels down and
// right.
void CFPSMiniCalendarCtrl::PaintButton(CDC& dc, const CRect& rect, const CString& text, bool pressed)
{
    dc.FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
    CRect outer = rect;
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    if (pressed) {
        dc.Draw3dRect(&outer, ::GetSysColor(COLOR_BTNTEXT), ::GetSysColor(COLOR_BTNFACE));
        dc.Draw3dRect(&inner, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_WINDOW));
    } else {
        dc.Draw3dRect(&outer, ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNTEXT));
        dc.Draw3dRect(&inner, ::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_BTNSHADOW));
    }
    CRect textRect = rect;
    if (pressed)
        textRect.OffsetRect(2, 2);
    dc.SetTextColor(m_fontWeekdays.m_clrColor);
    dc.DrawText(text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Draws one page at (x, y) and records its header, its days area and each shown day's rectangle
// and date in cell for hit testing.
void CFPSMiniCalendarCtrl::PaintMonth(CDC& dc, CFPSMiniCalendarCtrlCell& cell, int x, int y, int month, int year)
{
    CRect client;
    GetClientRect(&client);
    const int monthWidth = m_bFillClient ? client.Width() : m_nMonthWidth;

    // Title band with the month and year, and the paging arrows on the first row.
    cell.m_rectHeader.SetRect(x, y, x + monthWidth - 1, y + m_nTitleHeight);
    dc.FillSolidRect(&cell.m_rectHeader, ::GetSysColor(COLOR_BTNFACE));
    dc.Draw3dRect(&cell.m_rectHeader, ::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_BTNSHADOW));
    CString title;
    title.Format("%s %d", m_monthNames[month - 1].GetString(), year);
    CFont* old = dc.SelectObject(m_fontTitle.m_pFont.get());
    dc.SetTextColor(m_fontTitle.m_clrColor);
    CRect titleRect(x + 1, y + 1, x + monthWidth - 10, y + m_nTitleHeight - 2);
    dc.DrawText(title, &titleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Arrow triangles are centred on the title band and reach q, a quarter of its height, above
    // and below the centre.
    const int c = y + m_nTitleHeight / 2;
    const int q = m_nTitleHeight / 4;
    CBrush arrow(::GetSysColor(COLOR_BTNTEXT));
    CBrush* oldBrush = dc.SelectObject(&arrow);
    CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNTEXT));
    CPen* oldPen = dc.SelectObject(&pen);
    // Only the top-left page has the back arrow and only the top-right page the forward arrow;
    // their hit rectangles leave about a pixel of slack around the triangle.
    if (cell.m_nRow == 1 && cell.m_nCol == 1) {
        const POINT tip[3] = {{x + 6, c}, {x + 6 + q, c - q}, {x + 6 + q, c + q}};
        dc.Polygon(tip, 3);
        m_rcPrev.SetRect(x + 6 - 1, c - q - 1, x + 6 + q + 2, c + q + 2);
    }
    if (cell.m_nRow == 1 && cell.m_nCol == m_nCols) {
        const int tipX = x + monthWidth - 10;
        const POINT tip[3] = {{tipX, c}, {tipX - q, c - q}, {tipX - q, c + q}};
        dc.Polygon(tip, 3);
        m_rcNext.SetRect(tipX - q - 1, c - q - 1, tipX + 2, c + q + 2);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);

    // Weekday labels, Sunday first and shown as 7.
    int stepX = m_nDayWidth + 5;
    int stepY = m_nDayHeight + 2;
    int labelsTop = y + m_nTitleHeight;
    // In fill mode columns and rows stretch to the room, and the labels plus six weeks are centred
    // vertically; a room of 200 with labels 12 high gives stepY of at least (200 − 12 − 10) / 7 =
    // 25.
    if (m_bFillClient) {
        const int room = client.Height() - ButtonBand(&dc) - m_nTitleHeight;
        stepX = std::max(stepX, (monthWidth - 20) / 7);
        stepY = std::max(stepY, (room - m_nWeekdayHeight - 10) / 7);
        labelsTop += std::max(0, (room - (m_nWeekdayHeight + 4 + 6 * stepY)) / 2);
    }
    // Centres seven columns; the last has no trailing 5-pixel gap, hence 7 · stepX − 5.
    const int left = x + monthWidth / 2 - (7 * stepX - 5) / 2;
    dc.SelectObject(m_fontWeekdays.m_pFont.get());
    dc.SetTextColor(m_fontWeekdays.m_clrColor);
    for (int i = 0; i < 7; ++i) {
        CRect label(left + i * stepX, labelsTop, left + i * stepX + m_nDayWidth, labelsTop + m_nWeekdayHeight);
        dc.DrawText(kWeekdayLabels[i], 1, &label, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    }
    CPen line(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    oldPen = dc.SelectObject(&line);
    dc.MoveTo(left - 3, labelsTop + m_nWeekdayHeight + 3);
    dc.LineTo(left + 7 * stepX - 3, labelsTop + m_nWeekdayHeight + 3);
    dc.SelectObject(oldPen);

    // Days: six weeks from the Sunday on or before the first of the month.
    const COleDateTime firstOfMonth(year, month, 1, 0, 0, 0);
    // GetDayOfWeek is 1 for Sunday, so the grid starts on the Sunday on or before the 1st; a 1st
    // on a Wednesday (4) starts three days earlier.
    const COleDateTime first = firstOfMonth - COleDateTimeSpan(firstOfMonth.GetDayOfWeek() - 1, 0, 0, 0);
    const bool firstCell = cell.m_nRow == 1 && cell.m_nCol == 1;
    const bool lastCell = cell.m_nRow == m_nRows && cell.m_nCol == m_nCols;
    const COleDateTime now = GetNow();
    const int daysTop = labelsTop + m_nWeekdayHeight + 6;
    cell.m_rect.SetRect(left - 3, daysTop, left + 7 * stepX, daysTop + 6 * stepY);
    for (int i = 0; i < 42; ++i) {
        CFPSMiniCalendarCtrlDayCell& day = cell.m_days[static_cast<size_t>(i)];
        const COleDateTime date = first + COleDateTimeSpan(i, 0, 0, 0);
        const bool before = date < firstOfMonth;
        const bool after = !before && date.GetMonth() != month;
        day.m_rect.SetRectEmpty();
        day.m_date = COleDateTime();
        // Days of other months show only at the outer ends: leading days on the first page and
        // trailing days on the last, so neighbouring pages never show a day twice. Skipped days
        // keep an empty rectangle and cannot be clicked.
        if ((before && !firstCell) || (after && !lastCell))
            continue;
        const int dx = left + (i % 7) * stepX;
        const int dy = daysTop + (i / 7) * stepY;
        // The owner's callback marks special days, which are drawn in the special font.
        const bool special = m_pfnSpecialDay && m_pfnSpecialDay(date);
        CFPSMiniCalendarCtrlFontInfo& font = special ? m_fontSpecial : m_fontDays;
        COLORREF colour = before || after ? m_clrOtherMonth : font.m_clrColor;
        // Selected days get a button-face block and text in the background colour, which replaces
        // the grey of other-month days.
        if (IsDateSelected(date)) {
            dc.FillSolidRect(dx - 3, dy, m_nDayWidth + 5, m_nDayHeight + 3, ::GetSysColor(COLOR_BTNFACE));
            colour = m_clrBack;
        }
        dc.SelectObject(font.m_pFont.get());
        dc.SetTextColor(colour);
        char text[16];
        std::snprintf(text, sizeof text, "%d", date.GetDay());
        CRect number(dx, dy, dx + m_nDayWidth, dy + m_nDayHeight);
        dc.DrawText(text, -1, &number, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
        // Today is matched by calendar fields because now carries a time of day; the frame is
        // drawn over any selection.
        if (m_bMarkToday && date.GetYear() == now.GetYear() && date.GetMonth() == now.GetMonth() &&
            date.GetDay() == now.GetDay())
            dc.Draw3dRect(dx - 3, dy, m_nDayWidth + 5, m_nDayHeight + 1, RGB(132, 0, 0), RGB(132, 0, 0));
        day.m_date = date;
        // The hit rectangle spans the number plus 3 pixels on the left and 2 on the right and
        // below.
        day.m_rect.SetRect(dx - 3, dy, dx + m_nDayWidth + 2, dy + m_nDayHeight + 2);
    }
    if (m_nRows == 7) {
        oldPen = dc.SelectObject(&line);
        dc.MoveTo(left - 3, daysTop + 6 * stepY);
        dc.LineTo(left + 7 * stepX - 3, daysTop + 6 * stepY);
        dc.SelectObject(oldPen);
    }
    dc.SelectObject(old);
}

// ---- mouse -----------------------------------------------------------------------------

const CFPSMiniCalendarCtrlDayCell* CFPSMiniCalendarCtrl::DayAt(CPoint point) const
{
    // A linear search over the rectangles from the last paint; empty rectangles belong to skipped
    // or cleared days.
    for (const CFPSMiniCalendarCtrlCell& month : m_months) {
        for (const CFPSMiniCalendarCtrlDayCell& day : month.m_days) {
            if (!day.m_rect.IsRectEmpty() && day.m_rect.PtInRect(point))
                return &day;
        }
    }
    return nullptr;
}

CFPSMiniCalendarCtrlDayCell* CFPSMiniCalendarCtrl::DayAt(CPoint point)
{
    // The non-const overload reuses the const search.
    return const_cast<CFPSMiniCalendarCtrlDayCell*>(static_cast<const CFPSMiniCalendarCtrl*>(this)->DayAt(point));
}

const CFPSMiniCalendarCtrlCell* CFPSMiniCalendarCtrl::MonthCell(int index) const
{
    // Null for an index outside the page list.
    if (index < 0 || index >= MonthCount())
        return nullptr;
    return &m_months[static_cast<size_t>(index)];
}

// Moves the first month one step per page, so the whole view turns over: with 3 pages, November
// 2023 forward gives February 2024. A step that would leave years 100–9999 ends the paging.
void CFPSMiniCalendarCtrl::Page(int direction)
{
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const int months = m_nRows * m_nCols;
    for (int i = 0; i < months; ++i) {
        int month = m_nMonth + direction;
        int year = m_nYear;
        if (month > 12) {
            month = 1;
            ++year;
        } else if (month < 1) {
            month = 12;
            --year;
        }
        // Pages stop at the ends of the date type's years.
        if (year < kFirstYear || year > kLastYear)
            break;
        m_nMonth = month;
        m_nYear = year;
    }
    ::SetCursor(old);
    // Old day records go before the repaint rebuilds them.
    ClearDayCells();
    Redraw();
}

// Shows the current month first. With select, today becomes the single selected day; without it,
// the selection is emptied. Either way the owner gets NM_CLICK.
void CFPSMiniCalendarCtrl::GoToNow(bool select)
{
    const COleDateTime now = GetNow();
    m_nMonth = now.GetMonth();
    m_nYear = now.GetYear();
    if (select)
        m_dtSelFirst = m_dtSelLast = DayOnly(now);
    else
        ClearSelection();
    ClearDayCells();
    Redraw();
    Notify(NM_CLICK);
}

// Invalidates, erases and paints at once, so a change shows before the handler returns; without a
// window it does nothing.
void CFPSMiniCalendarCtrl::Redraw()
{
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Sends WM_NOTIFY with this control's id; nothing is sent if either window is gone. The stack
// NMHDR suffices because SendMessage returns only after the handler.
void CFPSMiniCalendarCtrl::Notify(UINT code)
{
    if (!m_pNotifyWnd || !m_pNotifyWnd->GetSafeHwnd() || !GetSafeHwnd())
        return;
    NMHDR header{};
    header.hwndFrom = GetSafeHwnd();
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    header.code = code;
    m_pNotifyWnd->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// Hit tests run in order: back arrow, forward arrow, Today, None, then a day. A day press selects
// that single day and captures the mouse for a drag.
void CFPSMiniCalendarCtrl::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    // The anchor is dropped on every press, so a range drag only starts from a day pressed in
    // multi-select mode.
    m_dtAnchor = Invalid();
    if (m_rcPrev.PtInRect(point)) {
        m_bArrowDown = TRUE;
        Page(-1);
    } else if (m_rcNext.PtInRect(point)) {
        m_bArrowDown = TRUE;
        Page(1);
    } else if (m_rcToday.PtInRect(point)) {
        m_bTodayDown = m_bTodayHot = TRUE;
        Redraw();
    } else if (m_rcNone.PtInRect(point)) {
        m_bNoneDown = m_bNoneHot = TRUE;
        Redraw();
    } else if (CFPSMiniCalendarCtrlDayCell* day = DayAt(point)) {
        if (m_bMultiSelect) {
            ClearSelection();
            m_dtAnchor = day->m_date;
        }
        m_dtSelFirst = m_dtSelLast = day->m_date;
        SetCapture();
        m_bDragging = TRUE;
        Redraw();
    }
}

// While dragging, single select follows the day under the mouse and multi-select spans anchor to
// mouse in either order; off the days the last selection stays. A held arrow pages again on each
// move over it.
void CFPSMiniCalendarCtrl::OnMouseMove(UINT, CPoint point)
{
    if (m_bDragging) {
        CFPSMiniCalendarCtrlDayCell* day = DayAt(point);
        if (!day)
            return;
        if (!m_bMultiSelect) {
            m_dtSelFirst = m_dtSelLast = day->m_date;
        } else if (m_dtAnchor.GetStatus() == COleDateTime::valid) {
            m_dtSelFirst = std::min(m_dtAnchor, day->m_date);
            m_dtSelLast = std::max(m_dtAnchor, day->m_date);
        }
        Redraw();
    } else if (m_bArrowDown) {
        if (m_rcPrev.PtInRect(point))
            Page(-1);
        else if (m_rcNext.PtInRect(point))
            Page(1);
    } else if (m_bTodayDown || m_bNoneDown) {
        // Only the pressed button's hot state follows the mouse, and it repaints only when that
        // state changes.
        BOOL& hot = m_bTodayDown ? m_bTodayHot : m_bNoneHot;
        const BOOL inside = (m_bTodayDown ? m_rcToday : m_rcNone).PtInRect(point);
        if (hot != inside) {
            hot = inside;
            Redraw();
        }
    }
}

// Ends the gesture the press began. A drag releases capture and reports NM_CLICK and OnDayPicked,
// an arrow press just ends, and a button acts only if released over it.
void CFPSMiniCalendarCtrl::OnLButtonUp(UINT, CPoint)
{
    if (m_bDragging) {
        ::ReleaseCapture();
        m_bDragging = FALSE;
        Redraw();
        Notify(NM_CLICK);
        OnDayPicked();
        return;
    }
    if (m_bArrowDown) {
        m_bArrowDown = FALSE;
        Redraw();
        return;
    }
    const bool today = m_bTodayDown && m_bTodayHot;
    const bool none = m_bNoneDown && m_bNoneHot;
    // All button flags clear before GoToNow repaints, so the button draws released.
    m_bTodayDown = m_bTodayHot = m_bNoneDown = m_bNoneHot = FALSE;
    if (today)
        GoToNow(true);
    else if (none)
        GoToNow(false);
    Redraw();
}

// Selects the single day under the double click, then reports NM_DBLCLK and OnDayDoubleClicked;
// outside the days it does nothing.
void CFPSMiniCalendarCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    CFPSMiniCalendarCtrlDayCell* day = DayAt(point);
    if (!day)
        return;
    m_dtSelFirst = m_dtSelLast = day->m_date;
    Redraw();
    Notify(NM_DBLCLK);
    OnDayDoubleClicked();
}

// Passes the change to default handling, then repaints.
LRESULT CFPSMiniCalendarCtrl::OnSettingsChanged(WPARAM, LPARAM)
{
    Default();
    Redraw();
    return 0;
}
