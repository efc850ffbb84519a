// The left navigation bar over a real store in a private folder: its twelve pages, the
// node-type help, the symbol palettes and their pictures, and the favourites, each checked by
// reading the store; screenshots of the node-type, basic-symbol and favourites pages.
#include "SidebarsTestSupport.h"

#include "imaging/CxImage.h"
#include "imaging/CxImageFormat.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/CMyBarLeft.h"
#include "sidebars/SideBarMessages.h"

#include <functional>
#include <memory>

using namespace sidebarstest;

namespace {

struct Sent {
    UINT message;
    WPARAM wParam;
    std::string text;  // the text of a WM_BAR_NOTIFY 5 or 6, else the lParam in decimal
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << "{0x" << std::hex << s.message << std::dec << ", " << s.wParam << ", " << codepage::GbkToUtf8(s.text) << "}";
}

// Stands in for the main window: records what the bar sends and posts.
class LeftFrameStandIn : public CWnd {
public:
    std::vector<Sent> log;
    BOOL Make()
    {
        return CreateEx(0, CWnd::RegisterDefaultClass(), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 280, 640), nullptr,
                        0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == sidebar::WM_BAR_NOTIFY && (wParam == 5 || wParam == 6)) {
            log.push_back({message, wParam, reinterpret_cast<const char*>(lParam)});
            return 0;
        }
        if (message == sidebar::WM_BAR_NOTIFY || message == sidebar::WM_FORWARD_TO_VIEW ||
            (message == WM_COMMAND && wParam >= 10000)) {
            log.push_back({message, wParam, std::to_string(lParam)});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A small PNG picture of one colour.
std::vector<BYTE> Png(COLORREF colour)
{
    return SolidPicture(16, 16, colour);
}

} // namespace

class LeftBar : public SidebarsTest {
protected:
    void SetUp() override
    {
        SidebarsTest::SetUp();
        app = std::make_unique<CWinApp>("leftbar");
    }
    void TearDown() override
    {
        if (bar.GetSafeHwnd())
            bar.DestroyWindow();
        if (frame.GetSafeHwnd())
            frame.DestroyWindow();
        backend.RunUntilIdle();
        SidebarsTest::TearDown();
    }
    void Make()
    {
        ASSERT_TRUE(frame.Make());
        bar.SetNotifyWindow(frame.GetSafeHwnd());
        ASSERT_TRUE(bar.Create(&frame, CRect(0, 0, 280, 640), 0xE81B));
        bar.SetNotifyWindow(frame.GetSafeHwnd());
        backend.RunUntilIdle();
    }
    std::vector<std::string> Titles(CWndDirectUI& list)
    {
        std::vector<std::string> out;
        for (auto& g : list.Groups())
            out.push_back(g->m_title.GetString());
        return out;
    }
    void Shot(const std::string& name)
    {
        backend.RunUntilIdle();
        ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        backend.RunUntilIdle();
        ASSERT_TRUE(headless::SaveWindowPng(frame.GetSafeHwnd(), OutFile(name)));
    }

    std::unique_ptr<CWinApp> app;
    LeftFrameStandIn frame;
    CMyBarLeft bar;
};

TEST_F(LeftBar, TwelvePagesInOrderAndANewStoreStartsOnTheLibrary)
{
    Make();
    const char* captions[] = {"关注列表", "名称分类", "日期分类", "节点类型", "基本符号", "定制符号",
                              "共享图像", "节点收藏", "节点定位", "模板文件", "大纲视图", "记事贴纸"};
    const UINT ids[] = {7400, 2020, 3020, 7000, 7200, 7600, 7840, 6800, 7800, 7820, 7860, 7880};
    const int images[] = {6, 0, 3, 4, 1, 9, 2, 8, 5, 7, 10, 11};
    ASSERT_EQ(bar.Selector().GetItemCount(), 12);
    for (int i = 0; i < 12; ++i) {
        OutlookTabCtrl::HITEM item = bar.Selector().GetItemHandle(i);
        EXPECT_EQ(std::string(item->caption.GetString()), G(captions[i])) << i;
        EXPECT_EQ(item->largeImage, images[i]) << i;
        EXPECT_EQ(static_cast<UINT>(::GetDlgCtrlID(item->page)), ids[i]) << i;
        EXPECT_EQ(item->page, bar.PageWindow(i)) << i;
    }
    // The library tree's creation made the store; its start page is the library tree.
    EXPECT_EQ(Int("select abar from ainit"), 1);
    bar.SelectPage(Int("select abar from ainit"));
    EXPECT_EQ(bar.SelectedPage(), CMyBarLeft::kLibraryTree);
    EXPECT_GT(bar.Library().Tree().GetCount(), 0u);
    bar.SelectPage(7);
    EXPECT_EQ(bar.SelectedPage(), 7);
    bar.SelectPage(12);  // no such page: nothing changes
    EXPECT_EQ(bar.SelectedPage(), 7);
}

TEST_F(LeftBar, NodeTypeHelpListsItsThreeGroups)
{
    Make();
    CWndDirectUI& help = bar.NodeTypes();
    EXPECT_EQ(Titles(help), Lines({"基本节点", "自由节点", "节点关联"}));
    std::vector<std::string> lines;
    std::vector<int> kinds;  // 0 plain item (with its command), 1 static text
    for (auto& item : help.Groups()[0]->m_items) {
        lines.push_back(item->GetText().GetString());
        kinds.push_back(dynamic_cast<CDirectUIItemStatic*>(item.get()) ? 1 : 0);
    }
    EXPECT_EQ(lines, Lines({"1. 子节点", "   快捷键: <Insert>", "2. 父节点", "   快捷键: <Shift> + <Insert>",
                            "3. 上平行节点", "   快捷键: <Shift> + <Enter>", "4. 下平行节点", "   快捷键: <Enter>"}));
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(help.Groups()[2]->ItemCount(), 4);
    EXPECT_TRUE(dynamic_cast<CDirectUIItemStatic*>(help.Groups()[2]->ItemAt(0)));
    EXPECT_EQ(help.GetListMode(), 3);

    bar.SelectPage(CMyBarLeft::kNodeTypes);
    Shot("left-bar-node-types.png");
    // A click on "1. 子节点" asks the main window to insert a child node.
    CDirectUIItem* child = help.Groups()[0]->ItemAt(0);
    const CPoint at = child->m_rect.CenterPoint();
    backend.MouseMove(help.GetSafeHwnd(), at);
    backend.Click(help.GetSafeHwnd(), at);
    backend.RunUntilIdle();
    ASSERT_FALSE(frame.log.empty());
    EXPECT_EQ(frame.log.back(), (Sent{WM_COMMAND, 10000, "0"}));
}

TEST_F(LeftBar, BasicSymbolsAreFortyOneButtonsInFiveGroups)
{
    Make();
    CWndDirectUI& palette = bar.BasicSymbols();
    EXPECT_EQ(Titles(palette), Lines({"一般", "数字", "状态", "颜色", "扩展"}));
    std::vector<int> values;
    for (auto& g : palette.Groups()) {
        auto* buttons = dynamic_cast<CDirectUIItemButtons*>(g->ItemAt(0));
        ASSERT_NE(buttons, nullptr);
        for (int b = 0; b < buttons->Count(); ++b) {
            values.push_back(buttons->Value(b));
            ASSERT_NE(buttons->Image(b), nullptr);
            EXPECT_TRUE(buttons->Image(b)->IsValid());
        }
    }
    ASSERT_EQ(values.size(), 41u);
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(values[static_cast<size_t>(i)], i + 1);
    auto* extension = dynamic_cast<CDirectUIItemButtons*>(palette.Groups()[4]->ItemAt(0));
    EXPECT_EQ(bar.GetSymbolIcon(41), extension->Image(0));
    auto* numbers = dynamic_cast<CDirectUIItemButtons*>(palette.Groups()[1]->ItemAt(0));
    EXPECT_EQ(bar.GetSymbolIcon(15), numbers->Image(4));
    for (int none : {0, -3, 42, 50, 1800, 1801, 5000})
        EXPECT_EQ(bar.GetSymbolIcon(none), nullptr) << none;
    std::uint32_t pixels[256] = {};
    ASSERT_TRUE(bar.SymbolPixels(31, pixels));  // the red colour swatch
    EXPECT_EQ(pixels[0] >> 24, 0u);             // its corner is transparent
    EXPECT_EQ(pixels[8 * 16 + 8], 0xFFE62828u);
    EXPECT_FALSE(bar.SymbolPixels(42, pixels));

    bar.SelectPage(CMyBarLeft::kBasicSymbols);
    Shot("left-bar-basic-symbols.png");
    // A click on a button offers its symbol to the active map.
    auto* general = dynamic_cast<CDirectUIItemButtons*>(palette.Groups()[0]->ItemAt(0));
    const CRect r = general->m_rect;
    const CPoint third(r.left + 10 + 2 * 22 + 11, r.top + 10 + 11);
    backend.MouseMove(palette.GetSafeHwnd(), third);
    backend.Click(palette.GetSafeHwnd(), third);
    backend.RunUntilIdle();
    ASSERT_FALSE(frame.log.empty());
    EXPECT_EQ(frame.log.back(), (Sent{sidebar::WM_FORWARD_TO_VIEW, 3, "0"}));
}

TEST_F(LeftBar, CustomSymbolsComeInGroupsOfTen)
{
    Make();
    {
        Database db(store::kStoreFileName);
        Query q(db);
        for (int i = 0; i < 23; ++i) {
            const std::vector<BYTE> png = Png(RGB(i * 10, 0, 0));
            ASSERT_TRUE(q.execute("insert into xicon(aid, ainfo) values(?, ?)",
                                  {i, SqlBlob{png.data(), static_cast<int>(png.size())}}));
        }
    }
    bar.FillCustomSymbols();
    CWndDirectUI& palette = bar.CustomSymbols();
    EXPECT_EQ(Titles(palette), (std::vector<std::string>{"[01-10]", "[11-20]", "[21-23]"}));
    auto* last = dynamic_cast<CDirectUIItemButtons*>(palette.Groups()[2]->ItemAt(0));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Count(), 3);
    EXPECT_EQ(last->Value(0), 1821);
    EXPECT_EQ(last->Value(2), 1823);
    auto* second = dynamic_cast<CDirectUIItemButtons*>(palette.Groups()[1]->ItemAt(0));
    EXPECT_EQ(bar.GetSymbolIcon(1812), second->Image(1));
    std::uint32_t pixels[256] = {};
    ASSERT_TRUE(bar.SymbolPixels(1812, pixels));
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0x6E0000u);  // symbol 12 was drawn in red 110
    EXPECT_EQ(bar.GetSymbolIcon(1824), nullptr);
}

TEST_F(LeftBar, FavouritesAreStoredShownListedAndDeleted)
{
    Make();
    const int qid = Int("select max(qid) from qsid");
    const CString group = Gbk("项目'计划");
    const int sid = bar.SaveFavourite(-1, group, Gbk("第一步"), FALSE);
    EXPECT_EQ(sid, qid);  // the group and its first entry take two successive ids
    EXPECT_EQ(Text("select sname from fnode where sid = ?", {sid}), G("项目'计划"));
    EXPECT_EQ(Int("select scid from cnode where sid = ?", {sid}), qid + 1);
    EXPECT_EQ(bar.SaveFavourite(-1, group, CString("it's two"), FALSE), sid);
    EXPECT_EQ(Int("select count(*) from cnode where sid = ?", {sid}), 2);
    EXPECT_EQ(Int("select count(*) from fnode"), 1);

    bar.FillFavourites();
    CWndDirectUI& list = bar.Favourites();
    ASSERT_EQ(Titles(list), (std::vector<std::string>{G("项目'计划")}));
    EXPECT_EQ(list.Groups()[0]->m_data, sid);
    EXPECT_EQ(list.Groups()[0]->m_kind, 2);
    ASSERT_EQ(list.Groups()[0]->ItemCount(), 1);
    EXPECT_EQ(std::string(list.Groups()[0]->ItemAt(0)->GetText().GetString()), G("第一步") + "\nit's two");

    // Replacing keeps only the new entry; a group without entries shows no item.
    bar.SaveFavourite(sid, group, CString("only"), TRUE);
    EXPECT_EQ(Int("select count(*) from cnode where sid = ?", {sid}), 1);
    ASSERT_TRUE(Sql("insert into fnode(sid, sname) values(900, 'empty')"));
    bar.SaveFavourite(-1, CString("last"), CString("one entry"), FALSE);
    bar.FillFavourites();
    EXPECT_EQ(Titles(list), (std::vector<std::string>{G("项目'计划"), "last", "empty"}));
    EXPECT_EQ(list.Groups()[1]->ItemCount(), 1);  // the group listed last with one entry
    EXPECT_EQ(list.Groups()[2]->ItemCount(), 0);

    bar.FindFavourite(CString("last"), CString("shown"), FALSE);
    EXPECT_EQ(list.Groups()[1]->ItemCount(), 2);
    bar.FindFavourite(CString("last"), CString("again"), TRUE);
    EXPECT_EQ(Titles(list).back(), "last");
    EXPECT_EQ(list.Groups().back()->ItemCount(), 1);
    bar.SelectPage(CMyBarLeft::kFavourites);
    bar.FillFavourites();
    Shot("left-bar-favourites.png");

    frame.log.clear();
    bar.SaveFavourite(sid, group, CString("second"), FALSE);
    bar.ListFavourites(sid);
    bar.ListFavourites(900);
    const UINT N = sidebar::WM_BAR_NOTIFY;
    EXPECT_EQ(frame.log, (std::vector<Sent>{{N, 5, G("项目'计划")}, {N, 5, "only"}, {N, 6, "second"}, {N, 5, "empty"}}));

    bar.DeleteFavourite(sid);
    EXPECT_EQ(Int("select count(*) from fnode where sid = ?", {sid}), 0);
    EXPECT_EQ(Int("select count(*) from cnode where sid = ?", {sid}), 0);
}

TEST_F(LeftBar, FavouriteHeaderButtonsAskTheFrame)
{
    Make();
    const int sid = bar.SaveFavourite(-1, CString("g"), CString("e"), FALSE);
    bar.FillFavourites();
    bar.SelectPage(CMyBarLeft::kFavourites);
    backend.RunUntilIdle();
    CWndDirectUI& list = bar.Favourites();
    list.UpdateWindow();
    CDirectUIGroup* g = list.Groups()[0].get();
    frame.log.clear();
    backend.Click(list.GetSafeHwnd(), g->m_rectOpen.CenterPoint());
    backend.RunUntilIdle();
    backend.Click(list.GetSafeHwnd(), list.Groups()[0]->m_rectDelete.CenterPoint());
    backend.RunUntilIdle();
    const UINT N = sidebar::WM_BAR_NOTIFY;
    EXPECT_EQ(frame.log, (std::vector<Sent>{{N, 3, std::to_string(sid)}, {N, 4, std::to_string(sid)}}));
    EXPECT_TRUE(list.Groups().empty());
}

TEST_F(LeftBar, AHolderCanOpenTheStoreAfterCreatingTheBar)
{
    ASSERT_TRUE(frame.Make());
    bar.SetOpenStoreOnCreate(false);
    ASSERT_TRUE(bar.Create(&frame, CRect(0, 0, 280, 640), 0xE81B));
    EXPECT_FALSE(std::filesystem::exists(store::kStoreFileName));
    EXPECT_EQ(bar.BasicSymbols().Groups().size(), 5u);  // the palette needs no store
    bar.Library().OpenDatabase();
    ASSERT_TRUE(Sql("insert into fnode(sid, sname) values(5, 'g')"));
    ASSERT_TRUE(Sql("insert into cnode(sid, scid, scname) values(5, 6, 'e')"));
    bar.StoreOpened();
    EXPECT_EQ(Titles(bar.Favourites()), (std::vector<std::string>{"g"}));
    EXPECT_EQ(bar.Library().Tree().GetCount(), 2u);
}

// A holder that brings the store up after creating the bar leaves the pages it reads from the
// store to their first showing: each is filled then, with what the store holds, and the others
// still wait. Reading a page's content fills it as well (the watch list, the outline and the
// notes through the bar's accessors, which the program's commands use).
TEST_F(LeftBar, PagesReadFromTheStoreAreFilledWhenFirstShown)
{
    ASSERT_TRUE(frame.Make());
    bar.SetOpenStoreOnCreate(false);
    ASSERT_TRUE(bar.Create(&frame, CRect(0, 0, 280, 640), 0xE81B));
    bar.Library().OpenDatabase();
    ASSERT_TRUE(Sql("insert into fnode(sid, sname) values(5, 'g')"));
    ASSERT_TRUE(Sql("insert into cnode(sid, scid, scname) values(5, 6, 'e')"));
    ASSERT_TRUE(Sql("insert into sbuff(sid, sname, stag) values(8, 'plan', 'a plan')"));
    ASSERT_TRUE(Sql("insert into slook(sid, sname, sdesc) values(9, 'q', 'd')"));
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist, sdate, scolor, sconcern, stag) "
                    "values(12, 0, 'watched', 9, 0, 0, 0, 1, '')"));
    ASSERT_TRUE(Sql("insert into snote(sid, sname, scolor, spercent, stype) values(14, 'note', 0, 0, 0)"));
    // The page shown when the store comes up (the watch list until another is chosen) is filled
    // at once; the program chooses its start page first.
    bar.SelectPage(CMyBarLeft::kLibraryTree);
    bar.StoreOpened();
    backend.RunUntilIdle();
    const int pages[] = {CMyBarLeft::kFavourites, CMyBarLeft::kCustomSymbols, CMyBarLeft::kSavedQueries,
                         CMyBarLeft::kTemplates,  CMyBarLeft::kOutline,       CMyBarLeft::kWatchList,
                         CMyBarLeft::kStickyNotes};
    for (int page : pages)
        EXPECT_TRUE(bar.PageFillPending(page)) << page;

    bar.SelectPage(CMyBarLeft::kTemplates);
    backend.RunUntilIdle();
    EXPECT_FALSE(bar.PageFillPending(CMyBarLeft::kTemplates));
    EXPECT_TRUE(bar.PageFillPending(CMyBarLeft::kSavedQueries));
    EXPECT_EQ(bar.Templates().RowCount(), 3);  // the two built-in plans and the stored one
    EXPECT_EQ(bar.Templates().RowData(2), 8u);
    bar.SelectPage(CMyBarLeft::kFavourites);
    backend.RunUntilIdle();
    EXPECT_FALSE(bar.PageFillPending(CMyBarLeft::kFavourites));
    EXPECT_EQ(Titles(bar.Favourites()), (std::vector<std::string>{"g"}));
    // Read without being shown: filled on the spot.
    EXPECT_EQ(bar.SavedQueries().RowCount(), 1);
    EXPECT_FALSE(bar.PageFillPending(CMyBarLeft::kSavedQueries));
    EXPECT_TRUE(bar.CustomSymbols().Groups().empty());
    EXPECT_FALSE(bar.PageFillPending(CMyBarLeft::kCustomSymbols));

    // The outline and the notes when their pages are shown; the watch list when it is read.
    bar.SelectPage(CMyBarLeft::kOutline);
    backend.RunUntilIdle();
    EXPECT_FALSE(bar.PageFillPending(CMyBarLeft::kOutline));
    EXPECT_TRUE(bar.PageFillPending(CMyBarLeft::kStickyNotes));
    bar.SelectPage(CMyBarLeft::kStickyNotes);
    backend.RunUntilIdle();
    EXPECT_FALSE(bar.PageFillPending(CMyBarLeft::kStickyNotes));
    EXPECT_TRUE(bar.PageFillPending(CMyBarLeft::kWatchList));
    EXPECT_EQ(bar.WatchList().ResultLines().size(), 2u);  // the header and the watched map
    EXPECT_FALSE(bar.PageFillPending(CMyBarLeft::kWatchList));
    EXPECT_TRUE(bar.Outline().LibraryTree().GetCount() > 0);
    CTextNote& notes = bar.Notes();
    EXPECT_TRUE(notes.Tree().FindItemByData(notes.Tree().GetRootItem(), 14));
}

// The page icons are drawn when the selector first paints a button of their size: the bar starts
// with every page button in the compact row, so the large icons wait until a button is made large.
// What is painted then is each page's own icon (a rounded square in the page's colour).
TEST_F(LeftBar, PageIconsAreDrawnWhenTheirFirstButtonIsPainted)
{
    Make();
    OutlookTabCtrl& selector = bar.Selector();
    EXPECT_EQ(selector.GetLargeButtonCount(), 0);
    EXPECT_FALSE(selector.ImagesPending(false));
    EXPECT_TRUE(selector.ImagesPending(true));
    // The colour of each image index's square, and a point inside it (left of the white centre).
    const COLORREF colours[] = {RGB(230, 170, 40), RGB(200, 60, 60),  RGB(60, 150, 200), RGB(80, 160, 80),
                                RGB(120, 90, 200), RGB(40, 130, 180), RGB(220, 120, 30), RGB(150, 110, 60),
                                RGB(230, 70, 120), RGB(100, 100, 100), RGB(40, 160, 140), RGB(240, 200, 60)};
    const auto pixel = [&](CPoint p) {
        HDC dc = ::GetDC(selector.GetSafeHwnd());
        const COLORREF c = ::GetPixel(dc, p.x, p.y);
        ::ReleaseDC(selector.GetSafeHwnd(), dc);
        return c;
    };
    const CRect compact = selector.GetItemHandle(3)->button;  // 节点类型, icon 4
    const CPoint compactIcon(compact.left + (compact.Width() - 16) / 2, compact.top + (compact.Height() - 16) / 2);
    EXPECT_EQ(pixel(compactIcon + CPoint(4, 8)), colours[4]);
    EXPECT_EQ(selector.GetCompactButtonWidth(), 22);
    EXPECT_EQ(selector.GetLargeButtonHeight(), 30);

    selector.SetLargeButtonCount(2);
    selector.Update();
    backend.RunUntilIdle();
    EXPECT_FALSE(selector.ImagesPending(true));
    const CRect large = selector.GetItemHandle(1)->button;  // 名称分类, icon 0
    const CPoint largeIcon(large.left + 5, large.top + (large.Height() - 24) / 2);
    EXPECT_EQ(pixel(largeIcon + CPoint(5, 12)), colours[0]);
    Shot("left-bar-large-buttons.png");
}

// The basic palette's pictures are drawn only when something needs them: its page shown or a
// symbol's picture asked for by a map. What is drawn then is the same palette as always.
TEST_F(LeftBar, TheBasicPaletteIsDrawnWhenItsPageIsShownOrASymbolIsAskedFor)
{
    struct Case {
        const char* name;
        std::function<void(CMyBarLeft&)> need;
    };
    const Case cases[] = {
        {"page selected", [](CMyBarLeft& b) { b.SelectPage(CMyBarLeft::kBasicSymbols); }},
        {"symbol picture asked for", [](CMyBarLeft& b) { EXPECT_NE(b.GetSymbolIcon(15), nullptr); }},
        {"symbol pixels asked for",
         [](CMyBarLeft& b) {
             std::uint32_t pixels[256] = {};
             EXPECT_TRUE(b.SymbolPixels(31, pixels));
         }},
    };
    ASSERT_TRUE(frame.Make());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto left = std::make_unique<CMyBarLeft>();
        ASSERT_TRUE(left->Create(&frame, CRect(0, 0, 280, 640), 0xE81B));
        backend.RunUntilIdle();
        EXPECT_FALSE(left->BasicSymbolsDrawn());
        left->SelectPage(CMyBarLeft::kFavourites);
        backend.RunUntilIdle();
        EXPECT_FALSE(left->BasicSymbolsDrawn());
        c.need(*left);
        backend.RunUntilIdle();
        EXPECT_TRUE(left->BasicSymbolsDrawn());
        EXPECT_EQ(Titles(left->BasicSymbols()), Lines({"一般", "数字", "状态", "颜色", "扩展"}));
        left->DestroyWindow();
        backend.RunUntilIdle();
    }
}
