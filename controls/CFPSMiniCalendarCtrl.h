#pragma once
// A small self-drawn calendar showing whole months in a grid of rows and columns. A day (or, with
// MINICAL_MULTISELECT, a run of days) is picked with the mouse; two arrows page by the whole
// grid, and optional "今天" and "无" buttons pick today or nothing. Clicks and double clicks
// go to the notify window as WM_NOTIFY NM_CLICK and NM_DBLCLK.
#include "platform/base/DateTime.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CWnd.h"

#include <memory>
#include <vector>

constexpr DWORD MINICAL_MULTISELECT = 0x0040;
constexpr DWORD MINICAL_NOTODAYMARK = 0x0080;
constexpr DWORD MINICAL_TODAYBUTTON = 0x0100;
constexpr DWORD MINICAL_NONEBUTTON = 0x0200;
constexpr DWORD MINICAL_AUTOFIT = 0x0400;
constexpr DWORD MINICAL_NOBORDER = 0x0800;

class CFPSMiniCalendarCtrlFontInfo {
public:
    virtual ~CFPSMiniCalendarCtrlFontInfo() = default;
    // Makes the font for the context's resolution (point size to pixels).
    virtual void CreateFont(CDC* dc);

    CString m_strFontName;
    int m_nFontSize = 8;
    BOOL m_bBold = FALSE;
    BOOL m_bItalic = FALSE;
    BOOL m_bUnderline = FALSE;
    COLORREF m_clrColor = 0;
    std::unique_ptr<CFont> m_pFont;
};

struct CFPSMiniCalendarCtrlDayCell {
    CRect m_rect;  // the click area, set by painting
    COleDateTime m_date;
};

struct CFPSMiniCalendarCtrlCell {
    CRect m_rectHeader;
    int m_nRow = 0;
    int m_nCol = 0;
    CRect m_rect;
    std::vector<CFPSMiniCalendarCtrlDayCell> m_days = std::vector<CFPSMiniCalendarCtrlDayCell>(42);
};

using SpecialDayCallback = BOOL (*)(const COleDateTime& date);

class CFPSMiniCalendarCtrl : public CWnd {
public:
    CFPSMiniCalendarCtrl();
    ~CFPSMiniCalendarCtrl() override;

    // A child (or, with WS_POPUP, a popup owned by `parent`) of the framework's default class.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetCurrentMonthAndYear(int month, int year);
    int GetCurrentMonth() const { return m_nMonth; }
    int GetCurrentYear() const { return m_nYear; }
    void SetRowsAndColumns(int rows, int columns);
    int GetRows() const { return m_nRows; }
    int GetCols() const { return m_nCols; }
    void SetTitleFont(LPCSTR face, int size, BOOL bold, BOOL italic, BOOL underline, COLORREF colour);
    void SetWeekdayFont(LPCSTR face, int size, BOOL bold, BOOL italic, BOOL underline, COLORREF colour);
    void SetDaysFont(LPCSTR face, int size, BOOL bold, BOOL italic, BOOL underline, COLORREF colour);
    void SetSpecialDaysFont(LPCSTR face, int size, BOOL bold, BOOL italic, BOOL underline, COLORREF colour);
    void SetFontFace(LPCSTR face) { m_strFace = face; }
    void SetMinPointSize(int size);
    void SetFitSize(int width, int height);
    void SetMonthName(int month, LPCSTR name);
    CString GetMonthName(int month) const;
    void SetSpecialDayCallback(SpecialDayCallback callback) { m_pfnSpecialDay = callback; }

    void SetDate(const COleDateTime& date);
    COleDateTime GetDate() const;
    void GetDateSel(COleDateTime& first, COleDateTime& last) const;
    BOOL IsDateSelected(const COleDateTime& date) const;
    void ClearSelection();
    static COleDateTime GetNow();

    // The room the months and buttons need, and the fitting of the font size to the room.
    CSize NeededSize();
    void AutoFit();
    // The day cell under a client point after painting, or null.
    const CFPSMiniCalendarCtrlDayCell* DayAt(CPoint point) const;
    const CFPSMiniCalendarCtrlCell* MonthCell(int index) const;
    int MonthCount() const { return static_cast<int>(m_months.size()); }
    int CurrentPointSize() const { return m_fontDays.m_nFontSize; }
    const CRect& PrevRect() const { return m_rcPrev; }
    const CRect& NextRect() const { return m_rcNext; }
    const CRect& TodayRect() const { return m_rcToday; }
    const CRect& NoneRect() const { return m_rcNone; }

    BOOL m_bFillClient = FALSE;
    CWnd* m_pNotifyWnd = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnSettingsChanged(WPARAM wParam, LPARAM lParam);
    // Called after a click on a day ends (the date property closes its popup there).
    virtual void OnDayPicked() {}
    virtual void OnDayDoubleClicked() {}
    DECLARE_MESSAGE_MAP()

    void Notify(UINT code);
    void Redraw();

private:
    void MakeFonts(CDC* dc);
    void MeasureMonth(CDC* dc);
    void EnsureMetrics();
    void ClearDayCells();
    void Page(int direction);
    void GoToNow(bool select);
    int ButtonBand(CDC* dc);
    void PaintMonth(CDC& dc, CFPSMiniCalendarCtrlCell& cell, int x, int y, int month, int year);
    void PaintButton(CDC& dc, const CRect& rect, const CString& text, bool pressed);
    CFPSMiniCalendarCtrlDayCell* DayAt(CPoint point);

    int m_nMonth = 1;
    int m_nYear = 2000;
    CFPSMiniCalendarCtrlFontInfo m_fontTitle, m_fontWeekdays, m_fontDays, m_fontSpecial;
    COLORREF m_clrBack = 0;
    BOOL m_bMarkToday = TRUE;
    BOOL m_bTodayButton = FALSE;
    BOOL m_bNoneButton = FALSE;
    COLORREF m_clrOtherMonth = 0;
    CString m_monthNames[12];
    int m_nRows = 1;
    int m_nCols = 1;
    BOOL m_bMultiSelect = FALSE;
    BOOL m_bBorder = TRUE;
    BOOL m_bAutoFit = FALSE;
    int m_nFitWidth = -1;
    int m_nFitHeight = -1;
    CString m_strFace = "Tahoma";
    int m_nMinPointSize = 5;
    SpecialDayCallback m_pfnSpecialDay = nullptr;
    BOOL m_bDragging = FALSE;
    COleDateTime m_dtAnchor;
    BOOL m_bArrowDown = FALSE, m_bTodayDown = FALSE, m_bTodayHot = FALSE, m_bNoneDown = FALSE, m_bNoneHot = FALSE;
    CRect m_rcPrev, m_rcNext, m_rcToday, m_rcNone;
    BOOL m_bFontsReady = FALSE;
    BOOL m_bMetricsReady = FALSE;
    int m_nTitleHeight = 0, m_nDayWidth = 0, m_nWeekdayHeight = 0, m_nDayHeight = 0;
    int m_nMonthWidth = 0, m_nMonthHeight = 0;
    COleDateTime m_dtSelFirst;
    COleDateTime m_dtSelLast;
    std::vector<CFPSMiniCalendarCtrlCell> m_months;
};
