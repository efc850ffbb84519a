#pragma once
// The worksheet-style grid: letters over the columns and numbers beside the rows, a flat light
// colour scheme in Arial, several selected blocks drawn in a softened highlight with the
// headings of their rows and columns tinted, a worksheet frame with a handle around the
// current block, Tab and Ctrl+arrow moves, the corner button selecting the sheet, and a
// right-click menu for the text size, text and background colours and the text mosaic. The
// grid keeps its own font list so that equal fonts are shared by all its cells.
//
// Everything is done through the grid's notifications and a thin layer of cell operations
// that take a data column and map it to its grid column first (FindGridCol).
#include "grid/CUGCtrl.h"
#include "platform/gdi/CPen.h"

#include <memory>
#include <vector>

// The right-click menu's commands.
constexpr int UGX_MENU_YELLOWBACK = 15107;
constexpr int UGX_MENU_WHITEBACK = 15108;
constexpr int UGX_MENU_REDTEXT = 15109;
constexpr int UGX_MENU_BLACKTEXT = 15110;
constexpr int UGX_MENU_LARGERTEXT = 15111;
constexpr int UGX_MENU_SMALLERTEXT = 15112;
constexpr int UGX_MENU_MOSAIC = 15113;

// Child window ids of the worksheet headings.
constexpr UINT UGX_TOPHDG_ID = 234752;
constexpr UINT UGX_SIDEHDG_ID = 234753;

class CUGExcel : public CUGCtrl {
public:
    static constexpr COLORREF kHeadingPenColor = 0xA19D9D;
    static constexpr COLORREF kHeadingBack = 0xDEEDEF;
    static constexpr COLORREF kHeadingHighlightBack = 0xF8C0A2;
    static constexpr COLORREF kRedText = 255;
    static constexpr COLORREF kBlackText = 0;
    static constexpr COLORREF kYellowBack = 0x80FFFF;
    static constexpr COLORREF kWhiteBack = 0xFFFFFF;

    CUGExcel();
    ~CUGExcel() override;

    // ---- column mapping and the mapped cell operations ----------------------------------------
    // The grid column that shows data column col: col itself when it shows itself, else the
    // lowest grid column translated to it; 0 for a column outside the sheet or shown nowhere.
    int FindGridCol(int col) const;
    // The column the cell operations below pass on: FindGridCol for a column of the sheet; a
    // heading column or one beyond the sheet unchanged, so that the heading is addressed or the
    // base grid refuses it (column 0 is never written in its place).
    int MapCol(int col) const;
    int GetCell(int col, long row, CUGCell* cell);
    int SetCell(int col, long row, CUGCell* cell);
    int QuickSetText(int col, long row, const char* text);
    const char* QuickGetText(int col, long row);
    int GotoCell(int col, long row);
    // Makes the cell a one-cell block of the selection and repaints it (RepaintCell only
    // repaints).
    int RedrawCell(int col, long row);
    int SelectRange(int startCol, long startRow, int endCol, long endRow);
    int DeleteCell(int col, long row);
    int RepaintCell(int col, long row);
    // A negative col -k-1 gives the width of row-heading column k, or the whole row heading's
    // width when the heading has no such column. Returns 0.
    int GetColWidth(int col, int* width) const;
    using CUGCtrl::GetColWidth;
    int GetCurrentCol() const;
    int EnumFirstSelected(int* col, long* row);
    int EnumNextSelected(int* col, long* row);

    // ---- fonts ------------------------------------------------------------------------------------
    // The font of the grid's list equal to log in every field (the face compared as a string),
    // made and listed when there is none.
    CFont* FindOrCreateFont(const LOGFONT& log);
    CFont* AddFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                   BYTE strikeOut, BYTE charSet, BYTE outputPrecision, BYTE clipPrecision, BYTE quality,
                   BYTE pitchAndFamily, const char* faceName);
    int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
    CPen* GetHeadingPen() { return &m_headingPen; }

    // ---- the look -------------------------------------------------------------------------------
    // a and b mixed by f per channel, measured from the numerically smaller colour.
    static COLORREF Blend(COLORREF a, COLORREF b, double f);
    // "A".."Z", "AA", "AB", ... for columns 0, 1, ...; empty for a negative column.
    static CString ColumnLetters(int col);
    // Whether some selected cell lies in the row (in the column): the current cell alone when
    // nothing is selected. Worked out from the blocks, so it costs the same for any size.
    bool RowHasSelection(long row) const;
    bool ColHasSelection(int col) const;

    // ---- notifications ----------------------------------------------------------------------------
    int FitToWindow(int startCol, int endCol) override;
    int BestFit(int startCol, int endCol, int rowsToMeasure, int flags) override;
    void OnSetup() override;
    int OnCanMove(int oldCol, long oldRow, int newCol, long newRow) override;
    int OnCanViewMove(int oldCol, long oldRow, int newCol, long newRow) override;
    int OnCanSizeCol(int col) override;
    void OnColChange(int oldCol, int newCol) override;
    void OnRowChange(long oldRow, long newRow) override;
    void OnMouseMove(int col, long row, POINT* point, UINT flags, BOOL processed) override;
    void OnCornerBtnLClicked(int updn, RECT* rect, POINT* point, BOOL processed) override;
    void OnKeyDown(UINT* vcKey, BOOL processed) override;
    void OnGetCell(int col, long row, CUGCell* cell) override;
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    int OnEditStart(int col, long row, CUGEditBase** edit) override;
    int OnEditVerify(int col, long row, CUGEditBase* edit, UINT* vcKey) override;
    int OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag) override;
    int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override;
    void OnMenuCommand(int col, long row, int section, int item) override;
    int OnMenuStart(int col, long row, int section) override;
    int OnGetHelpId(int col, long row, int section) override;
    int OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags) override;
    COLORREF GetDefaultBackColor(int section) override;
    void OnDrawFocusRect(CDC* dc, RECT* rect) override;

protected:
    // Repaints the column and the row heading (their tint follows the selection).
    void RepaintHeadings();
    // The text or background colour of every selected cell (its own properties read, changed
    // and stored).
    void SetSelectedTextColor(COLORREF color);
    void SetSelectedBackColor(COLORREF color);
    // A cell with a font of its own gets the list's font of that height times factor
    // (truncated toward zero); the others are stored unchanged.
    void ScaleSelectedFonts(double factor);
    // The first selected cell (the current cell without a block): masked when it was not,
    // shown again when it was.
    void ToggleFirstSelectedMosaic();

private:
    struct FontEntry {
        LOGFONT log{};
        std::unique_ptr<CFont> font;
    };

    // Reads every selected cell's own properties, hands them to `change` and stores them.
    template <class Change>
    void ChangeSelectedCells(Change change);
    void MoveTo(int col, long row);
    // The part of a range on screen as a rectangle of the cell area; false when none of it is.
    bool VisibleRangeRect(int left, long top, int right, long bottom, RECT* rect, bool* topCut, bool* leftCut);

    std::vector<FontEntry> m_fonts;
    CPen m_headingPen;
};
