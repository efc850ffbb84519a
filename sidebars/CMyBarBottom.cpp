/*
 * Hosts the bottom bar's content: a title strip, a four-tab strip, and four pages stacked between
 * them, of which SelectPage shows one. The pages are rich text, a grid table, the picture view and
 * a list of attached files. ShowMapNode saves the text and table of the node shown so far, reloads
 * each page for the new node, and only then records the new key and the store generation it was
 * read from; each loader skips its work while that recorded key still matches and the store is
 * unchanged. Text and table live as one row per node in yfile and yfile2, attached files in xfile2
 * under ids from the xsid counter.
 */
#include "sidebars/CMyBarBottom.h"

#include "controls/CXFolderDialog.h"
#include "controls/XMessageBox.h"
#include "grid/CUGTab.h"
#include "grid/CXMLParser.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Utf8Scan.h"
#include "platform/controls/RichEdit.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CMenu.h"
#include "sidebars/NodePageFormat.h"
#include "sidebars/SideBarMessages.h"
#include "spreadsheet/CCSVFile.h"
#include "spreadsheet/CMemory.h"
#include "spreadsheet/ExcelBook.h"
#include "spreadsheet/FileReach.h"
#include "store/Database.h"
#include "store/Query.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace {

// Size of an empty table, and how far imports copy from a file.
constexpr int kTableCols = 15;
constexpr long kTableRows = 30;
constexpr int kDefaultColWidth = 80;
constexpr DWORD kTabStyle = 0x50000004;      // child, visible, scroll buttons only when needed
constexpr DWORD kTextStyle = 0x503010C4;     // both scroll bars, multi-line, auto scroll, want-return
constexpr DWORD kGridStyle = 0x50800000;     // child, visible, thin border
constexpr DWORD kFileListStyle = 0x50808001; // report view
constexpr DWORD kTextEvents = ENM_CHANGE | ENM_MOUSEEVENTS;
constexpr const char* kTextFilter = "文本文件(*.txt)|*.txt||";
constexpr const char* kTableFilter = "Excel文件(*.xls)|*.xls|CSV文件(*.csv)|*.csv||";
constexpr const char* kFileFilter = "所有文件(*.*)|*.*||";
constexpr const char* kTabLabels[] = {"      文字       ", "      表格       ", "      图像       ",
                                      "      文件       "};

// Every page parses the key the same way; an empty result means the node has no usable key, and
// the page then loads or stores nothing.
std::optional<nodepages::NodeKey> Key(const CString& mapId, const CString& nodeCode)
{
    return nodepages::ParseNodeKey(mapId, nodeCode);
}

SqlParams KeyParams(const nodepages::NodeKey& key)
{
    // The parameter order matches the "sid = ? and nodeid = ?" clauses used throughout this file.
    return {static_cast<long long>(key.sid), static_cast<long long>(key.nodeid)};
}

// Writes one node page's text: the row is added the first time and replaced afterwards.
bool StorePage(const char* table, const nodepages::NodeKey& key, const std::string& text)
{
    Database db(store::kStoreFileName);
    Query q(db);
    // The table name is spliced into the SQL and only the fixed names passed in this file reach
    // it; the key and text are bound as parameters.
    const std::string count = std::string("select count(*) from ") + table + " where sid = ? and nodeid = ?";
    const int rows = q.get_int(count.c_str(), KeyParams(key));
    // A failed count writes nothing and reports false.
    if (q.last_error() != 0) return false;
    if (rows < 1) {
        const std::string insert = std::string("insert into ") + table + "(sid, nodeid, yinfo) values(?, ?, ?)";
        return q.execute(insert.c_str(), {static_cast<long long>(key.sid), static_cast<long long>(key.nodeid), text});
    }
    const std::string update = std::string("update ") + table + " set yinfo = ? where sid = ? and nodeid = ?";
    return q.execute(update.c_str(), {text, static_cast<long long>(key.sid), static_cast<long long>(key.nodeid)});
}

// The stored text of a node page, or nothing without a row.
std::optional<std::string> ReadPage(const char* table, const nodepages::NodeKey& key)
{
    Database db(store::kStoreFileName);
    Query q(db);
    const std::string sql = std::string("select yinfo from ") + table + " where sid = ? and nodeid = ?";
    std::optional<std::string> text;
    if (q.get_result(sql.c_str(), KeyParams(key)) && q.next_row()) {
        const char* value = q.column_text(0);
        // A row whose yinfo is NULL reads as empty text, while a missing row gives no value at
        // all.
        text = value ? value : "";
    }
    q.release_result();
    return text;
}

// The 16 x 16 pictures of the file page: a sheet of paper (0) and a folder (1), on magenta.
void FillFileImages(std::vector<std::uint32_t>& pixels)
{
    // Magenta 0x00FF00FF reads the same whichever byte holds red and which holds blue, and it
    // matches the mask colour CreateFileImages passes, so it becomes transparent.
    constexpr std::uint32_t kMagenta = 0x00FF00FF, kEdge = 0x00606060, kPaper = 0x00FFFFFF, kFolder = 0x00F0C040,
                            kFolderEdge = 0x00A07818;
    std::fill(pixels.begin(), pixels.end(), kMagenta);
    // The buffer is 32 pixels wide and 16 high: the paper takes x 0 to 15 and the folder x 16 to
    // 31.
    const auto put = [&](int x, int y, std::uint32_t colour) { pixels[static_cast<size_t>(y * 32 + x)] = colour; };
    for (int y = 1; y <= 14; ++y)
        for (int x = 3; x <= 12; ++x) {
            // For x > 8 the top right corner is cut away along a diagonal: at x = 12, rows 1 to 4
            // stay magenta and row 5 is the fold edge.
            const bool corner = x > 8 && y < 1 + (x - 8);
            if (corner) continue;
            const bool edge = x == 3 || x == 12 || y == 1 || y == 14 || (x > 8 && y == 1 + (x - 8));
            put(x, y, edge ? kEdge : kPaper);
        }
    for (int y = 3; y <= 13; ++y)
        for (int x = 17; x <= 30; ++x) {
            // Only x 17 to 22 of the top row is drawn, forming the folder's tab; row 4 closes the
            // rest of its top.
            if (y == 3 && x > 22) continue;
            const bool edge = x == 17 || x == 30 || y == 3 || y == 13 || (y == 4 && x > 22);
            put(x, y, edge ? kFolderEdge : kFolder);
        }
}

} // namespace

BEGIN_MESSAGE_MAP(CMyBarBottom, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_TABLE_PASTE_CUT, &CMyBarBottom::OnPasteCut)
END_MESSAGE_MAP()

CMyBarBottom::CMyBarBottom() = default;
CMyBarBottom::~CMyBarBottom() = default;

BOOL CMyBarBottom::Create(CWnd* parent, const RECT& rect, UINT id)
{
    // A class with the arrow cursor and the button-face brush, so parts of the bar not covered by
    // a child paint in that colour.
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

// Current wall-clock seconds, passed to DateText when a file is attached.
std::int64_t CMyBarBottom::Now() const { return ticks::WallSeconds(); }

void CMyBarBottom::Warn(const CString& text)
{
    XMessageBox(GetSafeHwnd(), text.GetString(), Gbk("警告").GetString(), MB_OK | MB_ICONEXCLAMATION);
}

// ---- window ------------------------------------------------------------------------------------

int CMyBarBottom::OnCreate(LPCREATESTRUCT)
{
    // The base creation runs first; if it or any child below fails, the bar's creation is aborted.
    if (Default() == -1) return -1;
    const CRect none(0, 0, 0, 0);
    if (!m_tabs.Create(kTabStyle, CRect(0, 0, 100, 20), this, kTabsId)) return -1;
    // Tab order 0 text, 1 table, 2 pictures, 3 files is the order of SelectPage's page array, and
    // each tab's item data is its index.
    for (int i = 0; i < 4; ++i) m_tabs.InsertItem(i, Gbk(kTabLabels[i]).GetString(), static_cast<DWORD_PTR>(i));
    m_tabs.SetCurSel(0);
    // CreatePointFont takes tenths of a point, so this is a 10-point font shared by the title and
    // the text page.
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());

    if (!m_title.Create(Gbk("图: 无, 节点: 无").GetString(), 0x50000000, none, this, kTitleId)) return -1;
    m_title.SetFont(&m_font);
    m_title.SetTitleText(Gbk("图: 无, 节点: 无"));

    if (!m_text.CreateEx(WS_EX_STATICEDGE, kTextStyle, none, this, kTextId)) return -1;
    // Change and mouse events are requested, so right clicks reach OnNotify as EN_MSGFILTER.
    m_text.SetEventMask(kTextEvents);
    m_text.SendMessage(EM_AUTOURLDETECT, 1);
    m_text.SetFont(&m_font);

    if (!m_grid.CreateGrid(kGridStyle, none, this, kGridId)) return -1;
    m_grid.SetDefColWidth(kDefaultColWidth);
    m_grid.SetNumberRows(kTableRows);
    m_grid.SetNumberCols(kTableCols);
    // The grid's initial defaults are kept for ResetTable, which restores them on every sheet.
    m_grid.GetGridDefault(&m_initialDefault);
    m_grid.ShowWindow(SW_HIDE);
    // Baseline for SaveNodeTable: the empty table as first created.
    m_tableText = TableText();

    // Created hidden; the text page is the one shown at start.
    if (!m_files.Create(kFileListStyle & ~WS_VISIBLE, none, this, kFilesId)) return -1;
    m_files.InsertColumn(0, Gbk("名称").GetString(), LVCFMT_LEFT, 600);
    m_files.InsertColumn(1, Gbk("大小").GetString(), LVCFMT_LEFT, 200);
    m_files.InsertColumn(2, Gbk("日期").GetString(), LVCFMT_LEFT, 250);
    m_files.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CreateFileImages();
    // Small-image slot 0 is the paper and slot 1 the folder, as the drop callback and
    // ListNodeFiles use them.
    m_files.SetImageList(&m_fileImages, LVSIL_SMALL);
    // A dropped file or folder is listed on top; dropping stores nothing.
    DropListMode drop;
    drop.mode = DropListMode::kFiles | DropListMode::kFolders | DropListMode::kCallback;
    drop.callback = [](CFileDropListCtrl* list, const CString& path, UINT type) {
        // Folders show image 1 and everything else image 0.
        list->InsertItem(0, path.GetString(), type == DropListMode::kFolder ? 1 : 0);
    };
    m_files.SetDropMode(drop);

    if (!m_pictures.CreateView(this, none, kPicturesId)) return -1;
    // The picture view creates its strip and starts loading any node already set; it stays hidden
    // until its tab is chosen.
    m_pictures.ShowWindow(SW_HIDE);
    return 0;
}

void CMyBarBottom::CreateFileImages()
{
    std::vector<std::uint32_t> pixels(32 * 16);
    FillFileImages(pixels);
    // Two 16 x 16 slots with a mask; Add cuts the 32-pixel-wide bitmap into them and masks out
    // magenta.
    m_fileImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1);
    CBitmap strip;
    // Built at 32 bits per pixel from the buffer FillFileImages wrote; after Attach the CBitmap
    // owns the handle.
    strip.Attach(::CreateBitmap(32, 16, 1, 32, pixels.data()));
    m_fileImages.Add(&strip, RGB(255, 0, 255));
}

LRESULT CMyBarBottom::OnPasteCut(WPARAM rows, LPARAM cols)
{
    // Turns the rows and columns the grid sends with this message into a warning.
    Warn(MyCug::PasteCutText(static_cast<long>(rows), static_cast<long>(cols)));
    return 1;
}

void CMyBarBottom::OnSize(UINT, int cx, int cy)
{
    // Resizes that arrive before OnCreate has made the tabs are ignored.
    if (!m_tabs.GetSafeHwnd()) return;
    // Title on top, the tab strip at the bottom (keeping its height and side inset), the pages
    // between them.
    CRect strip;
    m_tabs.GetWindowRect(&strip);
    ScreenToClient(&strip);
    // The tab strip's current left offset is kept as its inset on the left, right and bottom; a
    // zero-height strip falls back to 20.
    const int inset = std::max(0, static_cast<int>(strip.left));
    const int tabHeight = strip.Height() > 0 ? strip.Height() : 20;
    m_title.MoveWindow(0, 0, cx, kTitleHeight);
    m_tabs.MoveWindow(inset, cy - tabHeight - inset, std::max(0, cx - 2 * inset), tabHeight);
    // With cy = 300 and a 20-high tab strip, the pages get 280 - kTitleHeight pixels of height,
    // and all four are laid over the same area.
    const int pageHeight = std::max(0, cy - tabHeight - kTitleHeight);
    m_text.MoveWindow(0, kTitleHeight, cx, pageHeight);
    m_grid.MoveWindow(0, kTitleHeight, cx, pageHeight);
    m_files.MoveWindow(0, kTitleHeight, cx, pageHeight);
    m_pictures.MoveWindow(0, kTitleHeight, cx, pageHeight);
}

void CMyBarBottom::SelectPage(int page)
{
    // An out-of-range page leaves the selection alone and hides all four pages.
    if (page != m_tabs.GetCurSel() && page >= 0 && page < m_tabs.GetItemCount()) m_tabs.SetCurSel(page);
    CWnd* pages[] = {&m_text, &m_grid, &m_pictures, &m_files};
    for (int i = 0; i < 4; ++i) pages[i]->ShowWindow(i == page ? SW_SHOW : SW_HIDE);
    Invalidate();
}

BOOL CMyBarBottom::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A tab change shows the matching page, and the notification is not passed on.
    if (header && header->idFrom == kTabsId && header->code == TabNotifySelChanged) {
        SelectPage(m_tabs.GetCurSel());
        *result = 0;
        return TRUE;
    }
    if (header && header->idFrom == kTextId && header->code == EN_MSGFILTER) {
        const auto* filter = reinterpret_cast<const MSGFILTER*>(lParam);
        // A right click on the text page opens the format menu at the cursor; the notification
        // still falls through to the base handler below.
        if (filter->msg == WM_RBUTTONDOWN) {
            CPoint point;
            ::GetCursorPos(&point);
            ApplyTextFormat(ChooseTextFormat(point));
        }
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

// The title strip's close cross closes the bar this content fills, as the bar's close button does.
BOOL CMyBarBottom::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kTitleId && HIWORD(wParam) == CTitleInfoWnd::kCloseClicked) {
        if (CWnd* bar = GetParent())
            bar->SendMessage(sidebar::WM_CLOSE_BAR);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

UINT CMyBarBottom::ChooseTextFormat(CPoint screen)
{
    CMenu menu;
    if (!menu.CreatePopupMenu()) return 0;
    menu.AppendMenu(MF_STRING, 1, Gbk("文字粗细 ...").GetString());
    menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    menu.AppendMenu(MF_STRING, 2, Gbk("文字下划线 ...").GetString());
    menu.AppendMenu(MF_STRING, 3, Gbk("文字中划线 ...").GetString());
    menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    menu.AppendMenu(MF_STRING, 4, Gbk("文字链接 ...").GetString());
    menu.AppendMenu(MF_STRING, 5, Gbk("文字段落 ...").GetString());
    // TPM_RETURNCMD makes the call return the chosen id, 1 to 5, or 0 when the menu is dismissed;
    // TPM_NONOTIFY sends no command messages.
    return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, this));
}

void CMyBarBottom::ApplyTextFormat(UINT entry)
{
    // The ids match ChooseTextFormat's entries; 0 or any other value changes nothing.
    switch (entry) {
    case 1: m_text.ToggleBold(); break;
    case 2: m_text.ToggleUnderline(); break;
    case 3: m_text.ToggleStrikeout(); break;
    case 4: m_text.ToggleLink(); break;
    case 5: m_text.ToggleBullet(); break;
    default: break;
    }
}

// ---- showing a node ----------------------------------------------------------------------------

bool CMyBarBottom::IsCurrent(const CString& mapId, const CString& nodeCode) const
{
    // A node read from a store that has been replaced since is read again.
    return mapId == m_mapId && nodeCode == m_nodeCode && m_readFrom.IsCurrent();
}

void CMyBarBottom::SetCurrentNode(const CString& mapId, const CString& nodeCode)
{
    m_mapId = mapId;
    m_nodeCode = nodeCode;
    m_readFrom = store::StoreGeneration::Current();
}

void CMyBarBottom::UpdateCaption(const CString& mapName, const CString& nodeName)
{
    CString caption;
    // The format string takes the map name first, then the node name.
    caption.Format(Gbk("图: %s, 节点: %s").GetString(), mapName.GetString(), nodeName.GetString());
    m_title.SetTitleText(caption);
}

void CMyBarBottom::ShowMapNode(const CString& mapId, const CString& mapName, const CString& nodeName,
                               const CString& nodeCode)
{
    // SaveAll runs while m_mapId and m_nodeCode still name the old node, so its text and table are
    // stored under the old key.
    UpdateCaption(mapName, nodeName);
    SaveAll();
    LoadNodeText(mapId, nodeCode);
    LoadNodeTable(mapId, nodeCode);
    ShowNode(mapId, nodeCode);
    ListNodeFiles(mapId, nodeCode);
    // Recorded last, because each loader above compares the new key with the recorded one;
    // recording first would make all of them skip.
    SetCurrentNode(mapId, nodeCode);
}

void CMyBarBottom::StoreReplaced()
{
    // Loaded under no key, every page is empty; the picture and file pages, which write and
    // delete their rows at once, no longer hold rows of the old store either.
    const CString none;
    m_title.SetTitleText(CString());
    LoadNodeText(none, none);
    LoadNodeTable(none, none);
    ShowNode(none, none);
    ListNodeFiles(none, none);
    SetCurrentNode(none, none);
}

void CMyBarBottom::ShowNode(const CString& mapId, const CString& nodeCode)
{
    // The picture view is told only of a real change, since otherwise it would stop and restart
    // its loader.
    if (IsCurrent(mapId, nodeCode)) return;
    m_pictures.ShowNode(mapId, nodeCode);
}

void CMyBarBottom::LoadNodeText(const CString& mapId, const CString& nodeCode)
{
    if (IsCurrent(mapId, nodeCode)) return;
    const auto key = Key(mapId, nodeCode);
    const std::optional<std::string> text = key ? ReadPage("yfile", *key) : std::nullopt;
    // Text starting with "{\rtf" is tried as RTF. Anything else, or RTF the control refuses, goes
    // in as plain text, and no key or no row gives an empty page.
    if (!text || text->rfind("{\\rtf", 0) != 0 || !m_text.SetRTF(CString(text->c_str())))
        m_text.SetText(CString(text ? text->c_str() : ""));
}

void CMyBarBottom::ResetTable()
{
    // Every sheet goes, with its tab; one empty sheet stays.
    for (int sheet = m_grid.GetNumberSheets() - 1; sheet >= 0; --sheet) {
        // Each sheet is selected in turn, from last to first, and emptied of rows, columns and
        // cells before its defaults are restored.
        m_grid.SetSheetNumber(sheet);
        m_grid.SetNumberCols(0, FALSE);
        m_grid.SetNumberRows(0, FALSE);
        if (CUGDataSource* cells = m_grid.GetDataSource(0)) cells->Empty();
        m_grid.SetGridDefault(&m_initialDefault);
    }
    m_grid.SetSheetNumber(0);
    // The count then drops to one sheet, and every tab is deleted by removing the first id until
    // none is left.
    m_grid.SetNumberSheets(1);
    if (CUGTab* tabs = m_grid.GetTabWnd())
        while (tabs->GetTabCount() > 0) tabs->DeleteTab(tabs->GetTabId(0));
    m_grid.SetDefColWidth(kDefaultColWidth);
}

void CMyBarBottom::LoadNodeTable(const CString& mapId, const CString& nodeCode)
{
    if (IsCurrent(mapId, nodeCode)) return;
    // Reset first, so nothing of the previous node's table survives into this one.
    ResetTable();
    const auto key = Key(mapId, nodeCode);
    const std::optional<std::string> text = key ? ReadPage("yfile2", *key) : std::nullopt;
    bool loaded = false;
    if (text && !text->empty()) {
        CXMLParser parser;
        parser.m_grid = &m_grid.XmlGrid();
        parser.m_keepGridLook = true;  // the node's own table: it looks as it was saved
        // LoadGrid returns 1 on success; any other result resets the grid again, dropping whatever
        // was partly loaded.
        loaded = parser.LoadGrid(text->c_str()) == 1;
        if (!loaded) ResetTable();
    }
    if (!loaded) {
        // An empty, unreadable or missing table gets the default 15 columns and 30 rows.
        m_grid.SetNumberCols(kTableCols, FALSE);
        m_grid.SetNumberRows(kTableRows, FALSE);
    }
    m_grid.AdjustComponentSizes();
    m_grid.RedrawAll();
    // What the node has now is what a save compares with: an untouched table is not written
    // again, and a table edited on this node is, whatever another node last wrote.
    m_tableText = TableText();
}

void CMyBarBottom::ListNodeFiles(const CString& mapId, const CString& nodeCode)
{
    if (IsCurrent(mapId, nodeCode)) return;
    m_files.DeleteAllItems();
    const auto key = Key(mapId, nodeCode);
    if (!key) return;
    Database db(store::kStoreFileName);
    Query q(db);
    q.get_result("select xname, xsize, xdate, xid from xfile2 where sid = ? and nodeid = ?", KeyParams(*key));
    // Rows go in in query order, and each item keeps its xid for ExportNodeFiles.
    for (int row = 0; q.next_row(); ++row) {
        const char* name = q.column_text(0);
        const char* size = q.column_text(1);
        const char* date = q.column_text(2);
        const auto xid = static_cast<DWORD_PTR>(q.column_double(3));
        const int index = m_files.InsertItem(row, name ? name : "", 0);
        m_files.SetItemText(index, 1, size ? size : "");
        m_files.SetItemText(index, 2, date ? date : "");
        m_files.SetItemData(index, xid);
    }
    q.release_result();
}

// ---- saving ------------------------------------------------------------------------------------

std::string CMyBarBottom::TableText()
{
    // The grid's XML form is what the table page compares and stores.
    CXMLParser parser;
    parser.m_grid = &m_grid.XmlGrid();
    CMemory buffer;
    parser.SaveGrid(buffer);
    return std::string(buffer.GetText());
}

bool CMyBarBottom::SaveNodeText()
{
    const auto key = Key(m_mapId, m_nodeCode);
    // A store replaced since the node was read never gets this node's text. The text is written on
    // every save, changed or not.
    if (!key || !m_readFrom.IsCurrent() || !m_text.GetSafeHwnd()) return false;
    return StorePage("yfile", *key, m_text.GetRTF().str());
}

bool CMyBarBottom::SaveNodeTable()
{
    const auto key = Key(m_mapId, m_nodeCode);
    if (!key || !m_readFrom.IsCurrent() || !m_grid.GetSafeHwnd()) return false;
    std::string text = TableText();
    if (text == m_tableText) return false;
    // Remembered only once stored, so a failed write is tried again at the next save.
    if (!StorePage("yfile2", *key, text)) return false;
    m_tableText = std::move(text);
    return true;
}

bool CMyBarBottom::SaveAll()
{
    // Both saves are tried whatever the other returns, and neither result is passed on.
    SaveNodeText();
    SaveNodeTable();
    return true;
}

void CMyBarBottom::MapRenumbered(int fromId, int toId)
{
    CString from;
    from.Format("%d", fromId);
    // Only a renumbering of the shown map matters; the text and table take up the new id at their
    // next save.
    if (m_mapId != from)
        return;
    m_mapId.Format("%d", toId);
    // The picture view reloads under the new id, since it fetches its rows by that id.
    m_pictures.ShowNode(m_mapId, m_nodeCode);
}

// ---- imports -----------------------------------------------------------------------------------

bool CMyBarBottom::ImportTextFile()
{
    // Without a node key, no dialog is shown.
    if (!Key(m_mapId, m_nodeCode)) return false;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, Gbk(kTextFilter).GetString(), this);
    if (dialog.DoModal() != IDOK) return false;
    // Reads the file's bytes as they are on disk; if that fails, a warning names the path.
    const std::optional<std::string> bytes = files::ReadAll(files::NativePath(dialog.GetPathName().str()));
    if (!bytes) {
        Warn(Gbk("无法读取文件: ") + dialog.GetPathName());
        return false;
    }
    // A file in UTF-8, as this desktop writes them, comes in as code-page text like any other.
    const std::string decoded = Utf8Scan::FileTextToGbk(*bytes);
    // Line ends become "\n"; the text goes in through the RTF reader, which takes plain text too.
    std::string text;
    text.reserve(decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == '\r') {
            text += '\n';
            // A "\r\n" pair yields one "\n" by skipping its "\n", and a lone "\r" also becomes
            // "\n": "a\r\nb\rc" turns into "a\nb\nc".
            if (i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
            continue;
        }
        text += decoded[i];
    }
    // Plain text goes in as it is; a file that holds RTF keeps its formatting.
    const CString content(text.c_str());
    if (text.rfind("{\\rtf", 0) != 0 || !m_text.SetRTF(content)) m_text.SetText(content);
    return true;
}

namespace {

// Sets a cell's text, growing the grid when the cell lies beyond it.
void SetCellText(CUGCtrl& grid, int col, long row, const char* text)
{
    // Text for column 17 in a 15-column grid grows the grid to 18 columns.
    if (col >= grid.GetNumberCols()) grid.SetNumberCols(col + 1, FALSE);
    if (row >= grid.GetNumberRows()) grid.SetNumberRows(row + 1, FALSE);
    grid.QuickSetText(col, row, text);
}

// Each import fills the first kTableRows rows and kTableCols columns and answers how far the
// file's text reaches.
FileReach ImportWorkbook(CUGCtrl& grid, const CString& path)
{
    ExcelBook book;
    // A workbook that does not load, or has no first sheet, imports nothing and reaches nowhere.
    if (!book.Load(path.GetString())) return {};
    ExcelSheet* sheet = book.GetWorksheet(0);
    if (!sheet) return {};
    for (long row = 0; row < kTableRows; ++row)
        for (int col = 0; col < kTableCols; ++col) {
            const ExcelCell* cell = sheet->Peek(static_cast<unsigned>(row), static_cast<unsigned>(col));
            std::string text;
            // Only cells with shown text are written; the other cells keep what the grid held.
            if (cell && cell->GetShownText(text)) SetCellText(grid, col, row, text.c_str());
        }
    // The reach is taken from the whole sheet, not just the part copied.
    return FileReach::Of(*sheet);
}

FileReach ImportCsv(CUGCtrl& grid, const CString& path)
{
    FileReach reach;
    try {
        CCSVFile file(path.GetString(), 0);
        CStringArray fields;
        // The records past the rows taken are read only to learn how far the file goes.
        for (long row = 0; file.ReadData(fields); ++row) {
            const int count = static_cast<int>(fields.GetSize());
            for (int col = 0; col < count; ++col) {
                // Every field inside 30 x 15 is written, empty ones too, and every non-empty field
                // anywhere extends the reach.
                if (row < kTableRows && col < kTableCols) SetCellText(grid, col, row, fields[col].GetString());
                if (!fields[col].IsEmpty()) reach.Take(row, col);
            }
            // Cleared so the next record's fields do not add to this one's.
            fields.RemoveAll();
        }
    } catch (const CCSVFileException&) {
        // A file that cannot be opened imports nothing.
    }
    return reach;
}

} // namespace

bool CMyBarBottom::ImportTable()
{
    if (!Key(m_mapId, m_nodeCode)) return false;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, Gbk(kTableFilter).GetString(), this);
    if (dialog.DoModal() != IDOK) return false;
    const CString path = dialog.GetPathName();
    FileReach reach;
    // The format is chosen by the dialog's filter index, not by the file's extension.
    switch (dialog.m_ofn.nFilterIndex) {
    case 1: reach = ImportWorkbook(m_grid, path); break;
    case 2: reach = ImportCsv(m_grid, path); break;
    default: return false;
    }
    m_grid.AdjustComponentSizes();
    m_grid.RedrawAll();
    // Text past the first 30 rows or 15 columns is not imported, and the warning says what was
    // left out.
    if (reach.Beyond(kTableRows, kTableCols)) Warn(reach.LeftOutText(kTableRows, kTableCols));
    // True when the import changed the table from what was last loaded or stored, so the next save
    // would write it.
    return TableText() != m_tableText;
}

// ---- attached files ----------------------------------------------------------------------------

int CMyBarBottom::AddNodeFiles()
{
    const auto key = Key(m_mapId, m_nodeCode);
    if (!key) return 0;
    CFileDialog dialog(TRUE, nullptr, nullptr, 0x20C, Gbk(kFileFilter).GetString(), this);
    if (dialog.DoModal() != IDOK) return 0;
    std::vector<CString> paths;
    for (POSITION pos = dialog.GetStartPosition(); pos;) paths.push_back(dialog.GetNextPathName(pos));

    struct Added {
        CString path, size, date;
        DWORD_PTR xid = 0;
    };
    std::vector<Added> added;
    CString refused;
    Database db(store::kStoreFileName);
    Query q(db);
    // The rows and the id counter change together or not at all.
    if (!q.execute("begin immediate")) return 0;
    // Ids continue from the xsid counter: with a counter of 40 and two files added, they get 41
    // and 42, and the counter is set to 42.
    long long xid = static_cast<long long>(q.get_double("select max(xid) from xsid"));
    bool ok = q.last_error() == 0;
    for (const CString& path : paths) {
        if (!ok) break;
        const std::string native = files::NativePath(path.str());
        struct stat info{};
        std::optional<std::string> bytes;
        // A file that cannot be read, or is too large for the store, is not attached.
        if (::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::uint64_t>(info.st_size) <= kMaxFileBytes)
            bytes = files::ReadAll(native);
        // Refused paths gather one per line for the warning at the end.
        if (!bytes) {
            refused += "\n" + path;
            continue;
        }
        // The size and date texts are formatted from the byte count and from the file's
        // modification time against Now.
        Added row{path, nodepages::SizeText(bytes->size()), nodepages::DateText(info.st_mtime, Now()), 0};
        // The id is taken only once the file has been read, so refused files leave no gap.
        row.xid = static_cast<DWORD_PTR>(++xid);
        ok = q.execute("insert into xfile2( sid, nodeid, xid, xname, xsize, xdate, xinfo) values (?, ?, ?, ?, ?, ?, ?)",
                       {static_cast<long long>(key->sid), static_cast<long long>(key->nodeid), xid, path, row.size,
                        row.date, SqlBlob{bytes->data(), static_cast<int>(bytes->size())}});
        if (ok) added.push_back(row);
    }
    // The counter is written only when rows were added; any failed statement rolls back, and
    // nothing is listed.
    ok = ok && (added.empty() || q.execute("update xsid set xid = ?", {xid})) && q.execute("commit");
    if (!ok) {
        q.execute("rollback");
        added.clear();
    }
    for (const Added& row : added) {
        // Added rows go at the end of the list with the paper image and their new xid, as
        // ListNodeFiles would show them.
        const int index = m_files.InsertItem(m_files.GetItemCount(), row.path.GetString(), 0);
        m_files.SetItemText(index, 1, row.size.GetString());
        m_files.SetItemText(index, 2, row.date.GetString());
        m_files.SetItemData(index, row.xid);
    }
    // Refused files are reported even when the rest was rolled back.
    if (!refused.IsEmpty()) Warn(Gbk("下列文件无法读取, 没有添加:") + refused);
    return static_cast<int>(added.size());
}

// ---- exports -----------------------------------------------------------------------------------

bool CMyBarBottom::ChooseExportFolder(CString& folder)
{
    CXFolderDialog dialog(nullptr, 0, this);
    dialog.SetTitle(Gbk("选择导出目录").GetString());
    if (dialog.DoModal() != IDOK) return false;
    folder = dialog.GetPath();
    // An empty path counts as cancelled.
    return !folder.IsEmpty();
}

bool CMyBarBottom::ExportRow(const char* sql, DWORD_PTR xid, const CString& folder)
{
    const auto key = Key(m_mapId, m_nodeCode);
    if (!key) return false;
    Database db(store::kStoreFileName);
    Query q(db);
    // sql must select the stored name first and the blob second, and it binds sid, node and xid in
    // that order.
    sqlite3_stmt* row = q.get_result(sql, {static_cast<long long>(key->sid), static_cast<long long>(key->nodeid),
                                           static_cast<long long>(xid)});
    bool written = false;
    if (row && q.next_row()) {
        const char* stored = q.column_text(0);
        // Only the stored name's last part is used: the file lands in the chosen folder.
        const CString name = nodepages::ExportName(CString(stored ? stored : ""));
        if (!name.IsEmpty()) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(row, 1));
            const int size = sqlite3_column_bytes(row, 1);
            const std::string path = files::NativePath((folder + "/" + name).str());
            // A NULL blob writes an empty file; an empty name writes nothing and reports false.
            written = files::WriteAtomically(path, std::string_view(bytes ? bytes : "", bytes ? size : 0));
        }
    }
    q.release_result();
    return written;
}

int CMyBarBottom::ExportNodeImages()
{
    if (!Key(m_mapId, m_nodeCode)) return 0;
    CString folder;
    if (!ChooseExportFolder(folder)) return 0;
    CMyFileDropListCtrl& strip = m_pictures.Strip();
    // Only the first selected picture is exported; with nothing selected, nothing is exported.
    const int index = strip.GetNextItem(-1, LVNI_SELECTED);
    if (index < 0) return 0;
    // The name comes from xdes, where AddPicture keeps the source path.
    return ExportRow("select xdes, xinfo from xfile where sid = ? and nodeid = ? and xid = ?", strip.GetItemData(index),
                     folder)
               ? 1
               : 0;
}

int CMyBarBottom::ExportNodeFiles()
{
    if (!Key(m_mapId, m_nodeCode)) return 0;
    CString folder;
    if (!ChooseExportFolder(folder)) return 0;
    int written = 0;
    // Every selected file row is exported, and the count says how many were written.
    for (int index = m_files.GetNextItem(-1, LVNI_SELECTED); index >= 0;
         index = m_files.GetNextItem(index, LVNI_SELECTED))
        if (ExportRow("select xname, xinfo from xfile2 where sid = ? and nodeid = ? and xid = ?",
                      m_files.GetItemData(index), folder))
            ++written;
    return written;
}

bool CMyBarBottom::ExportNodeText()
{
    CFileDialog dialog(FALSE, ".txt", "dump.txt", OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT,
                       Gbk("文本文件(*.txt)|*.txt||").GetString(), this);
    if (dialog.DoModal() != IDOK) return false;
    CString text;
    // The window's plain text is written, without the RTF formatting.
    m_text.GetWindowText(text);
    if (files::WriteAtomically(files::NativePath(dialog.GetPathName().str()), text.str())) return true;
    Warn(Gbk("无法写入文件: ") + dialog.GetPathName());
    return false;
}

namespace {

bool WriteWorkbook(CUGCtrl& grid, const CString& path)
{
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* sheet = book.GetWorksheet(0);
    if (!sheet) return false;
    // The grid is clipped to what one sheet holds, and only non-empty cells are written.
    const int cols = std::min(grid.GetNumberCols(), static_cast<int>(ExcelSheet::kMaxColumns));
    const long rows = std::min(grid.GetNumberRows(), static_cast<long>(ExcelSheet::kMaxRows));
    for (long row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            const char* text = grid.QuickGetText(col, row);
            if (text && *text) sheet->Cell(static_cast<unsigned>(row), static_cast<unsigned>(col))->SetString(text);
        }
    return book.SaveAs(path.GetString());
}

bool WriteCsv(CUGCtrl& grid, const CString& path)
{
    try {
        CCSVFile file(path.GetString(), 1);
        // Every cell goes out, empty ones as empty fields, so the file keeps the grid's full size.
        for (long row = 0; row < grid.GetNumberRows(); ++row) {
            CStringArray fields;
            for (int col = 0; col < grid.GetNumberCols(); ++col) {
                const char* text = grid.QuickGetText(col, row);
                fields.Add(CString(text ? text : ""));
            }
            // A failed write stops the export and reports false.
            if (!file.WriteData(fields)) return false;
        }
        file.Close();
        return true;
    } catch (const CCSVFileException&) {
        return false;
    }
}

} // namespace

bool CMyBarBottom::ExportNodeTable()
{
    CFileDialog dialog(FALSE, ".xls", "Dump.xls", OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT,
                       Gbk(kTableFilter).GetString(), this);
    if (dialog.DoModal() != IDOK) return false;
    const CString path = dialog.GetPathName();
    bool written = false;
    // As in ImportTable, the filter index rather than the typed name chooses the format.
    switch (dialog.m_ofn.nFilterIndex) {
    case 1: written = WriteWorkbook(m_grid, path); break;
    case 2: written = WriteCsv(m_grid, path); break;
    default: return false;
    }
    if (!written) Warn(Gbk("无法写入文件: ") + path);
    return written;
}
