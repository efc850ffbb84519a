// The main frame's docked bars as a user meets them: the library tree in the left bar shows
// the stored maps, documents and tables; a double click or Enter opens an item (or brings its
// tab forward); renaming, deleting and moving in the tree reach the store; a saved new map
// appears in the tree; the left bar closes by its button and comes back by its command; the
// bottom and right bars follow the frame's flags; the bars' sizes outlive the program; and
// screenshots of the whole frame and of the chevron pop-up on a narrow frame.
#include "ShellTestSupport.h"

#include "controls/CPropTreeItemCombo.h"
#include "controls/CPropTreeItemEdit.h"
#include "platform/gdi/Gdi.h"
#include "docking/OutlookTabCtrl.h"
#include "platform/mfc/CDockBar.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "mapdoc/CMapDocument.h"
#include "shell/MapChildFrame.h"
#include "sidebars/CMyBarBottom.h"
#include "sidebars/CMyBarRight.h"
#include "sidebars/CTextDataBase.h"

using namespace shelltest;
using namespace shell;

namespace {

class SideBarsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    }
    void StartWithRows()
    {
        PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist) values (77, 1, 'Alpha', '', 9, 0)",
                      "insert into sinfo(sid, spid, sname, stag, stree, slist) values (10000005, 1, "
                      "'Notes', '{\\rtf1\\ansi hello}', 9, 1)",
                      "insert into sinfo(sid, spid, sname, stree, slist) values (50, 0, 'Folder', 0, 0)"});
        ASSERT_TRUE(Start());
    }
    CTextDataBase& Library() { return *Frame().DockedBars()->Library(); }
    CTreeCtrlDrag& Tree() { return Library().Tree(); }
    HTREEITEM Item(int sid) { return Library().FindItemBySid(sid); }
    void DoubleClick(HTREEITEM item)
    {
        Tree().SelectItem(item);
        Tree().EnsureVisible(item);
        Settle();
        RECT r{};
        ASSERT_TRUE(Tree().GetItemRect(item, &r, TRUE));
        const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        backend.Click(Tree().m_hWnd, p);
        backend.Click(Tree().m_hWnd, p);
        Settle();
    }
    void KeyOnTree(HTREEITEM item, UINT key)
    {
        Tree().SelectItem(item);
        Tree().SetFocus();
        Settle();
        backend.PressKey(key);
        Settle();
    }
    static int Width(CWnd& w)
    {
        RECT r{};
        w.GetWindowRect(&r);
        return r.right - r.left;
    }
    static int Height(CWnd& w)
    {
        RECT r{};
        w.GetWindowRect(&r);
        return r.bottom - r.top;
    }
};

// A left bar content of another kind: a page selector with twelve compact buttons whose first
// page is the library pane, as the navigation bar will be.
class TwelvePages : public OutlookTabCtrl {
public:
    CTextDataBase library;
    std::vector<std::unique_ptr<CWnd>> pages;

    bool Make(CWnd* bar)
    {
        if (!Create(bar, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, 1002))
            return false;
        CImageList images;
        images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 12, 0);
        for (int i = 0; i < 12; ++i) {
            std::vector<std::uint32_t> bits(16 * 16, 0xFFFF00FF);
            const std::uint32_t colour = 0xFF000000u | (static_cast<std::uint32_t>(i * 20) << 16) | 0x4080u;
            for (int y = 3; y < 13; ++y)
                for (int x = 3; x < 13; ++x)
                    bits[static_cast<std::size_t>(y * 16 + x)] = colour;
            HBITMAP bitmap = ::CreateBitmap(16, 16, 1, 32, bits.data());
            ImageList_AddMasked(images, bitmap, RGB(255, 0, 255));
            ::DeleteObject(bitmap);
        }
        SetImageLists(&images, &images, nullptr, nullptr);
        static constexpr const char* names[12] = {"文件夹", "日历", "待办", "笔记", "收藏", "模板",
                                                  "图片", "查询", "标签", "最近", "回收站", "设置"};
        if (!library.CreatePane(this, RECT{0, 0, 10, 10}, 3000))
            return false;
        AddItem(library.m_hWnd, G(names[0]), 0, 0);
        for (int i = 1; i < 12; ++i) {
            auto page = std::make_unique<CWnd>();
            const char* cls = AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_WINDOW));
            page->CreateEx(0, cls, G(names[i]), WS_CHILD, RECT{0, 0, 10, 10}, this, 3000 + static_cast<UINT>(i));
            AddItem(page->m_hWnd, G(names[i]), i, i);
            pages.push_back(std::move(page));
        }
        ShowMenuButton(false);
        SetButtonsAlign(1);
        for (int i = 0; i < 12; ++i)
            ShowFewerButtons();
        Update();
        return true;
    }
};

} // namespace

TEST_F(SideBarsTest, TheLeftBarTakesAnotherContent)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist) values (77, 1, 'Alpha', '', 9, 0)"});
    TwelvePages* made = nullptr;
    // The frame is made by start-up: the factory goes in through the main frame's hook.
    CMainFrame::SetDefaultLeftBarFactory([&made](CWnd* bar) {
        LeftBarContent content;
        auto selector = std::make_unique<TwelvePages>();
        if (!selector->Make(bar))
            return content;
        made = selector.get();
        content.library = &selector->library;
        content.window = std::move(selector);
        return content;
    });
    const bool started = Start();
    CMainFrame::SetDefaultLeftBarFactory(nullptr);
    ASSERT_TRUE(started);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Frame().DockedBars()->LeftContent(), made);
    EXPECT_EQ(made->GetCompactButtonCount(), 12);
    EXPECT_EQ(made->GetLargeButtonCount(), 0);
    // The library page works as the plain pane did: its tree holds the stored map.
    ASSERT_NE(Item(77), nullptr);
    Frame().m_bottomBarShown = 1;
    Frame().m_rightBarShown = 1;
    DoubleClick(Item(77));
    ASSERT_NE(Frame().FindFrameBySid(77), nullptr);
    EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "main-frame-left-selector.png").string()));
}

TEST_F(SideBarsTest, StoredItemsShowAndOpenByDoubleClickOrEnter)
{
    StartWithRows();
    ASSERT_NE(Frame().DockedBars(), nullptr);
    ASSERT_NE(Frame().DockedBars()->Library(), nullptr);
    ASSERT_NE(Item(77), nullptr);
    ASSERT_NE(Item(10000005), nullptr);
    ASSERT_NE(Item(50), nullptr);
    EXPECT_EQ(U(Tree().GetItemText(Item(77))), "Alpha");
    // A double click opens the map in a tab under its id.
    DoubleClick(Item(77));
    ASSERT_NE(Frame().FindFrameBySid(77), nullptr);
    EXPECT_EQ(TabTexts(), std::vector<std::string>{" Alpha "});
    // Enter on the document opens it too.
    KeyOnTree(Item(10000005), VK_RETURN);
    ASSERT_NE(Frame().FindFrameBySid(10000005), nullptr);
    EXPECT_EQ(Frame().ItemCount(), 2);
    // Opening the map again brings its tab forward and makes no second child.
    DoubleClick(Item(77));
    EXPECT_EQ(Frame().ItemCount(), 2);
    EXPECT_EQ(Frame().TabStrip().GetCurSel(), 0);
    // A folder opens nothing.
    KeyOnTree(Item(50), VK_RETURN);
    EXPECT_EQ(Frame().ItemCount(), 2);
}

TEST_F(SideBarsTest, RenameDeleteAndMoveReachTheStore)
{
    StartWithRows();
    DoubleClick(Item(77));
    ASSERT_NE(Frame().FindFrameBySid(77), nullptr);
    // Renamed in the tree: the row and the open tab follow.
    Tree().SetItemText(Item(77), G("新名字"));
    Library().SendMessage(::WM_TREE_RENAMED, reinterpret_cast<WPARAM>(Item(77)), 0);
    Settle();
    EXPECT_EQ(Text("select sname from sinfo where sid = 77"), "新名字");
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"  新名字  "});
    // Moved into the folder by the tree: the row's parent follows.
    ASSERT_TRUE(Tree().Drop(Item(10000005), CTreeCtrlDrag::DropTarget{Item(50), false}));
    Settle();
    EXPECT_EQ(Count("select spid from sinfo where sid = 10000005"), 50);
    ASSERT_NE(Item(10000005), nullptr);
    EXPECT_EQ(Tree().GetParentItem(Item(10000005)), Item(50));
    // A move the store refuses leaves the tree as it was.
    struct Refusing : QuietBars {
        bool MoveItemRow(HANDLE, HANDLE) override { return false; }
    } refusing;
    Frame().SetSideBars(&refusing);
    EXPECT_FALSE(Tree().Drop(Item(10000005), CTreeCtrlDrag::DropTarget{Item(1), false}));
    Frame().SetSideBars(Frame().DockedBars());
    EXPECT_EQ(Tree().GetParentItem(Item(10000005)), Item(50));
    EXPECT_EQ(Count("select spid from sinfo where sid = 10000005"), 50);
    // Deleted with the Delete key: the open tab closes and the row goes.
    KeyOnTree(Item(77), VK_DELETE);
    EXPECT_EQ(Frame().FindFrameBySid(77), nullptr);
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 77"), 0);
    EXPECT_EQ(Item(77), nullptr);
}

TEST_F(SideBarsTest, ASavedNewMapAppearsInTheTreeAndReopensAfterARestart)
{
    ASSERT_TRUE(Start());
    Command(ID_FILE_NEW);
    Command(ID_ITEM_SAVE);
    const int id = Frame().ItemIdAt(0);
    HTREEITEM item = Item(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(U(Tree().GetItemText(item)), "中心主题");
    EXPECT_EQ(Tree().GetParentItem(item), Item(1));
    // Saved again under the same name: still one item.
    Command(ID_ITEM_SAVE);
    int named = 0;
    for (HTREEITEM child = Tree().GetChildItem(Item(1)); child; child = Tree().GetNextSiblingItem(child))
        named += U(Tree().GetItemText(child)) == "中心主题" ? 1 : 0;
    EXPECT_EQ(named, 1);
    // The program ends and starts again: the map is in the tree and opens.
    Frame().DestroyWindow();
    Settle();
    app->ExitInstance();
    app = std::make_unique<CBRELLIXApp>();
    app->m_commandLine = "brellix";
    ASSERT_TRUE(Start());
    ASSERT_NE(Item(id), nullptr);
    DoubleClick(Item(id));
    ASSERT_NE(Frame().FindFrameBySid(id), nullptr);
    EXPECT_EQ(TabTexts(), std::vector<std::string>{" 中心主题 "});
}

TEST_F(SideBarsTest, BarsShowHideAndKeepTheirSizes)
{
    ASSERT_TRUE(Start());
    SideBars& bars = *Frame().DockedBars();
    EXPECT_EQ(bars.LeftBar().DockBarId(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(bars.BottomBar().DockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(bars.RightBar().DockBarId(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(Width(bars.LeftBar()), 300);
    CString title;
    bars.LeftBar().GetWindowText(title);
    EXPECT_EQ(U(title), "导航栏");
    // The left bar's close button hides it; its command brings it back.
    RECT w{};
    bars.LeftBar().GetWindowRect(&w);
    const RECT button = bars.LeftBar().CloseButtonRect();
    POINT centre{w.left + (button.left + button.right) / 2, w.top + (button.top + button.bottom) / 2};
    ::ScreenToClient(bars.LeftBar().m_hWnd, &centre);
    backend.Click(bars.LeftBar().m_hWnd, centre);
    Settle();
    EXPECT_FALSE(bars.LeftBarVisible());
    Command(ID_VIEW_LEFT_BAR);
    EXPECT_TRUE(bars.LeftBarVisible());
    // A map shows the bottom and right bars as the frame's flags say; a document hides them.
    Frame().m_bottomBarShown = 1;
    Frame().m_rightBarShown = 1;
    Command(ID_FILE_NEW);
    EXPECT_TRUE(bars.BottomBar().IsWindowVisible());
    EXPECT_TRUE(bars.RightBar().IsWindowVisible());
    Command(ID_NEW_DOCUMENT);
    EXPECT_FALSE(bars.BottomBar().IsWindowVisible());
    EXPECT_FALSE(bars.RightBar().IsWindowVisible());
    // Sizes changed by dragging are kept when the program closes, and found at the next start.
    bars.LeftBar().m_szVert.cx = 240;
    bars.SaveBarSizes();
    Frame().DestroyWindow();
    Settle();
    app->ExitInstance();
    app = std::make_unique<CBRELLIXApp>();
    app->m_commandLine = "brellix";
    ASSERT_TRUE(Start());
    EXPECT_EQ(Width(Frame().DockedBars()->LeftBar()), 240);
}

TEST_F(SideBarsTest, ScreenshotsOfTheFrameWithItsBarsAndOfTheChevron)
{
    StartWithRows();
    Frame().m_bottomBarShown = 1;
    Frame().m_rightBarShown = 1;
    DoubleClick(Item(77));
    SideBars& bars = *Frame().DockedBars();
    ASSERT_TRUE(bars.BottomBar().IsWindowVisible());
    ASSERT_TRUE(bars.RightBar().IsWindowVisible());
    EXPECT_EQ(Height(bars.BottomBar()), 200);
    EXPECT_EQ(Width(bars.RightBar()), 300);
    // The rebar is at the top, above the bars; the status bar at the bottom.
    RECT rebar{};
    Frame().ReBar().GetWindowRect(&rebar);
    RECT left{};
    bars.LeftBar().GetWindowRect(&left);
    EXPECT_LE(rebar.bottom, left.top);
    EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "main-frame-docked-bars.png").string()));
    // Narrow, with the bars put away: the toolbar is cut off and the chevron offers the rest.
    Command(ID_VIEW_LEFT_BAR);
    Frame().HideSideBars();
    Frame().ShowWindow(SW_RESTORE);
    Frame().SetWindowPos(nullptr, 0, 0, 130, 300, SWP_NOZORDER | SWP_NOMOVE);
    Settle();
    RECT band{};
    Frame().ReBar().GetReBarCtrl().GetRect(0, &band);
    backend.Click(Frame().ReBar().m_hWnd, POINT{band.right - 8, (band.top + band.bottom) / 2});
    Settle();
    CChevDrop* popup = Frame().ReBar().Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->IsWindowVisible());
    EXPECT_GT(popup->ButtonCount(), 0);
    EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "main-frame-narrow.png").string()));
    EXPECT_TRUE(headless::SaveWindowPng(popup->m_hWnd, (OutFolder() / "main-frame-chevron-popup.png").string()));
    // The last buttons of the toolbar are the ones cut off.
    bool lastOffered = false;
    for (int i = 0; i < popup->ButtonCount(); ++i) {
        TBBUTTON b{};
        popup->ToolBar().GetButton(i, &b);
        lastOffered = lastOffered || static_cast<UINT>(b.idCommand) == ID_INSERT_LOWER_SIBLING;
    }
    EXPECT_TRUE(lastOffered);
}

TEST_F(SideBarsTest, TheMapFramesBarCommandsShowAndHideTheRightAndBottomBars)
{
    ASSERT_TRUE(Start());
    SideBars& bars = *Frame().DockedBars();
    Command(ID_FILE_NEW);
    EXPECT_FALSE(bars.RightBar().IsWindowVisible());
    EXPECT_FALSE(bars.BottomBar().IsWindowVisible());
    Command(shell::ID_MAP_PROPERTY_BAR);
    EXPECT_TRUE(bars.RightBar().IsWindowVisible());
    EXPECT_EQ(Frame().m_rightBarShown, 1);
    Command(shell::ID_MAP_BOTTOM_BAR);
    EXPECT_TRUE(bars.BottomBar().IsWindowVisible());
    Command(shell::ID_MAP_PROPERTY_BAR);
    EXPECT_FALSE(bars.RightBar().IsWindowVisible());
    EXPECT_EQ(Frame().m_rightBarShown, 0);
    // The next map keeps the choice.
    Command(ID_FILE_NEW);
    EXPECT_TRUE(bars.BottomBar().IsWindowVisible());
    EXPECT_FALSE(bars.RightBar().IsWindowVisible());
}

// The bottom and right bars start hidden, and their content is made only when a bar is first
// shown: what they were told meanwhile (the active map's properties and its selected node, the
// node whose pages to show) is what they show then, and the content fills its bar.
TEST_F(SideBarsTest, HiddenBarsAreMadeWhenFirstShownWithWhatTheyWereToldMeanwhile)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist, stxt, sstate) "
                  "values (77, 1, 'Alpha', '', 9, 0, 'budget', 2)"});
    ASSERT_TRUE(Start());
    SideBars& bars = *Frame().DockedBars();
    EXPECT_FALSE(bars.BottomContentMade());
    EXPECT_FALSE(bars.RightContentMade());
    Frame().OpenItem(77);
    Settle();
    auto* map = dynamic_cast<MapChildFrame*>(Frame().FindFrameBySid(77));
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    CTreeNode* node = doc.AppendChild(doc.RightRoot, G("预算"), 0x800080, true, false);
    map->View().Canvas().SelectNode(node);
    map->View().Canvas().NotifySelectionProperties(0, 0);  // as a click does
    Settle();
    // The bottom bar, hidden, is given a node to show when it is next shown.
    bars.ShowBottomBar(0, map->IdText(), G("Alpha"), G("预算"), CString("N5"));
    Settle();
    EXPECT_FALSE(bars.RightContentMade()) << "a hidden bar is told, not made";
    EXPECT_FALSE(bars.BottomContentMade());
    EXPECT_FALSE(bars.RightBar().IsWindowVisible());
    EXPECT_FALSE(bars.BottomBar().IsWindowVisible());

    const auto fills = [](CWnd& bar, CWnd& content) {
        RECT inside{}, made{};
        bar.GetClientRect(&inside);
        content.GetWindowRect(&made);
        return made.right - made.left == inside.right && made.bottom - made.top == inside.bottom && inside.right > 0;
    };
    Command(shell::ID_MAP_PROPERTY_BAR);
    ASSERT_TRUE(bars.RightContentMade());
    EXPECT_TRUE(bars.RightBar().IsWindowVisible());
    CMyBarRight* right = bars.RightContent();
    ASSERT_NE(right->View(), nullptr);
    EXPECT_EQ(right->StateItem()->GetValue(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<LPCSTR>(right->KeywordsItem()->GetValue())), "budget");
    EXPECT_EQ(U(reinterpret_cast<LPCSTR>(right->TitleItem()->GetValue())), "预算");
    EXPECT_TRUE(fills(bars.RightBar(), *right));
    EXPECT_FALSE(bars.BottomContentMade());

    Frame().m_bottomBarShown = 1;
    bars.ShowBottomAndRight(true, true);
    Settle();
    ASSERT_TRUE(bars.BottomContentMade());
    CMyBarBottom* bottom = bars.BottomContent();
    EXPECT_TRUE(bars.BottomBar().IsWindowVisible());
    EXPECT_EQ(bottom->MapId(), map->IdText());
    EXPECT_EQ(U(bottom->NodeCode()), "N5");
    EXPECT_TRUE(fills(bars.BottomBar(), *bottom));
}
