/*
 * Measures one scroll bar from its rectangle and range in the constructor, then answers part
 * rectangles, hit tests, drag positions and painting from those stored measures. The constructor
 * fixes the arrow length, the thumb length and the thumb start. PartRect builds every part from
 * them through Span, and both HitTest and Paint go through PartRect. PositionAt turns a dragged
 * thumb start back into a position, inverting the constructor's placement. Nothing is recomputed
 * afterwards, so a new rectangle or range needs a new object.
 */
#include "platform/gdi/ScrollBarLook.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace gdi {

ScrollBarLook::ScrollBarLook(const RECT& bar, bool vertical, const ScrollRange& range)
    : m_bar(bar), m_vertical(vertical), m_range(range)
{
    m_start = vertical ? bar.top : bar.left;
    m_length = std::max(0, vertical ? bar.bottom - bar.top : bar.right - bar.left);
    const int thickness = std::max(0, vertical ? bar.right - bar.left : bar.bottom - bar.top);
    // Each arrow is as long as the bar is thick, but at most half the bar, so the two never
    // overlap: a vertical bar 16 wide and 20 tall gets arrows of 10 and an empty track.
    m_arrow = std::min(thickness, m_length / 2);
    const int track = m_length - 2 * m_arrow;
    // Counted in 64 bits so that max - min + 1 cannot overflow at the ends of the int range.
    const long long values = static_cast<long long>(range.max) - range.min + 1;
    // No thumb on a track too short to hold one, or without a range to move in.
    if (track < kMinThumb || range.max <= range.min || values <= 0)
        return;
    // The thumb takes the page's share of the track: track 100, page 10 and 50 values give 100 *
    // 10 / 50 = 20 pixels. Without a page it is as long as the bar is thick.
    if (range.page) {
        const long long share = track * static_cast<long long>(range.page) / values;
        m_thumbLength = static_cast<int>(std::max<long long>(kMinThumb, share));
    } else {
        m_thumbLength = thickness;
    }
    // The early return guarantees kMinThumb <= track, so this clamp has a valid range.
    m_thumbLength = std::clamp(m_thumbLength, kMinThumb, track);
    const int span = MaxPos(range) - range.min;
    const int pos = std::clamp(range.pos, range.min, MaxPos(range));
    // Offset into the track in proportion to the position: track 100, thumb 20, min 0, max 49,
    // page 10 give MaxPos 40, and pos 20 lands at 80 * 20 / 40 = 40.
    const long long offset =
        span > 0 ? static_cast<long long>(track - m_thumbLength) * (static_cast<long long>(pos) - range.min) / span : 0;
    m_thumbStart = m_start + m_arrow + static_cast<int>(offset);
}

int ScrollBarLook::MaxPos(const ScrollRange& range)
{
    // A page of 0 counts as 1, so the top is max itself; the result never drops below min, even
    // when the page exceeds the range.
    const long long top = static_cast<long long>(range.max) - std::max<long long>(range.page, 1) + 1;
    return static_cast<int>(std::max<long long>(range.min, top));
}

RECT ScrollBarLook::Span(int from, int to) const
{
    return m_vertical ? RECT{m_bar.left, from, m_bar.right, to} : RECT{from, m_bar.top, to, m_bar.bottom};
}

RECT ScrollBarLook::PartRect(ScrollPart part) const
{
    const int end = m_start + m_length;
    const int trackStart = m_start + m_arrow;
    const int trackEnd = end - m_arrow;
    switch (part) {
    case ScrollPart::LessArrow: return Span(m_start, trackStart);
    case ScrollPart::MoreArrow: return Span(trackEnd, end);
    // Without a thumb the thumb and page parts are empty rectangles, which no point is inside.
    case ScrollPart::Thumb: return HasThumb() ? Span(m_thumbStart, m_thumbStart + m_thumbLength) : RECT{};
    case ScrollPart::LessPage: return HasThumb() ? Span(trackStart, m_thumbStart) : RECT{};
    case ScrollPart::MorePage: return HasThumb() ? Span(m_thumbStart + m_thumbLength, trackEnd) : RECT{};
    default: return RECT{};
    }
}

ScrollPart ScrollBarLook::HitTest(POINT p) const
{
    if (!PtInRect(&m_bar, p))
        return ScrollPart::None;
    // A point on the bar that lies in no part gives None, for example on the track of a bar
    // without a thumb.
    for (ScrollPart part : {ScrollPart::LessArrow, ScrollPart::MoreArrow, ScrollPart::Thumb, ScrollPart::LessPage,
                            ScrollPart::MorePage}) {
        const RECT r = PartRect(part);
        if (PtInRect(&r, p))
            return part;
    }
    return ScrollPart::None;
}

int ScrollBarLook::PositionAt(int thumbStart) const
{
    // The free track length the thumb can travel; zero or less means every thumb start maps to
    // min.
    const int room = m_length - 2 * m_arrow - m_thumbLength;
    if (!HasThumb() || room <= 0)
        return m_range.min;
    // Clamping makes drags past either end of the track stick at min or at MaxPos. Example with
    // room 80 and span 40: offset 40 gives (1600 + 79) / 80 = 20, the same pos the constructor
    // placed there.
    const int offset = std::clamp(thumbStart - (m_start + m_arrow), 0, room);
    const long long span = static_cast<long long>(MaxPos(m_range)) - m_range.min;
    // Rounded up: the first position whose thumb starts at this offset, so that a thumb put back
    // where it is drawn keeps its place.
    return m_range.min + static_cast<int>((span * offset + room - 1) / room);
}

namespace {

// The classic track: every other pixel in the highlight colour, the rest in the scroll-bar colour.
void DitherFill(HDC dc, const RECT& r, COLORREF zeros, COLORREF ones)
{
    // With the halftone pattern brush, 0 bits take the text colour and 1 bits the background
    // colour; both are restored so the caller's DC keeps its colours.
    const COLORREF oldText = SetTextColor(dc, zeros);
    const COLORREF oldBack = SetBkColor(dc, ones);
    FillRect(dc, &r, HalftoneBrush());
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

} // namespace

void ScrollBarLook::Paint(HDC dc, ScrollPart pressed, bool enabled, HBRUSH track) const
{
    // The track is taken directly rather than from the page parts, because those are empty when
    // there is no thumb and the track must still be painted.
    const RECT trackRect = Span(m_start + m_arrow, m_start + m_length - m_arrow);
    if (track)
        FillRect(dc, &trackRect, track);
    else
        DitherFill(dc, trackRect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_SCROLLBAR));
    // Only a pressed page is darkened, and only on an enabled bar; on a disabled bar, pressed
    // parts are drawn like the others.
    if (enabled && (pressed == ScrollPart::LessPage || pressed == ScrollPart::MorePage)) {
        const RECT page = PartRect(pressed);
        DitherFill(dc, page, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNSHADOW));
    }
    const UINT inactive = enabled ? 0 : DFCS_INACTIVE;
    const UINT pushed = DFCS_PUSHED | DFCS_FLAT;
    RECT less = PartRect(ScrollPart::LessArrow);
    RECT more = PartRect(ScrollPart::MoreArrow);
    DrawFrameControl(dc, &less, DFC_SCROLL,
                     (m_vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive |
                         (enabled && pressed == ScrollPart::LessArrow ? pushed : 0));
    DrawFrameControl(dc, &more, DFC_SCROLL,
                     (m_vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive |
                         (enabled && pressed == ScrollPart::MoreArrow ? pushed : 0));
    // The thumb is raised and its middle filled, so it covers the track pixels beneath it.
    if (enabled && HasThumb()) {
        RECT thumb = PartRect(ScrollPart::Thumb);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

} // namespace gdi
