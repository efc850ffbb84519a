#pragma once
// Cuts a block of cells into printer pages and renders one page at a time on a printer device
// context. The grid owns one; its owner runs the print job (dialog, document, page loop,
// headers and footers) and calls CUGCtrl::PrintInit once, then CUGCtrl::PrintPage per page.
//
// Units: the page is laid out in screen pixels (column widths and row heights as the grid
// keeps them) and each one is drawn as "scale" logical units; unless the caller scaled the
// context itself, a logical unit is "divisor" printer pixels (a divisor of HORZRES / 450 keeps
// the logical page about 450 units wide whatever the printer's resolution).
#include "platform/base/Geometry.h"
#include "platform/base/WinTypes.h"

#include <vector>

class CDC;
class CUGCell;
class CUGCtrl;

// One printed page: its number (from 1) and the columns and rows on it.
struct CUGPrintPage {
    int page = 0;
    int startCol = 0;
    int endCol = 0;
    long startRow = 0;
    long endRow = 0;
};

// What a printer reports of itself (GetDeviceCaps).
struct CUGPrintDevice {
    int horzRes = 0;  // pixels
    int vertRes = 0;
    int horzSize = 0; // millimetres
    int vertSize = 0;
};

// Print option numbers (CUGCtrl::PrintSetOption, PrintGetOption).
constexpr int UG_PRINT_TOPHEADING = 1;
constexpr int UG_PRINT_SIDEHEADING = 2;
constexpr int UG_PRINT_LEFTMARGIN = 3;
constexpr int UG_PRINT_TOPMARGIN = 4;
constexpr int UG_PRINT_RIGHTMARGIN = 5;
constexpr int UG_PRINT_BOTTOMMARGIN = 6;
constexpr int UG_PRINT_FRAME = 10;

// Splits the sizes of items first..last (columns or rows) into runs that fit "space": each run
// starts with "lead" (a heading printed on every page) and ends before the item that would
// overflow; an item larger than the space on its own forms a run of its own. Returns the runs
// as (first, last) pairs in order.
std::vector<std::pair<long, long>> UGCutIntoPages(const std::vector<int>& sizes, long first, long lead,
                                                  long long space);

class CUGPrinter {
public:
    explicit CUGPrinter(CUGCtrl* ctrl) : m_ctrl(ctrl) {}

    // Lays the block out and returns the number of pages (0 when nothing fits on the paper).
    int PrintInit(CDC* dc, int preview, int startCol, long startRow, int endCol, long endRow);
    // Renders page "page" (from 1): 0, or 1 for a page that does not exist.
    int PrintPage(CDC* dc, int page);
    int PrintSetOption(int option, long value);
    int PrintGetOption(int option, long* value) const;

    // The layout part of PrintInit for a printer that reports "device"; callerScaled tells that
    // the caller set up the context's mapping itself.
    int Layout(const CUGPrintDevice& device, bool callerScaled, int startCol, long startRow, int endCol,
               long endRow);

    const std::vector<CUGPrintPage>& Pages() const { return m_pages; }
    int GetColPages() const { return m_colPages; }
    int GetRowPages() const { return m_rowPages; }
    double GetHScale() const { return m_hScale; }
    double GetVScale() const { return m_vScale; }
    int GetDivisor() const { return m_divisor; }
    int GetPrintWidth() const { return m_printWidth; }
    int GetPrintHeight() const { return m_printHeight; }
    RECT GetMargins() const { return RECT{m_leftMargin, m_topMargin, m_rightEdge, m_bottomEdge}; }

    // While a page is rendered: the left and right edge of a printed column in logical units,
    // false when the column is not on the page.
    bool GetPrintedColExtent(int col, int* left, int* right) const;
    // The last printed column of the page being rendered (-1 outside rendering).
    int GetLastPrintedCol() const { return m_printing ? m_lastPrintedCol : -1; }
    bool IsRendering() const { return m_printing; }

private:
    struct Extent {
        int index = 0;
        int start = 0;
        int end = 0;
    };

    std::vector<Extent> ColumnExtents(const CUGPrintPage& page) const;
    std::vector<Extent> RowExtents(const CUGPrintPage& page) const;
    int HeadingWidth() const;
    int HeadingHeight() const;
    void PrintCell(CDC* dc, int col, long row, CUGCell* cell, RECT rect, int clipRight);

    CUGCtrl* m_ctrl = nullptr;
    std::vector<CUGPrintPage> m_pages;
    int m_colPages = 0;
    int m_rowPages = 0;
    double m_vScale = 1.0;
    double m_hScale = 1.0;
    int m_leftMargin = 0;
    int m_topMargin = 0;
    int m_rightEdge = 0;
    int m_bottomEdge = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_divisor = 7;
    bool m_callerScaled = false;
    int m_printWidth = 0;
    int m_printHeight = 0;

    int m_printTopHeading = 0;
    int m_printSideHeading = 0;
    int m_marginLeft = 25;
    int m_marginTop = 25;
    int m_marginRight = 25;
    int m_marginBottom = 25;
    int m_printFrame = 1;

    // The page being rendered: its printed columns' extents.
    std::vector<Extent> m_colExtents;
    int m_lastPrintedCol = -1;
    bool m_printing = false;
};
