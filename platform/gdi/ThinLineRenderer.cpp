#include "platform/gdi/ThinLineRenderer.h"

#include <agg_clip_liang_barsky.h>
#include <agg_ellipse_bresenham.h>
#include <agg_math.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace gdi {

namespace {

constexpr int kShift = agg::line_subpixel_shift;
constexpr int kScale = agg::line_subpixel_scale;
constexpr int kMask = agg::line_subpixel_mask;
// The most pixels on either side of a line that the coverage table reaches.
constexpr int kMaxHalfWidth = 64;
// How many steps ahead along a line its pixels are fetched.
constexpr int kAhead = 6;

// Which ends of a segment a join cuts: the stroke's neighbouring segment owns the pixels beyond
// the bisectrix of the angle there. An open end stops where the pixels' coverage runs out.
enum : int { kOpen = 0, kStartJoin = 1, kEndJoin = 2, kBothJoins = 3 };

// The distances of a pixel centre to the line and to the bisectrices of its joined ends, as
// AGG's interpolators (one for each combination of joined ends) start them; the walker below
// takes their first values and increments and steps them itself.
template <int Ends>
struct Distances;
template <>
struct Distances<kOpen> {
    using Type = agg::distance_interpolator1;
    static Type Make(const agg::line_parameters& lp, int, int, int, int, int x, int y)
    {
        return Type(lp.x1, lp.y1, lp.x2, lp.y2, x, y);
    }
};
template <>
struct Distances<kStartJoin> {
    using Type = agg::distance_interpolator2;
    static Type Make(const agg::line_parameters& lp, int sx, int sy, int, int, int x, int y)
    {
        return Type(lp.x1, lp.y1, lp.x2, lp.y2, sx, sy, x, y);
    }
};
template <>
struct Distances<kEndJoin> {
    using Type = agg::distance_interpolator2;
    static Type Make(const agg::line_parameters& lp, int, int, int ex, int ey, int x, int y)
    {
        return Type(lp.x1, lp.y1, lp.x2, lp.y2, ex, ey, x, y, 0);
    }
};
template <>
struct Distances<kBothJoins> {
    using Type = agg::distance_interpolator3;
    static Type Make(const agg::line_parameters& lp, int sx, int sy, int ex, int ey, int x, int y)
    {
        return Type(lp.x1, lp.y1, lp.x2, lp.y2, sx, sy, ex, ey, x, y);
    }
};

// The minor coordinate of a segment's pixels, in subpixels, stepped one pixel along the major
// axis at a time: AGG's interpolator (made by AGG, so that it starts from the same numbers),
// stepped without branches. Whether a step carries into the next subpixel changes from step to
// step with the slope, which a branch predictor cannot follow.
struct MinorSteps {
    int mod, rem, lft, cnt, y;

    MinorSteps(const agg::dda2_line_interpolator& start, int count)
        : mod(start.mod()), rem(start.rem()), lft(start.lft()), cnt(count <= 0 ? 1 : count), y(start.y())
    {
    }
    void Next()
    {
        mod += rem;
        y += lft;
        const int carry = mod > 0;
        mod -= cnt & -carry;
        y += carry;
    }
    void Back()
    {
        const int borrow = mod <= rem;
        mod += cnt & -borrow;
        y -= borrow;
        mod -= rem;
        y -= lft;
    }
    void AdjustForward() { mod -= cnt; }
};

// One of the distances AGG's interpolators keep for a pixel centre (to the line, or to the
// bisectrix at a joined end), with how it changes for a step along the major axis (`along`,
// forwards) and for the minor coordinate moving one pixel up (`minor`), which is also how it
// changes from one pixel to the next across the line.
struct Distance {
    int value = 0;
    int along = 0;
    int minor = 0;

    // From the interpolators' increments for one pixel in x (dy) and in y (dx).
    Distance(int v, int dx, int dy, const agg::line_parameters& lp) : value(v)
    {
        if (lp.vertical) {
            along = lp.inc > 0 ? -dx : dx;
            minor = dy;
        } else {
            along = lp.inc > 0 ? dy : -dy;
            minor = -dx;
        }
    }
    Distance() = default;
    // `moved` is how the minor coordinate went: -1, 0 or 1.
    void Forward(int moved) { value += along + moved * minor; }
    void Backward(int moved) { value += moved * minor - along; }
};

// Walks one segment a pixel at a time along its longer axis. At each step it finds the pixel
// centre's distance to the line, then blends the run of pixels across the line (a column for a
// mostly horizontal segment, a row for a mostly vertical one) whose distance the line's profile
// covers and which lie on this segment's side of each joined end. With `Clip`, each pixel is
// tested against the renderer's pixel box; without, the segment lies wholly inside it.
template <int Ends, bool Clip>
class SegmentWalker {
public:
    SegmentWalker(ThinLineRenderer& ren, const agg::line_parameters& lp, int sx, int sy, int ex, int ey)
        : m_ren(ren), m_lp(lp),
          m_minor(agg::dda2_line_interpolator(lp.vertical ? agg::line_dbl_hr(lp.x2 - lp.x1)
                                                          : agg::line_dbl_hr(lp.y2 - lp.y1),
                                              lp.vertical ? std::abs(lp.y2 - lp.y1) : std::abs(lp.x2 - lp.x1) + 1),
                  lp.vertical ? std::abs(lp.y2 - lp.y1) : std::abs(lp.x2 - lp.x1) + 1),
          m_len(lp.vertical == (lp.inc > 0) ? -lp.len : lp.len),
          m_major(lp.vertical ? lp.y1 >> kShift : lp.x1 >> kShift),
          m_minor0(lp.vertical ? lp.x1 : lp.y1), m_pixelMinor(m_minor0 >> kShift),
          m_count(lp.vertical ? std::abs((lp.y2 >> kShift) - (lp.y1 >> kShift))
                              : std::abs((lp.x2 >> kShift) - (lp.x1 >> kShift))),
          m_width(ren.subpixel_width()), m_maxExtent((m_width + kMask) >> kShift)
    {
        const auto di = Distances<Ends>::Make(lp, sx, sy, ex, ey, lp.x1 & ~kMask, lp.y1 & ~kMask);
        m_line = Distance(di.dist(), di.dx(), di.dy(), lp);
        if constexpr ((Ends & kStartJoin) != 0)
            m_start = Distance(di.dist_start(), di.dx_start(), di.dy_start(), lp);
        if constexpr ((Ends & kEndJoin) != 0)
            m_end = Distance(di.dist_end(), di.dx_end(), di.dy_end(), lp);
        // Distances across the line of the pixels 0, 1, 2 ... away from its centre pixel, up to
        // two pixels past the line's width; a large value closes the table.
        agg::dda2_line_interpolator across(0, lp.vertical ? (lp.dy << kShift) : (lp.dx << kShift), lp.len);
        const int stop = m_width + 2 * kScale;
        int i = 0;
        for (; i < kMaxHalfWidth; ++i) {
            m_dist[i] = across.y();
            if (m_dist[i] >= stop)
                break;
            ++across;
        }
        m_dist[i] = 0x7FFF0000;
    }

    void Run()
    {
        if (m_lp.vertical)
            Walk<true>();
        else
            Walk<false>();
    }

private:
    template <bool Vertical>
    void Walk()
    {
        if constexpr ((Ends & kStartJoin) != 0)
            WalkBack();
        m_minor.AdjustForward();
        if constexpr ((Ends & kEndJoin) != 0)
            m_step -= m_maxExtent;
        if constexpr (Ends == kOpen)
            if (m_count == 0)
                return;
        while (Step<Vertical>()) {
        }
    }

    // Blends the pixel (x, y), `offset` pixels from the step's centre pixel in memory, when the
    // pixel box holds it. Inside the box a coverage of 0 is blended too: it leaves the pixel
    // as it was, and costs less than a branch that goes either way from pixel to pixel.
    void Plot(std::ptrdiff_t offset, int x, int y, unsigned cover)
    {
        if constexpr (Clip) {
            if (cover != 0 && m_ren.InBox(x, y))
                m_ren.Put(m_ren.Address(x, y), cover);
        } else {
            m_ren.Put(m_centre + offset, cover);
        }
    }

    // Moves the minor pixel coordinate to the stepper's and tells which way it went.
    int FollowMinor()
    {
        const int pixel = (m_minor0 + m_minor.y) >> kShift;
        const int moved = (pixel > m_pixelMinor) - (pixel < m_pixelMinor);
        m_pixelMinor = pixel;
        return moved;
    }

    // A segment whose start is joined begins a few pixels before its start point, where the
    // line's width first reaches past the start bisectrix: steps back until a step finds no
    // pixel on this side of it, or as far as the line's half width.
    void WalkBack()
    {
        int found = 1;
        for (;;) {
            m_minor.Back();
            m_major -= m_lp.inc;
            const int moved = FollowMinor();
            m_line.Backward(moved);
            m_start.Backward(moved);
            if constexpr ((Ends & kEndJoin) != 0)
                m_end.Backward(moved);
            int d1 = m_start.value, d2 = d1;
            const int across = m_start.minor;
            if (d1 < 0)
                ++found;
            int k = 0;
            do {
                d1 += across;
                d2 -= across;
                found += (d1 < 0) + (d2 < 0);
                ++k;
            } while (m_dist[k] <= m_width);
            // With only the start joined the step back counts even when it ends the walk; with
            // both ends joined it counts only when the walk goes on.
            if constexpr (Ends == kStartJoin) {
                --m_step;
                if (found == 0)
                    break;
                found = 0;
                if (m_step < -m_maxExtent)
                    break;
            } else {
                if (found == 0)
                    break;
                found = 0;
                if (--m_step < -m_maxExtent)
                    break;
            }
        }
    }

    // One pixel forward along the line and the run of pixels across it; false after the last.
    template <bool Vertical>
    bool Step()
    {
        m_minor.Next();
        m_major += m_lp.inc;
        const int moved = FollowMinor();
        m_line.Forward(moved);
        if constexpr ((Ends & kStartJoin) != 0)
            m_start.Forward(moved);
        if constexpr ((Ends & kEndJoin) != 0)
            m_end.Forward(moved);
        const int x = Vertical ? m_pixelMinor : m_major, y = Vertical ? m_major : m_pixelMinor;
        // The pixels a few steps on are asked for now: a thin line moves to other rows of the
        // surface all the time, and each new row would otherwise start by waiting for memory.
        const int aheadMajor = m_major + kAhead * m_lp.inc;
        const int aheadMinor = (m_minor0 + m_minor.y + kAhead * m_minor.lft) >> kShift;
        m_ren.Prefetch(Vertical ? aheadMinor : aheadMajor, Vertical ? aheadMajor : aheadMinor);
        const int centre = m_line.value / m_len;
        if constexpr (!Clip)
            m_centre = m_ren.Address(x, y);
        // From one pixel to the next across the line: along a row or along a column.
        const std::ptrdiff_t next = Vertical ? 1 : m_ren.StrideInPixels();
        const int start0 = m_start.value, end0 = m_end.value;
        const int startAcross = m_start.minor, endAcross = m_end.minor;
        // Pixels found on this segment's side of its end: a step that finds none past the end
        // bisectrix ends the segment.
        int found = 0;
        if ((Ends & kEndJoin) == 0 || end0 > 0) {
            ++found;
            if ((Ends & kStartJoin) == 0 || start0 <= 0)
                Plot(0, x, y, m_ren.Cover(centre));
        }
        int start = start0, end = end0;
        for (int k = 1;; ++k) {
            const int dist = m_dist[k] - centre;
            if (dist > m_width)
                break;
            start += startAcross;
            end += endAcross;
            if (Owns(start, end)) {
                ++found;
                Plot(k * next, Vertical ? x + k : x, Vertical ? y : y + k, m_ren.Cover(dist));
            }
        }
        start = start0;
        end = end0;
        for (int k = 1;; ++k) {
            const int dist = m_dist[k] + centre;
            if (dist > m_width)
                break;
            start -= startAcross;
            end -= endAcross;
            if (Owns(start, end)) {
                ++found;
                Plot(-k * next, Vertical ? x - k : x, Vertical ? y : y - k, m_ren.Cover(dist));
            }
        }
        if constexpr ((Ends & kEndJoin) != 0)
            return found != 0 && ++m_step < m_count;
        return ++m_step < m_count;
    }

    // Whether a pixel is on this segment's side of its joined ends.
    static bool Owns(int distStart, int distEnd)
    {
        return ((Ends & kStartJoin) == 0 || distStart <= 0) && ((Ends & kEndJoin) == 0 || distEnd > 0);
    }

    ThinLineRenderer& m_ren;
    const agg::line_parameters& m_lp;
    MinorSteps m_minor;
    Distance m_line, m_start, m_end;
    uint32_t* m_centre = nullptr;  // the step's centre pixel, when no pixel is clipped
    int m_len;
    int m_major;       // the major pixel coordinate
    int m_minor0;      // the minor coordinate of the first point, in subpixels
    int m_pixelMinor;  // the minor pixel coordinate
    int m_count;
    int m_width;
    int m_maxExtent;
    int m_step = 0;
    int m_dist[kMaxHalfWidth + 1];
};

} // namespace

ThinLineRenderer::ThinLineRenderer(agg::rendering_buffer& pixels, agg::line_profile_aa& profile)
    : m_row0(pixels.row_ptr(0)), m_stride(pixels.stride()), m_width(static_cast<int>(pixels.width())),
      m_height(static_cast<int>(pixels.height())), m_profile(&profile)
{
    PixelBox(0, 0, m_width - 1, m_height - 1);
}

void ThinLineRenderer::PixelBox(int x1, int y1, int x2, int y2)
{
    m_box = Box{std::max(x1, 0), std::max(y1, 0), std::min(x2, m_width - 1), std::min(y2, m_height - 1)};
}

void ThinLineRenderer::NoPixels()
{
    m_box = Box{0, 0, -1, -1};
}

void ThinLineRenderer::profile(agg::line_profile_aa& profile)
{
    m_profile = &profile;
}

void ThinLineRenderer::color(const color_type& c)
{
    m_color = c;
    m_spread = PixelBlender::Spread(PixelBlender::Packed(c));
    m_visible = c.a != 0;
}

void ThinLineRenderer::clip_box(double x1, double y1, double x2, double y2)
{
    m_clip = agg::rect_i(agg::line_coord_sat::conv(x1), agg::line_coord_sat::conv(y1), agg::line_coord_sat::conv(x2),
                         agg::line_coord_sat::conv(y2));
    m_clipping = true;
}

bool ThinLineRenderer::Reaches(const agg::line_parameters& lp, bool& inside) const
{
    // A segment's pixels lie within its end points' box widened by the steps taken past each end
    // (the line's half width, rounded up, and one more) plus the pixels across the line that the
    // coverage table reaches (its distances grow by at least 1/sqrt(2) pixel a pixel, and stop two
    // pixels past the width), with a few pixels to spare for rounding.
    const int width = subpixel_width();
    const int reach = ((width + kMask) >> kShift) + (((width + 2 * kScale) * 3 / 2) >> kShift) + 4;
    const int x1 = (std::min(lp.x1, lp.x2) >> kShift) - reach, x2 = (std::max(lp.x1, lp.x2) >> kShift) + reach;
    const int y1 = (std::min(lp.y1, lp.y2) >> kShift) - reach, y2 = (std::max(lp.y1, lp.y2) >> kShift) + reach;
    if (x2 < m_box.x1 || x1 > m_box.x2 || y2 < m_box.y1 || y1 > m_box.y2)
        return false;
    inside = x1 >= m_box.x1 && x2 <= m_box.x2 && y1 >= m_box.y1 && y2 <= m_box.y2;
    return true;
}

template <int Ends>
void ThinLineRenderer::Segment(agg::line_parameters& lp, int sx, int sy, int ex, int ey)
{
    if constexpr ((Ends & kStartJoin) != 0)
        agg::fix_degenerate_bisectrix_start(lp, &sx, &sy);
    if constexpr ((Ends & kEndJoin) != 0)
        agg::fix_degenerate_bisectrix_end(lp, &ex, &ey);
    bool inside = false;
    if (!Reaches(lp, inside))
        return;
    if (inside)
        SegmentWalker<Ends, false>(*this, lp, sx, sy, ex, ey).Run();
    else
        SegmentWalker<Ends, true>(*this, lp, sx, sy, ex, ey).Run();
}

// Segments longer than the interpolators' range are halved, with a join perpendicular to the
// line at the cut; each half keeps the kind of joins the whole had.
template <int Ends>
void ThinLineRenderer::Whole(agg::line_parameters& lp, int sx, int sy, int ex, int ey)
{
    if (lp.len > agg::line_max_length) {
        agg::line_parameters first, second;
        lp.divide(first, second);
        const int mx = first.x2 + (first.y2 - first.y1);
        const int my = first.y2 - (first.x2 - first.x1);
        Whole<Ends>(first, (lp.x1 + sx) >> 1, (lp.y1 + sy) >> 1, mx, my);
        Whole<Ends>(second, mx, my, (lp.x2 + ex) >> 1, (lp.y2 + ey) >> 1);
        return;
    }
    Segment<Ends>(lp, sx, sy, ex, ey);
}

// When a segment crosses the clip box, the bisectrix point of a cut end is walked towards the
// segment by halving until it lies within the clipped piece's length; for a piece shorter than
// two subpixel units (1/128 pixel) that walk can stop one unit short and never end. Such a piece
// covers no pixel, so it is dropped before the walk.
bool ThinLineRenderer::ClipsToNothing(const agg::line_parameters& lp) const
{
    int x1 = lp.x1, y1 = lp.y1, x2 = lp.x2, y2 = lp.y2;
    const unsigned flags = agg::clip_line_segment(&x1, &y1, &x2, &y2, m_clip);
    if (flags == 0 || (flags & 4) != 0)
        return false;
    return agg::uround(agg::calc_distance(x1, y1, x2, y2)) < 2;
}

namespace {

// The bisectrix point of a joined end that the clip box left in place, walked towards the end
// point until it lies within the clipped piece's length.
void PullWithin(int endX, int endY, int len, int& bx, int& by)
{
    while (std::abs(bx - endX) + std::abs(by - endY) > len) {
        bx = (endX + bx) >> 1;
        by = (endY + by) >> 1;
    }
}

} // namespace

// A segment as the outline rasteriser hands it over: cut at the clip box as AGG's renderer cuts
// it, where an end the clip cut gets a square join and an end it kept keeps its join.
template <int Ends>
void ThinLineRenderer::Line(agg::line_parameters& lp, int sx, int sy, int ex, int ey)
{
    bool inside = false;
    if (!Draws() || !Reaches(lp, inside))
        return;
    if (!m_clipping) {
        Whole<Ends>(lp, sx, sy, ex, ey);
        return;
    }
    if (Ends != kOpen && ClipsToNothing(lp))
        return;
    int x1 = lp.x1, y1 = lp.y1, x2 = lp.x2, y2 = lp.y2;
    const unsigned flags = agg::clip_line_segment(&x1, &y1, &x2, &y2, m_clip);
    if ((flags & 4) != 0)
        return;
    if (flags == 0) {
        Whole<Ends>(lp, sx, sy, ex, ey);
        return;
    }
    agg::line_parameters piece(x1, y1, x2, y2, agg::uround(agg::calc_distance(x1, y1, x2, y2)));
    if constexpr ((Ends & kStartJoin) != 0) {
        if ((flags & 1) != 0) {
            sx = x1 + (y2 - y1);
            sy = y1 - (x2 - x1);
        } else {
            PullWithin(lp.x1, lp.y1, piece.len, sx, sy);
        }
    }
    if constexpr ((Ends & kEndJoin) != 0) {
        if ((flags & 2) != 0) {
            ex = x2 + (y2 - y1);
            ey = y2 - (x2 - x1);
        } else {
            PullWithin(lp.x2, lp.y2, piece.len, ex, ey);
        }
    }
    Whole<Ends>(piece, sx, sy, ex, ey);
}

void ThinLineRenderer::line0(agg::line_parameters& lp)
{
    Line<kOpen>(lp, 0, 0, 0, 0);
}

void ThinLineRenderer::line1(agg::line_parameters& lp, int sx, int sy)
{
    Line<kStartJoin>(lp, sx, sy, 0, 0);
}

void ThinLineRenderer::line2(agg::line_parameters& lp, int ex, int ey)
{
    Line<kEndJoin>(lp, 0, 0, ex, ey);
}

void ThinLineRenderer::line3(agg::line_parameters& lp, int sx, int sy, int ex, int ey)
{
    Line<kBothJoins>(lp, sx, sy, ex, ey);
}

// The rows of a disc of the line's radius around (xc, yc) in the order AGG's renderer walks
// them, each handed to `row` as (first column, row, last column); none when the disc lies wholly
// outside the pixel box.
template <class Row>
void ThinLineRenderer::DiscRows(int xc, int yc, Row&& row)
{
    const int r = std::max(1, (subpixel_width() + kMask) >> kShift);
    const int x = xc >> kShift, y = yc >> kShift;
    if (y + r + 1 < m_box.y1 || y - r - 1 > m_box.y2 || x + r + 1 < m_box.x1 || x - r - 1 > m_box.x2)
        return;
    agg::ellipse_bresenham_interpolator ellipse(r, r);
    int dx = 0, dy = -r, dx0 = dx, dy0 = dy;
    do {
        dx += ellipse.dx();
        dy += ellipse.dy();
        if (dy != dy0) {
            row(x - dx0, y + dy0, x + dx0);
            row(x - dx0, y - dy0, x + dx0);
        }
        dx0 = dx;
        dy0 = dy;
        ++ellipse;
    } while (dy < 0);
    row(x - dx0, y + dy0, x + dx0);
}

// A round cap: half a disc of the line's radius around (xc1, yc1), on the side of the line
// through it towards (xc2, yc2) that `keep` accepts.
void ThinLineRenderer::semidot(bool (*keep)(int), int xc1, int yc1, int xc2, int yc2)
{
    if (!Draws() || (m_clipping && agg::clipping_flags(xc1, yc1, m_clip) != 0))
        return;
    DiscRows(xc1, yc1, [&](int x1, int y, int x2) { SemidotRow(keep, xc1, yc1, xc2, yc2, x1, y, x2); });
}

void ThinLineRenderer::SemidotRow(bool (*keep)(int), int xc1, int yc1, int xc2, int yc2, int x1, int y1, int x2)
{
    const int width = subpixel_width();
    agg::distance_interpolator0 side(xc1, yc1, xc2, yc2, x1 << kShift, y1 << kShift);
    int dx = (x1 << kShift) + kScale / 2 - xc1;
    const int dy = (y1 << kShift) + kScale / 2 - yc1;
    int x = x1;
    do {
        const int d = static_cast<int>(agg::fast_sqrt(static_cast<unsigned>(dx * dx + dy * dy)));
        if (keep(side.dist()) && d <= width)
            PlotClipped(x, y1, Cover(d));
        dx += kScale;
        side.inc_x();
    } while (++x <= x2);
}

// A round join: the slice of a disc around (xc, yc) between the two segments' normals.
void ThinLineRenderer::pie(int xc, int yc, int x1, int y1, int x2, int y2)
{
    if (!Draws() || (m_clipping && agg::clipping_flags(xc, yc, m_clip) != 0))
        return;
    DiscRows(xc, yc, [&](int a, int y, int b) { PieRow(xc, yc, x1, y1, x2, y2, a, y, b); });
}

void ThinLineRenderer::PieRow(int xc, int yc, int xp1, int yp1, int xp2, int yp2, int xh1, int yh1, int xh2)
{
    const int width = subpixel_width();
    agg::distance_interpolator00 sides(xc, yc, xp1, yp1, xp2, yp2, xh1 << kShift, yh1 << kShift);
    int dx = (xh1 << kShift) + kScale / 2 - xc;
    const int dy = (yh1 << kShift) + kScale / 2 - yc;
    int x = xh1;
    do {
        const int d = static_cast<int>(agg::fast_sqrt(static_cast<unsigned>(dx * dx + dy * dy)));
        if (sides.dist1() <= 0 && sides.dist2() > 0 && d <= width)
            PlotClipped(x, yh1, Cover(d));
        dx += kScale;
        sides.inc_x();
    } while (++x <= xh2);
}

} // namespace gdi
