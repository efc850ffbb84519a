#include "pages/CChildView7.h"

#include "grid/CUGGrid.h"
#include "grid/CUGPrinter.h"
#include "grid/CXMLParser.h"
#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "pages/TableTransfer.h"
#include "platform/base/CodePage.h"
#include "platform/mfc/MessageMap.h"

#include <cstdio>

using namespace pages;

IMPLEMENT_DYNAMIC(CChildView7, CPageView)

BEGIN_MESSAGE_MAP(CChildView7, CPageView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_PAINT()
    ON_MESSAGE(WM_TABLE_MODIFIED, &CChildView7::OnTableModified)
    ON_MESSAGE(WM_TABLE_PASTE_CUT, &CChildView7::OnPasteCut)
    ON_COMMAND(ID_DOC_SAVE, &CChildView7::OnSave)
    ON_COMMAND(ID_DOC_SAVE_AS, &CChildView7::OnSaveAs)
    ON_COMMAND(ID_DOC_PRINT, &CChildView7::PrintTable)
    ON_COMMAND(ID_TABLE_IMPORT, &CChildView7::OnImport)
    ON_COMMAND(ID_TABLE_EXPORT, &CChildView7::OnExport)
    ON_COMMAND(ID_DOC_UNDO, &CChildView7::OnIgnored)
    ON_COMMAND(ID_DOC_REDO, &CChildView7::OnIgnored)
    ON_UPDATE_COMMAND_UI(ID_DOC_UNDO, &CChildView7::OnUpdateNothingToDo)
    ON_UPDATE_COMMAND_UI(ID_DOC_REDO, &CChildView7::OnUpdateNothingToDo)
    ON_COMMAND(ID_DOC_CUT, &CChildView7::OnCut)
    ON_COMMAND(ID_DOC_COPY, &CChildView7::OnCopy)
    ON_COMMAND(ID_DOC_PASTE, &CChildView7::OnPaste)
    ON_COMMAND(ID_DOC_DELETE, &CChildView7::OnDelete)
    ON_COMMAND(ID_TABLE_SELECT_ALL, &CChildView7::OnSelectAll)
    ON_COMMAND(ID_TABLE_CLEAR_ALL, &CChildView7::OnClearAll)
    ON_COMMAND(ID_DOC_DATE, &CChildView7::OnDate)
    ON_COMMAND(ID_DOC_ENLARGE, &CChildView7::OnEnlarge)
    ON_COMMAND(ID_DOC_SHRINK, &CChildView7::OnShrink)
    ON_COMMAND(ID_DOC_RED, &CChildView7::OnRed)
    ON_COMMAND(ID_DOC_BLACK, &CChildView7::OnBlack)
    ON_COMMAND(ID_TABLE_YELLOW, &CChildView7::OnYellow)
    ON_COMMAND(ID_TABLE_WHITE, &CChildView7::OnWhite)
    ON_COMMAND(ID_TABLE_SUM, &CChildView7::ShowSum)
    ON_COMMAND(ID_TABLE_MOSAIC, &CChildView7::OnMosaic)
END_MESSAGE_MAP()

namespace {

// The grid's cells as the import and export of a table's fixed block read and write them.
// A text for a cell beyond the last row or column grows the table, as a new table is made
// large enough for the block. Records whether the import changed any cell.
class GridText : public TableText {
public:
    explicit GridText(MyCug& grid) : m_grid(grid) {}
    bool changed = false;

    CString QuickGetText(int col, long row) override
    {
        if (col >= m_grid.GetNumberCols() || row >= m_grid.GetNumberRows())
            return CString();
        const char* text = m_grid.QuickGetText(col, row);
        return CString(text ? text : "");
    }
    void QuickSetText(int col, long row, const char* text) override
    {
        const CString wanted(text ? text : "");
        if (QuickGetText(col, row) == wanted)
            return;
        if (col >= m_grid.GetNumberCols())
            m_grid.SetNumberCols(col + 1, FALSE);
        if (row >= m_grid.GetNumberRows())
            m_grid.SetNumberRows(row + 1, FALSE);
        m_grid.QuickSetText(col, row, wanted.GetString());
        changed = true;
    }
    long RowCount() override { return m_grid.GetNumberRows(); }
    int ColCount() override { return m_grid.GetNumberCols(); }

private:
    MyCug& m_grid;
};

} // namespace

int CChildView7::OnCreate(LPCREATESTRUCT cs)
{
    if (CPageView::OnCreate(cs) == -1)
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体"));
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, kTableGridId))
        return -1;
    m_grid.SetDefColWidth(kColWidth);
    m_grid.SetNumberRows(kRows, TRUE);
    m_grid.SetNumberCols(kCols, TRUE);
    m_grid.SaveInitialCellStates();
    return 0;
}

void CChildView7::OnSize(UINT, int cx, int cy)
{
    Default();
    if (m_grid.GetSafeHwnd())
        m_grid.MoveWindow(0, 0, cx, cy, TRUE);
}

void CChildView7::OnSetFocus(CWnd*)
{
    // Keys go to the cells.
    if (m_grid.GetGridWnd() && m_grid.GetGridWnd()->GetSafeHwnd())
        m_grid.GetGridWnd()->SetFocus();
}

void CChildView7::OnPaint()
{
    // The grid covers the client area: nothing to draw here.
    ::ValidateRect(m_hWnd, nullptr);
}

LRESULT CChildView7::OnTableModified(WPARAM, LPARAM)
{
    if (m_loading)
        return 1;
    if (modified == 0 && mainFrame)
        mainFrame->MarkTabModified(this);
    modified = 1;
    return 1;
}

LRESULT CChildView7::OnPasteCut(WPARAM rows, LPARAM cols)
{
    ShowNotice(m_hWnd, MyCug::PasteCutText(static_cast<long>(rows), static_cast<long>(cols)));
    return 1;
}

void CChildView7::ExportSpreadsheetXml(CMemory& out)
{
    CXMLParser parser;
    parser.m_grid = &m_grid.XmlGrid();
    parser.SaveGrid(out);
}

namespace {

// Whether a stored table's text reads whole: no byte of it is one the program does not write, and
// it is one complete workbook. Control bytes are characters: earlier versions of the program
// stored pasted control characters in a cell's text as they came (the next save writes them as
// references).
StoredTextReading TableReading(const CString& text)
{
    const StoredTextReading reading =
        StoredTextReading::UpTo(TextByteFault::FirstIn(text.view(), TextByteFault::ControlBytes::AreText));
    if (!reading.Whole() || CXMLParser::IsWorkbookText(text.GetString()))
        return reading;
    // A workbook whose end is missing was cut short; any other text is not what a table stores.
    std::string_view rest = text.view();
    const size_t last = rest.find_last_not_of(" \t\r\n");
    rest = rest.substr(0, last == std::string_view::npos ? 0 : last + 1);
    constexpr std::string_view kEnd = "</Workbook>";
    const bool ended = rest.size() >= kEnd.size() && rest.substr(rest.size() - kEnd.size()) == kEnd;
    const bool cut = !ended && rest.find("<Workbook") != std::string_view::npos;
    return {cut ? StoredTextReading::Cause::CutShort : StoredTextReading::Cause::Malformed, text.view().size()};
}

} // namespace

StoredTextReading CChildView7::ImportSpreadsheetXml(const CString& text)
{
    const StoredTextReading reading = TableReading(text);
    // The rows before the first byte that cannot be read are read; the reader takes a text cut
    // short or in error as far as it goes.
    const std::string cut = reading.Whole() ? std::string() : std::string(text.view().substr(0, reading.at));
    m_loading = true;
    CXMLParser parser;
    parser.m_grid = &m_grid.XmlGrid();
    parser.m_keepGridLook = true;  // the table's own text: it opens looking as it was saved
    parser.LoadGrid(reading.Whole() ? text.GetString() : cut.c_str());
    m_grid.AdjustComponentSizes();
    m_grid.RedrawAll();
    m_loading = false;
    return reading;
}

void CChildView7::PrintTable()
{
    // The cells in use alone on paper, without the grid's headings and without the empty rest
    // of the sheet, with the page texts of the table.
    m_grid.PrintSetOption(UG_PRINT_SIDEHEADING, 0);
    m_grid.PrintSetOption(UG_PRINT_TOPHEADING, 0);
    m_grid.PrintUsedCells();
}

void CChildView7::ShowSum()
{
    if (PageHost* host = Host())
        host->SetStatusText(m_grid.SumSelectedCellsText());
}

void CChildView7::OnClearAll()
{
    m_grid.SelectAll();
    m_grid.ClearSelectedText();
    // Selects (0, 0) and repaints it, as the worksheet's redraw of one cell does.
    m_grid.SelectCell(0, 0);
}

void CChildView7::OnSave()
{
    if (PageHost* host = Host())
        host->SaveItemAs(kSaveTable);
}

void CChildView7::OnSaveAs()
{
    if (PageHost* host = Host())
        host->SaveItemAs(kSaveTable + kSaveAsOffset);
}

void CChildView7::OnImport()
{
    GridText table(m_grid);
    ImportTable(m_hWnd, table);
    if (!table.changed)
        return;
    m_grid.NotifyParentModified();
    m_grid.AdjustComponentSizes();
    m_grid.RedrawAll();
}

void CChildView7::OnExport()
{
    GridText table(m_grid);
    ExportTable(m_hWnd, table);
}
