/*
 * Runs the shared-images pane: a list of thumbnails decoded off the window thread, with a preview
 * of the selected picture painted below it. StartLoading bumps a generation and starts Load on the
 * loader thread, which posts the row set and then one Decoded per picture; OnRowsLoaded and
 * OnThumbnail take ownership of each posted pointer and ignore those of an older generation.
 * Selection reads the picture again from the store for the preview, and a double click sends it to
 * the notify window. Import and clear write the store and then reload or empty the list.
 */
#include "sidebars/CTextStream.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/BackgroundThread.h"
#include "sidebars/PictureLoading.h"
#include "sidebars/SideBarMessages.h"
#include "store/Database.h"
#include "store/Query.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// What the loader posts: the rows found, then each decoded thumbnail, both with the load's
// generation; what a replaced load posted is dropped when it arrives.
constexpr UINT kRowsLoaded = WM_USER + 0x7F1;
// Each message carries the generation in wParam and a heap pointer in lParam, freed by its handler
// or by DropPosted.
constexpr UINT kThumbnailReady = WM_USER + 0x7F2;
constexpr COLORREF kFrame = 0xC0C0C0;
constexpr const char* kFilter = "所有图像文件(*.jpg;*.bmp;*.png;*.gif)|*.jpg;*.bmp;*.png;*.gif||";

// Checked before every read, because opening a missing store would create an empty file.
bool StoreExists() { return std::filesystem::exists(store::kStoreFileName); }

// The stored picture `bid`, decoded as `type`; null when it does not decode.
std::unique_ptr<CxImage> DecodeStored(Query& q, DWORD bid, DWORD type)
{
    return sidebar::DecodeStoredPicture(q, "select binfo from yicon where bid = ?", {static_cast<long long>(bid)}, type);
}

} // namespace

// Made on the loader thread and handed over by a posted message.
struct CTextStream::Decoded {
    DWORD bid = 0;
    // The row's index at the time of the load.
    int slot = 0;  // the image list slot of the row
    CRect box;
    std::unique_ptr<CxImage> picture;
};

BEGIN_MESSAGE_MAP(CTextStream, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DROPLIST_NOTIFY_GALLERY, &CTextStream::OnListNotify)
    ON_MESSAGE(kRowsLoaded, &CTextStream::OnRowsLoaded)
    ON_MESSAGE(kThumbnailReady, &CTextStream::OnThumbnail)
END_MESSAGE_MAP()

CTextStream::CTextStream() = default;

CTextStream::~CTextStream()
{
    // Stopped here as well as on destroy, so the thread never outlives the pane.
    m_loader.Stop();
}

BOOL CTextStream::Create(CWnd* parent, const RECT& rect, UINT id)
{
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

CRect CTextStream::ThumbnailBox(int width, int height)
{
    // A size of zero or less gets the whole square.
    if (width <= 0 || height <= 0)
        return CRect(0, 0, kThumb, kThumb);
    if (width >= height) {
        // 300 x 150 gives h = 90 * 150 / 300 = 45 and top 22, so the box is (0,22,90,67). The
        // product is taken in long long against overflow, and a 9000 x 10 picture still gets a
        // height of 1.
        const int h = std::max(1, static_cast<int>(static_cast<long long>(kThumb) * height / width));
        const int top = (kThumb - h) / 2;
        return CRect(0, top, kThumb, top + h);
    }
    // 100 x 400 gives w = 22 and left 34.
    const int w = std::max(1, static_cast<int>(static_cast<long long>(kThumb) * width / height));
    const int left = (kThumb - w) / 2;
    return CRect(left, 0, left + w, kThumb);
}

DWORD CTextStream::TypeOfPath(const CString& path)
{
    const int length = path.GetLength();
    if (length < 4)
        return 0;
    // Characters go through unsigned char so toupper never sees a negative value.
    std::string tail(path.GetString() + length - 4);
    for (char& c : tail)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tail == ".JPG")
        return CxImageFormat::Jpeg;
    if (tail == ".BMP")
        return CxImageFormat::Bmp;
    if (tail == ".PNG")
        return CxImageFormat::Png;
    if (tail == ".GIF")
        return CxImageFormat::Gif;
    return 0;
}

HWND CTextStream::Notify() const
{
    if (m_notify)
        return m_notify;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

// ---- window ------------------------------------------------------------------------------------

int CTextStream::OnCreate(LPCREATESTRUCT)
{
    // The image list starts empty; OnRowsLoaded sizes it to the rows.
    if (!m_images.Create(kThumb, kThumb, ILC_COLOR24, 0, 1))
        return -1;
    if (!m_list.Create(kListStyle, CRect(0, 0, 0, 0), this, kListId))
        return -1;
    m_list.SetImageList(&m_images, LVSIL_NORMAL);
    // Selection and double-click notices come back as WM_DROPLIST_NOTIFY_GALLERY to OnListNotify.
    m_list.SetOwner(GetSafeHwnd(), WM_DROPLIST_NOTIFY_GALLERY);
    // A deleted row takes its id and type along; the preview follows the rows.
    m_list.onDeleted = [this](int index, DWORD_PTR) {
        if (index < 0 || index >= static_cast<int>(m_ids.size()))
            return;
        m_ids.erase(m_ids.begin() + index);
        m_types.erase(m_types.begin() + index);
        // With the preview on row 5, deleting row 2 moves it to row 4; deleting row 5 clears it.
        if (index == m_currentIndex) {
            m_currentIndex = -1;
            m_current.reset();
            Invalidate();
        } else if (index < m_currentIndex) {
            --m_currentIndex;
        }
    };
    if (m_fillOnCreate)
        StartLoading();
    return 0;
}

void CTextStream::OnSize(UINT, int cx, int cy)
{
    if (m_list.GetSafeHwnd())
        m_list.MoveWindow(0, 1, cx, std::max(0, cy - kPreviewHeight - 2 - 1));
    Invalidate();
}

void CTextStream::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The list's frame: the window less its bottom 240 pixels, in a one-pixel grey line.
    CRect frame(client.left, client.top, client.right, std::max(client.top, client.bottom - kPreviewHeight));
    CBrush grey(kFrame);
    dc.FillSolidRect(&frame, RGB(255, 255, 255));
    dc.FrameRect(&frame, &grey);
    CRect preview(client.left, frame.bottom, client.right, client.bottom);
    dc.FillSolidRect(&preview, RGB(255, 255, 255));
    // With nothing selected, or no room, the preview stays white.
    if (!m_current || preview.Width() <= 0 || preview.Height() <= 0)
        return;
    CxImage fitted;
    // The picture is fitted again on each paint; m_current keeps its full size.
    if (m_current->Thumbnail(preview.Width(), preview.Height(), sidebar::WhiteBackground(), &fitted))
        fitted.Draw(dc.GetSafeHdc(), preview.left, preview.top);
}

void CTextStream::OnDestroy()
{
    // The loader stops first, so nothing is posted after the queue has been emptied of its
    // pointers.
    StopLoading();
    DropPosted();
    Default();
}

// ---- loading -----------------------------------------------------------------------------------

void CTextStream::StopLoading()
{
    m_loader.Stop();
}

void CTextStream::DropPosted()
{
    MSG msg;
    // The two ids are consecutive, so the range takes only these messages.
    while (::PeekMessage(&msg, GetSafeHwnd(), kRowsLoaded, kThumbnailReady, PM_REMOVE)) {
        if (msg.message == kRowsLoaded)
            delete reinterpret_cast<std::vector<Row>*>(msg.lParam);
        else
            delete reinterpret_cast<Decoded*>(msg.lParam);
    }
}

void CTextStream::FinishLoading()
{
    // Once the thread has ended, every posted message is dispatched, so the handlers free or use
    // them.
    m_loader.Join();
    MSG msg;
    while (::PeekMessage(&msg, GetSafeHwnd(), kRowsLoaded, kThumbnailReady, PM_REMOVE))
        ::DispatchMessage(&msg);
}

void CTextStream::StartLoading()
{
    // Without a window there is no list to fill.
    if (!GetSafeHwnd())
        return;
    // The old load stops before ForgetItems bumps the generation; whatever it posted is then
    // ignored.
    StopLoading();
    ForgetItems();
    // Before the store is there (its holder opens it after making the panes) there is nothing
    // to load, and opening it here would make an empty file in its place.
    if (!StoreExists())
        return;
    // The generation is captured by value, so the thread's posts carry the one current at start.
    m_loader.Start([this, generation = m_generation] { Load(generation); });
}

void CTextStream::ForgetItems()
{
    ++m_generation;
    m_list.DeleteAllItems();
    // An index of -1 removes every image.
    m_images.Remove(-1);
    m_ids.clear();
    m_types.clear();
}

void CTextStream::Load(int generation)
{
    // Runs on the loader thread; the pane's handle is read once and used only for posting.
    sidebar::LowerCurrentThreadPriority();
    HWND pane = GetSafeHwnd();
    Database db(store::kStoreFileName);
    Query q(db);
    auto rows = std::make_unique<std::vector<Row>>();
    // Only rows with btype above 0 are listed.
    q.get_result("select bid, btype from yicon where btype > 0");
    while (q.next_row())
        rows->push_back({static_cast<DWORD>(q.column_double(0)), static_cast<DWORD>(q.column_double(1))});
    q.release_result();
    // A copy is kept because ownership of the rows passes with the post.
    const std::vector<Row> found = *rows;
    sidebar::PostOwned(pane, kRowsLoaded, generation, std::move(rows));
    // A stop takes effect between pictures, after the current decode.
    for (size_t i = 0; i < found.size() && !m_loader.StopAsked(); ++i) {
        std::unique_ptr<CxImage> picture = DecodeStored(q, found[i].bid, found[i].type);
        if (!picture)
            continue;  // its cell stays empty
        auto decoded = std::make_unique<Decoded>();
        decoded->bid = found[i].bid;
        decoded->slot = static_cast<int>(i);
        decoded->box = ThumbnailBox(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()));
        // Scaled to its box both ways: a small picture grows to the cell like a large one shrinks.
        if (!picture->Resample(decoded->box.Width(), decoded->box.Height()))
            continue;
        decoded->picture = std::move(picture);
        sidebar::PostOwned(pane, kThumbnailReady, generation, std::move(decoded));
    }
}

LRESULT CTextStream::OnRowsLoaded(WPARAM generation, LPARAM payload)
{
    std::unique_ptr<std::vector<Row>> rows(reinterpret_cast<std::vector<Row>*>(payload));
    // A stale or empty payload is freed by the unique_ptr and nothing changes.
    if (static_cast<int>(generation) != m_generation || !rows)
        return 0;
    const int count = static_cast<int>(rows->size());
    // Every row gets an image slot at once; its cell stays empty until its thumbnail arrives.
    m_images.SetImageCount(static_cast<UINT>(count));
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    for (int i = 0; i < count; ++i) {
        const Row& row = (*rows)[static_cast<size_t>(i)];
        CString label;
        // Labels count from 1.
        label.Format("%d", i + 1);
        // The row's id goes with the item, so deleting the row deletes the right picture.
        sidebar::InsertPictureRow(m_list, i, label, static_cast<LPARAM>(row.bid));
        m_ids.push_back(row.bid);
        m_types.push_back(row.type);
    }
    m_list.SendMessage(WM_SETREDRAW, TRUE);
    m_list.Invalidate();
    return 0;
}

void CTextStream::PlaceThumbnail(int slot, const CRect& box, CxImage& picture)
{
    // CLR_NONE is passed as the background colour.
    sidebar::PlaceThumbnailSquare(*this, m_images, slot, kThumb, box, picture, CLR_NONE);
}

LRESULT CTextStream::OnThumbnail(WPARAM generation, LPARAM payload)
{
    std::unique_ptr<Decoded> decoded(reinterpret_cast<Decoded*>(payload));
    if (static_cast<int>(generation) != m_generation || !decoded || !decoded->picture)
        return 0;
    PlaceThumbnail(decoded->slot, decoded->box, *decoded->picture);
    // The row may have moved up when rows before it were deleted meanwhile.
    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(decoded->bid);
    // The row is found by its bid and is not redrawn once it is gone.
    const int index = m_list.FindItem(&find);
    if (index >= 0)
        m_list.RedrawItems(index, index);
    return 0;
}

// ---- selection and double click ----------------------------------------------------------------

std::unique_ptr<CxImage> CTextStream::ReadPicture(int index) const
{
    // An index out of range, or a missing store, gives null.
    if (index < 0 || index >= static_cast<int>(m_ids.size()) || !StoreExists())
        return nullptr;
    Database db(store::kStoreFileName);
    Query q(db);
    return DecodeStored(q, m_ids[static_cast<size_t>(index)], m_types[static_cast<size_t>(index)]);
}

LRESULT CTextStream::OnListNotify(WPARAM code, LPARAM index)
{
    // Other codes are ignored.
    if (code == 0)
        ShowPicture(static_cast<int>(index));
    else if (code == 1)
        InsertPicture(static_cast<int>(index));
    return 0;
}

void CTextStream::ShowPicture(int index)
{
    // Choosing the same row does not decode again; m_currentDecodes counts each decode.
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    m_current.reset();
    // A negative index only clears the preview.
    if (index >= 0) {
        ++m_currentDecodes;
        m_current = ReadPicture(index);
    }
    Invalidate();
}

void CTextStream::InsertPicture(int index)
{
    std::unique_ptr<CxImage> picture = ReadPicture(index);
    HWND target = Notify();
    if (!picture || !target)
        return;
    // The picture stays this pane's: the receiver copies what it keeps during the call.
    ::SendMessage(target, sidebar::WM_BAR_NOTIFY, kBarInsertImage, reinterpret_cast<LPARAM>(picture.get()));
}

// ---- import and clear --------------------------------------------------------------------------

int CTextStream::ImportImages()
{
    const CString filter = Gbk(kFilter);
    // The working directory is left as it was.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       filter.GetString(), this);
    if (dialog.DoModal() != IDOK)
        return 0;
    std::vector<CString> paths;
    for (POSITION pos = dialog.GetStartPosition(); pos;)
        paths.push_back(dialog.GetNextPathName(pos));
    return ImportFiles(paths);
}

int CTextStream::ImportFiles(const std::vector<CString>& paths)
{
    if (paths.empty())
        return 0;
    int stored = 0;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // The ids, the pictures and the counter are stored together or not at all.
        if (!q.execute("begin immediate"))
            return 0;
        int y = q.get_int("select max(yid) from ysid");
        bool ok = q.last_error() == 0;
        for (const CString& path : paths) {
            if (!ok)
                break;
            // The id advances before any skip. With max yid 10 and a.jpg, b.txt, c.png: a gets 11,
            // b uses 12, c gets 13, and yid becomes 13.
            ++y;
            const DWORD type = TypeOfPath(path);
            if (type == 0)
                continue;
            // A file that does not load as a picture of its type is skipped like any other:
            // nothing empty is stored in its place.
            CxImage picture;
            if (!picture.Load(path.GetString(), type))
                continue;
            BYTE* block = nullptr;
            LONG size = 0;
            if (!picture.EncodeToBuffer(block, size, type))
                continue;
            // The picture goes in as a bound blob, and its buffer is freed right after.
            ok = q.execute("insert into yicon ( bid, btype, binfo) values (?, ?, ?)",
                           {y, type, SqlBlob{block, static_cast<int>(size)}});
            CxImage::FreeMemory(block);
            if (ok)
                ++stored;
        }
        // Any failed insert stops the loop and rolls everything back, so 0 is reported.
        ok = ok && q.execute("update ysid set yid = ?", {y}) && q.execute("commit");
        if (!ok) {
            q.execute("rollback");
            stored = 0;
        }
    }
    // The list reloads whether or not the import was stored.
    StartLoading();
    return stored;
}

void CTextStream::ClearImages()
{
    // The same stop, drop and forget order as on destroy, so no stale thumbnail lands in the
    // emptied list.
    StopLoading();
    DropPosted();
    ForgetItems();
    m_current.reset();
    m_currentIndex = -1;
    Invalidate();
    if (!StoreExists())
        return;
    Database db(store::kStoreFileName);
    Query q(db);
    // Every yicon row goes; the ysid counter keeps its value.
    q.execute("delete from yicon");
}
