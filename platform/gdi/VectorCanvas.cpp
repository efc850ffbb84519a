// Vector pages of printer DCs: cairo recording surfaces, the faces their text is written in,
// and the DC-level calls that open, close and draw on them.
#include "platform/gdi/VectorCanvas.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Region.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace gdi {

namespace {

// A cairo face for a face file with the style the font adds, made once and kept: cairo opens
// the file itself, so the glyph numbers are the file's own.
cairo_font_face_t* FaceFor(const GlyphSource& source)
{
    using Key = std::tuple<std::string, int, bool, bool>;
    // One lock guards the whole cache, so two threads asking for a new face at once cannot both
    // create and store it.
    static std::mutex guard;
    // Entries are never removed, so a face returned here stays valid for every later call. The key
    // has no size: the em size is applied through the font matrix in Text, so one face serves
    // every size.
    static auto* faces = new std::map<Key, cairo_font_face_t*>;
    std::lock_guard lock(guard);
    const Key key{source.path, source.faceIndex, source.embolden, source.oblique};
    if (auto it = faces->find(key); it != faces->end())
        return it->second;
    // The pattern names the exact file and face index, so cairo loads that face rather than one
    // fontconfig would choose by family.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(source.path.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, source.faceIndex);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    unsigned synthesize = 0;
    if (source.embolden)
        synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (source.oblique)
        synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    // Bold and oblique are synthesised on the face itself, so a file without those styles still
    // prints in them.
    if (synthesize)
        cairo_ft_font_face_set_synthesize(face, synthesize);
    (*faces)[key] = face;
    return face;
}

// One character as UTF-8.
std::string Utf8(char32_t ch)
{
    // Encodes one code point in one to four bytes, for example U+00E9: 0xE9 >> 6 is 3, giving
    // 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

// Unlike FaceFor's key, this also compares em and emX, because every glyph of a run is drawn under
// one font matrix.
bool SameFace(const GlyphSource& a, const GlyphSource& b)
{
    return a.path == b.path && a.faceIndex == b.faceIndex && a.embolden == b.embolden && a.oblique == b.oblique &&
           a.em == b.em && a.emX == b.emX;
}

// The caller must check the surface's status and destroy it in every case; a failed surface is
// returned as it is. Source rows are packed at `width` pixels, while cairo's rows may be wider, so
// each row is addressed through the surface's own stride.
cairo_surface_t* ArgbImage(const uint32_t* pixels, int width, int height, bool alpha)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
        return image;
    // Flush before writing through the data pointer and mark dirty afterwards, so cairo neither
    // holds stale pending work nor keeps cached copies of the old contents.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const uint32_t* from = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = from[x];
            if (!alpha) {
                // Opaque pictures only have their alpha byte forced to 0xFF; the colour bytes need
                // no scaling.
                row[x] = p | 0xFF000000u;
                continue;
            }
            // cairo keeps colours premultiplied by their alpha.
            const uint32_t a = p >> 24;
            // Rounds to the nearest value: with c = 200 and a = 128, (25600 + 127) / 255 gives
            // 100.
            auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(image);
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// RecordedPage

RecordedPage::RecordedPage(cairo_surface_t* recording, int width, int height)
    : m_recording(recording), m_width(width), m_height(height)
{
}

RecordedPage::~RecordedPage()
{
    if (m_recording)
        cairo_surface_destroy(m_recording);
}

// The clip limits playback to the page rectangle, and save/restore leave the caller's clip and
// source as they were.
void RecordedPage::PlayOn(cairo_t* cr) const
{
    if (!m_recording)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, m_width, m_height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, m_recording, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// VectorCanvas

VectorCanvas::VectorCanvas(int width, int height) : m_width(std::max(1, width)), m_height(std::max(1, height)) {}

VectorCanvas::~VectorCanvas()
{
    // A page still open at destruction is ended and its result dropped, which releases the
    // recording.
    EndPage();
}

void VectorCanvas::BeginPage()
{
    // Any page already open is ended first and its drawing discarded.
    EndPage();
    cairo_rectangle_t extents{0, 0, static_cast<double>(m_width), static_cast<double>(m_height)};
    m_recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    m_cr = cairo_create(m_recording);
    // The new context starts with no clip, so the remembered clip must start empty too.
    m_clip.reset();
}

std::shared_ptr<RecordedPage> VectorCanvas::EndPage()
{
    if (!m_cr)
        return nullptr;
    // Pops the clip's save, so the context is balanced before it is destroyed.
    if (m_clip)
        cairo_restore(m_cr);
    m_clip.reset();
    cairo_destroy(m_cr);
    m_cr = nullptr;
    // Ownership of the recording passes to the page, and the canvas forgets it so that it is not
    // destroyed twice.
    auto page = std::make_shared<RecordedPage>(m_recording, m_width, m_height);
    m_recording = nullptr;
    return page;
}

void VectorCanvas::Clip(const Region& clip)
{
    const RECT box = clip.Bounds();
    // A single rectangle covering the whole page clips nothing, so it is kept as no clip at all.
    const bool whole = clip.IsRect() && box.left <= 0 && box.top <= 0 && box.right >= m_width && box.bottom >= m_height;
    // Nothing changes when the page already has exactly this clip, or has none and needs none.
    // Otherwise the old clip is popped before anything else, because cairo clips can only narrow.
    if (whole ? !m_clip : (m_clip && *m_clip == clip))
        return;
    // cairo_restore also restores the source, line width, dash and other state saved with the
    // clip. Every drawing call therefore sets its colour and stroke settings after calling Clip.
    if (m_clip)
        cairo_restore(m_cr);
    m_clip.reset();
    if (whole)
        return;
    cairo_save(m_cr);
    for (const RECT& r : clip.Rects())
        cairo_rectangle(m_cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(m_cr);
    m_clip = std::make_unique<Region>(clip);
}

// Only the red, green and blue bytes are used; the pixel's alpha byte is ignored, and opacity is
// held to 0..1.
void VectorCanvas::Colour(uint32_t color, double opacity)
{
    cairo_set_source_rgba(m_cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          std::clamp(opacity, 0.0, 1.0));
}

void VectorCanvas::FillRect(const Region& clip, const RECT& r, uint32_t color)
{
    // Empty rectangles, or ones outside the clip, return before Clip, so the page's clip is left
    // untouched.
    if (!m_cr || r.right <= r.left || r.bottom <= r.top || !clip.Intersects(r))
        return;
    Clip(clip);
    Colour(color);
    cairo_rectangle(m_cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(m_cr);
}

void VectorCanvas::FillRegion(const Region& clip, const Region& region, uint32_t color)
{
    if (!m_cr || region.IsEmpty())
        return;
    Clip(clip);
    Colour(color);
    for (const RECT& r : region.Rects())
        cairo_rectangle(m_cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(m_cr);
}

void VectorCanvas::Line(const Region& clip, double x0, double y0, double x1, double y1, double width, uint32_t color,
                        const std::vector<int>* dashes)
{
    if (!m_cr)
        return;
    Clip(clip);
    Colour(color);
    cairo_set_line_width(m_cr, width);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
    // An empty dash list draws a solid line.
    if (dashes && !dashes->empty()) {
        std::vector<double> lengths(dashes->begin(), dashes->end());
        cairo_set_dash(m_cr, lengths.data(), static_cast<int>(lengths.size()), 0);
    }
    cairo_move_to(m_cr, x0, y0);
    cairo_line_to(m_cr, x1, y1);
    cairo_stroke(m_cr);
    // The dash pattern stays in the context until it is cleared, so it is reset here; otherwise
    // later strokes would be dashed.
    cairo_set_dash(m_cr, nullptr, 0, 0);
}

void VectorCanvas::Stroke(const Region& clip, const PointList& points, bool closed, double width, UINT cap, UINT join,
                          uint32_t color)
{
    if (!m_cr || points.empty())
        return;
    Clip(clip);
    Colour(color);
    cairo_set_line_width(m_cr, width);
    // Any cap or join other than flat, square, miter or bevel is drawn round.
    cairo_set_line_cap(m_cr, cap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                             : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_cr, join == PS_JOIN_MITER   ? CAIRO_LINE_JOIN_MITER
                              : join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(m_cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(m_cr, points[i].x, points[i].y);
    if (closed)
        cairo_close_path(m_cr);
    cairo_stroke(m_cr);
}

void VectorCanvas::FillFigures(const Region& clip, const std::vector<PointList>& figures, uint32_t color,
                               double opacity)
{
    // A fully transparent fill records nothing.
    if (!m_cr || opacity <= 0)
        return;
    Clip(clip);
    Colour(color, opacity);
    // All figures form one path filled once, so where they overlap the area is painted only once,
    // and a figure wound the other way cuts a hole.
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    for (const PointList& figure : figures) {
        // A figure of fewer than two points encloses nothing and is skipped.
        if (figure.size() < 2)
            continue;
        cairo_move_to(m_cr, figure[0].x, figure[0].y);
        for (std::size_t i = 1; i < figure.size(); ++i)
            cairo_line_to(m_cr, figure[i].x, figure[i].y);
        cairo_close_path(m_cr);
    }
    cairo_fill(m_cr);
}

void VectorCanvas::Text(const Region& clip, const RECT* extraClip, const std::vector<PlacedGlyph>& glyphs,
                        double baseline, uint32_t color)
{
    if (!m_cr || glyphs.empty())
        return;
    Clip(clip);
    if (extraClip) {
        cairo_save(m_cr);
        cairo_rectangle(m_cr, extraClip->left, extraClip->top, extraClip->right - extraClip->left,
                        extraClip->bottom - extraClip->top);
        cairo_clip(m_cr);
    }
    Colour(color);
    // Runs of glyphs from one face go out together, each glyph with its character, so a PDF
    // reader reads the words back.
    std::size_t i = 0;
    while (i < glyphs.size()) {
        // A glyph without an outline source is drawn from its bitmap at the rounded pen position;
        // one with neither is skipped. GlyphMask passes the same clip, so Clip returns at once and
        // the extra clip's save stays on top.
        if (!glyphs[i].source) {
            if (glyphs[i].picture)
                GlyphMask(clip, *glyphs[i].picture, static_cast<int>(std::lround(glyphs[i].x)),
                          static_cast<int>(std::lround(baseline)), color);
            // Leaves the source in the text colour for the runs that follow.
            Colour(color);
            ++i;
            continue;
        }
        const GlyphSource& face = *glyphs[i].source;
        std::string utf8;
        std::vector<cairo_glyph_t> run;
        std::vector<cairo_text_cluster_t> clusters;
        // Collects consecutive glyphs of one face. Each gets a cluster of one glyph and its
        // character's UTF-8 bytes, mapping glyphs to text one to one.
        for (; i < glyphs.size() && glyphs[i].source && SameFace(*glyphs[i].source, face); ++i) {
            const std::string text = Utf8(glyphs[i].ch);
            utf8 += text;
            run.push_back(cairo_glyph_t{glyphs[i].source->glyph, glyphs[i].x, baseline});
            clusters.push_back(cairo_text_cluster_t{static_cast<int>(text.size()), 1});
        }
        cairo_set_font_face(m_cr, FaceFor(face));
        cairo_matrix_t size;
        // emX, when set, stretches glyphs horizontally apart from the em height; otherwise both
        // use em.
        cairo_matrix_init_scale(&size, face.emX > 0 ? face.emX : face.em, face.em);
        cairo_set_font_matrix(m_cr, &size);
        cairo_show_text_glyphs(m_cr, utf8.data(), static_cast<int>(utf8.size()), run.data(),
                               static_cast<int>(run.size()), clusters.data(), static_cast<int>(clusters.size()),
                               static_cast<cairo_text_cluster_flags_t>(0));
    }
    if (extraClip)
        cairo_restore(m_cr);
}

void VectorCanvas::GlyphMask(const Region& clip, const Glyph& glyph, int x, int baseline, uint32_t color)
{
    if (!m_cr || glyph.width <= 0 || glyph.height <= 0)
        return;
    // An A8 row may be wider than the glyph, so coverage is copied row by row from the packed
    // buffer.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, glyph.width, glyph.height);
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(mask);
        unsigned char* data = cairo_image_surface_get_data(mask);
        const int stride = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < glyph.height; ++y)
            std::copy_n(glyph.coverage.data() + static_cast<std::size_t>(y) * glyph.width, glyph.width,
                        data + static_cast<std::ptrdiff_t>(y) * stride);
        cairo_surface_mark_dirty(mask);
        Clip(clip);
        Colour(color);
        // The bitmap's top-left corner sits at the pen x plus the glyph's left bearing and at
        // `top` above the baseline.
        cairo_mask_surface(m_cr, mask, x + glyph.left, baseline - glyph.top);
    }
    // The mask is destroyed on both paths, including when it could not be created.
    cairo_surface_destroy(mask);
}

void VectorCanvas::Image(const Region& clip, double x, double y, double width, double height, const uint32_t* pixels,
                         int pixelWidth, int pixelHeight, bool alpha)
{
    if (!m_cr || !pixels || pixelWidth <= 0 || pixelHeight <= 0 || width == 0 || height == 0)
        return;
    cairo_surface_t* image = ArgbImage(pixels, pixelWidth, pixelHeight, alpha);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        Clip(clip);
        cairo_save(m_cr);
        cairo_translate(m_cr, x, y);
        // Maps the pixel grid onto the rectangle; a negative width or height gives a negative
        // scale, which mirrors the picture.
        cairo_scale(m_cr, width / pixelWidth, height / pixelHeight);
        cairo_set_source_surface(m_cr, image, 0, 0);
        // Padding repeats the edge pixels, so filtering at the borders does not fade the picture
        // into transparency.
        cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(m_cr, 0, 0, pixelWidth, pixelHeight);
        cairo_fill(m_cr);
        cairo_restore(m_cr);
    }
    cairo_surface_destroy(image);
}

// ---------------------------------------------------------------------------------------------
// Printer DCs with vector pages

void SetDcVectorPages(HDC hdc, int width, int height)
{
    // Replaces any canvas the DC already had.
    if (HDC__* dc = FindDc(hdc))
        dc->vector = std::make_shared<VectorCanvas>(width, height);
}

bool DcHasVectorPages(HDC hdc)
{
    HDC__* dc = FindDc(hdc);
    return dc && dc->vector;
}

void BeginDcVectorPage(HDC hdc)
{
    if (HDC__* dc = FindDc(hdc); dc && dc->vector)
        dc->vector->BeginPage();
}

std::shared_ptr<RecordedPage> EndDcVectorPage(HDC hdc)
{
    HDC__* dc = FindDc(hdc);
    return dc && dc->vector ? dc->vector->EndPage() : nullptr;
}

// Unlike DcHasVectorPages, this also needs a page to be open.
bool IsVectorPageDC(HDC hdc)
{
    HDC__* dc = FindDc(hdc);
    return dc && dc->vector && dc->vector->InPage();
}

void FillFiguresF(HDC hdc, const std::vector<PointList>& figures, COLORREF color, double opacity)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || !dc->vector || !dc->vector->InPage())
        return;
    // Works on a copy, so the caller's figures stay in logical coordinates. Each point goes
    // through the DC's transform and is then offset by its origin into surface pixels, keeping
    // fractions.
    std::vector<PointList> device = figures;
    for (PointList& figure : device)
        for (PointD& p : figure) {
            double dx = 0, dy = 0;
            dc->ToDeviceF(p.x, p.y, dx, dy);
            p = PointD{dx + dc->origin.x, dy + dc->origin.y};
        }
    dc->vector->FillFigures(dc->SurfaceClip(), device, ToPixel(color), opacity);
}

void DrawImageF(HDC hdc, double x, double y, double width, double height, const uint32_t* pixels, int pixelWidth,
                int pixelHeight)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || !dc->vector || !dc->vector->InPage())
        return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    dc->ToDeviceF(x, y, x0, y0);
    // Both corners are transformed, so a transform that flips an axis yields a negative size,
    // which Image draws mirrored.
    dc->ToDeviceF(x + width, y + height, x1, y1);
    dc->vector->Image(dc->SurfaceClip(), x0 + dc->origin.x, y0 + dc->origin.y, x1 - x0, y1 - y0, pixels, pixelWidth,
                      pixelHeight, true);
}

} // namespace gdi
