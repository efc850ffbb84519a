#pragma once
// A region as horizontal bands of disjoint x-intervals (a banded rectangle list).
// Coordinates are pixels; every interval excludes its right end and every band its bottom.
#include "platform/base/Geometry.h"

#include <utility>
#include <vector>

namespace gdi {

using Span = std::pair<int, int>;  // [first, end) on one row
using SpanList = std::vector<Span>;

class Region {
public:
    struct Band {
        int top = 0;
        int bottom = 0;
        SpanList spans;
    };

    Region() = default;
    explicit Region(const RECT& r);

    // Builds a region from one span list per row, starting at row `top`.
    static Region FromRows(int top, const std::vector<SpanList>& rows);
    // Combines with RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY (which takes `a`).
    static Region Combine(const Region& a, const Region& b, int mode);

    bool IsEmpty() const { return m_bands.empty(); }
    bool IsRect() const { return m_bands.size() == 1 && m_bands[0].spans.size() == 1; }
    RECT Bounds() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION
    int Kind() const;
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;
    void Offset(int dx, int dy);
    std::vector<RECT> Rects() const;
    const std::vector<Band>& Bands() const { return m_bands; }
    // The spans of one row (empty when the row is outside).
    const SpanList* RowSpans(int y) const;
    bool operator==(const Region& o) const;

private:
    void AppendBand(int top, int bottom, SpanList spans);
    std::vector<Band> m_bands;
};

// Interval list helpers used by the rasteriser.
SpanList CombineSpans(const SpanList& a, const SpanList& b, int mode);

} // namespace gdi
