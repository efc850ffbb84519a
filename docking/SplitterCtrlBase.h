#pragma once
// A child window that lays out other windows in a grid of cells separated by draggable
// dividers. Each cell keeps a size in pixels and a share of the whole; the cells are laid out
// from the client area in one of three modes: 0 keeps the sizes, 1 keeps all but the last
// size, 2 keeps the shares. A divider is dragged with tracker lines applied on release, or live;
// Esc, a right or middle press or losing the mouse cancels the drag; a double click on a
// divider shares the space of its two neighbours equally. Drawing and metrics come from two
// services (SplitterCtrl supplies both).
#include "docking/ISplitterCtrlRecalc.h"
#include "docking/SplitterCtrlDraw.h"
#include "platform/mfc/CWnd.h"

#include <vector>

// Hit codes of the dividers (WM_NCHITTEST).
constexpr LRESULT kSplitterHitRow = 0xFFF0;
constexpr LRESULT kSplitterHitColumn = 0xFFF1;
constexpr LRESULT kSplitterHitBoth = 0xFFF2;

class SplitterCtrlBase : public CWnd {
public:
    struct Geometry {
        CRect rect{0, 0, 0, 0};
        int width = 0;
        int height = 0;
        double columnPart = 0.0;
        double rowPart = 0.0;
    };
    struct Cell {
        HWND window = nullptr;
        BYTE rowDivider = 1;     // the divider below this row can be dragged (read on column 0)
        BYTE columnDivider = 1;  // the divider right of this column can be dragged (read on row 0)
        Geometry now;
        Geometry saved;          // taken when a drag starts
    };

    // The built-in metrics: dividers 4 pixels, border 1.
    class Service : public ISplitterCtrlRecalc {
    public:
        int GetDividerWidth(const ISplitterCtrlRecalc&) const override { return 4; }
        int GetDividerHeight(const ISplitterCtrlRecalc&) const override { return 4; }
        int GetBorderWidth(const ISplitterCtrlRecalc&) const override { return 1; }
    };

    SplitterCtrlBase();
    ~SplitterCtrlBase() override;

    BOOL Create(CWnd* parent, DWORD style, const RECT& rect, UINT id);
    bool AddRow();
    bool AddColumn();
    void SetWindow(int row, int column, HWND window);
    void SetResizeMode(int mode) { m_resizeMode = mode; }
    int GetResizeMode() const { return m_resizeMode; }
    // Shares in percent, one per row; ignored unless they add up to exactly 100.
    void SetRowPercents(const std::vector<int>& percents);
    CRect GetCellRect(int row, int column) const;
    void Update();
    void RecalcLayout();
    void SetRecalcManager(ISplitterCtrlRecalc* recalc) { m_recalc = recalc ? recalc : &m_service; }
    void SetDrawManager(SplitterCtrlDraw* draw) { m_draw = draw; }

    // Settings no caller of the program changes; tests do.
    void SetAnchor(int anchor) { m_anchor = anchor; }          // bit 1: columns from the right; bit 0: rows from the bottom
    void SetDragMode(int mode) { m_dragMode = mode; }          // 0 tracker, 1 live
    void SetMinimumCellSize(int width, int height) { m_minWidth = width; m_minHeight = height; }

    int GetRowCount() const { return static_cast<int>(m_cells.size()); }
    int GetColumnCount() const { return m_columns; }
    const Cell& GetCell(int row, int column) const;
    int GetTotalCellWidth() const { return m_totalWidth; }
    int GetTotalCellHeight() const { return m_totalHeight; }
    // Where the divider after row (column) `index` lies, in client coordinates.
    CRect GetRowDividerRect(int index) const;
    CRect GetColumnDividerRect(int index) const;
    // The divider under a client point: its index, or -1.
    int HitRowDivider(CPoint client) const;
    int HitColumnDivider(CPoint client) const;
    bool IsDragging() const { return m_dragRow || m_dragColumn; }

    BOOL PreTranslateMessage(MSG* msg) override;

    void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params);
    void OnNcPaint();
    void OnPaint();
    LRESULT OnNcHitTest(CPoint screen);
    void OnSize(UINT, int, int);
    BOOL OnSetCursor(CWnd*, UINT hit, UINT);
    void OnCaptureChanged(CWnd* wnd);
    void OnNcLButtonDown(UINT hit, CPoint screen);
    void OnNcLButtonDblClk(UINT hit, CPoint screen);
    void OnMouseMove(UINT, CPoint point);
    void OnLButtonUp(UINT, CPoint);
    void OnRButtonDown(UINT, CPoint);
    void OnMButtonDown(UINT, CPoint);

protected:
    int DividerWidth() const { return m_recalc->GetDividerWidth(m_service); }
    int DividerHeight() const { return m_recalc->GetDividerHeight(m_service); }
    int BorderWidth() const { return m_recalc->GetBorderWidth(m_service); }

    SplitterCtrlDraw* m_draw = nullptr;
    ISplitterCtrlRecalc* m_recalc = nullptr;
    std::vector<std::vector<Cell>> m_cells;  // rows of cells
    int m_columns = 0;
    int m_anchor = 0;
    int m_resizeMode = 0;
    int m_dragMode = 0;
    int m_minWidth = 0;
    int m_minHeight = 0;
    BYTE m_border = 1;
    HCURSOR m_cursorRows = nullptr;
    HCURSOR m_cursorColumns = nullptr;
    HCURSOR m_cursorBoth = nullptr;
    int m_totalWidth = 0;
    int m_totalHeight = 0;
    bool m_dragRow = false;
    bool m_dragColumn = false;
    int m_dragColumnIndex = -1;
    int m_dragRowIndex = -1;
    CPoint m_dragStart;
    Service m_service;

private:
    // Lays one direction out: extents along it for every index, in placement order.
    struct Axis {
        bool columns;
        int count;
        int start;      // the near edge
        int farEdge;
        int direction;  // +1 or -1
        int divider;
        int minimum;
    };
    Axis MakeAxis(bool columns) const;
    std::vector<std::pair<int, int>> LayOutAxis(const Axis& axis, int& total);
    Geometry& Geo(int row, int column, bool saved) { return saved ? m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].saved : m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].now; }
    void MoveWindows();
    void DragTo(CPoint point);
    void DragPair(bool columns, int index, int delta);
    void EndDrag(bool commit);
    void DrawTrackers(bool firstTime, const CRect& oldRow, const CRect& oldColumn);
    CRect TrackerRect(bool columns) const;
    void Equalise(bool columns, int index);

    CRect m_trackRow{0, 0, 0, 0};
    CRect m_trackColumn{0, 0, 0, 0};

    DECLARE_MESSAGE_MAP()
};
