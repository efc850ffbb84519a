#include "platform/gdi/AggCanvas.h"

#include "platform/base/SystemInfo.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GlyphBlend.h"
#include "platform/gdi/PixelBlender.h"
#include "platform/gdi/ThinLineRenderer.h"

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

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace gdi {

// The surface is opaque, so premultiplied blending gives the same colours with less arithmetic.
using PixelFormat = PixelBlender;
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

// The outline renderer with one guard in front of its clipping. When a segment crosses the clip
// box, AGG walks the bisectrix point of the cut end towards the segment by halving until it lies
// within the clipped piece's length; for a piece shorter than two subpixel units (1/128 pixel)
// that walk can stop one unit short and never end. Such a piece covers no pixel, so it is
// dropped before AGG sees it; every other segment goes through unchanged.
template <class Spans>
class ClippedOutlineRenderer : public agg::renderer_outline_aa<Spans> {
    using Outline = agg::renderer_outline_aa<Spans>;

public:
    ClippedOutlineRenderer(Spans& spans, agg::line_profile_aa& profile) : Outline(spans, profile) {}

    void reset_clipping()
    {
        m_clipping = false;
        Outline::reset_clipping();
    }
    void clip_box(double x1, double y1, double x2, double y2)
    {
        m_box = agg::rect_i(agg::line_coord_sat::conv(x1), agg::line_coord_sat::conv(y1),
                            agg::line_coord_sat::conv(x2), agg::line_coord_sat::conv(y2));
        m_clipping = true;
        Outline::clip_box(x1, y1, x2, y2);
    }

    // Rows of the surface the pixels are written to: a segment whose pixels all fall outside
    // them is skipped, as every pixel it makes would be clipped away. `reach` is how far (in
    // whole pixels) a segment's pixels may lie from its end points.
    void rows(int top, int bottom, int reach)
    {
        m_rowsTop = (top - reach) * agg::line_subpixel_scale;
        m_rowsBottom = (bottom + reach) * agg::line_subpixel_scale;
    }

    void line1(agg::line_parameters& lp, int sx, int sy)
    {
        if (Draws(lp))
            Outline::line1(lp, sx, sy);
    }
    void line2(agg::line_parameters& lp, int ex, int ey)
    {
        if (Draws(lp))
            Outline::line2(lp, ex, ey);
    }
    void line3(agg::line_parameters& lp, int sx, int sy, int ex, int ey)
    {
        if (Draws(lp))
            Outline::line3(lp, sx, sy, ex, ey);
    }

private:
    bool Draws(const agg::line_parameters& lp) const
    {
        if (std::max(lp.y1, lp.y2) < m_rowsTop || std::min(lp.y1, lp.y2) >= m_rowsBottom)
            return false;
        return !ClipsToNothing(lp);
    }

    // True for a segment that the clip box cuts down to (next to) a point.
    bool ClipsToNothing(const agg::line_parameters& lp) const
    {
        if (!m_clipping)
            return false;
        int x1 = lp.x1, y1 = lp.y1, x2 = lp.x2, y2 = lp.y2;
        const unsigned flags = agg::clip_line_segment(&x1, &y1, &x2, &y2, m_box);
        if (flags == 0 || (flags & 4) != 0)
            return false;  // untouched, or wholly outside (which AGG skips itself)
        return agg::uround(agg::calc_distance(x1, y1, x2, y2)) < 2;
    }

    bool m_clipping = false;
    agg::rect_i m_box{0, 0, 0, 0};
    int m_rowsTop = INT_MIN / 2;
    int m_rowsBottom = INT_MAX / 2;
};

namespace {

enum class Reach { Outside, Inside, Crossing };

// A recorded path point: AGG's command (move, line, curve control point, end of polygon) and
// its logical coordinates.
struct RecordedVertex {
    double x;
    double y;
    unsigned cmd;
};

// Replays part of the recording as an AGG vertex source, point for point as the path gave them.
class RecordedPath {
public:
    RecordedPath(const RecordedVertex* first, size_t count) : m_first(first), m_count(count) {}
    void rewind(unsigned) { m_next = 0; }
    unsigned vertex(double* x, double* y)
    {
        if (m_next >= m_count)
            return agg::path_cmd_stop;
        const RecordedVertex& v = m_first[m_next++];
        *x = v.x;
        *y = v.y;
        return v.cmd;
    }

private:
    const RecordedVertex* m_first;
    size_t m_count;
    size_t m_next = 0;
};

// One fill or stroke as recorded: which points, how to paint them, and the rows it may reach.
struct Command {
    enum class Kind { Fill, Stroke, Gradient, Text };
    Kind kind = Kind::Fill;
    size_t first = 0;
    size_t count = 0;
    Reach reach = Reach::Inside;
    agg::rgba8 color;
    int top = 0;     // first surface row the paint may reach
    int bottom = 0;  // one past the last
    // Strokes: width in surface pixels, dashes scaled to the surface.
    double width = 1;
    AggCanvas::Cap cap = AggCanvas::Cap::Round;
    AggCanvas::Join join = AggCanvas::Join::Round;
    std::vector<double> dashes;
    // Gradients: from (gx, gy) on the surface at `angle`, `length` pixels long, color to color2.
    double gx = 0, gy = 0, angle = 0, length = 1;
    agg::rgba8 color2;
    // Text: the run in the batch's list of text runs.
    size_t run = 0;
};

// A run of text recorded with the shapes: its glyphs (in the batch's glyph list), in a device
// pixel colour. The font is held so that its glyphs stay valid until the batch is painted.
struct TextRun {
    std::shared_ptr<SizedFont> font;
    size_t first = 0;
    size_t count = 0;
    uint32_t color = 0;
};

// What the batch holds besides the commands: their path points, text runs and glyphs.
struct Recording {
    std::vector<RecordedVertex> points;
    std::vector<TextRun> runs;
    std::vector<PendingDrawing::PlacedGlyph> glyphs;
};

// Where the batch's lists lie, as painters read them. Painters on other threads go by this and
// never by the lists themselves, which the recording thread may be adding to at the same time.
struct RecordingView {
    const Command* commands = nullptr;
    const RecordedVertex* points = nullptr;
    const TextRun* runs = nullptr;
    const PendingDrawing::PlacedGlyph* glyphs = nullptr;
};

RecordingView ViewOf(const std::vector<Command>& commands, const Recording& recording)
{
    return RecordingView{commands.data(), recording.points.data(), recording.runs.data(), recording.glyphs.data()};
}

// What a canvas paints with, fixed when it is made: the pixels, the clip and the mapping.
struct Target {
    agg::rendering_buffer buffer;
    RECT clipBox{};
    bool clipEmpty = false;
    std::vector<RECT> clipRects;  // set for clips of several rectangles
    agg::trans_affine toSurface;
    // For text: the surface and clip as the DC's drawing calls see them.
    Surface* surface = nullptr;
    Region clip;
    bool mono = false;
};

// What a painter rasterises with: the curve flattener, AGG's cell store, scan lines and span
// buffer. Their memory grows to the largest shape painted and is kept in a pool between batches,
// so that a new frame's painters start with it instead of allocating (and first touching) it
// again, and a curve costs no allocation.
struct Scratch {
    RecordedPath none{nullptr, 0};
    agg::conv_curve<RecordedPath> curves{none};  // its curves' point lists, attached to each path
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    agg::scanline_p8 packed;
    agg::span_allocator<agg::rgba8> allocator;
};

class ScratchPool {
public:
    std::unique_ptr<Scratch> Take()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<Scratch> s = std::move(m_free.back());
                m_free.pop_back();
                return s;
            }
        }
        return std::make_unique<Scratch>();
    }
    void Give(std::unique_ptr<Scratch> s)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.size() < kKept)
            m_free.push_back(std::move(s));
    }

private:
    static constexpr size_t kKept = 16;  // more than a batch's threads
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Scratch>> m_free;
};

ScratchPool& Pool()
{
    static ScratchPool pool;
    return pool;
}

// A scratch taken from the pool for as long as a painter lives.
class ScratchLease {
public:
    ScratchLease() : m_scratch(Pool().Take()) {}
    ~ScratchLease() { Pool().Give(std::move(m_scratch)); }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch* operator->() const { return m_scratch.get(); }

private:
    std::unique_ptr<Scratch> m_scratch;
};

// Paints recorded commands on the rows [top, bottom) of the target. Shapes are rasterised and
// clipped against the whole clip exactly as when painted alone; only the rows written are
// limited to the band, so bands painted apart give the same pixels as one painted whole.
class BandPainter {
public:
    BandPainter(const Target& target, int top, int bottom)
        : m_target(target), m_top(top), m_bottom(bottom), m_buffer(target.buffer), m_toSurface(target.toSurface),
          m_pixels(m_buffer)
    {
        const RECT& box = target.clipBox;
        if (target.clipRects.empty()) {
            m_single = std::make_unique<BaseRenderer>(m_pixels);
            const int y0 = std::max<int>(box.top, top), y1 = std::min<int>(box.bottom, bottom);
            if (target.clipEmpty || y0 >= y1)
                m_single->reset_clipping(false);
            else
                m_single->clip_box(box.left, y0, box.right - 1, y1 - 1);
        } else {
            m_multi = std::make_unique<MultiClipRenderer>(m_pixels);
            m_multi->reset_clipping(false);
            for (const RECT& r : target.clipRects) {
                const int y0 = std::max<int>(r.top, top), y1 = std::min<int>(r.bottom, bottom);
                if (y0 < y1)
                    m_multi->add_clip_box(r.left, y0, r.right - 1, y1 - 1);
            }
        }
    }

    void Paint(const Command& c, const RecordingView& recording)
    {
        if (c.kind == Command::Kind::Text) {
            Text(recording.runs[c.run], recording.glyphs);
            return;
        }
        RecordedPath path(recording.points + c.first, c.count);
        agg::conv_curve<RecordedPath>& curves = m_scratch->curves;
        curves.attach(path);
        agg::conv_transform<agg::conv_curve<RecordedPath>> mapped(curves, m_toSurface);
        m_scratch->ras.filling_rule(agg::fill_non_zero);
        switch (c.kind) {
        case Command::Kind::Fill:
            Rasterize(mapped, c.reach);
            RenderSolid(c.color);
            break;
        case Command::Kind::Stroke:
            Stroke(c, mapped);
            break;
        case Command::Kind::Gradient:
            Gradient(c, mapped);
            break;
        case Command::Kind::Text:
            break;  // painted above
        }
    }

private:
    // Text blends its glyphs as text drawn at once does, on this band's rows only.
    void Text(const TextRun& run, const PendingDrawing::PlacedGlyph* glyphs)
    {
        if (m_target.clipEmpty)
            return;
        for (size_t i = run.first; i < run.first + run.count; ++i) {
            const PendingDrawing::PlacedGlyph& g = glyphs[i];
            BlendGlyph(*m_target.surface, m_target.clip, m_target.mono, *g.glyph, g.x, g.baseline, run.color, nullptr,
                       m_top, m_bottom);
        }
    }

    template <class F>
    void WithRenderer(F&& f)
    {
        if (m_single)
            f(*m_single);
        else
            f(*m_multi);
    }

    // Sweeps only the scan lines of this band: the rows above and below it are clipped away
    // anyway, and summing their cells is most of the work for a shape crossing the band's edge.
    void RenderSolid(const agg::rgba8& color)
    {
        agg::rasterizer_scanline_aa<>& ras = m_scratch->ras;
        agg::scanline_p8& sl = m_scratch->packed;
        if (!ras.rewind_scanlines() || !ras.navigate_scanline(std::max(m_top, ras.min_y())))
            return;
        sl.reset(ras.min_x(), ras.max_x());
        WithRenderer([&](auto& ren) {
            while (ras.sweep_scanline(sl) && sl.y() < m_bottom)
                agg::render_scanline_aa_solid(sl, ren, color);
        });
    }

    template <class Source>
    void Rasterize(Source& source, Reach reach)
    {
        m_scratch->ras.reset();
        // A path inside the clip box needs no clipping in the rasteriser; it would change nothing.
        const RECT& box = m_target.clipBox;
        if (reach == Reach::Inside)
            m_scratch->ras.reset_clipping();
        else
            m_scratch->ras.clip_box(box.left - 1, box.top - 1, box.right + 1, box.bottom + 1);
        m_scratch->ras.add_path(source);
    }

    agg::line_profile_aa& Profile(double width)
    {
        if (m_profileWidth != width) {
            m_profile.width(width);
            m_profileWidth = width;
        }
        return m_profile;
    }

    // The thin-line renderer and its vertex store, kept across strokes so that their storage is
    // reused; one of the two is made, for the kind of clip the DC has.
    template <class Base>
    struct ThinLines {
        TrimmedSpans<Base> spans;
        ClippedOutlineRenderer<TrimmedSpans<Base>> renderer;
        agg::rasterizer_outline_aa<ClippedOutlineRenderer<TrimmedSpans<Base>>> lines;
        ThinLines(Base& base, agg::line_profile_aa& profile) : spans(base), renderer(spans, profile), lines(renderer) {}
    };

    // The common one-rectangle clip draws through our own thin-line renderer, straight into the
    // pixels of the band.
    struct DirectThinLines {
        ThinLineRenderer renderer;
        agg::rasterizer_outline_aa<ThinLineRenderer> lines;
        DirectThinLines(agg::rendering_buffer& pixels, agg::line_profile_aa& profile)
            : renderer(pixels, profile), lines(renderer)
        {
        }
    };

    DirectThinLines& Thin(BaseRenderer& base)
    {
        if (!m_thinSingle) {
            m_thinSingle = std::make_unique<DirectThinLines>(m_buffer, m_profile);
            if (base.xmin() > base.xmax() || base.ymin() > base.ymax())
                m_thinSingle->renderer.NoPixels();
            else
                m_thinSingle->renderer.PixelBox(base.xmin(), base.ymin(), base.xmax(), base.ymax());
        }
        return *m_thinSingle;
    }
    ThinLines<MultiClipRenderer>& Thin(MultiClipRenderer& base)
    {
        if (!m_thinMulti)
            m_thinMulti = std::make_unique<ThinLines<MultiClipRenderer>>(base, m_profile);
        return *m_thinMulti;
    }

    // Thin lines go through AGG's outline rasteriser, which draws them without the cell sort of
    // the general rasteriser: into our own thin-line renderer for the common one-rectangle clip,
    // into AGG's outline renderer for a clip of several rectangles.
    template <class Source>
    void ThinStroke(const Command& c, Source& source)
    {
        WithRenderer([&](auto& base) {
            auto& thinLines = Thin(base);
            auto& outline = thinLines.renderer;
            outline.profile(Profile(c.width));
            outline.color(c.color);
            // Clipping splits segments that cross the box; a stroke well inside it needs none.
            const RECT& box = m_target.clipBox;
            if (c.reach == Reach::Inside)
                outline.reset_clipping();
            else
                outline.clip_box(box.left - 2, box.top - 2, box.right + 2, box.bottom + 2);
            // A segment's pixels lie within its width (rounded up) plus the few pixels the
            // renderer steps past each end, and a pixel either way for rounding.
            // (Our own renderer keeps to the band's pixel box by itself.)
            if constexpr (!std::is_same_v<std::decay_t<decltype(outline)>, ThinLineRenderer>)
                outline.rows(m_top, m_bottom, 2 * static_cast<int>(std::ceil(c.width)) + 6);
            auto& lines = thinLines.lines;
            lines.round_cap(c.cap == AggCanvas::Cap::Round);
            // At these widths a join is under a pixel, so every join is drawn as a mitre, which
            // costs a fraction of a round one.
            lines.line_join(agg::outline_miter_accurate_join);
            lines.add_path(source);
        });
    }

    // Wider lines are stroked into polygons.
    template <class Source>
    void WideStroke(const Command& c, Source& source)
    {
        agg::conv_stroke<Source> stroke(source);
        stroke.width(c.width);
        stroke.line_cap(c.cap == AggCanvas::Cap::Butt     ? agg::butt_cap
                        : c.cap == AggCanvas::Cap::Square ? agg::square_cap
                                                          : agg::round_cap);
        stroke.line_join(c.join == AggCanvas::Join::Miter   ? agg::miter_join
                         : c.join == AggCanvas::Join::Bevel ? agg::bevel_join
                                                            : agg::round_join);
        Rasterize(stroke, c.reach);
        RenderSolid(c.color);
    }

    template <class Source>
    void Stroke(const Command& c, Source& mapped)
    {
        if (c.dashes.size() >= 2) {
            agg::conv_dash<Source> dashed(mapped);
            for (size_t i = 0; i + 1 < c.dashes.size(); i += 2)
                dashed.add_dash(c.dashes[i], c.dashes[i + 1]);
            if (c.width <= kThinLine)
                ThinStroke(c, dashed);
            else
                WideStroke(c, dashed);
            return;
        }
        if (c.width <= kThinLine)
            ThinStroke(c, mapped);
        else
            WideStroke(c, mapped);
    }

    template <class Source>
    void Gradient(const Command& c, Source& mapped)
    {
        // Gradient space: x runs from 0 at the first point to `length` at the second.
        agg::trans_affine gradientMatrix = agg::trans_affine_rotation(c.angle);
        gradientMatrix *= agg::trans_affine_translation(c.gx, c.gy);
        gradientMatrix.invert();
        using Interpolator = agg::span_interpolator_linear<>;
        using ColorArray = agg::pod_auto_array<agg::rgba8, 256>;
        Interpolator interpolator(gradientMatrix);
        agg::gradient_x shape;
        ColorArray colors;
        for (unsigned i = 0; i < 256; ++i)
            colors[i] = c.color.gradient(c.color2, i / 255.0);
        agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_x, ColorArray> spans(interpolator, shape, colors, 0,
                                                                                         c.length);
        Rasterize(mapped, c.reach);
        WithRenderer(
            [&](auto& ren) { agg::render_scanlines_aa(m_scratch->ras, m_scratch->sl, ren, m_scratch->allocator, spans); });
    }

    const Target& m_target;
    int m_top;
    int m_bottom;
    agg::rendering_buffer m_buffer;  // copies of the target's, for AGG's non-const references
    agg::trans_affine m_toSurface;
    PixelFormat m_pixels;
    std::unique_ptr<BaseRenderer> m_single;       // the common one-rectangle clip
    std::unique_ptr<MultiClipRenderer> m_multi;   // clips made of several rectangles
    ScratchLease m_scratch;
    agg::line_profile_aa m_profile;  // thin-line profile for the last width used
    double m_profileWidth = -1;
    std::unique_ptr<DirectThinLines> m_thinSingle;
    std::unique_ptr<ThinLines<MultiClipRenderer>> m_thinMulti;
};

std::atomic<int> g_maxThreads{0};
// Each band rasterises every shape that reaches it, so a shape crossing a band edge costs twice.
// By default a batch takes up to six threads, leaving two cores to the rest of the machine, and
// up to four however few cores there are (never more than the process may run on: threads
// beyond its affinity mask only wait for each other).
int DefaultThreads()
{
    const int cores = UsableProcessorCount();
    return std::clamp(cores - 2, std::min(cores, 4), 6);
}

// Threads for a batch: enough work for each to pay for starting it.
int ThreadsFor(size_t commands, int rows)
{
    int threads = g_maxThreads.load();
    if (threads <= 0)
        threads = DefaultThreads();
    threads = std::min(threads, static_cast<int>(commands / 64));
    threads = std::min(threads, rows / 64);
    return std::max(threads, 1);
}

// The estimated work of painting a batch, summed over the rows: entry y is the work on the rows
// above y, the last entry the whole batch's. Each command's cost is spread evenly over the rows
// it may reach: outlines cost by their length, fills by their outline and their rows, text by
// its glyphs.
std::vector<double> WorkAbove(const RecordingView& recording, size_t count, int rows)
{
    std::vector<double> change(static_cast<size_t>(rows) + 1, 0.0);
    for (size_t i = 0; i < count; ++i) {
        const Command& c = recording.commands[i];
        const int top = std::clamp(c.top, 0, rows), bottom = std::clamp(c.bottom, 0, rows);
        if (top >= bottom)
            continue;
        const double height = bottom - top;
        double cost = height;
        if (c.kind == Command::Kind::Text)
            cost += 8.0 * static_cast<double>(recording.runs[c.run].count);
        else if (c.kind == Command::Kind::Stroke)
            cost += 4.0 * static_cast<double>(c.count) + height;
        else
            cost += 2.0 * static_cast<double>(c.count);
        change[static_cast<size_t>(top)] += cost / height;
        change[static_cast<size_t>(bottom)] -= cost / height;
    }
    std::vector<double> above(static_cast<size_t>(rows) + 1, 0.0);
    double perRow = 0;
    for (int y = 0; y < rows; ++y) {
        perRow += change[static_cast<size_t>(y)];
        above[static_cast<size_t>(y) + 1] = above[static_cast<size_t>(y)] + perRow;
    }
    return above;
}

// Where each of `threads` bands starts (and, last, where the final one ends), cutting the work
// so that the first band has `firstShare` of it and the others equal parts of the rest. A band
// has at least one row.
std::vector<int> CutBands(const std::vector<double>& above, int threads, double firstShare)
{
    const int rows = static_cast<int>(above.size()) - 1;
    const double total = above.back();
    std::vector<int> edges{0};
    for (int y = 0; y < rows && static_cast<int>(edges.size()) < threads; ++y) {
        const double bandsBefore = static_cast<double>(edges.size()) - 1;
        const double share = total * (firstShare + bandsBefore * (1 - firstShare) / (threads - 1));
        if (above[static_cast<size_t>(y) + 1] >= share && y + 1 > edges.back())
            edges.push_back(y + 1);
    }
    // Too little work to cut into as many parts: the remaining bands share the rows left evenly.
    while (static_cast<int>(edges.size()) < threads) {
        const int left = threads - static_cast<int>(edges.size()) + 1;
        edges.push_back(edges.back() + std::max(1, (rows - edges.back()) / left));
    }
    edges.push_back(rows);
    for (size_t i = 1; i < edges.size(); ++i)
        edges[i] = std::clamp(edges[i], edges[i - 1], rows);
    return edges;
}

// A batch is shared out while recorded once it has this many commands, and the helpers are
// handed new commands this many at a time.
constexpr size_t kStreamFrom = 64;
constexpr size_t kPublishEvery = 16;

// What the recording thread learnt from the last large batch it painted on several threads: how
// its work lay over the rows, and the part of it left to the recording thread's own band.
struct BatchHistory {
    int rows = 0;
    size_t commands = 0;
    std::vector<double> workAbove;
    int threads = 0;
    double firstShare = 0;
};
thread_local BatchHistory t_history;

// Processor time the calling thread has used, in seconds: what a band costs, whatever else the
// machine is running.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A batch shared out while it is still being recorded. A view draws about the same frame again
// and again, so the bands are cut by the last batch's work. The helper threads paint their bands
// as the commands come in; the recording thread paints the first band once the batch is
// complete, so its band is cut smaller by what the recording costs it (learnt from frame to
// frame by comparing the processor time of both sides). Commands are published in order, and
// each band paints each command once, in that order, so the pixels do not depend on the cut or
// on the timing.
class Stream {
public:
    Stream(const Target& target, std::vector<int> edges, double firstShare, const RecordingView& view)
        : m_target(target), m_edges(std::move(edges)), m_firstShare(firstShare), m_view(view),
          m_started(ThreadSeconds())
    {
        const size_t helpers = m_edges.size() - 2;
        for (size_t i = 0; i < helpers; ++i)
            m_helpers.push_back(std::make_unique<Helper>());
        for (size_t i = 0; i < helpers; ++i)
            m_helpers[i]->thread = std::thread([this, i] { Help(i); });
    }
    ~Stream()
    {
        if (!m_joined) {
            Close(m_published);
            Join();
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int Threads() const { return static_cast<int>(m_edges.size()) - 1; }
    // The recording thread's processor time when the helpers started.
    double Started() const { return m_started; }
    int Top() const { return m_edges[0]; }
    int Bottom() const { return m_edges[1]; }
    double FirstShare() const { return m_firstShare; }
    size_t Published() const { return m_published; }

    // Lets the helpers paint the first `count` commands.
    void Publish(size_t count)
    {
        m_published = count;
        m_count.store(count, std::memory_order_release);
        m_count.notify_all();
    }

    // Publishes the first `count` commands and waits until every helper has painted them, after
    // which the lists may move (the helpers read nothing until more is published).
    void Quiesce(size_t count)
    {
        Publish(count);
        for (auto& h : m_helpers)
            for (size_t done = h->painted.load(std::memory_order_acquire); done < count;
                 done = h->painted.load(std::memory_order_acquire))
                h->painted.wait(done, std::memory_order_acquire);
    }
    // Where the lists are now; only between Quiesce() and the next Publish().
    void Moved(const RecordingView& view) { m_view = view; }

    // The batch is complete with `count` commands.
    void Close(size_t count)
    {
        m_published = count;
        m_count.store(count | kClosed, std::memory_order_release);
        m_count.notify_all();
    }

    // Waits for the helpers and tells the most processor time one of them took.
    double Join()
    {
        double most = 0;
        for (auto& h : m_helpers) {
            if (h->thread.joinable())
                h->thread.join();
            most = std::max(most, h->seconds);
        }
        m_joined = true;
        return most;
    }

private:
    static constexpr size_t kClosed = size_t{1} << (sizeof(size_t) * 8 - 1);

    struct Helper {
        std::thread thread;
        std::atomic<size_t> painted{0};
        double seconds = 0;
    };

    void Help(size_t i)
    {
        Helper& h = *m_helpers[i];
        const double start = ThreadSeconds();
        const int top = m_edges[i + 1], bottom = m_edges[i + 2];
        std::optional<BandPainter> painter;
        if (top < bottom)
            painter.emplace(m_target, top, bottom);
        size_t next = 0;
        for (;;) {
            const size_t state = m_count.load(std::memory_order_acquire);
            const size_t count = state & ~kClosed;
            if (next == count) {
                if ((state & kClosed) != 0)
                    break;
                m_count.wait(state, std::memory_order_acquire);
                continue;
            }
            const RecordingView view = m_view;
            for (; next < count; ++next) {
                const Command& c = view.commands[next];
                if (painter && c.top < bottom && c.bottom > top)
                    painter->Paint(c, view);
            }
            h.painted.store(next, std::memory_order_release);
            h.painted.notify_one();
        }
        h.seconds = ThreadSeconds() - start;
    }

    const Target& m_target;
    std::vector<int> m_edges;
    double m_firstShare;
    RecordingView m_view;  // written by the recording thread only while the helpers wait
    double m_started;
    std::atomic<size_t> m_count{0};  // commands published, with kClosed once the batch is complete
    size_t m_published = 0;
    bool m_joined = false;
    std::vector<std::unique_ptr<Helper>> m_helpers;
};

// How many points AGG's ellipse puts on an ellipse of these radii at the canvas's scale (1).
unsigned EllipseSteps(double rx, double ry)
{
    const double ra = (std::fabs(rx) + std::fabs(ry)) / 2;
    const double da = std::acos(ra / (ra + 0.125)) * 2;
    const double steps = 2 * agg::pi / da;
    if (!(steps >= 0 && steps < 1e9))
        return UINT_MAX;
    return agg::uround(steps);
}

// A point of the unit circle: cos and sin of step / steps * 2 pi, as AGG's ellipse computes its
// angles. A view draws many ellipses of the same few sizes, each point costing a sine and a
// cosine; the points of each number of steps are kept per thread instead, and give the same
// coordinates to the bit.
struct CirclePoint {
    double cos;
    double sin;
};
constexpr unsigned kMaxCircleSteps = 1024;

const std::vector<CirclePoint>& CirclePoints(unsigned steps)
{
    thread_local std::vector<std::vector<CirclePoint>> circles(kMaxCircleSteps + 1);
    std::vector<CirclePoint>& points = circles[steps];
    if (points.empty()) {
        points.reserve(steps);
        for (unsigned i = 0; i < steps; ++i) {
            const double angle = double(i) / double(steps) * 2.0 * agg::pi;
            points.push_back(CirclePoint{std::cos(angle), std::sin(angle)});
        }
    }
    return points;
}

// The lists of the last batch painted on this thread, empty but with their room, for the next
// canvas to record into: a view repaints with a new canvas every frame, and growing the lists
// from nothing each time costs a good part of the recording.
struct SpareLists {
    Recording recording;
    std::vector<Command> commands;
};
thread_local SpareLists t_spare;

} // namespace

struct AggCanvas::Impl : PendingDrawing {
    HDC__* dc = nullptr;
    std::unique_ptr<TargetAccess> access;
    Target target;
    agg::path_storage path;
    uint64_t pathEdits = 0;  // counts changes to the path
    // What is known of the path as it was after `edits` changes: its box on the surface, and
    // where the recording holds its points.
    struct Kept {
        uint64_t edits = ~uint64_t{0};
        bool measured = false;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool recorded = false;
        size_t first = 0;
        size_t count = 0;
    } kept;
    Recording recording;  // the paths and text of the recorded commands

    agg::path_storage& EditPath()
    {
        ++pathEdits;
        return path;
    }
    std::vector<Command> commands;
    std::unique_ptr<BandPainter> painter;  // for batches painted on the calling thread
    // Helper threads painting the batch while it is recorded; destroyed first, as they read the
    // lists above.
    std::unique_ptr<Stream> stream;

    Impl()
    {
        std::swap(recording, t_spare.recording);
        std::swap(commands, t_spare.commands);
    }

    ~Impl()
    {
        stream.reset();
        if (dc && dc->pending == this)
            dc->pending = nullptr;
        Forget();
        // Keeps the larger lists for the next canvas (a canvas made while this one was open
        // found the spare taken and grew its own).
        if (commands.capacity() > t_spare.commands.capacity())
            std::swap(commands, t_spare.commands);
        if (recording.points.capacity() > t_spare.recording.points.capacity())
            std::swap(recording, t_spare.recording);
    }

    // Empties the recording, keeping its room.
    void Forget()
    {
        kept.recorded = false;
        commands.clear();
        recording.points.clear();
        recording.runs.clear();
        recording.glyphs.clear();
    }

    void PaintPending() override { Paint(); }

    void Paint()
    {
        if (dc && dc->pending == this)
            dc->pending = nullptr;
        if (stream) {
            PaintStreamed();
            Forget();
            return;
        }
        if (commands.empty())
            return;
        const int rows = static_cast<int>(target.buffer.height());
        const int threads = ThreadsFor(commands.size(), rows);
        const RecordingView view = ViewOf(commands, recording);
        if (threads == 1) {
            if (!painter)
                painter = std::make_unique<BandPainter>(target, 0, rows);
            for (const Command& c : commands)
                painter->Paint(c, view);
        } else {
            std::vector<double> work = WorkAbove(view, commands.size(), rows);
            const std::vector<int> edges = CutBands(work, threads, 1.0 / threads);
            std::vector<std::thread> helpers;
            auto band = [&](int i) {
                const int top = edges[static_cast<size_t>(i)], bottom = edges[static_cast<size_t>(i) + 1];
                if (top >= bottom)
                    return;
                BandPainter painter(target, top, bottom);
                for (const Command& c : commands)
                    if (c.top < bottom && c.bottom > top)
                        painter.Paint(c, view);
            };
            for (int i = 1; i < threads; ++i)
                helpers.emplace_back(band, i);
            band(0);
            for (auto& t : helpers)
                t.join();
            Learn(rows, threads, std::move(work), t_history.threads == threads ? t_history.firstShare : 0);
        }
        Forget();
    }

    // Ends a batch whose other bands are being painted already: paints the first band, waits
    // for the helpers, and moves the first band's share towards where both sides would finish
    // together.
    void PaintStreamed()
    {
        const int rows = static_cast<int>(target.buffer.height());
        stream->Close(commands.size());
        const RecordingView view = ViewOf(commands, recording);
        const double start = ThreadSeconds();
        const int top = stream->Top(), bottom = stream->Bottom();
        if (top < bottom) {
            BandPainter first(target, top, bottom);
            for (const Command& c : commands)
                if (c.top < bottom && c.bottom > top)
                    first.Paint(c, view);
        }
        const double end = ThreadSeconds();
        std::vector<double> work = WorkAbove(view, commands.size(), rows);
        const double theirs = stream->Join();
        const int threads = stream->Threads();
        double share = stream->FirstShare();
        // This thread's part: recording since the helpers started, and the first band.
        const double painting = end - start, mine = end - stream->Started();
        // Moving a part d of the work to the first band lengthens its time by d * painting /
        // share and shortens each helper's by that over the helpers; half the step, for
        // steadiness.
        const double late = theirs - mine;
        const double step =
            painting > 0 ? 0.5 * late * share / painting * (threads - 1) / threads : (late > 0 ? 0.1 : 0.0);
        share = std::clamp(share + std::clamp(step, -0.1, 0.1), 0.02, 0.9);
        stream.reset();
        Learn(rows, threads, std::move(work), share);
    }

    void Learn(int rows, int threads, std::vector<double> work, double firstShare)
    {
        t_history.rows = rows;
        t_history.commands = commands.size();
        t_history.workAbove = std::move(work);
        t_history.threads = threads;
        t_history.firstShare = firstShare;
    }

    // Before a command is added: makes room in the lists, first letting the helpers finish what
    // they were given when the lists must move.
    void MakeRoom(size_t points, size_t runs, size_t glyphs)
    {
        if (!stream)
            return;
        if (commands.size() < commands.capacity() && recording.points.size() + points <= recording.points.capacity() &&
            recording.runs.size() + runs <= recording.runs.capacity() &&
            recording.glyphs.size() + glyphs <= recording.glyphs.capacity())
            return;
        stream->Quiesce(commands.size());
        Grow(commands, 1);
        Grow(recording.points, points);
        Grow(recording.runs, runs);
        Grow(recording.glyphs, glyphs);
        stream->Moved(ViewOf(commands, recording));
    }

    template <class T>
    static void Grow(std::vector<T>& list, size_t more)
    {
        if (list.size() + more > list.capacity())
            list.reserve(std::max(2 * list.capacity(), list.size() + more));
    }

    // After a command was added: hands the helpers what was recorded since they were last given
    // work, or starts them once a batch is as large as the last one shared out was.
    void Added()
    {
        if (stream) {
            if (commands.size() - stream->Published() >= kPublishEvery)
                stream->Publish(commands.size());
            return;
        }
        if (commands.size() != kStreamFrom)
            return;
        const int rows = static_cast<int>(target.buffer.height());
        const BatchHistory& last = t_history;
        if (last.rows != rows || last.workAbove.size() != static_cast<size_t>(rows) + 1)
            return;
        const int threads = ThreadsFor(last.commands, rows);
        if (threads < 2)
            return;
        const double share = last.threads == threads && last.firstShare > 0 ? last.firstShare : 1.0 / threads;
        // Room for as much as the last batch held, so that the lists seldom move while shared.
        commands.reserve(std::max(commands.capacity(), last.commands + last.commands / 8));
        stream = std::make_unique<Stream>(target, CutBands(last.workAbove, threads, share), share,
                                          ViewOf(commands, recording));
        stream->Publish(commands.size());
    }

    bool RecordGlyphs(HDC__& from, const std::shared_ptr<SizedFont>& font, std::vector<PlacedGlyph>& glyphs,
                      uint32_t color) override
    {
        // Only text that lands on the same pixels inside the same clip as this batch's drawing.
        if (&from != dc || from.Target() != target.surface || !(from.SurfaceClip() == target.clip))
            return false;
        const RECT& box = target.clipBox;
        int top = box.bottom, bottom = box.top;
        for (const PlacedGlyph& g : glyphs) {
            top = std::min(top, g.baseline - g.glyph->top);
            bottom = std::max(bottom, g.baseline - g.glyph->top + g.glyph->height);
        }
        top = std::max<int>(top, box.top);
        bottom = std::min<int>(bottom, box.bottom);
        if (top >= bottom || target.clipEmpty)
            return true;  // nothing of it is inside the clip
        Command c;
        c.kind = Command::Kind::Text;
        c.top = top;
        c.bottom = bottom;
        MakeRoom(0, 1, glyphs.size());
        c.run = recording.runs.size();
        recording.runs.push_back(TextRun{font, recording.glyphs.size(), glyphs.size(), color});
        recording.glyphs.insert(recording.glyphs.end(), glyphs.begin(), glyphs.end());
        commands.push_back(std::move(c));
        Added();
        return true;
    }

    // Where the current path can paint, in surface pixels: the box of its points and control
    // points (a Bezier curve stays inside the hull of its control points), widened by `pad`.
    // Sets the command's rows; Outside when it cannot reach the clip at all.
    Reach PathReach(double pad, Command& c)
    {
        if (!kept.measured || kept.edits != pathEdits) {
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            const unsigned n = path.total_vertices();
            for (unsigned i = 0; i < n; ++i) {
                double x = 0, y = 0;
                if (!agg::is_vertex(path.vertex(i, &x, &y)))
                    continue;
                target.toSurface.transform(&x, &y);
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
            if (kept.edits != pathEdits)
                kept.recorded = false;
            kept.edits = pathEdits;
            kept.measured = true;
            kept.x0 = x0;
            kept.y0 = y0;
            kept.x1 = x1;
            kept.y1 = y1;
        }
        double x0 = kept.x0, y0 = kept.y0, x1 = kept.x1, y1 = kept.y1;
        if (x0 > x1)
            return Reach::Outside;
        x0 -= pad;
        y0 -= pad;
        x1 += pad;
        y1 += pad;
        const RECT& box = target.clipBox;
        if (x1 < box.left || y1 < box.top || x0 > box.right || y0 > box.bottom)
            return Reach::Outside;
        c.top = static_cast<int>(std::max<double>(std::floor(y0), box.top));
        c.bottom = static_cast<int>(std::min<double>(std::ceil(y1), box.bottom)) + 1;
        if (x0 >= box.left && y0 >= box.top && x1 <= box.right && y1 <= box.bottom)
            return Reach::Inside;
        return Reach::Crossing;
    }

    // Keeps the current path with the command for painting with the batch.
    // A path filled and then stroked, as most shapes are, is kept once for both commands.
    void Record(Command& c)
    {
        const unsigned n = path.total_vertices();
        const bool again = kept.recorded && kept.edits == pathEdits && kept.count == n;
        MakeRoom(again ? 0 : n, 0, 0);
        if (again) {
            c.first = kept.first;
        } else {
            c.first = recording.points.size();
            for (unsigned i = 0; i < n; ++i) {
                RecordedVertex v{};
                v.cmd = path.vertex(i, &v.x, &v.y);
                recording.points.push_back(v);
            }
            kept.recorded = kept.edits == pathEdits;
            kept.first = c.first;
            kept.count = n;
        }
        c.count = n;
        commands.push_back(std::move(c));
        if (dc->pending != this) {
            dc->PaintPending();  // another canvas's drawing on this DC comes first
            dc->pending = this;
        }
        Added();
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
    m.target.buffer.attach(first, static_cast<unsigned>(s->Width()), static_cast<unsigned>(s->Height()),
                           static_cast<int>(s->StrideBytes()));
    const Region& clip = m.dc->SurfaceClip();
    m.target.clipBox = clip.Bounds();
    m.target.clipEmpty = clip.IsEmpty();
    m.target.surface = s;
    m.target.clip = clip;
    m.target.mono = m.dc->Mono();
    if (!clip.IsRect() && !clip.IsEmpty())
        m.target.clipRects = clip.Rects();
    // logical -> device -> surface, as the DC maps points.
    const DcState& st = m.dc->state;
    const double sx = m.dc->ScaleX(), sy = m.dc->ScaleY();
    agg::trans_affine& toSurface = m.target.toSurface;
    toSurface = agg::trans_affine_translation(-st.windowOrg.x, -st.windowOrg.y);
    toSurface *= agg::trans_affine_scaling(sx, sy);
    toSurface *= agg::trans_affine_translation(st.viewportOrg.x + m.dc->origin.x, st.viewportOrg.y + m.dc->origin.y);
}

AggCanvas::~AggCanvas()
{
    m_impl->Paint();
}

bool AggCanvas::IsValid() const
{
    return m_impl->dc != nullptr;
}

void AggCanvas::Flush()
{
    m_impl->Paint();
}

void AggCanvas::SetMaxThreads(int threads)
{
    g_maxThreads = std::max(threads, 0);
}

void AggCanvas::ClearPath() { m_impl->EditPath().remove_all(); }
void AggCanvas::MoveTo(double x, double y) { m_impl->EditPath().move_to(x, y); }
void AggCanvas::LineTo(double x, double y) { m_impl->EditPath().line_to(x, y); }
void AggCanvas::CurveTo(double x1, double y1, double x2, double y2, double x, double y)
{
    m_impl->EditPath().curve4(x1, y1, x2, y2, x, y);
}
void AggCanvas::QuadTo(double x1, double y1, double x, double y) { m_impl->EditPath().curve3(x1, y1, x, y); }
void AggCanvas::ClosePath() { m_impl->EditPath().close_polygon(); }

void AggCanvas::AddRect(double left, double top, double right, double bottom)
{
    auto& p = m_impl->EditPath();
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
    m_impl->EditPath().concat_path(shape);
}

void AggCanvas::AddEllipse(double cx, double cy, double rx, double ry)
{
    agg::path_storage& path = m_impl->EditPath();
    const unsigned steps = EllipseSteps(rx, ry);
    const std::vector<CirclePoint>* circle = steps <= kMaxCircleSteps ? &CirclePoints(steps) : nullptr;
    if (!circle || steps < 1) {
        agg::ellipse shape(cx, cy, rx, ry);
        path.concat_path(shape);
        return;
    }
    // The points AGG's ellipse gives, with the end of the polygon at the last point as copying
    // the ellipse into the path leaves it.
    double x = 0, y = 0;
    for (unsigned i = 0; i < steps; ++i) {
        x = cx + (*circle)[i].cos * rx;
        y = cy + (*circle)[i].sin * ry;
        path.vertices().add_vertex(x, y, i == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to);
    }
    path.vertices().add_vertex(x, y, unsigned{agg::path_cmd_end_poly} | agg::path_flags_close | agg::path_flags_ccw);
}

void AggCanvas::AddPolygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return;
    m_impl->EditPath().move_to(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        m_impl->EditPath().line_to(points[i].x, points[i].y);
    m_impl->EditPath().close_polygon();
}

void AggCanvas::Fill(COLORREF color, BYTE alpha)
{
    Impl& m = *m_impl;
    if (!m.dc)
        return;
    Command c;
    c.reach = m.PathReach(1, c);
    if (c.reach == Reach::Outside)
        return;
    c.kind = Command::Kind::Fill;
    c.color = m.Color(color, alpha);
    m.Record(c);
}

void AggCanvas::Stroke(COLORREF color, const StrokeStyle& style, BYTE alpha)
{
    Impl& m = *m_impl;
    if (!m.dc)
        return;
    const double scale = std::sqrt(std::fabs(m.target.toSurface.determinant()));
    Command c;
    c.width = std::max(0.1, style.width * scale);
    // Mitre joins reach at most twice the width from a point (the default mitre limit is 4) and
    // caps less, so the stroke stays inside the path's box widened by that.
    c.reach = m.PathReach(2 * c.width + 2, c);
    if (c.reach == Reach::Outside)
        return;
    c.kind = Command::Kind::Stroke;
    c.color = m.Color(color, alpha);
    c.cap = style.cap;
    c.join = style.join;
    if (style.dashes.size() >= 2)
        for (double d : style.dashes)
            c.dashes.push_back(d * scale);
    m.Record(c);
}

void AggCanvas::FillLinearGradient(double x1, double y1, COLORREF c1, double x2, double y2, COLORREF c2, BYTE alpha)
{
    Impl& m = *m_impl;
    if (!m.dc)
        return;
    Command c;
    c.reach = m.PathReach(1, c);
    if (c.reach == Reach::Outside)
        return;
    double sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2;
    m.target.toSurface.transform(&sx1, &sy1);
    m.target.toSurface.transform(&sx2, &sy2);
    const double length = std::hypot(sx2 - sx1, sy2 - sy1);
    if (length < 1e-6) {
        Fill(c1, alpha);
        return;
    }
    c.kind = Command::Kind::Gradient;
    c.gx = sx1;
    c.gy = sy1;
    c.angle = std::atan2(sy2 - sy1, sx2 - sx1);
    c.length = length;
    c.color = m.Color(c1, alpha);
    c.color2 = m.Color(c2, alpha);
    m.Record(c);
}

} // namespace gdi
