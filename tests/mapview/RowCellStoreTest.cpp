// The row cell store against the drawing library's own cell store: for the same edges, every
// column of every row of the band must add up to the same cover and area.
#include "mapview/RowCellStore.h"

#include <agg_rasterizer_cells_aa.h>
#include <agg_rasterizer_scanline_aa_nogamma.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace row_cell_store_test {

constexpr int kWidth = 100;

struct Edge {
    int x1, y1, x2, y2;  // subpixels
};

// Column -> (cover, area) of one row, columns that add up to nothing left out.
using RowSums = std::map<int, std::pair<long long, long long>>;

void Drop(RowSums& sums)
{
    std::erase_if(sums, [](const auto& column) { return column.second.first == 0 && column.second.second == 0; });
}

// The library's cells of `edges` in the rows [from, to), columns outside the bitmap gathered at
// -1 and kWidth as the store gathers them.
std::vector<RowSums> LibrarySums(const std::vector<Edge>& edges, int from, int to)
{
    agg::rasterizer_cells_aa<agg::cell_aa> cells;
    for (const Edge& e : edges)
        cells.line(e.x1, e.y1, e.x2, e.y2);
    cells.sort_cells();
    std::vector<RowSums> rows(static_cast<size_t>(to - from));
    if (cells.total_cells() == 0)
        return rows;
    for (int y = std::max(from, cells.min_y()); y < std::min(to, cells.max_y() + 1); ++y) {
        RowSums& sums = rows[static_cast<size_t>(y - from)];
        const agg::cell_aa* const* cell = cells.scanline_cells(static_cast<unsigned>(y));
        for (unsigned n = cells.scanline_num_cells(static_cast<unsigned>(y)); n; --n, ++cell) {
            auto& column = sums[std::clamp((*cell)->x, -1, kWidth)];
            column.first += (*cell)->cover;
            column.second += (*cell)->area;
        }
        Drop(sums);
    }
    return rows;
}

std::vector<RowSums> StoreSums(RowCellStore& store, const std::vector<Edge>& edges, int from, int to)
{
    store.Begin(from, to, kWidth);
    for (const Edge& e : edges)
        store.Line(e.x1, e.y1, e.x2, e.y2);
    std::vector<RowSums> rows(static_cast<size_t>(to - from));
    for (int y = from; y < to; ++y) {
        RowSums& sums = rows[static_cast<size_t>(y - from)];
        int last = INT_MIN;
        for (const RowCellStore::Cell& cell : store.Row(y)) {
            EXPECT_GE(cell.x, last) << "row " << y << " is not in column order";
            last = cell.x;
            sums[cell.x].first += cell.cover;
            sums[cell.x].second += cell.area;
        }
        Drop(sums);
    }
    return rows;
}

// A random edge of the given kind, in subpixels.
Edge RandomEdge(std::mt19937& random, int kind)
{
    auto near = [&](int spread) { return static_cast<int>(random() % (2 * spread + 1)) - spread; };
    const int x = near(150 * 256), y = near(120 * 256);
    switch (kind) {
    case 0: return {x, y, x + near(40 * 256), y + near(40 * 256)};          // anywhere, any slope
    case 1: return {x, y, x + near(3 * 256), y + near(300 * 256)};           // steep and long
    case 2: return {x, y, x + near(300 * 256), y + near(2 * 256)};           // shallow and wide
    case 3: return {x, y, x, y + near(200 * 256)};                           // upright
    case 4: return {x, y, x + near(200 * 256), y};                           // level
    case 5: return {x, y, x + near(200), y + near(200)};                     // within a pixel or two
    case 6: return {x, y, x + near(60000 * 256), y + near(100 * 256)};       // wider than the wide-edge limit
    default: return {x, y - 20000 * 256, x + near(90 * 256), y + 20000 * 256}; // far above to far below
    }
}

// Random edges of every kind, one kind at a time and all mixed, in whole and narrow bands.
TEST(RowCellStore, ColumnsAddUpAsInTheLibrarysCellStore)
{
    std::mt19937 random(1412);
    RowCellStore store;
    const std::vector<std::pair<int, int>> bands{{-130, 130}, {0, 90}, {0, 1}, {37, 38}, {-5, 20}, {60, 61}};
    for (int kind = 0; kind <= 8; ++kind) {
        for (int round = 0; round < 12; ++round) {
            std::vector<Edge> edges;
            const int count = kind == 7 || kind == 6 ? 2 : 1 + static_cast<int>(random() % 12);
            for (int i = 0; i < count; ++i)
                edges.push_back(RandomEdge(random, kind == 8 ? static_cast<int>(random() % 8) : kind));
            for (const auto& [from, to] : bands) {
                const std::string where = "kind " + std::to_string(kind) + " round " + std::to_string(round) +
                                          " rows " + std::to_string(from) + ".." + std::to_string(to);
                const std::vector<RowSums> expected = LibrarySums(edges, from, to);
                const std::vector<RowSums> actual = StoreSums(store, edges, from, to);
                for (size_t r = 0; r < expected.size(); ++r)
                    ASSERT_EQ(actual[r], expected[r]) << where << " row " << from + static_cast<int>(r);
            }
        }
    }
}

// A row crossed by more edges than it has slots for keeps them all, in column order, and a
// column reached from both the slots and the spill list adds up once.
TEST(RowCellStore, RowsWithManyCellsKeepThemAll)
{
    std::vector<Edge> edges;
    for (int i = 0; i < 40; ++i) {
        const int x = (i * 37 % 90) * 256 + i * 5;
        edges.push_back({x, 2 * 256 + 17 * i, x + (i % 3) * 256, 9 * 256 - 5 * i});
        edges.push_back({x + 3 * 256, 9 * 256, x + 3 * 256 + 100, 2 * 256});
    }
    RowCellStore store;
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{0, 12}, {5, 6}}) {
        const std::vector<RowSums> expected = LibrarySums(edges, from, to);
        const std::vector<RowSums> actual = StoreSums(store, edges, from, to);
        for (size_t r = 0; r < expected.size(); ++r)
            ASSERT_EQ(actual[r], expected[r]) << "row " << from + static_cast<int>(r);
    }
    store.Begin(5, 6, kWidth);
    for (const Edge& e : edges)
        store.Line(e.x1, e.y1, e.x2, e.y2);
    EXPECT_GT(store.Row(5).size(), 2 * RowCellStore::kSlots);
}

} // namespace row_cell_store_test
