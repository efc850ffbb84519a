/*
 * Cuts a block of grid cells into printer pages and draws one page at a time. PrintInit reads the
 * printer's resolution and paper size from the context and passes them to Layout. Layout turns the
 * margins into a printable area in grid pixels, derives the scale and the margins in logical
 * units, and runs UGCutIntoPages once over the column widths and once over the row heights.
 * PrintPage depends on the page list that Layout builds, so PrintInit (or Layout) must run first.
 * While PrintPage draws, it rebuilds the page's column and row extents and holds the column
 * extents in m_colExtents; GetPrintedColExtent answers only then.
 */
#include "grid/CUGPrinter.h"

#include "grid/CUGCell.h"
#include "grid/CUGCellType.h"
#include "grid/CUGCtrl.h"
#include "grid/CUGGridInfo.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

// Example with sizes {40, 50, 30}, first 0, lead 20, space 100: 60 fits; adding 50 gives 110, so
// run (0,0) closes and the sum restarts at 20+50=70; adding 30 gives 100, which still fits; the
// loop end adds run (1,2). With sizes {30, 200}, lead 10, the runs are (0,0) and (1,1).
std::vector<std::pair<long, long>> UGCutIntoPages(const std::vector<int>& sizes, long first, long lead,
                                                  long long space)
{
    std::vector<std::pair<long, long>> runs;
    if (sizes.empty())
        return runs;
    const long last = first + static_cast<long>(sizes.size()) - 1;
    long pageStart = first;
    // The sum is a long long so that many large sizes cannot overflow; every page starts with the
    // lead already counted.
    long long sum = lead;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const long index = first + static_cast<long>(i);
        sum += sizes[i];
        // Reaching the space exactly still fits, since only a sum above it overflows.
        if (sum <= space)
            continue;
        // The item that overflowed begins the next page...
        if (pageStart < index) {
            runs.emplace_back(pageStart, index - 1);
            pageStart = index;
            sum = lead + sizes[i];
        }
        // ...unless it does not fit a page of its own: then it is alone on its page, cut.
        if (sum > space) {
            runs.emplace_back(index, index);
            pageStart = index + 1;
            sum = lead;
        }
    }
    // Closes the last open run; it is skipped when an oversize last item already ended at last.
    if (pageStart <= last)
        runs.emplace_back(pageStart, last);
    return runs;
}

// Unknown options are ignored and the answer is always 0. Flags are stored as 0 or 1. Layout
// subtracts the margins from the paper size in millimetres, so the margins are millimetres.
int CUGPrinter::PrintSetOption(int option, long value)
{
    switch (option) {
    case UG_PRINT_TOPHEADING: m_printTopHeading = value != 0; break;
    case UG_PRINT_SIDEHEADING: m_printSideHeading = value != 0; break;
    case UG_PRINT_LEFTMARGIN: m_marginLeft = static_cast<int>(value); break;
    case UG_PRINT_TOPMARGIN: m_marginTop = static_cast<int>(value); break;
    case UG_PRINT_RIGHTMARGIN: m_marginRight = static_cast<int>(value); break;
    case UG_PRINT_BOTTOMMARGIN: m_marginBottom = static_cast<int>(value); break;
    case UG_PRINT_FRAME: m_printFrame = value != 0; break;
    default: break;
    }
    return 0;
}

// Returns 1 for a null pointer, and 1 with *value set to 0 for an unknown option.
int CUGPrinter::PrintGetOption(int option, long* value) const
{
    if (!value)
        return 1;
    switch (option) {
    case UG_PRINT_TOPHEADING: *value = m_printTopHeading; return 0;
    case UG_PRINT_SIDEHEADING: *value = m_printSideHeading; return 0;
    case UG_PRINT_LEFTMARGIN: *value = m_marginLeft; return 0;
    case UG_PRINT_TOPMARGIN: *value = m_marginTop; return 0;
    case UG_PRINT_RIGHTMARGIN: *value = m_marginRight; return 0;
    case UG_PRINT_BOTTOMMARGIN: *value = m_marginBottom; return 0;
    case UG_PRINT_FRAME: *value = m_printFrame; return 0;
    default: *value = 0; return 1;
    }
}

// Adds no more heading widths than both m_numberSideHdgCols and the vector hold, and counts
// negative widths as 0. The cap of 1 << 20 keeps the int result from overflowing. Layout uses the
// result as the lead repeated on every page.
int CUGPrinter::HeadingWidth() const
{
    const CUGGridInfo& gi = *m_ctrl->GetSheetInfo();
    long long sum = 0;
    for (int k = 0; k < gi.m_numberSideHdgCols && k < static_cast<int>(gi.m_sideHdgWidths.size()); ++k)
        sum += std::max(0, gi.m_sideHdgWidths[static_cast<std::size_t>(k)]);
    return static_cast<int>(std::min<long long>(sum, 1 << 20));
}

// Works like HeadingWidth, over the top heading rows.
int CUGPrinter::HeadingHeight() const
{
    const CUGGridInfo& gi = *m_ctrl->GetSheetInfo();
    long long sum = 0;
    for (int k = 0; k < gi.m_numberTopHdgRows && k < static_cast<int>(gi.m_topHdgHeights.size()); ++k)
        sum += std::max(0, gi.m_topHdgHeights[static_cast<std::size_t>(k)]);
    return static_cast<int>(std::min<long long>(sum, 1 << 20));
}

int CUGPrinter::PrintInit(CDC* dc, int preview, int startCol, long startRow, int endCol, long endRow)
{
    (void)preview; // the preview flag changes nothing
    // The pages are reset first, so a null context or grid leaves 0 pages rather than an old
    // layout.
    m_pages.clear();
    m_colPages = m_rowPages = 0;
    if (!dc || !m_ctrl)
        return 0;
    // A context whose window extent is not 1 wide was scaled by the caller: keep its mapping.
    dc->SetMapMode(MM_ANISOTROPIC);
    // SetWindowExt returns the extent the context had. A width other than 1 means the caller set
    // its own mapping, and that extent is put back.
    const CSize previous = dc->SetWindowExt(1, 1);
    const bool callerScaled = previous.cx != 1;
    if (callerScaled)
        dc->SetWindowExt(previous);
    // GetDeviceCaps reports HORZRES and VERTRES in pixels and HORZSIZE and VERTSIZE in
    // millimetres.
    CUGPrintDevice device;
    device.horzRes = dc->GetDeviceCaps(HORZRES);
    device.vertRes = dc->GetDeviceCaps(VERTRES);
    device.horzSize = dc->GetDeviceCaps(HORZSIZE);
    device.vertSize = dc->GetDeviceCaps(VERTSIZE);
    return Layout(device, callerScaled, startCol, startRow, endCol, endRow);
}

// All layout happens here from the device's numbers alone. Each call rebuilds m_pages and the
// scales from scratch.
int CUGPrinter::Layout(const CUGPrintDevice& device, bool callerScaled, int startCol, long startRow, int endCol,
                       long endRow)
{
    m_pages.clear();
    m_colPages = m_rowPages = 0;
    m_callerScaled = callerScaled;
    // A device without a size, or margins that leave no paper, give no pages (and no division
    // by zero below).
    if (!m_ctrl || device.horzRes <= 0 || device.vertRes <= 0 || device.horzSize <= 0 || device.vertSize <= 0)
        return 0;
    const int widthMm = device.horzSize - m_marginLeft - m_marginRight;
    const int heightMm = device.vertSize - m_marginTop - m_marginBottom;
    // Converts the printable millimetres into the grid's pixel units, the budget for column widths
    // and row heights. For example, 160 mm gives 606.
    m_printWidth = static_cast<int>(3.79 * widthMm);
    m_printHeight = static_cast<int>(3.78 * heightMm);
    if (widthMm <= 0 || heightMm <= 0 || m_printWidth <= 0 || m_printHeight <= 0)
        return 0;

    const double horzPerMm = static_cast<double>(device.horzRes) / device.horzSize;
    const double vertPerMm = static_cast<double>(device.vertRes) / device.vertSize;
    // The printable width in printer pixels divided by the grid pixels printed across it. Example:
    // horzRes 4800 and horzSize 210 give about 22.86 pixels per mm; 160 mm is about 3657 pixels;
    // 3657 / 606 gives an hScale of about 6.03.
    m_hScale = widthMm * horzPerMm / m_printWidth;
    m_vScale = heightMm * vertPerMm / m_printHeight;
    m_leftMargin = static_cast<int>(m_marginLeft * horzPerMm);
    m_topMargin = static_cast<int>(m_marginTop * vertPerMm);
    m_rightEdge = static_cast<int>(device.horzRes - horzPerMm * m_marginRight);
    m_bottomEdge = static_cast<int>(device.vertRes - vertPerMm * m_marginBottom);
    m_pageWidth = device.horzRes;
    m_pageHeight = device.vertRes;
    // Without the caller's mapping, every figure is shrunk to logical units of m_divisor printer
    // pixels. Example: 4800 / 450 = 10, so hScale becomes about 0.603 and a 571-pixel margin
    // becomes 57. When the caller scaled the context, these figures stay in printer pixels and
    // m_divisor keeps its earlier value.
    if (!callerScaled) {
        m_divisor = std::max(1, device.horzRes / 450);
        m_hScale /= m_divisor;
        m_vScale /= m_divisor;
        m_leftMargin /= m_divisor;
        m_topMargin /= m_divisor;
        m_rightEdge /= m_divisor;
        m_bottomEdge /= m_divisor;
        m_pageWidth /= m_divisor;
        m_pageHeight /= m_divisor;
    }

    // The block, kept inside the sheet.
    const int cols = m_ctrl->GetNumberCols();
    const long rows = m_ctrl->GetNumberRows();
    // An empty sheet gives no pages.
    if (cols <= 0 || rows <= 0)
        return 0;
    // Reversed ends are swapped and then clamped, so columns -3..50 on a 10-column sheet become
    // 0..9.
    if (startCol > endCol)
        std::swap(startCol, endCol);
    if (startRow > endRow)
        std::swap(startRow, endRow);
    startCol = std::clamp(startCol, 0, cols - 1);
    endCol = std::clamp(endCol, 0, cols - 1);
    startRow = std::clamp(startRow, 0L, rows - 1);
    endRow = std::clamp(endRow, 0L, rows - 1);

    // Negative sizes count as 0, so they never shorten a page.
    std::vector<int> widths;
    widths.reserve(static_cast<std::size_t>(endCol - startCol + 1));
    for (int c = startCol; c <= endCol; ++c)
        widths.push_back(std::max(0, m_ctrl->GetColWidth(c)));
    std::vector<int> heights;
    heights.reserve(static_cast<std::size_t>(endRow - startRow + 1));
    for (long r = startRow; r <= endRow; ++r)
        heights.push_back(std::max(0, m_ctrl->GetRowHeight(r)));

    // Headings are charged to every page only when they are printed.
    const auto colRuns = UGCutIntoPages(widths, startCol, m_printSideHeading ? HeadingWidth() : 0, m_printWidth);
    const auto rowRuns = UGCutIntoPages(heights, startRow, m_printTopHeading ? HeadingHeight() : 0, m_printHeight);
    m_colPages = static_cast<int>(colRuns.size());
    m_rowPages = static_cast<int>(rowRuns.size());
    m_pages.reserve(colRuns.size() * rowRuns.size());
    int number = 0;
    // Row bands form the outer loop, so numbering runs across before it runs down. With 2 column
    // runs and 3 row bands, page 3 is the second band's first column run.
    for (const auto& band : rowRuns) {
        for (const auto& colPage : colRuns) {
            CUGPrintPage page;
            page.page = ++number;
            page.startCol = static_cast<int>(colPage.first);
            page.endCol = static_cast<int>(colPage.second);
            page.startRow = band.first;
            page.endRow = band.second;
            m_pages.push_back(page);
        }
    }
    return static_cast<int>(m_pages.size());
}

// Places the page's columns edge to edge from the left margin. Each extent is the grid width times
// m_hScale, truncated: 64 × 0.603 gives 38. Side headings come first with negative indices, the
// outermost (-n) leftmost. A zero or negative width gets no extent and takes no room.
std::vector<CUGPrinter::Extent> CUGPrinter::ColumnExtents(const CUGPrintPage& page) const
{
    std::vector<Extent> extents;
    int x = m_leftMargin;
    auto add = [&](int col, int width) {
        const int size = static_cast<int>(width * m_hScale);
        if (width <= 0)
            return;
        extents.push_back(Extent{col, x, x + size});
        x += size;
    };
    const CUGGridInfo& gi = *m_ctrl->GetSheetInfo();
    if (m_printSideHeading) {
        for (int k = gi.m_numberSideHdgCols - 1; k >= 0; --k)
            add(-1 - k, gi.m_sideHdgWidths[static_cast<std::size_t>(k)]);
    }
    for (int c = page.startCol; c <= page.endCol; ++c)
        add(c, m_ctrl->GetColWidth(c));
    return extents;
}

// Places the rows the same way from the top margin. Top headings come first, indexed -1 to -n.
std::vector<CUGPrinter::Extent> CUGPrinter::RowExtents(const CUGPrintPage& page) const
{
    std::vector<Extent> extents;
    int y = m_topMargin;
    auto add = [&](long row, int height) {
        const int size = static_cast<int>(height * m_vScale);
        if (height <= 0)
            return;
        extents.push_back(Extent{static_cast<int>(row), y, y + size});
        y += size;
    };
    const CUGGridInfo& gi = *m_ctrl->GetSheetInfo();
    if (m_printTopHeading) {
        for (int k = gi.m_numberTopHdgRows - 1; k >= 0; --k)
            add(-1 - k, gi.m_topHdgHeights[static_cast<std::size_t>(k)]);
    }
    for (long r = page.startRow; r <= page.endRow; ++r)
        add(r, m_ctrl->GetRowHeight(r));
    return extents;
}

// Answers only while PrintPage is drawing, by a linear search. Heading columns have negative
// indices, and either out pointer may be null.
bool CUGPrinter::GetPrintedColExtent(int col, int* left, int* right) const
{
    if (!m_printing)
        return false;
    for (const Extent& e : m_colExtents) {
        if (e.index != col)
            continue;
        if (left)
            *left = e.start;
        if (right)
            *right = e.end;
        return true;
    }
    return false;
}

namespace {

// The first extent whose index lies in [lo, hi] and the span of all such extents.
struct Span {
    bool found = false;
    int first = 0;
    int start = 0;
    int end = 0;
};

// Because the extents are in order and contiguous, the first match gives first and start, and the
// last match gives end. When nothing matches, found stays false and the numbers stay 0.
template <class Extents>
Span SpanOf(const Extents& extents, long lo, long hi)
{
    Span span;
    for (const auto& e : extents) {
        if (e.index < lo || e.index > hi)
            continue;
        if (!span.found) {
            span.found = true;
            span.first = e.index;
            span.start = e.start;
        }
        span.end = e.end;
    }
    return span;
}

} // namespace

int CUGPrinter::PrintPage(CDC* dc, int pageNumber)
{
    if (!dc || !m_ctrl || pageNumber < 1 || pageNumber > static_cast<int>(m_pages.size()))
        return 1;
    // pageNumber counts from 1.
    const CUGPrintPage page = m_pages[static_cast<std::size_t>(pageNumber - 1)];
    // The page leaves the context's mapping and objects as the caller had them, so that page
    // texts drawn afterwards use the caller's units.
    const int saved = dc->SaveDC();
    if (!m_callerScaled) {
        // One logical unit becomes m_divisor device pixels, which matches the units Layout divided
        // into.
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(1, 1);
        dc->SetViewportExt(m_divisor, m_divisor);
    }
    m_colExtents = ColumnExtents(page);
    const std::vector<Extent> rowExtents = RowExtents(page);
    // These are set before any cell is drawn, so GetPrintedColExtent and GetLastPrintedCol answer
    // for this page while drawing goes on.
    m_lastPrintedCol = page.endCol;
    m_printing = true;
    // The right end of the page's last printed column, but never beyond the right margin edge.
    const int clipRight = m_colExtents.empty() ? m_rightEdge : std::min(m_rightEdge, m_colExtents.back().end);

    bool cornerDone = false;
    CUGCell cell;
    for (const Extent& r : rowExtents) {
        for (const Extent& c : m_colExtents) {
            const long row = r.index;
            const int col = c.index;
            // Every pairing of a heading column with a heading row falls here. Only the first one
            // draws, as one cell over all negative-index columns and rows, and it is clipped to
            // its own right edge.
            if (col < 0 && row < 0) {
                // The corner: one cell over the headings' width and height.
                if (cornerDone)
                    continue;
                cornerDone = true;
                const Span across = SpanOf(m_colExtents, -0x7fffffffL, -1);
                const Span down = SpanOf(rowExtents, -0x7fffffffL, -1);
                cell.ClearAll();
                m_ctrl->GetCellIndirect(-1, -1, &cell);
                PrintCell(dc, -1, -1, &cell, RECT{across.start, down.start, across.end, down.end}, across.end);
                continue;
            }
            cell.ClearAll();
            m_ctrl->GetCellIndirect(col, row, &cell);
            int sc = col, ec = col;
            long sr = row, er = row;
            // Only cells of the block itself take this path; heading cells are printed plainly.
            if (col >= 0 && row >= 0 && cell.IsPropertySet(UGCELL_JOIN_SET) &&
                m_ctrl->JoinedBlock(col, row, &sc, &sr, &ec, &er)) {
                // A joined block is printed once, over the part of it on this page, with the
                // origin's cell; the grid itself is not touched.
                const Span across = SpanOf(m_colExtents, std::max(sc, page.startCol), std::min(ec, page.endCol));
                // The block is cut to this page. It is drawn only at its first printed column and
                // row. Example: a block over columns 3..6 and rows 10..12 on a page starting at
                // column 5 is drawn from (5, 10), with cell (3, 10)'s contents, and its other
                // cells are skipped.
                const Span down = SpanOf(rowExtents, std::max(sr, page.startRow), std::min(er, page.endRow));
                if (!across.found || !down.found || across.first != col || down.first != row)
                    continue;
                cell.ClearAll();
                m_ctrl->GetCellIndirect(sc, sr, &cell);
                const RECT block{across.start, down.start, across.end, down.end};
                // A joined block is clipped to its own right edge, so its text does not spill.
                PrintCell(dc, sc, sr, &cell, block, block.right);
                continue;
            }
            PrintCell(dc, col, row, &cell, RECT{c.start, r.start, c.end, r.end}, clipRight);
        }
    }

    // Draws only the left and top edges of the printed area, from bottom-left up to top-left and
    // across to top-right, with a 1-unit black pen.
    if (m_printFrame && !m_colExtents.empty() && !rowExtents.empty()) {
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        CPen* old = dc->SelectObject(&pen);
        const int left = m_colExtents.front().start;
        const int top = rowExtents.front().start;
        dc->MoveTo(left, rowExtents.back().end);
        dc->LineTo(left, top);
        dc->LineTo(m_colExtents.back().end, top);
        dc->SelectObject(old);
    }
    // Cleared so that queries made outside drawing answer false and -1.
    m_printing = false;
    m_colExtents.clear();
    m_lastPrintedCol = -1;
    dc->RestoreDC(saved);
    return 0;
}

// Draws one cell or block through its cell type, in its own saved context state.
void CUGPrinter::PrintCell(CDC* dc, int col, long row, CUGCell* cell, RECT rect, int clipRight)
{
    // An empty or inverted rectangle draws nothing.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // The clip reaches right to the page's last printed column so that a left-aligned text may
    // spill into the empty cells after it; the cell types keep everything else inside the cell.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(rect.left, rect.top, std::max<int>(rect.right, clipRight), rect.bottom);
    // A cell that sets no cell type is drawn by type 0.
    CUGCellType* type = m_ctrl->GetCellType(cell->IsPropertySet(UGCELL_CELLTYPE_SET) ? cell->GetCellType() : 0);
    type->DrawScaled(dc, &rect, col, row, cell);
    dc->RestoreDC(saved);
}
