/*
 * Stores a region as bands sorted top to bottom, each a row range [top, bottom) holding sorted,
 * disjoint spans. Every band list is built through AppendBand, which drops empty bands and merges
 * a band into the previous one when they touch and have equal spans. Combine cuts both regions at
 * every band edge and passes each slice's two span lists to CombineSpans, which does the same on x
 * using span ends. The queries walk the band list and rely on every band having at least one span
 * and on the bands being in order.
 */
#include "platform/gdi/Region.h"

#include "platform/gdi/GdiTypes.h"

#include <algorithm>

namespace gdi {

// An empty or inverted rectangle gives no bands, which is the empty region.
Region::Region(const RECT& r)
{
    if (r.right > r.left && r.bottom > r.top)
        m_bands.push_back(Band{r.top, r.bottom, {{r.left, r.right}}});
}

// Callers must append from top to bottom. For example, rows 3 and 4 that are both [2,5) end up as
// a single band 3..5, and this merging lets operator== compare band lists directly.
void Region::AppendBand(int top, int bottom, SpanList spans)
{
    if (spans.empty() || bottom <= top)
        return;
    if (!m_bands.empty() && m_bands.back().bottom == top && m_bands.back().spans == spans) {
        m_bands.back().bottom = bottom;
        return;
    }
    m_bands.push_back(Band{top, bottom, std::move(spans)});
}

// Builds one band per row, so after equal neighbours merge, a rectangle of any height becomes a
// single band.
Region Region::FromRows(int top, const std::vector<SpanList>& rows)
{
    Region out;
    for (size_t i = 0; i < rows.size(); ++i)
        out.AppendBand(top + static_cast<int>(i), top + static_cast<int>(i) + 1, rows[i]);
    return out;
}

SpanList CombineSpans(const SpanList& a, const SpanList& b, int mode)
{
    if (mode == RGN_COPY)
        return a;
    // The DIFF branch cuts q out of p. For example, p [0,10) with q [3,5) leaves [0,3) and [5,10),
    // and a q that covers p leaves nothing.
    if (a.size() <= 1 && b.size() <= 1 && (mode == RGN_AND || mode == RGN_DIFF)) {
        // The common case of single intervals, without building the break list.
        if (a.empty())
            return {};
        if (b.empty())
            return mode == RGN_AND ? SpanList{} : a;
        const Span& p = a[0];
        const Span& q = b[0];
        if (mode == RGN_AND) {
            const int l = std::max(p.first, q.first), r = std::min(p.second, q.second);
            return l < r ? SpanList{{l, r}} : SpanList{};
        }
        SpanList out;
        if (q.first > p.first)
            out.emplace_back(p.first, std::min(p.second, q.first));
        if (q.second < p.second)
            out.emplace_back(std::max(p.first, q.second), p.second);
        // Rejoins the two pieces when they meet, which happens when q has no width, for example q
        // [3,3).
        if (out.size() == 2 && out[0].second >= out[1].first)
            out = SpanList{{out[0].first, out[1].second}};
        if (!out.empty() && out[0].first >= out[0].second)
            out.erase(out.begin());
        return out;
    }
    // Collects every span end from both lists, sorted and unique. Between two neighbouring ends
    // each list is wholly in or out, so testing the left end decides the whole piece.
    std::vector<int> xs;
    xs.reserve((a.size() + b.size()) * 2);
    for (const auto& s : a) { xs.push_back(s.first); xs.push_back(s.second); }
    for (const auto& s : b) { xs.push_back(s.first); xs.push_back(s.second); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    SpanList out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const int x0 = xs[i], x1 = xs[i + 1];
        while (ia < a.size() && a[ia].second <= x0) ++ia;
        while (ib < b.size() && b[ib].second <= x0) ++ib;
        // ia and ib only move forward because both lists are sorted. A span stays current until x0
        // reaches its end.
        const bool inA = ia < a.size() && a[ia].first <= x0;
        const bool inB = ib < b.size() && b[ib].first <= x0;
        bool in = false;
        switch (mode) {
        case RGN_AND: in = inA && inB; break;
        case RGN_OR: in = inA || inB; break;
        case RGN_XOR: in = inA != inB; break;
        case RGN_DIFF: in = inA && !inB; break;
        // Any other mode acts as a copy of a.
        default: in = inA; break;
        }
        if (!in)
            continue;
        // Joining pieces that meet keeps the output as disjoint, non-touching spans. For example,
        // a [0,4) XOR b [2,6) gives breaks 0, 2, 4, 6 and spans [0,2) and [4,6).
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.emplace_back(x0, x1);
    }
    return out;
}

Region Region::Combine(const Region& a, const Region& b, int mode)
{
    if (mode == RGN_COPY)
        return a;
    // Collects the band edges of both regions. Each slice between neighbouring edges takes one
    // span list from each side, empty where that region has no band.
    std::vector<int> ys;
    for (const auto& band : a.m_bands) { ys.push_back(band.top); ys.push_back(band.bottom); }
    for (const auto& band : b.m_bands) { ys.push_back(band.top); ys.push_back(band.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    static const SpanList none;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y0 = ys[i], y1 = ys[i + 1];
        while (ia < a.m_bands.size() && a.m_bands[ia].bottom <= y0) ++ia;
        while (ib < b.m_bands.size() && b.m_bands[ib].bottom <= y0) ++ib;
        const SpanList& sa = ia < a.m_bands.size() && a.m_bands[ia].top <= y0 ? a.m_bands[ia].spans : none;
        const SpanList& sb = ib < b.m_bands.size() && b.m_bands[ib].top <= y0 ? b.m_bands[ib].spans : none;
        // Empty results, such as slices falling in a gap, are dropped by AppendBand.
        out.AppendBand(y0, y1, CombineSpans(sa, sb, mode));
    }
    return out;
}

RECT Region::Bounds() const
{
    if (m_bands.empty())
        return RECT{};
    // Top and bottom come from the first and last bands because bands are ordered, but left and
    // right need a scan of every band. An empty region gives an all-zero RECT.
    RECT r{m_bands.front().spans.front().first, m_bands.front().top, m_bands.front().spans.back().second,
           m_bands.back().bottom};
    for (const auto& band : m_bands) {
        r.left = std::min<LONG>(r.left, band.spans.front().first);
        r.right = std::max<LONG>(r.right, band.spans.back().second);
    }
    return r;
}

int Region::Kind() const
{
    if (m_bands.empty())
        return NULLREGION;
    return IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

const SpanList* Region::RowSpans(int y) const
{
    // Finds the first band whose bottom is below y; y lies in it only if its top is not after y.
    // For example, with bands [0,2) and [5,7), y = 3 finds [5,7) and returns null.
    auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                               [](int value, const Band& band) { return value < band.bottom; });
    if (it == m_bands.end() || it->top > y)
        return nullptr;
    return &it->spans;
}

bool Region::Contains(int x, int y) const
{
    const SpanList* spans = RowSpans(y);
    if (!spans)
        return false;
    for (const auto& s : *spans)
        if (x >= s.first && x < s.second)
            return true;
    return false;
}

bool Region::Intersects(const RECT& r) const
{
    for (const auto& band : m_bands) {
        if (band.bottom <= r.top || band.top >= r.bottom)
            continue;
        for (const auto& s : band.spans)
            if (s.first < r.right && s.second > r.left)
                return true;
    }
    return false;
}

void Region::Offset(int dx, int dy)
{
    for (auto& band : m_bands) {
        band.top += dy;
        band.bottom += dy;
        for (auto& s : band.spans) {
            s.first += dx;
            s.second += dx;
        }
    }
}

// Returns one RECT per span per band, in band order and left to right within a band.
std::vector<RECT> Region::Rects() const
{
    std::vector<RECT> out;
    for (const auto& band : m_bands)
        for (const auto& s : band.spans)
            out.push_back(RECT{s.first, band.top, s.second, band.bottom});
    return out;
}

// Compares band by band, requiring identical bounds and spans.
bool Region::operator==(const Region& o) const
{
    if (m_bands.size() != o.m_bands.size())
        return false;
    for (size_t i = 0; i < m_bands.size(); ++i) {
        const Band& p = m_bands[i];
        const Band& q = o.m_bands[i];
        if (p.top != q.top || p.bottom != q.bottom || p.spans != q.spans)
            return false;
    }
    return true;
}

} // namespace gdi
