/*
 * Draws a check box cell: a square, round or 3D box with a cross, tick or dot for the cell's
 * number, plus optional label text. A left click inside the box, a double click there or the space
 * character steps the number through two or three states. Clicks and keys load the merged cell
 * into m_scratch through CanToggle, and Toggle reads the shown value from it, so CanToggle must
 * run first. BoxRect places the box both for drawing and for hit testing. The label goes through
 * the base DrawText, with m_drawLabelText switched on for that one call.
 */
#include "grid/CUGCheckBoxType.h"

#include "grid/CUGCtrl.h"
#include "platform/base/DibTypes.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The identifier GetGUID hands out for this type.
constexpr UGGUID kCheckBoxGuid = {0x1D9A4C20, 0x5B3E, 0x4F61, {0x8A, 0x2C, 0x47, 0x90, 0x13, 0xE5, 0x6B, 0x02}};

COLORREF Black() { return RGB(0, 0, 0); }
COLORREF White() { return RGB(255, 255, 255); }

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// An unset style or alignment reads as 0.
long StyleOf(const CUGCell& cell) { return cell.IsPropertySet(UGCELL_CELLTYPEEX_SET) ? cell.GetCellTypeEx() : 0; }
short AlignOf(const CUGCell& cell) { return cell.IsPropertySet(UGCELL_ALIGNMENT_SET) ? cell.GetAlignment() : 0; }

// An 8 x 8 checkerboard of the face and highlight colours as a packed 1-bit DIB.
std::vector<unsigned char> Checkerboard()
{
    // The layout is the header, a two-colour palette, then eight rows of 4 bytes, since DIB rows
    // are padded to 32 bits. Only the first byte of each row carries the 8 pixels.
    std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + 8 * 4, 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = 8;
    header.biHeight = 8;
    header.biPlanes = 1;
    header.biBitCount = 1;
    header.biCompression = BI_RGB;
    header.biClrUsed = 2;
    std::memcpy(dib.data(), &header, sizeof(header));
    const COLORREF colours[2] = {::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNHIGHLIGHT)};
    for (int i = 0; i < 2; ++i) {
        RGBQUAD q{};
        q.rgbRed = GetRValue(colours[i]);
        q.rgbGreen = GetGValue(colours[i]);
        q.rgbBlue = GetBValue(colours[i]);
        std::memcpy(dib.data() + sizeof(header) + i * sizeof(RGBQUAD), &q, sizeof(q));
    }
    unsigned char* bits = dib.data() + sizeof(header) + 2 * sizeof(RGBQUAD);
    for (int row = 0; row < 8; ++row)
        bits[row * 4] = (row % 2) ? 0x55 : 0xAA;
    return dib;
}

} // namespace

// Check boxes allow no text editing and never spill. The pens and the greyed pattern brush are
// built once per type object. If the brush cannot be made, m_hasPattern stays false and drawing
// falls back to a plain window-colour fill.
CUGCheckBoxType::CUGCheckBoxType()
{
    m_canTextEdit = 0;
    m_canOverLap = 0;
    m_shadowPen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    m_lightPen.CreatePen(PS_SOLID, 1, RGB(0xE1, 0xE1, 0xE1));
    m_facePen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
    const std::vector<unsigned char> dib = Checkerboard();
    m_hasPattern = m_patternBrush.CreateDIBPatternBrush(dib.data(), DIB_RGB_COLORS) != FALSE;
}

const char* CUGCheckBoxType::GetName() { return "CheckBox"; }
const UGGUID* CUGCheckBoxType::GetGUID() { return &kCheckBoxGuid; }

// The side is the smaller of the height minus 6 and 12, both scaled, and is centred vertically.
// Example: a 20-high cell on the screen gives side 12 at offset 4; a 14-high one gives side 8 at
// offset 3. Without the use-align style the box sits 3 in from the left, and round boxes get one
// extra column.
RECT CUGCheckBoxType::BoxRect(const RECT& cell, long style, short align, double scale)
{
    const int height = cell.bottom - cell.top;
    const int size = std::min(height - static_cast<int>(6 * scale), static_cast<int>(12 * scale));
    const int offset = (height - size) / 2;
    RECT box = cell;
    if (!(style & UGCT_CHECKBOXUSEALIGN)) {
        box.left = cell.left + 3;
        box.top = cell.top + offset;
        box.right = box.left + size + ((style & UGCT_CHECKBOXROUND) ? 1 : 0);
        box.bottom = box.top + size;
        return box;
    }
    if (align & UG_ALIGNCENTER)
        box.left = cell.left + (cell.right - cell.left) / 2 - size / 2;
    else if (align & UG_ALIGNRIGHT)
        box.left = cell.right - size - 6;
    else
        box.left = cell.left + 3;
    // The top position tests the check box's own bit in the alignment value; the bottom position
    // uses the grid's bottom bit.
    if (align & UGCT_CHECKBOXALIGNTOP)
        box.top = cell.top + 3;
    else if (align & UG_ALIGNBOTTOM)
        box.top = cell.bottom - size - 6;
    else
        box.top = cell.top + offset;
    box.right = box.left + size;
    box.bottom = box.top + size;
    return box;
}

// Loads the merged cell into m_scratch and says whether it may change: it must not be read-only or
// disabled by style. A failed load answers false.
bool CUGCheckBoxType::CanToggle(int col, long row)
{
    if (!m_ctrl || m_ctrl->GetCellIndirect(col, row, &m_scratch) != 0)
        return false;
    return !m_scratch.GetReadOnly() && !(StyleOf(m_scratch) & UGCT_CHECKBOXDISABLED);
}

// The shown value (the merged cell in m_scratch) steps on; only the cell's own stored
// properties are written back, so column defaults and colours lent while drawing stay where
// they came from.
void CUGCheckBoxType::Toggle(int col, long row)
{
    // The value is cut to a whole number and then stepped. Two states go 0, 1, 0; three states go
    // 0, 1, 2, 0.
    const long states = (StyleOf(m_scratch) & UGCT_CHECKBOX3STATE) ? 3 : 2;
    const long value = (static_cast<long>(m_scratch.GetNumber()) + 1) % states;
    CUGCell stored;
    m_ctrl->GetCell(col, row, &stored);
    stored.SetNumber(static_cast<double>(value));
    m_ctrl->SetCell(col, row, &stored);
    // The notification goes out after the value is stored and before the cell is redrawn.
    OnCellTypeNotify(m_ID, col, row, UGCT_CHECKBOXSET, value);
    m_ctrl->RedrawCell(col, row);
}

int CUGCheckBoxType::OnLClicked(int col, long row, int updn, RECT* rect, POINT* point)
{
    if (!updn || !rect || !point || !CanToggle(col, row))
        return 0;
    const RECT box = BoxRect(*rect, StyleOf(m_scratch), AlignOf(m_scratch), 1.0);
    // The right and bottom edges are exclusive, matching GDI's rectangle convention.
    if (point->x < box.left || point->x >= box.right || point->y < box.top || point->y >= box.bottom)
        return 0;
    Toggle(col, row);
    return 1;
}

int CUGCheckBoxType::OnDClicked(int col, long row, RECT* rect, POINT* point)
{
    // Handled as a single down click at the same point.
    return OnLClicked(col, row, 1, rect, point);
}

int CUGCheckBoxType::OnCharDown(int col, long row, UINT* vcKey)
{
    // Only the space character (32) toggles the box.
    if (!vcKey || *vcKey != 32 || !CanToggle(col, row))
        return 0;
    Toggle(col, row);
    return 1;
}

// 3D styles draw two nested one-pixel frames and move *box one pixel inward. Flat styles draw a
// one-pixel outline, white when selected, and leave *box unchanged.
void CUGCheckBoxType::DrawFrame(CDC* dc, RECT* box, long style, int selected)
{
    CPen blackPen(PS_SOLID, 1, Black());
    CPen* old = nullptr;
    if (style & (UGCT_CHECKBOX3DRECESS | UGCT_CHECKBOX3DRAISED)) {
        const bool recess = (style & UGCT_CHECKBOX3DRECESS) != 0;
        // For recessed, the outer ring is shadow at top-left and light at bottom-right, and the
        // inner ring is black at top-left. Raised puts light at top-left and black at bottom-right
        // outside, and shadow at the inner bottom-right.
        CPen* outerA = recess ? &m_shadowPen : &m_lightPen;
        CPen* outerB = recess ? &m_lightPen : &blackPen;
        CPen* innerA = recess ? &m_facePen : &m_shadowPen;
        CPen* innerB = recess ? &blackPen : &m_facePen;
        RECT& b = *box;
        old = dc->SelectObject(outerA);
        dc->MoveTo(b.left, b.bottom - 1);
        dc->LineTo(b.left, b.top);
        dc->LineTo(b.right - 1, b.top);
        dc->SelectObject(outerB);
        dc->LineTo(b.right - 1, b.bottom - 1);
        dc->LineTo(b.left, b.bottom - 1);
        b = RECT{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
        dc->SelectObject(innerA);
        dc->MoveTo(b.left, b.bottom - 1);
        dc->LineTo(b.right - 1, b.bottom - 1);
        dc->LineTo(b.right - 1, b.top);
        dc->SelectObject(innerB);
        dc->LineTo(b.left, b.top);
        dc->LineTo(b.left, b.bottom - 1);
        dc->SelectObject(old);
        return;
    }
    CPen outline(PS_SOLID, 1, selected ? White() : Black());
    old = dc->SelectObject(&outline);
    // An outline only: the inside is painted afterwards.
    HGDIOBJ oldBrush = ::SelectObject(dc->GetSafeHdc(), ::GetStockObject(NULL_BRUSH));
    if (style & UGCT_CHECKBOXROUND)
        dc->Ellipse(box);
    else
        dc->Rectangle(box);
    ::SelectObject(dc->GetSafeHdc(), oldBrush);
    dc->SelectObject(old);
}

void CUGCheckBoxType::DrawMark(CDC* dc, const RECT& box, long style, double value, int selected)
{
    // Values above 1, the third state, draw in the shadow colour. Otherwise the mark is black, or
    // white on a selected cell.
    const COLORREF colour = value > 1 ? ::GetSysColor(COLOR_BTNSHADOW) : (selected ? White() : Black());
    const int height = box.bottom - box.top;
    if (style & UGCT_CHECKBOXROUND) {
        RECT dot{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        CBrush brush(colour);
        CPen pen(PS_SOLID, 1, colour);
        CBrush* oldBrush = dc->SelectObject(&brush);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Ellipse(&dot);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        return;
    }
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    // The mark sits one pixel inside the frame. Boxes taller than 9 get a second parallel stroke,
    // making a two-pixel line.
    const int l = box.left + 1, t = box.top + 1, r = box.right - 2, b = box.bottom - 2;
    if (style & UGCT_CHECKBOXCHECKMARK) {
        // A tick: a short stroke down to the low point and a long one up to the right.
        const int midX = l + (r - l) / 3;
        Line(dc, l, t + (b - t) / 2, midX, b);
        Line(dc, midX, b, r + 1, t - 1);
        if (height > 9) {
            Line(dc, l, t + (b - t) / 2 - 1, midX, b - 1);
            Line(dc, midX, b - 1, r + 1, t - 2);
        }
    } else {
        // The cross's end points go one past r and b because LineTo leaves out its last pixel.
        Line(dc, l, t, r + 1, b + 1);
        Line(dc, l, b, r + 1, t - 1);
        if (height > 9) {
            Line(dc, l + 1, t, r + 1, b);
            Line(dc, l + 1, b, r + 1, t);
        }
    }
    dc->SelectObject(old);
}

// Order matters. The border narrows rect first and the box is placed inside it. The background
// fill comes before the frame, greying and mark, so those paint on top of it.
void CUGCheckBoxType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    // On paper the box grows by m_dScaleFactor.
    const double scale = dc->IsPrinting() ? m_dScaleFactor : 1.0;
    DrawBorder(dc, rect, rect, cell);
    const long style = StyleOf(*cell);
    RECT box = BoxRect(*rect, style, AlignOf(*cell), scale);
    DrawBackground(dc, rect, selected ? cell->GetHighlightBackColor() : cell->GetBackColor(), row, col, cell,
                   current != 0, selected != 0);
    const double value = cell->GetNumber();
    const int size = box.bottom - box.top;
    // Boxes under 6 pixels are not drawn, but the label is still placed beside where the box would
    // be.
    if (size >= 6) {
        DrawFrame(dc, &box, style, selected);
        RECT inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
        // The third state and read-only cells get the greyed fill inside the frame, and the mark
        // is drawn over it.
        if (value > 1 || cell->GetReadOnly()) {
            if (m_hasPattern) {
                dc->FillRect(&inside, &m_patternBrush);
            } else {
                CBrush window(::GetSysColor(COLOR_WINDOW));
                dc->FillRect(&inside, &window);
            }
        }
        if (value > 0)
            DrawMark(dc, box, style, value, selected);
    }
    if (style & UGCT_CHECKBOXUSEALIGN)
        return;
    const int savedLeft = rect->left;
    // The label starts size+6 from the narrowed rect's left, which is 3 pixels right of a box
    // placed at left+3.
    rect->left += size + 6;
    // The flag makes the base DrawText show the label instead of the value. It is cleared right
    // away, so other calls on this shared type object draw normally.
    m_drawLabelText = 1;
    DrawText(dc, rect, 0, col, row, cell, selected, current);
    m_drawLabelText = 0;
    rect->left = savedLeft;
}

// Returns 18×2 when no label is shown beside the box. Otherwise it returns the label's size plus
// 6, plus 18 for the box; for example, a 40×14 label gives 64×16. A label is measured only when
// the text property is also set.
void CUGCheckBoxType::GetBestSize(CDC* dc, CSize* size, CUGCell* cell)
{
    const long style = StyleOf(*cell);
    const char* label = cell->IsPropertySet(UGCELL_LABEL_SET) ? cell->GetLabelText() : nullptr;
    if ((style & UGCT_CHECKBOXUSEALIGN) || !cell->IsPropertySet(UGCELL_TEXT_SET) || !label || !*label) {
        size->cx = 18;
        size->cy = 2;
        return;
    }
    CUGGridInfo* sheet = m_ctrl ? m_ctrl->GetSheetInfo() : nullptr;
    CFont* font = cell->IsPropertySet(UGCELL_FONT_SET) && cell->GetFont() ? cell->GetFont()
                                                                           : (sheet ? sheet->m_defFont : nullptr);
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    UINT flags = DT_CALCRECT;
    // The same rule as the base: style 0, or bit 1 set, measures one line, and bit 4 adds an
    // ellipsis.
    if (style == 0 || (style & 1))
        flags |= DT_SINGLELINE;
    if (style & 4)
        flags |= DT_END_ELLIPSIS;
    RECT r{0, 0, size->cx, size->cy};
    dc->DrawText(label, -1, &r, flags);
    size->cx = (r.right - r.left) + 6 + 18;
    size->cy = (r.bottom - r.top) + 2;
    if (old)
        dc->SelectObject(old);
}
