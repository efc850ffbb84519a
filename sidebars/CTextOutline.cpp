/*
 * Builds the outline pane: a splitter holding two trees, the upper one filled from the sinfo rows
 * as a hierarchy by parent id, the lower one from the chosen map's tab-indented stag text.
 * OnCreate makes the windows and image lists and loads the library unless that is deferred, and
 * OnShowWindow runs a deferred load. The library tree's WM_TREE_SELECTED reaches OnTreeSelected,
 * which either reloads both trees or shows the outline of the chosen map. Every read opens its own
 * store connection and closes it when done.
 */
#include "sidebars/CTextOutline.h"

#include "platform/gdi/CBitmap.h"
#include "sidebars/PaneArt.h"
#include "store/Database.h"
#include "store/Query.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

BEGIN_MESSAGE_MAP(CTextOutline, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_TREE_SELECTED, &CTextOutline::OnTreeSelected)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kTreeStyle = 0x50000027;  // child, visible, buttons, lines, lines at root, selection kept

// A tree's pictures: the bitmap's 16-pixel cells, white showing through.
void LoadImages(CImageList& images, UINT bitmap)
{
    CBitmap strip;
    strip.LoadBitmap(bitmap);
    // Cells are 16 x 16 and the list starts with room for 2 and grows by 1; every white pixel of
    // the strip becomes transparent.
    images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    images.Add(&strip, RGB(255, 255, 255));
}

} // namespace

BOOL CTextOutline::Create(CWnd* parent, const RECT& rect, UINT id)
{
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CTextOutline::OnCreate(LPCREATESTRUCT)
{
    CRect client;
    GetClientRect(&client);
    // The splitter takes the whole client area; the trees start at zero size because the splitter
    // places them.
    if (!m_splitter.Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, kSplitterId))
        return -1;
    if (!m_library.Create(kTreeStyle, CRect(0, 0, 0, 0), &m_splitter, kLibraryTreeId))
        return -1;
    if (!m_outline.Create(kTreeStyle, CRect(0, 0, 0, 0), &m_splitter, kOutlineTreeId))
        return -1;
    // Two rows and one column: the library tree in row 0 and the outline tree in row 1.
    m_splitter.AddRow();
    m_splitter.AddRow();
    m_splitter.AddColumn();
    m_splitter.SetWindow(0, 0, m_library.GetSafeHwnd());
    m_splitter.SetWindow(1, 0, m_outline.GetSafeHwnd());
    m_splitter.SetResizeMode(2);
    m_splitter.SetRowPercents({50, 50});
    m_splitter.Update();
    // The pane bitmaps are registered before LoadImages reads them.
    paneart::RegisterAll();
    LoadImages(m_libraryImages, paneart::kLibraryTreeBitmap);
    LoadImages(m_outlineImages, paneart::kNoteTreeBitmap);
    m_library.SetImageList(&m_libraryImages, TVSIL_NORMAL);
    m_outline.SetImageList(&m_outlineImages, TVSIL_NORMAL);
    // The library tree reports its selection and its "刷新 ..." entry to the pane; it opens
    // nothing. The outline tree reports to no one.
    m_library.SetOwnerWindow(GetSafeHwnd());
    if (m_fillOnCreate)
        LoadTree();
    return 0;
}

void CTextOutline::OnSize(UINT, int cx, int cy)
{
    // The splitter is moved only while its window exists.
    if (m_splitter.GetSafeHwnd()) {
        m_splitter.MoveWindow(0, 0, cx, cy);
        m_splitter.Update();
    }
}

void CTextOutline::OnShowWindow(BOOL show, UINT status)
{
    CWnd::OnShowWindow(show, status);
    // A load that was deferred until the pane shows runs now.
    if (show)
        FillNow();
}

void CTextOutline::LoadTree()
{
    // Dropping the deferred fill first means a later showing or FillNow does not load the tree a
    // second time.
    m_fill.Drop();
    struct Row {
        int sid;
        int spid;
        CString name;
        int kind;
    };
    std::vector<Row> rows;
    // Before the store is there (its holder opens it after making the panes) there is nothing to
    // show, and opening it here would make an empty file in its place.
    if (!std::filesystem::exists(store::kStoreFileName))
        return;
    {
        // The connection lives only in this block, so it is closed before the tree is touched.
        Database db(store::kStoreFileName);
        Query q(db);
        // Sorted by parent id and then id, so the first row, the one treated as root, has the
        // smallest spid.
        q.get_result("select sid,spid,sname,stree from sinfo order by spid, sid");
        while (q.next_row()) {
            const char* name = q.column_text(2);
            rows.push_back({q.column_int(0), q.column_int(1), CString(name ? name : ""), q.column_int(3)});
        }
        q.release_result();
    }
    // A load that runs before the window exists reads the store but builds nothing.
    if (!m_library.GetSafeHwnd())
        return;
    m_library.DeleteAllItems();
    if (rows.empty())
        return;
    // The first row is the root; every other row goes under its parent once that is in the
    // tree, whatever the order of the ids. Rows whose parent never appears are left out.
    std::map<int, HTREEITEM> items;
    const auto insert = [&](const Row& row, HTREEITEM parent) {
        // Rows with stree 9 get image 1; all others get image 0.
        const int image = row.kind == 9 ? 1 : 0;
        HTREEITEM item = m_library.InsertWithData(row.name.GetString(), row.sid, image, parent, TVI_LAST);
        if (item)
            items[row.sid] = item;
        // Each parent is expanded as soon as it has a child, so the whole tree shows open.
        if (parent != TVI_ROOT)
            m_library.Expand(parent, TVE_EXPAND);
    };
    insert(rows.front(), TVI_ROOT);
    std::vector<bool> done(rows.size(), false);
    done[0] = true;
    // Passes repeat until one inserts nothing. Rows (1,0), (3,1), (4,2), (2,3) as (sid, spid):
    // pass 1 puts 3 under 1, skips 4 and puts 2 under 3; pass 2 puts 4 under 2; pass 3 stops.
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = 1; i < rows.size(); ++i) {
            if (done[i])
                continue;
            auto parent = items.find(rows[i].spid);
            // A row naming itself as parent is never placed.
            if (parent == items.end() || rows[i].sid == rows[i].spid)
                continue;
            insert(rows[i], parent->second);
            done[i] = true;
            progress = true;
        }
    }
}

std::vector<CTextOutline::Line> CTextOutline::ParseOutline(const CString& text)
{
    std::vector<Line> lines;
    const std::string whole = text.str();
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = whole.find('\n', start);
        // Splitting on '\n' leaves an empty last piece for a text that ends in a break: "a\nb\n"
        // gives "a", "b", "".
        pieces.push_back(whole.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Every piece but the last (what follows the final line break).
    int base = -1;
    int previous = -1;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        int level = 0;
        std::string line;
        bool leading = true;
        for (char c : pieces[i]) {
            if (c == '\r')
                continue;
            // Only leading tabs count as levels; a tab after the text is kept in the line.
            if (leading && c == '\t') {
                ++level;
                continue;
            }
            leading = false;
            line.push_back(c);
        }
        if (base < 0)
            base = level;
        const int relative = std::max(0, level - base);
        // With first-line tabs 1, 2, 4 the relative levels are 0, 1, 3; 3 is more than 1 + 1, so
        // only two lines are kept.
        if (relative > previous + 1 || relative >= kMaxDepth)
            break;
        lines.push_back({relative, CString(line.c_str())});
        previous = relative;
    }
    return lines;
}

void CTextOutline::ShowOutline(int sid)
{
    if (!m_outline.GetSafeHwnd())
        return;
    m_outline.DeleteAllItems();
    Database db(store::kStoreFileName);
    Query q(db);
    // The whole plain text, by its length.
    CString text;
    if (q.get_result("select stag from sinfo where sid = ?", {sid}) && q.next_row())
        text = CString(q.column_view(0));
    q.release_result();
    if (text.IsEmpty())
        return;
    // The added break keeps the last real line from being the trailing piece that ParseOutline
    // drops.
    text += "\r\n";
    // parents[k] is the item that lines of level k go under; parents[0] is the root.
    std::vector<HTREEITEM> parents{TVI_ROOT};
    for (const Line& line : ParseOutline(text)) {
        const size_t slot = static_cast<size_t>(line.level);
        // Resizing drops the parents of deeper levels. Levels 0, 1, 1, 0 give [root,A],
        // [root,A,B], [root,A,C] and then D under root.
        parents.resize(slot + 1);
        HTREEITEM item = m_outline.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, line.text, 2, 2, 0, 0, 0,
                                              parents[slot], TVI_LAST);
        if (!item)
            break;
        parents.push_back(item);
    }
    // Only the first top-level item is expanded.
    if (HTREEITEM root = m_outline.GetRootItem())
        m_outline.Expand(root, TVE_EXPAND);
}

LRESULT CTextOutline::OnTreeSelected(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 1) {
        // LoadTree empties only the library tree, so the outline tree is cleared here.
        m_library.DeleteAllItems();
        m_outline.DeleteAllItems();
        LoadTree();
    } else if (wParam == 0 && lParam >= 0) {
        ShowOutline(static_cast<int>(lParam));
    }
    return 0;
}
