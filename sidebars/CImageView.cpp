/*
 * Fills the picture page for one node. StartLoading raises a generation counter, clears the strip
 * and starts a worker. The worker reads the node's xfile rows over its own connection, posts the
 * row list, then decodes and posts one thumbnail per row. The UI-thread handlers take ownership of
 * each posted payload and drop it when its generation is no longer current; otherwise they insert
 * strip rows or place each thumbnail at its row's index. Choosing a strip item decodes the full
 * picture on the UI thread for the preview left of the strip, and AddPicture writes chosen files
 * into xfile under fresh ids and reloads.
 */
#include "sidebars/CImageView.h"

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CFileDialog.h"
#include "sidebars/BackgroundThread.h"
#include "sidebars/PictureLoading.h"
#include "store/Database.h"
#include "store/Query.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

// What the loader posts to the view: the rows found, then each decoded thumbnail. Both carry
// the load's generation; what a replaced load posted is dropped when it arrives.
constexpr UINT kRowsLoaded = WM_USER + 0x7E1;
constexpr UINT kThumbnailReady = WM_USER + 0x7E2;
constexpr COLORREF kFrame = 0xC0C0C0;
// Width of the thumbnail strip at the right edge; OnSize places the strip by it and OnPaint keeps
// the preview area clear of it.
constexpr int kStripWidth = 139;
constexpr const char* kFilter =
    "JPEG Files(*.jpg)|*.jpg|BMP File(*.bmp)|*.bmp|PNG File(*.png)|*.png|GIF File(*.gif)|*.gif||";

// The stored bytes of one picture attached to a node, decoded with its type.
std::unique_ptr<CxImage> DecodeXfile(Query& q, std::int64_t sid, std::int64_t node, DWORD xid, DWORD type)
{
    // Binds the three key parts in the order of the placeholders; callers treat a null result as
    // no picture.
    return sidebar::DecodeStoredPicture(q, "select xinfo from xfile where sid = ? and nodeid = ? and xid = ?",
                                        {static_cast<long long>(sid), static_cast<long long>(node), xid}, type);
}

// Accepts only when the whole range is one number: "42" gives 42, while an empty range, "4x" or
// "42 " fail because from_chars finds nothing or stops before the end.
bool ParseNumber(const char* first, const char* last, std::int64_t& value)
{
    if (first == last) return false;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

} // namespace

// One finished thumbnail travelling from the worker to the view: the strip row it belongs to, its
// box inside the 90 x 90 square, and the scaled picture.
struct CImageView::Decoded {
    int index = 0;
    CRect box;
    std::unique_ptr<CxImage> picture;
};

BEGIN_MESSAGE_MAP(CImageView, CStatic)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_DROPLIST_NOTIFY, &CImageView::OnStripNotify)
    ON_MESSAGE(kRowsLoaded, &CImageView::OnRowsLoaded)
    ON_MESSAGE(kThumbnailReady, &CImageView::OnThumbnail)
END_MESSAGE_MAP()

CImageView::CImageView() = default;

// Stops the worker before any member is destroyed, since Load reads m_loader and the window handle
// through this object.
CImageView::~CImageView()
{
    m_loader.Stop();
}

BOOL CImageView::CreateView(CWnd* parent, const RECT& rect, UINT id)
{
    return Create("", WS_VISIBLE | WS_CLIPCHILDREN | SS_NOTIFY, rect, parent, id);
}

// Keeps the aspect ratio and centres the scaled picture in the square. A 180 x 90 picture has
// ratio 0.5, so the box is 45 high with top (90 - 45) / 2 = 22, giving (0, 22, 90, 67); a 60 x 120
// picture gives (22, 0, 67, 90). A non-positive size takes the whole square, and the max with 1
// keeps a very thin picture at least one pixel wide or high.
CRect CImageView::ThumbnailBox(int width, int height)
{
    if (width <= 0 || height <= 0) return CRect(0, 0, kThumb, kThumb);
    const float ratio = static_cast<float>(height) / static_cast<float>(width);
    if (ratio <= 1.0f) {
        const int boxHeight = std::max(1, static_cast<int>(kThumb * ratio));
        const int top = (kThumb - boxHeight) / 2;
        return CRect(0, top, kThumb, top + boxHeight);
    }
    const int boxWidth = std::max(1, static_cast<int>(kThumb / ratio));
    const int left = (kThumb - boxWidth) / 2;
    return CRect(left, 0, left + boxWidth, kThumb);
}

// ---- window ------------------------------------------------------------------------------------

int CImageView::OnCreate(LPCREATESTRUCT)
{
    // Default runs the base window creation; if it fails, creation stops before any child exists.
    if (Default() == -1) return -1;
    // The image list starts empty; OnRowsLoaded sizes it to the row count so that image i belongs
    // to row i.
    m_thumbs.Create(kThumb, kThumb, ILC_COLOR24, 0, 1);
    // Icon view, one selection, shown always, arranged automatically.
    if (!m_strip.Create(LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE | WS_VISIBLE, CRect(0, 0, 0, 0),
                        this, kStripId))
        return -1;
    m_strip.SetImageList(&m_thumbs, LVSIL_NORMAL);
    // Strip notifications come back to this view as WM_DROPLIST_NOTIFY, which the message map
    // routes to OnStripNotify with the item index in lParam.
    m_strip.SetOwner(GetSafeHwnd(), WM_DROPLIST_NOTIFY);
    // A deleted row takes its picture's type along; the preview index follows the rows.
    m_strip.onDeleted = [this](int index, DWORD_PTR xid) {
        m_types.erase(static_cast<DWORD>(xid));
        // With the preview on row 3, deleting row 1 moves it to 2, deleting row 3 clears it, and
        // deleting row 5 leaves it alone.
        if (index == m_previewIndex)
            m_previewIndex = -1;
        else if (index < m_previewIndex)
            --m_previewIndex;
    };
    // A node set through ShowNode before the window existed was kept but not loaded, because
    // StartLoading needs a window handle; it is loaded here.
    StartLoading();
    return 0;
}

void CImageView::OnSize(UINT, int cx, int cy)
{
    // The strip fills the rightmost 139 pixels, one pixel in from the top and bottom; with cx =
    // 500 it spans x 361 to 500. The client is invalidated so the preview is refitted to the new
    // size.
    if (m_strip.GetSafeHwnd()) m_strip.MoveWindow(cx - kStripWidth, 1, kStripWidth, std::max(0, cy - 2));
    Invalidate();
}

void CImageView::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The preview area: the client less the strip's 141 pixels, inside a one-pixel grey frame.
    CRect frame(client.left, client.top, std::max(client.left, client.right - (kStripWidth + 1)), client.bottom);
    CBrush grey(kFrame);
    dc.FrameRect(&frame, &grey);
    // The white area sits one pixel inside the frame: for a 500-wide client the frame spans x 0 to
    // 360 and the area x 1 to 359.
    CRect area(client.left + 1, client.top + 1, std::max(client.left + 1, client.right - (kStripWidth + 2)),
               client.bottom - 1);
    dc.FillSolidRect(&area, RGB(255, 255, 255));
    if (!m_preview || area.Width() <= 0 || area.Height() <= 0) return;
    CxImage fitted;
    // The preview is rescaled to the area on every paint; if Thumbnail fails, the area stays
    // white.
    if (m_preview->Thumbnail(area.Width(), area.Height(), sidebar::WhiteBackground(), &fitted))
        fitted.Draw(dc.GetSafeHdc(), area.left, area.top);
}

void CImageView::OnDestroy()
{
    StopLoading();
    // Whatever the loader posted and was not handled yet is freed here.
    MSG msg;
    // Only this window's messages in the range of the two loader message numbers are drained, so
    // each leftover payload is deleted as its own type.
    while (::PeekMessage(&msg, GetSafeHwnd(), kRowsLoaded, kThumbnailReady, PM_REMOVE)) {
        if (msg.message == kRowsLoaded) delete reinterpret_cast<std::vector<Row>*>(msg.lParam);
        if (msg.message == kThumbnailReady) delete reinterpret_cast<Decoded*>(msg.lParam);
    }
    // The base handling runs only after the loader is stopped and its payloads are freed.
    Default();
}

// ---- loading -----------------------------------------------------------------------------------

bool CImageView::NodeKey(std::int64_t& sid, std::int64_t& node) const
{
    // Map id and node number are plain decimal numbers, or there is no key at all.
    if (m_nodeCode.GetLength() < 2) return false;
    // The map id is parsed whole. The node code's first character is skipped, so "N42" gives node
    // 42, and a one-character code fails the length check above.
    const char* map = m_mapId.GetString();
    const char* code = m_nodeCode.GetString() + 1;
    return ParseNumber(map, map + m_mapId.GetLength(), sid) &&
           ParseNumber(code, code + m_nodeCode.GetLength() - 1, node);
}

void CImageView::ShowNode(const CString& mapId, const CString& nodeCode)
{
    // The running loader is stopped before the key changes, since it was started with the old
    // key's values.
    StopLoading();
    m_mapId = mapId;
    m_nodeCode = nodeCode;
    StartLoading();
}

bool CImageView::StopLoading()
{
    m_loader.Stop();
    return true;
}

void CImageView::FinishLoading()
{
    // Join waits for the worker to end, so everything it posted is already queued; dispatching
    // those messages runs OnRowsLoaded and OnThumbnail before this returns.
    m_loader.Join();
    MSG msg;
    while (::PeekMessage(&msg, GetSafeHwnd(), kRowsLoaded, kThumbnailReady, PM_REMOVE)) ::DispatchMessage(&msg);
}

void CImageView::StartLoading()
{
    // Without a window there is nothing to post to; ShowNode's key is kept and OnCreate starts the
    // load.
    if (!GetSafeHwnd()) return;
    StopLoading();
    // Raised before clearing, so anything an older load left in the queue now carries a stale
    // generation and is freed unhandled.
    ++m_generation;
    m_strip.DeleteAllItems();
    m_thumbs.SetImageCount(0);
    // Types, preview row and thumbnails all belonged to the rows just removed.
    m_types.clear();
    m_previewIndex = -1;
    std::int64_t sid = 0, node = 0;
    // An unparsable key leaves the strip empty and starts no worker.
    if (!NodeKey(sid, node)) return;
    // The generation and key are captured by value, so the worker never reads m_generation or the
    // key strings while the UI thread changes them.
    m_loader.Start([this, generation = m_generation, sid, node] { Load(generation, sid, node); });
}

void CImageView::Load(int generation, std::int64_t sid, std::int64_t node)
{
    // Runs on the worker thread with its own Database and Query, never those of the UI thread.
    sidebar::LowerCurrentThreadPriority();
    HWND view = GetSafeHwnd();
    Database db(store::kStoreFileName);
    Query q(db);
    auto rows = std::make_unique<std::vector<Row>>();
    // Only rows with a positive type are listed; their order here fixes each picture's strip
    // index.
    q.get_result("select xid, xtype from xfile where sid = ? and nodeid = ? and xtype > 0",
                 {static_cast<long long>(sid), static_cast<long long>(node)});
    while (q.next_row())
        rows->push_back({static_cast<DWORD>(q.column_double(0)), static_cast<DWORD>(q.column_double(1))});
    q.release_result();
    // A copy is kept because the posted vector belongs to the message from here on, and the view
    // may free it at any time.
    const std::vector<Row> found = *rows;
    // Posted before any thumbnail; since posted messages are handled in order, the strip already
    // has its rows when the first thumbnail arrives.
    sidebar::PostOwned(view, kRowsLoaded, generation, std::move(rows));
    // A stop request is checked between pictures, so Stop waits at most for the decode in
    // progress.
    for (size_t i = 0; i < found.size() && !m_loader.StopAsked(); ++i) {
        std::unique_ptr<CxImage> picture = DecodeXfile(q, sid, node, found[i].xid, found[i].type);
        if (!picture) continue;  // its slot stays empty
        auto decoded = std::make_unique<Decoded>();
        // Index i is the row's position in the posted list, and so also its strip item and
        // image-list slot.
        decoded->index = static_cast<int>(i);
        decoded->box = ThumbnailBox(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()));
        decoded->picture = std::make_unique<CxImage>();
        // The thumbnail is scaled to the box size only; PlaceThumbnail sets it into the square at
        // the box's offset.
        if (!picture->Thumbnail(decoded->box.Width(), decoded->box.Height(), sidebar::WhiteBackground(), decoded->picture.get())) continue;
        sidebar::PostOwned(view, kThumbnailReady, generation, std::move(decoded));
    }
}

LRESULT CImageView::OnRowsLoaded(WPARAM generation, LPARAM payload)
{
    // Ownership is taken first, so a stale or empty payload is still freed.
    std::unique_ptr<std::vector<Row>> rows(reinterpret_cast<std::vector<Row>*>(payload));
    if (static_cast<int>(generation) != m_generation || !rows) return 0;
    const int count = static_cast<int>(rows->size());
    // Blank slots are reserved up front, so the thumbnail for row i can land in slot i whatever
    // order the thumbnails arrive in.
    m_thumbs.SetImageCount(static_cast<UINT>(count));
    // Redraw is off while the rows go in, and the strip is repainted once at the end.
    m_strip.SendMessage(WM_SETREDRAW, FALSE);
    for (int i = 0; i < count; ++i) {
        CString label;
        // Rows are labelled 1, 2, 3 in load order.
        label.Format("%d", i + 1);
        const Row& row = (*rows)[static_cast<size_t>(i)];
        sidebar::InsertPictureRow(m_strip, i, label, static_cast<LPARAM>(row.xid));
        // Remembers each xid's type for ShowPicture, which needs it to decode the picture.
        m_types[row.xid] = row.type;
    }
    m_strip.SendMessage(WM_SETREDRAW, TRUE);
    m_strip.Invalidate();
    return 0;
}

void CImageView::PlaceThumbnail(int index, const CRect& box, CxImage& picture)
{
    // Draws the thumbnail into image slot index using the square size, the box and the frame
    // colour; only that row is repainted afterwards.
    sidebar::PlaceThumbnailSquare(*this, m_thumbs, index, kThumb, box, picture, kFrame);
    m_strip.RedrawItems(index, index);
}

LRESULT CImageView::OnThumbnail(WPARAM generation, LPARAM payload)
{
    std::unique_ptr<Decoded> decoded(reinterpret_cast<Decoded*>(payload));
    // A thumbnail from a replaced load is freed here without touching the strip.
    if (static_cast<int>(generation) != m_generation || !decoded || !decoded->picture) return 0;
    PlaceThumbnail(decoded->index, decoded->box, *decoded->picture);
    return 0;
}

// ---- preview -----------------------------------------------------------------------------------

LRESULT CImageView::OnStripNotify(WPARAM, LPARAM index) { return ShowPicture(static_cast<int>(index)); }

LRESULT CImageView::ShowPicture(int index)
{
    // Choosing the row already previewed decodes nothing, so PreviewDecodes counts only real
    // decode attempts.
    if (index == m_previewIndex) return 0;
    m_previewIndex = index;
    // The old preview is dropped and the area repainted before the checks, so an invalid index or
    // key leaves the preview empty.
    m_preview.reset();
    Invalidate();
    std::int64_t sid = 0, node = 0;
    if (index < 0 || index >= m_strip.GetItemCount() || !NodeKey(sid, node)) return 0;
    const auto xid = static_cast<DWORD>(m_strip.GetItemData(index));
    const auto type = m_types.find(xid);
    // An xid with no recorded type shows no picture.
    if (type == m_types.end()) return 0;
    Database db(store::kStoreFileName);
    Query q(db);
    ++m_previewDecodes;
    // Decoded synchronously on the UI thread over a fresh connection.
    m_preview = DecodeXfile(q, sid, node, xid, type->second);
    return m_preview ? 1 : 0;
}

// ---- adding pictures ---------------------------------------------------------------------------

int CImageView::AddPicture()
{
    std::int64_t sid = 0, node = 0;
    // The node key is checked before the dialog opens, so nothing is offered for a node without a
    // valid key.
    if (m_nodeCode.IsEmpty() || !NodeKey(sid, node)) return 0;
    CFileDialog dialog(TRUE, nullptr, nullptr, 0x20C, kFilter, this);
    if (dialog.DoModal() != IDOK) return 0;
    // Slot 0 is padding so that the dialog's one-based filter index picks the type directly: 1
    // JPEG, 2 BMP, 3 PNG, 4 GIF.
    static constexpr DWORD kTypeByFilter[] = {0, CxImageFormat::Jpeg, CxImageFormat::Bmp, CxImageFormat::Png,
                                              CxImageFormat::Gif};
    const DWORD filter = dialog.m_ofn.nFilterIndex;
    if (filter < 1 || filter > 4) return 0;
    const DWORD type = kTypeByFilter[filter];

    Database db(store::kStoreFileName);
    Query q(db);
    // An immediate transaction takes the write lock before the id counter is read, so the ids
    // handed out and the counter update commit together.
    if (!q.execute("begin immediate")) return 0;
    // New ids continue from the counter in xsid: with a counter of 17 and three pictures stored,
    // they get 18, 19 and 20, and the counter becomes 20.
    int xid = static_cast<int>(q.get_double("select max(xid) from xsid"));
    int stored = 0;
    bool ok = q.last_error() == 0;
    for (POSITION pos = dialog.GetStartPosition(); ok && pos;) {
        const CString path = dialog.GetNextPathName(pos);
        // A file that does not load as a picture of the chosen type is not attached.
        CxImage picture;
        if (!picture.Load(path, type)) continue;
        BYTE* block = nullptr;
        LONG size = 0;
        // A file that loads but cannot be encoded is skipped as well, and neither kind of skip
        // uses up an id.
        if (!picture.EncodeToBuffer(block, size, type)) continue;
        ++xid;
        // The full path goes into xdes, which the bar's picture export later reduces to a file
        // name.
        ok = q.execute("insert into xfile( sid, nodeid, xid, xpage, xtype, xdes, xinfo) values (?, ?, ?, 3, ?, ?, ?)",
                       {static_cast<long long>(sid), static_cast<long long>(node), xid, type, path,
                        SqlBlob{block, static_cast<int>(size)}});
        // The encoded buffer is freed whether or not the insert worked.
        CxImage::FreeMemory(block);
        if (ok) ++stored;
    }
    // The counter is written only when something was stored. A failed insert, counter update or
    // commit rolls everything back and reports 0.
    ok = ok && (stored == 0 || q.execute("update xsid set xid = ?", {xid})) && q.execute("commit");
    if (!ok) {
        q.execute("rollback");
        return 0;
    }
    // Reloading rebuilds the strip from the store, which also clears the preview.
    if (stored > 0) StartLoading();
    return stored;
}
