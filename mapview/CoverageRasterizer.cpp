#include "mapview/CoverageRasterizer.h"

#include <agg_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Lays one colour over the pixels of a row as the pixel format's blend_pixel does, passing over
// the pixels that already show the colour at full opacity: such a pixel stays as it is whatever
// the alpha laid over it (each channel moves towards the value it has; opacity moves towards
// full), and where hundreds of connectors of one colour overlap, most of them meet only such
// pixels.
class Brush {
public:
    Brush(const agg::rgba8& colour, int width) : m_colour(colour), m_opaque(colour.is_opaque()), m_width(width)
    {
        agg::int8u bytes[4];
        bytes[agg::order_bgra::R] = colour.r;
        bytes[agg::order_bgra::G] = colour.g;
        bytes[agg::order_bgra::B] = colour.b;
        bytes[agg::order_bgra::A] = 255;
        std::memcpy(&m_solid, bytes, sizeof m_solid);
#if defined(__SSE2__)
        int lanes[4] = {};
        lanes[agg::order_bgra::R] = colour.r;
        lanes[agg::order_bgra::G] = colour.g;
        lanes[agg::order_bgra::B] = colour.b;
        m_channels = _mm_setr_epi32(lanes[0], lanes[1], lanes[2], lanes[3]);
        int opacityLane[4] = {};
        opacityLane[agg::order_bgra::A] = -1;
        m_opacityLane = _mm_setr_epi32(opacityLane[0], opacityLane[1], opacityLane[2], opacityLane[3]);
#endif
    }

    // Pixel x of the row, when inside the bitmap, at `alpha` (1..255).
    void Pixel(agg::int8u* row, int x, unsigned alpha) const
    {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(m_width))
            Lay(row + static_cast<size_t>(x) * 4, alpha);
    }

    // Pixels [x, end) of the row, cut to the bitmap, at `alpha` (1..255).
    void Span(agg::int8u* row, int x, int end, unsigned alpha) const
    {
        x = std::max(x, 0);
        end = std::min(end, m_width);
        agg::int8u* p = row + static_cast<size_t>(x) * 4;
        if (m_opaque && alpha == agg::cover_mask) {
            for (; x < end; ++x, p += 4)
                std::memcpy(p, &m_solid, sizeof m_solid);
            return;
        }
        for (; x < end; ++x, p += 4)
            Lay(p, alpha);
    }

private:
    void Lay(agg::int8u* p, unsigned alpha) const
    {
        std::uint32_t now;
        std::memcpy(&now, p, sizeof now);
        if (now == m_solid)
            return;
        if (m_opaque && alpha == agg::cover_mask)
            std::memcpy(p, &m_solid, sizeof m_solid);
        else
            Blend(p, now, alpha);
    }

#if defined(__SSE2__)
    // The pixel format's blend of the colour at `alpha` over the pixel showing `now`, its four
    // channels at once with the same integer steps: each colour channel moves from p towards q by
    // p + (((t >> 8) + t) >> 8), t = (q - p) * a + 128 - (p > q); opacity becomes
    // p + a - (((u >> 8) + u) >> 8), u = p * a + 128; a is the colour's opacity times the alpha,
    // rounded the same way.
    void Blend(agg::int8u* p, std::uint32_t now, unsigned alpha) const
    {
        const unsigned a = agg::rgba8::multiply(m_colour.a, static_cast<agg::int8u>(alpha));
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(now));
        const __m128i pixel = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
        const __m128i opacity = _mm_set1_epi32(static_cast<int>(a));
        const __m128i target = _mm_or_si128(m_channels, _mm_and_si128(opacity, m_opacityLane));
        // The differences are within +-255: their low halves are the 16-bit factors.
        const __m128i difference = _mm_and_si128(_mm_sub_epi32(target, pixel), _mm_set1_epi32(0xFFFF));
        const __m128i t = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(difference, opacity), _mm_set1_epi32(128)),
                                        _mm_cmpgt_epi32(pixel, target));
        const __m128i moved = _mm_add_epi32(pixel, _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(t, 8), t), 8));
        const __m128i u = _mm_add_epi32(_mm_madd_epi16(pixel, opacity), _mm_set1_epi32(128));
        const __m128i product = _mm_srli_epi32(_mm_add_epi32(_mm_srli_epi32(u, 8), u), 8);
        const __m128i kept = _mm_sub_epi32(_mm_add_epi32(pixel, opacity), product);
        const __m128i result =
            _mm_or_si128(_mm_andnot_si128(m_opacityLane, moved), _mm_and_si128(m_opacityLane, kept));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(result, zero), zero);
        const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
        std::memcpy(p, &word, sizeof word);
    }
#else
    void Blend(agg::int8u* p, std::uint32_t, unsigned alpha) const
    {
        CoverageRasterizer::Pixels::blender_type::blend_pix(p, m_colour.r, m_colour.g, m_colour.b, m_colour.a,
                                                            static_cast<agg::cover_type>(alpha));
    }
#endif

    agg::rgba8 m_colour;
    bool m_opaque;
    int m_width;
    std::uint32_t m_solid = 0;  // the colour at full opacity, as a pixel's four bytes
#if defined(__SSE2__)
    __m128i m_channels;     // the colour's channels in the pixel's order, one in each 32-bit lane
    __m128i m_opacityLane;  // all ones in the opacity's lane
#endif
};

// The row's cells come sorted by column. Cells of one column add up; a column with area gets
// the alpha of its partial coverage, and the columns up to the next cell get the alpha of the
// cover carried so far.
void PaintRow(const Brush& brush, agg::int8u* row, std::span<const RowCellStore::Cell> cells)
{
    const RowCellStore::Cell* cell = cells.data();
    const RowCellStore::Cell* const end = cell + cells.size();
    int cover = 0;
    while (cell != end) {
        int x = cell->x;
        int area = cell->area;
        cover += cell->cover;
        while (++cell != end && cell->x == x) {
            area += cell->area;
            cover += cell->cover;
        }
        if (area) {
            if (const unsigned alpha = AlphaOf((cover << (agg::poly_subpixel_shift + 1)) - area))
                brush.Pixel(row, x, alpha);
            ++x;
        }
        if (cell != end && cell->x > x) {
            if (const unsigned alpha = AlphaOf(cover << (agg::poly_subpixel_shift + 1)))
                brush.Span(row, x, cell->x, alpha);
        }
    }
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
        const Brush brush(colour, static_cast<int>(pixels.width()));
        for (int y = from; y < to; ++y) {
            const std::span<const RowCellStore::Cell> cells = m_rows.Row(y);
            if (!cells.empty())
                PaintRow(brush, pixels.row_ptr(y), cells);
        }
    }
    Reset();
}
