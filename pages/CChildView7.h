#pragma once
// The view of a table document: the table grid over the whole client area, the table's
// commands (save, print, import and export, editing, format, sum, mosaic), the table as stored
// (SpreadsheetML) and back, and the grid's first change reported to the main frame so the tab
// gets its "*". Undo and redo are accepted and do nothing: a table has neither.
#include "grid/MyCug.h"
#include "pages/CPageView.h"
#include "pages/StoredTextReading.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/gdi/CFont.h"
#include "spreadsheet/CMemory.h"

#include <string>

namespace pages {
class PageHost;
using ::WM_TABLE_MODIFIED;
using ::WM_TABLE_PASTE_CUT;
} // namespace pages

class CChildView7 : public CPageView {
    DECLARE_DYNAMIC(CChildView7)
public:
    static constexpr int kRows = 50;
    static constexpr int kCols = 26;
    static constexpr int kColWidth = 60;

    MyCug& Grid() { return m_grid; }

    // The whole grid as SpreadsheetML, appended to `out`.
    void ExportSpreadsheetXml(CMemory& out);
    // Reads a stored table into the grid: the whole text, or, when it does not read whole, the
    // rows that can be read before the first damage, and why the rest cannot.
    StoredTextReading ImportSpreadsheetXml(const CString& text);
    // Prints the cells in use without headings.
    void PrintTable();
    // Puts the sum of the selected cells into the status bar.
    void ShowSum();

    // The grid's change report: marks the document modified; 1.
    LRESULT OnTableModified(WPARAM, LPARAM);
    // A paste reached past what a table holds: the user is told what was not pasted; 1.
    LRESULT OnPasteCut(WPARAM rows, LPARAM cols);

    CFont m_font;
    MyCug m_grid;
    int modified = 0;
    pages::PageHost* mainFrame = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* old);
    void OnPaint();
    void OnSave();
    void OnSaveAs();
    void OnIgnored() {}
    // Undo and redo do nothing in a table: their menu entries and buttons show it.
    void OnUpdateNothingToDo(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnImport();
    void OnExport();
    void OnCut() { m_grid.CutSelected(); }
    void OnCopy() { m_grid.CopySelected(); }
    void OnPaste() { m_grid.Paste(); }
    void OnDelete() { m_grid.ClearSelectedText(); }
    void OnSelectAll() { m_grid.SelectAll(); }
    void OnClearAll();
    void OnDate() { m_grid.InsertDateTime(); }
    void OnEnlarge() { m_grid.EnlargeSelectionFont(); }
    void OnShrink() { m_grid.ShrinkSelectionFont(); }
    void OnRed() { m_grid.SetSelectionTextRed(); }
    void OnBlack() { m_grid.SetSelectionTextBlack(); }
    void OnYellow() { m_grid.SetSelectionBackLightYellow(); }
    void OnWhite() { m_grid.SetSelectionBackWhite(); }
    void OnMosaic() { m_grid.ToggleMosaic(); }
    DECLARE_MESSAGE_MAP()

private:
    bool m_loading = false;  // a stored table is being read: its sizes are no user change
};
