// Copy, cut and paste as text, the popup menu and the editing flow.
#include "grid/CUGCtrl.h"

#include "grid/CUGGrid.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTopHdg.h"
#include "platform/window/Clipboard.h"

#include <algorithm>
#include <cstring>

// ---- copy and cut ------------------------------------------------------------------------------------

int CUGCtrl::GetSelectedText(CString& text, int cutFlag)
{
    // Builds the text in the order EnumFirstSelected and EnumNextSelected give the cells, stopping
    // at the first nonzero return. An empty selection gives an empty text. With cutFlag set, each
    // cell that is not read-only is also replaced by a cleared cell once its text has been read.
    // Always returns 0.
    text.Empty();
    std::string out;
    int col = 0;
    long row = 0;
    long lastRow = 0;
    bool first = true;
    CUGCell cell;
    int end = EnumFirstSelected(&col, &row);
    while (end == 0) {
        // No separator goes before the first cell. After that, a change of row starts a new line
        // and a cell in the same row gets a tab. Cells (0,0), (1,0), (0,1) holding a, b and c give
        // "a\tb\nc".
        if (!first)
            out += row != lastRow ? '\n' : '\t';
        first = false;
        lastRow = row;
        GetCellIndirect(col, row, &cell);
        const char* shown = cell.GetTextAsString();
        // A cell with no text adds nothing but still got its separator, so the cells after it stay
        // in their columns.
        if (shown)
            out += shown;
        // Read-only cells keep their contents on a cut, though their text was copied.
        if (cutFlag && !cell.GetReadOnly()) {
            CUGCell fresh;
            fresh.ClearAll();
            SetCell(col, row, &fresh);
        }
        end = EnumNextSelected(&col, &row);
    }
    text = CString(std::move(out));
    return 0;
}

// Returns 1 when the clipboard cannot be opened or the text cannot be placed, and 0 otherwise. The
// clipboard is emptied before the write, so a failed write still leaves it empty. The length is
// passed explicitly, so the text is not measured up to a terminator.
int CUGCtrl::CopyToClipboard(const CString& text)
{
    if (!::OpenClipboard(m_hWnd))
        return 1;
    ::EmptyClipboard();
    const bool set =
        window::PutClipboardText(CF_TEXT, std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
    ::CloseClipboard();
    return set ? 0 : 1;
}

int CUGCtrl::CopySelected()
{
    CString text;
    GetSelectedText(text, 0);
    const int result = CopyToClipboard(text);
    // Only a successful copy drops the selection and repaints; after a failure the selection stays
    // as it was.
    if (result == 0) {
        ClearSelection();
        RedrawAll();
    }
    return result;
}

int CUGCtrl::CutSelected()
{
    // The text goes to the clipboard first; the cells are emptied only once it is there, so a
    // clipboard that cannot be opened loses nothing.
    CString text;
    GetSelectedText(text, 0);
    const int result = CopyToClipboard(text);
    if (result != 0)
        return result;
    // A second pass over the same selection, still intact, empties each writable cell. Its text
    // overwrites `text` and is not used further. ClearSelection has to come after this pass,
    // because it empties the selection the pass walks.
    GetSelectedText(text, 1);
    ClearSelection();
    RedrawAll();
    return 0;
}

// ---- paste ----------------------------------------------------------------------------------------------

int CUGCtrl::GetClipboardText(CString& text)
{
    // Returns 1 and leaves the text empty when the clipboard cannot be opened or holds no CF_TEXT
    // data.
    text.Empty();
    if (!::OpenClipboard(m_hWnd))
        return 1;
    // Text from other programs is read no further than its block, terminated or not.
    std::optional<std::string> bytes = window::ClipboardText(CF_TEXT);
    ::CloseClipboard();
    if (!bytes)
        return 1;
    text = CString(std::move(*bytes));
    return 0;
}

int CUGCtrl::Paste()
{
    CString text;
    // A failed read returns 1 without touching the grid.
    if (GetClipboardText(text) != 0)
        return 1;
    return PasteText(text);
}

// Splits the text on tabs into columns and on CR, LF or CRLF into rows, writing each piece from
// the current cell onward. A negative current column or row counts as 0. Pieces outside the grid
// are skipped and read-only cells keep their value. Returns 1 only for a null text.
int CUGCtrl::PasteText(const char* text)
{
    if (!text)
        return 1;
    CUGGridInfo& gi = *m_GI;
    const int startCol = std::max(0, gi.m_currentCol);
    const long startRow = std::max(0L, gi.m_currentRow);
    int col = startCol;
    long row = startRow;
    // These track the farthest cell that received non-empty text, to size the selection block
    // afterwards. Starting them at the start cell keeps the block from ever being empty.
    int maxCol = startCol;
    long maxRow = startRow;
    CUGCell cell;
    const char* p = text;
    while (true) {
        const char* end = p;
        while (*end && *end != '\t' && *end != '\r' && *end != '\n')
            ++end;
        // A piece past the last column is skipped, but parsing goes on, so the rest of its line is
        // still consumed up to the line break.
        const bool inside = col < gi.m_numberCols && row < gi.m_numberRows;
        if (inside) {
            GetCell(col, row, &cell);
            if (!cell.GetReadOnly()) {
                cell.SetText(std::string(p, static_cast<size_t>(end - p)).c_str());
                SetCell(col, row, &cell);
            }
            // An empty piece still overwrites the cell with empty text but does not widen the
            // block. Pasting "a\t" at (2,5) writes "a" to (2,5) and "" to (3,5), and the block
            // stays (2,5).
            if (end != p) {
                maxCol = std::max(maxCol, col);
                maxRow = std::max(maxRow, row);
            }
        }
        if (!*end)
            break;
        if (*end == '\t') {
            ++col;
            p = end + 1;
        } else {
            p = end + 1;
            // CR followed by LF is one line break; a lone CR or a lone LF also counts as one.
            if (*end == '\r' && *p == '\n')
                ++p;
            // Each new line restarts at the starting column. A line break at the very end of the
            // text ends the paste, so a trailing newline adds no empty row.
            col = startCol;
            ++row;
            // Rows past the last one can never be pasted into: the rest is dropped at once.
            if (row >= gi.m_numberRows || !*p)
                break;
        }
        // After a tab the row is unchanged, so this only stops a paste whose start row already
        // lies past the last row, as in a grid with 0 rows.
        if (row >= gi.m_numberRows)
            break;
    }
    // The old selection is dropped. With multi-select on, the pasted area becomes the new block:
    // pasting "a\tb\nc" at (1,2) selects (1,2) to (2,3).
    ClearSelection();
    if (gi.m_multiSelectFlag) {
        gi.m_multiSelect.StartBlock(startCol, startRow);
        gi.m_multiSelect.EndBlock(maxCol, maxRow);
    }
    RedrawAll();
    return 0;
}

// ---- popup menu ---------------------------------------------------------------------------------------

int CUGCtrl::StartMenu(int col, long row, POINT* point, int section)
{
    // Returns 1 when menus are off, 2 when OnMenuStart refuses, 3 when TrackPopupMenu fails, and 0
    // otherwise.
    if (!m_GI->m_enableMenu)
        return 1;
    // For tabs and headings (negative indexes) the position is left as it is. For a grid cell
    // inside a joined block, the block's start cell is used instead.
    if (section != UG_TAB && col >= 0 && row >= 0) {
        int sc = col;
        long sr = row;
        if (JoinedBlock(col, row, &sc, &sr, nullptr, nullptr)) {
            col = sc;
            row = sr;
        }
    }
    if (!OnMenuStart(col, row, section))
        return 2;
    // Recorded before the menu is tracked, so they describe the cell and section the menu belongs
    // to while it is open.
    m_menuCol = col;
    m_menuRow = row;
    m_menuSection = section;
    // A null point places the menu at screen position 0,0.
    const POINT at = point ? *point : POINT{0, 0};
    if (!m_menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this))
        return 3;
    return 0;
}

// ---- editing -------------------------------------------------------------------------------------------

int CUGCtrl::StartEdit() { return StartEditAt(m_GI->m_currentCol, m_GI->m_currentRow, 0); }

// The key is passed on so the edit begins with that character typed into the editor.
int CUGCtrl::StartEditWithKey(int key) { return StartEditAt(m_GI->m_currentCol, m_GI->m_currentRow, key); }

// Returns 1 when an edit is already running or the cell cannot be edited: no text editing,
// read-only, no editor, or a refusal by the data source or OnEditStart. Returns 2 when the move to
// the cell is vetoed, and 0 once an editor is chosen. m_editInProgress is set first and reset on
// every refusal path, so re-entrant calls made during GotoCell or the callbacks are turned away.
int CUGCtrl::StartEditAt(int col, long row, int key)
{
    if (m_editInProgress)
        return 1;
    m_editInProgress = 1;
    m_editCol = col;
    m_editRow = row;
    m_editCell.ClearAll();
    int left = 0, right = 0;
    long top = 0, bottom = 0;
    // The selection's extent is read before it is cleared, so the cells losing their highlight can
    // be repainted. A selection of just the edit cell is not repainted here.
    m_GI->m_multiSelect.GetTotalRange(&left, &top, &right, &bottom);
    ClearSelection();
    if (left != col || right != col || top != row || bottom != row)
        RedrawRange(left, top, right, bottom);
    // The cell only becomes current when it differs from the current one. A refused move clears
    // the edit flag again.
    if ((col != m_GI->m_currentCol || row != m_GI->m_currentRow) && GotoCell(col, row) != 0) {
        m_editInProgress = 0;
        return 2;
    }
    GetCellIndirect(col, row, &m_editCell);
    // A cell without its own cell type uses type 0.
    CUGCellType* type = GetCellType(m_editCell.IsPropertySet(UGCELL_CELLTYPE_SET) ? m_editCell.GetCellType() : 0);
    if (!type->CanTextEdit()) {
        m_editInProgress = 0;
        return 1;
    }
    // The window that shows the cell hosts the editor.
    CWnd* host = m_CUGGrid.get();
    // A negative column means a side-heading cell and a negative row a top-heading cell. A cell
    // with both negative goes to the side heading, because the column is tested first.
    if (col < 0)
        host = m_CUGSideHdg.get();
    else if (row < 0)
        host = m_CUGTopHdg.get();
    RECT rect{};
    GetCellRect(col, row, &rect);
    // The rectangle loses one pixel on the right and bottom before the cell type trims it to its
    // edit area.
    rect.right -= 1;
    rect.bottom -= 1;
    type->GetEditArea(&rect);
    // This check comes after the move, so a read-only cell still becomes current.
    if (m_editCell.GetReadOnly()) {
        m_editInProgress = 0;
        return 1;
    }
    // A cell with a mask takes the masked editor, unless the owner put an editor of its own in
    // place of the plain one.
    CUGEditBase* editor = m_GI->m_editCtrl;
    const char* mask = m_editCell.GetMask();
    // A cell with a non-empty mask uses the masked editor only while the configured editor is the
    // built-in m_CUGEdit and a masked editor exists. Any other configured editor is used as is.
    if (mask && *mask && editor == &m_CUGEdit && m_GI->m_maskedEditCtrl)
        editor = m_GI->m_maskedEditCtrl;
    if (!editor) {
        m_editInProgress = 0;
        return 1;
    }
    // The data source is asked first, then the control. Either may swap the editor through the
    // pointer, and a null editor after the calls counts as a refusal. The cell is repainted after
    // a refusal.
    if (!m_GI->m_defDataSource->OnEditStart(col, row, &editor) || !OnEditStart(col, row, &editor) || !editor) {
        m_editInProgress = 0;
        RedrawCell(col, row);
        return 1;
    }
    // From here the edit counts as started. If the editor or host window does not exist yet, the
    // call returns 0 with the edit still in progress and nothing shown.
    m_editCtrl = editor;
    if (!editor->m_hWnd || !host || !host->m_hWnd)
        return 0;
    const char* text = m_editCell.GetTextAsString();
    editor->SetWindowText(text ? text : "");
    CFont* font = m_editCell.IsPropertySet(UGCELL_FONT_SET) ? m_editCell.GetFont() : nullptr;
    // The cell's own font is used if set, otherwise the grid default, with FALSE asking for no
    // redraw yet. The editor is then reparented into the host and placed over the edit area, and a
    // negative width or height is floored to 0.
    editor->SetFont(font ? font : m_GI->m_defFont, FALSE);
    ::SetParent(editor->m_hWnd, host->m_hWnd);
    ::SetWindowPos(editor->m_hWnd, HWND_TOP, rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                   std::max<LONG>(0, rect.bottom - rect.top), SWP_SHOWWINDOW);
    editor->ShowWindow(SW_SHOW);
    // The starting key is sent only if focus really reached the editor and the edit was not ended
    // in the meantime. A key above 0xFF goes as WM_IME_CHAR, any other as WM_CHAR.
    editor->SetFocus();
    // A double-byte key (lead byte above the trail byte) reaches the editor whole.
    if (key > 0 && m_editInProgress && ::GetFocus() == editor->m_hWnd)
        editor->SendMessage(key > 0xFF ? WM_IME_CHAR : WM_CHAR, static_cast<WPARAM>(key), 0);
    return 0;
}

// Returns 0 when the data source returns anything but 1 or OnEditFinish refuses; the edit then
// stays in progress and the editor stays visible. Otherwise returns 1, including when no edit is
// running.
int CUGCtrl::EditFinish(const char* text, int cancelFlag, int continueFlag, int nextCol, long nextRow)
{
    // With no edit in progress there is nothing to end.
    if (!m_editInProgress)
        return 1;
    const int col = m_editCol;
    const long row = m_editRow;
    if (m_GI->m_defDataSource->OnEditFinish(col, row, m_editCtrl, text, cancelFlag) != 1 ||
        !OnEditFinish(col, row, m_editCtrl, text, cancelFlag))
        return 0;
    CUGEditBase* editor = m_editCtrl;
    if (editor && editor->m_hWnd)
        editor->ShowWindow(SW_HIDE);
    // A cancelled finish stores nothing, but it still ends the edit and may continue to the next
    // cell.
    if (!cancelFlag) {
        // The data type the cell shows with decides how the text is taken back; a text that
        // type cannot read (a word typed into a number cell) stays text rather than become 0.
        CUGCell shown;
        // The data type comes from the cell as shown, while the cell from GetCell is the one
        // written back.
        GetCellIndirect(col, row, &shown);
        const short type = shown.GetDataType();
        const char* typed = text ? text : "";
        CUGCell stored;
        GetCell(col, row, &stored);
        stored.SetText(typed);
        // The type is set again only for types from UGCELLDATA_NUMBER to UGCELLDATA_CURRENCY, and
        // only for an empty text or one TakesText accepts. In a number cell, "12" sets the type
        // and "abc" does not.
        if (type >= UGCELLDATA_NUMBER && type <= UGCELLDATA_CURRENCY && (!*typed || CUGCell::TakesText(type, typed)))
            stored.SetDataType(type);
        SetCell(col, row, &stored);
        // Called while the editor is only hidden, so its window size is still there to measure.
        RedrawSpilledText(editor, col, row, text);
    }
    // Cleared before continuing, because StartEditAt refuses while an edit is in progress.
    m_editInProgress = 0;
    m_editCtrl = nullptr;
    // Edits of heading cells (hosted by the headings) never continue.
    if (continueFlag && col >= 0 && row >= 0) {
        // Targets wrap around. A column before the first goes to the last and one past the last
        // goes to column 0, and rows work the same way. With 5 columns, -1 becomes 4 and 5 becomes
        // 0.
        if (nextCol < 0)
            nextCol = m_GI->m_numberCols - 1;
        else if (nextCol >= m_GI->m_numberCols)
            nextCol = 0;
        if (nextRow < 0)
            nextRow = m_GI->m_numberRows - 1;
        else if (nextRow >= m_GI->m_numberRows)
            nextRow = 0;
        int sc = nextCol;
        long sr = nextRow;
        if (JoinedBlock(nextCol, nextRow, &sc, &sr, nullptr, nullptr)) {
            nextCol = sc;
            nextRow = sr;
        }
        // The data source must return 1, and either it or OnEditContinue may change the target.
        // The next edit starts there, and 1 is returned whatever that start gives.
        if (m_GI->m_defDataSource->OnEditContinue(col, row, &nextCol, &nextRow) == 1 &&
            OnEditContinue(col, row, &nextCol, &nextRow)) {
            StartEditAt(nextCol, nextRow, 0);
            return 1;
        }
    }
    RedrawCell(col, row);
    return 1;
}

// Ends the edit without storing anything and without the finish callbacks; always returns 0. Focus
// goes back to the grid window when there is no editor window, or when the editor held the focus.
int CUGCtrl::EditCancel()
{
    if (!m_editInProgress)
        return 0;
    m_editInProgress = 0;
    CUGEditBase* editor = m_editCtrl;
    m_editCtrl = nullptr;
    if (!editor || !editor->m_hWnd) {
        if (m_CUGGrid->m_hWnd)
            m_CUGGrid->SetFocus();
        return 0;
    }
    if (::GetFocus() == editor->m_hWnd && m_CUGGrid->m_hWnd)
        m_CUGGrid->SetFocus();
    editor->ShowWindow(SW_HIDE);
    return 0;
}

// Finishes a running edit with the editor's current text, as accepted and without moving on.
// Returns true when no edit runs or the finish went through. Returns false when a finish callback
// refused, leaving the edit open.
bool CUGCtrl::CommitOpenEdit()
{
    if (!m_editInProgress)
        return true;
    CUGEditBase* editor = m_editCtrl;
    CString text;
    if (editor && editor->m_hWnd)
        editor->GetWindowText(text);
    // Read before EditFinish hides the editor, so it reflects who had focus during the edit.
    const bool hadFocus = editor && editor->m_hWnd && ::GetFocus() == editor->m_hWnd;
    if (!EditFinish(text, FALSE, FALSE, 0, 0))
        return false;
    if (hadFocus && m_CUGGrid->m_hWnd)
        m_CUGGrid->SetFocus();
    return true;
}

// A text that came out wider than its column, with an empty cell to the right, runs into that
// cell: everything is repainted.
void CUGCtrl::RedrawSpilledText(CUGEditBase* editor, int col, long row, const char* text)
{
    // Heading cells, the last column, an empty text and a missing editor window all return at
    // once, since there is no neighbour cell to run into.
    if (!editor || !editor->m_hWnd || !text || !*text || col < 0 || col + 1 >= m_GI->m_numberCols || row < 0)
        return;
    RECT r{};
    editor->GetWindowRect(&r);
    const int width = GetColWidth(col);
    // An editor window wider than the column returns without measuring anything.
    if (r.right - r.left > width)
        return;
    CUGCell neighbour;
    GetCellIndirect(col + 1, row, &neighbour);
    const char* next = neighbour.GetTextAsString();
    if (next && *next)
        return;
    // The text is measured in the editor's font, which is selected into a DC for the editor and
    // restored afterwards. With a column width of 80, a text extent of 120 repaints the whole grid
    // and one of 70 does nothing.
    CClientDC dc(editor);
    CFont* old = editor->GetFont() ? dc.SelectObject(editor->GetFont()) : nullptr;
    const CSize extent = dc.GetTextExtent(text, static_cast<int>(std::strlen(text)));
    if (old)
        dc.SelectObject(old);
    if (extent.cx > width)
        RedrawAll();
}
