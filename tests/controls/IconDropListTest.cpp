// The icon list box (row records, row heights, disabled rows, double-click target) and the
// file-drop list (what a drop accepts, duplicates, the callback, links and real drops).
#include "ControlsTestSupport.h"

#include "controls/CFileDropListCtrl.h"
#include "controls/CListBoxST.h"
#include "platform/shell/DropFiles.h"

#include <fstream>

using namespace controlstest;

namespace {

// Collects every WM_APP + 7 message, the message set as the double-click target below, as its
// wParam and lParam pair. All other messages go to CWnd.
class DropListHost : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> picks;
    bool Make(int width = 320, int height = 260)
    {
        return CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr,
                        0) != FALSE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP + 7) {
            picks.emplace_back(wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Three 16 x 16 icons: red, green and blue squares on white.
void MakeIcons(CImageList& images)
{
    // One 48 x 16 strip holds the three icons side by side. Pixel (x, y) of icon i sits at index y
    // * 48 + i * 16 + x, so pixel (2, 2) of icon 1 is at index 114.
    std::vector<std::uint32_t> pixels(48 * 16, 0x00FFFFFFu);
    const std::uint32_t colours[] = {0x00D03030u, 0x0030A030u, 0x003050D0u};
    for (int i = 0; i < 3; ++i)
        for (int y = 2; y < 14; ++y)
            for (int x = 2; x < 14; ++x) pixels[static_cast<size_t>(y * 48 + i * 16 + x)] = colours[i];
    // The white margin is added as the mask colour, so only the 12 x 12 squares show.
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 1);
    CBitmap strip;
    // Attach hands the new bitmap to the CBitmap object, which then owns it.
    strip.Attach(::CreateBitmap(48, 16, 1, 32, pixels.data()));
    images.Add(&strip, RGB(255, 255, 255));
}

// Each test gets a host and an owner-drawn list with variable row heights that keeps its strings
// and uses the default font.
class IconList : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(host.Make());
        ASSERT_TRUE(list.Create(WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS,
                                CRect(0, 0, 320, 260), &host, 6550));
        list.SetFont(CFont::FromHandle(controls::DefaultFont()));
    }
    void TearDown() override
    {
        if (host.GetSafeHwnd()) host.DestroyWindow();
        ControlsTest::TearDown();
    }
    DropListHost host;
    CListBoxST list;
};

TEST_F(IconList, RowsCarryRecordsTheListOwns)
{
    // AddString with an image makes a record. A new row's data is 0, and an index past the end
    // reads as -1.
    EXPECT_EQ(list.AddString("first", 2), 0);
    EXPECT_EQ(list.AddString("second", 0), 1);
    EXPECT_EQ(list.GetItemData(0), 0u);
    EXPECT_EQ(list.GetItemData(9), static_cast<DWORD_PTR>(-1));
    EXPECT_EQ(list.ItemRecord(0)->image, 2);
    list.SetItemData(1, 4711);
    EXPECT_EQ(list.GetItemData(1), 4711u);

    struct Case {
        const char* name;
        BYTE mask;
        DWORD_PTR data;
        int image;
        DWORD flags;
    };
    int pointee = 0;
    // The cases are applied one after another to row 0, so a field left out of the mask keeps the
    // value from the previous case. The image stays 1 after "image only", and the passed 99 is
    // never stored.
    const Case cases[] = {
        {"data only", CListBoxST::kMaskData, 5, 2, 0},
        {"image only", CListBoxST::kMaskImage, 5, 1, 0},
        {"flags only", CListBoxST::kMaskFlags, 5, 1, CListBoxST::kDisabled},
        {"nothing", 0, 5, 1, CListBoxST::kDisabled},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(list.SetItemRecord(0, 5, &pointee, c.mask & CListBoxST::kMaskImage ? c.image : 99, c.flags, c.mask), 0)
            << c.name;
        const CListBoxST::Record* record = list.ItemRecord(0);
        EXPECT_EQ(record->data, c.data) << c.name;
        EXPECT_EQ(record->image, c.image) << c.name;
        EXPECT_EQ(record->flags, c.flags) << c.name;
    }
    // Row 0 is still disabled by the flags from the cases, while row 1 is enabled.
    EXPECT_FALSE(list.IsItemEnabled(0));
    EXPECT_TRUE(list.IsItemEnabled(1));
    // Row 7 does not exist, so the call returns -1.
    EXPECT_EQ(list.SetItemRecord(7, 0, nullptr, 0, 0, CListBoxST::kMaskData), -1);

    // A row added behind the control's back has no record until one is set.
    const int bare = list.CListBox::AddString("bare");
    EXPECT_EQ(list.GetItemData(bare), static_cast<DWORD_PTR>(-1));
    EXPECT_TRUE(list.IsItemEnabled(bare));
    // Setting a record on the bare row gives it one, and its data then reads back.
    EXPECT_EQ(list.SetItemRecord(bare, 3, nullptr, 0, 0, CListBoxST::kMaskData), 0);
    EXPECT_EQ(list.GetItemData(bare), 3u);

    // Deleting row 0 moves row 1 up together with its record, so the new row 0 holds 4711.
    list.DeleteString(0);
    EXPECT_EQ(list.GetItemData(0), 4711u);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(IconList, RowHeightsFollowTheWrappedTextAndTheIcons)
{
    list.AddString("one line");
    const int plain = list.GetItemHeight(0);
    TEXTMETRIC metrics{};
    {
        CClientDC dc(&list);
        dc.SelectObject(CFont::FromHandle(controls::DefaultFont()));
        dc.GetTextMetrics(&metrics);
    }
    // A one-line row is the font height plus 4.
    EXPECT_EQ(plain, metrics.tmHeight + 4);
    list.AddString("a long text that cannot fit on one line of this narrow list and so wraps onto more lines");
    // The wrapped text needs at least one more line of height, so row 1 must be taller than one
    // line plus the font height minus 1.
    EXPECT_GT(list.GetItemHeight(1), plain + metrics.tmHeight - 1);

    // With an image list: at least the icon's height, and the text narrows by the icon column.
    CImageList big;
    // With 32-pixel images, a one-line row is 32 + 4 = 36.
    big.Create(32, 32, ILC_COLOR32, 1, 1);
    list.SetImageList(&big);
    list.AddString("x", 0);
    EXPECT_EQ(list.GetItemHeight(2), 36);

    list.SetRowSelect(7);  // ignored
    list.SetRowSelect(2);
}

// The host is set as the double-click target with WM_APP + 7 and 3. Selection style 1 is used.
TEST_F(IconList, DisabledRowsAreGreyAndIgnoreDoubleClicks)
{
    CImageList images;
    MakeIcons(images);
    list.SetImageList(&images);
    list.SetDblClkTarget(host.GetSafeHwnd(), WM_APP + 7, 3);
    list.SetRowSelect(1);
    const char* texts[] = {"本周计划", "十日计划 (disabled)", "saved query", "notes"};
    for (int i = 0; i < 4; ++i) {
        // Images are i % 3, so rows 0 to 3 get images 0, 1, 2 and 0. The row data is 100 + i.
        list.AddString(G(texts[i]).c_str(), i % 3);
        list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
    }
    list.SetItemEnabled(1, false);
    list.SetCurSel(2);
    backend.RunUntilIdle();

    // Two presses at the same point with no clock step count as a double click. x 40 lies past the
    // icon column.
    auto doubleClick = [&](int index) {
        CRect row;
        list.GetItemRect(index, &row);
        backend.MouseDown(list.GetSafeHwnd(), POINT{row.left + 40, row.top + 3});
        backend.MouseUp(list.GetSafeHwnd(), POINT{row.left + 40, row.top + 3});
        backend.MouseDown(list.GetSafeHwnd(), POINT{row.left + 40, row.top + 3});
        backend.MouseUp(list.GetSafeHwnd(), POINT{row.left + 40, row.top + 3});
        backend.RunUntilIdle();
    };
    // Row 1 is disabled, so a double click on it sends nothing.
    doubleClick(1);
    EXPECT_TRUE(host.picks.empty());
    doubleClick(3);
    ASSERT_EQ(host.picks.size(), 1u);
    EXPECT_EQ(host.picks[0].first, 3u);
    // The one message sent carries 3 and row 3's data, 103.
    EXPECT_EQ(host.picks[0].second, 103);

    list.SetCurSel(2);
    list.SetFocus();
    Shot(host.GetSafeHwnd(), "icon-list.png");
    // The selected row (style 1) is highlighted from the icon column to the right edge; the
    // disabled row's text is grey and its icon blended.
    CRect selected;
    list.GetItemRect(2, &selected);
    HDC dc = ::GetDC(list.GetSafeHwnd());
    EXPECT_EQ(::GetPixel(dc, selected.right - 3, selected.top + 2), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(::GetPixel(dc, 1, selected.top + 1), ::GetSysColor(COLOR_WINDOW));
    // The search starts at x 22 so that it covers only the text area, past the icon.
    CRect disabled;
    list.GetItemRect(1, &disabled);
    bool grey = false;
    for (int x = 22; x < 200 && !grey; ++x)
        for (int y = disabled.top; y < disabled.bottom && !grey; ++y)
            grey = ::GetPixel(dc, x, y) == ::GetSysColor(COLOR_GRAYTEXT);
    EXPECT_TRUE(grey);
    // A point inside the disabled row's green square is not pure green.
    EXPECT_NE(::GetPixel(dc, 8, disabled.top + 8), RGB(0x30, 0xA0, 0x30));
    ::ReleaseDC(list.GetSafeHwnd(), dc);
}

// Each test gets a report-view list with one column, the files NOTE.TXT, note.doc and
// docs/plan.txt, and links to the folder and to NOTE.TXT.
class DropList : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(host.Make());
        ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 320, 260), &host, 6656));
        list.InsertColumn(0, "path", LVCFMT_LEFT, 300);
        namespace fs = std::filesystem;
        fs::create_directories(m_home / "docs");
        std::ofstream(m_home / "NOTE.TXT") << "note";
        std::ofstream(m_home / "note.doc") << "doc";
        std::ofstream(m_home / "docs" / "plan.txt") << "plan";
        // The links let the cases show that a dropped link is listed as its target.
        fs::create_symlink(m_home / "docs", m_home / "docs-link");
        fs::create_symlink(m_home / "NOTE.TXT", m_home / "note-link");
    }
    void TearDown() override
    {
        if (host.GetSafeHwnd()) host.DestroyWindow();
        ControlsTest::TearDown();
    }
    CString P(const char* name) const { return CString((m_home / name).string().c_str()); }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0).GetString());
        return rows;
    }
    std::string S(const char* name) const { return (m_home / name).string(); }
    DropListHost host;
    CFileDropListCtrl list;
};

TEST_F(DropList, TheModeDecidesWhatADropAccepts)
{
    struct Case {
        const char* name;
        DWORD mode;
        const char* filter;
        std::vector<const char*> dropped;
        std::vector<std::string> rows;  // newest first
    };
    // The modes are 1 for files only, 2 for folders only, 3 for both, 5 for files with duplicates
    // and 0x13 for a filter. A path that does not exist is never listed. Rows come out newest
    // first, so dropping NOTE.TXT and then docs lists docs first.
    const Case cases[] = {
        {"files and folders", 3, "", {"NOTE.TXT", "docs", "missing.txt"}, {S("docs"), S("NOTE.TXT")}},
        {"files only", 1, "", {"NOTE.TXT", "docs"}, {S("NOTE.TXT")}},
        {"folders only", 2, "", {"NOTE.TXT", "docs"}, {S("docs")}},
        {"filter ignores case, skips others, passes folders", 0x13, ".txt",
         {"NOTE.TXT", "note.doc", "docs"}, {S("docs"), S("NOTE.TXT")}},
        {"a link to a folder is the folder, even without files", 2, "", {"docs-link"}, {S("docs")}},
        {"a link to a file is the file", 1, "", {"note-link"}, {S("NOTE.TXT")}},
        {"the same file twice is listed once", 1, "", {"NOTE.TXT", "NOTE.TXT"}, {S("NOTE.TXT")}},
        {"duplicates allowed", 5, "", {"NOTE.TXT", "note.doc", "NOTE.TXT"}, {S("NOTE.TXT"), S("note.doc"), S("NOTE.TXT")}},
    };
    for (const Case& c : cases) {
        // The same list serves every case, so its rows are cleared first.
        list.DeleteAllItems();
        DropListMode mode;
        mode.mode = c.mode;
        mode.filter = c.filter;
        ASSERT_TRUE(list.SetDropMode(mode)) << c.name;
        std::vector<CString> paths;
        for (const char* name : c.dropped) paths.push_back(P(name));
        // TakePaths applies the mode to the paths without a real drop.
        list.TakePaths(paths);
        EXPECT_EQ(Rows(), c.rows) << c.name;
    }
}

TEST_F(DropList, TheCallbackTakesAcceptedPathsWithTheirType)
{
    // Callback mode with no callback is refused, and the mode stays at files and folders.
    DropListMode refused;
    refused.mode = DropListMode::kFiles | DropListMode::kCallback;
    EXPECT_FALSE(list.SetDropMode(refused));
    EXPECT_EQ(list.GetDropMode().mode, DropListMode::kFiles | DropListMode::kFolders);

    std::vector<std::pair<std::string, UINT>> calls;
    DropListMode mode;
    mode.mode = DropListMode::kFiles | DropListMode::kFolders | DropListMode::kCallback;
    mode.callback = [&](CFileDropListCtrl* from, const CString& path, UINT type) {
        EXPECT_EQ(from, &list);
        calls.emplace_back(path.GetString(), type);
    };
    ASSERT_TRUE(list.SetDropMode(mode));
    // Two paths are accepted and "gone" is refused. Accepted paths go to the callback with their
    // type instead of into the list, so no rows are added.
    EXPECT_EQ(list.TakePaths({P("docs"), P("note.doc"), P("gone")}), 2);
    const std::vector<std::pair<std::string, UINT>> expected = {{S("docs"), DropListMode::kFolder},
                                                                {S("note.doc"), DropListMode::kFile}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(DropList, ARealDropOfALongChinesePathIsListed)
{
    // Deeper than the 260 characters of the fixed buffer a drop list once had.
    std::filesystem::path deep = m_home;
    for (int i = 0; i < 12; ++i) deep /= "folder-with-a-long-name-" + std::to_string(i);
    std::filesystem::create_directories(deep);
    const std::filesystem::path file = deep / "计划.txt";
    std::ofstream(file) << "x";
    ASSERT_GT(file.string().size(), 300u);
    // Pending messages run before the drop is delivered.
    backend.RunUntilIdle();
    ASSERT_TRUE(shell::DeliverDrop(list.GetSafeHwnd(), {file.string(), S("docs")}, POINT{20, 20}));
    backend.RunUntilIdle();
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], S("docs"));
    // The dropped file is listed second, after docs, as the GBK form of its path.
    EXPECT_EQ(rows[1], Gbk(file.string()).GetString());
}

} // namespace
