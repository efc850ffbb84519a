/*
 * Pure geometry for the sizing control bars, with no window involved. It maps dock bar ids to
 * sides and picks the edges a bar sizes by. It works out client, edge and hit rectangles from a
 * window rectangle and style bits, and shares a dock row's length among its bars. It also limits
 * and applies edge drags and clamps floating and stored sizes. Every function is static and works
 * on values passed in, writing only through the references, vectors and pointer it is given, so
 * the bar window can gather the numbers and call any of them in any order.
 */
#include "docking/SizingBarLayout.h"

#include "platform/mfc/CControlBar.h"
#include "platform/window/WindowStyles.h"

#include <algorithm>
#include <numeric>

using Side = SizingBarLayout::Side;

// Only the four dock bar ids map to a side; any other id, including zero, counts as floating.
Side SizingBarLayout::SideOfDockBar(UINT dockBarId)
{
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP: return Side::Top;
    case AFX_IDW_DOCKBAR_LEFT: return Side::Left;
    case AFX_IDW_DOCKBAR_RIGHT: return Side::Right;
    case AFX_IDW_DOCKBAR_BOTTOM: return Side::Bottom;
    default: return Side::Floating;
    }
}

// The edge that faces away from the dock side: a bar docked at the top sizes by its bottom edge,
// one docked left by its right edge. Floating gives no edge.
DWORD SizingBarLayout::DockSideEdge(Side side)
{
    switch (side) {
    case Side::Top: return SCBS_EDGEBOTTOM;
    case Side::Left: return SCBS_EDGERIGHT;
    case Side::Right: return SCBS_EDGELEFT;
    case Side::Bottom: return SCBS_EDGETOP;
    default: return 0;
    }
}

// Example: docked Left with a bar before and after gives SCBS_EDGERIGHT | SCBS_EDGETOP |
// SCBS_EDGEBOTTOM, because a left row runs top to bottom.
DWORD SizingBarLayout::EdgesFor(Side side, bool barBefore, bool barAfter)
{
    if (side == Side::Floating)
        return 0;
    DWORD edges = DockSideEdge(side);
    const bool horizontal = Horizontal(side);
    if (barBefore)
        edges |= horizontal ? SCBS_EDGELEFT : SCBS_EDGETOP;
    if (barAfter)
        edges |= horizontal ? SCBS_EDGERIGHT : SCBS_EDGEBOTTOM;
    return edges;
}

// Worked example: window (0,0,200,100) docked Top with SCBS_SHOWEDGES. The fixed margins give
// (3,5,197,97), and docking narrows that to (5,5,195,95). The dock-side bottom edge is always
// counted, so the result is (5,5,195,90). Edge widths are taken off only with SCBS_SHOWEDGES.
RECT SizingBarLayout::ClientRect(const RECT& window, Side side, DWORD sizingStyle, bool gripper, POINT* closeButton)
{
    RECT r = window;
    r.top += 5;
    r.left += 3;
    r.right -= 3;
    r.bottom -= 3;
    const bool docked = side != Side::Floating;
    if (docked) {
        r.left += 2;
        r.right -= 2;
        r.bottom -= 2;
    }
    const DWORD edges = (sizingStyle & SCBS_EDGEALL) | DockSideEdge(side);
    if (sizingStyle & SCBS_SHOWEDGES) {
        if (edges & SCBS_EDGELEFT) r.left += kEdgeWidth;
        if (edges & SCBS_EDGERIGHT) r.right -= kEdgeWidth;
        if (edges & SCBS_EDGETOP) r.top += kEdgeWidth;
        if (edges & SCBS_EDGEBOTTOM) r.bottom -= kEdgeWidth;
    }
    // With the gripper band, the close button sits 12 pixels in from the right and one pixel above
    // the band's top, and the band then comes off the client. Without the band it sits 9 pixels
    // in, level with the client top.
    if (gripper && ShowsGripperBand(side)) {
        if (closeButton)
            *closeButton = POINT{r.right - 12, r.top - 1};
        r.top += kGripperSize;
    } else if (gripper && closeButton) {
        *closeButton = POINT{r.right - 9, r.top};
    }
    // A bar squeezed below its margins keeps an empty client, never an inverted one.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// A row docked top or bottom runs left to right, so its left and right edges lie between bars; in
// a left or right row, the top and bottom edges do. A floating bar has none.
bool SizingBarLayout::EdgeAcrossRow(Side side, DWORD edge)
{
    if (Horizontal(side))
        return edge == SCBS_EDGELEFT || edge == SCBS_EDGERIGHT;
    if (Vertical(side))
        return edge == SCBS_EDGETOP || edge == SCBS_EDGEBOTTOM;
    return false;
}

// Example: window (0,0,100,50), SCBS_EDGERIGHT with SCBS_SHOWEDGES, across the row. The inset
// gives (1,1,99,49), the strip is (94,1,99,49), and shortening gives (94,6,99,44). An edge value
// that is not one single SCBS_EDGE* bit gives an empty rectangle.
RECT SizingBarLayout::EdgeRect(const RECT& window, DWORD edge, DWORD sizingStyle, bool acrossRow)
{
    RECT w = window;
    if (sizingStyle & SCBS_SHOWEDGES) {
        w.left += 1;
        w.top += 1;
        w.right -= 1;
        w.bottom -= 1;
    }
    RECT r = w;
    switch (edge) {
    case SCBS_EDGELEFT: r.right = w.left + kEdgeWidth; break;
    case SCBS_EDGERIGHT: r.left = w.right - kEdgeWidth; break;
    case SCBS_EDGETOP: r.bottom = w.top + kEdgeWidth; break;
    case SCBS_EDGEBOTTOM: r.top = w.bottom - kEdgeWidth; break;
    default: return RECT{0, 0, 0, 0};
    }
    if (acrossRow) {
        if (edge == SCBS_EDGELEFT || edge == SCBS_EDGERIGHT) {
            r.top += kEdgeWidth;
            r.bottom -= kEdgeWidth;
        } else {
            r.left += kEdgeWidth;
            r.right -= kEdgeWidth;
        }
    }
    return r;
}

// A floating bar never reports a sizing edge. Only edges flagged in sizingStyle are tried. Where
// two strips overlap at a corner, the one earlier in the order (left, top, right, bottom) wins.
LRESULT SizingBarLayout::HitTest(const RECT& window, POINT point, Side side, DWORD sizingStyle)
{
    if (side == Side::Floating)
        return HTCLIENT;
    struct Try {
        DWORD edge;
        LRESULT hit;
    };
    constexpr Try order[] = {{SCBS_EDGELEFT, HTLEFT}, {SCBS_EDGETOP, HTTOP}, {SCBS_EDGERIGHT, HTRIGHT},
                             {SCBS_EDGEBOTTOM, HTBOTTOM}};
    for (const Try& t : order) {
        if (!(sizingStyle & t.edge))
            continue;
        const RECT r = EdgeRect(window, t.edge, sizingStyle, EdgeAcrossRow(side, t.edge));
        // The test is half-open, so a point on the strip's right or bottom coordinate misses it.
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return t.hit;
    }
    return HTCLIENT;
}

// Reverses HitTest's mapping; any other hit code gives 0.
DWORD SizingBarLayout::EdgeOfHit(LRESULT hit)
{
    switch (hit) {
    case HTLEFT: return SCBS_EDGELEFT;
    case HTRIGHT: return SCBS_EDGERIGHT;
    case HTTOP: return SCBS_EDGETOP;
    case HTBOTTOM: return SCBS_EDGEBOTTOM;
    default: return 0;
    }
}

// ---- rows -------------------------------------------------------------------------------------

SizingBarLayout::Negotiation SizingBarLayout::NegotiateRow(std::vector<RowBar>& row, int rowLength)
{
    // An empty row changes nothing and needs no break.
    Negotiation result;
    if (row.empty())
        return result;
    // 1. Do the bars fit at their minimums? The first that does not starts a new row; when the
    // negotiating bar alone is too long it shrinks to its minimum and the row stays as it is.
    int total = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        // Sizing bars count at their minimum, other bars at their fixed length. Example with
        // rowLength 300 and minimums 100, 150, 80: the running totals are 100, 250, 330, so
        // breakBefore is 2 and nothing is changed.
        total += row[i].sizing ? row[i].minLength : row[i].length;
        if (total <= rowLength)
            continue;
        if (i > 0) {
            result.breakBefore = static_cast<int>(i);
            return result;
        }
        if (row[0].sizing && row[0].length != row[0].minLength) {
            row[0].length = row[0].minLength;
            result.changed = true;
        }
        return result;
    }
    // 2. One thickness for the sizing bars of the row: the largest among them.
    int thickness = 0;
    // The thickness of non-sizing bars is left alone and does not count towards the largest.
    for (const RowBar& bar : row)
        if (bar.sizing)
            thickness = std::max(thickness, bar.thickness);
    int sizingTotal = 0;
    int othersTotal = 0;
    for (RowBar& bar : row) {
        if (!bar.sizing) {
            othersTotal += bar.length;
            continue;
        }
        if (bar.thickness != thickness) {
            bar.thickness = thickness;
            result.changed = true;
        }
        sizingTotal += bar.length;
    }
    // 3. What is over or missing is handed out a pixel at a time, in row order, in passes.
    int diff = rowLength - othersTotal - sizingTotal;
    const int step = diff > 0 ? 1 : -1;
    auto eligible = [&](const RowBar& bar, bool includeJustShown) {
        if (!bar.sizing || (bar.justShown && !includeJustShown))
            return false;
        // Growing is open to any eligible sizing bar; shrinking only to bars still above their
        // minimum.
        return step > 0 || bar.length > bar.minLength;
    };
    while (diff != 0) {
        // Just-shown bars keep their length unless nobody else can take the change.
        bool includeJustShown = std::none_of(row.begin(), row.end(), [&](const RowBar& b) { return eligible(b, false); });
        // When no bar can take the change, the loop ends with diff left over rather than spinning,
        // for example when every sizing bar is already at its minimum.
        if (std::none_of(row.begin(), row.end(), [&](const RowBar& b) { return eligible(b, includeJustShown); }))
            break;
        for (RowBar& bar : row) {
            if (diff == 0)
                break;
            if (!eligible(bar, includeJustShown))
                continue;
            bar.length += step;
            diff -= step;
            result.changed = true;
        }
    }
    return result;
}

// Example: lengths 100, 80, 120 give offsets 0, 100, 180.
std::vector<int> SizingBarLayout::AlignRow(const std::vector<RowBar>& row)
{
    std::vector<int> offsets;
    int at = 0;
    for (const RowBar& bar : row) {
        offsets.push_back(at);
        at += bar.length;
    }
    return offsets;
}

// ---- dragging ---------------------------------------------------------------------------------

namespace {

// Never negative, even for a length already under its minimum.
int Slack(const std::vector<int>& lengths, const std::vector<int>& mins, size_t i)
{
    return std::max(0, lengths[i] - mins[i]);
}

} // namespace

// An out-of-range own index leaves both limits at 0. Example: lengths 100, 80, 120, all minimums
// 50, own 1, edge after: the bar may shrink by its own 30 or grow by the 70 the later bars have
// above their minimums, giving [-30, 70].
void SizingBarLayout::RowEdgeLimits(const std::vector<int>& lengths, const std::vector<int>& mins, int own,
                                    bool edgeAfter, int& lowest, int& highest)
{
    lowest = 0;
    highest = 0;
    const auto n = static_cast<int>(lengths.size());
    if (own < 0 || own >= n)
        return;
    const int ownSlack = Slack(lengths, mins, static_cast<size_t>(own));
    int farSlack = 0;
    if (edgeAfter) {
        for (int i = own + 1; i < n; ++i)
            farSlack += Slack(lengths, mins, static_cast<size_t>(i));
        lowest = -ownSlack;
        highest = farSlack;
    } else {
        for (int i = own - 1; i >= 0; --i)
            farSlack += Slack(lengths, mins, static_cast<size_t>(i));
        lowest = -farSlack;
        highest = ownSlack;
    }
}

void SizingBarLayout::DragRowEdge(std::vector<int>& lengths, const std::vector<int>& mins, int own, bool edgeAfter,
                                  int delta)
{
    const auto n = static_cast<int>(lengths.size());
    if (own < 0 || own >= n || delta == 0)
        return;
    int lowest = 0;
    int highest = 0;
    RowEdgeLimits(lengths, mins, own, edgeAfter, lowest, highest);
    // Clamping first guarantees the bars beyond can always give the shrink asked of them. With the
    // example above, a delta of -40 becomes -30: the bar goes to 50 and bar 2 takes the 30 to
    // reach 150.
    delta = std::clamp(delta, lowest, highest);
    // The bar's own change: an edge after it grows it when moved on, one before it shrinks it.
    const int ownChange = edgeAfter ? delta : -delta;
    lengths[static_cast<size_t>(own)] += ownChange;
    // The bars beyond the edge take the opposite change, nearest first.
    const int dir = edgeAfter ? 1 : -1;
    int rest = -ownChange;
    // The walk goes away from the dragged bar and stops at the row's end or once the change is
    // fully passed on.
    for (int i = own + dir; i >= 0 && i < n && rest != 0; i += dir) {
        auto& length = lengths[static_cast<size_t>(i)];
        if (rest > 0) {
            length += rest;  // the neighbour takes all that is given
            rest = 0;
        } else {
            const int take = std::min(-rest, Slack(lengths, mins, static_cast<size_t>(i)));
            length -= take;
            rest += take;
        }
    }
}

// Example: thickness 150, largest minimum 100, free space 40. An edge after the bar gets [-50,
// 38]; an edge before it gets [-38, 50].
void SizingBarLayout::InsideEdgeLimits(int thickness, int largestMinThickness, int freeSpace, bool edgeAfter,
                                       int& lowest, int& highest)
{
    const int grow = std::max(0, freeSpace - 2);
    const int shrink = std::max(0, thickness - largestMinThickness);
    // An edge after the bar (its right or bottom) grows it when moved on; one before it, back.
    lowest = edgeAfter ? -shrink : -grow;
    highest = edgeAfter ? grow : shrink;
}

// ---- floating ---------------------------------------------------------------------------------

SIZE SizingBarLayout::FloatingSize(SIZE current, SIZE minimum, int length, DWORD mode, const SIZE* cornerDrag)
{
    SIZE size = current;
    // With LM_MRUWIDTH or LM_COMMIT the current size is kept. Otherwise a corner drag wins over a
    // length, and a negative length asks for nothing.
    if (!(mode & (LM_MRUWIDTH | LM_COMMIT))) {
        if (cornerDrag) {
            size = *cornerDrag;
        } else if (length >= 0) {
            if (mode & LM_LENGTHY)
                size.cy = length;
            else
                size.cx = length;
        }
    }
    size.cx = std::max(size.cx, minimum.cx);
    size.cy = std::max(size.cy, minimum.cy);
    return size;
}

int SizingBarLayout::ClampStored(int value, int minimum, int maximum)
{
    // A maximum of zero or less means only kMaxStoredSize applies. Example: value 10000, minimum
    // 50, maximum 0 gives 8192. The minimum beats the top, so value 30 with minimum 9000 gives
    // 9000.
    const int top = maximum > 0 ? std::min(maximum, kMaxStoredSize) : kMaxStoredSize;
    return std::clamp(value, minimum, std::max(minimum, top));
}
