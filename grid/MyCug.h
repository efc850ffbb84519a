#pragma once
// The table grid of the program: the grid of a table document and of a node's table page. Its
// headings show column letters and row numbers and select whole columns and rows; editing
// starts on a double click or on typing; the commands work on the selected cells (colours,
// text size, date and time, clearing, text mosaic, select all, sum); sheet tabs switch sheets;
// a range prints with page header and footer texts. After every change the grid tells its
// parent window with WM_TABLE_MODIFIED, so the document can mark itself changed.
#include "grid/CUGCtrl.h"
#include "grid/CUGCtrlXmlGrid.h"

class CDC;

// Sent (not posted) to the table grid's parent after a change: wParam 0, lParam 0.
constexpr UINT WM_TABLE_MODIFIED = 1943;

class MyCug : public CUGCtrl {
public:
    // Colours and scale factors of the commands.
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
    // The sum of the whole numbers at the start of the selected cells' texts ("12", "3abc" and
    // "x" give 15), held to the 32-bit range when it goes beyond.
    int SumSelectedCells();
    void SetSelectionTextRed() { SetSelectionTextColor(kRedText); }
    void SetSelectionTextBlack() { SetSelectionTextColor(kBlackText); }
    void SetSelectionBackWhite() { SetSelectionBackColor(kWhiteBack); }
    void SetSelectionBackLightYellow() { SetSelectionBackColor(kLightYellowBack); }
    void EnlargeSelectionFont() { ScaleSelectionFont(1.1); }
    void ShrinkSelectionFont() { ScaleSelectionFont(0.9); }
    // The local date and time into the first selected cell.
    void InsertDateTime();
    void ClearSelectedText();
    // Masks the first selected cell's text, or shows it again.
    void ToggleMosaic();
    void NotifyParentModified();

    // The heading texts: "A".."Z", then "AA", "AB", ... like a worksheet.
    static CString ColumnLetters(int col);
    // The whole number at the start of a text: blanks, then a sign and digits; 0 without one.
    // A number beyond 64 bits is held to the nearest 64-bit value.
    static long long LeadingInteger(const char* text);
    // "yyyy-mm-dd hh:mm:ss".
    static CString DateTimeText(int year, int month, int day, int hour, int minute, int second);

    // Draws one of the six page texts (place 0 header or 1 footer; across 0 left, 1 centre,
    // 2 right). An empty text is the parent window's title in the header and "页: n" in the
    // footer. The margins are the grid's top and bottom print margins in millimetres.
    virtual void DrawPageText(CDC* dc, int vertical, int horizontal, int page, const CString& text);
    void SetPrintMargins(int topMillimetres, int bottomMillimetres)
    {
        m_topMargin = topMillimetres;
        m_bottomMargin = bottomMillimetres;
    }

    // ---- notifications ------------------------------------------------------------------------
    void OnSetup() override;
    void OnColSized(int col, int* width) override;
    void OnRowSized(long row, int* height) override;
    void OnDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed) override;
    void OnCharDown(UINT* vcKey, BOOL processed) override;
    void OnGetCell(int col, long row, CUGCell* cell) override;
    int OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag) override;
    int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override;
    void OnTabSelected(int id) override;
    COLORREF GetDefaultBackColor(int section) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetSelectionTextColor(COLORREF color);
    void SetSelectionBackColor(COLORREF color);
    void ScaleSelectionFont(double factor);
    // Calls `change` on every selected cell, stores it, tells the parent and repaints.
    template <class Change>
    void ChangeSelectedCells(Change change);
    CFont* FindOrCreateFont(const LOGFONT& font);
    void DrawFrame();

    CUGCtrlXmlGrid m_xml;
    int m_topMargin = 25;
    int m_bottomMargin = 25;
};
