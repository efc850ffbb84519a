/*
 * Draws cells of the normal type and gives every other hook a do-nothing default. OnDraw is the
 * entry point. On the screen it decides whether left-aligned text spills into empty cells to its
 * right and queues those cells with the grid window's AddToPass. It then draws the border, which
 * narrows the rectangle, and the text with its background and bitmap. A printer context goes to
 * OnPrintDraw, which widens the rectangle over empty printed columns instead; DrawScaled wraps
 * OnDraw with a font scaled to the printed rectangle. m_dScaleFactor is state these paths share:
 * OnPrintDraw sets it for each printed cell, and GetOverflowOffset puts it back to 1.0 on the
 * screen.
 */
#include "grid/CUGCellType.h"

#include "grid/CUGCell.h"
#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/CUGPrinter.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// Counts grid-area cells drawn on the screen by OnDraw. It is atomic, so increments from any
// thread are not lost.
std::atomic<long long> g_drawnCells{0};

// The identifier GetGUID hands out for the normal type.
constexpr UGGUID kNormalGuid = {0x78A705C1, 0xF3E9, 0x11D0, {0x9C, 0x7B, 0x00, 0x80, 0xC8, 0x3F, 0x71, 0x2F}};

// The sheet of the type's grid, or null for a type not registered yet.
CUGGridInfo* SheetOf(CUGCtrl* ctrl) { return ctrl ? ctrl->GetSheetInfo() : nullptr; }

// Draws one segment. GDI's LineTo leaves out the end pixel, which is why callers pass r.right and
// r.bottom as end points to cover the full edge.
void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

} // namespace

CUGCellType::CUGCellType() = default;

long long CUGCellType::DrawnCells() { return g_drawnCells.load(); }
// Sets the counter back to zero, for example before a painting pass that is to be measured.
void CUGCellType::ResetDrawnCells() { g_drawnCells = 0; }

// Returns 1 only when the type allows overlap and the cell has no nonzero extended style, is not
// joined and has an explicit left alignment. An unset alignment counts as not left, so cells with
// default alignment never spill.
int CUGCellType::CanOverLap(CUGCell* cell) const
{
    if (!cell || !m_canOverLap)
        return 0;
    if (cell->IsPropertySet(UGCELL_CELLTYPEEX_SET) && cell->GetCellTypeEx() != 0)
        return 0;
    if (cell->IsPropertySet(UGCELL_JOIN_SET))
        return 0;
    if (!cell->IsPropertySet(UGCELL_ALIGNMENT_SET) || !(cell->GetAlignment() & UG_ALIGNLEFT))
        return 0;
    return 1;
}

const char* CUGCellType::GetName() { return "Normal Cell Type (default)"; }
const UGGUID* CUGCellType::GetGUID() { return &kNormalGuid; }
// The base has no edit area. It returns 0 from every event handler below and does nothing in the
// void ones; derived types override what they need.
int CUGCellType::GetEditArea(RECT*) { return 0; }
int CUGCellType::OnLClicked(int, long, int, RECT*, POINT*) { return 0; }
int CUGCellType::OnRClicked(int, long, int, RECT*, POINT*) { return 0; }
int CUGCellType::OnDClicked(int, long, RECT*, POINT*) { return 0; }
int CUGCellType::OnKeyDown(int, long, UINT*) { return 0; }
int CUGCellType::OnKeyUp(int, long, UINT*) { return 0; }
int CUGCellType::OnCharDown(int, long, UINT*) { return 0; }
int CUGCellType::OnMouseMove(int, long, POINT*, UINT) { return 0; }
int CUGCellType::OnDrawFocusRect(CDC*, RECT*, int, long) { return 0; }
void CUGCellType::OnSetFocus(int, long, CUGCell*) {}
void CUGCellType::OnKillFocus(int, long, CUGCell*) {}
void CUGCellType::OnChangedCellWidth(int, long, int*) {}
void CUGCellType::OnChangingCellWidth(int, long, int*) {}
void CUGCellType::OnChangedCellHeight(int, long, int*) {}
void CUGCellType::OnChangingCellHeight(int, long, int*) {}
void CUGCellType::OnScrolled(int, long, CUGCell*) {}

// Passes the notification on to the grid. With no grid attached the answer is 1.
int CUGCellType::OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param)
{
    return m_ctrl ? m_ctrl->OnCellTypeNotify(id, col, row, msg, param) : 1;
}

void CUGCellType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    // Printing takes its own path, so printed cells are never counted and never queue neighbours.
    if (dc->IsPrinting()) {
        OnPrintDraw(dc, rect, col, row, cell, selected, current);
        return;
    }
    // Negative indexes are headings, which are drawn but not counted.
    if (col >= 0 && row >= 0)
        ++g_drawnCells;
    if (CanOverLap(cell)) {
        const char* text = cell->GetTextAsString();
        // An empty cell may be covered by text spilling in from the left. It then borrows that
        // cell's record in fresh and draws it shifted by the negative offset. For example, a
        // source cell two 80-wide columns to the left gives an offset of -160, so the text starts
        // 160 pixels left of this cell. The border still comes from this cell's own record.
        if (!text || !*text) {
            CUGCell fresh;
            int startCol = col;
            const int offset = GetOverflowOffset(dc, col, row, &startCol, &fresh);
            if (offset != 0) {
                DrawBorder(dc, rect, rect, cell);
                DrawText(dc, rect, offset, col, row, &fresh, selected, current);
                // The next column is queued too, because the spilled text may run on into it.
                if (m_ctrl && m_ctrl->GetGridWnd())
                    m_ctrl->GetGridWnd()->AddToPass(col + 1, row);
                return;
            }
        } else if (m_ctrl && m_ctrl->GetGridWnd() && col + 1 < m_ctrl->GetNumberCols()) {
            // Only an empty neighbour can show this text spilling over (or an older, longer
            // one); a neighbour with text of its own is left alone, so one changed cell does
            // not redraw the rest of its row.
            CUGCell neighbour;
            // Only the neighbour's text is needed here, to decide whether it is empty.
            m_ctrl->GetCellIndirect(col + 1, row, &neighbour);
            const char* next = neighbour.GetTextAsString();
            if (!next || !*next)
                m_ctrl->GetGridWnd()->AddToPass(col + 1, row);
        }
    }
    // DrawBorder narrows rect in place to the area inside the lines, so the text and background
    // never paint over the border.
    DrawBorder(dc, rect, rect, cell);
    DrawText(dc, rect, 0, col, row, cell, selected, current);
}

// Finds the nearest text cell to the left through the column's data source and loads it into cell.
// When that text is wider than its own column and reaches at least this column, it returns minus
// the summed widths of the columns from that cell up to col and sets *startCol. Otherwise it
// returns 0 and leaves *startCol unchanged.
int CUGCellType::GetOverflowOffset(CDC* dc, int col, long row, int* startCol, CUGCell* cell)
{
    if (!m_ctrl)
        return 0;
    int prev = col;
    CUGDataSource* source = m_ctrl->ColDataSource(col);
    // A failed search, or a result that is not strictly to the left and non-negative, means
    // nothing spills here.
    if (!source || source->FindPrevTextCol(&prev, row) != 0 || prev >= col || prev < 0)
        return 0;
    m_ctrl->GetCellIndirect(prev, row, cell);
    // size starts as the source cell's box. GetBestSize of that cell's own type overwrites it with
    // what the text needs, so width keeps the column width for the comparison.
    CSize size(m_ctrl->GetColWidth(prev), m_ctrl->GetRowHeight(row));
    const int width = size.cx;
    m_ctrl->GetCellType(cell->GetCellType())->GetBestSize(dc, &size, cell);
    if (size.cx <= width)
        return 0;
    // The source cell's own type decides whether it may spill, not this type.
    if (!m_ctrl->GetCellType(cell->GetCellType())->CanOverLap(cell))
        return 0;
    // Example: text 130 wide in a 50-wide column, with col two columns to the right and 50-wide
    // columns between. The sum goes 50, then 100, the loop ends with c equal to col, and -100 is
    // returned. Text 90 wide breaks at 100 > 90 with c still below col, so it stops short and 0 is
    // returned.
    long long sum = 0;
    int c = prev;
    for (; c < col; ++c) {
        sum += m_ctrl->GetColWidth(c);
        if (sum > size.cx)
            break;
    }
    if (c < col)
        return 0;
    *startCol = prev;
    // On the screen the factor is forced back to 1.0, so a value left over from printing does not
    // shrink the offset. Otherwise the factor already set is applied.
    if (!dc->IsPrinting())
        m_dScaleFactor = 1.0;
    return -static_cast<int>(static_cast<double>(sum) * m_dScaleFactor);
}

// Draws the cell's border bits and the grid lines, then writes the area inside whatever was drawn
// to rectOut. r is copied first, so rect and rectOut may be the same RECT, as every caller here
// passes them.
void CUGCellType::DrawBorder(CDC* dc, RECT* rect, RECT* rectOut, CUGCell* cell)
{
    CUGGridInfo* sheet = SheetOf(m_ctrl);
    const bool gridLines = sheet && sheet->m_drawGridLines;
    const RECT r = *rect;
    // With neither border bits nor grid lines, the rectangle is passed through unchanged.
    if (!cell->IsPropertySet(UGCELL_BORDER_SET) && !gridLines) {
        *rectOut = r;
        return;
    }
    const short bits = cell->IsPropertySet(UGCELL_BORDER_SET) ? cell->GetBorder() : 0;
    const bool threeD = (bits & (UG_BDR_RECESSED | UG_BDR_RAISED)) != 0;
    // Grid lines fill in the right and bottom edges only where the cell has no line of its own on
    // that side and no 3D frame.
    const bool gridRight = gridLines && !threeD && !(bits & (UG_BDR_RTHIN | UG_BDR_RMEDIUM | UG_BDR_RTHICK));
    const bool gridBottom = gridLines && !threeD && !(bits & (UG_BDR_BTHIN | UG_BDR_BMEDIUM | UG_BDR_BTHICK));

    CPen* borderPen = cell->GetBorderPen();
    CPen blackPen;
    // A border without a pen of its own is drawn with a temporary one-pixel black pen that lives
    // until this call ends. The mask covers the twelve line bits but not the 3D ones.
    if (!borderPen && (bits & 0x0FFF)) {
        blackPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        borderPen = &blackPen;
    }
    // old keeps the context's original pen so it can be restored at the end. It is null when no
    // border pen was selected.
    CPen* old = borderPen ? dc->SelectObject(borderPen) : nullptr;
    int inL = 0, inT = 0, inR = 0, inB = 0;
    // Each side draws its thin, medium and thick lines; the thickest decides the inner edge.
    for (int depth = 0; depth < 3; ++depth) {
        // Each pass picks the left-side bits thick enough for that depth: any width at 0, medium
        // or thick at 1, thick only at 2. Shifting left by 1, 2 and 3 gives the same set for top,
        // right and bottom, because the sides sit one bit apart. Example: bits 0x100 (left thick)
        // draw lines at left+0, +1 and +2, and inL ends at 3.
        const short l = static_cast<short>(depth == 0 ? (UG_BDR_LTHIN | UG_BDR_LMEDIUM | UG_BDR_LTHICK)
                                                      : depth == 1 ? (UG_BDR_LMEDIUM | UG_BDR_LTHICK) : UG_BDR_LTHICK);
        if (bits & l) {
            Line(dc, r.left + depth, r.top, r.left + depth, r.bottom);
            inL = depth + 1;
        }
        if (bits & (l << 1)) {
            Line(dc, r.left, r.top + depth, r.right, r.top + depth);
            inT = depth + 1;
        }
        if (bits & (l << 2)) {
            Line(dc, r.right - 1 - depth, r.top, r.right - 1 - depth, r.bottom);
            inR = depth + 1;
        }
        if (bits & (l << 3)) {
            Line(dc, r.left, r.bottom - 1 - depth, r.right, r.bottom - 1 - depth);
            inB = depth + 1;
        }
    }
    if ((gridRight || gridBottom) && m_ctrl) {
        // If no border pen was selected, the pen replaced here is the context's original, and it
        // is kept for restoring.
        CPen* before = dc->SelectObject(m_ctrl->GetGridPen());
        if (!old)
            old = before;
        if (gridRight) {
            Line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
            // A grid line takes one pixel, so the inner edge moves in by at least one.
            inR = std::max(inR, 1);
        }
        if (gridBottom) {
            Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
            inB = std::max(inB, 1);
        }
    }
    if (threeD && m_ctrl) {
        const bool raised = (bits & UG_BDR_RAISED) != 0;
        CPen* topLeft = raised ? m_ctrl->GetHighlightPen() : m_ctrl->GetShadowPen();
        CPen* bottomRight = raised ? m_ctrl->GetShadowPen() : m_ctrl->GetHighlightPen();
        // The 3D frame is one pixel wide, since i stays 0. Raised puts the highlight at top-left
        // and the shadow at bottom-right; recessed swaps them.
        const int i = 0;
        dc->SelectObject(topLeft);
        dc->MoveTo(r.left + i, r.bottom - i - 1);
        dc->LineTo(r.left + i, r.top + i);
        dc->LineTo(r.right - i - 1, r.top + i);
        dc->SelectObject(bottomRight);
        dc->MoveTo(r.right - i - 1, r.top + i);
        dc->LineTo(r.right - i - 1, r.bottom - i - 1);
        dc->LineTo(r.left + i, r.bottom - i - 1);
        // A 3D frame sets every inset to 1, replacing any larger inset left by the line bits.
        inL = inT = inR = inB = 1;
    }
    if (old)
        dc->SelectObject(old);
    *rectOut = RECT{r.left + inL, r.top + inT, r.right - inR, r.bottom - inB};
}

void CUGCellType::DrawBackground(CDC* dc, RECT* rect, COLORREF backColor, long, int, CUGCell*, bool, bool)
{
    // The transparent mode set afterwards keeps later text output from painting a box behind each
    // string.
    dc->FillSolidRect(rect, backColor);
    dc->SetBkMode(TRANSPARENT);
}

// Draws the bitmap at the left of rect and returns the width it used, margins included, which
// DrawText adds to the text's left edge. It returns 0 when nothing is drawn. Example on the
// screen: a 24-high cell and a 16×16 bitmap give m 2; 16 fits in 24-4, so the bitmap is drawn
// unstretched, centred at top+4, and the call returns 20.
int CUGCellType::DrawBitmap(CDC* dc, CBitmap* bitmap, RECT* rect, COLORREF backColor)
{
    BITMAP bm{};
    if (!bitmap || !bitmap->GetBitmap(&bm) || bm.bmHeight <= 0 || bm.bmWidth <= 0)
        return 0;
    int m = 2;
    const int height = rect->bottom - rect->top;
    const int width = rect->right - rect->left;
    // Cells 4 high or less have no room inside the two 2-pixel margins.
    if (height <= 4)
        return 0;
    int h = height - 4;
    // p is the whole percentage that fits the bitmap's height into h, so the stretched width keeps
    // the aspect ratio within rounding. Example: a 32×32 bitmap in h 20 gives p 62 and w 19.
    const int p = h * 100 / bm.bmHeight;
    int w = p * bm.bmWidth / 100;
    bool stretch = true;
    // On paper the margin and the picture grow by the print scale; the picture is stretched
    // from its own pixels to that size.
    int shownWidth = bm.bmWidth;
    int shownHeight = bm.bmHeight;
    const bool printing = dc->IsPrinting() != 0;
    if (printing) {
        m = static_cast<int>(2 * m_dScaleFactor);
        shownWidth = static_cast<int>(bm.bmWidth * m_dScaleFactor);
        shownHeight = static_cast<int>(bm.bmHeight * m_dScaleFactor);
    }
    if (shownHeight <= height - 2 * m) {
        w = shownWidth;
        h = shownHeight;
        stretch = false;
    }
    // The width is clipped to the cell minus both margins and is never below 0.
    w = std::max(0, std::min(w, width - 2 * m));
    dc->SetBkColor(backColor);
    // Only the strip the bitmap occupies is refilled with the background.
    RECT strip{rect->left, rect->top, rect->left + 2 * m + w, rect->bottom};
    DrawBackground(dc, &strip, backColor, 0, 0, nullptr, false, false);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(bitmap);
    // On paper the full source is always stretched to w×h and centred vertically.
    if (printing)
        dc->StretchBlt(rect->left + m, rect->top + (height - h) / 2, w, h, &memory, 0, 0, bm.bmWidth, bm.bmHeight,
                       SRCCOPY);
    else if (stretch)
        dc->StretchBlt(rect->left + m, rect->top + m, w, h, &memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    else
        dc->BitBlt(rect->left + m, rect->top + (height - h) / 2, w, h, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    return 2 * m + w;
}

// Chooses the string, colours and font for the cell, fills the background, and draws any bitmap at
// the left and then the text. It restores rect->left and the font before returning. offset is zero
// or the negative spill offset from GetOverflowOffset; it moves only left-aligned text and
// multiline text that is not centred.
void CUGCellType::DrawText(CDC* dc, RECT* rect, int offset, int col, long row, CUGCell* cell, int selected,
                           int current)
{
    CUGGridInfo* sheet = SheetOf(m_ctrl);
    const int margin = sheet ? sheet->m_margin : 4;
    const long ext = cell->IsPropertySet(UGCELL_CELLTYPEEX_SET) ? cell->GetCellTypeEx() : 0;

    std::string text;
    // Value text is shown unless label text is asked for, either by the type through
    // m_drawLabelText or by the cell's style. When labels are asked for and none is set, the text
    // stays empty.
    if (!m_drawLabelText && !(ext & UGCT_NORMALLABELTEXT)) {
        const char* shown = cell->IsPropertySet(UGCELL_TEXT_SET) ? cell->GetTextAsString() : nullptr;
        text = shown ? shown : "";
    } else if (cell->IsPropertySet(UGCELL_LABEL_SET)) {
        const char* label = cell->GetLabelText();
        text = label ? label : "";
    }
    // The mosaic parameter keeps the length but hides every character.
    if (cell->GetParam() == UG_TEXT_MOSAIC && !text.empty())
        text.assign(text.size(), '*');

    const short align = cell->IsPropertySet(UGCELL_ALIGNMENT_SET) ? cell->GetAlignment() : 0;
    CFont* oldFont = nullptr;
    if (cell->IsPropertySet(UGCELL_FONT_SET) && cell->GetFont())
        oldFont = dc->SelectObject(cell->GetFont());

    COLORREF textColor, backColor;
    // The disabled style wins over selection: grey text on the normal background.
    if (ext & UGCT_DISABLED) {
        textColor = RGB(140, 140, 140);
        backColor = cell->GetBackColor();
    } else if (selected) {
        textColor = cell->GetHighlightTextColor();
        backColor = cell->GetHighlightBackColor();
    } else {
        textColor = cell->GetTextColor();
        backColor = cell->GetBackColor();
    }
    DrawBackground(dc, rect, backColor, row, col, cell, current != 0, selected != 0);

    const int savedLeft = rect->left;
    if (cell->IsPropertySet(UGCELL_BITMAP_SET) && cell->GetBitmap()) {
        // With an offset, the bitmap is drawn as far left as the text's source cell, and its width
        // is added to offset so the text follows it. Without one, the rect itself is narrowed past
        // the bitmap.
        if (offset != 0) {
            rect->left += offset;
            const int used = DrawBitmap(dc, cell->GetBitmap(), rect, backColor);
            rect->left -= offset;
            offset += used;
        } else {
            rect->left += DrawBitmap(dc, cell->GetBitmap(), rect, backColor);
        }
    }

    dc->SetTextColor(textColor);
    dc->SetBkMode(TRANSPARENT);
    const CSize extent = dc->GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    int x;
    // Example: a 100-wide rect, 40-wide text and margin 4 put x at left+30 when centred, right-44
    // when right-aligned and left+4 when left-aligned. The spill offset applies only to the last
    // case.
    if (align & UG_ALIGNCENTER)
        x = rect->left + (width - extent.cx) / 2;
    else if (align & UG_ALIGNRIGHT)
        x = rect->right - margin - extent.cx;
    else
        x = rect->left + margin + offset;
    int y;
    if (align & UG_ALIGNVCENTER)
        y = rect->top + (height - extent.cy) / 2;
    else if (align & UG_ALIGNBOTTOM)
        y = rect->bottom - extent.cy - 1;
    else
        y = rect->top + 1;
    // With a spill, the clip rectangle also takes in the pixel just left of the cell.
    if (offset < 0)
        rect->left -= 1;

    if (!text.empty()) {
        // The plain style draws one clipped line at (x, y). The ellipsis style draws one line from
        // 3 pixels in, cut with an ellipsis, and ignores horizontal alignment. Multiline wraps
        // words inside rect, with the margin on the aligned side.
        if (!(ext & (UGCT_NORMALMULTILINE | UGCT_NORMALELLIPSIS))) {
            dc->ExtTextOut(x, y, ETO_CLIPPED, rect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        } else if (!(ext & UGCT_NORMALMULTILINE)) {
            RECT r{rect->left + 3, y, rect->right, rect->bottom};
            dc->DrawText(text.c_str(), static_cast<int>(text.size()), &r,
                         DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
        } else {
            RECT r = *rect;
            UINT flags = DT_WORDBREAK | DT_NOPREFIX;
            if (align & UG_ALIGNCENTER) {
                flags |= DT_CENTER;
            } else if (align & UG_ALIGNRIGHT) {
                flags |= DT_RIGHT;
                r.right -= margin + offset;
            } else {
                r.left += margin + offset;
            }
            dc->DrawText(text.c_str(), -1, &r, flags);
        }
    }
    // The caller's rect is restored, since the bitmap step may have moved its left edge.
    rect->left = savedLeft;
    if (oldFont)
        dc->SelectObject(oldFont);
}

// Measures the cell's text in its own font, or the sheet's default, and writes the width and
// height it needs to size. size comes in as the available box: its width bounds wrapping and its
// height scales the bitmap. Example: a 16×16 bitmap with size->cy 20 counts as 20 wide, so 50×14
// text gives 76×16.
void CUGCellType::GetBestSize(CDC* dc, CSize* size, CUGCell* cell)
{
    CUGGridInfo* sheet = SheetOf(m_ctrl);
    CFont* font = cell->IsPropertySet(UGCELL_FONT_SET) && cell->GetFont() ? cell->GetFont()
                                                                           : (sheet ? sheet->m_defFont : nullptr);
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    int bitmapWidth = 0;
    BITMAP bm{};
    if (cell->IsPropertySet(UGCELL_BITMAP_SET) && cell->GetBitmap() && cell->GetBitmap()->GetBitmap(&bm) &&
        bm.bmHeight > 0)
        bitmapWidth = bm.bmWidth * size->cy / bm.bmHeight;
    const char* text = cell->IsPropertySet(UGCELL_TEXT_SET) ? cell->GetTextAsString() : nullptr;
    if (text && *text) {
        const long ext = cell->IsPropertySet(UGCELL_CELLTYPEEX_SET) ? cell->GetCellTypeEx() : 0;
        UINT flags = DT_CALCRECT;
        // A style of 0, or one with bit 1 set, measures a single line. Other styles let
        // DT_CALCRECT wrap within the given width.
        if (ext == 0 || (ext & 1))
            flags |= DT_SINGLELINE;
        if (ext & UGCT_NORMALELLIPSIS)
            flags |= DT_END_ELLIPSIS;
        RECT r{0, 0, size->cx, size->cy};
        dc->DrawText(text, -1, &r, flags);
        size->cx = (r.right - r.left) + bitmapWidth + 6;
        size->cy = (r.bottom - r.top) + 2;
    } else {
        size->cx = bitmapWidth + 6;
        size->cy = 2;
    }
    if (old)
        dc->SelectObject(old);
}

// ---- printing ------------------------------------------------------------------------------------

namespace {

// True only when the text property is set and its text is non-empty.
bool HasText(CUGCell* cell)
{
    const char* text = cell->IsPropertySet(UGCELL_TEXT_SET) ? cell->GetTextAsString() : nullptr;
    return text && *text;
}

// A copy of "base" (or of the font a context starts with, as every cell of a grid without a
// default font is drawn in it) with its height times "scale".
bool ScaledFont(CDC*, CFont* base, double scale, CFont* out)
{
    LOGFONT lf{};
    CFont* source = base ? base : CFont::FromHandle(static_cast<HFONT>(::GetStockObject(SYSTEM_FONT)));
    if (!source || !source->GetLogFont(&lf))
        return false;
    // Example: height -16 at scale 1.5 becomes -24; at scale 0.05 it becomes 0 and is then set to
    // -1. The sign is kept because it chooses character height or cell height.
    const LONG height = static_cast<LONG>(lf.lfHeight * scale);
    // A font scaled below one unit keeps one unit: a zero height would ask for the default size.
    lf.lfHeight = height != 0 || lf.lfHeight == 0 ? height : (lf.lfHeight < 0 ? -1 : 1);
    return out->CreateFontIndirect(&lf) != FALSE;
}

} // namespace

// The width the shown text of "cell" needs on the printer, with its font scaled by "fontScale".
static int PrintedTextWidth(CDC* dc, CUGCell* cell, CFont* defFont, double fontScale)
{
    // Unlike HasText, this reads the text whether or not the text property is set.
    const char* text = cell->GetTextAsString();
    if (!text || !*text)
        return 0;
    CFont* base = cell->IsPropertySet(UGCELL_FONT_SET) && cell->GetFont() ? cell->GetFont() : defFont;
    CFont scaled;
    CFont* selected = nullptr;
    // The scaled copy is used only if it could be built; otherwise the unscaled font is measured.
    if (fontScale != 1.0 && ScaledFont(dc, base, fontScale, &scaled))
        selected = &scaled;
    else if (base)
        selected = base;
    CFont* old = selected ? dc->SelectObject(selected) : nullptr;
    // Mosaic text is measured as the same number of stars, matching what DrawText prints.
    const std::string shown = cell->GetParam() == UG_TEXT_MOSAIC ? std::string(std::strlen(text), '*') : text;
    const int width = dc->GetTextExtent(shown.c_str(), static_cast<int>(shown.size())).cx;
    if (old)
        dc->SelectObject(old);
    return width;
}

// Sets the print scale for this cell and handles spilling on paper. An empty cell that a left
// neighbour's text covers is not drawn at all. A text cell's rect is stretched right over empty
// printed columns before the border and text are drawn. Spilling is handled only while the printer
// is rendering, and only for grid-area cells.
void CUGCellType::OnPrintDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    CUGPrinter* printer = m_ctrl ? m_ctrl->GetPrinter() : nullptr;
    const bool rendering = printer && printer->IsRendering();
    // The horizontal scale is kept in m_dScaleFactor for DrawText, DrawBitmap and derived types.
    // It is 1.0 when not rendering.
    m_dScaleFactor = rendering ? printer->GetHScale() : 1.0;
    CUGGridInfo* sheet = SheetOf(m_ctrl);
    const int margin = sheet ? sheet->m_margin : 4;
    const bool spills = rendering && col >= 0 && row >= 0 && CanOverLap(cell);

    if (spills && !HasText(cell)) {
        // An empty cell that the text of a cell to its left on this page reaches is left to
        // that cell, which prints across it.
        int myLeft = 0;
        // myLeft is this column's left edge on the page. If the column is not on the page, the
        // covering check is skipped.
        if (printer->GetPrintedColExtent(col, &myLeft, nullptr)) {
            for (int c = col - 1; c >= 0; --c) {
                int left = 0;
                // Walking left, zero-width columns are skipped, and any other column that is not
                // on the page ends the search.
                if (!printer->GetPrintedColExtent(c, &left, nullptr)) {
                    if (m_ctrl->GetColWidth(c) == 0)
                        continue;
                    break;
                }
                CUGCell other;
                m_ctrl->GetCellIndirect(c, row, &other);
                // Empty cells in between are stepped over; the first cell with text decides.
                if (!HasText(&other))
                    continue;
                CUGCellType* type = m_ctrl->GetCellType(other.IsPropertySet(UGCELL_CELLTYPE_SET) ? other.GetCellType() : 0);
                if (!type->CanOverLap(&other))
                    break;
                const int rowHeight = m_ctrl->GetRowHeight(row);
                // The font scale is the printed row height, rounded down to whole units, over the
                // screen height. Example: a 20-high row at vertical scale 4.17 gives 83/20 = 4.15.
                const double fontScale =
                    rowHeight > 0 ? static_cast<int>(rowHeight * printer->GetVScale()) / static_cast<double>(rowHeight)
                                  : 1.0;
                const int needed = PrintedTextWidth(dc, &other, sheet ? sheet->m_defFont : nullptr, fontScale) +
                                   static_cast<int>(margin * m_dScaleFactor);
                // If that text plus the margin is wider than the distance from its column's left
                // edge to this column's left edge, it covers this cell, and nothing is drawn here,
                // not even the border.
                if (needed > myLeft - left)
                    return;
                break;
            }
        }
    }
    if (spills && HasText(cell)) {
        // A left-aligned text wider than its column runs on over the following empty printed
        // columns of the page until it fits.
        const int needed = PrintedTextWidth(dc, cell, sheet ? sheet->m_defFont : nullptr, 1.0) +
                           static_cast<int>(margin * m_dScaleFactor);
        // Each step takes the next printed column's right edge until the rect is wide enough, the
        // page's last printed column is passed or a column with text is met. Columns not on the
        // page are skipped. Example: needed 150 and rect 100 wide; a next column ending 60 further
        // gives 160 and stops.
        for (int c = col + 1; rect->right - rect->left < needed && c <= printer->GetLastPrintedCol(); ++c) {
            int right = 0;
            if (!printer->GetPrintedColExtent(c, nullptr, &right))
                continue;
            CUGCell next;
            m_ctrl->GetCellIndirect(c, row, &next);
            if (HasText(&next))
                break;
            rect->right = right;
        }
    }
    DrawBorder(dc, rect, rect, cell);
    DrawText(dc, rect, 0, col, row, cell, selected, current);
}

// Draws a cell for the printer with a font scaled from its screen row height to the printed
// rectangle, then restores the cell's font and property flags. Example: a 20-unit row printed 60
// high draws text at three times its font height.
void CUGCellType::DrawScaled(CDC* dc, RECT* rect, int col, long row, CUGCell* cell)
{
    const int rectHeight = rect->bottom - rect->top;
    int rowHeight = 0;
    // A nonzero return from GetRowHeight counts as failure, and the row is left undrawn.
    if (!m_ctrl || m_ctrl->GetRowHeight(row, &rowHeight) != 0)
        rowHeight = 0;
    // Rows of no height are not drawn (and not divided by).
    if (rowHeight <= 0 || rectHeight <= 0)
        return;
    double scale = static_cast<double>(rectHeight) / rowHeight;
    CUGPrinter* printer = m_ctrl->GetPrinter();
    const bool rendering = printer && printer->IsRendering();
    // For a cell with both indexes negative, the height is shared among the top heading rows, with
    // at least one.
    if (col < 0 && row < 0) {
        const int rows = std::max(1, m_ctrl->GetSheetInfo()->m_numberTopHdgRows);
        scale = static_cast<double>(rectHeight) / rows / rowHeight;
    } else if (cell->IsPropertySet(UGCELL_JOIN_SET)) {
        int sc = col, ec = col;
        long sr = row, er = row;
        if (rendering)
            scale = printer->GetVScale();
        else if (m_ctrl->JoinedBlock(col, row, &sc, &sr, &ec, &er) && er > sr)
            scale = static_cast<double>(rectHeight) / static_cast<double>(er - sr + 1) / rowHeight;
    }
    CUGGridInfo* sheet = SheetOf(m_ctrl);
    CFont* base = cell->IsPropertySet(UGCELL_FONT_SET) && cell->GetFont() ? cell->GetFont()
                                                                           : (sheet ? sheet->m_defFont : nullptr);
    // The flags and the font pointer are saved because SetFont below changes the cell record.
    const DWORD mask = cell->GetPropertyFlags();
    CFont* oldCellFont = cell->GetFont();
    CFont scaled;
    // If no scaled font can be built, the cell draws with its own font unchanged.
    const bool haveFont = ScaledFont(dc, base, scale, &scaled);
    if (haveFont)
        cell->SetFont(&scaled);
    CFont* oldFont = haveFont ? dc->SelectObject(&scaled) : nullptr;
    // OnDraw draws the border with the cell (a cell covered by a neighbour's text draws
    // nothing at all, not even its grid lines over that text).
    OnDraw(dc, rect, col, row, cell, 0, 0);
    if (oldFont)
        dc->SelectObject(oldFont);
    // The cell record gets its own font back (or none): the copy dies here.
    cell->SetFont(oldCellFont);
    cell->SetPropertyFlags(mask);
}
