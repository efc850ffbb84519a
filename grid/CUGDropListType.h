#pragma once
// The drop-list cell type: a push button at the right edge of the cell that opens a list of
// choices (the lines of the cell's label) below the cell; the chosen line becomes the cell's
// text. The owner sees and may change the choices and the chosen text through the cell-type
// notification.
#include "grid/CUGCell.h"
#include "grid/CUGCellType.h"
#include "grid/CUGLstBox.h"
#include "platform/base/Collections.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CPen.h"

// Extended style bit: the button shows on the current cell only.
constexpr long UGCT_DROPLISTHIDEBUTTON = 0x200;

// Cell-type notification messages of the drop list.
constexpr long UGCT_DISPLAYLIST = 100;  // param: CStringArray* of the choices; 0 cancels the opening
constexpr long UGCT_SELECTION = 101;    // param: CString* of the chosen text; 0 keeps the cell as it is
constexpr long UGCT_SELCHANGE = 102;    // param: index of the chosen entry
constexpr long UGCT_SELECTIONSET = 103; // param: CString* of the text written

// The list box's control id.
constexpr UINT UG_DROPLIST_ID = 123;
// Rows the list shows at most before it scrolls.
constexpr int UG_DROPLIST_MAX_ROWS = 15;

class CUGDropListType : public CUGCellType {
public:
    CUGDropListType();
    ~CUGDropListType() override;

    const char* GetName() override;
    const UGGUID* GetGUID() override;
    int GetEditArea(RECT* rect) override;
    int OnLClicked(int col, long row, int updn, RECT* rect, POINT* point) override;
    int OnDClicked(int col, long row, RECT* rect, POINT* point) override;
    int OnKeyDown(int col, long row, UINT* vcKey) override;
    int OnCharDown(int col, long row, UINT* vcKey) override;
    int OnMouseMove(int col, long row, POINT* point, UINT flags) override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void OnKillFocus(int col, long row, CUGCell* cell) override;
    void GetBestSize(CDC* dc, CSize* size, CUGCell* cell) override;

    // Opens the list of the list cell; 0 when it opened.
    int ShowDropList();

    // The choices a label offers: the text before each newline; text after the last newline
    // is not offered.
    static void SplitChoices(const char* label, CStringArray& out);
    // Where a list of `count` rows of `itemHeight` goes for a cell rectangle inside an area of
    // the given size (cell-area coordinates): 10 pixels right of the cell, below it, moved up
    // and left to stay inside the area but never above or left of 0.
    static RECT ListRect(const RECT& cell, int count, int itemHeight, int areaWidth, int areaHeight);

    int GetButtonWidth() const { return m_btnWidth; }
    int GetListCol() const { return m_btnCol; }
    long GetListRow() const { return m_btnRow; }
    int IsPressed() const { return m_btnDown; }
    CUGLstBox* GetListBox() { return &m_listBox; }

private:
    void CloseList();
    void DrawArrow(CDC* dc, const RECT& button, bool readOnly, bool printing);

    int m_btnWidth = 0;
    int m_btnDown = 0;
    RECT m_btnRect{};
    int m_btnCol = -1;
    long m_btnRow = -1;
    CPen m_facePen;
    CBrush m_faceBrush;
    CUGLstBox m_listBox;
    CUGCell m_scratch;
};
