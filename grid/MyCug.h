#pragma once
// The table grid of the program: the grid of a table document and of a node's table page. It is
// a worksheet grid (column letters, row numbers, the selection tint and frame, the right-click
// menu) whose headings select whole columns and rows; editing starts on a double click or on
// typing; the commands work on the selected cells (colours, text size, date and time, clearing,
// text mosaic, select all, sum); sheet tabs switch sheets; a range prints with page header and
// footer texts. After every change the grid tells its parent window with WM_TABLE_MODIFIED, so
// the document can mark itself changed.
#include "grid/CUGCtrlXmlGrid.h"
#include "grid/CUGExcel.h"

class CDC;

// Sent (not posted) to the table grid's parent after a change: wParam 0, lParam 0.
constexpr UINT WM_TABLE_MODIFIED = 1943;
// Sent to the parent after a paste whose block reached past the most rows or columns a table
// can hold (what lay beyond was not pasted): wParam the rows and lParam the columns the block
// would have needed. MyCug::PasteCutText words it for the user.
constexpr UINT WM_TABLE_PASTE_CUT = 1944;

// PrintRange's answers.
constexpr int UG_PRINTRANGE_NOTHING = 0;  // the grid has no cell to print
constexpr int UG_PRINTRANGE_DONE = 1;     // printed, or the print dialog was cancelled
constexpr int UG_PRINTRANGE_FAILED = 3;   // no printer, or the printer refused the document or a page

class MyCug : public CUGExcel {
public:
    // Colours and the parameter of the commands.
    static constexpr COLORREF kRedText = 255;
    static constexpr COLORREF kBlackText = 0;
    static constexpr COLORREF kWhiteBack = 0xFFFFFF;
    static constexpr COLORREF kLightYellowBack = 0x80FFFF;
    static constexpr long kMosaicParam = 99999999;
    static constexpr COLORREF kFrameColor = 0xC0C0C0;

    MyCug();

    // The grid as the SpreadsheetML reader and writer see it.
    CUGXmlGrid& XmlGrid() { return m_xml; }

    // ---- commands -----------------------------------------------------------------------------
    void SelectAll();
    // The sum as the table's 计算 command shows it: the numbers of the selected number cells and
    // the decimal numbers at the start of the other selected cells' texts ("10", "20" and "30.5"
    // give "60.5"; "3,000" and a number cell shown as "1,500" give "4500"), written with as many
    // decimals as the most precise of them shows ("10" and "20" give "60").
    CString SumSelectedCellsText();
    void SetSelectionTextRed() { ChangeSelection([this] { SetSelectedTextColor(kRedText); }); }
    void SetSelectionTextBlack() { ChangeSelection([this] { SetSelectedTextColor(kBlackText); }); }
    void SetSelectionBackWhite() { ChangeSelection([this] { SetSelectedBackColor(kWhiteBack); }); }
    void SetSelectionBackLightYellow() { ChangeSelection([this] { SetSelectedBackColor(kLightYellowBack); }); }
    void EnlargeSelectionFont() { ChangeSelection([this] { ScaleSelectedFonts(1.1); }); }
    void ShrinkSelectionFont() { ChangeSelection([this] { ScaleSelectedFonts(0.9); }); }
    // The local date and time into the first selected cell.
    void InsertDateTime();
    void ClearSelectedText();
    // Masks the first selected cell's text, or shows it again.
    void ToggleMosaic() { ChangeSelection([this] { ToggleFirstSelectedMosaic(); }); }
    void NotifyParentModified();
    // Cut and paste as the grid does them, told to the parent when they changed cells. A pasted
    // block that reaches past the last row or column grows the table to hold it, up to the most
    // a stored table holds; beyond that the parent is told (WM_TABLE_PASTE_CUT).
    int CutSelected();
    int Paste();
    // What the user is told of a paste that needed `rows` rows and `cols` columns (code page 936).
    static CString PasteCutText(long rows, long cols);

    // Prints the cells from (startCol, startRow) to (endCol, endRow) after the print dialog:
    // the range held to the sheet, one document "Quorvane", each page with "页眉" over it and
    // "页脚" under it between the table's title and the page number. UG_PRINTRANGE_NOTHING,
    // UG_PRINTRANGE_DONE or UG_PRINTRANGE_FAILED (a page that fails aborts the document).
    int PrintRange(int startCol, long startRow, int endCol, long endRow);
    // The block of the cells in use on the current sheet: from the first to the last column and
    // row holding a cell that shows something on paper (a text, a picture, a background or a
    // border other than the grid's own), joined blocks whole; false when no cell is in use.
    bool GetUsedRange(int* startCol, long* startRow, int* endCol, long* endRow);
    // Prints the cells in use, with their looks, through PrintRange; the block is made at least
    // two columns and two rows wide (PrintRange prints no narrower one) and an empty table
    // prints its first cells, so the command always gives a page.
    int PrintUsedCells();

    // The heading texts: "A".."Z", then "AA", "AB", ... like a worksheet.
    static CString ColumnLetters(int col) { return CUGExcel::ColumnLetters(col); }
    // The decimal number at the start of a text (blanks, a sign, digits grouped by three with
    // the thousands separator or not, a point and more digits; 0 when there is none) and how
    // many digits follow its point.
    static long double LeadingDecimal(const char* text, int* decimals);
    // What a cell adds to a sum: a number cell its number, any other cell the decimal number
    // at the start of its text; and how many decimals that amount shows.
    static long double CellAmount(CUGCell& cell, int* decimals);
    // "yyyy-mm-dd hh:mm:ss".
    static CString DateTimeText(int year, int month, int day, int hour, int minute, int second);

    // The text a page slot shows (place 0 header or 1 footer): an empty text is the parent
    // window's title in the header and "页: n" in the footer.
    CString PageText(int vertical, int page, const CString& text);
    // Draws one of the six page texts (across 0 left, 1 centre, 2 right) in 10-point Times New
    // Roman, halfway into the top or bottom print margin (print options 4 and 6).
    virtual void DrawPageText(CDC* dc, int vertical, int horizontal, int page, const CString& text);

    // ---- notifications ------------------------------------------------------------------------
    void OnColSized(int col, int* width) override;
    void OnRowSized(long row, int* height) override;
    void OnDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed) override;
    void OnCharDown(UINT* vcKey, BOOL processed) override;
    // The worksheet's Delete key and right-click menu, told to the parent as changes.
    void OnKeyDown(UINT* vcKey, BOOL processed) override;
    void OnMenuCommand(int col, long row, int section, int item) override;
    int OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag) override;
    int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override;
    void OnTabSelected(int id) override;
    COLORREF GetDefaultBackColor(int section) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Runs a change of the selected cells, tells the parent and repaints.
    template <class Change>
    void ChangeSelection(Change change)
    {
        change();
        NotifyParentModified();
        RedrawAll();
    }
    // Whether the cell shows anything on paper beyond what the grid's default cell shows.
    bool ShowsOnPaper(int col, long row, const CUGCell& gridDefault);
    // The pages of one print job on a printer DC; false when the printer refused one.
    bool PrintPages(CDC& dc, int startCol, long startRow, int endCol, long endRow);
    void DrawFrame();

    CUGCtrlXmlGrid m_xml;
};
