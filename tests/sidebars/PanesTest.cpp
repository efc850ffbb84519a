// The left bar's shared-images, template, saved-search and sticky-note panes over a real store
// in a private folder: pictures imported with their ids and types, thumbnails loaded by the
// worker, the preview and its cache, pictures handed to the main window, rows deleted and
// cleared; the template and saved-search lists and their requests; the note tree, its lines,
// archiving by dragging and deleting. Screenshots of the gallery and the notes panes.
#include "SidebarsTestSupport.h"

#include "imaging/CxImage.h"
#include "platform/controls/CommCtrl.h"
#include "platform/mfc/CWinApp.h"
#include "platform/shell/FileDialogs.h"
#include "sidebars/CMyBarLeft.h"
#include "sidebars/CTextNode.h"
#include "sidebars/CTextNote.h"
#include "sidebars/CTextPool.h"
#include "sidebars/CTextStream.h"
#include "sidebars/SideBarMessages.h"

#include <fstream>
#include <memory>

using namespace sidebarstest;

namespace {

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stands in for the main window: records the requests and pictures the panes send.
class FrameStandIn : public CWnd {
public:
    // One message the frame received, with its two parameters; the defaulted equality lets a test
    // compare the whole recorded vector against an expected list.
    struct Request {
        UINT message;
        WPARAM code;
        LPARAM value;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    std::vector<CSize> pictures;  // the size of each picture handed over with WM_BAR_NOTIFY 7

    // Creates a visible 280 x 560 popup with no parent; every pane in these tests is created as
    // its child and is pointed at it with SetNotifyWindow or SetFrameWindow.
    BOOL Make()
    {
        return CreateEx(0, CWnd::RegisterDefaultClass(), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 280, 560), nullptr,
                        0);
    }

protected:
    // Handles only the message kinds the panes send here and returns 1 for them; everything else
    // goes on to CWnd's default handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == sidebar::WM_BAR_NOTIFY && wParam == 7) {
            // lParam is read as a CxImage only for notify code 7, and only its width and height
            // are copied, so nothing holds on to the pointer after this call returns.
            const auto* picture = reinterpret_cast<const CxImage*>(lParam);
            pictures.emplace_back(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()));
            return 1;
        }
        // Both request kinds are recorded with their raw wParam and lParam, so expectations are
        // written as {message, code, value}, for example {WM_FRAME_REQUEST, 7, 12}.
        if (message == WM_FRAME_REQUEST || message == WM_OPEN_ITEM) {
            requests.push_back({message, wParam, lParam});
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Prints a Request in gtest failure messages: the message in hex and the two values in decimal;
// std::dec is restored so later output on the stream is not hex.
std::ostream& operator<<(std::ostream& out, const FrameStandIn::Request& r)
{
    return out << "{0x" << std::hex << r.message << std::dec << ", " << r.code << ", " << r.value << "}";
}

} // namespace

class PanesTest : public SidebarsTest {
protected:
    // OpenPane is called only because it creates the store; its pane is then destroyed. Clearing
    // the file dialog script keeps answers from leaking between tests, and the frame must exist
    // before any pane is created as its child.
    void SetUp() override
    {
        SidebarsTest::SetUp();
        OpenPane(200, 200);  // makes the store
        pane.DestroyWindow();
        shell::ClearFileDialogScript();
        ASSERT_TRUE(frame.Make());
    }
    void TearDown() override
    {
        // Destroys only the panes the test actually created (those with a window), then the frame,
        // which is their parent. RunUntilIdle drains posted work before the base class tears the
        // store down.
        for (CWnd* w : std::initializer_list<CWnd*>{&gallery, &templates, &queries, &notes})
            if (w->GetSafeHwnd())
                w->DestroyWindow();
        if (frame.GetSafeHwnd())
            frame.DestroyWindow();
        shell::ClearFileDialogScript();
        backend.RunUntilIdle();
        SidebarsTest::TearDown();
    }
    // FinishLoading followed by RunUntilIdle waits for the worker's load and the thumbnails it
    // posted, so Ids(), the list rows and the image list are complete when this returns.
    void MakeGallery()
    {
        gallery.SetNotifyWindow(frame.GetSafeHwnd());
        ASSERT_TRUE(gallery.Create(&frame, CRect(0, 0, 280, 560), 7840));
        gallery.FinishLoading();
        backend.RunUntilIdle();
    }
    // Writes a row straight into yicon, so the test picks the id and the type; a row with type 0
    // is stored but the gallery does not list it.
    static void StoreImage(int bid, int type, const std::vector<BYTE>& bytes)
    {
        ASSERT_TRUE(Sql("insert into yicon(bid, btype, binfo) values (?, ?, ?)",
                        {bid, type, SqlBlob{bytes.data(), static_cast<int>(bytes.size())}}));
    }
    // gallery.Ids() holds DWORDs; they are copied into ints so they compare against plain int
    // vectors.
    std::vector<int> Ids() const
    {
        return std::vector<int>(gallery.Ids().begin(), gallery.Ids().end());
    }
    // Reads each row's item data; comparing it with Ids() shows that the list rows and the id
    // vector stay in step.
    std::vector<int> ListData()
    {
        std::vector<int> ids;
        for (int i = 0; i < gallery.List().GetItemCount(); ++i)
            ids.push_back(static_cast<int>(gallery.List().GetItemData(i)));
        return ids;
    }
    // Opens its own connection to the store file and collects the first column of every result row
    // as an int; the result is released before the Database goes out of scope.
    static std::vector<int> Column(const char* sql)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        std::vector<int> values;
        q.get_result(sql);
        while (q.next_row())
            values.push_back(q.column_int(0));
        q.release_result();
        return values;
    }
    // A pixel of thumbnail `slot` as the image list holds it (0xAARRGGBB).
    uint32_t ThumbPixel(int slot, int x, int y)
    {
        uint32_t argb = 0;
        EXPECT_TRUE(controls::ImageListPixel(gallery.Thumbnails().GetSafeHandle(), slot, x, y, argb));
        // The alpha byte is masked off so expectations are plain 0xRRGGBB; a cell that never got a
        // picture reads as 0.
        return argb & 0xFFFFFF;
    }
    // Two down/up pairs at the same point make a double click; the point is 40 pixels in from the
    // left and 3 down from the top of the row rectangle, so it lands inside the row.
    void DoubleClickRow(CListBox& list, int row)
    {
        CRect rect;
        list.GetItemRect(row, &rect);
        const POINT at{rect.left + 40, rect.top + 3};
        for (int i = 0; i < 2; ++i) {
            backend.MouseDown(list.GetSafeHwnd(), at);
            backend.MouseUp(list.GetSafeHwnd(), at);
        }
        backend.RunUntilIdle();
    }
    // Clicks the centre of the item's icon rectangle so the double click hits the item itself and
    // not the space between items.
    void DoubleClickItem(CListCtrl& list, int index)
    {
        CRect rect;
        list.GetItemRect(index, &rect, LVIR_ICON);
        const POINT at = rect.CenterPoint();
        for (int i = 0; i < 2; ++i) {
            backend.MouseDown(list.GetSafeHwnd(), at);
            backend.MouseUp(list.GetSafeHwnd(), at);
        }
        backend.RunUntilIdle();
    }
    // Drains pending messages, forces a synchronous repaint of the window and all of its children,
    // drains again, and then saves the frame, so the picture shows the whole frame rather than
    // only `window`.
    void Shot(CWnd& window, const std::string& name)
    {
        backend.RunUntilIdle();
        ::RedrawWindow(window.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        backend.RunUntilIdle();
        ASSERT_TRUE(headless::SaveWindowPng(frame.GetSafeHwnd(), OutFile(name)));
    }
    // The row texts of an icon list pane, in row order.
    std::vector<std::string> Texts(IconListPane& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.RowCount(); ++i)
            out.push_back(list.RowText(i).GetString());
        return out;
    }
    // The item data of every row, in row order, used to check ids such as template sids.
    std::vector<int> Data(IconListPane& list)
    {
        std::vector<int> out;
        for (int i = 0; i < list.RowCount(); ++i)
            out.push_back(static_cast<int>(list.RowData(i)));
        return out;
    }

    // A frame and one instance of each pane; each test creates only the panes it uses, and
    // TearDown destroys only those that have a window.
    FrameStandIn frame;
    CTextStream gallery;
    CTextPool templates;
    CTextNode queries;
    CTextNote notes;
};

// ---- gallery ---------------------------------------------------------------------------------------

TEST_F(PanesTest, TypesComeFromTheLastFourCharactersInAnyCase)
{
    // The type comes from the last four characters, compared without regard to case: jpg gives 3,
    // bmp 1, png 4 and gif 2. "f.jpeg" ends in "jpeg" and gives 0, "png" is shorter than four
    // characters and gives 0, ".png" is exactly four and gives 4, and a trailing space shifts the
    // window so the result is 0.
    const std::pair<const char*, DWORD> cases[] = {
        {"a.jpg", 3}, {"b.JPG", 3}, {"c.Bmp", 1}, {"d.png", 4}, {"e.GIF", 2}, {"f.jpeg", 0},
        {"g.txt", 0}, {"png", 0},   {".png", 4},  {"", 0},      {"h.png ", 0},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(CTextStream::TypeOfPath(CString(path)), type) << path;
    // The box fits the picture into a 90 x 90 cell, keeping its aspect: 180 x 90 scales by 0.5 to
    // 90 x 45, the top is (90 - 45) / 2 = 22 by integer division, and the bottom is 22 + 45 = 67.
    EXPECT_EQ(CTextStream::ThumbnailBox(180, 90), CRect(0, 22, 90, 67));
    EXPECT_EQ(CTextStream::ThumbnailBox(90, 180), CRect(22, 0, 67, 90));
    // A zero dimension has no aspect to keep, so the whole cell is returned.
    EXPECT_EQ(CTextStream::ThumbnailBox(0, 5), CRect(0, 0, 90, 90));
}

TEST_F(PanesTest, ImportGivesEveryChosenPathAnIdAndStoresOnlyPictures)
{
    // Seeds the id counter so the expected ids start at 41.
    ASSERT_TRUE(Sql("update ysid set yid = 40"));
    WriteFile("red.png", SolidPicture(180, 90, RGB(200, 0, 0)));
    // notes.txt has no picture extension, and broken.gif starts like a GIF but holds nothing more,
    // so it will not decode.
    WriteFile("notes.txt", {'h', 'i'});
    WriteFile("blue.JPG", SolidPicture(30, 60, RGB(0, 0, 200), CxImageFormat::Jpeg));
    WriteFile("broken.gif", {'G', 'I', 'F', '8'});
    MakeGallery();

    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = {(folder_ / "red.png").string(), (folder_ / "notes.txt").string(), (folder_ / "blue.JPG").string()};
    shell::ScriptFileDialog(answer);
    // Returns how many pictures were stored: two of the three chosen paths.
    EXPECT_EQ(gallery.ImportImages(), 2);
    // The last dialog request records how the dialog was opened: multiple selection and exactly
    // one filter.
    const shell::FileDialogRequest& asked = shell::FileDialogRequests().back();
    EXPECT_TRUE(asked.multiple);
    ASSERT_EQ(asked.filters.size(), 1u);
    // The skipped path took id 42 with it.
    EXPECT_EQ(Column("select bid from yicon order by bid"), (std::vector<int>{41, 43}));
    // Types follow the extensions: png gives 4 and "JPG" gives 3 despite its upper case.
    EXPECT_EQ(Column("select btype from yicon order by bid"), (std::vector<int>{4, 3}));
    // The counter moved once for each of the three chosen paths: 40 + 3 = 43.
    EXPECT_EQ(Int("select yid from ysid"), 43);
    // The stored bytes are pictures of their type again.
    CxImage stored;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        long length = 0;
        const unsigned char* bytes = q.get_blob("select binfo from yicon where bid = 43", &length);
        ASSERT_TRUE(bytes);
        std::vector<BYTE> copy(bytes, bytes + length);
        q.release_result();
        stored = CxImage(copy.data(), static_cast<DWORD>(copy.size()), CxImageFormat::Jpeg);
        ASSERT_TRUE(stored.IsValid());
    }
    EXPECT_EQ(stored.GetWidth(), 30u);

    // A file that does not load as its type stores nothing but still takes its id.
    EXPECT_EQ(gallery.ImportFiles({CString((folder_ / "broken.gif").string().c_str())}), 0);
    // Still only the two rows from the first import.
    EXPECT_EQ(Int("select count(*) from yicon"), 2);
    // The broken file moved the counter from 43 to 44 even though no row was stored.
    EXPECT_EQ(Int("select yid from ysid"), 44);

    // The list was loaded again with both pictures.
    gallery.FinishLoading();
    // Waits for the reload the import started, so the ids and rows can be compared.
    backend.RunUntilIdle();
    EXPECT_EQ(Ids(), (std::vector<int>{41, 43}));
    EXPECT_EQ(ListData(), (std::vector<int>{41, 43}));
}

TEST_F(PanesTest, TheWorkerFillsThumbnailsAndBadPicturesKeepAnEmptyCell)
{
    // Ids 5 to 9: 6 holds bytes that do not decode, 8 has type 0, and 9 is a BMP.
    StoreImage(5, CxImageFormat::Png, SolidPicture(180, 90, RGB(200, 0, 0)));
    StoreImage(6, CxImageFormat::Jpeg, {1, 2, 3});  // does not decode
    StoreImage(7, CxImageFormat::Png, SolidPicture(60, 120, RGB(0, 0, 200)));
    StoreImage(8, 0, SolidPicture(10, 10, RGB(0, 200, 0)));  // no type: not listed
    StoreImage(9, CxImageFormat::Bmp, SolidPicture(20, 10, RGB(0, 200, 0), CxImageFormat::Bmp));
    MakeGallery();
    // Id 8 is missing because type 0 rows are not listed; the undecodable row 6 is still listed.
    EXPECT_EQ(Ids(), (std::vector<int>{5, 6, 7, 9}));
    EXPECT_EQ(gallery.Types(), (std::vector<DWORD>{4, 3, 4, 1}));
    // The item text is the 1-based position of the row, not the picture's id: row 0 shows "1" and
    // row 2 shows "3".
    EXPECT_EQ(gallery.List().GetItemText(0, 0).GetString(), std::string("1"));
    EXPECT_EQ(gallery.List().GetItemText(2, 0).GetString(), std::string("3"));
    // Four image list slots, one for each listed row, including the slot for the picture that
    // failed to decode.
    EXPECT_EQ(gallery.Thumbnails().GetImageCount(), 4);
    // 180 x 90 becomes 90 x 45 centred from y = 22 on a white cell.
    EXPECT_EQ(ThumbPixel(0, 45, 10), 0xFFFFFFu);
    // 0xC80000 is RGB(200, 0, 0) in the 0xRRGGBB form ThumbPixel returns.
    EXPECT_EQ(ThumbPixel(0, 45, 45), 0xC80000u);
    EXPECT_EQ(ThumbPixel(0, 45, 80), 0xFFFFFFu);
    EXPECT_EQ(ThumbPixel(1, 45, 45), 0u);  // empty
    // A 60 x 120 picture becomes 45 x 90 with its left edge at x = 22, so x = 10 is still white.
    EXPECT_EQ(ThumbPixel(2, 10, 45), 0xFFFFFFu);
    EXPECT_EQ(ThumbPixel(2, 45, 45), 0x0000C8u);
    // A small picture grows to the cell: 20 x 10 fills 90 x 45 as well.
    EXPECT_EQ(ThumbPixel(3, 2, 45), 0x00C800u);
    EXPECT_EQ(ThumbPixel(3, 45, 10), 0xFFFFFFu);
}

TEST_F(PanesTest, SelectingShowsThePreviewOnceAndDoubleClickHandsACopyOver)
{
    StoreImage(1, CxImageFormat::Png, SolidPicture(120, 60, RGB(200, 0, 0)));
    StoreImage(2, CxImageFormat::Png, SolidPicture(40, 80, RGB(0, 150, 0)));
    StoreImage(3, CxImageFormat::Png, SolidPicture(50, 50, RGB(0, 0, 200)));
    MakeGallery();

    // A first argument of 0 makes the row the preview; index 1 is the 40 x 80 picture.
    gallery.OnListNotify(0, 1);
    ASSERT_TRUE(gallery.Current());
    EXPECT_EQ(gallery.Current()->GetWidth(), 40u);
    // CurrentDecodes counts how many times the preview was decoded; selecting the same index again
    // reuses the cached picture.
    EXPECT_EQ(gallery.CurrentDecodes(), 1);
    gallery.OnListNotify(0, 1);  // the same item again: not read again
    EXPECT_EQ(gallery.CurrentDecodes(), 1);

    // The double click hands the 50 x 50 picture at index 2 to the frame with notify code 7.
    DoubleClickItem(gallery.List(), 2);
    ASSERT_EQ(frame.pictures.size(), 1u);
    EXPECT_EQ(frame.pictures[0], CSize(50, 50));
    EXPECT_EQ(gallery.CurrentIndex(), 2);  // the click selected it first

    // Deleting a row takes its id along: the rows after it still show their own pictures.
    gallery.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    gallery.List().SetItemState(2, 0, LVIS_SELECTED);
    backend.RunUntilIdle();
    EXPECT_EQ(gallery.List().DeleteSelected(), 1);
    EXPECT_EQ(Column("select bid from yicon order by bid"), (std::vector<int>{2, 3}));
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3}));
    // The types vector shrinks along with the ids.
    EXPECT_EQ(gallery.Types().size(), 2u);
    // A first argument of 1 sends the picture at that index to the frame; index 1 now holds id 3,
    // so the size is still 50 x 50.
    gallery.OnListNotify(1, 1);
    ASSERT_EQ(frame.pictures.size(), 2u);
    EXPECT_EQ(frame.pictures[1], CSize(50, 50));
    // Index 0 is now id 2, the 40-wide picture.
    gallery.OnListNotify(0, 0);
    ASSERT_TRUE(gallery.Current());
    EXPECT_EQ(gallery.Current()->GetWidth(), 40u);
    // An index past the rows shows and sends nothing.
    gallery.OnListNotify(1, 9);
    EXPECT_EQ(frame.pictures.size(), 2u);
    // Showing an index past the rows also clears the current preview.
    gallery.OnListNotify(0, 9);
    EXPECT_FALSE(gallery.Current());
}

TEST_F(PanesTest, ClearEmptiesTheListAndTheStore)
{
    StoreImage(1, CxImageFormat::Png, SolidPicture(20, 20, RGB(200, 0, 0)));
    StoreImage(2, CxImageFormat::Png, SolidPicture(20, 20, RGB(0, 200, 0)));
    MakeGallery();
    gallery.OnListNotify(0, 0);
    ASSERT_TRUE(gallery.Current());
    // Clearing removes the rows, the ids, the preview and every yicon row.
    gallery.ClearImages();
    EXPECT_EQ(gallery.List().GetItemCount(), 0);
    EXPECT_TRUE(gallery.Ids().empty());
    EXPECT_FALSE(gallery.Current());
    EXPECT_EQ(Int("select count(*) from yicon"), 0);
}

TEST_F(PanesTest, ReloadingWhileALoadRunsKeepsOnlyTheNewRows)
{
    // Twelve 400 x 300 pictures give the first load enough work that it can still be running when
    // the second one starts.
    for (int i = 1; i <= 12; ++i)
        StoreImage(i, CxImageFormat::Png, SolidPicture(400, 300, RGB(10 * i, 0, 0)));
    gallery.SetNotifyWindow(frame.GetSafeHwnd());
    // Create starts the first load; it is never finished before the reload.
    ASSERT_TRUE(gallery.Create(&frame, CRect(0, 0, 280, 560), 7840));
    // A second load starts before anything of the first was handled.
    ASSERT_TRUE(Sql("delete from yicon where bid > 3"));
    // StartLoading begins the new load and FinishLoading waits for it; only its three rows may
    // remain.
    gallery.StartLoading();
    gallery.FinishLoading();
    backend.RunUntilIdle();
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(gallery.List().GetItemCount(), 3);
}

TEST_F(PanesTest, GalleryScreenshotShowsThumbnailsAndThePreview)
{
    // Five colours and five shapes (wide, tall, square, very wide, tall) so the screenshot shows
    // differently boxed thumbnails.
    const COLORREF colours[] = {RGB(220, 60, 60), RGB(60, 160, 60), RGB(60, 90, 220), RGB(230, 180, 40),
                                RGB(150, 60, 180)};
    const CSize sizes[] = {{180, 90}, {90, 180}, {120, 120}, {300, 100}, {100, 160}};
    for (int i = 0; i < 5; ++i)
        StoreImage(i + 1, CxImageFormat::Png, SolidPicture(sizes[i].cx, sizes[i].cy, colours[i]));
    MakeGallery();
    // Selecting and focusing row 0 through the list state sends the notification that sets the
    // preview; RunUntilIdle delivers it.
    gallery.List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    backend.RunUntilIdle();
    ASSERT_EQ(gallery.CurrentIndex(), 0);
    Shot(gallery, "pane-gallery.png");
    // The preview fits the 180 x 90 picture into the bottom 240 pixels: red across the middle,
    // white above and below.
    CClientDC dc(&gallery);
    CRect client;
    gallery.GetClientRect(&client);
    const int top = client.bottom - CTextStream::kPreviewHeight;
    // top + 120 is the middle of the 240-pixel preview; top + 10 lies above the fitted picture.
    EXPECT_EQ(dc.GetPixel(client.Width() / 2, top + 120), RGB(220, 60, 60));
    EXPECT_EQ(dc.GetPixel(client.Width() / 2, top + 10), RGB(255, 255, 255));
    // The list's frame is grey at its top.
    EXPECT_EQ(dc.GetPixel(client.Width() / 2, 0), RGB(0xC0, 0xC0, 0xC0));
}

// ---- templates and saved searches -------------------------------------------------------------------

TEST_F(PanesTest, TemplatesBeginWithTheTwoPlansAndRequestTheirIds)
{
    // Quotes in the name and description check that the text is stored intact; the XML is stored
    // as given.
    ASSERT_TRUE(CTextPool::StoreTemplate(12, Gbk("会议'纪要"), Gbk("每周'例会"), CString("<Map a='1'/>")));
    ASSERT_TRUE(CTextPool::StoreTemplate(15, Gbk("旅行"), CString(""), CString("<Map/>")));
    EXPECT_EQ(Text("select sxml from sbuff where sid = 12"), "<Map a='1'/>");
    templates.SetFrameWindow(frame.GetSafeHwnd());
    ASSERT_TRUE(templates.Create(&frame, CRect(0, 0, 280, 560), 7820));
    backend.RunUntilIdle();
    // Each row's text is a name line and a description line framed by blank lines; the two
    // built-in plans come first, then the stored templates in sid order, and an empty description
    // leaves its label empty.
    EXPECT_EQ(Texts(templates), Lines({"\n\n名称:本周计划\n描述:本周计划的思维导图\n\n",
                                       "\n\n名称:十日计划\n描述:未来十日计划的思维导图\n\n",
                                       "\n\n名称:会议'纪要\n描述:每周'例会\n\n", "\n\n名称:旅行\n描述:\n\n"}));
    // The built-in plans carry the data values 99999999 and 99999998; stored templates carry their
    // sid.
    EXPECT_EQ(Data(templates), (std::vector<int>{99999999, 99999998, 12, 15}));
    std::vector<int> images;
    for (int i = 0; i < templates.RowCount(); ++i)
        images.push_back(templates.List().ItemRecord(i)->image);
    // Built-in rows use image 1 and stored templates use image 0.
    EXPECT_EQ(images, (std::vector<int>{1, 1, 0, 0}));

    // A double click on a row sends WM_FRAME_REQUEST with code 7 and that row's data, for a
    // built-in row as well as a stored one.
    DoubleClickRow(templates.List(), 0);
    DoubleClickRow(templates.List(), 2);
    EXPECT_EQ(frame.requests, (std::vector<FrameStandIn::Request>{{WM_FRAME_REQUEST, 7, 99999999},
                                                                   {WM_FRAME_REQUEST, 7, 12}}));
    // Refilling shows a template stored since, the plans still first.
    ASSERT_TRUE(CTextPool::StoreTemplate(16, CString("x"), CString("y"), CString("<Map/>")));
    // FillTemplates rebuilds the list from the store: sid 16 appears after 15, and the plans stay
    // first.
    templates.FillTemplates();
    EXPECT_EQ(Data(templates), (std::vector<int>{99999999, 99999998, 12, 15, 16}));
    Shot(templates, "pane-templates.png");
}

TEST_F(PanesTest, SavedSearchesShowNameAndDescriptionAndRequestTheirSid)
{
    // Saved searches are rows of slook; the quote in the name checks that the text is shown
    // intact.
    ASSERT_TRUE(Sql("insert into slook(sid, sname, sdesc) values (?, ?, ?)", {31, Gbk("本周'任务"), Gbk("状态")}));
    ASSERT_TRUE(Sql("insert into slook(sid, sname, sdesc) values (?, ?, ?)", {35, CString("b"), CString("")}));
    queries.SetFrameWindow(frame.GetSafeHwnd());
    ASSERT_TRUE(queries.Create(&frame, CRect(0, 0, 280, 560), 7800));
    backend.RunUntilIdle();
    // The text is the labelled name line and the labelled description line; an empty description
    // leaves its label empty.
    EXPECT_EQ(Texts(queries), Lines({"名称:本周'任务\n描述:状态", "名称:b\n描述:"}));
    EXPECT_EQ(Data(queries), (std::vector<int>{31, 35}));
    DoubleClickRow(queries.List(), 1);
    // Saved searches use request code 8, where templates use 7, and the value is the row's sid.
    EXPECT_EQ(frame.requests, (std::vector<FrameStandIn::Request>{{WM_FRAME_REQUEST, 8, 35}}));
    ASSERT_TRUE(Sql("delete from slook where sid = 31"));
    // LoadQueries reloads from slook, so the deleted sid 31 disappears.
    queries.LoadQueries();
    EXPECT_EQ(Data(queries), (std::vector<int>{35}));
}

// ---- notes ------------------------------------------------------------------------------------------

class NotesPane : public PanesTest {
protected:
    void MakeNotes()
    {
        // Notes 3 and 5 have stype 0 and note 4 has stype 1; note 3 owns two lines in sitem and
        // note 4 owns one, while note 5 owns none.
        ASSERT_TRUE(Sql("insert into snote(sid, sname, scolor, spercent, stype) values "
                        "(3, ?, 0, 10, 0), (4, ?, 0, 100, 1), (5, ?, 0, 0, 0)",
                        {Gbk("购物清单"), Gbk("旧'计划"), Gbk("读书")}));
        ASSERT_TRUE(Sql("insert into sitem(sid, scid, stext, stype) values (3, 1, ?, 0), (3, 2, ?, 0), (4, 3, ?, 0)",
                        {Gbk("牛奶"), Gbk("面包"), CString("done")}));
        notes.SetFrameWindow(frame.GetSafeHwnd());
        ASSERT_TRUE(notes.Create(&frame, CRect(0, 0, 280, 560), 7880));
        backend.RunUntilIdle();
    }
    // Lists the tree depth-first as "depth:text:data".
    std::vector<std::string> TreeLines()
    {
        std::vector<std::string> lines;
        CTreeCtrl& tree = notes.Tree();
        // The lambda receives itself as a parameter because a lambda cannot name itself for
        // recursion.
        auto walk = [&](auto& self, HTREEITEM item, int depth) -> void {
            for (; item; item = tree.GetNextSiblingItem(item)) {
                lines.push_back(std::to_string(depth) + ":" + tree.GetItemText(item).GetString() + ":" +
                                std::to_string(notes.Tree().DataWord(item)));
                self(self, tree.GetChildItem(item), depth + 1);
            }
        };
        walk(walk, tree.GetRootItem(), 0);
        return lines;
    }
    std::vector<std::string> LineTexts()
    {
        std::vector<std::string> out;
        for (int i = 0; i < notes.Lines().GetCount(); ++i) {
            CString text;
            notes.Lines().GetText(i, text);
            out.push_back(text.GetString());
        }
        return out;
    }
    // Finds the tree item whose data is `sid`, searching from the root.
    HTREEITEM Note(int sid) { return notes.Tree().FindItemByData(notes.Tree().GetRootItem(), sid); }
};

TEST_F(NotesPane, TheTreeGroupsNotesAndShowsTheChosenNotesLines)
{
    MakeNotes();
    // The root has data -1, the group holding stype 1 notes has -2 and the group holding stype 0
    // notes has -3; each note sits under the group of its stype and carries its sid.
    EXPECT_EQ(TreeLines(), (std::vector<std::string>{"0:" + G("所有贴纸") + ":-1", "1:" + G("归档") + ":-2",
                                                     "2:" + G("旧'计划") + ":4", "1:" + G("当前") + ":-3",
                                                     "2:" + G("购物清单") + ":3", "2:" + G("读书") + ":5"}));
    // Selecting note 3 fills the lines list with its two sitem texts.
    notes.Tree().SelectItem(Note(3));
    backend.RunUntilIdle();
    EXPECT_EQ(LineTexts(), Lines({"牛奶", "面包"}));
    Shot(notes, "pane-notes.png");
    notes.Tree().SelectItem(notes.ArchivedGroup());  // a group shows no lines
    backend.RunUntilIdle();
    EXPECT_EQ(LineTexts(), Lines({"牛奶", "面包"}));
    // WM_TREE_SELECTED with wParam 0 shows the lines of the note whose sid is in lParam; note 5
    // has none, so the list is emptied.
    notes.SendMessage(WM_TREE_SELECTED, 0, 5);
    EXPECT_TRUE(LineTexts().empty());

    // The tree's refresh request rebuilds it from the store and empties the lines.
    notes.SendMessage(WM_TREE_SELECTED, 0, 3);
    // The new note has stype 1 and should appear under the group of stype 1 notes after the
    // rebuild.
    ASSERT_TRUE(Sql("insert into snote(sid, sname, scolor, spercent, stype) values (9, 'new', 0, 0, 1)"));
    // wParam 1 asks for a rebuild from the store: seven tree lines, with sid 9 at index 3 as the
    // second child of that group, after note 4.
    notes.SendMessage(WM_TREE_SELECTED, 1, 0);
    EXPECT_EQ(TreeLines().size(), 7u);
    EXPECT_EQ(TreeLines()[3], "2:new:9");
    EXPECT_TRUE(LineTexts().empty());
}

TEST_F(NotesPane, DraggingArchivesOrRestoresAndGroupsRefuseDrops)
{
    MakeNotes();
    CTreeCtrlDrag2& tree = notes.Tree();
    // A current note dropped on a note under "归档" is archived.
    ASSERT_TRUE(tree.Drop(Note(3), {Note(4), false}));
    EXPECT_EQ(Int("select stype from snote where sid = 3"), 1);
    EXPECT_EQ(tree.GetParentItem(Note(3)), notes.ArchivedGroup());
    // And back to "当前".
    ASSERT_TRUE(tree.Drop(Note(3), {Note(5), true}));
    EXPECT_EQ(Int("select stype from snote where sid = 3"), 0);
    EXPECT_EQ(tree.GetParentItem(Note(3)), notes.CurrentGroup());
    // Group items are no targets, and groups are not dragged.
    EXPECT_FALSE(tree.Drop(Note(5), {notes.ArchivedGroup(), false}));
    EXPECT_FALSE(tree.Drop(notes.CurrentGroup(), {Note(4), false}));
    // The refused drop did not touch note 5's row.
    EXPECT_EQ(Int("select stype from snote where sid = 5"), 0);
    // A move the pane does not know keeps the note where it was.
    EXPECT_EQ(notes.SendMessage(WM_TREE_ITEM_MOVED, reinterpret_cast<WPARAM>(tree.GetRootItem()),
                                reinterpret_cast<LPARAM>(Note(5))),
              0);
}

TEST_F(NotesPane, ADeletedNoteTakesItsLinesAlong)
{
    MakeNotes();
    // WM_TREE_ITEM_DELETED carries the tree item in wParam; the note's snote row and all of its
    // sitem rows are removed.
    notes.SendMessage(WM_TREE_ITEM_DELETED, reinterpret_cast<WPARAM>(Note(3)), 0);
    EXPECT_EQ(Int("select count(*) from snote where sid = 3"), 0);
    EXPECT_EQ(Int("select count(*) from sitem where sid = 3"), 0);
    // Only note 4's line is left.
    EXPECT_EQ(Int("select count(*) from sitem"), 1);
    // A group item has no row: nothing is deleted.
    notes.SendMessage(WM_TREE_ITEM_DELETED, reinterpret_cast<WPARAM>(notes.ArchivedGroup()), 0);
    // Notes 4 and 5 are still there.
    EXPECT_EQ(Int("select count(*) from snote"), 2);
    // A double click on a note asks the frame for a map made of it.
    CTreeCtrlDrag2& tree = notes.Tree();
    tree.SelectItem(Note(5));
    CRect rect;
    // With TRUE, GetItemRect returns the label's rectangle, so its centre is on the note's text.
    tree.GetItemRect(Note(5), &rect, TRUE);
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y));
    // The double click sends WM_OPEN_ITEM with code 1 and the note's sid.
    EXPECT_EQ(frame.requests, (std::vector<FrameStandIn::Request>{{WM_OPEN_ITEM, 1, 5}}));
}

// ---- in the left bar --------------------------------------------------------------------------------

TEST_F(PanesTest, TheLeftBarHoldsTheFourPanesAndFillsThemWhenTheStoreOpens)
{
    CWinApp app("panes");
    StoreImage(1, CxImageFormat::Png, SolidPicture(20, 20, RGB(200, 0, 0)));
    ASSERT_TRUE(Sql("insert into slook(sid, sname, sdesc) values (2, 'q', 'd')"));
    ASSERT_TRUE(Sql("insert into snote(sid, sname, scolor, spercent, stype) values (3, 'n', 0, 0, 0)"));
    CMyBarLeft bar;
    // The panes stay empty until StoreOpened is called below.
    bar.SetOpenStoreOnCreate(false);
    bar.SetNotifyWindow(frame.GetSafeHwnd());
    ASSERT_TRUE(bar.Create(&frame, CRect(0, 0, 280, 560), 0xE81B));
    // Each page index returns the window of the matching pane.
    EXPECT_EQ(bar.PageWindow(CMyBarLeft::kSharedImages), bar.Gallery().GetSafeHwnd());
    EXPECT_EQ(bar.PageWindow(CMyBarLeft::kSavedQueries), bar.SavedQueries().GetSafeHwnd());
    EXPECT_EQ(bar.PageWindow(CMyBarLeft::kTemplates), bar.Templates().GetSafeHwnd());
    EXPECT_EQ(bar.PageWindow(CMyBarLeft::kStickyNotes), bar.Notes().GetSafeHwnd());
    // Page numbers paired with control ids; the ids match those the standalone tests used to
    // create each pane.
    const std::pair<int, int> ids[] = {{6, 7840}, {8, 7800}, {9, 7820}, {11, 7880}};
    for (const auto& [page, id] : ids)
        EXPECT_EQ(::GetDlgCtrlID(bar.PageWindow(page)), id) << page;
    // StoreOpened fills all four panes; the gallery's thumbnail load still has to be finished and
    // drained.
    bar.StoreOpened();
    bar.Gallery().FinishLoading();
    backend.RunUntilIdle();
    EXPECT_EQ(bar.Gallery().Ids(), (std::vector<DWORD>{1}));
    EXPECT_EQ(bar.SavedQueries().RowCount(), 1);
    // No templates are stored here, so only the two built-in plans are listed.
    EXPECT_EQ(bar.Templates().RowCount(), 2);
    EXPECT_TRUE(bar.Notes().Tree().FindItemByData(bar.Notes().Tree().GetRootItem(), 3));
    bar.SelectPage(CMyBarLeft::kSharedImages);
    Shot(bar, "left-bar-gallery.png");
    // The bar is destroyed before the fixture destroys the frame it is a child of.
    bar.DestroyWindow();
}
