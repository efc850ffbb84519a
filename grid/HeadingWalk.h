#pragma once
// What the row heading and the column heading share: walking the shown rows or columns of
// their axis, and answering help requests for the heading cell under the pointer.
#include "grid/CUGCtrl.h"
#include "platform/window/Help.h"

#include <utility>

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
