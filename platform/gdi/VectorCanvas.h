#pragma once
// Pages that keep drawing as drawing, for printers: a printer DC with vector pages records each
// drawing call of a page with cairo instead of setting pixels. Text becomes glyphs of the face
// files the screen draws from, with their characters (a PDF keeps them as searchable text with
// the fonts embedded), lines and fills become paths, pictures become images at their own
// resolution. Coordinates are the page's device pixels; a recorded page is played later onto
// the printer's or a PDF's cairo context at whatever scale that context wants.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/gdi/Raster.h"

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gdi {

class Region;
class Surface;
struct Glyph;
struct GlyphSource;

// One finished page.
class RecordedPage {
public:
    RecordedPage(cairo_surface_t* recording, int width, int height);  // takes the recording
    ~RecordedPage();
    RecordedPage(const RecordedPage&) = delete;
    RecordedPage& operator=(const RecordedPage&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Plays the page onto `cr` at its current transformation (one unit a device pixel).
    void PlayOn(cairo_t* cr) const;

private:
    cairo_surface_t* m_recording;
    int m_width;
    int m_height;
};

// A character placed on a line of text: where its outline comes from and its pen position.
struct PlacedGlyph {
    char32_t ch = 0;
    double x = 0;
    const GlyphSource* source = nullptr;  // null: drawn from `picture` instead
    const Glyph* picture = nullptr;
};

// Where a printer DC's drawing calls go while its page is open. Every call takes the clip the
// DC draws within (device pixels): the region is set on the page only when it changes.
class VectorCanvas {
public:
    VectorCanvas(int width, int height);
    ~VectorCanvas();
    VectorCanvas(const VectorCanvas&) = delete;
    VectorCanvas& operator=(const VectorCanvas&) = delete;

    void BeginPage();
    std::shared_ptr<RecordedPage> EndPage();  // null when no page is open
    bool InPage() const { return m_cr != nullptr; }

    // Colours are pixels 0xAARRGGBB (alpha ignored unless said).
    void FillRect(const Region& clip, const RECT& r, uint32_t color);
    void FillRegion(const Region& clip, const Region& region, uint32_t color);
    // A straight line between pixel centres, `width` pixels wide; `dashes` on and off lengths.
    void Line(const Region& clip, double x0, double y0, double x1, double y1, double width, uint32_t color,
              const std::vector<int>* dashes);
    // A pen along points (pixel coordinates). `cap`, `join`: the pen's end cap and join styles.
    void Stroke(const Region& clip, const PointList& points, bool closed, double width, UINT cap,
                UINT join, uint32_t color);
    // A filled outline of one or more closed figures (non-zero winding), at an opacity 0..1.
    void FillFigures(const Region& clip, const std::vector<PointList>& figures, uint32_t color,
                     double opacity);
    // A line of text on `baseline`, clipped further to `extraClip` when given.
    void Text(const Region& clip, const RECT* extraClip, const std::vector<PlacedGlyph>& glyphs, double baseline,
              uint32_t color);
    // A glyph's coverage as a mask in the colour (turned text, drawn symbols).
    void GlyphMask(const Region& clip, const Glyph& glyph, int x, int baseline, uint32_t color);
    // A picture (rows of 0xAARRGGBB, not premultiplied; `alpha` false: opaque) stretched over
    // the rectangle; negative width or height mirror it.
    void Image(const Region& clip, double x, double y, double width, double height, const uint32_t* pixels,
               int pixelWidth, int pixelHeight, bool alpha);

private:
    void Clip(const Region& clip);
    void Colour(uint32_t color, double opacity = 1.0);

    int m_width;
    int m_height;
    cairo_surface_t* m_recording = nullptr;
    cairo_t* m_cr = nullptr;
    std::unique_ptr<Region> m_clip;  // the clip set on the page, null for none
};

// ---- printer DCs with vector pages (the DC keeps its page size for the device queries)
void SetDcVectorPages(HDC hdc, int width, int height);
bool DcHasVectorPages(HDC hdc);
void BeginDcVectorPage(HDC hdc);
std::shared_ptr<RecordedPage> EndDcVectorPage(HDC hdc);

// ---- drawing that only vector pages keep as drawing (the map canvas's anti-aliased shapes)
// True while `hdc` records a vector page.
bool IsVectorPageDC(HDC hdc);
// Fills figures given in the DC's logical coordinates (fractions kept) on a vector page.
void FillFiguresF(HDC hdc, const std::vector<PointList>& figures, COLORREF color, double opacity);
// Places a picture (rows of 0xAARRGGBB, not premultiplied) over a logical rectangle.
void DrawImageF(HDC hdc, double x, double y, double width, double height, const uint32_t* pixels, int pixelWidth,
                int pixelHeight);

} // namespace gdi
