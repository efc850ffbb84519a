#pragma once
// The one scroll bar of the layer: the window scroll bars of lists, edits and trees and the
// scroll-bar control measure, hit-test and paint through this class, so they share their arrows,
// thumb sizes and colours. A bar is two arrow buttons as long as the bar is thick, the track
// between them and the thumb on it; all colours come from GetSysColor.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

namespace gdi {

// What a bar shows: the range, the page and the position (as SCROLLINFO carries them).
struct ScrollRange {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
};

enum class ScrollPart { None, LessArrow, LessPage, Thumb, MorePage, MoreArrow };

class ScrollBarLook {
public:
    static constexpr int kMinThumb = 8;

    // `bar` is in the coordinates the caller paints and hit-tests in.
    ScrollBarLook(const RECT& bar, bool vertical, const ScrollRange& range);

    // The highest position the thumb can reach: max - page + 1 (max itself without a page).
    static int MaxPos(const ScrollRange& range);

    bool Vertical() const { return m_vertical; }
    bool HasThumb() const { return m_thumbLength > 0; }
    RECT PartRect(ScrollPart part) const;
    ScrollPart HitTest(POINT p) const;
    // Where a point lies along the bar (y of a vertical bar, x of a horizontal one).
    int Along(POINT p) const { return m_vertical ? p.y : p.x; }
    int ThumbStart() const { return m_thumbStart; }
    // The first position whose thumb starts at `thumbStart` (along the bar), kept in range.
    int PositionAt(int thumbStart) const;

    // Paints the bar: `pressed` is drawn pushed in; a disabled bar greys its arrows and shows no
    // thumb. A `track` brush (the parent's WM_CTLCOLORSCROLLBAR answer) replaces the track's
    // default, a dither of the highlight and scroll-bar colours.
    void Paint(HDC dc, ScrollPart pressed, bool enabled, HBRUSH track = nullptr) const;

private:
    RECT Span(int from, int to) const;

    RECT m_bar{};
    bool m_vertical = true;
    ScrollRange m_range;
    int m_start = 0;   // the bar's first pixel along its axis
    int m_length = 0;  // along the axis
    int m_arrow = 0;   // each arrow button's length
    int m_thumbStart = 0;
    int m_thumbLength = 0;
};

} // namespace gdi
