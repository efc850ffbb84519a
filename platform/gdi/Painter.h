#pragma once
// Writes pixels for one drawing call: inks (pen, brush, pattern), raster operations and the
// DC's clip. Every coordinate here is a surface coordinate. Internal to platform/gdi.
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Raster.h"

#include <cstdint>

namespace gdi {

class VectorCanvas;

struct Ink {
    enum class Type { None, Solid, Pattern, Hatch };
    Type type = Type::None;
    uint32_t color = 0;                 // solid colour; hatch line colour
    uint32_t back = 0;                  // hatch gaps and mono pattern 1 bits
    uint32_t fore = 0;                  // mono pattern 0 bits
    bool opaqueBack = true;             // hatch gaps painted?
    const BrushObject* brush = nullptr;
    int rop2 = R2_COPYPEN;
    int originX = 0;                    // pattern alignment on the surface
    int originY = 0;

    bool Visible() const { return type != Type::None && rop2 != R2_NOP; }
};

// The binary raster operation `rop2` on a pen pixel and a destination pixel.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
// The ternary raster operation (bits 16..23 of `rop`) on pattern, source and destination.
uint32_t ApplyRop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t dst);

class Painter {
public:
    Painter(HDC__& dc, Surface& surface);

    Ink SolidInk(COLORREF color, int rop2) const;
    Ink PenInk() const;
    Ink BrushInk(const BrushObject* brush, int rop2) const;
    Ink BrushInk() const { return BrushInk(m_dc.state.brush.get(), m_dc.state.rop2); }
    uint32_t DevicePixel(COLORREF color) const;  // a colour as it lands on this surface
    // Whether a pen is drawn and how wide it is in device pixels (at least 1).
    bool PenVisible() const;
    int PenWidth() const;

    // The ink's colour at a surface pixel; false where a hatch gap stays transparent.
    bool InkPixel(const Ink& ink, int x, int y, uint32_t& out) const;

    void FillSpan(int y, int x0, int x1, const Ink& ink);
    void FillRect(const RECT& r, const Ink& ink);
    void FillRows(const RowSet& rows, const Ink& ink);
    void FillRegion(const Region& region, const Ink& ink);
    void Plot(int x, int y, const Ink& ink);

    // One-pixel pen lines from a to b, b excluded; styled pens keep their dash phase across calls.
    void CosmeticLine(POINT a, POINT b, const Ink& ink);
    // A cosmetic polyline through points (all included when `closed`, else the last one excluded).
    void CosmeticPolyline(const std::vector<POINT>& points, bool closed, const Ink& ink);
    // A wide pen along points (pixel-centre coordinates), aliased.
    void WideStroke(const PointList& points, bool closed, double width, UINT penStyle, const Ink& ink);
    // Any pen along a path: chooses the cosmetic or the wide stroke.
    void StrokePath(const PointList& centres, bool closed, const Ink& ink);

    // The vector page the drawing goes to instead of the pixels (printer DCs), or null.
    VectorCanvas* vector() const { return m_vector; }
    // The colour a vector page paints an ink in; false when it paints nothing.
    bool VectorColour(const Ink& ink, uint32_t& out) const;
    // On a vector page: `draw(colour)` when the ink paints anything, and true (the pixels are
    // left alone); false elsewhere.
    template <class Draw> bool OnVector(const Ink& ink, Draw&& draw) const
    {
        if (!m_vector)
            return false;
        uint32_t colour = 0;
        if (VectorColour(ink, colour))
            draw(colour);
        return true;
    }

    HDC__& dc() { return m_dc; }
    Surface& surface() { return m_surface; }
    const Region& clip() const { return m_clip; }
    bool mono() const { return m_mono; }
    POINT origin() const { return m_dc.origin; }

private:
    void WriteSpan(int y, int x0, int x1, const Ink& ink);
    void VectorLine(POINT a, POINT b, const Ink& ink);

    HDC__& m_dc;
    Surface& m_surface;
    const Region& m_clip;
    bool m_mono;
    VectorCanvas* m_vector = nullptr;
    const std::vector<int>* m_dashes = nullptr;
    int m_dashIndex = 0;
    int m_dashLeft = 0;
    Ink m_gapInk;
};

} // namespace gdi
