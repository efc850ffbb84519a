/*
 * Lays out a list grid in which each entry starts every kRowsPerEntry rows and uses three of them.
 * The top row holds five headed fields, the two rows under it are joined across all columns for
 * the information and the description, the side heading is joined down the block, and odd entries
 * are shaded. SetupColumns must run before AddRow fills entry k. The item's row id rides as the
 * parameter of the entry's first cell, and a double click there asks the main window to open it.
 */
#include "pages/TaskListGrid.h"

#include "grid/CUGCell.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"

#include <string>

namespace {

constexpr const char* kHeadings[TaskListGrid::kColumns] = {"名称", "分类", "日期", "类型", "保护"};
constexpr const char* kEditableLabel = "CELLTYPE_IS_EDITABLE";
constexpr COLORREF kFrameColour = RGB(0xC0, 0xC0, 0xC0);

} // namespace

void TaskListGrid::OnSetup() { OnSetupLayout(); }

void TaskListGrid::OnSetupLayout() { SetupColumns(10); }

void TaskListGrid::SetupColumns(int entries)
{
    // A negative count lays out an empty grid instead of a negative row count.
    if (entries < 0)
        entries = 0;
    // The cell store keeps cells beyond a smaller row count; a new layout starts from nothing, so
    // no text of an earlier fill shows up in an entry that this fill leaves empty.
    if (CUGDataSource* cells = GetDataSource(0))
        cells->Empty();
    m_entries = entries;
    const long rows = static_cast<long>(entries) * kRowsPerEntry;
    SetNumberRows(rows, TRUE);
    SetNumberCols(kColumns, TRUE);
    PrepareHeadings(entries);
    for (int col = 0; col < kColumns; ++col) {
        QuickSetText(col, -1, Gbk(kHeadings[col]));
        SetColWidth(col, kColumnWidth);
    }
    for (int k = 0; k < entries; ++k) {
        const long top = static_cast<long>(k) * kRowsPerEntry;
        // The shaded first cell is copied over the whole three-row block, so the second, fourth
        // and later even-numbered entries stand out.
        if (k % 2 == 1) {
            CUGCell cell;
            GetCell(0, top, &cell);
            cell.SetBackColor(OddEntryColor());
            SetBlockCells(0, top, kColumns - 1, top + 2, &cell);
        }
        // Row headings count from 1, while entries count from 0.
        QuickSetText(-1, top, std::to_string(k + 1).c_str());
        JoinCells(-1, top, -1, top + 2);
        JoinCells(0, top + 1, kColumns - 1, top + 1);
        JoinCells(0, top + 2, kColumns - 1, top + 2);
    }
}

void TaskListGrid::AddRow(int sid, int k, const CString& name, const CString& category, const CString& date,
                          const CString& kind, const CString& protection, const CString& information,
                          const CString& description)
{
    const long top = static_cast<long>(k) * kRowsPerEntry;
    CUGCell cell;
    GetCell(0, top, &cell);
    // The cell is fetched first so that its shading is kept, and OnDClicked reads the sid back
    // from its parameter.
    cell.SetParam(sid);
    SetCell(0, top, &cell);
    QuickSetText(0, top, name);
    QuickSetText(1, top, category);
    QuickSetText(2, top, date);
    QuickSetText(3, top, kind);
    QuickSetText(4, top, protection);
    QuickSetText(0, top + 1, information);
    QuickSetText(0, top + 2, description);
}

void TaskListGrid::AddRow(int k, const pages::TaskRow& row)
{
    AddRow(row.sid, k, row.name, row.category, row.date, row.kind, row.protection, row.information,
           row.description);
}

void TaskListGrid::OnDClicked(int col, long row, RECT*, POINT*, BOOL)
{
    // Only the first column of an entry's top row opens anything.
    if (col != 0 || row < 0 || row % kRowsPerEntry != 0)
        return;
    CUGCell cell;
    if (GetCell(col, row, &cell) != 0)
        return;
    const long sid = cell.GetParam();
    if (sid < 1)
        return;
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_OPEN_ITEM, 0, static_cast<LPARAM>(sid));
}

void TaskListGrid::OnCharDown(UINT* vcKey, BOOL)
{
    CUGCell cell;
    if (GetCell(GetCurrentCol(), GetCurrentRow(), &cell) != 0)
        return;
    const char* label = cell.GetLabelText();
    // Typing starts an edit only in cells marked editable, either by parameter or by label.
    if (cell.GetParam() == kEditableParam || (label && std::string(label) == kEditableLabel))
        StartEditWithKey(static_cast<int>(*vcKey));
}

int TaskListGrid::OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param)
{
    // Notifications from any cell type other than id 1 get 1 and never reach the base grid.
    if (id != 1)
        return 1;
    return CUGCtrl::OnCellTypeNotify(id, col, row, msg, param);
}

int TaskListGrid::OnEditFinish(int, long, CUGEditBase*, const char*, BOOL) { return 1; }

LRESULT TaskListGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base grid paints first and the frame is drawn afterwards, so the default painting does
    // not cover it.
    const LRESULT result = CUGCtrl::WindowProc(message, wParam, lParam);
    if (message == WM_NCPAINT && m_hWnd) {
        CWindowDC dc(this);
        CRect frame;
        GetWindowRect(&frame);
        // The window rectangle is in screen coordinates; moving it to the origin gives the
        // rectangle in the window DC's coordinates.
        frame.OffsetRect(-frame.left, -frame.top);
        dc.Draw3dRect(&frame, kFrameColour, kFrameColour);
    }
    return result;
}
