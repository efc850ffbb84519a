#include "platform/gdi/AggCanvas.h"

#include "platform/gdi/DeviceContext.h"

#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_outline_aa.h>
#include <agg_renderer_mclip.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <cmath>
#include <type_traits>

namespace gdi {

// The surface is opaque, so premultiplied blending gives the same colours with less arithmetic.
using PixelFormat = agg::pixfmt_bgra32_pre;
using MultiClipRenderer = agg::renderer_mclip<PixelFormat>;
using BaseRenderer = agg::renderer_base<PixelFormat>;

// Lines up to this width (surface pixels) use the outline renderer.
constexpr double kThinLine = 2.5;

// Hands the thin-line renderer's spans on to the base renderer without the pixels of zero
// coverage at either end: the renderer computes a few pixels on each side of a line that the
// profile leaves untouched, and blending them changes nothing but costs as much as any other.
template <class Base>
class TrimmedSpans {
public:
    using color_type = typename Base::color_type;
    explicit TrimmedSpans(Base& base) : m_base(base) {}

    void blend_solid_hspan(int x, int y, int len, const color_type& c, const agg::cover_type* covers)
    {
        if (Trim(x, len, covers))
            m_base.blend_solid_hspan(x, y, len, c, covers);
    }
    void blend_solid_vspan(int x, int y, int len, const color_type& c, const agg::cover_type* covers)
    {
        if (Trim(y, len, covers))
            m_base.blend_solid_vspan(x, y, len, c, covers);
    }

private:
    static bool Trim(int& start, int& len, const agg::cover_type*& covers)
    {
        while (len > 0 && *covers == 0) {
            ++start;
            ++covers;
            --len;
        }
        while (len > 0 && covers[len - 1] == 0)
            --len;
        return len > 0;
    }

    Base& m_base;
};

struct AggCanvas::Impl {
    HDC__* dc = nullptr;
    std::unique_ptr<TargetAccess> access;
    agg::rendering_buffer buffer;
    std::unique_ptr<PixelFormat> pixels;
    std::unique_ptr<MultiClipRenderer> multiClip;  // clips made of several rectangles
    std::unique_ptr<BaseRenderer> single;          // the common one-rectangle clip
    agg::trans_affine toSurface;
    agg::path_storage path;
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    agg::scanline_p8 packed;
    RECT clipBox{};

    agg::line_profile_aa profile;  // thin-line profile for the last width used
    double profileWidth = -1;

    agg::line_profile_aa& Profile(double width)
    {
        if (profileWidth != width) {
            profile.width(width);
            profileWidth = width;
        }
        return profile;
    }

    // The thin-line renderer and its vertex store, kept across strokes so that their storage is
    // reused; one of the two is made, for the kind of clip the DC has.
    template <class Base>
    struct ThinLines {
        TrimmedSpans<Base> spans;
        agg::renderer_outline_aa<TrimmedSpans<Base>> renderer;
        agg::rasterizer_outline_aa<agg::renderer_outline_aa<TrimmedSpans<Base>>> lines;
        ThinLines(Base& base, agg::line_profile_aa& profile) : spans(base), renderer(spans, profile), lines(renderer) {}
    };
    std::unique_ptr<ThinLines<BaseRenderer>> thinSingle;
    std::unique_ptr<ThinLines<MultiClipRenderer>> thinMulti;

    ThinLines<BaseRenderer>& Thin(BaseRenderer& base)
    {
        if (!thinSingle)
            thinSingle = std::make_unique<ThinLines<BaseRenderer>>(base, profile);
        return *thinSingle;
    }
    ThinLines<MultiClipRenderer>& Thin(MultiClipRenderer& base)
    {
        if (!thinMulti)
            thinMulti = std::make_unique<ThinLines<MultiClipRenderer>>(base, profile);
        return *thinMulti;
    }

    // Where the current path can paint, in surface pixels: the box of its points and control
    // points (a Bezier curve stays inside the hull of its control points), widened by `pad`.
    enum class Reach { Outside, Inside, Crossing };
    Reach PathReach(double pad) const
    {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        const unsigned n = path.total_vertices();
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            if (!agg::is_vertex(path.vertex(i, &x, &y)))
                continue;
            toSurface.transform(&x, &y);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        if (x0 > x1)
            return Reach::Outside;
        x0 -= pad;
        y0 -= pad;
        x1 += pad;
        y1 += pad;
        if (x1 < clipBox.left || y1 < clipBox.top || x0 > clipBox.right || y0 > clipBox.bottom)
            return Reach::Outside;
        if (x0 >= clipBox.left && y0 >= clipBox.top && x1 <= clipBox.right && y1 <= clipBox.bottom)
            return Reach::Inside;
        return Reach::Crossing;
    }

    template <class F>
    void WithRenderer(F&& f)
    {
        if (single)
            f(*single);
        else
            f(*multiClip);
    }

    void RenderSolid(const agg::rgba8& color)
    {
        WithRenderer([&](auto& ren) { agg::render_scanlines_aa_solid(ras, packed, ren, color); });
    }

    template <class Source>
    void Rasterize(Source& source, Reach reach)
    {
        ras.reset();
        // A path inside the clip box needs no clipping in the rasteriser; it would change nothing.
        if (reach == Reach::Inside)
            ras.reset_clipping();
        else
            ras.clip_box(clipBox.left - 1, clipBox.top - 1, clipBox.right + 1, clipBox.bottom + 1);
        ras.add_path(source);
    }

    agg::rgba8 Color(COLORREF c, BYTE alpha) const
    {
        agg::rgba8 color(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
        if (dc->Mono()) {
            const int v = GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384 ? 255 : 0;
            color = agg::rgba8(v, v, v, alpha);
        }
        return color.premultiply();
    }
};

AggCanvas::AggCanvas(HDC hdc) : m_impl(std::make_unique<Impl>())
{
    Impl& m = *m_impl;
    m.dc = FindDc(hdc);
    if (!m.dc)
        return;
    m.access = std::make_unique<TargetAccess>(m.dc);
    Surface* s = m.access->surface();
    if (!s || s->Width() == 0 || s->Height() == 0) {
        m.dc = nullptr;
        return;
    }
    auto* first = reinterpret_cast<agg::int8u*>(s->StrideBytes() < 0 ? s->Row(s->Height() - 1) : s->Row(0));
    m.buffer.attach(first, static_cast<unsigned>(s->Width()), static_cast<unsigned>(s->Height()),
                    static_cast<int>(s->StrideBytes()));
    m.pixels = std::make_unique<PixelFormat>(m.buffer);
    const Region& clip = m.dc->SurfaceClip();
    m.clipBox = clip.Bounds();
    if (clip.IsRect() || clip.IsEmpty()) {
        m.single = std::make_unique<BaseRenderer>(*m.pixels);
        if (clip.IsEmpty())
            m.single->reset_clipping(false);
        else
            m.single->clip_box(m.clipBox.left, m.clipBox.top, m.clipBox.right - 1, m.clipBox.bottom - 1);
    } else {
        m.multiClip = std::make_unique<MultiClipRenderer>(*m.pixels);
        m.multiClip->reset_clipping(false);
        for (const RECT& r : clip.Rects())
            m.multiClip->add_clip_box(r.left, r.top, r.right - 1, r.bottom - 1);
    }
    // logical -> device -> surface, as the DC maps points.
    const DcState& st = m.dc->state;
    const double sx = m.dc->ScaleX(), sy = m.dc->ScaleY();
    m.toSurface = agg::trans_affine_translation(-st.windowOrg.x, -st.windowOrg.y);
    m.toSurface *= agg::trans_affine_scaling(sx, sy);
    m.toSurface *= agg::trans_affine_translation(st.viewportOrg.x + m.dc->origin.x, st.viewportOrg.y + m.dc->origin.y);
}

AggCanvas::~AggCanvas() = default;

bool AggCanvas::IsValid() const
{
    return m_impl->dc != nullptr;
}

void AggCanvas::ClearPath() { m_impl->path.remove_all(); }
void AggCanvas::MoveTo(double x, double y) { m_impl->path.move_to(x, y); }
void AggCanvas::LineTo(double x, double y) { m_impl->path.line_to(x, y); }
void AggCanvas::CurveTo(double x1, double y1, double x2, double y2, double x, double y)
{
    m_impl->path.curve4(x1, y1, x2, y2, x, y);
}
void AggCanvas::QuadTo(double x1, double y1, double x, double y) { m_impl->path.curve3(x1, y1, x, y); }
void AggCanvas::ClosePath() { m_impl->path.close_polygon(); }

void AggCanvas::AddRect(double left, double top, double right, double bottom)
{
    auto& p = m_impl->path;
    p.move_to(left, top);
    p.line_to(right, top);
    p.line_to(right, bottom);
    p.line_to(left, bottom);
    p.close_polygon();
}

void AggCanvas::AddRoundRect(double left, double top, double right, double bottom, double rx, double ry)
{
    agg::rounded_rect shape(left, top, right, bottom, 0);
    shape.radius(std::max(0.0, rx), std::max(0.0, ry));
    shape.normalize_radius();
    m_impl->path.concat_path(shape);
}

void AggCanvas::AddEllipse(double cx, double cy, double rx, double ry)
{
    agg::ellipse shape(cx, cy, rx, ry);
    m_impl->path.concat_path(shape);
}

void AggCanvas::AddPolygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return;
    m_impl->path.move_to(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        m_impl->path.line_to(points[i].x, points[i].y);
    m_impl->path.close_polygon();
}

void AggCanvas::Fill(COLORREF color, BYTE alpha)
{
    Impl& m = *m_impl;
    if (!m.dc)
        return;
    const Impl::Reach reach = m.PathReach(1);
    if (reach == Impl::Reach::Outside)
        return;
    agg::conv_curve<agg::path_storage> curves(m.path);
    agg::conv_transform<decltype(curves)> mapped(curves, m.toSurface);
    m.ras.filling_rule(agg::fill_non_zero);
    m.Rasterize(mapped, reach);
    m.RenderSolid(m.Color(color, alpha));
}

void AggCanvas::Stroke(COLORREF color, const StrokeStyle& style, BYTE alpha)
{
    Impl& m = *m_impl;
    if (!m.dc)
        return;
    const double scale = std::sqrt(std::fabs(m.toSurface.determinant()));
    agg::conv_curve<agg::path_storage> curves(m.path);
    agg::conv_transform<decltype(curves)> mapped(curves, m.toSurface);
    auto setup = [&](auto& stroke) {
        stroke.width(std::max(0.1, style.width * scale));
        stroke.line_cap(style.cap == Cap::Butt ? agg::butt_cap : style.cap == Cap::Square ? agg::square_cap : agg::round_cap);
        stroke.line_join(style.join == Join::Miter ? agg::miter_join
                         : style.join == Join::Bevel ? agg::bevel_join
                                                      : agg::round_join);
    };
    const double width = std::max(0.1, style.width * scale);
    // Mitre joins reach at most twice the width from a point (the default mitre limit is 4) and
    // caps less, so the stroke stays inside the path's box widened by that.
    const Impl::Reach reach = m.PathReach(2 * width + 2);
    if (reach == Impl::Reach::Outside)
        return;
    const agg::rgba8 rgba = m.Color(color, alpha);
    // Thin lines go through AGG's outline renderer, which draws them without the cell sort of
    // the general rasteriser; wider ones are stroked into polygons.
    auto thin = [&](auto& source) {
        m.WithRenderer([&](auto& base) {
            auto& thinLines = m.Thin(base);
            auto& outline = thinLines.renderer;
            outline.profile(m.Profile(width));
            outline.color(rgba);
            // Clipping splits segments that cross the box; a stroke well inside it needs none.
            if (reach == Impl::Reach::Inside)
                outline.reset_clipping();
            else
                outline.clip_box(m.clipBox.left - 2, m.clipBox.top - 2, m.clipBox.right + 2, m.clipBox.bottom + 2);
            auto& lines = thinLines.lines;
            lines.round_cap(style.cap == Cap::Round);
            // At these widths a join is under a pixel, so every join is drawn as a mitre, which
            // costs a fraction of a round one.
            lines.line_join(agg::outline_miter_accurate_join);
            lines.add_path(source);
        });
    };
    m.ras.filling_rule(agg::fill_non_zero);
    if (style.dashes.size() >= 2) {
        agg::conv_dash<decltype(mapped)> dashed(mapped);
        for (size_t i = 0; i + 1 < style.dashes.size(); i += 2)
            dashed.add_dash(style.dashes[i] * scale, style.dashes[i + 1] * scale);
        if (width <= kThinLine) {
            thin(dashed);
            return;
        }
        agg::conv_stroke<decltype(dashed)> stroke(dashed);
        setup(stroke);
        m.Rasterize(stroke, reach);
    } else {
        if (width <= kThinLine) {
            thin(mapped);
            return;
        }
        agg::conv_stroke<decltype(mapped)> stroke(mapped);
        setup(stroke);
        m.Rasterize(stroke, reach);
    }
    m.RenderSolid(rgba);
}

void AggCanvas::FillLinearGradient(double x1, double y1, COLORREF c1, double x2, double y2, COLORREF c2, BYTE alpha)
{
    Impl& m = *m_impl;
    if (!m.dc)
        return;
    const Impl::Reach reach = m.PathReach(1);
    if (reach == Impl::Reach::Outside)
        return;
    double sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2;
    m.toSurface.transform(&sx1, &sy1);
    m.toSurface.transform(&sx2, &sy2);
    const double length = std::hypot(sx2 - sx1, sy2 - sy1);
    if (length < 1e-6) {
        Fill(c1, alpha);
        return;
    }
    // Gradient space: x runs from 0 at the first point to `length` at the second.
    agg::trans_affine gradientMatrix = agg::trans_affine_rotation(std::atan2(sy2 - sy1, sx2 - sx1));
    gradientMatrix *= agg::trans_affine_translation(sx1, sy1);
    gradientMatrix.invert();
    using Interpolator = agg::span_interpolator_linear<>;
    using ColorArray = agg::pod_auto_array<agg::rgba8, 256>;
    Interpolator interpolator(gradientMatrix);
    agg::gradient_x shape;
    ColorArray colors;
    const agg::rgba8 a = m.Color(c1, alpha), b = m.Color(c2, alpha);
    for (unsigned i = 0; i < 256; ++i)
        colors[i] = a.gradient(b, i / 255.0);
    agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_x, ColorArray> spans(interpolator, shape, colors, 0,
                                                                                     length);
    agg::span_allocator<agg::rgba8> allocator;
    agg::conv_curve<agg::path_storage> curves(m.path);
    agg::conv_transform<decltype(curves)> mapped(curves, m.toSurface);
    m.ras.filling_rule(agg::fill_non_zero);
    m.Rasterize(mapped, reach);
    m.WithRenderer([&](auto& ren) { agg::render_scanlines_aa(m.ras, m.sl, ren, allocator, spans); });
}

} // namespace gdi
