#pragma once
// The spreadsheet-like grid window. It owns its sheets, child windows, the built-in cell type,
// the font list, the cell-type list and the added data sources. Programs customise it only by
// overriding the notifications (the "On..." members and FitToWindow/BestFit), which the grid
// and its parts call at fixed points.
//
// The class is declared once and implemented by concern:
//   CUGCtrl.cpp          construction, sheets, cells, joins, registries, fonts
//   CUGCtrlSizes.cpp     row and column counts, sizes, locks, scroll limits, layout, geometry,
//                        fitting, initial state
//   CUGCtrlNotify.cpp    the notification defaults
//   CUGCtrlWindow.cpp    window creation, messages, redraw helpers
//   CUGCtrlMove.cpp      navigation and the move notifications
//   CUGCtrlClipboard.cpp copy, cut, paste, popup menu, editing flow
#include "grid/CUGCell.h"
#include "grid/CUGCellType.h"
#include "grid/CUGArrowType.h"
#include "grid/CUGCheckBoxType.h"
#include "grid/CUGDataSourceHost.h"
#include "grid/CUGDropListType.h"
#include "grid/CUGEdit.h"
#include "grid/CUGMaskedEdit.h"
#include "grid/CUGGridInfo.h"
#include "grid/CUGMultiSelectHost.h"
#include "grid/CUGPtrList.h"
#include "grid/CUGSheetList.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWnd.h"

#include <memory>
#include <vector>

class CUGGrid;
class CUGTopHdg;
class CUGSideHdg;
class CUGCnrBtn;
class CUGVScroll;
class CUGHScroll;
class CUGTab;
class CUGEditBase;
class CUGPrinter;

// Section ids of the grid's parts.
constexpr int UG_GRID = 1;
constexpr int UG_TOPHEADING = 2;
constexpr int UG_SIDEHEADING = 3;
constexpr int UG_CORNERBUTTON = 4;
constexpr int UG_HSCROLL = 5;
constexpr int UG_VSCROLL = 6;
constexpr int UG_TAB = 7;

// Limits.
constexpr int UG_MAX_COLS = 32000;
constexpr long UG_UNIFORM_ROWS_ABOVE = 64000;
constexpr int UG_MAX_HEADING_SIZE = 1024;
constexpr int UG_MAX_DATASOURCES = 63;

// Move sources.
constexpr int UG_MOVE_PROGRAM = 0;
constexpr int UG_MOVE_LBUTTON = 1;
constexpr int UG_MOVE_RBUTTON = 2;
constexpr int UG_MOVE_DRAG = 3;
constexpr int UG_MOVE_SCROLL = 4;

// MoveCurrentRow/Col, MoveTopRow, MoveLeftCol actions.
constexpr int UG_LINEUP = 0;
constexpr int UG_LINEDOWN = 1;
constexpr int UG_PAGEUP = 2;
constexpr int UG_PAGEDOWN = 3;
constexpr int UG_TOP = 4;
constexpr int UG_BOTTOM = 5;

// Child window ids.
constexpr UINT UG_GRID_ID = 1;
constexpr UINT UG_TOPHDG_ID = 2;
constexpr UINT UG_SIDEHDG_ID = 3;
constexpr UINT UG_CNRBTN_ID = 4;
constexpr UINT UG_TAB_ID = 5;
constexpr UINT UG_VSCROLL_ID = 6;
constexpr UINT UG_HSCROLL_ID = 7;
constexpr UINT UG_EDIT_ID = 123;
constexpr UINT UG_MASKEDEDIT_ID = 124;

// The private message that hands a value to a cell type's notification entry.
constexpr UINT UGM_CELLTYPE_NOTIFY = WM_USER + 100;

// Where the parts of the grid go for a client size: the arithmetic of the layout, without a
// window. Column and row sums are given up to the first value beyond the space (see
// CUGCtrl::AdjustComponentSizes).
struct CUGLayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    int sideHdgWidth = 40;
    int topHdgHeight = 20;
    int vScrollWidth = 0;
    int hScrollHeight = 0;
    int tabWidth = 0;
    long long colSum = 0; // widths of columns from 0 while they fit the width left
    long long rowSum = 0; // heights of rows from 0 while they fit the height left
};

struct CUGLayoutResult {
    RECT grid{};
    RECT topHdg{};
    RECT sideHdg{};
    RECT cnrBtn{};
    RECT vScroll{};
    RECT hScroll{};
    RECT tab{};
    int vScrollWidth = 0;
    int hScrollHeight = 0;
    int tabWidth = 0;
};

CUGLayoutResult UGComputeLayout(const CUGLayoutInput& in);

class CUGCtrl : public CWnd,
                public CUGDataSourceHost,
                public CUGMultiSelectHost,
                public CUGSheetHost {
public:
    CUGCtrl();
    ~CUGCtrl() override;

    // ---- window creation -----------------------------------------------------------------
    BOOL CreateGrid(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Set before CreateGrid: every sheet's widths, heights and cells are kept for
    // RestoreInitialState.
    void SetInitialStateFlag(int flag) { m_storeInitialStates = flag; }
    // Keeps every sheet's widths, heights and cells as they are now for RestoreInitialState.
    int SaveInitialCellStates()
    {
        StoreInitialStates();
        return 0;
    }

    // ---- sheets ----------------------------------------------------------------------------
    int SetNumberSheets(int count);
    int GetNumberSheets() const { return m_sheets.GetNumberSheets(); }
    int SetSheetNumber(int sheet, int flag = 1);
    int GetSheetNumber() const { return m_sheets.GetSheetNumber(); }
    CUGGridInfo* GetSheetInfo() const { return m_GI; }

    // ---- cells -----------------------------------------------------------------------------
    int GetCell(int col, long row, CUGCell* cell);
    int GetCellIndirect(int col, long row, CUGCell* cell);
    int SetCell(int col, long row, CUGCell* cell);
    const char* QuickGetText(int col, long row);
    int QuickSetText(int col, long row, const char* text);
    int QuickSetLabelText(int col, long row, const char* text);
    int QuickSetBitmap(int col, long row, CBitmap* bitmap);
    int QuickSetAlignment(int col, long row, short alignment);
    int QuickSetCellType(int col, long row, long type);
    int SetBlockCells(int startCol, long startRow, int endCol, long endRow, CUGCell* cell);
    int SetColDefault(int col, CUGCell* cell);
    int GetColDefault(int col, CUGCell* cell);
    int SetGridDefault(CUGCell* cell);
    int GetGridDefault(CUGCell* cell);
    int SetHeadingDefault(CUGCell* cell);
    int GetHeadingDefault(CUGCell* cell);
    int GetColTranslation(int col) const;
    int SetColTranslation(int col, int dataCol);
    int DeleteCell(int col, long row);
    int FindNext(CString* text, int* col, long* row, int flags);
    int JoinCells(int startCol, long startRow, int endCol, long endRow);
    int GetJoinStartCell(int* col, long* row);
    int GetJoinRange(int* col, long* row, int* endCol, long* endRow);

    // ---- rows, columns and sizes -------------------------------------------------------------
    int SetNumberCols(int count, BOOL redraw = TRUE);
    int GetNumberCols() const override { return m_GI->m_numberCols; }
    int SetNumberRows(long count, BOOL redraw = TRUE);
    long GetNumberRows() const override { return m_GI->m_numberRows; }
    int SetColWidth(int col, int width);
    int GetColWidth(int col) const;
    int GetColWidth(int col, int* width) const;
    int SetRowHeight(long row, int height);
    int GetRowHeight(long row) const;
    int GetRowHeight(long row, int* height) const;
    int SetDefColWidth(int width);
    int SetDefRowHeight(int height);
    int SetUniformRowHeight(int flag);
    int SetTopHdgHeight(int height);
    int SetSideHdgWidth(int width);
    int SetTopHdgRowHeight(int index, int height);
    int SetSideHdgColWidth(int index, int width);
    int LockColumns(int count);
    int LockRows(long count);
    virtual int FitToWindow(int startCol, int endCol);
    virtual int BestFit(int startCol, int endCol, int rowsToMeasure, int flags);
    int GetTopHdgHeight() const { return m_GI->m_topHdgHeight; }
    int GetSideHdgWidth() const { return m_GI->m_sideHdgWidth; }
    int GetVScrollWidth() const { return m_GI->m_vScrollWidth; }
    int GetHScrollHeight() const { return m_GI->m_hScrollHeight; }
    int GetCurrentCol() const { return m_GI->m_currentCol; }
    long GetCurrentRow() const { return m_GI->m_currentRow; }
    int GetLeftCol() const { return m_GI->m_leftCol; }
    int GetRightCol() const { return m_GI->m_rightCol; }
    long GetTopRow() const { return m_GI->m_topRow; }
    long GetBottomRow() const { return m_GI->m_bottomRow; }

    // ---- options, fonts, cell types, data sources, menu ----------------------------------------
    int EnableGridLines(int flag);
    int EnableMenu(int flag);
    int SetUserSizingMode(int mode);
    int SetVScrollMode(int mode);
    int SetHScrollMode(int mode);
    int SetTabWidth(int width);
    int SetMultiSelectMode(int mode);
    int EnableUpdate(int flag);
    int SetDoubleBufferMode(int mode);
    int AddFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                BYTE strikeOut, BYTE charSet, BYTE outputPrecision, BYTE clipPrecision, BYTE quality,
                BYTE pitchAndFamily, const char* faceName);
    int AddFontIndirect(LOGFONT logFont);
    // Two font descriptions are the same font when every field agrees (the face name up to its end).
    static bool SameFont(const LOGFONT& a, const LOGFONT& b);
    CFont* GetFont(int index) const;
    int ClearAllFonts();
    int SetDefFont(CFont* font);
    int AddCellType(CUGCellType* type);
    CUGCellType* GetCellType(int index) const;
    CUGCellType* GetCellTypeObject(int col, long row);
    int AddDataSource(CUGDataSource* source);
    CUGDataSource* GetDataSource(int index) const;
    int EmptyMenu();
    int AddMenuItem(int id, const char* text);
    CMenu* GetPopupMenu() { return &m_menu; }
    int StartMenu(int col, long row, POINT* point, int section);
    // A help request on one of the grid's parts: the owner names the help id of (col, row) in
    // that section, and a non-zero id opens the application's help on it. The request counts
    // as answered either way, so it never travels on to the windows around the grid.
    void OpenHelp(int col, long row, int section);
    // Replace the column (row) heading by an object of a class derived from it; the grid owns
    // it from here on. 1 for null.
    int SetTopHeadingWindow(CUGTopHdg* heading);
    int SetSideHeadingWindow(CUGSideHdg* heading);
    CUGEditBase* GetEditCtrl() const { return m_GI->m_editCtrl; }
    int EnableUpdateAll(int flag);
    int GetGlobalUpdate() const { return m_enableUpdateAll; }

    // ---- drawing and geometry ------------------------------------------------------------------
    int RedrawAll();
    int RedrawCell(int col, long row);
    int RedrawRange(int startCol, long startRow, int endCol, long endRow);
    int RedrawCol(int col);
    int GetCellRect(int col, long row, RECT* rect);
    int GetCellFromPoint(int x, int y, int* col, long* row, RECT* rect = nullptr);
    int AdjustComponentSizes();
    int RestoreInitialState(long startRow, long endRow, int startCol, int endCol);
    // Recomputes the largest top row and left column and clamps the view into them.
    void CalcTopRow();
    void CalcLeftCol();
    // The summed height of the locked rows and width of the locked columns.
    void CalcLockRowHeight();
    void CalcLockColWidth();

    // ---- navigation ----------------------------------------------------------------------------
    int GotoCell(int col, long row);
    int GotoRow(long row);
    int GotoCol(int col);
    int SetTopRow(long row);
    int SetLeftCol(int col);
    int MoveCurrentRow(int action);
    int MoveCurrentCol(int action);
    int MoveTopRow(int action);
    int MoveLeftCol(int action);
    int ClearSelection();
    int SelectRange(int startCol, long startRow, int endCol, long endRow);
    int SelectCell(int col, long row);
    int EnumFirstSelected(int* col, long* row);
    int EnumNextSelected(int* col, long* row);
    // The move notifications after a move or scroll was accepted.
    void MoveNotifications();

    // ---- clipboard and editing --------------------------------------------------------------------
    int CopySelected();
    int CutSelected();
    int Paste();
    int GetSelectedText(CString& text, int cutFlag);
    int PasteText(const char* text);
    int CopyToClipboard(const CString& text);
    int GetClipboardText(CString& text);
    int StartEdit();
    int StartEditWithKey(int key);
    int StartEditAt(int col, long row, int key);
    int EditFinish(const char* text, int cancelFlag, int continueFlag, int nextCol, long nextRow);
    int EditCancel();
    // An edit in progress ends as Return ends it, without moving on: the typed text goes into
    // the cell, and the grid keeps the focus the editor had. False when the grid refused the
    // text (the edit then stays open).
    bool CommitOpenEdit();
    int IsEditing() const { return m_editInProgress; }
    // The cell being edited and its record as the edit began.
    int GetEditCol() const { return m_editCol; }
    long GetEditRow() const { return m_editRow; }
    CUGCell* GetEditCell() { return &m_editCell; }

    // ---- child windows -----------------------------------------------------------------------------
    CUGGrid* GetGridWnd() const { return m_CUGGrid.get(); }
    CUGTopHdg* GetTopHdgWnd() const { return m_CUGTopHdg.get(); }
    CUGSideHdg* GetSideHdgWnd() const { return m_CUGSideHdg.get(); }
    CUGCnrBtn* GetCnrBtnWnd() const { return m_CUGCnrBtn.get(); }
    CUGVScroll* GetVScrollWnd() const { return m_CUGVScroll.get(); }
    CUGHScroll* GetHScrollWnd() const { return m_CUGHScroll.get(); }
    CUGTab* GetTabWnd() const { return m_CUGTab.get(); }
    CPen* GetHighlightPen() { return &m_threeDLightPen; }
    CPen* GetShadowPen() { return &m_threeDDarkPen; }
    CPen* GetGridPen() { return &m_gridPen; }

    // ---- notifications (overridable; see CUGCtrlNotify.cpp for the defaults) -------------------
    virtual void OnSetFocus(int section);
    virtual void OnSetup();
    virtual void OnSetupLayout();
    void OnSheetSetup(int sheetNumber) override;
    virtual int OnCanMove(int oldCol, long oldRow, int newCol, long newRow);
    virtual int OnCanViewMove(int oldCol, long oldRow, int newCol, long newRow);
    virtual void OnHitBottom(long numRows, long rowsPastEnd, long rowsFound);
    virtual void OnReservedA(long a, long b);
    virtual int OnCanSizeCol(int col);
    virtual void OnColSizing(int col, int* width);
    virtual void OnColSized(int col, int* width);
    virtual int OnCanSizeRow(long row);
    virtual void OnRowSizing(long row, int* height);
    virtual void OnRowSized(long row, int* height);
    virtual int OnCanSizeTopHdg();
    virtual int OnCanSizeSideHdg();
    virtual int OnTopHdgSizing(int* height);
    virtual int OnSideHdgSizing(int* width);
    virtual int OnTopHdgSized(int* height);
    virtual int OnSideHdgSized(int* width);
    virtual void OnColChange(int oldCol, int newCol);
    virtual void OnRowChange(long oldRow, long newRow);
    virtual void OnCellChange(int oldCol, int newCol, long oldRow, long newRow);
    virtual void OnLeftColChange(int oldCol, int newCol);
    virtual void OnTopRowChange(long oldRow, long newRow);
    virtual void OnViewMoved(int section, long oldPos, long newPos);
    void OnSelectionChanged(int right, long top, int left, long bottom, int blockCount) override;
    virtual void OnLClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed);
    virtual void OnRClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed);
    virtual void OnDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed);
    virtual void OnMouseMove(int col, long row, POINT* point, UINT flags, BOOL processed);
    virtual void OnTopHdgLClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnTopHdgRClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnTopHdgDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed);
    virtual void OnSideHdgLClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnSideHdgRClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnSideHdgDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed);
    virtual void OnCornerBtnLClicked(int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnCornerBtnRClicked(int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnCornerBtnDClicked(RECT* rect, POINT* point, BOOL processed);
    virtual void OnKeyDown(UINT* vcKey, BOOL processed);
    virtual void OnKeyUp(UINT* vcKey, BOOL processed);
    virtual void OnCharDown(UINT* vcKey, BOOL processed);
    virtual void OnGetCell(int col, long row, CUGCell* cell);
    virtual void OnSetCell(int col, long row, CUGCell* cell);
    virtual void OnReservedB(long a, long b, long c);
    virtual int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param);
    virtual int OnEditStart(int col, long row, CUGEditBase** edit);
    virtual int OnEditVerify(int col, long row, CUGEditBase* edit, UINT* vcKey);
    virtual int OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag);
    virtual int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow);
    virtual int OnReservedC(long a, long b, long c, long d);
    virtual int OnReservedD(long a, long b, long c, long d);
    virtual void OnMenuCommand(int col, long row, int section, int item);
    virtual int OnMenuStart(int col, long row, int section);
    virtual int OnGetHelpId(int col, long row, int section);
    virtual int OnHint(int col, long row, int section, CString* string);
    virtual int OnVScrollHint(long row, CString* string);
    virtual int OnHScrollHint(int col, CString* string);
    int OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags) override;
    virtual void OnScreenDCSetup(CDC* dc, CDC* memDC, int section);
    virtual void OnAdjustComponentSizes(RECT* grid, RECT* topHdg, RECT* sideHdg, RECT* cnrBtn, RECT* vScroll,
                                        RECT* hScroll, RECT* tabs);
    virtual void OnTabSelected(int id);
    virtual COLORREF GetDefaultBackColor(int section);
    virtual void OnDrawFocusRect(CDC* dc, RECT* rect);
    virtual void OnKillFocus(int section, CWnd* newWnd);
    virtual void OnKillFocus(int section);
    virtual int OnColSwapStart(int col);
    virtual int OnCanColSwap(int fromCol, int toCol);
    virtual void OnColSwapped(int fromCol, int toCol);
    virtual void OnReservedE(RECT* a, RECT* b);

    // ---- hosts of the sheet records' parts --------------------------------------------------------
    void GetCurrentCell(int* col, long* row) const override;
    void AddToRedraw(int left, long top, int right, long bottom) override;
    bool IsShiftDown() const override;
    bool IsControlDown() const override;
    int FindColByTranslation(int col) const override;
    void ShiftColTranslations(int from, int delta) override;
    void OnSheetCreated(CUGGridInfo& sheet) override;
    void OnSheetCurrent(CUGGridInfo& sheet) override;
    void OnSheetSwitched(CUGGridInfo& sheet) override;
    void SetGlobalUpdate(int enable) override { m_enableUpdateAll = enable; }

    // ---- printing (see CUGPrinter) --------------------------------------------------------------
    int PrintInit(CDC* dc, int preview, int startCol, long startRow, int endCol, long endRow);
    int PrintPage(CDC* dc, int page);
    int PrintSetOption(int option, long value);
    int PrintGetOption(int option, long* value);
    CUGPrinter* GetPrinter() const { return m_printer.get(); }

    // The data source of a column (the sheet's default for headings and columns beyond the count).
    CUGDataSource* ColDataSource(int col) const;
    // The origin and last cell of the joined block holding (col, row); false when not joined.
    bool JoinedBlock(int col, long row, int* startCol, long* startRow, int* endCol, long* endRow);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CUGGridInfo* m_GI = nullptr;
    CUGCell m_cell;      // scratch cell of the Quick operations and hit tests
    CUGCellType m_normalCellType;
    CUGCheckBoxType m_checkBoxType;
    CUGArrowType m_arrowType;
    CUGDropListType m_dropListType;
    CUGEdit m_CUGEdit;
    CUGMaskedEdit m_CUGMaskedEdit;

private:
    friend class CUGGrid;
    friend class CUGTopHdg;
    friend class CUGSideHdg;
    friend class CUGCnrBtn;
    friend class CUGVScroll;
    friend class CUGHScroll;
    friend class CUGTab;

    void CreateChildWindows();
    void MoveChildren(const CUGLayoutResult& layout);
    bool IsUpdating() const { return m_GI->m_enableUpdate != 0 && m_enableUpdateAll != 0; }
    void ApplyWidthAdjustments(int col, int* width);
    void ApplyHeightAdjustments(long row, int* height);
    void KeepDragCellVisible();
    int AdjustTargetRow(long* row);
    int AdjustTargetCol(int* col);
    void StoreInitialStates();
    void RepaintAfterMove();
    void RedrawSpilledText(CUGEditBase* editor, int col, long row, const char* text);

    CUGSheetList m_sheets;
    int m_storeInitialStates = 0;
    int m_enableUpdateAll = 1;
    bool m_inLayout = false;

    std::vector<CUGDataSource*> m_dataSrcList;
    int m_dataSrcListMaxIndex = 0;

    CUGPtrList m_fontList;
    std::vector<std::unique_ptr<CFont>> m_ownedFonts;
    CUGPtrList m_cellTypeList;

    CMenu m_menu;
    int m_menuCol = -1;
    long m_menuRow = -1;
    int m_menuSection = 0;

    std::unique_ptr<CUGGrid> m_CUGGrid;
    std::unique_ptr<CUGTopHdg> m_CUGTopHdg;
    std::unique_ptr<CUGSideHdg> m_CUGSideHdg;
    std::unique_ptr<CUGCnrBtn> m_CUGCnrBtn;
    std::unique_ptr<CUGVScroll> m_CUGVScroll;
    std::unique_ptr<CUGHScroll> m_CUGHScroll;
    std::unique_ptr<CUGTab> m_CUGTab;

    CPen m_threeDLightPen;
    CPen m_threeDDarkPen;
    CPen m_gridPen;

    int m_editInProgress = 0;
    int m_editCol = -1;
    long m_editRow = -1;
    CUGEditBase* m_editCtrl = nullptr;
    CWnd* m_editParent = nullptr;
    CUGCell m_editCell;
    int m_tabSizing = 0;
    std::unique_ptr<CUGPrinter> m_printer;
};
