#include "mapview/RowCellStore.h"

#include <agg_basics.h>

#include <algorithm>
#include <climits>

namespace {

constexpr int kShift = agg::poly_subpixel_shift;
constexpr int kScale = agg::poly_subpixel_scale;
constexpr int kMask = agg::poly_subpixel_mask;

// Edges at least this wide (in subpixels) are also walked as two halves, as the library's cell
// store does, which then walks the whole edge as well: its pixels are kept as they are.
constexpr long long kWideEdge = 16384LL << kShift;

// Edges at least this tall (in subpixels) are stepped through row by row, as the store does.
constexpr long long kJumpRows = 1LL << 30;

} // namespace

void RowCellStore::Begin(int from, int to, int width)
{
    m_from = from;
    m_rows = to > from ? static_cast<unsigned>(to - from) : 0;
    m_width = width;
    m_counts.assign(m_rows, 0);
    if (m_slots.size() < static_cast<size_t>(m_rows) * kSlots)
        m_slots.resize(static_cast<size_t>(m_rows) * kSlots);
    m_spilled.clear();
    m_spillSorted = true;
}

void RowCellStore::Line(int x1, int y1, int x2, int y2)
{
    // An edge whose rows all lie outside the band leaves no cell in it.
    const int top = std::min(y1, y2) >> kShift;
    const int bottom = std::max(y1, y2) >> kShift;
    if (bottom < m_from || top >= m_from + static_cast<int>(m_rows))
        return;
    const long long dx = static_cast<long long>(x2) - x1;
    if (dx >= kWideEdge || dx <= -kWideEdge) {
        const int cx = static_cast<int>((static_cast<long long>(x1) + x2) >> 1);
        const int cy = static_cast<int>((static_cast<long long>(y1) + y2) >> 1);
        Line(x1, y1, cx, cy);
        Line(cx, cy, x2, y2);
    }
    Walk(x1, y1, x2, y2);
}

void RowCellStore::Spill(int y, const Cell& cell)
{
    if (!m_spilled.empty()) {
        SpilledCell& last = m_spilled.back();
        if (last.y == y && last.cell.x == cell.x) {
            last.cell.cover += cell.cover;
            last.cell.area += cell.area;
            return;
        }
    }
    m_spilled.push_back(SpilledCell{y, cell});
    m_spillSorted = false;
}

void RowCellStore::SortFew(Cell* cells, unsigned count)
{
    // A handful of cells, mostly in order already.
    for (unsigned i = 1; i < count; ++i) {
        const Cell cell = cells[i];
        unsigned j = i;
        for (; j > 0 && cells[j - 1].x > cell.x; --j)
            cells[j] = cells[j - 1];
        cells[j] = cell;
    }
}

std::span<const RowCellStore::Cell> RowCellStore::Gathered(int y)
{
    if (!m_spillSorted) {
        std::stable_sort(m_spilled.begin(), m_spilled.end(),
                         [](const SpilledCell& a, const SpilledCell& b) { return a.y < b.y; });
        m_spillSorted = true;
    }
    const Cell* const slots = &m_slots[static_cast<size_t>(y - m_from) * kSlots];
    m_gathered.assign(slots, slots + kSlots);
    const auto first = std::lower_bound(m_spilled.begin(), m_spilled.end(), y,
                                        [](const SpilledCell& s, int row) { return s.y < row; });
    for (auto it = first; it != m_spilled.end() && it->y == y; ++it)
        m_gathered.push_back(it->cell);
    std::sort(m_gathered.begin(), m_gathered.end(), [](const Cell& a, const Cell& b) { return a.x < b.x; });
    return {m_gathered.data(), m_gathered.size()};
}

namespace {

long long FloorDiv(long long p, long long d)
{
    const long long q = p / d;
    return p % d < 0 ? q - 1 : q;
}

// Walks one edge with the cell store's arithmetic: the same divisions and steps, so that every
// cover and area comes out the same. In the store a cell is added up while the walk stays in it
// and kept when the walk leaves it; a walk always leaves a cell when it goes on to another row,
// so here each row of an edge makes its own cells from nothing and keeps them at once.
//
// Rows outside the band are passed over. Along an edge the store steps from row to row, carrying
// the remainder of a division; the position at any row is that same floor division done at once,
// which is how the walk jumps to the band. It jumps only where the store's own int figures never
// wrap (edges narrower than its wide-edge limit and less than 2^30 subpixels tall), so that the
// two agree; other edges are stepped through as the store steps.
struct EdgeWalk {
    using Cell = RowCellStore::Cell;

    int from;
    unsigned rows;
    int width;
    unsigned* counts;
    Cell* slots;
    void (*spill)(void*, int, const Cell&);
    void* store;

    bool InBand(int y) const { return static_cast<unsigned>(y) - static_cast<unsigned>(from) < rows; }

    // A cell of row `y` (in the band): dropped when it adds nothing, else added to the last cell
    // of its row when they share a column, else put after it.
    [[gnu::always_inline]] void Keep(int x, int y, int cover, int area)
    {
        if (!(cover | area))
            return;
        const unsigned r = static_cast<unsigned>(y) - static_cast<unsigned>(from);
        x = std::clamp(x, -1, width);
        unsigned& count = counts[r];
        Cell* const row = slots + static_cast<size_t>(r) * RowCellStore::kSlots;
        if (count - 1 < RowCellStore::kSlots && row[count - 1].x == x) {
            row[count - 1].cover += cover;
            row[count - 1].area += area;
            return;
        }
        if (count < RowCellStore::kSlots)
            row[count] = Cell{x, cover, area};
        else
            spill(store, y, Cell{x, cover, area});
        ++count;
    }

    // The cells of row `ey` crossed from (x1, y1) to (x2, y2), y in subpixels within the row.
    [[gnu::always_inline]] void Row(int ey, int x1, int y1, int x2, int y2)
    {
        if (y1 == y2 || !InBand(ey))
            return;
        int ex1 = x1 >> kShift;
        const int ex2 = x2 >> kShift;
        const int fx1 = x1 & kMask;
        const int fx2 = x2 & kMask;
        if (ex1 == ex2) {
            const int delta = y2 - y1;
            Keep(ex1, ey, delta, (fx1 + fx2) * delta);
            return;
        }
        RowAcross(*this, ey, ex1, ex2, fx1, fx2, x1, y1, x2, y2);
    }

    // A row crossed through more than one column. The walk is handed over as a copy, so that the
    // caller's stays in registers.
    [[gnu::noinline]] static void RowAcross(EdgeWalk walk, int ey, int ex1, int ex2, int fx1, int fx2, int x1, int y1,
                                            int x2, int y2)
    {
        int p = (kScale - fx1) * (y2 - y1);
        int first = kScale;
        int incr = 1;
        long long dx = static_cast<long long>(x2) - x1;
        if (dx < 0) {
            p = fx1 * (y2 - y1);
            first = 0;
            incr = -1;
            dx = -dx;
        }
        int delta = static_cast<int>(p / dx);
        int mod = static_cast<int>(p % dx);
        if (mod < 0) {
            --delta;
            mod = static_cast<int>(mod + dx);
        }
        walk.Keep(ex1, ey, delta, (fx1 + first) * delta);
        ex1 += incr;
        y1 += delta;
        if (ex1 != ex2) {
            p = kScale * (y2 - y1 + delta);
            int lift = static_cast<int>(p / dx);
            int rem = static_cast<int>(p % dx);
            if (rem < 0) {
                --lift;
                rem = static_cast<int>(rem + dx);
            }
            mod = static_cast<int>(mod - dx);
            while (ex1 != ex2) {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod = static_cast<int>(mod - dx);
                    ++delta;
                }
                walk.Keep(ex1, ey, delta, kScale * delta);
                y1 += delta;
                ex1 += incr;
            }
        }
        delta = y2 - y1;
        walk.Keep(ex1, ey, delta, (fx2 + kScale - first) * delta);
    }

    // The steps k (row ey1 + k * incr) of an edge's walk that fall inside the band.
    void BandSteps(int ey1, int incr, int& lo, int& hi) const
    {
        const long long top = from;
        const long long bottom = static_cast<long long>(from) + rows - 1;
        const long long a = incr > 0 ? top - ey1 : ey1 - bottom;
        const long long b = incr > 0 ? bottom - ey1 : ey1 - top;
        lo = static_cast<int>(std::clamp(a, -1LL, static_cast<long long>(INT_MAX)));
        hi = static_cast<int>(std::clamp(b, -1LL, static_cast<long long>(INT_MAX)));
    }

    [[gnu::always_inline]] void Line(int x1, int y1, int x2, int y2)
    {
        long long dx = static_cast<long long>(x2) - x1;
        long long dy = static_cast<long long>(y2) - y1;
        const int ey1 = y1 >> kShift;
        const int ey2 = y2 >> kShift;
        const int fy1 = y1 & kMask;
        const int fy2 = y2 & kMask;

        if (ey1 == ey2) {
            Row(ey1, x1, fy1, x2, fy2);
            return;
        }

        int incr = 1;
        int first = kScale;
        if (dy < 0) {
            first = 0;
            incr = -1;
        }
        const int steps = incr > 0 ? ey2 - ey1 : ey1 - ey2;
        int lo = 0, hi = 0;
        BandSteps(ey1, incr, lo, hi);
        const int midFrom = std::max(1, lo);
        const int midTo = std::min(steps - 1, hi);

        if (dx == 0) {
            const int ex = x1 >> kShift;
            const int twoFx = (x1 - (ex << kShift)) << 1;
            if (InBand(ey1)) {
                const int delta = first - fy1;
                Keep(ex, ey1, delta, twoFx * delta);
            }
            const int delta = first + first - kScale;
            const int area = twoFx * delta;
            for (int k = midFrom; k <= midTo; ++k)
                Keep(ex, ey1 + incr * k, delta, area);
            if (InBand(ey2)) {
                const int last = fy2 - kScale + first;
                Keep(ex, ey2, last, twoFx * last);
            }
            return;
        }

        long long p = (kScale - fy1) * dx;
        if (dy < 0) {
            p = fy1 * dx;
            dy = -dy;
        }
        int delta = static_cast<int>(p / dy);
        int mod = static_cast<int>(p % dy);
        if (mod < 0) {
            --delta;
            mod = static_cast<int>(mod + dy);
        }
        int xFrom = x1 + delta;
        Row(ey1, x1, fy1, xFrom, first);

        if (steps > 1) {
            const long long q = kScale * dx;
            int lift = static_cast<int>(q / dy);
            int rem = static_cast<int>(q % dy);
            if (rem < 0) {
                --lift;
                rem = static_cast<int>(rem + dy);
            }
            mod = static_cast<int>(mod - dy);
            // xFrom is where the walk crosses into row ey1 + k * incr.
            int k = 1;
            const bool jumps = dx > -kWideEdge && dx < kWideEdge && dy < kJumpRows;
            const auto step = [&] {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod = static_cast<int>(mod - dy);
                    ++delta;
                }
                xFrom += delta;
                ++k;
            };
            const auto seek = [&](int target) {
                if (jumps && target - k > 2) {
                    const long long at = p + static_cast<long long>(target - 1) * q;
                    const long long whole = FloorDiv(at, dy);
                    xFrom = static_cast<int>(x1 + whole);
                    mod = static_cast<int>(at - whole * dy - dy);
                    k = target;
                    return;
                }
                while (k < target)
                    step();
            };
            if (midFrom <= midTo) {
                seek(midFrom);
                // Rows inside the band, crossed from top to bottom (or back): most stay in one
                // column, where the row walk's cell comes straight from the two ends.
                const int cover = first + first - kScale;
                while (k <= midTo) {
                    const int xStart = xFrom;
                    const int ey = ey1 + incr * k;
                    step();
                    if ((xStart >> kShift) == (xFrom >> kShift))
                        Keep(xStart >> kShift, ey, cover, ((xStart & kMask) + (xFrom & kMask)) * cover);
                    else
                        RowAcross(*this, ey, xStart >> kShift, xFrom >> kShift, xStart & kMask, xFrom & kMask, xStart,
                                  kScale - first, xFrom, first);
                }
            }
            if (!InBand(ey2))
                return;
            seek(steps);
        }
        Row(ey2, xFrom, kScale - first, x2, fy2);
    }
};

} // namespace

void RowCellStore::Walk(int x1, int y1, int x2, int y2)
{
    EdgeWalk walk{m_from,
                  m_rows,
                  m_width,
                  m_counts.data(),
                  m_slots.data(),
                  [](void* store, int y, const Cell& cell) { static_cast<RowCellStore*>(store)->Spill(y, cell); },
                  this};
    walk.Line(x1, y1, x2, y2);
}
