#pragma once
// The grid of the locate page: a one-row condition form (node symbol, node name, map
// category, map text, start and end day) over up to 100 result rows (node text, map name,
// map category). It runs the search, saves the conditions under a name in slook and scond,
// and puts a saved search back cell by cell. A double click on a result's map name asks the
// main window to open that map.
#include "grid/CUGCtrl.h"
#include "pages/LocateSearch.h"
#include "platform/gdi/CBitmap.h"

#include <array>

class Query;

class CCellTypeDemoGrid : public CUGCtrl {
public:
    // Form geometry.
    static constexpr int kCols = 12;
    static constexpr long kRows = 107;
    static constexpr long kConditionRow = 3;
    static constexpr long kFirstResultRow = 7;
    static constexpr long kLastResultRow = 106;
    static constexpr int kNodeCol = 1;
    static constexpr int kMapCol = 5;
    static constexpr int kCategoryCol = 9;
    static constexpr long kEditableParam = 120;

    CCellTypeDemoGrid();
    ~CCellTypeDemoGrid() override;

    // Runs the search for the form's conditions and fills the result rows; the number of rows
    // found.
    int RunSearch();
    // Asks a name and a description and stores the conditions; false when cancelled or not
    // stored.
    bool SaveSearch();
    // Stores the conditions under `name` (a search of that name is replaced) in one
    // transaction: either the whole search is stored or nothing changes. An empty or blank name
    // stores nothing.
    bool SaveSearchAs(const CString& name, const CString& description);
    // Puts one saved condition value back; on the symbol cell also its picture.
    void LoadSearchCell(long row, int col, const CString& text);
    // Puts every condition of the saved search `searchId` back into the form.
    void LoadSavedSearch(int searchId);
    // The next id of a saved search, counted in qsid; -1 when the store cannot be written.
    int NextSearchId();

    // The form's conditions as they stand.
    pages::LocateConditions Conditions();

    // Who receives "open this map" (WM_OPEN_ITEM); the main window when null.
    void SetOpenTarget(CWnd* target) { m_openTarget = target; }

    void OnSetup() override;
    void OnSetupLayout() override;
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    void OnDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed) override;
    void OnCharDown(UINT* vcKey, BOOL processed) override;
    int OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag) override;
    // Enter ends a typed condition and runs the search; Tab and the arrow keys go on only to
    // another condition cell (a heading, a spacer or a result is never edited).
    int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override;
    void OnLClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed) override;
    void OnRClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed) override;
    void OnDrawFocusRect(CDC* dc, RECT* rect) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // A condition cell that typing edits (parameter 120, in the form above the results).
    bool IsConditionEdit(int col, long row);
    void SetSymbolBitmap(const CString& text);
    void LayOutTitleRow(long row, const char* heading);
    int NextSearchId(Query& q);
    void PaintFrame();

    CFont* m_defaultFont = nullptr;  // owned by the grid's font list
    CFont* m_headingFont = nullptr;
    std::array<CBitmap, 12> m_bitmaps;  // in the order of the symbol list
    CWnd* m_openTarget = nullptr;
};
