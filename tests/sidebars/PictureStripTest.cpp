// The picture page: thumbnails loaded by the worker (posted to the view), their boxes, the
// preview and its cache, pictures added from files, rows deleted from the strip, and loads
// replaced by a new node. Pictures live in a real store in a temporary folder.
#include "SidebarsTestSupport.h"

#include "imaging/CxImage.h"
#include "platform/shell/FileDialogs.h"
#include "sidebars/CImageView.h"
#include "sidebars/CMyFileDropListCtrl2.h"
#include "sidebars/CMyFileDropListCtrl3.h"

#include <fstream>

using namespace sidebarstest;

namespace {

// Each test builds a store, a host window and a CImageView on it; pictures are written straight
// into xfile.
class PictureStrip : public SidebarsTest {
protected:
    void SetUp() override
    {
        SidebarsTest::SetUp();
        OpenPane(200, 200);  // makes the store
        pane.DestroyWindow();
        shell::ClearFileDialogScript();
    }
    // The view is destroyed before its host, and the modal enter hook is reset so it cannot leak
    // into other tests.
    void TearDown() override
    {
        if (view.GetSafeHwnd()) view.DestroyWindow();
        if (host.GetSafeHwnd()) host.DestroyWindow();
        shell::ClearFileDialogScript();
        modal::SetEnterHook(nullptr);
        SidebarsTest::TearDown();
    }
    void MakeView()
    {
        // The host is painted with the button face brush, and the view fills it as a child with id
        // 145.
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "bar",
                                  WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 320), nullptr, 0));
        ASSERT_TRUE(view.CreateView(&host, CRect(0, 0, 480, 320), 145));
        backend.RunUntilIdle();
    }
    // The map sid, node id and xid are chosen by the test; xdes is fixed to 'x', and the page
    // defaults to 3.
    static void Store(int xid, int sid, int node, int type, const std::vector<BYTE>& bytes, int page = 3)
    {
        ASSERT_TRUE(Sql("insert into xfile(sid, nodeid, xid, xpage, xtype, xdes, xinfo) values (?, ?, ?, ?, ?, 'x', ?)",
                        {sid, node, xid, page, type, SqlBlob{bytes.data(), static_cast<int>(bytes.size())}}));
    }
    // Sets the map and node keys and waits for the load and its posted thumbnails.
    void Show(const char* map, const char* node)
    {
        view.ShowNode(CString(map), CString(node));
        view.FinishLoading();
        backend.RunUntilIdle();
    }
    // The xid stored as item data in each strip row, in row order.
    std::vector<int> StripIds()
    {
        std::vector<int> ids;
        for (int i = 0; i < view.Strip().GetItemCount(); ++i) ids.push_back(static_cast<int>(view.Strip().GetItemData(i)));
        return ids;
    }
    // A pixel of thumbnail `index` as the image list holds it.
    COLORREF ThumbPixel(int index, int x, int y)
    {
        // Draws the thumbnail into a 90 x 90 memory bitmap filled with RGB(1, 2, 3), so any pixel
        // the image leaves undrawn shows that colour. The old bitmap is selected back before
        // `bitmap` is destroyed.
        CClientDC screen(&view);
        CDC memory;
        memory.CreateCompatibleDC(&screen);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&screen, 90, 90);
        CBitmap* old = memory.SelectObject(&bitmap);
        memory.FillSolidRect(0, 0, 90, 90, RGB(1, 2, 3));
        view.Thumbnails().Draw(&memory, index, CPoint(0, 0), ILD_NORMAL);
        const COLORREF pixel = memory.GetPixel(x, y);
        memory.SelectObject(old);
        return pixel;
    }

    CWnd host;
    CImageView view;
};

TEST_F(PictureStrip, ThumbnailBoxesKeepTheAspect)
{
    struct Case {
        int width, height;
        CRect box;
    };
    // 4000 x 3000 scales to 90 x 67, with top (90 - 67) / 2 = 11 and bottom 78; 1 x 900 still gets
    // a one-pixel-wide box from 44 to 45.
    const Case cases[] = {
        {180, 90, CRect(0, 22, 90, 67)},  {90, 180, CRect(22, 0, 67, 90)}, {300, 300, CRect(0, 0, 90, 90)},
        {4000, 3000, CRect(0, 11, 90, 78)}, {1, 900, CRect(44, 0, 45, 90)}, {900, 1, CRect(0, 44, 90, 45)},
    };
    for (const Case& c : cases) EXPECT_EQ(CImageView::ThumbnailBox(c.width, c.height), c.box) << c.width << "x" << c.height;
}

TEST_F(PictureStrip, TheWorkerFillsTheStripAndEmptyOrBadNodesShowNothing)
{
    // Node 12 of map 7 has xids 1 to 4, with 3 undecodable and 4 of type 0; xid 5 belongs to node
    // 13.
    Store(1, 7, 12, CxImageFormat::Png, SolidPicture(180, 90, RGB(200, 0, 0)));
    Store(2, 7, 12, CxImageFormat::Png, SolidPicture(90, 180, RGB(0, 0, 200)));
    Store(3, 7, 12, CxImageFormat::Jpeg, {1, 2, 3, 4});       // does not decode
    Store(4, 7, 12, 0, SolidPicture(10, 10, RGB(0, 200, 0)));      // type 0: not listed
    Store(5, 7, 13, CxImageFormat::Png, SolidPicture(10, 10, 0));  // another node
    MakeView();
    // Before any node is shown the strip is empty.
    EXPECT_EQ(view.Strip().GetItemCount(), 0);

    // Map key "7" and node key "N12" select sid 7 and nodeid 12, giving xids 1 to 3.
    Show("7", "N12");
    EXPECT_EQ(StripIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view.Thumbnails().GetImageCount(), 3);
    // The item text is the 1-based row position.
    EXPECT_EQ(view.Strip().GetItemText(2, 0).GetString(), std::string("3"));
    // The wide picture fills a 90 x 45 box at y = 22 inside a grey frame on white.
    EXPECT_EQ(ThumbPixel(0, 0, 0), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(ThumbPixel(0, 45, 10), RGB(255, 255, 255));
    EXPECT_EQ(ThumbPixel(0, 45, 45), RGB(200, 0, 0));
    EXPECT_EQ(ThumbPixel(1, 10, 45), RGB(255, 255, 255));
    EXPECT_EQ(ThumbPixel(1, 45, 45), RGB(0, 0, 200));
    // Paints the host before it is saved.
    UpdateWindow(host.GetSafeHwnd());
    ASSERT_TRUE(headless::SaveWindowPng(host.GetSafeHwnd(), OutFile("picture-strip-loaded.png")));

    // An unknown node, extra text after the node number or after the map number, "N" with no
    // number, and an empty map each show nothing.
    for (const auto& [map, node] : std::vector<std::pair<const char*, const char*>>{
             {"7", "N99"}, {"7", "N12 or 1=1"}, {"7; drop table xfile", "N12"}, {"7", "N"}, {"", "N12"}}) {
        Show(map, node);
        EXPECT_EQ(view.Strip().GetItemCount(), 0) << map << " " << node;
    }
    // All five stored rows are still there after those keys.
    EXPECT_EQ(Int("select count(*) from xfile"), 5);
}

TEST_F(PictureStrip, ThePreviewIsDecodedOnceAndFollowsDeletedRows)
{
    Store(1, 7, 12, CxImageFormat::Png, SolidPicture(160, 120, RGB(200, 0, 0)));
    Store(2, 7, 12, CxImageFormat::Png, SolidPicture(120, 160, RGB(0, 150, 0)));
    Store(3, 7, 12, CxImageFormat::Png, SolidPicture(100, 100, RGB(0, 0, 200)));
    MakeView();
    Show("7", "N12");
    // ShowPicture returns 1 when it decodes a new picture and 0 when that index is already shown.
    ASSERT_EQ(view.ShowPicture(1), 1);
    EXPECT_EQ(view.PreviewDecodes(), 1);
    EXPECT_EQ(view.ShowPicture(1), 0);
    EXPECT_EQ(view.PreviewDecodes(), 1);
    ASSERT_NE(view.Preview(), nullptr);
    // Index 1 is the 120 x 160 picture.
    EXPECT_EQ(view.Preview()->GetWidth(), 120u);
    // Choosing a thumbnail in the strip shows it.
    view.Strip().SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    backend.RunUntilIdle();
    EXPECT_EQ(view.PreviewIndex(), 2);
    UpdateWindow(host.GetSafeHwnd());
    ASSERT_TRUE(headless::SaveWindowPng(host.GetSafeHwnd(), OutFile("picture-strip-preview.png")));
    HDC dc = ::GetDC(view.GetSafeHwnd());
    // (150, 150) lies inside the blue preview, and (0, 100) is on the grey frame.
    EXPECT_EQ(::GetPixel(dc, 150, 150), RGB(0, 0, 200));
    EXPECT_EQ(::GetPixel(dc, 0, 100), RGB(0xC0, 0xC0, 0xC0));
    ::ReleaseDC(view.GetSafeHwnd(), dc);

    // Deleting the first row (the strip deletes only the first selected one) keeps the rows
    // and their pictures in step: index 1 is now the blue picture.
    view.Strip().SetItemState(2, 0, LVIS_SELECTED);
    view.Strip().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    view.Strip().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(view.Strip().DeleteSelected(), 1);
    backend.RunUntilIdle();
    EXPECT_EQ(StripIds(), (std::vector<int>{2, 3}));
    EXPECT_EQ(Int("select count(*) from xfile where xid = 1"), 0);
    EXPECT_EQ(Int("select count(*) from xfile"), 2);
    // Index 1 is now xid 3, the 100-wide picture.
    view.ShowPicture(1);
    ASSERT_NE(view.Preview(), nullptr);
    EXPECT_EQ(view.Preview()->GetWidth(), 100u);
    // An index past the rows returns 0 and clears the preview.
    EXPECT_EQ(view.ShowPicture(5), 0);
    EXPECT_EQ(view.Preview(), nullptr);
}

TEST_F(PictureStrip, PicturesAddedFromFilesTakeConsecutiveIds)
{
    MakeView();
    Show("7", "N12");
    // The xsid counter is read before the import, so the new ids can be checked against it.
    const int before = static_cast<int>(Int("select max(xid) from xsid"));
    const auto write = [&](const char* name, const std::vector<BYTE>& bytes) {
        const std::filesystem::path path = std::filesystem::current_path() / name;  // the test's folder
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    };
    // A quote and a non-ASCII name check that paths are stored intact in xdes.
    const std::string first = write("o'clock.png", SolidPicture(40, 20, RGB(10, 20, 30)));
    const std::string broken = write("broken.png", {'n', 'o'});
    const std::string second = write("图片.png", SolidPicture(20, 40, RGB(30, 20, 10)));
    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = {first, broken, second};
    answer.filterIndex = 3;  // PNG
    shell::ScriptFileDialog(answer);
    // The broken file is skipped, so two of the three paths are stored.
    EXPECT_EQ(view.AddPicture(), 2);
    // Both pictures go to page 3 with type 4 under the shown node (sid 7, nodeid 12).
    EXPECT_EQ(Int("select count(*) from xfile where xpage = 3 and xtype = 4 and sid = 7 and nodeid = 12"), 2);
    // Unlike the gallery import, the skipped file takes no id here: the two pictures get before +
    // 1 and before + 2, and the counter ends at before + 2.
    EXPECT_EQ(Int("select min(xid) from xfile"), before + 1);
    EXPECT_EQ(Int("select max(xid) from xfile"), before + 2);
    EXPECT_EQ(Int("select xid from xsid"), before + 2);
    EXPECT_EQ(Text("select xdes from xfile where xid = ?", {before + 1}), first);
    // The non-ASCII path is compared through G().
    EXPECT_EQ(Text("select xdes from xfile where xid = ?", {before + 2}), G(second.c_str()));
    // This dialog offers four filters.
    EXPECT_EQ(shell::FileDialogRequests().back().filters.size(), 4u);
    view.FinishLoading();
    backend.RunUntilIdle();
    EXPECT_EQ(StripIds(), (std::vector<int>{before + 1, before + 2}));

    // Cancel, or a node without a key, stores nothing.
    EXPECT_EQ(view.AddPicture(), 0);
    // With an empty node key nothing is stored, even though a dialog answer is scripted again.
    view.ShowNode(CString("7"), CString(""));
    shell::ScriptFileDialog(answer);
    EXPECT_EQ(view.AddPicture(), 0);
    EXPECT_EQ(Int("select count(*) from xfile"), 2);
}

TEST_F(PictureStrip, ANewNodeReplacesARunningLoad)
{
    // Twelve large pictures under node 12 keep its load busy; node 14 has a single picture.
    for (int i = 0; i < 12; ++i) Store(100 + i, 7, 12, CxImageFormat::Png, SolidPicture(400, 300, RGB(i * 20, 0, 0)));
    Store(200, 7, 14, CxImageFormat::Png, SolidPicture(30, 30, RGB(0, 0, 0)));
    MakeView();
    view.ShowNode(CString("7"), CString("N12"));
    view.ShowNode(CString("7"), CString("N14"));  // stops the first load before it is shown
    view.FinishLoading();
    backend.RunUntilIdle();
    // Only node 14's picture and its one thumbnail remain.
    EXPECT_EQ(StripIds(), (std::vector<int>{200}));
    EXPECT_EQ(view.Thumbnails().GetImageCount(), 1);
    // Destroying the view while a load runs frees what it posted.
    view.ShowNode(CString("7"), CString("N12"));
    view.DestroyWindow();
    backend.RunUntilIdle();
}

// Each drop-list notification the owner heard, with its wParam.
std::vector<std::pair<UINT, WPARAM>> g_notes;

// Installed as the owner window's procedure; it records the two drop-list notifications and passes
// every other message to DefWindowProc.
LRESULT NoteProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DROPLIST_NOTIFY || message == WM_DROPLIST_NOTIFY_GALLERY) {
        g_notes.emplace_back(message, wParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(PictureStrip, EachDropListDeletesItsOwnRowsFromItsOwnTable)
{
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "bar", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
    // The owner is a separate window whose procedure is replaced, so its notifications can be
    // recorded.
    HWND owner = Parent(20, 20);
    SetWindowLongPtr(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoteProc));
    // Ids 1 to 3 go into all three tables, so each list's delete can be checked against its own
    // table.
    for (int id : {1, 2, 3}) {
        ASSERT_TRUE(Sql("insert into xfile(sid, nodeid, xid, xpage, xtype) values (7, 12, ?, 3, 4)", {id}));
        ASSERT_TRUE(Sql("insert into xfile2(sid, nodeid, xid, xname) values (7, 12, ?, 'f')", {id}));
        ASSERT_TRUE(Sql("insert into yicon(bid, btype) values (?, 4)", {id}));
    }
    CMyFileDropListCtrl strip;
    CMyFileDropListCtrl2 files;
    CMyFileDropListCtrl3 gallery;
    struct Case {
        const char* name;
        CMyFileDropListCtrl* list;
        const char* table;
        std::vector<int> left;  // item data of the rows left
        int rowsLeft;           // rows left in the table
        UINT message;           // 0: the owner hears nothing
    };
    // The strip and the gallery delete only the first selected row, leaving {2, 3}; the file page
    // deletes every selected row, leaving {2}.
    const Case cases[] = {
        {"picture strip: the first selected row", &strip, "select count(*) from xfile", {2, 3}, 2, WM_DROPLIST_NOTIFY},
        {"file page: every selected row", &files, "select count(*) from xfile2", {2}, 1, 0},
        {"shared images: the first selected row", &gallery, "select count(*) from yicon", {2, 3}, 2,
         WM_DROPLIST_NOTIFY_GALLERY},
    };
    int id = 900;
    for (const Case& c : cases) {
        g_notes.clear();
        // ++id gives each list its own control id, 901 to 903.
        ASSERT_TRUE(c.list->Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 300), &host, static_cast<UINT>(++id)));
        // The file page case registers WM_DROPLIST_NOTIFY and expects the owner to hear nothing.
        c.list->SetOwner(owner, c.message ? c.message : WM_DROPLIST_NOTIFY);
        for (int i = 0; i < 3; ++i) {
            c.list->InsertItem(i, std::to_string(i + 1).c_str());
            c.list->SetItemData(i, static_cast<DWORD_PTR>(i + 1));
        }
        // Selecting rows 0 and 2 makes the strip and the gallery notify their owner with wParam 0.
        c.list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        c.list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        backend.RunUntilIdle();
        EXPECT_EQ(g_notes.empty(), c.message == 0) << c.name;
        if (c.message && !g_notes.empty()) {
            EXPECT_EQ(g_notes.back().first, c.message) << c.name;
            EXPECT_EQ(g_notes.back().second, 0u) << c.name;
        }
        // Deletes the selected rows from both the list and its table.
        c.list->DeleteSelected();
        std::vector<int> left;
        for (int i = 0; i < c.list->GetItemCount(); ++i) left.push_back(static_cast<int>(c.list->GetItemData(i)));
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(Int(c.table), c.rowsLeft) << c.name;
        // Each list is destroyed before the next case creates its own on the same host.
        c.list->DestroyWindow();
    }
    DestroyWindow(owner);
}

} // namespace
