#pragma once
// Docking: the dock bars a frame keeps along its edges, whose control bars sit in rows, and the
// small top-level window a floating bar lives in.
//
// A dock bar is itself a control bar of the frame: WM_SIZEPARENT makes it as thick as its rows
// and it places its bars inside. Rows are laid out by DockRows, arithmetic without windows.
#include "platform/mfc/CControlBar.h"

#include <vector>

// One bar in a row: its size along and across the dock, and where along the row it would be.
struct DockSlot {
    CControlBar* bar = nullptr;
    int preferred = 0;
};

// Places rows of sizes (cx along a horizontal dock) along a dock of `length`: each bar at its
// preferred offset or after the one before it, pushed back so that it ends inside when it can.
// Returns each bar's rectangle relative to the dock and sets the dock's thickness.
std::vector<std::vector<RECT>> DockRows(const std::vector<std::vector<SIZE>>& sizes,
                                        const std::vector<std::vector<int>>& preferred, bool horizontal,
                                        int length, int& thickness);

class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(bool floating = false) : m_floating(floating) {}
    BOOL Create(CWnd* parent, DWORD style, UINT id);

    // Puts `bar` in this dock: in the row under `screenRect` (a new row when none is), at its
    // position along the row; without a rectangle in a new last row.
    void DockControlBar(CControlBar* bar, const RECT* screenRect = nullptr);
    void RemoveControlBar(CControlBar* bar);
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int RowOf(const CControlBar* bar) const;
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    bool Horizontal() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || m_floating; }
    // The bars of `bar`'s row in order, shown or not; empty when the bar is not docked here.
    std::vector<CControlBar*> RowBars(const CControlBar* bar) const;
    // Moves `bar` and the bars after it in its row into a new row right after it.
    void BreakRowBefore(const CControlBar* bar);
    // The length along the dock of the layout in progress (or the last one); 0 before any.
    int LayoutLength() const { return m_layoutLength; }

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    // Lays the rows out inside `client` (dock bar coordinates).
    void LayoutBars(int length);

    LRESULT OnSizeParent(WPARAM, LPARAM lParam);
    void OnPaint();

private:
    void Rows(std::vector<std::vector<SIZE>>& sizes, std::vector<std::vector<int>>& preferred,
              std::vector<std::vector<CControlBar*>>& bars) const;
    bool m_floating = false;
    int m_layoutLength = 0;
    std::vector<std::vector<DockSlot>> m_rows;

    DECLARE_MESSAGE_MAP()
};

// The small top-level window of a floating bar: a caption band with the bar's title and a
// close button over a dock bar filling the rest. The window has no desktop frame: the caption
// is its own, so that dragging it shows where the bar would land and docks the bar when it
// is dropped on a side, and double-clicking it docks the bar back where it was. Closing it
// hides the bar. It is owned by the frame, so it stays above the frame's window.
class CMiniDockFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CMiniDockFrameWnd)
public:
    static constexpr int kCaptionHeight = 18;
    // The window's size around a bar of `barSize`.
    static SIZE WindowSizeFor(SIZE barSize);

    BOOL Create(CFrameWnd* owner, CPoint screenPoint);
    CDockBar m_wndDockBar{true};
    CFrameWnd* m_pDockSite = nullptr;
    // Sizes the window around its bar (kept on the screen) and takes the bar's title.
    void RecalcLayout();
    // The caption band and its close button, in client coordinates.
    RECT CaptionRect() const;
    RECT CloseRect() const;
    bool IsDragging() const { return m_drag.Active(); }

    void OnClose();
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* gaining);
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    // The first bar of the window (the one its caption names and moves).
    CControlBar* FirstBar() const;
    BarDrag m_drag;
    bool m_closePressed = false;
};
