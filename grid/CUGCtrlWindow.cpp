// The grid window: creation of its parts, its messages, moving the parts to the layout and
// the redraw helpers.
#include "grid/CUGCtrl.h"

#include "grid/CUGCnrBtn.h"
#include "grid/CUGGrid.h"
#include "grid/CUGHScroll.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTab.h"
#include "grid/CUGTopHdg.h"
#include "grid/CUGVScroll.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace {

// The class is registered once, on the first call, and the function-local static hands back the
// same name from then on. CS_DBLCLKS lets windows of this class receive double-click messages. The
// grid window and its drawn parts all use this class.
const char* PartClass()
{
    static const char* name = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    return name;
}

// A part whose window has not been created yet (m_hWnd null) is skipped. Width and height are
// clamped at zero, so an inverted rect such as left 100, right 80 gives a zero-width window rather
// than a negative size. The FALSE flag moves the window without repainting it.
void Place(CWnd& wnd, const RECT& r)
{
    if (!wnd.m_hWnd)
        return;
    wnd.MoveWindow(r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top), FALSE);
}

} // namespace

// CWnd::Create sends WM_CREATE, and WindowProc builds the child parts there, so they exist before
// the setup hooks run. If creation fails, FALSE is returned and no hook runs. m_enableUpdate is
// set only after setup, and RedrawAll returns early while it is zero.
BOOL CUGCtrl::CreateGrid(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    const BOOL created = CWnd::Create(PartClass(), "", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
    if (!created)
        return created;
    OnSetup();
    OnSetupLayout();
    OnSheetSetup(0);
    if (m_storeInitialStates)
        StoreInitialStates();
    m_GI->m_enableUpdate = 1;
    AdjustComponentSizes();
    return created;
}

// Runs from WM_CREATE. Each part is attached to this grid and the current sheet info before its
// window is created. Every part starts with an empty rect until the layout sizes it. Both edit
// controls are created without WS_VISIBLE, so they start hidden.
void CUGCtrl::CreateChildWindows()
{
    const RECT none{0, 0, 0, 0};
    const DWORD child = WS_CHILD | WS_VISIBLE;
    m_CUGGrid->Attach(this, m_GI);
    m_CUGTopHdg->Attach(this, m_GI);
    m_CUGSideHdg->Attach(this, m_GI);
    m_CUGCnrBtn->Attach(this, m_GI);
    m_CUGVScroll->Attach(this, m_GI);
    m_CUGHScroll->Attach(this, m_GI);
    m_CUGTab->Attach(this, m_GI);
    m_CUGGrid->Create(PartClass(), "", child, none, this, UG_GRID_ID);
    m_CUGTopHdg->Create(PartClass(), "", child, none, this, UG_TOPHDG_ID);
    m_CUGSideHdg->Create(PartClass(), "", child, none, this, UG_SIDEHDG_ID);
    m_CUGCnrBtn->Create(PartClass(), "", child, none, this, UG_CNRBTN_ID);
    m_CUGTab->Create(PartClass(), "", child, none, this, UG_TAB_ID);
    m_CUGVScroll->Create(child | SBS_VERT, none, this, UG_VSCROLL_ID);
    m_CUGHScroll->Create(child | SBS_HORZ, none, this, UG_HSCROLL_ID);
    m_CUGEdit.SetGrid(this);
    m_CUGMaskedEdit.SetGrid(this);
    m_CUGEdit.Create(WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, none, this, UG_EDIT_ID);
    m_CUGMaskedEdit.Create(WS_CHILD, none, this, UG_MASKEDEDIT_ID);
}

// m_GI is always switched. While the parts are not yet constructed (m_CUGGrid null), only the
// pointer changes. Otherwise each of the seven parts is pointed at the new sheet.
void CUGCtrl::OnSheetCurrent(CUGGridInfo& sheet)
{
    m_GI = &sheet;
    if (!m_CUGGrid)
        return;
    m_CUGGrid->SetSheet(&sheet);
    m_CUGTopHdg->SetSheet(&sheet);
    m_CUGSideHdg->SetSheet(&sheet);
    m_CUGCnrBtn->SetSheet(&sheet);
    m_CUGVScroll->SetSheet(&sheet);
    m_CUGHScroll->SetSheet(&sheet);
    m_CUGTab->SetSheet(&sheet);
}

void CUGCtrl::MoveChildren(const CUGLayoutResult& layout)
{
    // While the tab bar is being resized, only the horizontal scroll bar and the tab bar are
    // moved. Each part's rect comes from the current sheet info.
    if (m_tabSizing) {
        Place(*m_CUGHScroll, m_GI->m_hScrollRect);
        Place(*m_CUGTab, m_GI->m_tabRect);
        return;
    }
    Place(*m_CUGGrid, m_GI->m_gridRect);
    Place(*m_CUGTopHdg, m_GI->m_topHdgRect);
    Place(*m_CUGSideHdg, m_GI->m_sideHdgRect);
    Place(*m_CUGCnrBtn, m_GI->m_cnrBtnRect);
    Place(*m_CUGVScroll, m_GI->m_vScrollRect);
    Place(*m_CUGHScroll, m_GI->m_hScrollRect);
    Place(*m_CUGTab, m_GI->m_tabRect);
    (void)layout;
}

// ---- messages ----------------------------------------------------------------------------------------

LRESULT CUGCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // Default creation runs first. A result of -1 means the window is being destroyed, so the
        // parts are built only on success.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (result != -1)
            CreateChildWindows();
        return result;
    }
    case WM_SETFOCUS:
        // Focus is passed on to the grid part, which is then repainted. The guard covers a grid
        // part whose window does not exist yet.
        if (m_CUGGrid->m_hWnd) {
            m_CUGGrid->SetFocus();
            m_CUGGrid->Invalidate(FALSE);
        }
        return 0;
    case WM_SIZE: {
        // m_enableUpdateAll is zeroed during AdjustComponentSizes so that RedrawAll returns at
        // once while parts move. The saved value is then restored, and one full redraw follows if
        // the sheet allows updates.
        const int saved = m_enableUpdateAll;
        Invalidate(FALSE);
        m_enableUpdateAll = 0;
        AdjustComponentSizes();
        m_enableUpdateAll = saved;
        if (m_GI->m_enableUpdate)
            RedrawAll();
        return 0;
    }
    case WM_PAINT: {
        // CPaintDC validates the update region even when updates are off. When they are on, the
        // background behind the parts is filled with the button-face colour.
        CPaintDC dc(this);
        if (m_GI->m_enableUpdate) {
            RECT client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
        }
        return 0;
    }
    case WM_SYSCOLORCHANGE:
        // Every slot up to GetMaxCount is visited and empty slots are skipped. Each cell type is
        // told about the colour change. The old pens are released before new ones are made from
        // the new system colours.
        for (int i = 0; i < m_cellTypeList.GetMaxCount(); ++i) {
            if (auto* type = static_cast<CUGCellType*>(m_cellTypeList.GetPointer(i)))
                type->OnCellTypeNotify(type->GetID(), 0, 0, WM_SYSCOLORCHANGE, 0);
        }
        m_GI->m_hdgDefaults.SetBackColor(::GetSysColor(COLOR_BTNFACE));
        m_threeDLightPen.DeleteObject();
        m_threeDDarkPen.DeleteObject();
        m_threeDLightPen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        m_threeDDarkPen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        return 0;
    case UGM_CELLTYPE_NOTIFY: {
        // wParam is the index into the cell type list. An empty slot returns 1. Otherwise the type
        // gets the current column and row and lParam.
        const int index = static_cast<int>(wParam);
        auto* type = static_cast<CUGCellType*>(m_cellTypeList.GetPointer(index));
        if (!type)
            return 1;
        return type->OnCellTypeNotify(index, m_GI->m_currentCol, m_GI->m_currentRow, UGM_CELLTYPE_NOTIFY, lParam);
    }
    case WM_VSCROLL:
        // The scroll code (low word) and thumb position (high word) are passed on to the scroll
        // bar part.
        m_CUGVScroll->VScroll(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        m_CUGHScroll->HScroll(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Returning 1 reports the background as erased, because WM_PAINT fills it.
        return 1;
    case WM_GETDLGCODE:
        // In a dialog, arrow keys and all other keys reach the grid instead of being used for
        // dialog navigation.
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

BOOL CUGCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // IDs of 1000 and up are treated as popup menu commands and reported with the stored menu cell
    // and section. Base handling still runs for every ID.
    if (id >= 1000)
        OnMenuCommand(m_menuCol, m_menuRow, m_menuSection, id);
    return CWnd::OnCommand(wParam, lParam);
}

int CUGCtrl::SetTopHeadingWindow(CUGTopHdg* heading)
{
    // A null heading returns 1 and changes nothing. The old window is destroyed, then the new
    // object replaces it. If the grid window does not exist yet, the new heading's window is
    // created later with the other parts in CreateChildWindows.
    if (!heading)
        return 1;
    if (m_CUGTopHdg->m_hWnd)
        m_CUGTopHdg->DestroyWindow();
    m_CUGTopHdg.reset(heading);
    m_CUGTopHdg->Attach(this, m_GI);
    if (m_hWnd) {
        m_CUGTopHdg->Create(PartClass(), "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, UG_TOPHDG_ID);
        AdjustComponentSizes();
    }
    return 0;
}

int CUGCtrl::SetSideHeadingWindow(CUGSideHdg* heading)
{
    // Same steps as SetTopHeadingWindow, applied to the side heading.
    if (!heading)
        return 1;
    if (m_CUGSideHdg->m_hWnd)
        m_CUGSideHdg->DestroyWindow();
    m_CUGSideHdg.reset(heading);
    m_CUGSideHdg->Attach(this, m_GI);
    if (m_hWnd) {
        m_CUGSideHdg->Create(PartClass(), "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, UG_SIDEHDG_ID);
        AdjustComponentSizes();
    }
    return 0;
}

// ---- options tied to parts ---------------------------------------------------------------------------------

void CUGCtrl::OpenHelp(int col, long row, int section)
{
    const int id = OnGetHelpId(col, row, section);
    // A help id of 0 means no topic, and no help is opened.
    if (id != 0)
        WinHelp(static_cast<DWORD_PTR>(id), HELP_CONTEXT);
}

int CUGCtrl::SetVScrollMode(int mode)
{
    // The mode applies only to the current sheet and is stored unchecked. It always returns 0.
    m_GI->m_vScrollMode = mode;
    m_CUGVScroll->Update();
    return 0;
}

int CUGCtrl::SetHScrollMode(int mode)
{
    m_GI->m_hScrollMode = mode;
    m_CUGHScroll->Update();
    return 0;
}

int CUGCtrl::SetTabWidth(int width)
{
    // Negative widths are clamped, so -5 is stored as 0. No relayout happens here.
    m_GI->m_tabWidth = std::max(0, width);
    return 0;
}

int CUGCtrl::SetDoubleBufferMode(int mode) { return m_CUGGrid->SetDoubleBufferMode(mode); }

// ---- redrawing ----------------------------------------------------------------------------------------------

int CUGCtrl::RedrawAll()
{
    // Does nothing if any of three holds: the whole-grid flag is off (as during WM_SIZE), the
    // window is not created, or the sheet disables updates. All cells are queued and then redrawn.
    // The corner and headings are painted at once through UpdateWindow; the tab bar is only
    // invalidated.
    if (!m_enableUpdateAll || !m_hWnd || !m_GI->m_enableUpdate)
        return 0;
    m_CUGGrid->AddAll();
    m_CUGGrid->RedrawCells();
    if (m_CUGCnrBtn->m_hWnd) {
        m_CUGCnrBtn->Invalidate(FALSE);
        m_CUGCnrBtn->UpdateWindow();
    }
    m_CUGVScroll->Update();
    m_CUGHScroll->Update();
    if (m_CUGTab->m_hWnd)
        m_CUGTab->Invalidate(FALSE);
    if (m_CUGTopHdg->m_hWnd) {
        m_CUGTopHdg->Invalidate(FALSE);
        m_CUGTopHdg->UpdateWindow();
    }
    if (m_CUGSideHdg->m_hWnd) {
        m_CUGSideHdg->Invalidate(FALSE);
        m_CUGSideHdg->UpdateWindow();
    }
    return 0;
}

int CUGCtrl::RedrawCell(int col, long row)
{
    if (!m_hWnd)
        return 0;
    // A negative column means the side heading, and a negative row means the top heading. The
    // column is checked first, so corner cell (-1,-1) repaints the side heading.
    if (col < 0) {
        m_CUGSideHdg->Invalidate(FALSE);
        return 0;
    }
    if (row < 0) {
        m_CUGTopHdg->Invalidate(FALSE);
        return 0;
    }
    // Only the queued cell is drawn by RedrawCells.
    m_CUGGrid->m_drawHint.AddCell(col, row);
    m_CUGGrid->RedrawCells();
    return 0;
}

int CUGCtrl::RedrawRange(int startCol, long startRow, int endCol, long endRow)
{
    if (!m_hWnd)
        return 0;
    // The range is queued as given, without checks on its bounds.
    m_CUGGrid->m_drawHint.AddRange(startCol, startRow, endCol, endRow);
    m_CUGGrid->RedrawCells();
    return 0;
}

int CUGCtrl::RedrawCol(int col)
{
    // With 10 rows the range is rows 0 to 9. With 0 rows the max keeps it at 0 to 0.
    return RedrawRange(col, 0, col, std::max(0L, m_GI->m_numberRows - 1));
}

void CUGCtrl::RepaintAfterMove()
{
    // The grid part is always refreshed. The top heading is refreshed only when the left column
    // changed. The side heading is refreshed when the top row or the current row changed. Both
    // scroll bars are always updated.
    m_CUGGrid->Moved();
    if (m_GI->m_leftCol != m_GI->m_lastLeftCol)
        m_CUGTopHdg->Moved();
    if (m_GI->m_topRow != m_GI->m_lastTopRow || m_GI->m_currentRow != m_GI->m_lastRow)
        m_CUGSideHdg->Moved();
    m_CUGVScroll->Update();
    m_CUGHScroll->Update();
}
