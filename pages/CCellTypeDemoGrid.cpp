/*
 * Builds the locate form on the grid in OnSetup (fonts, symbol pictures, then the layout), reads
 * its six condition cells into a statement and fills the result rows from the store. Saved
 * searches use three tables: qsid hands out the next id, slook holds a search's id, name and
 * description, and scond holds one value per condition column. Each store operation opens its own
 * Database and Query, so no connection lasts between calls. The key and mouse handlers allow
 * editing only in cells with parameter 120 above the results, turn Enter into a search, and turn a
 * double click on a map name into WM_OPEN_ITEM.
 */
#include "pages/CCellTypeDemoGrid.h"

#include "pages/CLocatorDlg.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/base/Resources.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"
#include "store/Database.h"
#include "store/Query.h"

#include <string>

using pages::LocateSearch;

namespace {

// Colours of the heading rows' background and text, and of the one-pixel border that PaintFrame
// draws in place of the default non-client painting.
constexpr COLORREF kTitleBack = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kTitleText = 0x800000;
constexpr COLORREF kFrame = RGB(0xC0, 0xC0, 0xC0);
// The six condition columns in form order; the even columns between them are 10-pixel spacers. The
// labels, the saving of a search and Conditions all follow this order.
constexpr int kConditionCols[] = {1, 3, 5, 7, 9, 11};

// The picture of a symbol choice: a coloured disc with a mark, or a hollow box for "none".
void DrawSymbol(HDC dc, int width, int height, int index)
{
    // Both tables have twelve entries, indexed by a symbol's position in the symbol list, one for
    // each picture in m_bitmaps.
    static const COLORREF colours[] = {
        RGB(160, 160, 160), RGB(0, 150, 0),   RGB(200, 0, 0),  RGB(220, 120, 0), RGB(230, 190, 0), RGB(0, 120, 200),
        RGB(200, 0, 120),   RGB(150, 110, 0), RGB(0, 150, 150), RGB(60, 160, 60), RGB(90, 90, 200), RGB(120, 0, 160),
    };
    static const char* marks[] = {"", "o", "x", "F", "?", "@", "!", "k", "T", "+", "t", "*"};
    // The pictures stand on the white condition cell: their ground is white, not transparent.
    RECT all{0, 0, width, height};
    HBRUSH ground = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &all, ground);
    ::DeleteObject(ground);
    // The pen outlines either shape; the old pen goes back into the DC before this one is deleted.
    HPEN pen = ::CreatePen(PS_SOLID, 1, colours[index]);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // Index 0 draws a hollow box inset 2 pixels, and NULL_BRUSH leaves its inside white. A 16x16
    // picture gets the box from (2,2) to (14,14).
    if (index == 0) {
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, 2, 2, width - 2, height - 2);
        ::SelectObject(dc, oldBrush);
    } else {
        // Every other index gets a disc filled in its colour and inset 1 pixel, then its mark
        // centred in white on a transparent text background.
        HBRUSH brush = ::CreateSolidBrush(colours[index]);
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        ::Ellipse(dc, 1, 1, width - 1, height - 1);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(brush);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(255, 255, 255));
        RECT r{0, 0, width, height};
        ::DrawText(dc, marks[index], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

// Gives each symbol whose bitmap id resources::Find does not locate a 16x16 picture drawn by
// DrawSymbol; a symbol that Find locates keeps that bitmap. This must run before the bitmaps are
// loaded by id.
void RegisterSymbolBitmaps()
{
    const auto& symbols = LocateSearch::Symbols();
    for (size_t i = 0; i < symbols.size(); ++i) {
        const UINT id = symbols[i].bitmap;
        if (resources::Find(nullptr, RT_BITMAP, id))
            continue;
        const int index = static_cast<int>(i);
        // The lambda captures the index by value, so each registered picture draws its own symbol.
        resources::RegisterBitmap(id, resources::Drawn(SIZE{16, 16}, [index](HDC dc, int w, int h) {
                                      DrawSymbol(dc, w, h, index);
                                  }));
    }
}

} // namespace

CCellTypeDemoGrid::CCellTypeDemoGrid() = default;
CCellTypeDemoGrid::~CCellTypeDemoGrid() = default;

// ---- set-up ----------------------------------------------------------------------------------

void CCellTypeDemoGrid::OnSetup()
{
    // AddFont returns an index into the grid's font list, and GetFont turns that index into the
    // CFont the cells use.
    const int defaultFont = AddFont(14, 0, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    const int headingFont = AddFont(16, 0, 0, 0, 900, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    m_defaultFont = GetFont(defaultFont);
    m_headingFont = GetFont(headingFont);
    // Registration comes first so each LoadBitmap below finds its id. Loading stops at the smaller
    // of the symbol list and the twelve bitmaps.
    RegisterSymbolBitmaps();
    const auto& symbols = LocateSearch::Symbols();
    for (size_t i = 0; i < symbols.size() && i < m_bitmaps.size(); ++i)
        m_bitmaps[i].LoadBitmap(symbols[i].bitmap);
    // Without a font the grid keeps its own default.
    if (m_defaultFont)
        SetDefFont(m_defaultFont);
    // The layout runs last because its cells use the heading font and the first symbol picture.
    OnSetupLayout();
}

// Styles the whole row as a heading, side heading (column -1) included, and writes the heading
// text into the side heading. The caller sets the column labels.
void CCellTypeDemoGrid::LayOutTitleRow(long row, const char* heading)
{
    CUGCell cell;
    for (int col = -1; col < kCols; ++col) {
        GetCell(col, row, &cell);
        cell.SetBackColor(kTitleBack);
        cell.SetTextColor(kTitleText);
        cell.SetAlignment(UG_ALIGNVCENTER);
        if (m_headingFont)
            cell.SetFont(m_headingFont);
        SetCell(col, row, &cell);
    }
    QuickSetText(-1, row, Gbk(heading));
}

void CCellTypeDemoGrid::OnSetupLayout()
{
    EnableMenu(1);
    SetDoubleBufferMode(1);
    SetUserSizingMode(2);
    SetVScrollMode(1);
    // Twelve columns and 107 rows: spacer rows 0, 2, 4 and 6, title row 1, condition row 3, result
    // heading row 5 and the 100 result rows 7 to 106.
    SetNumberCols(kCols, FALSE);
    SetNumberRows(kRows, FALSE);
    SetSideHdgWidth(105);
    // Even columns are 10-pixel spacers and odd columns are the 150-pixel fields.
    for (int col = 0; col < kCols; ++col)
        SetColWidth(col, col % 2 == 0 ? 10 : 150);
    for (long row : {0L, 2L, 4L, 6L})
        SetRowHeight(row, 10);

    LayOutTitleRow(1, "定位条件");
    const char* labels[] = {"节点符号", "节点名称", "导图分类", "导图文字", "开始时间", "结束时间"};
    for (int i = 0; i < 6; ++i) {
        QuickSetText(kConditionCols[i], 1, Gbk(labels[i]));
        QuickSetAlignment(kConditionCols[i], 1, UG_ALIGNCENTER | UG_ALIGNVCENTER);
    }

    // The symbol cell in column 1 is of cell type 1. It starts with its initial text and the first
    // symbol's picture, and its label text carries the choices.
    CUGCell cell;
    GetCell(1, kConditionRow, &cell);
    cell.SetCellType(1);
    cell.SetText(Gbk("请选择"));
    cell.SetLabelText(LocateSearch::ChoiceLabel());
    cell.SetAlignment(UG_ALIGNCENTER | UG_ALIGNVCENTER);
    cell.SetBitmap(&m_bitmaps[0]);
    SetCell(1, kConditionRow, &cell);
    // The five text conditions start from the grid default, are marked editable by parameter 120
    // and show the prompt text, which a double click clears.
    for (int col : {3, 5, 7, 9, 11}) {
        GetGridDefault(&cell);
        cell.SetParam(kEditableParam);
        cell.SetText(LocateSearch::Prompt());
        SetCell(col, kConditionRow, &cell);
    }

    // Each result heading spans three columns: i = 0, 1 and 2 give columns 1-3, 5-7 and 9-11,
    // which match kNodeCol, kMapCol and kCategoryCol.
    LayOutTitleRow(5, "定位结果");
    const char* results[] = {"节点名称", "导图名称", "导图分类"};
    for (int i = 0; i < 3; ++i) {
        const int first = 1 + 4 * i;
        JoinCells(first, 5, first + 2, 5);
        QuickSetText(first, 5, Gbk(results[i]));
        QuickSetAlignment(first, 5, UG_ALIGNCENTER | UG_ALIGNVCENTER);
    }
    // The side heading numbers each result row from 1 to 100 (row 7 shows 1), and the row is
    // joined the same way as its heading.
    for (long row = kFirstResultRow; row <= kLastResultRow; ++row) {
        QuickSetText(-1, row, std::to_string(row - kFirstResultRow + 1).c_str());
        for (int first : {1, 5, 9}) {
            JoinCells(first, row, first + 2, row);
            QuickSetAlignment(first, row, UG_ALIGNCENTER | UG_ALIGNVCENTER);
        }
    }
}

// ---- the search ------------------------------------------------------------------------------

pages::LocateConditions CCellTypeDemoGrid::Conditions()
{
    // Reads the six condition cells as they stand, so a field still showing the prompt gives the
    // prompt text.
    pages::LocateConditions c;
    c.symbol = QuickGetText(1, kConditionRow);
    c.nodeName = QuickGetText(3, kConditionRow);
    c.category = QuickGetText(5, kConditionRow);
    c.mapText = QuickGetText(7, kConditionRow);
    c.start = QuickGetText(9, kConditionRow);
    c.end = QuickGetText(11, kConditionRow);
    return c;
}

int CCellTypeDemoGrid::RunSearch()
{
    // LocateSearch composes the statement from the conditions. Its SQL and parameters run on a new
    // connection to the store file.
    const LocateSearch::Statement statement = LocateSearch::Compose(Conditions());
    Database db(store::kStoreFileName);
    Query q(db);
    long row = kFirstResultRow;
    CUGCell cell;
    // Results fill rows from 7 on and stop after row 106, so at most 100 of them show. A failed
    // query fills none.
    if (q.get_result(statement.sql.c_str(), statement.params)) {
        while (row <= kLastResultRow && q.next_row()) {
            // Node title, map name, map folder and map id.
            QuickSetText(kNodeCol, row, q.column_text(0));
            QuickSetText(kCategoryCol, row, q.column_text(2));
            GetCell(kMapCol, row, &cell);
            cell.SetText(q.column_text(1));
            // The map id from result column 3 is truncated to a whole number and kept as the map
            // cell's parameter, which OnDClicked sends on.
            cell.SetParam(static_cast<long>(q.column_double(3)));
            SetCell(kMapCol, row, &cell);
            ++row;
        }
        q.release_result();
    }
    // Three results leave row at 10, so found is 3 and rows 10 to 106 are emptied below.
    const int found = static_cast<int>(row - kFirstResultRow);
    // The rows below the results are emptied, and so is the map id of each: a double click on
    // an emptied row opens nothing.
    for (; row <= kLastResultRow; ++row) {
        QuickSetText(kNodeCol, row, "");
        QuickSetText(kCategoryCol, row, "");
        GetCell(kMapCol, row, &cell);
        cell.SetText("");
        cell.SetParam(0);
        SetCell(kMapCol, row, &cell);
    }
    // One redraw after every cell is set.
    RedrawAll();
    return found;
}

// ---- saved searches --------------------------------------------------------------------------

int CCellTypeDemoGrid::NextSearchId(Query& q)
{
    // qsid holds one counter row, and its row count decides between seeding the counter and
    // advancing it. Any failed read or write gives -1.
    const int rows = q.get_int("select count(*) from qsid");
    if (q.last_error() != 0)
        return -1;
    if (rows == 0) {
        // A counter without its row would hand out the same id for ever: it starts again above
        // every saved search.
        const int highest = q.get_int("select coalesce(max(sid), 0) from slook");
        if (q.last_error() != 0)
            return -1;
        return q.execute("insert into qsid(qid) values(?)", {highest + 1}) ? highest + 1 : -1;
    }
    // The next call reads 8 and stores and returns 9; the update sets qid on every row of qsid.
    const int next = q.get_int("select max(qid) from qsid") + 1;
    if (q.last_error() != 0)
        return -1;
    return q.execute("update qsid set qid = ?", {next}) ? next : -1;
}

// The same counter step on a connection of its own, outside any transaction.
int CCellTypeDemoGrid::NextSearchId()
{
    Database db(store::kStoreFileName);
    Query q(db);
    return NextSearchId(q);
}

bool CCellTypeDemoGrid::SaveSearch()
{
    // The dialog's name and description go to SaveSearchAs, whose result becomes the return value.
    CLocatorDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return false;
    return SaveSearchAs(dialog.m_strName, dialog.m_strDesc);
}

bool CCellTypeDemoGrid::SaveSearchAs(const CString& name, const CString& description)
{
    // The name is checked before the store is opened, so a blank name writes nothing.
    if (CLocatorDlg::IsBlankName(name))
        return false;
    Database db(store::kStoreFileName);
    Query q(db);
    // begin immediate takes the write lock at once, so the id drawn from qsid and the rows written
    // under it form one unit. If it fails, nothing has started and nothing is rolled back.
    if (!q.execute("begin immediate"))
        return false;
    const int id = NextSearchId(q);
    // NextSearchId gives -1 on failure and a positive id otherwise, so id > 0 gates every write
    // that follows.
    bool ok = id > 0;
    // A search of the same name is replaced: its conditions go with it (every row of that
    // name, should there be several).
    ok = ok && q.execute("delete from scond where sid in ( select sid from slook where sname = ? )", {name});
    ok = ok && q.execute("delete from slook where sname = ?", {name});
    ok = ok && q.execute("insert into slook( sid, sname, sdesc ) values( ?, ?, ? )", {id, name, description});
    // Writes one scond row per condition column, each with row 3 and the cell's current text. The
    // first failure stops the loop.
    for (int col : kConditionCols) {
        if (!ok)
            break;
        ok = q.execute("insert into scond( sid, srow, scol, svalue ) values( ?, ?, ?, ? )",
                       {id, static_cast<int>(kConditionRow), col, CString(QuickGetText(col, kConditionRow))});
    }
    // A failed commit also ends in a rollback.
    if (ok)
        ok = q.execute("commit");
    if (!ok)
        q.execute("rollback");
    return ok;
}

// Looks for the first symbol whose text, passed through Gbk, equals text, and shows its picture in
// the symbol cell. With no match the picture stays as it was.
void CCellTypeDemoGrid::SetSymbolBitmap(const CString& text)
{
    const auto& symbols = LocateSearch::Symbols();
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (Gbk(symbols[i].text) == text) {
            QuickSetBitmap(1, kConditionRow, &m_bitmaps[i]);
            return;
        }
    }
}

void CCellTypeDemoGrid::LoadSearchCell(long row, int col, const CString& text)
{
    QuickSetText(col, row, text);
    if (col == 1 && row == kConditionRow)
        SetSymbolBitmap(text);
}

void CCellTypeDemoGrid::LoadSavedSearch(int searchId)
{
    Database db(store::kStoreFileName);
    Query q(db);
    // Rows arrive in column order. If the query fails, the form is left untouched and is not
    // redrawn.
    if (!q.get_result("select srow, scol, svalue from scond where sid = ? order by scol", {searchId}))
        return;
    // Cells that have no row in the saved search keep what they show now.
    while (q.next_row()) {
        const long row = q.column_int(0);
        const int col = q.column_int(1);
        // Only the condition cells take saved values; anything else in the rows is ignored.
        if (row == kConditionRow && col >= 1 && col < kCols && col % 2 == 1)
            LoadSearchCell(row, col, CString(q.column_text(2)));
    }
    q.release_result();
    RedrawAll();
}

// ---- notifications ---------------------------------------------------------------------------

int CCellTypeDemoGrid::OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param)
{
    // Only notification 101 from cell type 1, the symbol cell's type, is handled. The picture
    // follows the chosen text, taken from param when it is non-null and otherwise from the cell.
    // Every notification returns 1.
    if (id == 1 && msg == 101) {
        const auto* chosen = reinterpret_cast<const CString*>(param);
        SetSymbolBitmap(chosen ? *chosen : CString(QuickGetText(col, row)));
    }
    return 1;
}

void CCellTypeDemoGrid::OnDClicked(int col, long row, RECT*, POINT*, BOOL)
{
    // A double click inside joined result cells moves to the first cell of the join, which holds
    // the text and the parameter.
    GetJoinStartCell(&col, &row);
    // The prompt is cleared on the double click before any edit starts, so the edit begins on an
    // empty field.
    if (CString(QuickGetText(col, row)) == LocateSearch::Prompt()) {
        QuickSetText(col, row, "");
        RedrawCell(col, row);
    }
    CUGCell cell;
    GetCellIndirect(col, row, &cell);
    const long param = cell.GetParam();
    // Only editable condition cells start an edit. The row test keeps any result row's parameter
    // from counting.
    if (param == kEditableParam && row < kFirstResultRow) {
        StartEdit();
        return;
    }
    // A map cell in a filled result row holds its map id, which is at least 1; emptied rows hold 0
    // and open nothing. The id goes as lParam to the target, which must have a window.
    if (col == kMapCol && row >= kFirstResultRow && param >= 1) {
        CWnd* target = m_openTarget ? m_openTarget : AfxGetMainWnd();
        if (target && target->m_hWnd)
            target->SendMessage(pages::WM_OPEN_ITEM, 0, param);
    }
}

void CCellTypeDemoGrid::OnCharDown(UINT* vcKey, BOOL)
{
    // Enter on the form searches, as the "定位" button does; it starts no edit.
    if (*vcKey == VK_RETURN) {
        RunSearch();
        return;
    }
    // Other keys start an edit with the key as its first character, but only on a cell marked
    // editable by parameter 120 or by that label text.
    CUGCell cell;
    GetCellIndirect(GetCurrentCol(), GetCurrentRow(), &cell);
    CString label;
    cell.GetLabelText(label);
    if (cell.GetParam() == kEditableParam || label == "CELLTYPE_IS_EDITABLE")
        StartEditWithKey(static_cast<int>(*vcKey));
}

// Every finished edit is accepted as typed.
int CCellTypeDemoGrid::OnEditFinish(int, long, CUGEditBase*, const char*, BOOL) { return 1; }

bool CCellTypeDemoGrid::IsConditionEdit(int col, long row)
{
    // Rows from 7 on and columns outside 0 to 11 are never condition edits.
    if (row >= kFirstResultRow || col < 0 || col >= kCols)
        return false;
    CUGCell cell;
    GetCellIndirect(col, row, &cell);
    return cell.GetParam() == kEditableParam;
}

int CCellTypeDemoGrid::OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow)
{
    // The edit ends with the key still down: Enter's edit has been stored, so the search sees it.
    if (::GetKeyState(VK_RETURN) & 0x8000) {
        RunSearch();
        return 0;
    }
    if (IsConditionEdit(*newCol, *newRow))
        return 1;
    // Along the condition row the spacer between two fields is stepped over.
    if (*newRow == oldRow && *newCol != oldCol) {
        // Tab from column 3 gives new column 4, a spacer, so beyond is 5, an editable field, and
        // the edit moves there. Moving right from column 11 gives 12 and 13, both outside the
        // grid, so the edit ends.
        const int beyond = *newCol + (*newCol > oldCol ? 1 : -1);
        if (IsConditionEdit(beyond, *newRow)) {
            *newCol = beyond;
            return 1;
        }
    }
    // Any other move ends the edit.
    return 0;
}
// Single clicks get no handling of their own.
void CCellTypeDemoGrid::OnLClicked(int, long, int, RECT*, POINT*, int) {}
void CCellTypeDemoGrid::OnRClicked(int, long, int, RECT*, POINT*, int) {}
// The focus rectangle is drawn as the base grid draws it.
void CCellTypeDemoGrid::OnDrawFocusRect(CDC* dc, RECT* rect) { CUGCtrl::OnDrawFocusRect(dc, rect); }

// ---- frame -----------------------------------------------------------------------------------

void CCellTypeDemoGrid::PaintFrame()
{
    // The window DC covers the whole window, so coordinates start at its top-left corner and the
    // frame lands on the outer border.
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    HBRUSH brush = ::CreateSolidBrush(kFrame);
    // The size comes from the screen rectangle: a 400x300 window gets a one-pixel frame from (0,0)
    // to (400,300).
    RECT frame{0, 0, window.right - window.left, window.bottom - window.top};
    ::FrameRect(dc, &frame, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(m_hWnd, dc);
}

LRESULT CCellTypeDemoGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Non-client painting is replaced entirely: returning 0 without calling the base class means
    // the default non-client drawing never runs.
    if (message == WM_NCPAINT) {
        PaintFrame();
        return 0;
    }
    return CUGCtrl::WindowProc(message, wParam, lParam);
}
