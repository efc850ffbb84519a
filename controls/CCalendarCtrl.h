#pragma once
// A self-drawn calendar of six weeks (42 day cells) under a weekday header that scrolls by whole
// weeks. The owner fills the shown days with short texts through a day callback, reads back the
// selected days (a range, or a multi-selection built with Control), and hears with WM_NOTIFY
// when the shown weeks change (code 1 after every GoTo, code 2 after every scroll-bar message).
// A double click on a day asks the request window for that day's items (WM_FRAME_REQUEST 4).
//
// Days travel as day keys: the time value (seconds since 1970 UTC) at which the local day
// begins; the multi-selection and the selected-days list keep their low 32 bits.
#include "platform/base/Collections.h"
#include "platform/base/DateTime.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CWnd.h"

#include <cstdint>

struct CalendarDayCell {
    COleDateTime date;      // local midnight of the day
    CStringArray entries;   // the owner's texts, emptied at each layout
    BYTE bMore = 0;         // set by painting when not all entries fit
    BYTE bMarked = 0;       // set by the owner: an orange square
};

class CCalendarCtrl;
using CalendarDayCallback = void (*)(CCalendarCtrl* calendar, std::int64_t dayKey);

class CCalendarCtrl : public CWnd {
public:
    static constexpr UINT kRequestMessage = 0x5B1;  // WM_FRAME_REQUEST of the main frame
    static constexpr int kHeader = 20;

    CCalendarCtrl();
    ~CCalendarCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CalendarDayCallback callback = nullptr);
    void GoTo(const COleDateTime& date, bool reset);
    void GoToToday();
    void Refresh();
    int GetSelectedDates(CDWordArray& out) const;
    static std::int64_t DateToTime64(const COleDateTime& date);
    CalendarDayCell* FindCell(std::int64_t key);

    // Geometry: false for a cell outside the grid, or a point on the header or with no room.
    bool GetCellRect(int row, int column, CRect& rect) const;
    bool HitTest(CPoint point, int& row, int& column) const;
    CalendarDayCell* CellFromPoint(CPoint point);
    static COLORREF ShadeColor(BYTE percent);

    // Read-only views for owners and tests.
    const CalendarDayCell& Cell(int index) const { return m_cells[index]; }
    std::int64_t SelectionStart() const { return m_selStart; }
    std::int64_t SelectionEnd() const { return m_selEnd; }
    const COleDateTime& Current() const { return m_dtCurrent; }
    int ScrollPos() const { return m_nScrollPos; }
    INT_PTR MultiSelectionCount() const { return m_multiSel.GetCount(); }
    bool ShowsShortWeekdayNames() const { return m_shortNames; }

    HWND m_hRequestWnd = nullptr;
    int m_nFirstDayOfWeek = 1;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    bool Selectable(const COleDateTime& date) const { return date > m_dtMin && date < m_dtMax; }
    void ClampSelection();
    void FindEndCell(int& row, int& column) const;
    bool ScrollWeek(int direction);
    void Toggle(std::int64_t key);
    bool InMulti(std::int64_t key) const;
    void Notify(int code);
    void Repaint();
    bool KeyDown(UINT key);
    void PaintHeader(CDC& dc, int width, int columnWidth);
    void PaintCell(CDC& dc, int index, CRect rect);

    CFont m_font;
    CalendarDayCell m_cells[42];
    int m_nMaxSel = 42;
    COleDateTime m_dtMax{2036, 1, 1, 0, 0, 0};
    COleDateTime m_dtMin{1999, 12, 31, 0, 0, 0};
    COleDateTime m_dtCurrent;
    BOOL m_bDragging = FALSE;
    std::int64_t m_selStart = 0;
    std::int64_t m_selEnd = 0;
    std::int64_t m_lastToggled = 0;
    CMapPtrToPtr m_multiSel{10};
    BYTE m_bShadeEven = 0;
    int m_nScrollPos = 55;
    int m_nScrollMax = 110;
    CalendarDayCallback m_pfnDayCallback = nullptr;
    bool m_shortNames = false;
};
