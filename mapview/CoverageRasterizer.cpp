#include "mapview/CoverageRasterizer.h"

#include <agg_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A pixel's alpha from the doubled, subpixel-scaled area its cells leave uncovered, by the
// non-zero rule: the coverage in 0..255 whatever the winding's sign, full beyond one turn.
unsigned AlphaOf(int area)
{
    int cover = area >> (agg::poly_subpixel_shift * 2 + 1 - 8);
    if (cover < 0)
        cover = -cover;
    return static_cast<unsigned>(std::min(cover, 255));
}

// The four bytes of a pixel showing `colour` at full opacity, read as one word.
std::uint32_t SolidPixel(const agg::rgba8& colour)
{
    agg::int8u bytes[4];
    bytes[agg::order_bgra::R] = colour.r;
    bytes[agg::order_bgra::G] = colour.g;
    bytes[agg::order_bgra::B] = colour.b;
    bytes[agg::order_bgra::A] = 255;
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

} // namespace

void CoverageRasterizer::Edges::line(int x1, int y1, int x2, int y2)
{
    list.push_back(Edge{x1, y1, x2, y2});
    top = std::min({top, y1 >> agg::poly_subpixel_shift, y2 >> agg::poly_subpixel_shift});
    bottom = std::max({bottom, y1 >> agg::poly_subpixel_shift, y2 >> agg::poly_subpixel_shift});
}

void CoverageRasterizer::Edges::Clear()
{
    list.clear();
    top = INT_MAX;
    bottom = INT_MIN;
}

void CoverageRasterizer::ClipBox(double x1, double y1, double x2, double y2)
{
    Reset();
    m_clip.clip_box(x1, y1, x2, y2);
}

void CoverageRasterizer::Reset()
{
    m_edges.Clear();
    m_status = Status::Initial;
}

void CoverageRasterizer::MoveTo(double x, double y)
{
    ClosePolygon();
    m_clip.move_to(m_startX = x, m_startY = y);
    m_status = Status::MoveTo;
}

void CoverageRasterizer::LineTo(double x, double y)
{
    m_clip.line_to(m_edges, x, y);
    m_status = Status::LineTo;
}

void CoverageRasterizer::ClosePolygon()
{
    if (m_status != Status::LineTo)
        return;
    m_clip.line_to(m_edges, m_startX, m_startY);
    m_status = Status::Closed;
}

void CoverageRasterizer::AddVertex(double x, double y, unsigned command)
{
    if (agg::is_move_to(command))
        MoveTo(x, y);
    else if (agg::is_vertex(command))
        LineTo(x, y);
    else if (agg::is_close(command))
        ClosePolygon();
}

void CoverageRasterizer::Render(Pixels& pixels, const agg::rgba8& colour, int top, int bottom)
{
    ClosePolygon();
    const int from = std::max({m_edges.top, top, 0});
    const int to = std::min({m_edges.bottom + 1, bottom, static_cast<int>(pixels.height())});
    if (!m_edges.list.empty() && !colour.is_transparent() && from < to) {
        m_rows.Begin(from, to, static_cast<int>(pixels.width()));
        for (const Edges::Edge& e : m_edges.list)
            m_rows.Line(e.x1, e.y1, e.x2, e.y2);
        for (int y = from; y < to; ++y) {
            const std::span<const RowCellStore::Cell> cells = m_rows.Row(y);
            if (!cells.empty())
                RenderRow(pixels, colour, y, cells);
        }
    }
    Reset();
}

// The row's cells come sorted by column. Cells of one column add up; a column with area gets
// the alpha of its partial coverage, and the columns up to the next cell get the alpha of the
// cover carried so far.
//
// A pixel that already shows the colour at full opacity stays as it is whatever the alpha laid
// over it (each channel moves towards the value it has; opacity moves towards full), so it is
// passed over: where hundreds of connectors of one colour overlap, most of them meet only such
// pixels.
void CoverageRasterizer::RenderRow(Pixels& pixels, const agg::rgba8& colour, int y,
                                   std::span<const RowCellStore::Cell> cells)
{
    const int width = static_cast<int>(pixels.width());
    const std::uint32_t done = SolidPixel(colour);
    agg::int8u* const row = pixels.row_ptr(y);
    auto blend = [&](int x, int end, unsigned alpha) {
        x = std::max(x, 0);
        end = std::min(end, width);
        for (; x < end; ++x) {
            std::uint32_t now;
            std::memcpy(&now, row + static_cast<size_t>(x) * 4, sizeof now);
            if (now != done)
                pixels.blend_pixel(x, y, colour, static_cast<agg::int8u>(alpha));
        }
    };
    size_t count = cells.size();
    const RowCellStore::Cell* cell = cells.data();
    int cover = 0;
    while (count) {
        int x = cell->x;
        int area = cell->area;
        cover += cell->cover;
        while (--count) {
            ++cell;
            if (cell->x != x)
                break;
            area += cell->area;
            cover += cell->cover;
        }
        if (area) {
            if (const unsigned alpha = AlphaOf((cover << (agg::poly_subpixel_shift + 1)) - area))
                blend(x, x + 1, alpha);
            ++x;
        }
        if (count && cell->x > x) {
            if (const unsigned alpha = AlphaOf(cover << (agg::poly_subpixel_shift + 1)))
                blend(x, cell->x, alpha);
        }
    }
}
