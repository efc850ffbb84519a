#pragma once
// What the row heading and the column heading share: walking the shown rows or columns of
// their axis, the heading's own columns (row heading) or rows (column heading) across it,
// handing clicks on a heading cell to its type and to the grid, and answering help requests
// for the heading cell under the pointer.
#include "grid/CUGCtrl.h"
#include "platform/window/Help.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace headingwalk {

// Walks the shown places of one axis (rows or columns): the locked ones, then from `first` on,
// while they fit in `extent`. `visit(index, start, size)` returns false to stop.
template <typename Index, typename SizeOf, typename Visit>
void ForEachShown(Index count, Index locked, Index first, int extent, SizeOf sizeOf, Visit visit)
{
    LONG at = 0;
    for (Index i = 0; i < count; ++i) {
        if (i == locked && i < first)
            i = first;
        if (i >= count)
            break;
        const int size = sizeOf(i);
        if (!visit(i, at, size))
            return;
        at += size;
        if (at > extent)
            return;
    }
}

// A walk over one axis's shown places: `walk(visit)` calls ForEachShown with them.
template <typename Index, typename SizeOf>
auto ShownWalk(Index count, Index locked, Index first, int extent, SizeOf sizeOf)
{
    return [=](auto visit) { ForEachShown(count, locked, first, extent, sizeOf, visit); };
}

// Where a shown place begins, or -1 when it is not shown.
template <typename Index, typename Walk>
int ShownStart(Walk walk, Index index)
{
    int start = -1;
    walk([&](Index i, LONG at, int) {
        if (i != index)
            return true;
        start = static_cast<int>(at);
        return false;
    });
    return start;
}

// The shown place whose far border lies within two pixels of `at`, or -1. The last border
// within reach wins, so a place dragged to size 0 can be grabbed again.
template <typename Index, typename Walk>
Index ShownBorderAt(Walk walk, int at)
{
    Index found = -1;
    walk([&](Index i, LONG start, int size) {
        if (std::abs(at - static_cast<int>(start + size)) < 3)
            found = i;
        return start + size <= at + 3;
    });
    return found;
}

// A stretch of one axis: where it begins and how long it is.
struct Span {
    LONG start = 0;
    int size = 0;
    LONG End() const { return start + size; }
};

// The shown place under `at` with its span, or -1.
template <typename Index, typename Walk>
Index ShownAt(Walk walk, int at, Span* span)
{
    Index found = -1;
    walk([&](Index i, LONG start, int size) {
        if (at < start || at >= start + size)
            return true;
        found = i;
        *span = Span{start, size};
        return false;
    });
    return found;
}

// The heading's own columns (row heading) or rows (column heading): index k, counted outward
// from the cells, is heading column or row -1 - k; the outermost one comes first from the
// window's edge.
struct Depth {
    int CUGGridInfo::*count;                     // how many there are
    std::vector<int> CUGGridInfo::*sizes;        // the size of each, index k
    int CUGGridInfo::*total;                     // the whole heading's width or height
    int (CUGCtrl::*setSize)(int index, int size);
    int (CUGCtrl::*sizing)(int* total);          // asked while the user drags; 1 lets it happen
    int (CUGCtrl::*sized)(int* total);           // told when the user lets go
};

inline constexpr Depth kSideHeadingCols{&CUGGridInfo::m_numberSideHdgCols, &CUGGridInfo::m_sideHdgWidths,
                                        &CUGGridInfo::m_sideHdgWidth, &CUGCtrl::SetSideHdgColWidth,
                                        &CUGCtrl::OnSideHdgSizing, &CUGCtrl::OnSideHdgSized};
inline constexpr Depth kTopHeadingRows{&CUGGridInfo::m_numberTopHdgRows, &CUGGridInfo::m_topHdgHeights,
                                       &CUGGridInfo::m_topHdgHeight, &CUGCtrl::SetTopHdgRowHeight,
                                       &CUGCtrl::OnTopHdgSizing, &CUGCtrl::OnTopHdgSized};

inline int DepthSize(const CUGGridInfo& gi, const Depth& depth, int k) { return (gi.*depth.sizes)[static_cast<size_t>(k)]; }

// The heading column or row whose inner edge lies within two pixels of `at` (measured across
// the heading from its outer edge), as -1 .. -n, or 0.
inline int DepthBorderAt(const CUGGridInfo& gi, const Depth& depth, int at)
{
    // Outward from the heading's inner edge: -1 ends there, -2 before it, ...
    int edge = gi.*depth.total;
    for (int k = 0; k < gi.*depth.count; ++k) {
        if (std::abs(at - edge) < 3)
            return -1 - k;
        edge -= DepthSize(gi, depth, k);
    }
    return 0;
}

// The heading column or row at `at` across the heading, as -1 .. -n with its start and size,
// or 0 when `at` is beyond them all.
inline int DepthAt(const CUGGridInfo& gi, const Depth& depth, int at, LONG* start, int* size)
{
    LONG edge = 0;
    for (int k = gi.*depth.count - 1; k >= 0; --k) {
        const int s = DepthSize(gi, depth, k);
        if (at >= edge && at < edge + s) {
            *start = edge;
            *size = s;
            return -1 - k;
        }
        edge += s;
    }
    return 0;
}

// GetCellRect of a heading: the heading cell under `point` as (col, row) with its rectangle, or
// 1 with col and row -1 when there is none. The shown places (`walk`) run down the row heading
// (`placesDown`) and across the column heading; the heading's own columns or rows (-1 .. -n)
// run the other way.
template <typename Walk>
int HeadingCellRect(Walk walk, const CUGGridInfo& gi, const Depth& depth, bool placesDown, POINT point, int* col,
                    long* row, RECT* rect)
{
    *col = -1;
    *row = -1;
    const int along = placesDown ? point.y : point.x;
    const int across = placesDown ? point.x : point.y;
    Span alongSpan, acrossSpan;
    const long place = ShownAt<long>(walk, along, &alongSpan);
    if (place < 0)
        return 1;
    const int hdg = DepthAt(gi, depth, across, &acrossSpan.start, &acrossSpan.size);
    if (hdg == 0)
        return 1;
    const Span& x = placesDown ? acrossSpan : alongSpan;
    const Span& y = placesDown ? alongSpan : acrossSpan;
    *col = placesDown ? hdg : static_cast<int>(place);
    *row = placesDown ? place : hdg;
    if (rect)
        *rect = RECT{x.start, y.start, x.End(), y.End()};
    return 0;
}

// Gives the outermost heading column or row what the others leave of the heading's size;
// false when the heading has none.
inline bool FitOutermost(CUGCtrl& ctrl, const CUGGridInfo& gi, const Depth& depth)
{
    const int n = gi.*depth.count;
    if (n < 1)
        return false;
    int others = 0;
    for (int k = 0; k < n - 1; ++k)
        others += DepthSize(gi, depth, k);
    (ctrl.*depth.setSize)(n - 1, std::clamp(gi.*depth.total - others, 0, UG_MAX_HEADING_SIZE));
    return true;
}

// A drag of a heading column's or row's inner edge in progress: `moved` pixels from where it
// started, when that one measured `startSize` and the heading `startTotal`. The heading grows
// with it when the grid lets it.
inline void DragDepth(CUGCtrl& ctrl, CUGGridInfo& gi, const Depth& depth, int index, int startSize, int startTotal, int moved)
{
    const int size = std::max(0, startSize + moved);
    int total = std::max(0, startTotal + moved);
    if ((ctrl.*depth.sizing)(&total) != 1)
        return;
    (ctrl.*depth.setSize)(-1 - index, std::min(size, UG_MAX_HEADING_SIZE));
    gi.*depth.total = std::clamp(total, 0, UG_MAX_HEADING_SIZE);
    ctrl.AdjustComponentSizes();
}

// The end of such a drag: the grid is told the heading's size.
inline void EndDepthDrag(CUGCtrl& ctrl, const CUGGridInfo& gi, const Depth& depth)
{
    int total = gi.*depth.total;
    (ctrl.*depth.sized)(&total);
}

// The grid's notifications of clicks on one heading, and the heading's part of the grid.
struct ClickNotices {
    void (CUGCtrl::*clicked)(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    void (CUGCtrl::*rightClicked)(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    void (CUGCtrl::*doubleClicked)(int col, long row, RECT* rect, POINT* point, BOOL processed);
    int section;
};

inline constexpr ClickNotices kSideHeadingNotices{&CUGCtrl::OnSideHdgLClicked, &CUGCtrl::OnSideHdgRClicked,
                                                  &CUGCtrl::OnSideHdgDClicked, UG_SIDEHEADING};
inline constexpr ClickNotices kTopHeadingNotices{&CUGCtrl::OnTopHdgLClicked, &CUGCtrl::OnTopHdgRClicked,
                                                 &CUGCtrl::OnTopHdgDClicked, UG_TOPHEADING};

// A button pressed, released or double-clicked on `heading` (one of WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP): the type of the heading cell
// under the point hears of it first, then the grid's notification with whether the type took
// it. Off the cells nobody hears of it, but a right press still opens the grid's menu when
// that is enabled.
template <typename Heading>
void AnswerButton(Heading& heading, CUGCtrl& ctrl, const CUGGridInfo& gi, const ClickNotices& notices, UINT message, POINT point)
{
    int col = -1;
    long row = -1;
    RECT rect{};
    const bool onCell = heading.GetCellRect(point, &col, &row, &rect) == 0;
    const int down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ? 1 : 0;
    if (onCell) {
        CUGCellType* type = ctrl.GetCellTypeObject(col, row);
        if (message == WM_LBUTTONDBLCLK) {
            const BOOL processed = type->OnDClicked(col, row, &rect, &point) ? TRUE : FALSE;
            (ctrl.*notices.doubleClicked)(col, row, &rect, &point, processed);
        } else if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) {
            const BOOL processed = type->OnRClicked(col, row, down, &rect, &point) ? TRUE : FALSE;
            (ctrl.*notices.rightClicked)(col, row, down, &rect, &point, processed);
        } else {
            const BOOL processed = type->OnLClicked(col, row, down, &rect, &point) ? TRUE : FALSE;
            (ctrl.*notices.clicked)(col, row, down, &rect, &point, processed);
        }
    }
    if (message == WM_RBUTTONDOWN && gi.m_enableMenu) {
        POINT screen = point;
        heading.ClientToScreen(&screen);
        ctrl.StartMenu(col, row, &screen, notices.section);
    }
}

// The heading cell of `heading` (its GetCellRect) under a point of its window; column and
// row -1 when there is none.
template <typename Heading>
std::pair<int, long> CellAt(Heading& heading, POINT point)
{
    int col = -1;
    long row = -1;
    RECT rect{};
    if (heading.GetCellRect(point, &col, &row, &rect) != 0)
        return {-1, -1};
    return {col, row};
}

// WM_HELP opens the grid's help for the heading cell under the pointer at the time of the
// request; WM_HELPHITTEST answers the help id of the cell under `point`.
template <typename Heading>
LRESULT AnswerHelp(Heading& heading, CUGCtrl& ctrl, int section, UINT message, LPARAM lParam, POINT point)
{
    if (message == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        POINT at = info ? info->MousePos : POINT{-1, -1};
        heading.ScreenToClient(&at);
        const auto [col, row] = CellAt(heading, at);
        ctrl.OpenHelp(col, row, section);
        return TRUE;
    }
    const auto [col, row] = CellAt(heading, point);
    return ctrl.OnGetHelpId(col, row, section);
}

} // namespace headingwalk
