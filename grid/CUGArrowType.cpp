/*
 * Draws the arrow cell: border and background first, then one or two arrows in the text colour. On
 * screen the arrows are one-pixel vertical strokes drawn with a pen. When printing they are filled
 * triangle regions sized from the cell and the scale factor. Shape turns the extended style bits
 * into a direction and a count for both paths. GetBestSize gives a width of 14 for the two double
 * styles and 10 otherwise.
 */
#include "grid/CUGArrowType.h"

#include "grid/CUGCell.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"

#include <algorithm>

namespace {

// Identifies this cell type; GetGUID returns its address.
constexpr UGGUID kArrowGuid = {0x6E2B9F41, 0x0C7D, 0x4A38, {0x91, 0x5E, 0x2A, 0xD4, 0x70, 0x8B, 0x3C, 0x16}};

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// The arrow chosen by the style: direction (+1 right, -1 left) and count.
void Shape(long style, int* direction, int* count)
{
    *direction = 1;
    *count = 1;
    // A right bit wins over every other bit. With no bit set, the defaults give one right arrow; a
    // style of 0x80 alone gives direction -1 and count 2.
    if (style & UGCT_ARROWRIGHT)
        return;
    if (style & UGCT_ARROWLEFT) {
        *direction = -1;
    } else if (style & UGCT_ARROWDRIGHT) {
        *count = 2;
    } else if (style & UGCT_ARROWDLEFT) {
        *direction = -1;
        *count = 2;
    }
}

// One stroked triangle: its base is the vertical stroke at baseX, its point three pixels
// further in the direction.
void Triangle(CDC* dc, int baseX, int cy, int direction)
{
    // LineTo leaves out its end point, so the strokes are 7, 5, 3 and 1 pixels tall, each centred
    // on cy.
    Line(dc, baseX, cy - 3, baseX, cy + 4);
    Line(dc, baseX + direction, cy - 2, baseX + direction, cy + 3);
    Line(dc, baseX + 2 * direction, cy - 1, baseX + 2 * direction, cy + 2);
    Line(dc, baseX + 3 * direction, cy, baseX + 3 * direction, cy + 1);
}

} // namespace

CUGArrowType::CUGArrowType() { m_canTextEdit = 0; }

const char* CUGArrowType::GetName() { return "Side Arrows"; }
const UGGUID* CUGArrowType::GetGUID() { return &kArrowGuid; }

void CUGArrowType::DrawStrokes(CDC* dc, int cx, int cy, long style)
{
    int direction = 1, count = 1;
    Shape(style, &direction, &count);
    if (count == 1) {
        // The base sits at cx-1 for right, so the arrow covers cx-1..cx+2. For left it covers
        // cx+1..cx-2.
        Triangle(dc, cx - direction, cy, direction);
        return;
    }
    // Two arrows side by side, both pointing the same way.
    if (direction > 0) {
        // Right arrows cover cx-4..cx-1 and cx+2..cx+5, with a two-pixel gap between them.
        Triangle(dc, cx - 4, cy, 1);
        Triangle(dc, cx + 2, cy, 1);
    } else {
        Triangle(dc, cx + 4, cy, -1);
        Triangle(dc, cx - 2, cy, -1);
    }
}

void CUGArrowType::DrawFilled(CDC* dc, const RECT& rect, long style, COLORREF colour)
{
    int direction = 1, count = 1;
    Shape(style, &direction, &count);
    // The scale is at least 1, so a printed arrow is never smaller than the screen size.
    const double scale = std::max(1.0, m_dScaleFactor);
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    // The half height is 4*scale, capped at half the cell height minus 1, with a minimum of 1. For
    // example, scale 3 and a height of 20 give min(12, 9) = 9.
    const int half = std::max(1, std::min(static_cast<int>(4 * scale), (rect.bottom - rect.top) / 2 - 1));
    const int depth = half;
    CBrush brush(colour);
    for (int i = 0; i < count; ++i) {
        // The triangles sit side by side around the centre, each depth wide.
        const int base = count == 1 ? cx - direction * depth / 2 : cx - direction * depth + i * direction * depth;
        const POINT points[3] = {{base, cy - half}, {base, cy + half}, {base + direction * depth, cy}};
        CRgn region;
        // A region that cannot be made is skipped; the other triangle is still filled.
        if (!region.CreatePolygonRgn(points, 3, WINDING))
            continue;
        dc->FillRgn(&region, &brush);
    }
}

void CUGArrowType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    DrawBorder(dc, rect, rect, cell);
    const COLORREF text = selected ? cell->GetHighlightTextColor() : cell->GetTextColor();
    const COLORREF back = selected ? cell->GetHighlightBackColor() : cell->GetBackColor();
    DrawBackground(dc, rect, back, row, col, cell, current != 0, selected != 0);
    // Cells narrower than 4 pixels get only their border and background.
    if (rect->right - rect->left < 4)
        return;
    const long style = cell->IsPropertySet(UGCELL_CELLTYPEEX_SET) ? cell->GetCellTypeEx() : 0;
    if (dc->IsPrinting()) {
        DrawFilled(dc, *rect, style, text);
        return;
    }
    CPen pen(PS_SOLID, 1, text);
    CPen* old = dc->SelectObject(&pen);
    DrawStrokes(dc, (rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2, style);
    // The old pen is selected back before the local pen is destroyed at the end of the scope.
    dc->SelectObject(old);
}

void CUGArrowType::GetBestSize(CDC*, CSize* size, CUGCell* cell)
{
    const long style = cell->IsPropertySet(UGCELL_CELLTYPEEX_SET) ? cell->GetCellTypeEx() : 0;
    // Exact comparison: a style that combines bits gets 10. Only cx is set.
    size->cx = (style == UGCT_ARROWDRIGHT || style == UGCT_ARROWDLEFT) ? 14 : 10;
}
