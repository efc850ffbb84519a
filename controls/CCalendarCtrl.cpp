/*
 * Draws a scrolling six-week grid of day cells and keeps a selection that is either a range from
 * m_selStart to m_selEnd or, with Ctrl, a set of single days in m_multiSel. Days are named by
 * integer keys from DateToTime64, the epoch second at which each local day starts, and selection
 * bounds, map keys and comparisons all use these keys. GoTo lays out 42 cells from the chosen
 * first weekday and calls the day callback for each, so the owner can fill cell entries. Mouse,
 * keyboard, scroll-bar and wheel input move the selection or the view and repaint, and the parent
 * gets WM_NOTIFY code 1 after GoTo and code 2 after scroll-bar messages.
 */
#include "controls/CCalendarCtrl.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"

#include <cmath>
#include <cstdio>

BEGIN_MESSAGE_MAP(CCalendarCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

namespace {

// Weekday names indexed by COleDateTime::GetDayOfWeek() - 1, Sunday first; PaintHeader uses the
// short set when any long name is wider than a column.
constexpr const char* kLongWeekdays[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
constexpr const char* kShortWeekdays[7] = {"日", "一", "二", "三", "四", "五", "六"};
// Month names indexed by GetMonth() - 1; PaintCell uses the short form when the long label does
// not fit the cell.
constexpr const char* kLongMonths[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                         "七月", "八月", "九月", "十月", "十一月", "十二月"};
constexpr const char* kShortMonths[12] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};

// Origin for day counts; a difference of two COleDateTime values is a number of days.
const COleDateTime kEpoch(1970, 1, 1, 0, 0, 0);

// Seconds of a day count, rounded to the nearest second with halves away from zero.
std::int64_t RoundedSeconds(double days)
{
    const double half = 0.5 / 86400.0;
    // Example: 0.7499999 days is 64799.99 seconds, and adding half a second before truncating
    // makes it 64800.
    return static_cast<std::int64_t>((days + (days < 0 ? -half : half)) * 86400.0);
}

// Whole days of a day count rounded by half a second and truncated.
std::int64_t RoundedDays(double days)
{
    // Example: 2.99999 days gives 2, while 2.999999 days is within half a second of 3 and gives 3.
    const double half = 0.5 / 86400.0;
    return static_cast<std::int64_t>(days + (days < 0 ? -half : half));
}

COleDateTime LocalOf(std::int64_t key)
{
    // Building a COleDateTime from a time_t turns the key into local time.
    return COleDateTime(static_cast<std::time_t>(key));
}

COleDateTime Midnight(const COleDateTime& date)
{
    return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
}

void* MapKey(std::int64_t key)
{
    // Keys go into the pointer map cut to 32 bits, and GetSelectedDates reads them back as DWORD.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(static_cast<DWORD>(key)));
}

bool ControlOnly(bool control, bool shift)
{
    // Ctrl counts as the set-building modifier only without Shift.
    return control && !shift;
}

bool KeyHeld(int key)
{
    // The high bit of GetKeyState means the key is down.
    return (::GetKeyState(key) & 0x8000) != 0;
}

} // namespace

CCalendarCtrl::CCalendarCtrl()
{
    // Starts from the stock GUI font's settings and changes only the height to 13 and the face
    // name; OnPaint selects m_font.
    LOGFONT log{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof log, &log);
    log.lfHeight = 13;
    std::snprintf(log.lfFaceName, sizeof log.lfFaceName, "%s", "Arial");
    m_font.CreateFontIndirect(&log);
}

CCalendarCtrl::~CCalendarCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CCalendarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CalendarDayCallback callback)
{
    // The callback and scroll range are set before GoToToday, so the first layout already calls
    // the callback and places the thumb. The layout runs whether or not creation succeeded.
    const BOOL created = CWnd::Create(nullptr, "", style, rect, parent, id);
    m_pfnDayCallback = callback;
    SetScrollRange(SB_VERT, 0, m_nScrollMax, FALSE);
    GoToToday();
    return created;
}

// ---- day keys --------------------------------------------------------------------------

std::int64_t CCalendarCtrl::DateToTime64(const COleDateTime& date)
{
    // naive counts date's seconds as if it were UTC, and back is that second seen in local time,
    // so delta is the local offset. Example in UTC+8: a local midnight gives naive N, back is
    // 08:00, delta is -28800, and the key N - 28800 is the UTC second at which that local day
    // starts.
    const std::int64_t naive = RoundedSeconds(static_cast<double>(date - kEpoch));
    const COleDateTime back = LocalOf(naive);
    const std::int64_t delta = RoundedSeconds(static_cast<double>(date - back));
    // Rounding naive down to a whole day drops any time of day in date, so every time on one day
    // gets the same key.
    std::int64_t key = (naive / 86400) * 86400 + delta;
    // A day that begins inside a daylight-saving gap starts at the first hour that exists.
    if (LocalOf(key) < date)
        key += 3600;
    return key;
}

CalendarDayCell* CCalendarCtrl::FindCell(std::int64_t key)
{
    // Searches the 42 laid-out cells in order; null when the key is not on the page shown.
    for (CalendarDayCell& cell : m_cells) {
        if (DateToTime64(cell.date) == key)
            return &cell;
    }
    return nullptr;
}

// ---- laying out ------------------------------------------------------------------------

void CCalendarCtrl::GoTo(const COleDateTime& date, bool reset)
{
    // A date that is not selectable leaves the layout as it was, but Notify(1) and the repaint
    // still happen.
    if (Selectable(date)) {
        m_dtCurrent = date;
        // An out-of-range first weekday falls back to 1, which in GetDayOfWeek numbering is
        // Sunday.
        if (m_nFirstDayOfWeek < 1 || m_nFirstDayOfWeek > 7)
            m_nFirstDayOfWeek = 1;
        const COleDateTime day = Midnight(date);
        // offset is how many days date lies after the start of its week. Example: first weekday 2
        // (Monday) and date on a Thursday (5) give (4 - 1 + 7) % 7 = 3, so the grid starts on the
        // Monday three days before.
        const int offset = ((day.GetDayOfWeek() - 1) - (m_nFirstDayOfWeek - 1) + 7) % 7;
        const COleDateTime first = day - COleDateTimeSpan(offset, 0, 0, 0);
        for (int i = 0; i < 42; ++i) {
            CalendarDayCell& cell = m_cells[i];
            cell.date = first + COleDateTimeSpan(i, 0, 0, 0);
            // Entries and marks are cleared before the callback runs, so the callback fills a
            // fresh page; it receives the cell's key.
            cell.entries.RemoveAll();
            cell.bMore = 0;
            cell.bMarked = 0;
            if (m_pfnDayCallback)
                m_pfnDayCallback(this, DateToTime64(cell.date));
        }
        // reset empties the set, selects only this day and puts the thumb at the middle of the
        // range plus the whole weeks from now to date. Example: a date 20 days ahead sets the
        // thumb 20/7 = 2 steps past the middle.
        if (reset) {
            m_multiSel.RemoveAll();
            m_lastToggled = 0;
            m_selStart = m_selEnd = DateToTime64(day);
            const std::int64_t days = RoundedDays(static_cast<double>(m_dtCurrent - COleDateTime::GetCurrentTime()));
            m_nScrollPos = m_nScrollMax / 2 + static_cast<int>(days / 7);
            if (GetSafeHwnd())
                SetScrollPos(SB_VERT, m_nScrollPos, TRUE);
        }
    }
    Notify(1);
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CCalendarCtrl::GoToToday()
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // Shows the month that contains today, held within m_dtMin..m_dtMax, but selects today itself
    // and centres the thumb.
    COleDateTime first(now.GetYear(), now.GetMonth(), 1, 0, 0, 0);
    if (first > m_dtMax)
        first = m_dtMax;
    else if (first < m_dtMin)
        first = m_dtMin;
    // The first month shown stays unshaded and the months either side of it are grey: e.g.
    // starting in March (3) sets m_bShadeEven, and PaintCell then shades even months.
    m_bShadeEven = first.GetMonth() % 2 == 1;
    GoTo(first, false);
    m_selStart = m_selEnd = DateToTime64(Midnight(now));
    m_nScrollPos = m_nScrollMax / 2;
    if (GetSafeHwnd())
        SetScrollPos(SB_VERT, m_nScrollPos, TRUE);
}

void CCalendarCtrl::Refresh()
{
    // Rebuilds the page and runs the callback again for each cell; without a callback it does
    // nothing.
    if (m_pfnDayCallback)
        GoTo(m_dtCurrent, false);
}

void CCalendarCtrl::Notify(int code)
{
    // The header lives on the stack and is only valid during the SendMessage call.
    if (!GetSafeHwnd())
        return;
    NMHDR header{};
    header.hwndFrom = GetSafeHwnd();
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    header.code = static_cast<UINT>(code);
    HWND parent = ::GetParent(GetSafeHwnd());
    if (parent)
        ::SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void CCalendarCtrl::Repaint()
{
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

// ---- selection -------------------------------------------------------------------------

void CCalendarCtrl::ClampSelection()
{
    // Keeps the range within m_nMaxSel days by moving m_selStart, so the end being moved stays
    // put. Example: with a maximum of 7, a start on the 1st and the end dragged to the 20th, the
    // count is 20, so the start becomes the 14th.
    const bool forward = m_selEnd > m_selStart;
    const COleDateTime lo = Midnight(LocalOf(forward ? m_selStart : m_selEnd));
    const COleDateTime hi = Midnight(LocalOf(forward ? m_selEnd : m_selStart));
    const std::int64_t count = RoundedDays(static_cast<double>(hi - lo)) + 1;
    if (count <= m_nMaxSel)
        return;
    const COleDateTime end = Midnight(LocalOf(m_selEnd));
    const COleDateTimeSpan span(m_nMaxSel - 1, 0, 0, 0);
    m_selStart = DateToTime64(forward ? end - span : end + span);
}

// Appends to out without emptying it first and returns out's total size.
int CCalendarCtrl::GetSelectedDates(CDWordArray& out) const
{
    // A set returns its keys in map order, not date order.
    if (!m_multiSel.IsEmpty()) {
        POSITION position = m_multiSel.GetStartPosition();
        while (position) {
            void* key = nullptr;
            void* value = nullptr;
            m_multiSel.GetNextAssoc(position, key, value);
            out.Add(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(key)));
        }
        return static_cast<int>(out.GetSize());
    }
    // A zero bound means there is no range, and nothing is added.
    if (!m_selStart || !m_selEnd)
        return static_cast<int>(out.GetSize());
    const std::int64_t lo = std::min(m_selStart, m_selEnd);
    const COleDateTime hi = LocalOf(std::max(m_selStart, m_selEnd));
    COleDateTime cur = LocalOf(lo);
    COleDateTime base = cur;
    // A first day whose start is not at hour 0 moves base back an hour, so stepping whole days
    // from base starts each later day at midnight.
    if (cur.GetHour() != 0)
        base -= COleDateTimeSpan(0, 1, 0, 0);
    // The step count is capped at 366*40 as a limit on the loop.
    for (int i = 1; cur <= hi && i <= 366 * 40; ++i) {
        out.Add(static_cast<DWORD>(DateToTime64(cur)));
        cur = LocalOf(DateToTime64(base + COleDateTimeSpan(i, 0, 0, 0)));
    }
    return static_cast<int>(out.GetSize());
}

bool CCalendarCtrl::InMulti(std::int64_t key) const
{
    void* value = nullptr;
    return m_multiSel.Lookup(MapKey(key), value) != FALSE;
}

void CCalendarCtrl::Toggle(std::int64_t key)
{
    // Removing a day always works; adding one works only while the set has fewer than m_nMaxSel
    // days.
    if (InMulti(key))
        m_multiSel.RemoveKey(MapKey(key));
    else if (m_multiSel.GetCount() < m_nMaxSel)
        m_multiSel.SetAt(MapKey(key), nullptr);
}

// ---- geometry --------------------------------------------------------------------------

bool CCalendarCtrl::GetCellRect(int row, int column, CRect& rect) const
{
    // Rows run 0..5 and columns 0..6; the window must exist for its client size.
    if (row < 0 || column < 0 || row > 5 || column > 6 || !GetSafeHwnd())
        return false;
    CRect client;
    GetClientRect(&client);
    // Cells split the client width into sevenths and the height below the kHeader band into
    // sixths, dropping remainders; OnPaint widens the last column and row to cover them.
    const int w = client.Width() / 7;
    const int h = (client.Height() - kHeader) / 6;
    rect.SetRect(column * w, kHeader + row * h, (column + 1) * w, kHeader + (row + 1) * h);
    return true;
}

bool CCalendarCtrl::HitTest(CPoint point, int& row, int& column) const
{
    // Points in the header band, down to and including its bottom line, hit no cell.
    if (!GetSafeHwnd() || point.y < kHeader + 1)
        return false;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width() / 7;
    const int h = (client.Height() - kHeader) / 6;
    if (w == 0 || h == 0)
        return false;
    // Example: width 700 and height kHeader+300 give 100x50 cells, and the point (250,
    // kHeader+120) falls in row 2, column 2.
    row = (point.y - kHeader) / h;
    column = point.x / w;
    // Points in the leftover strip past the last column or row are rejected, and so is a negative
    // x, which integer division would otherwise put in column 0.
    return row >= 0 && row < 6 && column >= 0 && column < 7 && point.x >= 0;
}

CalendarDayCell* CCalendarCtrl::CellFromPoint(CPoint point)
{
    int row = 0;
    int column = 0;
    if (!HitTest(point, row, column))
        return nullptr;
    return &m_cells[row * 7 + column];
}

void CCalendarCtrl::FindEndCell(int& row, int& column) const
{
    // Falls back to the top-left cell when m_selEnd is not on the page shown.
    for (int i = 0; i < 42; ++i) {
        if (DateToTime64(m_cells[i].date) == m_selEnd) {
            row = i / 7;
            column = i % 7;
            return;
        }
    }
    row = 0;
    column = 0;
}

// ---- mouse -----------------------------------------------------------------------------

void CCalendarCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    // A plain click on a selectable day starts a drag: it empties the set, selects that one day
    // and captures the mouse so moves and the release are seen even outside the window. Ctrl-only
    // clicks are handled in OnLButtonUp.
    CalendarDayCell* cell = CellFromPoint(point);
    const bool control = ControlOnly(flags & MK_CONTROL, flags & MK_SHIFT);
    if (cell && !control && Selectable(cell->date)) {
        m_multiSel.RemoveAll();
        m_lastToggled = 0;
        m_bDragging = TRUE;
        m_selStart = m_selEnd = DateToTime64(cell->date);
        SetCapture();
        Repaint();
    }
    SetFocus();
    // Focus is taken on every click, even one outside the grid.
    Default();
}

void CCalendarCtrl::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    CalendarDayCell* cell = CellFromPoint(point);
    // Moving outside the grid or onto a day that is not selectable keeps the last end.
    if (!cell || !Selectable(cell->date))
        return;
    m_multiSel.RemoveAll();
    m_selEnd = DateToTime64(cell->date);
    // The start may move if the drag now covers more than m_nMaxSel days.
    ClampSelection();
    Repaint();
}

void CCalendarCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    CalendarDayCell* cell = CellFromPoint(point);
    const bool selectable = cell && Selectable(cell->date);
    if (!ControlOnly(flags & MK_CONTROL, flags & MK_SHIFT)) {
        if (m_bDragging) {
            m_multiSel.RemoveAll();
            m_bDragging = FALSE;
            // Releasing outside the grid or on a day that is not selectable shrinks the range to
            // its start day.
            m_selEnd = selectable ? DateToTime64(cell->date) : m_selStart;
            ::ReleaseCapture();
            ClampSelection();
        }
        m_multiSel.RemoveAll();
        m_lastToggled = 0;
        Repaint();
        return;
    }
    if (!selectable)
        return;
    const std::int64_t key = DateToTime64(cell->date);
    // The first Ctrl-click turns the current single day into a set and adds the clicked day, so a
    // plain click followed by a Ctrl-click selects both; later Ctrl-clicks toggle. Each add
    // respects m_nMaxSel.
    if (m_lastToggled == 0) {
        if (m_multiSel.GetCount() < m_nMaxSel)
            m_multiSel.SetAt(MapKey(m_selEnd), nullptr);
        m_selStart = m_selEnd = key;
        if (m_multiSel.GetCount() < m_nMaxSel)
            m_multiSel.SetAt(MapKey(key), nullptr);
    } else {
        m_selStart = m_selEnd = key;
        Toggle(key);
    }
    // PaintCell frames this day as the focus cell while the set is in use.
    m_lastToggled = key;
    Repaint();
}

void CCalendarCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (CalendarDayCell* cell = CellFromPoint(point)) {
        const COleDateTime& d = cell->date;
        // Packs the date as (year-1900)*10000 + (month-1)*100 + day; e.g. year 1900, month 3, day
        // 15 gives 215. It goes to m_hRequestWnd with wParam 4 only when that window is set.
        const LPARAM request = (d.GetYear() - 1900) * 10000 + (d.GetMonth() - 1) * 100 + d.GetDay();
        if (m_hRequestWnd)
            ::SendMessage(m_hRequestWnd, kRequestMessage, 4, request);
    }
    CWnd::OnLButtonDblClk(flags, point);
}

// ---- keys ------------------------------------------------------------------------------

BOOL CCalendarCtrl::PreTranslateMessage(MSG* msg)
{
    // KeyDown sees this window's key presses before translation, and its true result swallows the
    // message.
    if (msg->message == WM_KEYDOWN && msg->hwnd == GetSafeHwnd() && KeyDown(static_cast<UINT>(msg->wParam)))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

bool CCalendarCtrl::ScrollWeek(int direction)
{
    // Moves the view a week and keeps the thumb in step; when that week's date is not selectable
    // it returns false and changes nothing. The selection is kept.
    const COleDateTime d = m_dtCurrent + COleDateTimeSpan(7 * direction, 0, 0, 0);
    if (!Selectable(d))
        return false;
    m_nScrollPos += direction;
    if (GetSafeHwnd())
        SetScrollPos(SB_VERT, m_nScrollPos, TRUE);
    GoTo(d, false);
    return true;
}

bool CCalendarCtrl::KeyDown(UINT key)
{
    const bool control = ControlOnly(KeyHeld(VK_CONTROL), KeyHeld(VK_SHIFT));
    // Shift is read on its own: with Ctrl+Shift, control is false, so the arrow extends a range
    // instead of building a set.
    const bool shift = KeyHeld(VK_SHIFT);
    int row = 0;
    int column = 0;
    // Ctrl+Space toggles the day at m_selEnd in the set; any other space is left to normal
    // handling.
    if (key == VK_SPACE) {
        if (!control)
            return false;
        FindEndCell(row, column);
        const CalendarDayCell& cell = m_cells[row * 7 + column];
        if (Selectable(cell.date)) {
            Toggle(DateToTime64(cell.date));
            Repaint();
        }
        return true;
    }
    if (key != VK_UP && key != VK_DOWN && key != VK_LEFT && key != VK_RIGHT)
        return false;
    FindEndCell(row, column);
    // When the end day is not selectable, the arrow is swallowed without moving.
    if (!Selectable(m_cells[row * 7 + column].date))
        return true;
    // Plain arrows leave set mode; a Ctrl-arrow with an empty set first puts the start day into
    // it, so moving does not lose that day.
    if (!control) {
        m_multiSel.RemoveAll();
        m_lastToggled = 0;
    } else if (m_multiSel.IsEmpty()) {
        m_multiSel.SetAt(MapKey(m_selStart), nullptr);
    }
    // Up and down past the grid edge scroll the view by a week and keep the same cell, which then
    // holds a date one week earlier or later. Left and right wrap between rows and scroll at the
    // first or last cell.
    switch (key) {
    case VK_UP:
        if (row == 0)
            ScrollWeek(-1);
        else
            --row;
        break;
    case VK_DOWN:
        if (row == 5)
            ScrollWeek(1);
        else
            ++row;
        break;
    case VK_LEFT:
        if (column > 0)
            --column;
        else if (row > 0)
            --row, column = 6;
        else
            column = ScrollWeek(-1) ? 6 : 0;
        break;
    default:
        if (column < 6)
            ++column;
        else if (row < 5)
            ++row, column = 0;
        else
            column = ScrollWeek(1) ? 0 : 6;
        break;
    }
    const CalendarDayCell& target = m_cells[row * 7 + column];
    if (!Selectable(target.date))
        return true;
    // Ctrl-moves make the new day the focus cell; Shift keeps m_selStart, so the range grows from
    // it.
    m_selEnd = DateToTime64(target.date);
    if (control)
        m_lastToggled = m_selEnd;
    if (!shift)
        m_selStart = m_selEnd;
    ClampSelection();
    Repaint();
    return true;
}

// ---- scrolling -------------------------------------------------------------------------

void CCalendarCtrl::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    int delta = 0;
    // Line, page, top and bottom all move one week; thumb tracking moves by the distance from the
    // old thumb position.
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
    case SB_TOP:
        delta = -1;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
    case SB_BOTTOM:
        delta = 1;
        break;
    case SB_THUMBTRACK:
        delta = static_cast<int>(position) - m_nScrollPos;
        break;
    default:
        break;
    }
    m_nScrollPos += delta;
    // A move to a week that is not selectable is undone, and the thumb is set back to where it
    // was.
    if (delta != 0) {
        const COleDateTime d = m_dtCurrent + COleDateTimeSpan(7 * delta, 0, 0, 0);
        if (Selectable(d))
            GoTo(d, false);
        else
            m_nScrollPos -= delta;
        SetScrollPos(SB_VERT, m_nScrollPos, TRUE);
    }
    // Notify(2) is sent for every scroll-bar message, whether or not the view moved.
    Notify(2);
    SetFocus();
    CWnd::OnVScroll(code, position, bar);
}

BOOL CCalendarCtrl::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    if (delta != 0) {
        // A wheel turned toward the user (negative delta) moves one week later for each message,
        // whatever its size; at the edge of the range the message goes to the base class.
        const int direction = delta < 0 ? 1 : -1;
        const COleDateTime d = m_dtCurrent + COleDateTimeSpan(7 * direction, 0, 0, 0);
        if (Selectable(d)) {
            m_nScrollPos += direction;
            SetScrollPos(SB_VERT, m_nScrollPos, TRUE);
            GoTo(d, false);
            return TRUE;
        }
    }
    return CWnd::OnMouseWheel(flags, delta, point);
}

// ---- painting --------------------------------------------------------------------------

COLORREF CCalendarCtrl::ShadeColor(BYTE percent)
{
    // percent is first scaled to 0..75, then green and blue rise in a straight line from (192,162)
    // while red stays 255. Example: 70 gives v 52, green 235 and blue 226; 100 reaches white. The
    // & 0xFF wraps larger results.
    const int v = percent * 75 / 100;
    const auto part = [](double value) { return static_cast<BYTE>(static_cast<int>(value) & 0xFF); };
    return RGB(255, part(192 + 0.84 * v), part(162 + 1.24 * v));
}

void CCalendarCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC dc;
    // Everything is drawn into a memory bitmap at least 1x1 and copied in one BitBlt, so the
    // window never shows a half-drawn grid.
    dc.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, std::max(1, client.Width()), std::max(1, client.Height()));
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.FillSolidRect(&client, RGB(252, 255, 255));
    dc.SetBkMode(TRANSPARENT);

    const int w = client.Width() / 7;
    const int h = (client.Height() - kHeader) / 6;
    PaintHeader(dc, client.Width(), w);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            CRect rect(column * w, kHeader + row * h, (column + 1) * w, kHeader + (row + 1) * h);
            // The last column and row take the pixels left over by the integer division.
            if (column == 6)
                rect.right = client.right;
            if (row == 5)
                rect.bottom = client.bottom;
            PaintCell(dc, row * 7 + column, rect);
        }
    }
    CPen grid(PS_SOLID, 1, RGB(220, 220, 220));
    CPen* oldPen = dc.SelectObject(&grid);
    // Six vertical lines between the columns, and horizontal lines at the top of each row starting
    // at the header's bottom edge.
    for (int i = 1; i <= 6; ++i) {
        dc.MoveTo(i * w, kHeader);
        dc.LineTo(i * w, client.Height());
    }
    for (int i = 0; i < 6; ++i) {
        dc.MoveTo(0, kHeader + i * h);
        dc.LineTo(client.Width(), kHeader + i * h);
    }
    dc.SelectObject(oldPen);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
    // The old font and bitmap are selected back before the memory DC and bitmap are destroyed at
    // the end of the scope.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBitmap);
}

void CCalendarCtrl::PaintHeader(CDC& dc, int width, int columnWidth)
{
    // The header is a vertical gradient one pixel line at a time: line i up from the bottom gets
    // ShadeColor(4*i), so it is lightest at the top.
    for (int i = 0; i < kHeader; ++i)
        dc.FillSolidRect(0, kHeader - 1 - i, width, 1, ShadeColor(static_cast<BYTE>(4 * i)));
    CString names[7];
    // If any long name is wider than a column, all seven switch to short names.
    m_shortNames = false;
    for (int c = 0; c < 7; ++c) {
        // The names come from the first row's dates, so the header follows m_nFirstDayOfWeek.
        names[c] = Gbk(kLongWeekdays[m_cells[c].date.GetDayOfWeek() - 1]);
        if (dc.GetTextExtent(names[c]).cx > columnWidth)
            m_shortNames = true;
    }
    for (int c = 0; c < 7; ++c) {
        if (m_shortNames)
            names[c] = Gbk(kShortWeekdays[m_cells[c].date.GetDayOfWeek() - 1]);
        CRect rect(c * columnWidth, 0, (c + 1) * columnWidth, kHeader);
        dc.DrawText(names[c], &rect, DT_CENTER | DT_VCENTER);
    }
}

void CCalendarCtrl::PaintCell(CDC& dc, int index, CRect rect)
{
    CalendarDayCell& cell = m_cells[index];
    const COleDateTime& date = cell.date;
    const std::int64_t key = DateToTime64(date);
    const bool odd = date.GetMonth() % 2 == 1;
    // Shades the months that alternate with the first month shown, as set in GoToToday.
    if ((odd && !m_bShadeEven) || (!odd && m_bShadeEven))
        dc.FillSolidRect(&rect, RGB(235, 235, 235));

    const COleDateTime now = COleDateTime::GetCurrentTime();
    const bool today = date.GetYear() == now.GetYear() && date.GetMonth() == now.GetMonth() &&
                       date.GetDay() == now.GetDay();
    // Today gets a 15-pixel gradient strip across its top, and any selection fill starts below it.
    if (today) {
        for (int i = 0; i < 15; ++i)
            dc.FillSolidRect(rect.left, rect.top + 14 - i, rect.Width(), 1, ShadeColor(static_cast<BYTE>(6 * i)));
    }

    // A non-empty set decides what is selected instead of the range.
    bool selected = false;
    if (!m_multiSel.IsEmpty())
        selected = InMulti(key);
    else
        selected = key >= std::min(m_selStart, m_selEnd) && key <= std::max(m_selStart, m_selEnd);
    if (selected) {
        const int top = today ? rect.top + 15 : rect.top;
        dc.FillSolidRect(rect.left, top, rect.Width(), rect.bottom - top, ShadeColor(70));
    }
    if (!m_multiSel.IsEmpty() && key == m_lastToggled) {
        CRect focus(rect.left + 2, rect.top + 2, rect.right - 1, rect.bottom - 1);
        dc.DrawFocusRect(&focus);
    }
    // Days at or beyond the limits are painted pink over any selection fill.
    if (date >= m_dtMax || date <= m_dtMin)
        dc.FillSolidRect(&rect, RGB(255, 225, 225));
    if (cell.bMarked)
        dc.FillSolidRect(rect.left + 3, rect.top + 3, 6, 6, RGB(255, 104, 4));
    rect.DeflateRect(1, 1);

    CString label;
    // The first cell and each first of a month show the month name, switching to the short form
    // when the long label is too wide.
    if (date.GetDay() == 1 || index == 0) {
        label.Format("%s %d", Gbk(kLongMonths[date.GetMonth() - 1]).GetString(), date.GetDay());
        if (dc.GetTextExtent(label).cx > rect.Width())
            label.Format("%s %d", Gbk(kShortMonths[date.GetMonth() - 1]).GetString(), date.GetDay());
    } else {
        label.Format("%d", date.GetDay());
    }
    // Selected days other than today get orange numbers.
    dc.SetTextColor(selected && !today ? RGB(255, 104, 4) : RGB(0, 0, 0));
    CRect labelRect = rect;
    dc.DrawText(label, &labelRect, DT_RIGHT);

    // Cells narrower than 15 pixels or without entries return here, leaving bMore as it was.
    if (rect.Width() < 15 || cell.entries.IsEmpty())
        return;
    cell.bMore = 0;
    dc.SetTextColor(RGB(0, 0, 0));
    for (INT_PTR i = 0; i < cell.entries.GetSize(); ++i) {
        // Each entry takes a 15-pixel line below the day number; empty entries are not drawn but
        // still take their line.
        const int o = 15 * static_cast<int>(i);
        if (cell.entries[i].IsEmpty())
            continue;
        CRect text(rect.left + 9, rect.top + 15 + o, rect.right - 2, rect.bottom);
        // An entry is drawn while more than 15 pixels of the cell remain below its top, with a
        // small blue bullet beside it.
        if (text.Height() > 15) {
            dc.DrawText(cell.entries[i], &text, 0);
            dc.FillSolidRect(rect.left + 3, rect.top + 21 + o, 3, 3, RGB(125, 175, 255));
            continue;
        }
        // The first entry that no longer fits: a grey arrow pointing down instead.
        static constexpr int kStrokes[7][2] = {{5, 4}, {5, 3}, {8, 2}, {8, 1}, {8, 2}, {5, 3}, {5, 4}};
        CPen grey(PS_SOLID, 1, RGB(170, 170, 170));
        CPen* oldPen = dc.SelectObject(&grey);
        // Seven one-pixel columns from the right edge leftward, with lengths from kStrokes, form
        // the arrow in the bottom-right corner.
        for (int j = 0; j < 7; ++j) {
            dc.MoveTo(rect.right - 2 - j, rect.bottom - kStrokes[j][0]);
            dc.LineTo(rect.right - 2 - j, rect.bottom - kStrokes[j][1]);
        }
        dc.SelectObject(oldPen);
        // bMore is 1 when some entries did not fit.
        cell.bMore = 1;
        break;
    }
}
