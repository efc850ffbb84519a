#include "mapview/CAggWrapper.h"

#include "mapview/BatchPlan.h"
#include "mapview/CoverageRasterizer.h"
#include "mapview/KeptOutline.h"
#include "mapview/LineStyle.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/VectorCanvas.h"

#include <agg_conv_clip_polyline.h>
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_curves.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

using PixelFormat = agg::pixfmt_bgra32;
// Clipping in doubles before the conversion to subpixel integers: coordinates from map files can
// be far outside the bitmap, and integer clipping would overflow there.
using Rasterizer = CoverageRasterizer;

// Coordinates beyond this are pulled in before paths are built, so curve flattening stays bounded.
constexpr double kFar = 1 << 22;
constexpr int kMaxCurveChars = 64;

double Near(double v)
{
    if (!std::isfinite(v))
        return 0;
    return std::clamp(v, -kFar, kFar);
}

agg::rgba8 Colour(int r, int g, int b, double opacity, double scale)
{
    auto ch = [scale](int v) { return static_cast<agg::int8u>(std::clamp(std::lround(v / scale * 255.0), 0L, 255L)); };
    const auto a = static_cast<agg::int8u>(std::clamp(std::lround(opacity * 255.0), 0L, 255L));
    return agg::rgba8(ch(r), ch(g), ch(b), a);
}

void AddCurve(agg::path_storage& path, const CurvePoints& p)
{
    path.move_to(Near(p.x0), Near(p.y0));
    path.curve4(Near(p.x1), Near(p.y1), Near(p.x2), Near(p.y2), Near(p.x3), Near(p.y3));
}

void AddPolyline(agg::path_storage& path, const CurvePoints& p)
{
    path.move_to(Near(p.x0), Near(p.y0));
    path.line_to(Near(p.x1), Near(p.y1));
    path.line_to(Near(p.x2), Near(p.y2));
    path.line_to(Near(p.x3), Near(p.y3));
}

// The band's thickness where it leaves P0: 10 pixels per whole unit of slope plus 10, upwards
// when P3 is not lower than P0. A vertical connector has no slope; it gets the thickest band.
double BandThickness(const CurvePoints& p)
{
    constexpr double kThickest = 100;
    const double dx = p.x0 - p.x3;
    double d = kThickest;
    if (dx != 0) {
        const double slope = std::fabs((p.y0 - p.y3) / dx);
        d = std::min(kThickest, (std::floor(std::min(slope, 1e6)) + 1) * 10);
    }
    return p.y0 >= p.y3 ? -d : d;
}

// The rows between the highest and the lowest point of a curve's hull, which holds the curve.
double CurveTop(const CurvePoints& p)
{
    return std::min({p.y0, p.y1, p.y2, p.y3});
}

double CurveBottom(const CurvePoints& p)
{
    return std::max({p.y0, p.y1, p.y2, p.y3});
}

// Hands an outline to the rasteriser for a painter that blends only the rows [top, bottom) of
// the bitmap. The rasteriser works out a row's coverage from the edges that cross that row alone,
// so every edge that reaches near the band is handed on exactly as it is, and so is the point it
// starts from; a run of edges that stays wholly above (or below) the band is flattened onto a
// line a little above (below) it, where it crosses no row and costs nothing, with upright joins
// back to the true points that stay outside the band as well. The rows of the band then get
// exactly the cells of the whole outline, without the work of the rows far from it.
class BandOutline {
public:
    BandOutline(Rasterizer& rasterizer, int top, int bottom)
        : m_ras(rasterizer), m_above(top - 2.0), m_below(bottom + 2.0)
    {
    }

    void Add(double x, double y, unsigned command)
    {
        if (agg::is_move_to(command)) {
            Close();
            m_startX = m_x = x, m_startY = m_y = y;
            m_side = SideOf(y);
            m_flat = m_side != 0;
            m_startFlat = m_flat;
            m_ras.AddVertex(x, m_flat ? Line(m_side) : y, command);
            m_open = true;
        } else if (agg::is_vertex(command)) {
            LineTo(x, y);
        } else {
            if (agg::is_end_poly(command))
                Close();
            m_ras.AddVertex(x, y, command);
        }
    }

    void Finish() { Close(); }

private:
    // -1 above the band, 1 below it, 0 near enough to count.
    int SideOf(double y) const { return y < m_above ? -1 : (y > m_below ? 1 : 0); }
    double Line(int side) const { return side < 0 ? m_above : m_below; }

    void LineTo(double x, double y)
    {
        const int side = SideOf(y);
        if (side != 0 && side == m_side) {
            if (!m_flat)
                m_ras.LineTo(m_x, Line(side));
            m_ras.LineTo(x, Line(side));
            m_flat = true;
        } else {
            if (m_flat)
                m_ras.LineTo(m_x, m_y);
            m_ras.LineTo(x, y);
            m_flat = false;
        }
        m_x = x, m_y = y, m_side = side;
    }

    // The closing edge back to the start, as the rasteriser would add it, then back onto the
    // point the outline was started from, so that its own closing adds nothing.
    void Close()
    {
        if (!m_open)
            return;
        LineTo(m_startX, m_startY);
        if (m_flat != m_startFlat)
            m_ras.LineTo(m_startX, m_startFlat ? Line(SideOf(m_startY)) : m_startY);
        m_flat = m_startFlat;
        m_open = false;
    }

    Rasterizer& m_ras;
    double m_above;
    double m_below;
    double m_startX = 0, m_startY = 0, m_x = 0, m_y = 0;
    int m_side = 0;
    bool m_flat = false;
    bool m_startFlat = false;
    bool m_open = false;
};

} // namespace

// A shape of a batch, painted when the batch ends: its kind and what its drawing call was given.
struct CAggWrapper::KeptShape {
    enum class Kind { Line, Curve, TaperedCurve, RoundRect };
    Kind kind = Kind::Line;
    CurvePoints p;  // a line's or a rectangle's two points in (x0, y0) and (x1, y1)
    double width = 0;
    double radius = 0;
    double opacity = 1;
    int r = 0, g = 0, b = 0;
    // The rows the shape may reach (drawing coordinates, ends included); a shape whose points or
    // pen are not all finite numbers is taken to reach every row.
    double top = -kFar;
    double bottom = kFar;

    KeptShape() = default;
    KeptShape(Kind k, const CurvePoints& points, double pen, int red, int green, int blue, double alpha)
        : kind(k), p(points), width(pen), opacity(alpha), r(red), g(green), b(blue)
    {
    }

    // Sets the rows from the highest and the lowest point the shape is drawn through, `pad`
    // beyond them on either side.
    void ReachRows(double highest, double lowest, double pad)
    {
        if (!std::isfinite(highest) || !std::isfinite(lowest) || !std::isfinite(pad))
            return;
        // A stroke's miter joins reach out at most four half widths from the line (the library's
        // default miter limit); one more row takes in the pixel that an edge only grazes.
        const double reach = std::fabs(pad) * 2 + 1;
        top = Near(highest) - reach;
        bottom = Near(lowest) + reach;
    }

    // False when the shape leaves every row from `from` up to (not including) `to` untouched.
    bool Reaches(int from, int to) const { return bottom >= from && top < to; }

    // The colour its drawing call paints it in.
    agg::rgba8 PaintColour() const { return Colour(r, g, b, kind == Kind::RoundRect ? 1.0 : opacity, 256); }
};

struct CAggWrapper::Impl {
    agg::rendering_buffer buffer;
    PixelFormat pixels{buffer};
    Rasterizer rasterizer;
    // The kept pipelines of StrokeCurve and StrokeLine, over one path.
    agg::path_storage keptPath;
    agg::conv_curve<agg::path_storage> keptCurve{keptPath};
    agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>> keptCurveClip{keptCurve};
    agg::conv_stroke<agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>>> keptCurveStroke{keptCurveClip};
    agg::conv_clip_polyline<agg::path_storage> keptLineClip{keptPath};
    agg::conv_stroke<agg::conv_clip_polyline<agg::path_storage>> keptLineStroke{keptLineClip};
    bool attached = false;
    // What Attach was given, for the painters of a batch.
    void* raw = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    // The rows this wrapper blends, when it paints one band of a batch.
    int bandTop = 0;
    int bandBottom = INT_MAX;
    // The open batch, and the painters of its bands (kept with their rasterisers' room).
    bool batching = false;
    std::vector<KeptShape> kept;
    long long keptRows = 0;
    std::vector<std::unique_ptr<CAggWrapper>> bandPainters;
    // The outline of the shape being painted (its room kept from one shape to the next), and those
    // of the kept shapes, in the order kept.
    KeptOutline outline;
    std::vector<KeptOutline> outlines;
    BatchPlan plan;
    // The pixels the kept shapes of each batch may reach (columns and rows, ends included).
    struct Region {
        double left = kFar, top = kFar, right = -kFar, bottom = -kFar;
        void Add(const KeptOutline& shape)
        {
            left = std::min(left, shape.Left()), right = std::max(right, shape.Right());
            top = std::min(top, shape.Top()), bottom = std::max(bottom, shape.Bottom());
        }
        bool Meets(double x1, double y1, double x2, double y2) const
        {
            return left <= x2 && x1 <= right && top <= y2 && y1 <= bottom;
        }
    };
    std::vector<Region> regions;

    // A printer page that keeps drawing as drawing, in place of pixels (AttachVector): the
    // outlines go to it as filled figures in its logical units.
    HDC vectorDc = nullptr;
    std::vector<gdi::PointList> figures;

    // Only the rows of the band are blended (all of them outside band painting).
    void Render(const agg::rgba8& colour)
    {
        if (vectorDc) {
            EmitFigures(colour);
            return;
        }
        rasterizer.Render(pixels, colour, bandTop, bandBottom);
    }

    void EmitFigures(const agg::rgba8& colour)
    {
        gdi::FillFiguresF(vectorDc, figures, RGB(colour.r, colour.g, colour.b), colour.a / 255.0);
        figures.clear();
    }

    // The vertices of an outline as closed figures.
    template <class Source> void CollectFigures(Source& source)
    {
        double x = 0.0;
        double y = 0.0;
        source.rewind(0);
        for (unsigned command = source.vertex(&x, &y); !agg::is_stop(command); command = source.vertex(&x, &y)) {
            if (agg::is_move_to(command))
                figures.emplace_back();
            if (agg::is_vertex(command)) {
                if (figures.empty())
                    figures.emplace_back();
                figures.back().push_back(gdi::PointD{x, y});
            }
        }
    }

    template <class Source> void Fill(Source& source, const agg::rgba8& colour)
    {
        if (!attached)
            return;
        rasterizer.Reset();
        AddPath(source);
        Render(colour);
    }

    // The rasteriser's own add_path leaves its vertex variables uninitialised, which GCC's
    // optimiser reports once the ellipse source is inlined; this loop does the same work.
    template <class Source> void AddPath(Source& source) { AddPath(source, bandTop, bandBottom); }

    // Hands the outline on for a painter that blends only the rows [top, bottom).
    template <class Source> void AddPath(Source& source, int top, int bottom)
    {
        if (vectorDc) {
            CollectFigures(source);
            return;
        }
        double x = 0.0;
        double y = 0.0;
        source.rewind(0);
        if (top <= 0 && bottom >= height) {
            for (unsigned command = source.vertex(&x, &y); !agg::is_stop(command); command = source.vertex(&x, &y))
                rasterizer.AddVertex(x, y, command);
            return;
        }
        BandOutline band(rasterizer, top, bottom);
        for (unsigned command = source.vertex(&x, &y); !agg::is_stop(command); command = source.vertex(&x, &y))
            band.Add(x, y, command);
        band.Finish();
    }

    // Open paths are cut to the bitmap (with a margin for the pen) before they are stroked: a
    // connector or relation line of a large map may run for many screens. Dashes are laid along
    // the whole path first, so they stay where they are on the map however it is scrolled or cut
    // into bands.
    template <class Source> void StrokeOpen(Source& source, double width, const agg::rgba8& colour, bool dashed)
    {
        if (!attached)
            return;
        const double margin = width + 8;
        if (dashed) {
            agg::conv_dash<Source> dash(source);
            dash.add_dash(6, 3);
            agg::conv_clip_polyline<agg::conv_dash<Source>> clipped(dash);
            clipped.clip_box(-margin, -margin, this->width + margin, this->height + margin);
            Stroke(clipped, width, colour, false);
            return;
        }
        agg::conv_clip_polyline<Source> clipped(source);
        clipped.clip_box(-margin, -margin, this->width + margin, this->height + margin);
        Stroke(clipped, width, colour, false);
    }

    template <class Source> void Stroke(Source& source, double width, const agg::rgba8& colour, bool dashed)
    {
        if (!attached)
            return;
        rasterizer.Reset();
        if (dashed) {
            agg::conv_dash<Source> dash(source);
            dash.add_dash(6, 3);
            agg::conv_stroke<agg::conv_dash<Source>> stroke(dash);
            stroke.width(width);
            AddPath(stroke);
        } else {
            agg::conv_stroke<Source> stroke(source);
            stroke.width(width);
            AddPath(stroke);
        }
        Render(colour);
    }

    // The outlines of the shapes a batch keeps, as their drawing calls build them: undashed curves
    // and straight lines are cut to the bitmap (with a margin for the pen) and stroked through
    // pipelines kept from one shape to the next, so that their vertex stores keep their room.
    void CurveOutline(const CurvePoints& p, double width, KeptOutline& into)
    {
        keptPath.remove_all();
        AddCurve(keptPath, p);
        StrokedOutline(keptCurveStroke, keptCurveClip, width, into);
    }

    void LineOutline(double x1, double y1, double x2, double y2, double width, KeptOutline& into)
    {
        keptPath.remove_all();
        keptPath.move_to(Near(x1), Near(y1));
        keptPath.line_to(Near(x2), Near(y2));
        StrokedOutline(keptLineStroke, keptLineClip, width, into);
    }

    template <class StrokeType, class ClipType>
    void StrokedOutline(StrokeType& stroke, ClipType& clip, double width, KeptOutline& into)
    {
        const double margin = width + 8;
        clip.clip_box(-margin, -margin, this->width + margin, this->height + margin);
        stroke.width(width);
        into.Take(stroke);
    }

    // A filled band along the curve, widest at P0 and tapering to a point at P3.
    static void TaperedOutline(const CurvePoints& p, KeptOutline& into)
    {
        const double d = BandThickness(p);
        agg::path_storage path;
        AddCurve(path, p);
        path.curve4(Near(p.x2), Near(p.y2), Near(p.x1), Near(p.y1 + d), Near(p.x0), Near(p.y0));
        path.close_polygon();
        agg::conv_curve<agg::path_storage> curve(path);
        into.Take(curve);
    }

    static void RoundRectOutline(double x1, double y1, double x2, double y2, double radius, double width,
                                 KeptOutline& into)
    {
        agg::rounded_rect shape(Near(x1), Near(y1), Near(x2), Near(y2), radius);
        shape.normalize_radius();
        agg::conv_stroke<agg::rounded_rect> stroke(shape);
        stroke.width(width);
        into.Take(stroke);
    }

    // Fills a kept outline in the rows [top, bottom).
    void PaintOutline(const KeptOutline& shape, const agg::rgba8& colour, int top, int bottom)
    {
        top = std::max(top, shape.FirstRow(height));
        bottom = std::min(bottom, shape.EndRow(height));
        if (!attached || shape.Empty() || top >= bottom)
            return;
        rasterizer.Reset();
        KeptOutline::Reader source(shape);
        AddPath(source, top, bottom);
        if (vectorDc)
            EmitFigures(colour);
        else
            rasterizer.Render(pixels, colour, top, bottom);
    }

    // Paints the kept shapes on up to `threads` threads (see BatchPlan).
    void ShareOut(int threads);

    // The outline a kept shape's drawing call fills.
    void OutlineOf(const KeptShape& shape, KeptOutline& into)
    {
        const CurvePoints& p = shape.p;
        switch (shape.kind) {
        case KeptShape::Kind::Line: LineOutline(p.x0, p.y0, p.x1, p.y1, shape.width, into); break;
        case KeptShape::Kind::Curve: CurveOutline(p, shape.width, into); break;
        case KeptShape::Kind::TaperedCurve: TaperedOutline(p, into); break;
        case KeptShape::Kind::RoundRect: RoundRectOutline(p.x0, p.y0, p.x1, p.y1, shape.radius, shape.width, into); break;
        }
    }

    void PaintOutline(const KeptOutline& shape, const agg::rgba8& colour)
    {
        PaintOutline(shape, colour, bandTop, bandBottom);
    }

    void StrokePath(agg::path_storage& path, double width, const agg::rgba8& colour, bool dashed)
    {
        agg::conv_curve<agg::path_storage> curve(path);
        StrokeOpen(curve, width, colour, dashed);
    }

    void BlendGlyph(const gdi::Glyph& g, int penX, int penY, const agg::rgba8& colour)
    {
        if (vectorDc) {
            // A turned glyph on paper: its coverage as a picture in the colour.
            std::vector<uint32_t> picture(g.coverage.size());
            const uint32_t rgb = (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
            for (size_t i = 0; i < picture.size(); ++i)
                picture[i] = (uint32_t{static_cast<agg::int8u>(g.coverage[i] * colour.a / 255)} << 24) | rgb;
            gdi::DrawImageF(vectorDc, penX + g.left, penY - g.top, g.width, g.height, picture.data(), g.width, g.height);
            return;
        }
        const int w = static_cast<int>(pixels.width()), h = static_cast<int>(pixels.height());
        for (int j = 0; j < g.height; ++j) {
            const int y = penY - g.top + j;
            if (y < 0 || y >= h)
                continue;
            for (int i = 0; i < g.width; ++i) {
                const int x = penX + g.left + i;
                const agg::int8u cover = g.coverage[static_cast<size_t>(j * g.width + i)];
                if (x < 0 || x >= w || cover == 0)
                    continue;
                pixels.blend_pixel(x, y, colour, cover);
            }
        }
    }
};

CAggWrapper::CAggWrapper() : m_impl(std::make_unique<Impl>()) {}

CAggWrapper::~CAggWrapper() = default;

void CAggWrapper::Attach(void* pixels, int width, int height, int strideBytes)
{
    PaintKept();
    if (!pixels || width <= 0 || height <= 0) {
        Detach();
        return;
    }
    m_impl->buffer.attach(static_cast<agg::int8u*>(pixels), static_cast<unsigned>(width), static_cast<unsigned>(height),
                          strideBytes ? strideBytes : width * 4);
    m_impl->pixels.attach(m_impl->buffer);
    m_impl->rasterizer.ClipBox(0, 0, width, height);
    m_impl->attached = true;
    m_impl->raw = pixels;
    m_impl->width = width;
    m_impl->height = height;
    m_impl->stride = strideBytes;
}

void CAggWrapper::AttachVector(HDC dc, int width, int height)
{
    Detach();
    if (!dc || width <= 0 || height <= 0)
        return;
    m_impl->vectorDc = dc;
    m_impl->rasterizer.ClipBox(0, 0, width, height);
    m_impl->attached = true;
    m_impl->width = width;
    m_impl->height = height;
}

void CAggWrapper::Detach()
{
    PaintKept();
    m_impl->vectorDc = nullptr;
    m_impl->figures.clear();
    m_impl->attached = false;
    m_impl->raw = nullptr;
    m_impl->width = m_impl->height = m_impl->stride = 0;
    m_impl->buffer.attach(nullptr, 0, 0, 0);
}

bool CAggWrapper::IsAttached() const
{
    return m_impl->attached;
}

// ---- batches ------------------------------------------------------------------------------------

namespace {

std::atomic<int> g_batchThreads{0};
std::atomic<bool> g_keepClosedBatches{true};
// A batch is shared out only when it is worth the threads: bands of some height, and about this
// many rows of shapes in all (a shape counts the rows of the view it may reach).
constexpr int kLeastBandRows = 64;
constexpr long long kSharedRows = 8192;
// A map shows two fans at most (one on either side), and each band a fan is cut into costs the
// rasteriser every edge crossing it whole, so a third thread adds more work than it saves
// (measured on a 100,000-node map: three threads cost a third more CPU for no lower p95).
constexpr int kMostBatchThreads = 2;

int UsableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

// Threads kept for painting the jobs of shared batches, one batch at a time: the calling thread
// and the kept ones each take the next job no thread has taken until none is left, so a thread
// that wakes late (on a busy machine) takes only what is left then. A second caller while a batch
// is painted paints all its jobs itself.
class BandThreads {
public:
    // Paints job `job` with the painter numbered `slot`: 0 for the calling thread, from 1 on for
    // the kept threads (each slot is used by one thread at a time).
    using Work = std::function<void(size_t job, size_t slot)>;

    ~BandThreads()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // Paints the jobs [0, jobs), largest first, on the calling thread and up to `helpers` kept
    // threads; returns when all are painted.
    void Run(size_t jobs, size_t helpers, const Work& paint)
    {
        std::unique_lock job(m_job, std::try_to_lock);
        if (!job.owns_lock() || !Grow(helpers)) {
            for (size_t i = 0; i < jobs; ++i)
                paint(i, 0);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_paint = &paint;
            m_jobs = jobs;
            m_helpers = helpers;
            m_next = 0;
            m_done = 0;
            ++m_generation;
        }
        m_wake.notify_all();
        TakeJobs(0);
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return m_done == m_jobs; });
        m_paint = nullptr;
    }

private:
    // Starts threads until there are `count`; false when none could be had.
    bool Grow(size_t count)
    {
        while (m_threads.size() < count) {
            try {
                const size_t slot = m_threads.size() + 1;
                m_threads.emplace_back([this, slot] { Serve(slot); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !m_threads.empty();
    }

    void Serve(size_t slot)
    {
        unsigned long long seen = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
                if (m_stopping)
                    return;
                seen = m_generation;
            }
            TakeJobs(slot);
        }
    }

    void TakeJobs(size_t slot)
    {
        for (;;) {
            size_t next = 0;
            const Work* paint = nullptr;
            {
                std::lock_guard lock(m_mutex);
                // A thread that woke for an earlier batch may find a later one that has no painter
                // ready for its slot.
                if (!m_paint || m_next >= m_jobs || slot > m_helpers)
                    return;
                next = m_next++;
                paint = m_paint;
            }
            (*paint)(next, slot);
            std::lock_guard lock(m_mutex);
            if (++m_done == m_jobs)
                m_finished.notify_all();
        }
    }

    std::mutex m_job;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::vector<std::thread> m_threads;
    const Work* m_paint = nullptr;
    size_t m_jobs = 0;
    size_t m_helpers = 0;
    size_t m_next = 0;
    size_t m_done = 0;
    unsigned long long m_generation = 0;
    bool m_stopping = false;
};

BandThreads& SharedBandThreads()
{
    static BandThreads threads;
    return threads;
}

} // namespace

void CAggWrapper::Impl::ShareOut(int threads)
{
    std::vector<BatchPlan::Piece> pieces;
    pieces.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const KeptOutline& shape = outlines[i];
        pieces.push_back(
            {i, shape.FirstColumn(width), shape.LastColumn(width), shape.FirstRow(height), shape.EndRow(height)});
    }
    plan.Make(std::move(pieces), threads, height, kLeastBandRows);
    auto paint = [&](Impl& painter, const BatchPlan::Job& job) {
        for (size_t i : job.shapes)
            painter.PaintOutline(outlines[i], kept[i].PaintColour(), job.top, job.bottom);
    };
    const std::vector<BatchPlan::Job>& jobs = plan.Jobs();
    const size_t helpers = std::min(jobs.size(), static_cast<size_t>(threads)) - 1;
    if (jobs.size() <= 1 || helpers == 0) {
        for (const BatchPlan::Job& job : jobs)
            paint(*this, job);
        return;
    }
    // Slot 0 is this thread, painting with this wrapper.
    while (bandPainters.size() < helpers)
        bandPainters.push_back(std::make_unique<CAggWrapper>());
    for (size_t i = 0; i < helpers; ++i)
        bandPainters[i]->Attach(raw, width, height, stride);
    SharedBandThreads().Run(jobs.size(), helpers, [&](size_t job, size_t slot) {
        paint(slot == 0 ? *this : *bandPainters[slot - 1]->m_impl, jobs[job]);
    });
}

void CAggWrapper::SetBatchThreads(int threads)
{
    g_batchThreads.store(std::max(0, threads));
}

int CAggWrapper::BatchThreads()
{
    const int chosen = g_batchThreads.load();
    if (chosen > 0)
        return chosen;
    static const int usable = UsableCpus();
    return std::min(usable, kMostBatchThreads);
}

void CAggWrapper::BeginBatch()
{
    m_impl->batching = true;
    m_impl->regions.push_back(Impl::Region{});
}

void CAggWrapper::EndBatch()
{
    PaintKept();
    m_impl->batching = false;
}

void CAggWrapper::CloseBatch()
{
    if (!g_keepClosedBatches.load())
        PaintKept();
    m_impl->batching = false;
}

void CAggWrapper::SetKeepClosedBatches(bool keep)
{
    g_keepClosedBatches.store(keep);
}

void CAggWrapper::Flush()
{
    PaintKept();
}

void CAggWrapper::PaintKeptWithin(const RECT& box)
{
    PaintKeptOver(box.left, box.top, box.right, box.bottom);
}

void CAggWrapper::PaintKeptOver(double left, double top, double right, double bottom)
{
    Impl& m = *m_impl;
    if (m.kept.empty())
        return;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
        PaintKept();
        return;
    }
    // Whole pixels, two more on every side.
    const double x1 = std::floor(std::min(left, right)) - 2, x2 = std::ceil(std::max(left, right)) + 2;
    const double y1 = std::floor(std::min(top, bottom)) - 2, y2 = std::ceil(std::max(top, bottom)) + 2;
    for (const Impl::Region& region : m.regions)
        if (region.Meets(x1, y1, x2, y2)) {
            PaintKept();
            return;
        }
}

void CAggWrapper::PaintKeptUnder(const KeptOutline& shape)
{
    PaintKeptOver(shape.Left(), shape.Top(), shape.Right(), shape.Bottom());
}

// The curve (or polyline) stays within the box of its four points; a stroke's miter joins reach
// out at most four half widths from it.
void CAggWrapper::PaintKeptOverCurve(const CurvePoints& p, double width)
{
    const double pen = 2 * std::fabs(width);
    PaintKeptOver(std::min({p.x0, p.x1, p.x2, p.x3}) - pen, CurveTop(p) - pen, std::max({p.x0, p.x1, p.x2, p.x3}) + pen,
                  CurveBottom(p) + pen);
}

bool CAggWrapper::Keep(const KeptShape& shape)
{
    Impl& m = *m_impl;
    // A vector page takes each shape as it comes, in the order drawn.
    if (!m.batching || m.vectorDc)
        return false;
    // Unattached, nothing is drawn; a shape wholly above or below the bitmap (an underline or
    // outline of a child out of view, kept with the connectors that reach into it) is not even
    // built.
    if (!m.attached || !shape.Reaches(0, m.height))
        return true;
    const size_t index = m.kept.size();
    if (m.outlines.size() <= index)
        m.outlines.resize(index + 1);
    KeptOutline& outline = m.outlines[index];
    m.OutlineOf(shape, outline);
    if (!outline.Meets(m.width, m.height))
        return true;
    // The rows of the view the shape may reach, for the work the batch is judged by.
    m.keptRows += outline.EndRow(m.height) - outline.FirstRow(m.height) + 1;
    if (m.regions.empty())
        m.regions.push_back(Impl::Region{});
    m.regions.back().Add(outline);
    m.kept.push_back(shape);
    return true;
}

void CAggWrapper::KeepOrPaint(const KeptShape& shape)
{
    if (Keep(shape) || !m_impl->attached)
        return;
    m_impl->OutlineOf(shape, m_impl->outline);
    PaintKeptUnder(m_impl->outline);
    m_impl->PaintOutline(m_impl->outline, shape.PaintColour());
}

void CAggWrapper::PaintKept()
{
    Impl& m = *m_impl;
    m.regions.clear();
    if (m.batching)
        m.regions.push_back(Impl::Region{});
    if (m.kept.empty())
        return;
    const int threads = m.keptRows >= kSharedRows ? std::min(BatchThreads(), m.height / kLeastBandRows) : 1;
    if (threads <= 1) {
        for (size_t i = 0; i < m.kept.size(); ++i)
            m.PaintOutline(m.outlines[i], m.kept[i].PaintColour());
    } else {
        m.ShareOut(threads);
    }
    // The room of the list and of the outlines is kept for the next batch.
    m.kept.clear();
    m.keptRows = 0;
}

void CAggWrapper::DrawLine(double x1, double y1, double x2, double y2, double width, int r, int g, int b, double opacity)
{
    KeptShape line(KeptShape::Kind::Line, CurvePoints{x1, y1, x2, y2}, width, r, g, b, opacity);
    line.ReachRows(std::min(y1, y2), std::max(y1, y2), width);
    KeepOrPaint(line);
}

void CAggWrapper::DrawDashedLine(double x1, double y1, double x2, double y2, double width, int r, int g, int b)
{
    PaintKeptOver(x1 - 2 * width, y1 - 2 * width, x2 + 2 * width, y2 + 2 * width);
    agg::path_storage path;
    path.move_to(Near(x1), Near(y1));
    path.line_to(Near(x2), Near(y2));
    m_impl->StrokeOpen(path, width, Colour(r, g, b, 1.0, 256), true);
}

void CAggWrapper::DrawPolyline(const CurvePoints& p, double width, int r, int g, int b)
{
    PaintKeptOverCurve(p, width);
    agg::path_storage path;
    AddPolyline(path, p);
    m_impl->StrokeOpen(path, width, Colour(r, g, b, 1.0, 256), false);
}

void CAggWrapper::DrawDashedPolyline(const CurvePoints& p, double width, int r, int g, int b)
{
    PaintKeptOverCurve(p, width);
    agg::path_storage path;
    AddPolyline(path, p);
    m_impl->StrokeOpen(path, width, Colour(r, g, b, 1.0, 256), true);
}

void CAggWrapper::DrawCurve(const CurvePoints& p, double width, int r, int g, int b, double opacity)
{
    KeptShape curve(KeptShape::Kind::Curve, p, width, r, g, b, opacity);
    curve.ReachRows(CurveTop(p), CurveBottom(p), width);
    KeepOrPaint(curve);
}

void CAggWrapper::DrawDashedBezier(const CurvePoints& p, double width, int r, int g, int b, double opacity)
{
    PaintKeptOverCurve(p, width);
    agg::path_storage path;
    AddCurve(path, p);
    m_impl->StrokePath(path, width, Colour(r, g, b, opacity, 256), true);
}

void CAggWrapper::DrawTaperedCurve(const CurvePoints& p, double width, int r, int g, int b, double opacity)
{
    KeptShape band(KeptShape::Kind::TaperedCurve, p, width, r, g, b, opacity);
    band.ReachRows(CurveTop(p), CurveBottom(p), BandThickness(p));
    KeepOrPaint(band);
}

void CAggWrapper::DrawRoundRect(double x1, double y1, double x2, double y2, double radius, double width, int r, int g,
                                int b)
{
    KeptShape frame(KeptShape::Kind::RoundRect, CurvePoints{x1, y1, x2, y2}, width, r, g, b, 1.0);
    frame.radius = radius;
    frame.ReachRows(std::min(y1, y2), std::max(y1, y2), width);
    KeepOrPaint(frame);
}

void CAggWrapper::DrawDashedRoundRect(double x1, double y1, double x2, double y2, double radius, double width, int r,
                                      int g, int b, double opacity)
{
    PaintKeptOver(x1 - 2 * width, y1 - 2 * width, x2 + 2 * width, y2 + 2 * width);
    agg::rounded_rect shape(Near(x1), Near(y1), Near(x2), Near(y2), radius);
    shape.normalize_radius();
    m_impl->Stroke(shape, width, Colour(r, g, b, opacity, 255), true);
}

void CAggWrapper::FillRoundRect(double x1, double y1, double x2, double y2, double radius, int r, int g, int b,
                                double opacity)
{
    PaintKeptOver(x1, y1, x2, y2);
    agg::rounded_rect shape(Near(x1), Near(y1), Near(x2), Near(y2), radius);
    shape.normalize_radius();
    m_impl->Fill(shape, Colour(r, g, b, opacity, 256));
}

void CAggWrapper::DrawEllipse(double cx, double cy, double rx, double ry, double, double width, int r, int g, int b,
                              double opacity)
{
    PaintKeptOver(cx - std::fabs(rx) - 2 * width, cy - std::fabs(ry) - 2 * width, cx + std::fabs(rx) + 2 * width,
                  cy + std::fabs(ry) + 2 * width);
    agg::ellipse shape(Near(cx), Near(cy), std::min(std::fabs(rx), kFar), std::min(std::fabs(ry), kFar));
    m_impl->Stroke(shape, width, Colour(r, g, b, opacity, 256), false);
}

void CAggWrapper::FillEllipse(double cx, double cy, double rx, double ry, double, int r, int g, int b, double opacity)
{
    PaintKeptOver(cx - std::fabs(rx), cy - std::fabs(ry), cx + std::fabs(rx), cy + std::fabs(ry));
    agg::ellipse shape(Near(cx), Near(cy), std::min(std::fabs(rx), kFar), std::min(std::fabs(ry), kFar));
    m_impl->Fill(shape, Colour(r, g, b, opacity, 256));
}

void CAggWrapper::FillBubble(double x1, double y1, double x2, double y2, double corner, double pointerX, int r, int g,
                             int b)
{
    // The pointer reaches 5 pixels below the box.
    PaintKeptOver(x1, y1, x2, y2 + 5);
    x1 = Near(x1), y1 = Near(y1), x2 = Near(x2), y2 = Near(y2);
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    const double c = std::clamp(corner, 0.0, std::min(x2 - x1, y2 - y1) / 2);
    constexpr double kPointer = 5;
    const double px = std::clamp(pointerX, x1 + c + kPointer, std::max(x1 + c + kPointer, x2 - c - kPointer));
    agg::path_storage path;
    path.move_to(x1 + c, y1);
    path.line_to(x2 - c, y1);
    path.curve4(x2, y1, x2, y1, x2, y1 + c);
    path.line_to(x2, y2 - c);
    path.curve4(x2, y2, x2, y2, x2 - c, y2);
    path.line_to(px + kPointer, y2);
    path.line_to(px, y2 + kPointer);
    path.line_to(px - kPointer, y2);
    path.line_to(x1 + c, y2);
    path.curve4(x1, y2, x1, y2, x1, y2 - c);
    path.line_to(x1, y1 + c);
    path.curve4(x1, y1, x1, y1, x1 + c, y1);
    path.close_polygon();
    agg::conv_curve<agg::path_storage> curve(path);
    m_impl->Fill(curve, Colour(r, g, b, 0.5, 256));
}

void CAggWrapper::DrawText(const CurvePoints& p, double, int r, int g, int b, double opacity, const CString& text,
                           const CString& style, const CString& face, int pointTenths)
{
    PaintKept();
    if (!m_impl->attached || text.IsEmpty())
        return;
    // The curve as a polyline with the running length at each vertex.
    agg::curve4 curve(Near(p.x0), Near(p.y0), Near(p.x1), Near(p.y1), Near(p.x2), Near(p.y2), Near(p.x3), Near(p.y3));
    std::vector<double> xs, ys, lengths;
    double x = 0, y = 0;
    for (unsigned cmd = curve.vertex(&x, &y); !agg::is_stop(cmd); cmd = curve.vertex(&x, &y)) {
        lengths.push_back(xs.empty() ? 0.0 : lengths.back() + std::hypot(x - xs.back(), y - ys.back()));
        xs.push_back(x);
        ys.push_back(y);
    }
    if (xs.size() < 2 || lengths.back() <= 0)
        return;

    LOGFONT lf{};
    // Tenths of a point at 96 pixels per inch; without a size, the default 11 points.
    const int tenths = pointTenths > 0 ? pointTenths : 110 * DefaultSize / 100;
    lf.lfHeight = -std::max(1, tenths * 96 / 720);
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, face.GetString(), LF_FACESIZE - 1);
    auto font = gdi::FontFor(lf);
    if (!font)
        return;

    const std::vector<gdi::TextChar> chars = gdi::DecodeGbk(std::string_view(text.GetString(), text.GetLength()));
    const LineStyles styles = DecodeLineStyleCodes(style);
    struct Placed {
        char32_t ch;
        double advance;
        COLORREF colour;
    };
    std::vector<Placed> placed;
    double total = 0;
    int column = 0, line = 0;
    const COLORREF fallback = RGB(std::min(r, 255), std::min(g, 255), std::min(b, 255));
    for (const gdi::TextChar& c : chars) {
        if (static_cast<int>(placed.size()) >= kMaxCurveChars)
            break;
        if (c.ch == U'\n') {
            ++line;
            column = 0;
            continue;
        }
        // Spaced by the advance of the glyph that is drawn (the turned outline), which can differ
        // from that of the upright glyph drawn from a bitmap strike.
        double advance = 0, rise = 0;
        font->RotatedGlyph(c.ch, 0.0, advance, rise);
        placed.push_back({c.ch, advance, StyleColorAt(styles, line, column, fallback)});
        total += advance;
        column += c.bytes;
    }
    // Centred along the path when it fits, else from its start; glyphs past its end are dropped.
    double at = std::max(0.0, (lengths.back() - total) / 2);
    const double lift = 3;  // the baseline sits a little above the line so the text does not cross it
    size_t seg = 1;
    for (const Placed& c : placed) {
        const double mid = at + c.advance / 2.0;
        if (mid > lengths.back())
            break;
        while (seg + 1 < lengths.size() && lengths[seg] < mid)
            ++seg;
        const double dx = xs[seg] - xs[seg - 1], dy = ys[seg] - ys[seg - 1];
        const double len = std::max(1e-9, lengths[seg] - lengths[seg - 1]);
        const double t = std::clamp((mid - lengths[seg - 1]) / len, 0.0, 1.0);
        const double angle = std::atan2(dy, dx);
        const double cx = xs[seg - 1] + dx * t, cy = ys[seg - 1] + dy * t;
        // Pen position: half an advance back along the tangent, lifted along the normal.
        const double penX = cx - std::cos(angle) * c.advance / 2.0 + std::sin(angle) * lift;
        const double penY = cy - std::sin(angle) * c.advance / 2.0 - std::cos(angle) * lift;
        double ax = 0, ay = 0;
        const gdi::Glyph glyph = font->RotatedGlyph(c.ch, -angle, ax, ay);
        const agg::rgba8 colour =
            Colour(Channel(GetRValue(c.colour)), Channel(GetGValue(c.colour)), Channel(GetBValue(c.colour)), opacity, 256);
        m_impl->BlendGlyph(glyph, static_cast<int>(std::lround(penX)), static_cast<int>(std::lround(penY)), colour);
        at += c.advance;
    }
}

void CAggWrapper::DrawDashedRoundRectColor(double x1, double y1, double x2, double y2, double radius, double width,
                                           COLORREF color, double opacity)
{
    DrawDashedRoundRect(x1, y1, x2, y2, radius, width, Channel(GetRValue(color)), Channel(GetGValue(color)),
                        Channel(GetBValue(color)), opacity);
}

void CAggWrapper::FillRoundRectColor(double x1, double y1, double x2, double y2, double radius, COLORREF color,
                                     double opacity)
{
    FillRoundRect(x1, y1, x2, y2, radius, Channel(GetRValue(color)), Channel(GetGValue(color)),
                  Channel(GetBValue(color)), opacity);
}

void CAggWrapper::FillBubbleColor(double x1, double y1, double x2, double y2, double corner, double pointerX,
                                  COLORREF color)
{
    FillBubble(x1, y1, x2, y2, corner, pointerX, Channel(GetRValue(color)), Channel(GetGValue(color)),
               Channel(GetBValue(color)));
}

COLORREF Rgb555ToColor(WORD color)
{
    auto expand = [](int v) { return v == 0 ? 0 : v == 31 ? 255 : 8 * (v + 1); };
    return RGB(expand(color & 0x1F), expand((color >> 5) & 0x1F), expand((color >> 10) & 0x1F));
}
