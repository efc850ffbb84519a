#include "mapview/RowCellStore.h"

#include <agg_basics.h>

#include <algorithm>

namespace {

constexpr int kShift = agg::poly_subpixel_shift;
constexpr int kScale = agg::poly_subpixel_scale;
constexpr int kMask = agg::poly_subpixel_mask;

// Edges at least this wide (in subpixels) are also walked as two halves, as the library's cell
// store does, which then walks the whole edge as well: its pixels are kept as they are.
constexpr long long kWideEdge = 16384LL << kShift;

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

std::span<const RowCellStore::Cell> RowCellStore::Row(int y)
{
    const unsigned r = static_cast<unsigned>(y - m_from);
    const unsigned count = m_counts[r];
    const auto byColumn = [](const Cell& a, const Cell& b) { return a.x < b.x; };
    if (count <= kSlots) {
        Cell* const cells = &m_slots[static_cast<size_t>(r) * kSlots];
        // A handful of cells, mostly in order already.
        for (unsigned i = 1; i < count; ++i) {
            const Cell cell = cells[i];
            unsigned j = i;
            for (; j > 0 && cells[j - 1].x > cell.x; --j)
                cells[j] = cells[j - 1];
            cells[j] = cell;
        }
        return {cells, count};
    }
    if (!m_spillSorted) {
        std::stable_sort(m_spilled.begin(), m_spilled.end(),
                         [](const SpilledCell& a, const SpilledCell& b) { return a.y < b.y; });
        m_spillSorted = true;
    }
    const Cell* const slots = &m_slots[static_cast<size_t>(r) * kSlots];
    m_gathered.assign(slots, slots + kSlots);
    const auto first = std::lower_bound(m_spilled.begin(), m_spilled.end(), y,
                                        [](const SpilledCell& s, int row) { return s.y < row; });
    for (auto it = first; it != m_spilled.end() && it->y == y; ++it)
        m_gathered.push_back(it->cell);
    std::sort(m_gathered.begin(), m_gathered.end(), byColumn);
    return {m_gathered.data(), m_gathered.size()};
}

namespace {

// Walks one edge with the cell store's arithmetic. The cell being added up (the store's "current
// cell") lives here, so it stays in registers; a finished cell goes to its row's slots. The
// statements follow the library's line and row walks one for one, so that every cover and area
// comes out the same.
struct EdgeWalk {
    using Cell = RowCellStore::Cell;

    int from;
    unsigned rows;
    int width;
    unsigned* counts;
    Cell* slots;
    void (*spill)(void*, int, const Cell&);
    void* store;

    int cx = 0, cy = 0, cover = 0, area = 0;

    // A finished cell: dropped when it adds nothing or lies outside the band, else added to the
    // last cell of its row when they share a column, else put after it.
    [[gnu::always_inline]] void Keep()
    {
        if (!(cover | area))
            return;
        const unsigned r = static_cast<unsigned>(cy) - static_cast<unsigned>(from);
        if (r >= rows)
            return;
        const int x = std::clamp(cx, -1, width);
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
            spill(store, cy, Cell{x, cover, area});
        ++count;
    }

    [[gnu::always_inline]] void SetCell(int x, int y)
    {
        if (x == cx && y == cy)
            return;
        Keep();
        cx = x, cy = y, cover = 0, area = 0;
    }

    [[gnu::always_inline]] void Row(int ey, int x1, int y1, int x2, int y2)
    {
        int ex1 = x1 >> kShift;
        const int ex2 = x2 >> kShift;
        const int fx1 = x1 & kMask;
        const int fx2 = x2 & kMask;

        if (y1 == y2) {
            SetCell(ex2, ey);
            return;
        }
        if (ex1 == ex2) {
            const int delta = y2 - y1;
            cover += delta;
            area += (fx1 + fx2) * delta;
            return;
        }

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
        cover += delta;
        area += (fx1 + first) * delta;

        ex1 += incr;
        SetCell(ex1, ey);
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
                cover += delta;
                area += kScale * delta;
                y1 += delta;
                ex1 += incr;
                SetCell(ex1, ey);
            }
        }
        delta = y2 - y1;
        cover += delta;
        area += (fx2 + kScale - first) * delta;
    }

    void Line(int x1, int y1, int x2, int y2)
    {
        long long dx = static_cast<long long>(x2) - x1;
        long long dy = static_cast<long long>(y2) - y1;
        const int ex1 = x1 >> kShift;
        int ey1 = y1 >> kShift;
        const int ey2 = y2 >> kShift;
        const int fy1 = y1 & kMask;
        const int fy2 = y2 & kMask;

        cx = ex1, cy = ey1, cover = 0, area = 0;

        if (ey1 == ey2) {
            Row(ey1, x1, fy1, x2, fy2);
            Keep();
            return;
        }

        int incr = 1;
        int first = kScale;
        if (dx == 0) {
            const int ex = x1 >> kShift;
            const int twoFx = (x1 - (ex << kShift)) << 1;
            if (dy < 0) {
                first = 0;
                incr = -1;
            }
            int delta = first - fy1;
            cover += delta;
            area += twoFx * delta;
            ey1 += incr;
            SetCell(ex, ey1);
            delta = first + first - kScale;
            const int rowArea = twoFx * delta;
            while (ey1 != ey2) {
                cover = delta;
                area = rowArea;
                ey1 += incr;
                SetCell(ex, ey1);
            }
            delta = fy2 - kScale + first;
            cover += delta;
            area += twoFx * delta;
            Keep();
            return;
        }

        long long p = (kScale - fy1) * dx;
        if (dy < 0) {
            p = fy1 * dx;
            first = 0;
            incr = -1;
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
        ey1 += incr;
        SetCell(xFrom >> kShift, ey1);

        if (ey1 != ey2) {
            p = kScale * dx;
            int lift = static_cast<int>(p / dy);
            int rem = static_cast<int>(p % dy);
            if (rem < 0) {
                --lift;
                rem = static_cast<int>(rem + dy);
            }
            mod = static_cast<int>(mod - dy);
            while (ey1 != ey2) {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod = static_cast<int>(mod - dy);
                    ++delta;
                }
                const int xTo = xFrom + delta;
                Row(ey1, xFrom, kScale - first, xTo, first);
                xFrom = xTo;
                ey1 += incr;
                SetCell(xFrom >> kShift, ey1);
            }
        }
        Row(ey1, xFrom, kScale - first, x2, fy2);
        Keep();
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
