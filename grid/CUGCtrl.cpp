/*
 * Builds the grid control and keeps its sheet hooks, cell access, joins, options and popup menu,
 * plus the font, cell-type and data-source registries. All per-sheet state is read through m_GI,
 * the current sheet's record, so every cell call acts on the current sheet. Cell reads and writes
 * turn a grid column into a data column through its translation. They then route to that column's
 * data source, or to the sheet's default source for headings and columns past the count.
 * GetCellIndirect layers its sources in a fixed order: column or heading defaults, source data,
 * OnGetCell, cell style, then linked cell.
 */
#include "grid/CUGCtrl.h"
#include "grid/CUGPrinter.h"

#include "grid/CUGCnrBtn.h"
#include "grid/CUGGrid.h"
#include "grid/CUGHScroll.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTab.h"
#include "grid/CUGTopHdg.h"
#include "grid/CUGVScroll.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

// ---- construction -------------------------------------------------------------------------------

CUGCtrl::CUGCtrl()
    : m_CUGGrid(std::make_unique<CUGGrid>()),
      m_CUGTopHdg(std::make_unique<CUGTopHdg>()),
      m_CUGSideHdg(std::make_unique<CUGSideHdg>()),
      m_CUGCnrBtn(std::make_unique<CUGCnrBtn>()),
      m_CUGVScroll(std::make_unique<CUGVScroll>()),
      m_CUGHScroll(std::make_unique<CUGHScroll>()),
      m_CUGTab(std::make_unique<CUGTab>())
{
    // The pens take the system button colours once, here. The grid-line pen has a fixed colour.
    m_threeDLightPen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    m_threeDDarkPen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    m_gridPen.CreatePen(PS_SOLID, 1, RGB(0xDC, 0xDC, 0xDC));
    m_menu.CreatePopupMenu();
    // The host goes in before any sheet is made or chosen. The lines below read m_GI, so sheet 0
    // must already be current.
    m_sheets.SetHost(this);
    m_sheets.SetNumberSheets(1);
    m_sheets.SetSheetNumber(0);
    // Without a window no layout settles the view: it starts where it is.
    m_GI->m_lastTopRow = m_GI->m_topRow;
    m_GI->m_lastLeftCol = m_GI->m_leftCol;
    // The built-in types: 0 normal, 1 drop list, 2 check box, 3 arrows.
    AddCellType(&m_normalCellType);
    AddCellType(&m_dropListType);
    AddCellType(&m_checkBoxType);
    AddCellType(&m_arrowType);
    // Sixteen empty slots. Slot 0 is never filled, because index 0 names the current sheet's
    // memory source in GetDataSource.
    m_dataSrcList.assign(16, nullptr);
    m_enableUpdateAll = 1;
}

CUGCtrl::~CUGCtrl()
{
    // The children go before the sheets they read.
    if (m_hWnd)
        DestroyWindow();
    // Empties the list of font pointers before freeing the fonts it pointed at.
    ClearAllFonts();
}

// ---- sheets ---------------------------------------------------------------------------------------

int CUGCtrl::SetNumberSheets(int count) { return m_sheets.SetNumberSheets(count); }

int CUGCtrl::SetSheetNumber(int sheet, int flag) { return m_sheets.SetSheetNumber(sheet, flag); }

void CUGCtrl::OnSheetCreated(CUGGridInfo& sheet)
{
    // Each new sheet reports to this control through its memory source and selection. Its editor
    // pointers all point at the control's one pair of editors.
    sheet.m_memDataSource.SetHost(this);
    sheet.m_multiSelect.SetHost(this);
    sheet.m_editCtrl = &m_CUGEdit;
    sheet.m_maskedEditCtrl = &m_CUGMaskedEdit;
}

void CUGCtrl::OnSheetSwitched(CUGGridInfo&)
{
    // Before the window exists, only the sheet record changes; focus and layout wait for creation.
    if (!m_hWnd)
        return;
    if (m_CUGGrid->m_hWnd)
        m_CUGGrid->SetFocus();
    AdjustComponentSizes();
}

// ---- cells ----------------------------------------------------------------------------------------

CUGDataSource* CUGCtrl::ColDataSource(int col) const
{
    // A column with no source of its own uses the default. Heading columns (negative) always use
    // the default.
    if (col >= 0 && col < m_GI->m_numberCols) {
        CUGDataSource* source = m_GI->m_colInfo[static_cast<size_t>(col)].dataSource;
        if (source)
            return source;
    }
    return m_GI->m_defDataSource;
}

int CUGCtrl::GetColTranslation(int col) const
{
    // Heading columns and columns past the count map to themselves; -1 stays -1.
    if (col < 0 || col >= m_GI->m_numberCols)
        return col;
    return m_GI->m_colInfo[static_cast<size_t>(col)].colTranslation;
}

int CUGCtrl::SetColTranslation(int col, int dataCol)
{
    if (col < 0 || col >= m_GI->m_numberCols)
        return 1;
    m_GI->m_colInfo[static_cast<size_t>(col)].colTranslation = dataCol;
    return 0;
}

int CUGCtrl::FindColByTranslation(int col) const
{
    // Returns the first grid column whose translation equals col. If none does, col itself comes
    // back.
    for (int i = 0; i < m_GI->m_numberCols; ++i) {
        if (m_GI->m_colInfo[static_cast<size_t>(i)].colTranslation == col)
            return i;
    }
    return col;
}

void CUGCtrl::ShiftColTranslations(int from, int delta)
{
    // Every translation at or past from moves by delta. With from 3 and delta 1, the translations
    // 2, 3, 5 become 2, 4, 6.
    for (CUGColInfo& info : m_GI->m_colInfo) {
        if (info.colTranslation >= from)
            info.colTranslation += delta;
    }
}

int CUGCtrl::GetCell(int col, long row, CUGCell* cell)
{
    // Only the upper column bound is checked here. Flags and memory are cleared so the result
    // holds only what the source sets.
    if (!cell || col >= m_GI->m_numberCols)
        return 1;
    cell->SetPropertyFlags(0);
    cell->ClearMemory();
    const int dataCol = col >= 0 ? GetColTranslation(col) : col;
    return ColDataSource(col)->GetCell(dataCol, row, cell);
}

int CUGCtrl::GetCellIndirect(int col, long row, CUGCell* cell)
{
    if (!cell)
        return 1;
    cell->SetPropertyFlags(0);
    // A grid cell needs a column in range and a row of 0 or more. Headings and the corner start
    // from the heading defaults instead.
    const bool gridCell = col >= 0 && col < m_GI->m_numberCols && row >= 0;
    const CUGCell* base = gridCell ? m_GI->m_colInfo[static_cast<size_t>(col)].defaultCell.get() : &m_GI->m_hdgDefaults;
    if (base)
        cell->CopyInfoFrom(*base);
    // Rows at or past the count keep only the defaults and still return 0.
    if (row < m_GI->m_numberRows) {
        const int dataCol = gridCell ? GetColTranslation(col) : col;
        ColDataSource(col)->GetCell(dataCol, row, cell);
        // OnGetCell sees the data column. If grid column 2 is translated to 5, it gets (5, row).
        OnGetCell(dataCol, row, cell);
        if (cell->IsPropertySet(UGCELL_CELLSTYLE_SET) && cell->GetCellStyle())
            cell->GetCellStyle()->Apply(*cell);
        // The style is applied first, then the linked cell's information is merged over it.
        if (cell->IsPropertySet(UGCELL_LINKED_SET) && cell->GetLinkedCell()) {
            const CUGCell linked = *cell->GetLinkedCell();
            cell->AddInfoFrom(linked);
        }
    }
    return 0;
}

int CUGCtrl::SetCell(int col, long row, CUGCell* cell)
{
    // Heading columns and rows down to minus their counts are accepted.
    if (!cell || col < -m_GI->m_numberSideHdgCols || col >= m_GI->m_numberCols)
        return 1;
    // A row equal to the count is accepted, as owners rely on storing one row ahead.
    if (row < -m_GI->m_numberTopHdgRows || row > m_GI->m_numberRows)
        return 1;
    // Unlike OnGetCell, OnSetCell sees the untranslated grid column. It runs before the write and
    // may change the cell that gets stored.
    OnSetCell(col, row, cell);
    const int dataCol = col >= 0 ? GetColTranslation(col) : col;
    return ColDataSource(col)->SetCell(dataCol, row, cell);
}

const char* CUGCtrl::QuickGetText(int col, long row)
{
    // Reads through GetCellIndirect, so defaults, OnGetCell and styles count. The text comes from
    // the shared scratch cell m_cell, which the next Quick call or hit test overwrites.
    if (GetCellIndirect(col, row, &m_cell) != 0)
        return nullptr;
    return m_cell.GetTextAsString();
}

namespace {

// A read-modify-write of a single property. The raw GetCell read keeps defaults from being stored
// into the cell. A failed read is ignored, so only SetCell decides the 0 or 1 result.
template <typename Setter>
int QuickSet(CUGCtrl& ctrl, CUGCell& scratch, int col, long row, Setter set)
{
    scratch.ClearAll();
    ctrl.GetCell(col, row, &scratch);
    set(scratch);
    return ctrl.SetCell(col, row, &scratch) == 0 ? 0 : 1;
}

} // namespace

int CUGCtrl::QuickSetText(int col, long row, const char* text)
{
    return QuickSet(*this, m_cell, col, row, [text](CUGCell& c) { c.SetText(text); });
}

int CUGCtrl::QuickSetLabelText(int col, long row, const char* text)
{
    return QuickSet(*this, m_cell, col, row, [text](CUGCell& c) { c.SetLabelText(text); });
}

int CUGCtrl::QuickSetBitmap(int col, long row, CBitmap* bitmap)
{
    return QuickSet(*this, m_cell, col, row, [bitmap](CUGCell& c) { c.SetBitmap(bitmap); });
}

int CUGCtrl::QuickSetAlignment(int col, long row, short alignment)
{
    return QuickSet(*this, m_cell, col, row, [alignment](CUGCell& c) { c.SetAlignment(alignment); });
}

int CUGCtrl::QuickSetCellType(int col, long row, long type)
{
    return QuickSet(*this, m_cell, col, row, [type](CUGCell& c) { c.SetCellType(static_cast<int>(type)); });
}

int CUGCtrl::SetBlockCells(int startCol, long startRow, int endCol, long endRow, CUGCell* cell)
{
    // Rows run outer, columns inner, and a failed cell doesn't stop the rest. A block of rows 0..2
    // whose last column equals the column count returns 3.
    int failed = 0;
    for (long row = startRow; row <= endRow; ++row) {
        for (int col = startCol; col <= endCol; ++col) {
            if (SetCell(col, row, cell) != 0)
                ++failed;
        }
    }
    return failed;
}

int CUGCtrl::SetColDefault(int col, CUGCell* cell)
{
    if (!cell || col < 0 || col >= m_GI->m_numberCols)
        return 1;
    // The column's default cell is made on first use. Later calls overwrite its information in
    // place.
    auto& target = m_GI->m_colInfo[static_cast<size_t>(col)].defaultCell;
    if (!target)
        target = std::make_unique<CUGCell>();
    target->CopyInfoFrom(*cell);
    return 0;
}

int CUGCtrl::GetColDefault(int col, CUGCell* cell)
{
    if (!cell || col < 0 || col >= m_GI->m_numberCols)
        return 1;
    const auto& source = m_GI->m_colInfo[static_cast<size_t>(col)].defaultCell;
    // A column with no default returns 0 and leaves the cell untouched.
    if (source)
        cell->CopyInfoFrom(*source);
    return 0;
}

int CUGCtrl::SetGridDefault(CUGCell* cell)
{
    if (!cell)
        return 1;
    m_GI->m_gridDefaults.CopyInfoFrom(*cell);
    return 0;
}

int CUGCtrl::GetGridDefault(CUGCell* cell)
{
    if (!cell)
        return 1;
    cell->CopyInfoFrom(m_GI->m_gridDefaults);
    return 0;
}

int CUGCtrl::SetHeadingDefault(CUGCell* cell)
{
    if (!cell)
        return 1;
    m_GI->m_hdgDefaults.CopyInfoFrom(*cell);
    return 0;
}

int CUGCtrl::GetHeadingDefault(CUGCell* cell)
{
    if (!cell)
        return 1;
    cell->CopyInfoFrom(m_GI->m_hdgDefaults);
    return 0;
}

int CUGCtrl::DeleteCell(int col, long row)
{
    // Only columns in range are translated, as in GetCell.
    const int dataCol = col >= 0 && col < m_GI->m_numberCols ? GetColTranslation(col) : col;
    return ColDataSource(col)->DeleteCell(dataCol, row);
}

int CUGCtrl::FindNext(CString* text, int* col, long* row, int flags)
{
    if (!text || !col || !row)
        return 1;
    *col = GetColTranslation(*col);
    // The search always goes to the sheet's default source, using the translated column, whatever
    // source the column itself has.
    return m_GI->m_defDataSource->FindNext(text, col, row, flags);
}

int CUGCtrl::JoinCells(int startCol, long startRow, int endCol, long endRow)
{
    if (startCol > endCol || startRow > endRow)
        return 1;
    // The last column and row must lie below the counts. The first may reach into the headings.
    if (endCol >= m_GI->m_numberCols || endRow >= m_GI->m_numberRows || startCol < -m_GI->m_numberSideHdgCols ||
        startRow < -m_GI->m_numberTopHdgRows)
        return 1;
    CUGCell cell;
    for (long row = startRow; row <= endRow; ++row) {
        for (int col = startCol; col <= endCol; ++col) {
            GetCell(col, row, &cell);
            // Each cell stores its offset back to the origin. Cell (3, 5) in a block starting at
            // (1, 2) stores (-2, -3). Read and write failures are ignored.
            cell.SetJoinInfo(0, -(col - startCol), -(row - startRow));
            SetCell(col, row, &cell);
        }
    }
    GetCell(startCol, startRow, &cell);
    // The origin, given (0, 0) by the loop, is rewritten with the flag and span. The block (1,
    // 2)-(4, 6) stores (1, 3, 4).
    cell.SetJoinInfo(1, endCol - startCol, endRow - startRow);
    SetCell(startCol, startRow, &cell);
    return 0;
}

bool CUGCtrl::JoinedBlock(int col, long row, int* startCol, long* startRow, int* endCol, long* endRow)
{
    CUGCell cell;
    if (GetCell(col, row, &cell) != 0 || !cell.IsPropertySet(UGCELL_JOIN_SET))
        return false;
    int origin = 0, dc = 0;
    long dr = 0;
    cell.GetJoinInfo(&origin, &dc, &dr);
    int sc = col;
    long sr = row;
    // A member cell follows its offset one step, and that cell must be the origin, or the result
    // is false. From (3, 5) with (-2, -3) it reaches (1, 2), and a span of (3, 4) gives the end
    // (4, 6).
    if (!origin) {
        sc = col + dc;
        sr = row + dr;
        if (GetCell(sc, sr, &cell) != 0 || !cell.IsPropertySet(UGCELL_JOIN_SET))
            return false;
        cell.GetJoinInfo(&origin, &dc, &dr);
        if (!origin)
            return false;
    }
    // Any output pointer may be null and is then skipped.
    if (startCol)
        *startCol = sc;
    if (startRow)
        *startRow = sr;
    if (endCol)
        *endCol = sc + dc;
    if (endRow)
        *endRow = sr + dr;
    return true;
}

int CUGCtrl::GetJoinStartCell(int* col, long* row)
{
    // Returns 1 for null arguments and 2 when not joined, leaving both values unchanged in either
    // case.
    if (!col || !row)
        return 1;
    int sc = 0;
    long sr = 0;
    if (!JoinedBlock(*col, *row, &sc, &sr, nullptr, nullptr))
        return 2;
    *col = sc;
    *row = sr;
    return 0;
}

int CUGCtrl::GetJoinRange(int* col, long* row, int* endCol, long* endRow)
{
    if (!col || !row || !endCol || !endRow)
        return 1;
    int sc = 0, ec = 0;
    long sr = 0, er = 0;
    if (!JoinedBlock(*col, *row, &sc, &sr, &ec, &er))
        return 2;
    *col = sc;
    *row = sr;
    *endCol = ec;
    *endRow = er;
    return 0;
}

// ---- options --------------------------------------------------------------------------------------

int CUGCtrl::EnableGridLines(int flag)
{
    m_GI->m_drawGridLines = flag;
    return 0;
}

int CUGCtrl::EnableMenu(int flag)
{
    m_GI->m_enableMenu = flag;
    return 0;
}

int CUGCtrl::SetUserSizingMode(int mode)
{
    m_GI->m_userSizingMode = mode;
    return 0;
}

int CUGCtrl::SetMultiSelectMode(int mode)
{
    m_GI->m_multiSelectFlag = mode;
    // The sheet keeps the raw mode, but the selection object gets only 0 or 1.
    m_GI->m_multiSelect.SetMode(mode ? 1 : 0);
    return 0;
}

int CUGCtrl::EnableUpdate(int flag)
{
    m_GI->m_enableUpdate = flag;
    // Turning updates on relays the parts out at once; turning them off only stops it.
    if (flag)
        AdjustComponentSizes();
    return 0;
}

int CUGCtrl::EnableUpdateAll(int flag)
{
    // This flag belongs to the control rather than the sheet, and setting it doesn't relay out.
    m_enableUpdateAll = flag;
    return 0;
}

// ---- fonts ----------------------------------------------------------------------------------------

int CUGCtrl::AddFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                     BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outputPrecision, BYTE clipPrecision,
                     BYTE quality, BYTE pitchAndFamily, const char* faceName)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outputPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // The face name is copied only when it fits in LF_FACESIZE with its terminator.
    if (faceName && std::strlen(faceName) < LF_FACESIZE)
        std::strcpy(lf.lfFaceName, faceName);
    return AddFontIndirect(lf);
}

bool CUGCtrl::SameFont(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

int CUGCtrl::AddFontIndirect(LOGFONT logFont)
{
    // Forcing the terminator keeps the comparison and the creation within the name array.
    logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    for (int i = 0; i < m_fontList.GetMaxCount(); ++i) {
        auto* font = static_cast<CFont*>(m_fontList.GetPointer(i));
        if (!font)
            continue;
        LOGFONT existing;
        font->GetLogFont(&existing);
        // An equal font reuses its index and bumps the count kept as its list parameter. Adding
        // one font twice gives the same index with a count of 2.
        if (SameFont(existing, logFont)) {
            m_fontList.SetParam(i, m_fontList.GetParam(i) + 1);
            return i;
        }
    }
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&logFont))
        return -1;
    // The font moves into m_ownedFonts only after the list accepts it. A refused font is freed
    // when font goes out of scope.
    const int index = m_fontList.AddPointer(font.get(), 1);
    if (index < 0)
        return -1;
    m_ownedFonts.push_back(std::move(font));
    return index;
}

CFont* CUGCtrl::GetFont(int index) const { return static_cast<CFont*>(m_fontList.GetPointer(index)); }

int CUGCtrl::ClearAllFonts()
{
    m_fontList.EmptyList();
    m_ownedFonts.clear();
    return 0;
}

int CUGCtrl::SetDefFont(CFont* font)
{
    if (!font)
        return 1;
    m_GI->m_defFont = font;
    return 0;
}

// ---- cell types and data sources -------------------------------------------------------------------

int CUGCtrl::AddCellType(CUGCellType* type)
{
    if (!type)
        return -1;
    // The grid and id are set only after the list has given an index.
    const int index = m_cellTypeList.AddPointer(type);
    if (index < 0)
        return -1;
    type->SetGrid(this);
    type->SetID(index);
    return index;
}

CUGCellType* CUGCtrl::GetCellType(int index) const
{
    // Index 0, negative indexes and unknown ones all give the normal type.
    if (index < 1)
        return const_cast<CUGCellType*>(&m_normalCellType);
    auto* type = static_cast<CUGCellType*>(m_cellTypeList.GetPointer(index));
    return type ? type : const_cast<CUGCellType*>(&m_normalCellType);
}

CUGCellType* CUGCtrl::GetCellTypeObject(int col, long row)
{
    // Cells with no cell type set get the normal type. The read goes through GetCellIndirect, so a
    // column default's type counts, and it overwrites m_cell.
    if (GetCellIndirect(col, row, &m_cell) != 0 || !m_cell.IsPropertySet(UGCELL_CELLTYPE_SET))
        return &m_normalCellType;
    return GetCellType(m_cell.GetCellType());
}

int CUGCtrl::AddDataSource(CUGDataSource* source)
{
    if (!source)
        return -1;
    // The host is set even when the source is then refused.
    source->SetHost(this);
    if (m_dataSrcListMaxIndex >= UG_MAX_DATASOURCES)
        return -1;
    // The list grows by 16 once the highest used slot reaches its last one, so 16 slots with slot
    // 15 in use become 32.
    if (m_dataSrcListMaxIndex >= static_cast<int>(m_dataSrcList.size()) - 1)
        m_dataSrcList.resize(m_dataSrcList.size() + 16, nullptr);
    // The first empty slot from 1 up to UG_MAX_DATASOURCES takes the source, and that slot becomes
    // its id.
    for (int i = 1; i <= UG_MAX_DATASOURCES && i < static_cast<int>(m_dataSrcList.size()); ++i) {
        if (m_dataSrcList[static_cast<size_t>(i)])
            continue;
        m_dataSrcList[static_cast<size_t>(i)] = source;
        m_dataSrcListMaxIndex = std::max(m_dataSrcListMaxIndex, i);
        source->SetID(i);
        return i;
    }
    return -1;
}

CUGDataSource* CUGCtrl::GetDataSource(int index) const
{
    // Index 0 gives the current sheet's memory source, so the result depends on which sheet is
    // current.
    if (index == 0)
        return &m_GI->m_memDataSource;
    if (index < 1 || index > m_dataSrcListMaxIndex)
        return nullptr;
    return m_dataSrcList[static_cast<size_t>(index)];
}

// ---- menu ---------------------------------------------------------------------------------------------

int CUGCtrl::EmptyMenu()
{
    // A count of -1, seen as UINT, means the menu query failed and ends the loop. Position 0 is
    // deleted until the menu is empty.
    while (m_menu.GetMenuItemCount() > 0 && m_menu.GetMenuItemCount() != static_cast<UINT>(-1)) {
        if (!m_menu.DeleteMenu(0, MF_BYPOSITION))
            return 1;
    }
    return 0;
}

int CUGCtrl::AddMenuItem(int id, const char* text)
{
    // An id of -1, or a null or empty text, adds a separator.
    const bool separator = id == -1 || !text || !*text;
    const BOOL ok = separator ? m_menu.AppendMenu(MF_SEPARATOR) : m_menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(id), text);
    return ok ? 0 : 1;
}

// ---- hosts of the sheet's parts ----------------------------------------------------------------------

void CUGCtrl::GetCurrentCell(int* col, long* row) const
{
    *col = m_GI->m_currentCol;
    *row = m_GI->m_currentRow;
}

// The high bit of GetKeyState is set while the key is down.
bool CUGCtrl::IsShiftDown() const { return (::GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool CUGCtrl::IsControlDown() const { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

void CUGCtrl::AddToRedraw(int left, long top, int right, long bottom)
{
    // The range is only collected in the grid window's draw hint; nothing is painted here.
    if (m_CUGGrid)
        m_CUGGrid->m_drawHint.AddRange(left, top, right, bottom);
}
