/*
 * The sticky-note pane: a tree with one root over two groups, archived and current, holding the
 * notes of table snote, above a list showing the selected note's lines from table sitem. Refresh
 * rebuilds the tree and ShowLines fills the list. Both are driven by the tree's messages: a
 * selection with wParam 1 refreshes, and one with wParam 0 shows a note's lines. A drag between
 * the groups writes the note's stype, and a delete removes the note's snote and sitem rows in one
 * transaction. Each read first checks that the store file exists, then opens a connection of its
 * own and closes it before any window is filled.
 */
#include "sidebars/CTextNote.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/CBitmap.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/PaneArt.h"
#include "store/Database.h"
#include "store/Query.h"

#include <filesystem>
#include <string>
#include <vector>

BEGIN_MESSAGE_MAP(CTextNote, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_TREE_SELECTED, &CTextNote::OnTreeSelected)
    ON_MESSAGE(WM_TREE_ITEM_MOVED, &CTextNote::OnTreeItemMoved)
    ON_MESSAGE(WM_TREE_ITEM_DELETED, &CTextNote::OnTreeItemDeleted)
END_MESSAGE_MAP()

namespace {

bool StoreExists() { return std::filesystem::exists(store::kStoreFileName); }

} // namespace

BOOL CTextNote::Create(CWnd* parent, const RECT& rect, UINT id)
{
    paneart::RegisterAll();
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

void CTextNote::SetFrameWindow(HWND frame) { m_tree.SetOpenWindow(frame); }

int CTextNote::OnCreate(LPCREATESTRUCT)
{
    CRect client;
    GetClientRect(&client);
    // The splitter is made first because the tree and the list are its children; any failure
    // returns -1, so the window is not created.
    if (!m_splitter.Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, kSplitterId))
        return -1;
    if (!m_tree.Create(kTreeStyle, CRect(0, 0, 0, 0), &m_splitter, kTreeId))
        return -1;
    if (!m_lines.Create(kLinesStyle, CRect(0, 0, 0, 0), &m_splitter, kLinesId))
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
    m_lines.SetFont(&m_font);
    // Two rows and one column: the tree in row 0 over the lines in row 1, split evenly.
    m_splitter.AddRow();
    m_splitter.AddRow();
    m_splitter.AddColumn();
    m_splitter.SetWindow(0, 0, m_tree.GetSafeHwnd());
    m_splitter.SetWindow(1, 0, m_lines.GetSafeHwnd());
    m_splitter.SetResizeMode(2);
    m_splitter.SetRowPercents({50, 50});
    m_splitter.Update();

    // Image 0 a group, image 1 a note; white is transparent.
    CBitmap strip;
    strip.LoadBitmap(paneart::kNoteTreeBitmap);
    m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    m_images.Add(&strip, RGB(255, 255, 255));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    m_tree.SetUniqueNames(true);
    m_tree.SetOwnerWindow(GetSafeHwnd());
    // Until SetFrameWindow names another window, the main window, if there is one, receives the
    // tree's open requests.
    if (CWnd* main = AfxGetMainWnd())
        m_tree.SetOpenWindow(main->GetSafeHwnd());
    // The tree is filled here only when m_fillOnCreate is set; OnShowWindow also calls FillNow
    // each time the pane is shown.
    if (m_fillOnCreate)
        Refresh();
    return 0;
}

void CTextNote::OnSize(UINT, int cx, int cy)
{
    // WM_SIZE can arrive before OnCreate has made the splitter.
    if (!m_splitter.GetSafeHwnd())
        return;
    m_splitter.MoveWindow(0, 0, cx, cy);
    m_splitter.Update();
}

void CTextNote::OnShowWindow(BOOL show, UINT status)
{
    CWnd::OnShowWindow(show, status);
    if (show)
        FillNow();
}

void CTextNote::Refresh()
{
    m_fill.Drop();
    if (!m_tree.GetSafeHwnd())
        return;
    m_tree.DeleteAllItems();
    // The group handles are cleared along with the items, so that neither keeps pointing at a
    // deleted item.
    m_archived = m_current = nullptr;
    // If the tree still has items after DeleteAllItems, the groups are not inserted, and both
    // handles stay null.
    if (m_tree.GetRootItem())
        return;
    // Each group item carries its kind value (kAllNotes, kArchived, kCurrent) and image 0. Each
    // note item carries its sid and image 1. OnTreeItemMoved uses these values to tell the two
    // groups apart.
    HTREEITEM all = m_tree.InsertWithData(Gbk("所有贴纸").GetString(), kAllNotes, 0, TVI_ROOT);
    m_archived = m_tree.InsertWithData(Gbk("归档").GetString(), kArchived, 0, all);
    m_current = m_tree.InsertWithData(Gbk("当前").GetString(), kCurrent, 0, all);
    m_lines.ResetContent();
    // Before the store is there there are no notes, and opening it would make an empty file.
    if (!StoreExists())
        return;
    struct Row {
        int sid;
        std::string name;
        bool archived;
    };
    std::vector<Row> rows;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // Only sid, sname and stype are used. A nonzero stype files the note under archived: stype
        // 1 goes to archived, and 0 goes to current.
        q.get_result("select sid, sname, scolor, spercent, stype from snote");
        while (q.next_row()) {
            const char* name = q.column_text(1);
            rows.push_back({q.column_int(0), name ? name : "", q.column_int(4) != 0});
        }
        q.release_result();
    }
    for (const Row& row : rows)
        m_tree.InsertWithData(row.name.c_str(), row.sid, 1, row.archived ? m_archived : m_current);
    m_tree.Expand(all, TVE_EXPAND);
    m_tree.Expand(m_archived, TVE_EXPAND);
    m_tree.Expand(m_current, TVE_EXPAND);
}

void CTextNote::ShowLines(int sid)
{
    m_lines.ResetContent();
    if (!StoreExists())
        return;
    std::vector<std::string> lines;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // The list gets one line per sitem row of the note, in the order the query returns them.
        q.get_result("select stext from sitem where sid = ?", {sid});
        while (q.next_row()) {
            const char* text = q.column_text(0);
            lines.emplace_back(text ? text : "");
        }
        q.release_result();
    }
    for (const std::string& line : lines)
        m_lines.AddString(line.c_str());
}

LRESULT CTextNote::OnTreeSelected(WPARAM wParam, LPARAM lParam)
{
    const int value = static_cast<int>(lParam);
    // Values below 0 and any other wParam are ignored.
    if (wParam == 1 && value >= 0)
        Refresh();
    else if (wParam == 0 && value >= 0)
        ShowLines(value);
    return 0;
}

LRESULT CTextNote::OnTreeItemMoved(WPARAM parent, LPARAM item)
{
    const int group = m_tree.DataWord(reinterpret_cast<HTREEITEM>(parent));
    const int sid = m_tree.DataWord(reinterpret_cast<HTREEITEM>(item));
    if (sid < 0 || (group != kArchived && group != kCurrent))
        return 0;  // the tree keeps the note where it was
    Database db(store::kStoreFileName);
    Query q(db);
    // Archived is stored as stype 1 and current as 0, the same reading Refresh uses.
    const int type = group == kArchived ? 1 : 0;
    // The tree moves the note only when its row changed.
    return q.execute("update snote set stype = ? where sid = ?", {type, sid}) ? 1 : 0;
}

LRESULT CTextNote::OnTreeItemDeleted(WPARAM item, LPARAM)
{
    const int sid = m_tree.DataWord(reinterpret_cast<HTREEITEM>(item));
    if (sid < 0)
        return 0;  // the group items have no rows
    Database db(store::kStoreFileName);
    Query q(db);
    // The note and its lines go together or not at all.
    if (!q.execute("begin immediate"))
        return 0;
    if (q.execute("delete from snote where sid = ?", {sid}) && q.execute("delete from sitem where sid = ?", {sid}) &&
        q.execute("commit"))
        return 1;
    // If any step fails, the transaction is rolled back: both rows stay and 0 is returned.
    q.execute("rollback");
    return 0;
}
