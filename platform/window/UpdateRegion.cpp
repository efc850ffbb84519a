/*
 * Rectangle helpers on half-open RECTs, and a paint region kept as a list of rectangles that do
 * not overlap. Add cuts each new rectangle against the ones already held, so only the uncovered
 * parts join. Subtract and Intersect rebuild the list piece by piece.
 */
#include "platform/window/UpdateRegion.h"

namespace rects {

bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? RECT{} : r;
}

RECT Union(const RECT& a, const RECT& b)
{
    // Empty operands are ignored, so Bounds, which starts from RECT{}, is not stretched to the
    // origin.
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

std::vector<RECT> Subtract(const RECT& a, const RECT& b)
{
    RECT overlap = Intersect(a, b);
    if (IsEmpty(overlap))
        return {a};
    // Full-width bands above and below the overlap come first, then side strips limited to its
    // rows, so the pieces never overlap. For example, a={0,0,10,10} minus b={3,3,6,6} gives
    // {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
    std::vector<RECT> pieces;
    if (a.top < overlap.top)
        pieces.push_back({a.left, a.top, a.right, overlap.top});
    if (overlap.bottom < a.bottom)
        pieces.push_back({a.left, overlap.bottom, a.right, a.bottom});
    if (a.left < overlap.left)
        pieces.push_back({a.left, overlap.top, overlap.left, overlap.bottom});
    if (overlap.right < a.right)
        pieces.push_back({overlap.right, overlap.top, a.right, overlap.bottom});
    return pieces;
}

} // namespace rects

void UpdateRegion::Add(const RECT& rect)
{
    if (rects::IsEmpty(rect))
        return;
    // Keep the list free of overlaps: add only what is not covered yet.
    std::vector<RECT> fresh{rect};
    for (const RECT& have : m_rects) {
        std::vector<RECT> next;
        for (const RECT& piece : fresh)
            for (const RECT& rest : rects::Subtract(piece, have))
                next.push_back(rest);
        fresh.swap(next);
        // The new rectangle is already fully covered, so the list does not change.
        if (fresh.empty())
            return;
    }
    m_rects.insert(m_rects.end(), fresh.begin(), fresh.end());
    // A long list of slivers costs more than it saves: fold it into its bounds.
    if (m_rects.size() > 64) {
        // The single bounding rectangle also covers the gaps between the pieces, so more gets
        // painted than was invalidated.
        RECT all = Bounds();
        m_rects.assign(1, all);
    }
}

void UpdateRegion::Subtract(const RECT& rect)
{
    if (rects::IsEmpty(rect))
        return;
    std::vector<RECT> kept;
    for (const RECT& have : m_rects)
        for (const RECT& rest : rects::Subtract(have, rect))
            kept.push_back(rest);
    m_rects.swap(kept);
}

void UpdateRegion::Intersect(const RECT& bounds)
{
    std::vector<RECT> kept;
    for (const RECT& have : m_rects) {
        RECT inside = rects::Intersect(have, bounds);
        if (!rects::IsEmpty(inside))
            kept.push_back(inside);
    }
    m_rects.swap(kept);
}

void UpdateRegion::Offset(int dx, int dy)
{
    for (RECT& r : m_rects)
        r = rects::Offset(r, dx, dy);
}

RECT UpdateRegion::Bounds() const
{
    // An empty region gives RECT{}.
    RECT all{};
    for (const RECT& r : m_rects)
        all = rects::Union(all, r);
    return all;
}
