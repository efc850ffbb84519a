#pragma once
// The coverage cells of an outline's edges, kept row by row for a band of rows.
//
// Each edge is walked with the drawing library's own integer arithmetic (24.8 fixed point, the
// cell store's line and row walks), so a column of a row adds up to the same cover and area as in
// the library's cell store, and the pixels made from them are the same. What differs is where the
// cells go: straight into the slots of their row instead of one list sorted afterwards. A thin
// outline (a connector, a node's frame) leaves only a few cells in each row, which then need no
// general sort: each row's handful is put in column order when it is read. A row with more cells
// than its slots keeps the rest in a spill list, so any outline is handled.
//
// Cells in rows outside the band are not kept; columns left of the bitmap are gathered in column
// -1 and those right of it in column `width` (only their cover reaches the pixels, and it reaches
// them the same way from there).
#include <span>
#include <utility>
#include <vector>

class RowCellStore {
public:
    struct Cell {
        int x;
        int cover;
        int area;
    };

    // Cells a row holds in place; more go to the spill list.
    static constexpr unsigned kSlots = 8;

    // Forgets all cells and keeps those of the rows [from, to) from now on, for a bitmap `width`
    // pixels wide.
    void Begin(int from, int to, int width);

    // Adds the cells of the edge from (x1, y1) to (x2, y2), in subpixel units.
    void Line(int x1, int y1, int x2, int y2);

    // The cells of row `y` (inside the band), sorted by column; columns may repeat. Valid until the
    // next call.
    std::span<const Cell> Row(int y)
    {
        const unsigned r = static_cast<unsigned>(y - m_from);
        const unsigned count = m_counts[r];
        if (count > kSlots)
            return Gathered(y);
        Cell* const cells = &m_slots[static_cast<size_t>(r) * kSlots];
        if (count == 2) {
            if (cells[1].x < cells[0].x)
                std::swap(cells[0], cells[1]);
        } else if (count > 2) {
            SortFew(cells, count);
        }
        return {cells, count};
    }

private:
    struct SpilledCell {
        int y;
        Cell cell;
    };

    void Walk(int x1, int y1, int x2, int y2);
    static void SortFew(Cell* cells, unsigned count);
    // A row with spilled cells, put together and sorted.
    std::span<const Cell> Gathered(int y);
    void Spill(int y, const Cell& cell);

    int m_from = 0;
    unsigned m_rows = 0;
    int m_width = 0;
    std::vector<unsigned> m_counts;  // cells of each row, spilled ones included
    std::vector<Cell> m_slots;       // kSlots per row
    std::vector<SpilledCell> m_spilled;
    bool m_spillSorted = true;
    std::vector<Cell> m_gathered;    // a row with spilled cells, put together for reading
};
