#pragma once
// Anti-aliased lines a few pixels wide in one solid colour, drawn straight into the canvas's
// 32-bit premultiplied BGRA pixels: the renderer that AGG's outline rasteriser
// (agg::rasterizer_outline_aa) hands the segments, joins and caps of a thin stroke to.
//
// Every pixel's coverage comes from the same integer steps as in AGG's own outline renderer (its
// distance interpolators, line profile and walk past each end of a segment), so the pixels are
// the same to the bit. What differs is the cost: a pixel is blended as soon as its coverage is
// known, with the colour spread into lanes once per stroke, instead of collecting covers into a
// span handed through the generic renderer's clipping and blender; the box of pixels that may be
// written is tested once per segment, and pixel by pixel
// only for a segment that reaches out of it; and a segment that cannot reach the box at all is
// dropped before any set-up. Internal to platform/gdi.
#include "platform/gdi/PixelBlender.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_line_aa_basics.h>
#include <agg_renderer_outline_aa.h>
#include <agg_rendering_buffer.h>

#include <cstddef>
#include <cstdint>

namespace gdi {

class ThinLineRenderer {
public:
    using color_type = agg::rgba8;

    ThinLineRenderer(agg::rendering_buffer& pixels, agg::line_profile_aa& profile);

    // The pixels that may be written, inclusive of both corners; NoPixels() for none.
    void PixelBox(int x1, int y1, int x2, int y2);
    void NoPixels();

    // What the outline rasteriser calls. The colour is premultiplied; the clip box (in surface
    // pixels) cuts segments before they are drawn, as AGG's renderer cuts them.
    void profile(agg::line_profile_aa& profile);
    void color(const color_type& c);
    const color_type& color() const { return m_color; }
    int subpixel_width() const { return m_profile->subpixel_width(); }
    static bool accurate_join_only() { return false; }
    void reset_clipping() { m_clipping = false; }
    void clip_box(double x1, double y1, double x2, double y2);

    void line0(agg::line_parameters& lp);
    void line1(agg::line_parameters& lp, int sx, int sy);
    void line2(agg::line_parameters& lp, int ex, int ey);
    void line3(agg::line_parameters& lp, int sx, int sy, int ex, int ey);
    void semidot(bool (*keep)(int), int xc1, int yc1, int xc2, int yc2);
    void pie(int xc, int yc, int x1, int y1, int x2, int y2);

    // Implementation details shared with the segment walker in the source file.
    struct Box {
        int x1, y1, x2, y2;
        bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    };
    bool InBox(int x, int y) const { return m_box.Contains(x, y); }
    void PlotClipped(int x, int y, unsigned cover)
    {
        if (cover != 0 && InBox(x, y))
            Put(Address(x, y), cover);
    }
    uint32_t* Address(int x, int y) const
    {
        return reinterpret_cast<uint32_t*>(m_row0 + static_cast<std::ptrdiff_t>(y) * m_stride) + x;
    }
    std::ptrdiff_t StrideInPixels() const { return m_stride / 4; }
    // A hint only: (x, y) may lie anywhere, even off the surface, so the address is made as a
    // number rather than by pointer arithmetic.
    void Prefetch(int x, int y) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(m_row0) +
                             static_cast<std::uintptr_t>(static_cast<std::ptrdiff_t>(y) * m_stride + 4 * x);
        __builtin_prefetch(reinterpret_cast<const void*>(address), 1);
    }
    void Put(uint32_t* p, unsigned cover)
    {
        *p = PixelBlender::Blend(*p, m_spread, cover);
    }
    unsigned Cover(int distance) const { return m_profile->value(distance); }

private:
    bool Draws() const { return m_visible && m_box.x1 <= m_box.x2 && m_box.y1 <= m_box.y2; }
    bool ClipsToNothing(const agg::line_parameters& lp) const;
    // Whether a segment's pixels may reach the pixel box, and whether they all fall inside it.
    bool Reaches(const agg::line_parameters& lp, bool& inside) const;
    template <int Ends>
    void Segment(agg::line_parameters& lp, int sx, int sy, int ex, int ey);
    template <int Ends>
    void Whole(agg::line_parameters& lp, int sx, int sy, int ex, int ey);
    template <int Ends>
    void Line(agg::line_parameters& lp, int sx, int sy, int ex, int ey);
    template <class Row>
    void DiscRows(int xc, int yc, Row&& row);
    void SemidotRow(bool (*keep)(int), int xc1, int yc1, int xc2, int yc2, int x1, int y1, int x2);
    void PieRow(int xc, int yc, int xp1, int yp1, int xp2, int yp2, int xh1, int yh1, int xh2);

    agg::int8u* m_row0;
    std::ptrdiff_t m_stride;
    int m_width;
    int m_height;
    agg::line_profile_aa* m_profile;
    color_type m_color;
    uint64_t m_spread = 0;
    bool m_visible = false;
    Box m_box{0, 0, -1, -1};
    bool m_clipping = false;
    agg::rect_i m_clip{0, 0, 0, 0};
};

} // namespace gdi
