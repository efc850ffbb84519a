/*
 * Implements the table grid's commands, sums, paste, printing and change notices on top of the
 * worksheet grid. Selection commands work through EnumFirstSelected/EnumNextSelected and end in
 * NotifyParentModified, which sends WM_TABLE_MODIFIED to the parent window. A sum reads each
 * selected cell's number, or parses the leading decimal of its text; thousands grouping and shown
 * decimals follow the separators of CUGLocale::Current(). Paste measures the clipboard block,
 * grows the table up to CXMLParser's limits and then pastes. PrintUsedCells finds the used block
 * over the stored cells and hands it to PrintRange, which drives PrintPages and DrawPageText on
 * the dialog's printer DC.
 */
#include "grid/MyCug.h"

#include "grid/CUGLocale.h"
#include "grid/CUGMem.h"
#include "grid/CUGMultiSelect.h"
#include "grid/CUGPrinter.h"
#include "grid/CXMLParser.h"
#include "platform/base/CodePage.h"
#include "platform/base/DateTime.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/Printing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Moves past the blanks at the start of a number's text and its sign; true for a minus.
bool SkipBlanksAndSign(const char*& text)
{
    // The same six blank characters isspace accepts in the C locale; without a sign nothing more
    // is consumed and the result is false.
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\v' || *text == '\f')
        ++text;
    if (*text != '+' && *text != '-')
        return false;
    // The post-increment consumes the sign whether it is '+' or '-'.
    return *text++ == '-';
}

// Moves past the digits of a whole part: a plain run ("3000"), or one to three digits followed by
// groups of three behind the thousands separator ("3,000", "1,234,567"). A separator not
// followed by exactly three digits ends the number before it ("1,5" reads 1).
void ReadWholeDigits(const char*& text, long double& whole)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // start marks where the plain run began, so lead is the count of digits before any separator.
    const char* start = text;
    for (; isDigit(*text); ++text)
        whole = whole * 10 + (*text - '0');
    const std::string& sep = CUGLocale::Current().thousandSep;
    const size_t lead = static_cast<size_t>(text - start);
    // Grouping needs one to three leading digits: "3000,000" stops before the separator and reads
    // 3000. An empty separator means no grouping at all.
    if (sep.empty() || lead == 0 || lead > 3)
        return;
    while (std::strncmp(text, sep.c_str(), sep.size()) == 0) {
        const char* group = text + sep.size();
        // isDigit fails on the terminating null, so the checks stop before reading past it.
        // "1,234" gives 1*1000+234 = 1234; "1,2345" fails the group[3] test and reads 1.
        if (!isDigit(group[0]) || !isDigit(group[1]) || !isDigit(group[2]) || isDigit(group[3]))
            return;
        whole = whole * 1000 + (group[0] - '0') * 100 + (group[1] - '0') * 10 + (group[2] - '0');
        text = group + 3;
    }
}

// How many digits a shown number has behind its decimal separator ("1,234.50" has 2).
int ShownDecimals(const char* shown)
{
    const std::string& sep = CUGLocale::Current().decimalSep;
    if (!shown || sep.empty())
        return 0;
    // Only the first occurrence of the separator counts, and only the unbroken digit run right
    // after it.
    const char* point = std::strstr(shown, sep.c_str());
    if (!point)
        return 0;
    int digits = 0;
    for (const char* p = point + sep.size(); *p >= '0' && *p <= '9'; ++p)
        ++digits;
    return digits;
}

} // namespace

// m_xml is bound to this grid from construction on.
MyCug::MyCug() : m_xml(*this) {}

// ---- commands --------------------------------------------------------------------------------------

void MyCug::SelectAll()
{
    if (GetNumberCols() <= 0 || GetNumberRows() <= 0)
        return;
    // Clearing first makes the whole-sheet range replace the earlier selection blocks instead of
    // adding to them.
    ClearSelection();
    SelectRange(0, 0, GetNumberCols() - 1, GetNumberRows() - 1);
}

long double MyCug::LeadingDecimal(const char* text, int* decimals)
{
    *decimals = 0;
    // decimals is already 0, so a null text gives 0 with no decimals.
    if (!text)
        return 0;
    const bool negative = SkipBlanksAndSign(text);
    long double whole = 0;
    ReadWholeDigits(text, whole);
    long double fraction = 0;
    long double scale = 1;
    // Only '.' is taken as the point here. For "30.5" the loop gives fraction 5 and scale 10, so
    // the value is 30 + 5/10 = 30.5 with decimals 1.
    if (*text == '.') {
        for (++text; *text >= '0' && *text <= '9'; ++text) {
            fraction = fraction * 10 + (*text - '0');
            scale *= 10;
            ++*decimals;
        }
    }
    const long double value = whole + fraction / scale;
    return negative ? -value : value;
}

long double MyCug::CellAmount(CUGCell& cell, int* decimals)
{
    *decimals = 0;
    const short type = cell.GetDataType();
    // Text cells go through the parser: "3,000" adds 3000 and "abc" adds 0.
    if (type != UGCELLDATA_NUMBER && type != UGCELLDATA_CURRENCY)
        return LeadingDecimal(cell.GetTextAsString(), decimals);
    // A number cell adds the number it holds, whatever grouping or symbol its text is shown with.
    const double number = cell.GetNumber();
    // A NaN or infinite number adds nothing and shows no decimals.
    if (!std::isfinite(number))
        return 0;
    *decimals = ShownDecimals(cell.GetTextAsString());
    return number;
}

CString MyCug::SumSelectedCellsText()
{
    // Digits beyond what a long double holds would only print noise.
    constexpr int kMostDecimals = 15;
    long double sum = 0;
    int decimals = 0;
    int col = 0;
    long row = 0;
    CUGCell cell;
    // The enumerators return 0 while they find a selected cell, so the loop ends at the first
    // non-zero answer.
    for (int more = EnumFirstSelected(&col, &row); more == 0; more = EnumNextSelected(&col, &row)) {
        GetCell(col, row, &cell);
        int digits = 0;
        sum += CellAmount(cell, &digits);
        // The widest cell sets the precision. "10", "20" and "30.5" keep decimals at 1 and print
        // "60.5"; any cell beyond 15 digits is cut to 15.
        decimals = std::max(decimals, std::min(digits, kMostDecimals));
    }
    char text[128];
    // "%.*Lf" takes the precision from decimals and prints the long double rounded to it.
    std::snprintf(text, sizeof text, "%.*Lf", decimals, sum);
    // A sum that rounds to nothing is written without a sign ("-0.0" would read as a value).
    if (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1))
        return CString(text + 1);
    return CString(text);
}

CString MyCug::DateTimeText(int year, int month, int day, int hour, int minute, int second)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return CString(text);
}

void MyCug::InsertDateTime()
{
    int col = 0;
    long row = 0;
    // Only the first selected cell is written. With no selection nothing is written, yet the
    // notice and redraw still run.
    if (EnumFirstSelected(&col, &row) == 0) {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        const CString text = DateTimeText(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        QuickSetText(col, row, text.GetString());
    }
    NotifyParentModified();
    RedrawAll();
}

void MyCug::ClearSelectedText()
{
    int col = 0;
    long row = 0;
    for (int more = EnumFirstSelected(&col, &row); more == 0; more = EnumNextSelected(&col, &row))
        QuickSetText(col, row, "");
    NotifyParentModified();
    RedrawAll();
}

void MyCug::NotifyParentModified()
{
    // Before the window exists there is no parent to tell.
    if (!m_hWnd)
        return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TABLE_MODIFIED, 0, 0);
}

int MyCug::CutSelected()
{
    const int result = CUGExcel::CutSelected();
    // Only a zero result counts as a change worth telling.
    if (result == 0)
        NotifyParentModified();
    return result;
}

namespace {

// The rows and columns a pasted text fills, split as the grid's paste splits it: fields apart
// by tabs, rows by line ends (one at the very end starts no row).
struct PastedBlock {
    // An empty text still measures one row by one column.
    long rows = 1;
    int cols = 1;
};

PastedBlock MeasurePaste(const char* text)
{
    PastedBlock block;
    int cols = 1;
    for (const char* p = text; *p; ++p) {
        if (*p == '\t') {
            ++cols;
            continue;
        }
        if (*p != '\r' && *p != '\n')
            continue;
        // CR LF counts as one line end; a lone CR or a lone LF each end a line too.
        if (*p == '\r' && p[1] == '\n')
            ++p;
        block.cols = std::max(block.cols, cols);
        cols = 1;
        // A line end with more text after it starts a new row. "a\tb\r\nc\n" measures 2 rows by 2
        // columns.
        if (p[1])
            ++block.rows;
    }
    // A last line without a line end still widens the block.
    block.cols = std::max(block.cols, cols);
    return block;
}

} // namespace

int MyCug::Paste()
{
    CString text;
    // A non-zero answer means no text could be read; the table is left alone and 1 is returned.
    if (GetClipboardText(text) != 0)
        return 1;
    // A block larger than the table grows it, as far as a stored table can reach, so that no
    // pasted row or column falls off its edge.
    const PastedBlock block = MeasurePaste(text.GetString());
    // A negative current row is taken as 0. Current row 5 and a 3-row block want 8 rows.
    const long wantedRows = std::max(0L, CUGCtrl::GetCurrentRow()) + block.rows;
    const long wantedCols = std::max(0L, static_cast<long>(CUGCtrl::GetCurrentCol())) + block.cols;
    // Growth stops at the stored table's limits; the wanted sizes are kept for the notice below.
    const long rows = std::min(wantedRows, CXMLParser::kMaxRows);
    const int cols = static_cast<int>(std::min(wantedCols, static_cast<long>(CXMLParser::kMaxCols)));
    // The table is only ever grown here, never shrunk.
    if (rows > GetNumberRows())
        SetNumberRows(rows, FALSE);
    if (cols > GetNumberCols())
        SetNumberCols(cols, FALSE);
    const int result = PasteText(text.GetString());
    if (result == 0)
        NotifyParentModified();
    // The parent is told whenever the limits were hit, even if PasteText itself failed.
    if ((wantedRows > rows || wantedCols > cols) && m_hWnd) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_TABLE_PASTE_CUT, static_cast<WPARAM>(wantedRows), static_cast<LPARAM>(wantedCols));
    }
    return result;
}

CString MyCug::PasteCutText(long rows, long cols)
{
    CString text;
    text.Format(Gbk("粘贴的内容需要 %ld 行 %ld 列, 表格最多容纳 %ld 行 %d 列; 超出的部分没有粘贴.").GetString(), rows, cols,
                CXMLParser::kMaxRows, CXMLParser::kMaxCols);
    return text;
}

// ---- printing ----------------------------------------------------------------------------------------

int MyCug::PrintRange(int startCol, long startRow, int endCol, long endRow)
{
    const int cols = GetNumberCols();
    const long rows = GetNumberRows();
    if (cols <= 0 || rows <= 0)
        return UG_PRINTRANGE_NOTHING;
    PRINTDLG pd;
    pd.hwndOwner = m_hWnd;
    pd.Flags = PD_ALLPAGES | PD_NOPAGENUMS | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
    // A false answer with no extended error is a cancelled dialog, which counts as done.
    if (!::PrintDlg(&pd))
        return ::CommDlgExtendedError() == 0 ? UG_PRINTRANGE_DONE : UG_PRINTRANGE_FAILED;
    // PD_RETURNDC asks for a DC; without one nothing can print.
    if (!pd.hDC)
        return UG_PRINTRANGE_FAILED;

    // Out-of-range corners fall back to the sheet's edges: on 5 columns, startCol -1 becomes 0 and
    // endCol 99 becomes 4.
    if (startCol < 0 || startCol >= cols)
        startCol = 0;
    if (startRow < 0 || startRow >= rows)
        startRow = 0;
    if (endCol < 0 || endCol >= cols)
        endCol = cols - 1;
    if (endRow < 0 || endRow >= rows)
        endRow = rows - 1;
    // A reversed range is put back in order, not rejected.
    if (startCol > endCol)
        std::swap(startCol, endCol);
    if (startRow > endRow)
        std::swap(startRow, endRow);

    CDC dc;
    // The wrapper only borrows the DC: it is detached before DeleteDC frees the one the dialog
    // returned.
    dc.Attach(pd.hDC);
    DOCINFO info;
    info.lpszDocName = "Quorvane";
    // A failed page aborts the job instead of ending it, so only complete documents reach the
    // printer.
    bool printed = ::StartDoc(pd.hDC, &info) > 0;
    if (printed) {
        printed = PrintPages(dc, startCol, startRow, endCol, endRow);
        if (printed)
            printed = ::EndDoc(pd.hDC) > 0;
        else
            ::AbortDoc(pd.hDC);
    }
    dc.Detach();
    ::DeleteDC(pd.hDC);
    return printed ? UG_PRINTRANGE_DONE : UG_PRINTRANGE_FAILED;
}

bool MyCug::ShowsOnPaper(int col, long row, const CUGCell& gridDefault)
{
    CUGCell cell;
    // A cell the grid cannot give counts as showing nothing.
    if (GetCellIndirect(col, row, &cell) != 0)
        return false;
    const char* text = cell.GetTextAsString();
    if (text && *text)
        return true;
    if (cell.GetBitmap())
        return true;
    if (cell.GetBackColor() != gridDefault.GetBackColor())
        return true;
    // A border of its own; a cell without one shows the grid's lines like any other.
    return cell.IsPropertySet(UGCELL_BORDER_SET) && cell.GetBorder() != 0 && cell.GetBorder() != gridDefault.GetBorder();
}

bool MyCug::GetUsedRange(int* startCol, long* startRow, int* endCol, long* endRow)
{
    if (!startCol || !startRow || !endCol || !endRow)
        return false;
    const int cols = GetNumberCols();
    const long rows = GetNumberRows();
    // Only the memory data source can list its stored cells; any other source yields false.
    auto* store = dynamic_cast<CUGMem*>(GetDataSource(0));
    if (!store || cols <= 0 || rows <= 0)
        return false;
    CUGCell gridDefault;
    GetGridDefault(&gridDefault);
    // The bounds start inverted, so the first cell taken sets all four; lastCol still -1 after the
    // walk means no cell was taken.
    int firstCol = cols, lastCol = -1;
    long firstRow = rows, lastRow = -1;
    auto take = [&](int c, long r) {
        firstCol = std::min(firstCol, c);
        lastCol = std::max(lastCol, c);
        firstRow = std::min(firstRow, r);
        lastRow = std::max(lastRow, r);
    };
    // Only stored cells can differ from the defaults; the walk costs what the table holds, not
    // what the sheet could hold.
    store->ForEachStoredCell([&](int col, long row) {
        // Stored cells outside the current sheet size are skipped.
        if (col < 0 || col >= cols || row < 0 || row >= rows || !ShowsOnPaper(col, row, gridDefault))
            return;
        take(col, row);
        int blockCol = col, blockEndCol = col;
        long blockRow = row, blockEndRow = row;
        // A zero answer means the cell belongs to a joined block. Its clamped corners are taken
        // too, so the whole block prints even when only one cell shows something.
        if (GetJoinRange(&blockCol, &blockRow, &blockEndCol, &blockEndRow) == 0) {
            take(std::clamp(blockCol, 0, cols - 1), std::clamp(blockRow, 0L, rows - 1));
            take(std::clamp(blockEndCol, 0, cols - 1), std::clamp(blockEndRow, 0L, rows - 1));
        }
    });
    if (lastCol < 0)
        return false;
    *startCol = firstCol;
    *startRow = firstRow;
    *endCol = lastCol;
    *endRow = lastRow;
    return true;
}

int MyCug::PrintUsedCells()
{
    const int cols = GetNumberCols();
    const long rows = GetNumberRows();
    // Fewer than two rows or columns prints the whole sheet; an empty sheet gets
    // UG_PRINTRANGE_NOTHING from PrintRange.
    if (cols < 2 || rows < 2)
        return PrintRange(0, 0, cols - 1, rows - 1);
    int startCol = 0, endCol = 0;
    long startRow = 0, endRow = 0;
    // The answer is not checked. On false the block stays at 0,0..0,0, and the widening below
    // makes it 0..1 by 0..1.
    GetUsedRange(&startCol, &startRow, &endCol, &endRow);
    // A block one column wide or one row high takes its neighbour as well.
    if (endCol == startCol) {
        if (endCol + 1 < cols)
            ++endCol;
        else
            --startCol;
    }
    if (endRow == startRow) {
        if (endRow + 1 < rows)
            ++endRow;
        else
            --startRow;
    }
    return PrintRange(startCol, startRow, endCol, endRow);
}

bool MyCug::PrintPages(CDC& dc, int startCol, long startRow, int endCol, long endRow)
{
    // PrintInit returns the page count; with 0 pages the loop never runs and the job still counts
    // as printed.
    const int pages = PrintInit(&dc, 0, startCol, startRow, endCol, endRow);
    const CString header = Gbk("页眉");
    const CString footer = Gbk("页脚");
    for (int page = 1; page <= pages; ++page) {
        if (::StartPage(dc.GetSafeHdc()) <= 0)
            return false;
        PrintPage(&dc, page);
        // Header slots use vertical 0 and footer slots use 1, each at left, centre and right. The
        // empty slots are filled by PageText.
        DrawPageText(&dc, 0, 0, page, CString());
        DrawPageText(&dc, 0, 1, page, header);
        DrawPageText(&dc, 0, 2, page, CString());
        DrawPageText(&dc, 1, 0, page, CString());
        DrawPageText(&dc, 1, 1, page, footer);
        DrawPageText(&dc, 1, 2, page, CString());
        if (::EndPage(dc.GetSafeHdc()) <= 0)
            return false;
    }
    return true;
}

CString MyCug::PageText(int vertical, int page, const CString& text)
{
    if (!text.IsEmpty())
        return text;
    // An empty footer slot shows the page number; an empty header slot shows the parent window's
    // title, or nothing when there is no window or parent.
    if (vertical == 1)
        return Gbk("页: ") + CString(std::to_string(page).c_str());
    CString title;
    if (m_hWnd)
        if (CWnd* parent = GetParent())
            parent->GetWindowText(title);
    return title;
}

void MyCug::DrawPageText(CDC* dc, int vertical, int horizontal, int page, const CString& text)
{
    if (!dc)
        return;
    const CString shown = PageText(vertical, page, text);
    const int dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    const int pageWidth = dc->GetDeviceCaps(HORZRES);
    const int pageHeight = dc->GetDeviceCaps(VERTRES);
    const int sizeY = dc->GetDeviceCaps(VERTSIZE);
    // Pixels per millimetre; a device that reports no size has no margins to speak of.
    const int perMillimetre = sizeY > 0 ? pageHeight / sizeY : 0;
    long topMillimetres = 0, bottomMillimetres = 0;
    PrintGetOption(UG_PRINT_TOPMARGIN, &topMillimetres);
    PrintGetOption(UG_PRINT_BOTTOMMARGIN, &bottomMillimetres);
    const long topMargin = topMillimetres * perMillimetre;
    const long bottomMargin = bottomMillimetres * perMillimetre;

    CFont font;
    // A negative height asks for character height in device pixels: 10 points at 600 dpi gives
    // -lround(83.3) = -83.
    const int height = -static_cast<int>(std::lround(10.0 * dpiY / 72.0));
    font.CreateFont(height, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
    CFont* old = dc->SelectObject(&font);
    const CSize extent = dc->GetTextExtent(shown);
    // The centre is the default; 0 sits flush left and 2 sits flush right, 20 pixels in from the
    // edge.
    int x = pageWidth / 2 - extent.cx / 2;
    if (horizontal == 0)
        x = 0;
    else if (horizontal == 2)
        x = pageWidth - extent.cx - 20;
    // The text is centred in its margin: a 160-pixel top margin and a 40-pixel text height give y
    // = 80 - 20 = 60.
    const long y = vertical == 0 ? topMargin / 2 - extent.cy / 2 : pageHeight - bottomMargin / 2 - extent.cy / 2;
    dc->TextOut(x, static_cast<int>(y), shown);
    // The old font goes back in before the local CFont is destroyed.
    dc->SelectObject(old);
}

// ---- notifications ---------------------------------------------------------------------------------

void MyCug::OnColSized(int, int*) { NotifyParentModified(); }
// Resizing a row, like resizing a column, counts as a change to the table.
void MyCug::OnRowSized(long, int*) { NotifyParentModified(); }
void MyCug::OnDClicked(int, long, RECT*, POINT*, BOOL) { StartEdit(); }

void MyCug::OnCharDown(UINT* vcKey, BOOL)
{
    // Tab, Escape and a null key start no edit.
    if (!vcKey || *vcKey == VK_TAB || *vcKey == VK_ESCAPE)
        return;
    // Ctrl+C, Ctrl+X and Ctrl+V arrive as control characters. They copy, cut and paste the
    // selection as the edit menu does; starting an edit with them would drop the selection and
    // copy or paste the current cell's editor text only.
    constexpr UINT kCtrlC = 'C' - 'A' + 1;
    constexpr UINT kCtrlX = 'X' - 'A' + 1;
    constexpr UINT kCtrlV = 'V' - 'A' + 1;
    switch (*vcKey) {
    case kCtrlC:
        CopySelected();
        return;
    case kCtrlX:
        CutSelected();
        return;
    case kCtrlV:
        Paste();
        return;
    default:
        break;
    }
    StartEditWithKey(static_cast<int>(*vcKey));
}

void MyCug::OnKeyDown(UINT* vcKey, BOOL processed)
{
    // The key is read before the base handler, which receives the same pointer.
    const bool clears = vcKey && *vcKey == VK_DELETE;
    CUGExcel::OnKeyDown(vcKey, processed);
    if (clears)
        NotifyParentModified();
}

void MyCug::OnMenuCommand(int col, long row, int section, int item)
{
    CUGExcel::OnMenuCommand(col, row, section, item);
    // Only menu items whose ids fall between the yellow-back and mosaic items count as changes.
    if (item >= UGX_MENU_YELLOWBACK && item <= UGX_MENU_MOSAIC)
        NotifyParentModified();
}

int MyCug::OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag)
{
    const int answer = CUGExcel::OnEditFinish(col, row, edit, text, cancelFlag);
    // The notice is sent even when the edit was cancelled.
    NotifyParentModified();
    return answer;
}

int MyCug::OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow)
{
    // The base's answer is ignored, and 0 is returned either way.
    CUGExcel::OnEditContinue(oldCol, oldRow, newCol, newRow);
    if (!newCol || !newRow)
        return 0;
    // A new selection block starts at the next cell before moving there, so the selection follows
    // the edit.
    GetSheetInfo()->m_multiSelect.StartBlock(*newCol, *newRow);
    CUGExcel::GotoCell(*newCol, *newRow);
    return 0;
}

// Tab ids count from 1 and sheet numbers from 0.
void MyCug::OnTabSelected(int id) { SetSheetNumber(id - 1, 1); }

COLORREF MyCug::GetDefaultBackColor(int) { return 0xFFFFFF; }

// ---- the window frame --------------------------------------------------------------------------------

LRESULT MyCug::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only WM_NCPAINT is changed: the base paints the frame area first, and the border is drawn
    // over it.
    if (message != WM_NCPAINT)
        return CUGExcel::WindowProc(message, wParam, lParam);
    const LRESULT result = CUGExcel::WindowProc(message, wParam, lParam);
    DrawFrame();
    return result;
}

void MyCug::DrawFrame()
{
    // The window DC covers the non-client area, so the frame rectangle is the window rectangle
    // moved to start at 0,0.
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    RECT frame{0, 0, window.right - window.left, window.bottom - window.top};
    // The brush is created for each paint and deleted before the DC is released.
    HBRUSH brush = ::CreateSolidBrush(kFrameColor);
    ::FrameRect(dc, &frame, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(m_hWnd, dc);
}
