/*
 * Turns the base grid into a worksheet by overriding CUGCtrl's cell operations and notifications.
 * Each cell operation maps its data column through MapCol, which is FindGridCol over the base's
 * column translation, before calling the base. The look is worked out when cells are read.
 * OnGetCell fills heading texts and softens highlights using RowHasSelection and ColHasSelection
 * over the sheet's multi-select blocks. OnDrawFocusRect frames the selection and queues the cells
 * around it on the grid window. Fonts and the heading pen are members handed to cells by pointer,
 * and menu commands rewrite the selected cells through ChangeSelectedCells.
 */
#include "grid/CUGExcel.h"

#include "grid/CExcelSideHdg.h"
#include "grid/CExcelTopHdg.h"
#include "grid/CUGGrid.h"
#include "grid/CUGGridInfo.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTopHdg.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <string>

namespace {

// Whether the intervals together cover every index of [lo, hi].
bool Covers(std::vector<std::pair<long, long>> parts, long lo, long hi)
{
    // Sorting by start lets one pass track next, the lowest index not yet covered; a part starting
    // beyond next leaves a gap. Example with lo 0 and hi 5: (3,5),(0,2) sort to (0,2),(3,5), and
    // next goes 0, 3, 6; since 6 > 5 the result is true. With (0,1),(3,5), next stops at 2 < 3 and
    // the result is false. The vector is taken by value, so the caller's list keeps its order.
    std::sort(parts.begin(), parts.end());
    long next = lo;
    for (const auto& [a, b] : parts) {
        if (a > next)
            return false;
        next = std::max(next, b + 1);
        if (next > hi)
            return true;
    }
    // With no parts next stays lo, so any range with lo ≤ hi counts as uncovered.
    return next > hi;
}

} // namespace

// The pen exists before OnSetup hands its address to the heading and grid defaults, and it lives
// as long as the grid.
CUGExcel::CUGExcel() { m_headingPen.CreatePen(PS_SOLID, 1, kHeadingPenColor); }

CUGExcel::~CUGExcel()
{
    // The window and its parts go first: they may still hold the fonts and the pen.
    if (m_hWnd)
        DestroyWindow();
}

// ---- column mapping ---------------------------------------------------------------------------------

int CUGExcel::FindGridCol(int col) const
{
    // A column outside the sheet maps to 0, which is also the answer for a column that no grid
    // column shows.
    if (col < 0 || col >= GetNumberCols())
        return 0;
    if (GetColTranslation(col) == col)
        return col;
    // Linear search, where the lowest grid column translated to col wins. Example: translations
    // 0→2, 1→0, 2→1 give FindGridCol(0) = 1, since GetColTranslation(1) is 0.
    for (int c = 0; c < GetNumberCols(); ++c)
        if (GetColTranslation(c) == col)
            return c;
    return 0;
}

int CUGExcel::MapCol(int col) const { return col < 0 || col >= GetNumberCols() ? col : FindGridCol(col); }

int CUGExcel::GetCell(int col, long row, CUGCell* cell) { return CUGCtrl::GetCell(MapCol(col), row, cell); }
int CUGExcel::SetCell(int col, long row, CUGCell* cell) { return CUGCtrl::SetCell(MapCol(col), row, cell); }
int CUGExcel::QuickSetText(int col, long row, const char* text)
{
    return CUGCtrl::QuickSetText(MapCol(col), row, text);
}
const char* CUGExcel::QuickGetText(int col, long row) { return CUGCtrl::QuickGetText(MapCol(col), row); }
int CUGExcel::GotoCell(int col, long row) { return CUGCtrl::GotoCell(MapCol(col), row); }
int CUGExcel::RedrawCell(int col, long row) { return CUGCtrl::SelectCell(MapCol(col), row); }
int CUGExcel::SelectRange(int startCol, long startRow, int endCol, long endRow)
{
    return CUGCtrl::SelectRange(MapCol(startCol), startRow, MapCol(endCol), endRow);
}
int CUGExcel::DeleteCell(int col, long row) { return CUGCtrl::DeleteCell(MapCol(col), row); }
int CUGExcel::RepaintCell(int col, long row) { return CUGCtrl::RedrawCell(MapCol(col), row); }

int CUGExcel::GetColWidth(int col, int* width) const
{
    if (!width)
        return 0;
    // Row-heading columns are counted from -1: col -1 is index 0 and -2 is index 1. Example with
    // two such columns: col -2 reads m_sideHdgWidths[1], while col -3 (index 2) falls back to
    // m_sideHdgWidth.
    if (col < 0) {
        const CUGGridInfo& gi = *GetSheetInfo();
        const int index = -col - 1;
        *width = index < gi.m_numberSideHdgCols ? gi.m_sideHdgWidths[static_cast<std::size_t>(index)]
                                                : gi.m_sideHdgWidth;
        return 0;
    }
    CUGCtrl::GetColWidth(MapCol(col), width);
    return 0;
}

int CUGExcel::GetCurrentCol() const { return MapCol(CUGCtrl::GetCurrentCol()); }

int CUGExcel::EnumFirstSelected(int* col, long* row)
{
    const int result = CUGCtrl::EnumFirstSelected(col, row);
    // A column is rewritten only on a successful step (0) that has a column pointer; the row is
    // reported as the base gives it.
    if (result == 0 && col)
        *col = MapCol(*col);
    return result;
}

int CUGExcel::EnumNextSelected(int* col, long* row)
{
    const int result = CUGCtrl::EnumNextSelected(col, row);
    if (result == 0 && col)
        *col = MapCol(*col);
    return result;
}

int CUGExcel::FitToWindow(int startCol, int endCol)
{
    return CUGCtrl::FitToWindow(MapCol(startCol), MapCol(endCol));
}

int CUGExcel::BestFit(int startCol, int endCol, int rowsToMeasure, int)
{
    // The caller's flags are dropped, and the base always gets 0.
    return CUGCtrl::BestFit(MapCol(startCol), MapCol(endCol), rowsToMeasure, 0);
}

// ---- fonts ----------------------------------------------------------------------------------------------

CFont* CUGExcel::FindOrCreateFont(const LOGFONT& log)
{
    // Equal fonts share one entry, so cells asking for the same description receive the same CFont
    // pointer.
    for (const FontEntry& entry : m_fonts)
        if (SameFont(entry.log, log))
            return entry.font.get();
    FontEntry entry;
    entry.log = log;
    entry.font = std::make_unique<CFont>();
    // A font that cannot be created is not listed; the caller gets nullptr and its cells keep
    // their earlier font.
    if (!entry.font->CreateFontIndirect(&log))
        return nullptr;
    // Each CFont is held by unique_ptr, so its address stays put when the vector grows and
    // pointers already given to cells remain valid.
    m_fonts.push_back(std::move(entry));
    return m_fonts.back().font.get();
}

CFont* CUGExcel::AddFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                         BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outputPrecision, BYTE clipPrecision,
                         BYTE quality, BYTE pitchAndFamily, const char* faceName)
{
    // The font's own description decides equality, so that a font asked for by its arguments
    // and one asked for by its LOGFONT are the same entry.
    CFont probe;
    if (!probe.CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                          outputPrecision, clipPrecision, quality, pitchAndFamily, faceName))
        return nullptr;
    // The probe is destroyed on return; the listed font is a separate CFont built from the
    // description read here.
    LOGFONT log{};
    probe.GetLogFont(&log);
    return FindOrCreateFont(log);
}

// ---- the look -------------------------------------------------------------------------------------------

COLORREF CUGExcel::Blend(COLORREF a, COLORREF b, double f)
{
    // Ordering the two colours by whole value makes the result independent of argument order,
    // because f is always measured from the smaller one.
    const COLORREF lo = std::min(a, b);
    const COLORREF hi = std::max(a, b);
    COLORREF result = 0;
    // Shifts 0, 8 and 16 walk the three colour channels, and the top byte of the result stays 0.
    // Example with a 0x0000FF, b 0x00FF00 and f 0.6: lo is a. Channel 0 gives 255 + (0 − 255)·0.6
    // = 102, channel 8 gives 0 + 255·0.6 = 153 and channel 16 gives 0, so the result is 0x009966.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int l = static_cast<int>((lo >> shift) & 0xFF);
        const int h = static_cast<int>((hi >> shift) & 0xFF);
        // The difference is negative when the smaller colour has the larger channel. The product
        // is truncated toward zero, and the mask keeps the sum within one byte.
        const int mixed = (l + static_cast<int>((h - l) * f)) & 0xFF;
        result |= static_cast<COLORREF>(mixed) << shift;
    }
    return result;
}

CString CUGExcel::ColumnLetters(int col)
{
    std::string letters;
    if (col < 0)
        return CString();
    // Bijective base 26: n is the 1-based column, and each step takes (n − 1) % 26 as the next
    // letter from the right and moves on to (n − 1) / 26. Example: col 27 starts at n 28, giving
    // 'B', then n 1 gives 'A', so the result is "AB"; col 25 gives "Z". The long long keeps col +
    // 1 from overflowing for the largest int.
    for (long long n = static_cast<long long>(col) + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return CString(letters.c_str());
}

bool CUGExcel::RowHasSelection(long row) const
{
    const CUGGridInfo& gi = *GetSheetInfo();
    const CUGMultiSelect& select = gi.m_multiSelect;
    const int blocks = select.GetNumberBlocks();
    if (row < 0)
        return false;
    // Without blocks, only the current row counts as holding a selection.
    if (blocks == 0)
        return row == gi.m_currentRow;
    // The later block decides over the earlier ones: walking back, a selecting block with a
    // column of this row that no later block decided holds a selected cell.
    std::vector<std::pair<long, long>> decided;
    // The cost grows with the number of blocks, not with their area. Example: block 0 selects
    // columns 0–5 over rows 0–3, and block 1, which does not select, spans columns 0–5 of row 2.
    // For row 2, block 1 is met first and decides columns 0–5, so block 0 adds nothing and the
    // answer is false. For row 1, block 1 is skipped and block 0 gives true.
    for (int i = blocks - 1; i >= 0; --i) {
        int left = 0, right = 0;
        long top = 0, bottom = 0;
        const int selects = select.GetBlock(i, &left, &top, &right, &bottom);
        if (row < top || row > bottom)
            continue;
        // A block counts as selecting when GetBlock returns 1; any other result only records the
        // columns the block decides.
        if (selects == 1 && !Covers(decided, left, right))
            return true;
        decided.emplace_back(left, right);
    }
    return false;
}

bool CUGExcel::ColHasSelection(int col) const
{
    const CUGGridInfo& gi = *GetSheetInfo();
    const CUGMultiSelect& select = gi.m_multiSelect;
    const int blocks = select.GetNumberBlocks();
    if (col < 0)
        return false;
    // Mirrors RowHasSelection with rows and columns exchanged. Without blocks only the current
    // column counts; otherwise the blocks are walked from the last, with row intervals tested by
    // Covers.
    if (blocks == 0)
        return col == gi.m_currentCol;
    std::vector<std::pair<long, long>> decided;
    for (int i = blocks - 1; i >= 0; --i) {
        int left = 0, right = 0;
        long top = 0, bottom = 0;
        const int selects = select.GetBlock(i, &left, &top, &right, &bottom);
        if (col < left || col > right)
            continue;
        if (selects == 1 && !Covers(decided, top, bottom))
            return true;
        decided.emplace_back(top, bottom);
    }
    return false;
}

void CUGExcel::RepaintHeadings()
{
    // Invalidate(FALSE) queues a repaint without erasing, and a heading window not yet created is
    // skipped.
    if (GetTopHdgWnd() && GetTopHdgWnd()->m_hWnd)
        GetTopHdgWnd()->Invalidate(FALSE);
    if (GetSideHdgWnd() && GetSideHdgWnd()->m_hWnd)
        GetSideHdgWnd()->Invalidate(FALSE);
}

// ---- notifications ----------------------------------------------------------------------------------

void CUGExcel::OnSetup()
{
    // The worksheet headings select whole columns and rows; the grid owns them from here.
    SetTopHeadingWindow(new CExcelTopHdg);
    SetSideHeadingWindow(new CExcelSideHdg);

    // A negative height asks GDI for that character height, and weight 200 is lighter than normal.
    // When either font fails, the matching default keeps its own font.
    CFont* headingFont = AddFont(-13, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CFont* gridFont = AddFont(-11, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");

    CUGCell heading;
    GetHeadingDefault(&heading);
    heading.SetBorder(UG_BDR_RTHIN | UG_BDR_BTHIN);
    heading.SetBackColor(kHeadingBack);
    heading.SetHighlightBackColor(kHeadingHighlightBack);
    // Both defaults point at the member pen, so the pen must outlive every cell that copied these
    // defaults.
    heading.SetBorderPen(&m_headingPen);
    if (headingFont)
        heading.SetFont(headingFont);
    SetHeadingDefault(&heading);

    CUGCell cell;
    GetGridDefault(&cell);
    if (gridFont)
        cell.SetFont(gridFont);
    cell.SetBorderPen(&m_headingPen);
    cell.SetBorder(UG_BDR_RTHIN | UG_BDR_BTHIN);
    SetGridDefault(&cell);

    EnableMenu(1);
    EnableGridLines(0);
    SetMultiSelectMode(1);
    SetDoubleBufferMode(1);
    SetVScrollMode(1);
    SetHScrollMode(1);
    SetUserSizingMode(2);
}

// Every move of the current cell and of the view is allowed.
int CUGExcel::OnCanMove(int, long, int, long) { return 1; }
int CUGExcel::OnCanViewMove(int, long, int, long) { return 1; }

// A column with a width is always resizable. Example with widths 0, 0, 30, 0: column 3 finds
// column 2 visible and may be sized, while column 1 finds only column 0, which is hidden, and may
// not.
int CUGExcel::OnCanSizeCol(int col)
{
    if (CUGCtrl::GetColWidth(col) != 0)
        return 1;
    // A hidden column can be pulled open only from a visible column to its left.
    for (int c = 0; c < col; ++c)
        if (CUGCtrl::GetColWidth(c) > 0)
            return 1;
    return 0;
}

// When nothing is selected the heading tint follows the current cell, so each move repaints both
// headings.
void CUGExcel::OnColChange(int, int) { RepaintHeadings(); }
void CUGExcel::OnRowChange(long, long) { RepaintHeadings(); }

void CUGExcel::OnMouseMove(int, long, POINT*, UINT flags, BOOL)
{
    // The selection grows while the left button drags, so the tint is refreshed on every move.
    if (flags & MK_LBUTTON)
        RepaintHeadings();
}

void CUGExcel::OnCornerBtnLClicked(int updn, RECT*, POINT*, BOOL processed)
{
    // Acts only on the release (updn 0) of a click the base has not already handled.
    if (updn || processed)
        return;
    SelectRange(0, 0, GetNumberCols() - 1, GetNumberRows() - 1);
    RepaintHeadings();
}

void CUGExcel::MoveTo(int col, long row)
{
    CUGGridInfo& gi = *GetSheetInfo();
    CUGMultiSelect& select = gi.m_multiSelect;
    // The cells of the selection left behind are drawn again without it.
    int left = 0, right = 0;
    long top = 0, bottom = 0;
    // GetTotalRange returns 0 when a range exists; those cells are queued so that their highlight
    // is removed.
    if (select.GetTotalRange(&left, &top, &right, &bottom) == 0)
        AddToRedraw(left, top, right, bottom);
    // Before the move, the selection shrinks to a one-cell block at the target.
    select.ClearAll();
    select.StartBlock(col, row);
    // A range extended with Shift ends on the cell the move may go to: the move is made all
    // the same, so that the current cell follows and the grid is drawn again.
    const int dragCol = gi.m_dragCol;
    const long dragRow = gi.m_dragRow;
    if (col == dragCol && row == dragRow)
        gi.m_dragCol = -1;
    // When GotoCell refuses the move, the saved drag cell is put back, so a refused move leaves it
    // as it was.
    if (GotoCell(col, row) != 0) {
        gi.m_dragCol = dragCol;
        gi.m_dragRow = dragRow;
    }
}

void CUGExcel::OnKeyDown(UINT* vcKey, BOOL)
{
    if (!vcKey)
        return;
    const int lastCol = GetNumberCols() - 1;
    const long lastRow = GetNumberRows() - 1;
    const int c = GetCurrentCol();
    const long r = GetCurrentRow();
    int col = c;
    long row = r;
    const bool ctrl = IsControlDown();
    // The key is read but never changed. CUGGrid::OnKeyDown calls this before its own switch, so
    // it still acts on the same key afterwards.
    switch (*vcKey) {
    case VK_TAB:
        // Tab wraps around within the row. Example with five columns (lastCol 4): Tab at column 4
        // goes to 0, and Shift+Tab at column 0 goes to 4; the row never changes.
        if (IsShiftDown())
            col = c > 0 ? c - 1 : lastCol;
        else
            col = c < lastCol ? c + 1 : 0;
        break;
    case VK_END:
        // End and Home change the row only when the current cell already sits in the last or first
        // column.
        if (c == lastCol)
            row = lastRow;
        break;
    case VK_HOME:
        if (c == 0)
            row = 0;
        break;
    case VK_LEFT:
        if (ctrl)
            col = 0;
        break;
    case VK_UP:
        if (ctrl)
            row = 0;
        break;
    case VK_RIGHT:
        if (ctrl)
            col = lastCol;
        break;
    case VK_DOWN:
        if (ctrl)
            row = lastRow;
        break;
    case VK_DELETE:
        // The cell is emptied and then repainted to show it, and the current cell stays where it
        // is.
        DeleteCell(c, r);
        RepaintCell(c, r);
        break;
    default:
        break;
    }
    // With no columns or no rows, lastCol or lastRow is -1; the non-negative test keeps MoveTo
    // away from such a target.
    if ((col != c || row != r) && col >= 0 && row >= 0)
        MoveTo(col, row);
}

void CUGExcel::OnGetCell(int col, long row, CUGCell* cell)
{
    if (!cell)
        return;
    // Worksheet headings: letters over the columns, numbers beside the rows, unless the
    // program gave a heading cell a text of its own. Only headings ask: formatting every
    // number of a large sheet to see whether it is empty is costly.
    const bool heading = (row == -1 && col >= 0) || (col == -1 && row >= 0);
    // Heading text counts as the program's own only when the text property is set and the text is
    // non-empty.
    const bool ownText =
        heading && cell->IsPropertySet(UGCELL_TEXT_SET) && cell->GetTextAsString() && *cell->GetTextAsString();
    if (!ownText && row == -1 && col >= 0) {
        // Example: column 27 is headed "AB".
        cell->SetText(ColumnLetters(col).GetString());
    } else if (!ownText && col == -1 && row >= 0) {
        // The side heading shows the row index itself with no decimals, so the first row is headed
        // 0.
        cell->SetNumberDecimals(0);
        cell->SetNumber(static_cast<double>(row));
    }

    // The rows and columns holding a selected cell get the softened highlight (drawn only on
    // the selected cells themselves); their headings are tinted. Only the record read for
    // display changes.
    if (col >= 0 && row >= 0) {
        // A data cell that lies in neither a selected row nor a selected column keeps its record
        // untouched.
        if (!RowHasSelection(row) && !ColHasSelection(col))
            return;
        // The highlight back colour is blended with the plain back colour at 0.6, and the
        // highlight text colour with the text colour at 0.2. Each blend is measured from the
        // numerically smaller colour, as Blend does.
        cell->SetHighlightBackColor(Blend(cell->GetBackColor(), cell->GetHighlightBackColor(), 0.6));
        cell->SetHighlightTextColor(Blend(cell->GetTextColor(), cell->GetHighlightTextColor(), 0.2));
        return;
    }
    // Row-heading columns other than the first (col below -1 with a row) return here. The corner
    // (-1, -1) passes, but both tests reject negative indices, so it is never tinted.
    if (col != -1 && row != -1)
        return;
    // In the top heading row is -1, so only the column test can succeed; in the side heading col
    // is -1, so only the row test can.
    if (RowHasSelection(row) || ColHasSelection(col))
        cell->SetBackColor(Blend(cell->GetBackColor(), cell->GetHighlightBackColor(), 0.6));
}

int CUGExcel::OnCellTypeNotify(long, int, long, long, LONG_PTR) { return 1; }
int CUGExcel::OnEditStart(int, long, CUGEditBase**) { return 1; }
int CUGExcel::OnEditVerify(int, long, CUGEditBase*, UINT*) { return 1; }
int CUGExcel::OnEditFinish(int, long, CUGEditBase*, const char*, BOOL) { return 1; }

int CUGExcel::OnEditContinue(int, long, int* newCol, long*)
{
    // The new column is translated and then mapped back to the grid column that shows it; with no
    // translation it comes back unchanged.
    if (newCol)
        *newCol = FindGridCol(GetColTranslation(*newCol));
    return 1;
}

// No help ids: when the cell area's WM_HELP gets 0, it calls no help.
int CUGExcel::OnGetHelpId(int, long, int) { return 0; }

int CUGExcel::OnMenuStart(int, long, int section)
{
    // The menu is emptied every time, so items never accumulate and any section other than the
    // cells gets an empty menu.
    EmptyMenu();
    if (section != UG_GRID)
        return 1;
    // The labels are written in UTF-8 and converted to GBK before AddMenuItem receives them as
    // narrow text.
    auto item = [this](int id, const char* utf8) { AddMenuItem(id, codepage::Utf8ToGbk(utf8).c_str()); };
    item(UGX_MENU_LARGERTEXT, "增大文字");
    item(UGX_MENU_SMALLERTEXT, "缩小文字");
    AddMenuItem(0, "");
    item(UGX_MENU_REDTEXT, "红色文字");
    item(UGX_MENU_BLACKTEXT, "黑色文字");
    AddMenuItem(0, "");
    item(UGX_MENU_YELLOWBACK, "黄色背景");
    item(UGX_MENU_WHITEBACK, "白色背景");
    AddMenuItem(0, "");
    item(UGX_MENU_MOSAIC, "文字马赛克");
    return 1;
}

template <class Change>
void CUGExcel::ChangeSelectedCells(Change change)
{
    // The cells are gathered first: writing a cell must not disturb the walk.
    std::vector<std::pair<int, long>> cells;
    int col = 0;
    long row = 0;
    // EnumFirstSelected and EnumNextSelected return 0 each time they deliver a cell.
    for (int more = EnumFirstSelected(&col, &row); more == 0; more = EnumNextSelected(&col, &row))
        cells.emplace_back(col, row);
    CUGCell cell;
    for (const auto& [c, r] : cells) {
        GetCell(c, r, &cell);
        change(cell);
        SetCell(c, r, &cell);
    }
}

void CUGExcel::ScaleSelectedFonts(double factor)
{
    ChangeSelectedCells([this, factor](CUGCell& cell) {
        // Cells without a font of their own are stored as read, so scaling never touches the
        // default font.
        if (!cell.IsPropertySet(UGCELL_FONT_SET) || !cell.GetFont())
            return;
        LOGFONT log{};
        if (!cell.GetFont()->GetLogFont(&log))
            return;
        // Example: height -11 times 1.1 is -12.1, stored as -12; times 0.9 it is -9.9, stored as
        // -9. FindOrCreateFont then shares the font with every other cell of that description.
        log.lfHeight = static_cast<LONG>(log.lfHeight * factor);
        if (CFont* font = FindOrCreateFont(log))
            cell.SetFont(font);
    });
}

void CUGExcel::SetSelectedTextColor(COLORREF color)
{
    ChangeSelectedCells([color](CUGCell& cell) { cell.SetTextColor(color); });
}

void CUGExcel::SetSelectedBackColor(COLORREF color)
{
    ChangeSelectedCells([color](CUGCell& cell) { cell.SetBackColor(color); });
}

void CUGExcel::ToggleFirstSelectedMosaic()
{
    int col = 0;
    long row = 0;
    // Nothing selected means there is nothing to toggle.
    if (EnumFirstSelected(&col, &row) != 0)
        return;
    CUGCell cell;
    GetCell(col, row, &cell);
    // Any param other than UG_TEXT_MOSAIC, not only 0, turns the mask on; turning it off sets 0.
    cell.SetParam(cell.GetParam() == UG_TEXT_MOSAIC ? 0 : UG_TEXT_MOSAIC);
    SetCell(col, row, &cell);
}

void CUGExcel::OnMenuCommand(int, long, int, int item)
{
    switch (item) {
    case UGX_MENU_LARGERTEXT: ScaleSelectedFonts(1.1); break;
    case UGX_MENU_SMALLERTEXT: ScaleSelectedFonts(0.9); break;
    case UGX_MENU_REDTEXT: SetSelectedTextColor(kRedText); break;
    case UGX_MENU_BLACKTEXT: SetSelectedTextColor(kBlackText); break;
    case UGX_MENU_YELLOWBACK: SetSelectedBackColor(kYellowBack); break;
    case UGX_MENU_WHITEBACK: SetSelectedBackColor(kWhiteBack); break;
    case UGX_MENU_MOSAIC: ToggleFirstSelectedMosaic(); break;
    default:
        // An unknown item returns without redrawing.
        return;
    }
    // One full redraw after the change shows every cell it touched.
    RedrawAll();
}

int CUGExcel::OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags)
{
    // The null checks come before the descending swap, so a null cell sorts after a real one in
    // both directions, and two nulls are equal.
    if (!cell1)
        return cell2 ? 1 : 0;
    if (!cell2)
        return -1;
    if (flags & UG_SORT_DESCENDING)
        std::swap(cell1, cell2);
    const char* text1 = cell1->GetTextAsString();
    const char* text2 = cell2->GetTextAsString();
    const bool has1 = text1 && *text1;
    const bool has2 = text2 && *text2;
    // The type is read from the first cell after the swap. When that type is numeric, both cells
    // compare by GetNumber, whatever the second cell holds.
    const short type = cell1->GetDataType();
    if (type == UGCELLDATA_NUMBER || type == UGCELLDATA_NUMERIC_TEXT || type == UGCELLDATA_CURRENCY) {
        const double a = cell1->GetNumber();
        const double b = cell2->GetNumber();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Two string cells that both lack text compare equal.
    if (type == UGCELLDATA_STRING && !has1 && !has2)
        return 0;
    // An empty cell sorts after one with text.
    if (!has1)
        return 1;
    if (!has2)
        return -1;
    return CString(text1).Compare(text2);
}

// Every section gets white; CUGGrid fills the blank area to the right of and below the cells with
// this colour.
COLORREF CUGExcel::GetDefaultBackColor(int) { return 0xFFFFFF; }

// ---- the selection frame ----------------------------------------------------------------------------

bool CUGExcel::VisibleRangeRect(int left, long top, int right, long bottom, RECT* rect, bool* topCut, bool* leftCut)
{
    const CUGGridInfo& gi = *GetSheetInfo();
    // The first column and row of the range that is on screen (locked ones count as shown).
    int firstCol = left;
    // A column scrolled off to the left (past the locked ones, before m_leftCol) starts the
    // visible part at m_leftCol. Example with one locked column, m_leftCol 5 and a range from
    // column 3: firstCol is 5 and leftCut is true, so the frame's left edge is not drawn.
    if (firstCol >= gi.m_numLockCols && firstCol < gi.m_leftCol)
        firstCol = gi.m_leftCol;
    long firstRow = top;
    if (firstRow >= gi.m_numLockRows && firstRow < gi.m_topRow)
        firstRow = gi.m_topRow;
    // The far edges are clipped to the last column and row drawn, which may be only partly shown.
    const int lastCol = std::min(right, gi.m_rightCol);
    const long lastRow = std::min(bottom, gi.m_bottomRow);
    // A range lying wholly before the view or beyond its edges has no visible part.
    if (firstCol > right || firstRow > bottom || firstCol > lastCol || firstRow > lastRow)
        return false;
    RECT a{}, b{};
    // rect, topCut and leftCut are written only when both corner cells have rectangles.
    if (GetCellRect(firstCol, firstRow, &a) != 0 || GetCellRect(lastCol, lastRow, &b) != 0)
        return false;
    *rect = RECT{a.left, a.top, b.right, b.bottom};
    *topCut = firstRow != top;
    *leftCut = firstCol != left;
    return rect->right > rect->left && rect->bottom > rect->top;
}

void CUGExcel::OnDrawFocusRect(CDC* dc, RECT* rect)
{
    if (!dc || !rect)
        return;
    CUGGridInfo& gi = *GetSheetInfo();
    const int blocks = gi.m_multiSelect.GetNumberBlocks();
    RECT r = *rect;
    bool topCut = false, leftCut = false;
    // With more than two blocks, only the two inner outlines are drawn, without the outer frame or
    // the handle.
    const bool innerOnly = gi.m_multiSelectFlag && blocks > 2;
    // With one or two blocks, the frame surrounds their total range rather than the rectangle
    // handed in. With no block or without multi-select, the handed rectangle is framed.
    if (gi.m_multiSelectFlag && blocks <= 2 && blocks > 0) {
        int left = 0, right = 0;
        long top = 0, bottom = 0;
        gi.m_multiSelect.GetTotalRange(&left, &top, &right, &bottom);
        if (!VisibleRangeRect(left, top, right, bottom, &r, &topCut, &leftCut))
            return;
        // The frame reaches a cell beyond the range: those cells are drawn again next pass so
        // that a frame left behind by a moving selection is wiped.
        if (CUGGrid* cells = GetGridWnd()) {
            // The ring one cell outside the range is clipped to column and row 0 and to the drawn
            // edges, and starts no earlier than the view. Example with range columns 3–5, rows 2–4
            // in a view from 0 to 10: rows 1 and 5 over columns 2–6 are queued, and so are columns
            // 2 and 6 over rows 1–5. DrawCellsIntoDC clears its hint before this runs, so these
            // cells are drawn on the following pass.
            const int c0 = std::max(left - 1, 0), c1 = std::min(right + 1, gi.m_rightCol);
            const long r0 = std::max(top - 1, 0L), r1 = std::min(bottom + 1, gi.m_bottomRow);
            const int v0 = std::max(c0, gi.m_leftCol), v1 = c1;
            const long w0 = std::max(r0, gi.m_topRow), w1 = r1;
            for (int c = v0; c <= v1; ++c) {
                if (top - 1 >= w0)
                    cells->AddToPass(c, top - 1);
                if (bottom + 1 <= w1)
                    cells->AddToPass(c, bottom + 1);
            }
            for (long row = w0; row <= w1; ++row) {
                if (left - 1 >= v0)
                    cells->AddToPass(left - 1, row);
                if (right + 1 <= v1)
                    cells->AddToPass(right + 1, row);
            }
        }
    }

    // SaveDC and RestoreDC put back the pen the caller had selected.
    const int saved = dc->SaveDC();
    CPen* black = CPen::FromHandle(static_cast<HPEN>(::GetStockObject(BLACK_PEN)));
    CPen* white = CPen::FromHandle(static_cast<HPEN>(::GetStockObject(WHITE_PEN)));
    // A rectangle touching the window's left or top edge moves its inner lines in by one, so the
    // outer line lands on pixel 0. Left 0 gives the outer black at 0, the inner black at 1 and the
    // white at 2.
    const int left = r.left == 0 ? 1 : r.left;
    const int top = r.top == 0 ? 1 : r.top;
    // An outline of the edges kept: left and top only while the range starts on screen.
    auto outline = [&](int l, int t, int rr, int b) {
        if (!topCut) {
            dc->MoveTo(l, t);
            dc->LineTo(rr + 1, t);
        }
        if (!leftCut) {
            dc->MoveTo(l, t);
            dc->LineTo(l, b + 1);
        }
        dc->MoveTo(rr, t);
        dc->LineTo(rr, b + 1);
        dc->MoveTo(l, b);
        dc->LineTo(rr + 1, b);
    };
    dc->SelectObject(black);
    // The right and bottom of a RECT are exclusive, so right − 1 is the last pixel column of the
    // range, and the white line runs just inside it.
    outline(left, top, r.right - 1, r.bottom - 1);
    dc->SelectObject(white);
    outline(left + 1, top + 1, r.right - 2, r.bottom - 2);
    if (!innerOnly) {
        const int outerLeft = r.left == 0 ? 2 : r.left;
        const int outerTop = r.top == 0 ? 2 : r.top;
        dc->SelectObject(black);
        // The outer line lies beyond the range's last pixels, over the neighbouring cells that the
        // ring above queues for redrawing.
        outline(outerLeft - 2, outerTop - 2, r.right + 1, r.bottom + 1);
        // The handle on the bottom-right corner, set off by a white and a grey edge.
        CBrush blackBrush(RGB(0, 0, 0));
        // A 5×5 square covering pixels right − 2 to right + 2 and bottom − 2 to bottom + 2.
        const RECT handle{r.right - 2, r.bottom - 2, r.right + 3, r.bottom + 3};
        dc->FillRect(&handle, &blackBrush);
        CPen whitePen(PS_SOLID, 1, RGB(255, 255, 255));
        CPen greyPen(PS_SOLID, 1, RGB(0x78, 0x78, 0x78));
        dc->SelectObject(&whitePen);
        // White runs along the handle's left and top at −3, and grey along its right and bottom at
        // +3.
        dc->MoveTo(r.right - 3, r.bottom + 3);
        dc->LineTo(r.right - 3, r.bottom - 3);
        dc->LineTo(r.right + 3, r.bottom - 3);
        dc->SelectObject(&greyPen);
        dc->MoveTo(r.right + 3, r.bottom - 3);
        dc->LineTo(r.right + 3, r.bottom + 3);
        dc->LineTo(r.right - 3, r.bottom + 3);
        // The black stock pen is selected back before whitePen and greyPen are destroyed at the
        // end of this block, so neither is selected in the DC when it is deleted.
        dc->SelectObject(black);
    }
    dc->RestoreDC(saved);
}
