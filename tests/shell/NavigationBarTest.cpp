// The navigation bar in the main frame's left bar: it starts on the stored page, its palettes
// give the active map its node symbols (and their pictures), and its favourites insert their
// entries into the active map and are deleted from the store.
#include "ShellTestSupport.h"

#include "mapdoc/CMapDocument.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "sidebars/CMyBarLeft.h"

using namespace shelltest;

namespace {

CPoint ListPoint(CWndDirectUI& list, CPoint listPoint)
{
    return CPoint(listPoint.x, listPoint.y - list.ScrollPosition());
}

} // namespace

class NavigationBarTest : public ShellTest {
protected:
    CMyBarLeft& Navigation() { return *Frame().DockedBars()->Navigation(); }
    void ShowPage(int page)
    {
        Navigation().SelectPage(page);
        Settle();
        ::UpdateWindow(Frame().m_hWnd);
        Settle();
    }
};

TEST_F(NavigationBarTest, StartsOnTheStoredPage)
{
    PrepareStore({"update ainit set abar = 4"});
    ASSERT_TRUE(Start());
    ASSERT_NE(Frame().DockedBars()->Navigation(), nullptr);
    EXPECT_EQ(Navigation().SelectedPage(), CMyBarLeft::kBasicSymbols);
    EXPECT_TRUE(Navigation().BasicSymbolsDrawn());  // shown at start, so drawn before the window
    EXPECT_EQ(Frame().DockedBars()->Library(), &Navigation().Library());
}

// A start on another page leaves the palette's pictures undrawn until a map asks for one (or the
// page is shown, as above): the map then draws its symbol with the palette's picture all the same.
TEST_F(NavigationBarTest, TheSymbolPaletteIsDrawnWhenAMapFirstNeedsIt)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Navigation().SelectedPage(), CMyBarLeft::kLibraryTree);
    EXPECT_FALSE(Navigation().BasicSymbolsDrawn());
    Command(shell::ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    std::uint32_t pixels[256] = {};
    ASSERT_TRUE(map->View().Canvas().Painter().SymbolIcon);
    ASSERT_TRUE(map->View().Canvas().Painter().SymbolIcon(12, pixels));
    EXPECT_TRUE(Navigation().BasicSymbolsDrawn());
    CxImage* picture = Navigation().GetSymbolIcon(12);
    ASSERT_NE(picture, nullptr);
    auto* numbers = dynamic_cast<CDirectUIItemButtons*>(Navigation().BasicSymbols().Groups()[1]->ItemAt(0));
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(picture, numbers->Image(1));
}

TEST_F(NavigationBarTest, PaletteButtonsSetTheSymbolOfTheActiveMapsNode)
{
    ASSERT_TRUE(Start());
    Command(shell::ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    map->View().SetFocus();
    backend.PressKey(VK_INSERT);  // a child node, selected
    Settle();
    CTreeNode* node = map->Document().GetSelectedNode();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node, map->Document().RightRoot);
    ShowPage(CMyBarLeft::kBasicSymbols);
    CWndDirectUI& palette = Navigation().BasicSymbols();
    auto* numbers = dynamic_cast<CDirectUIItemButtons*>(palette.Groups()[1]->ItemAt(0));
    ASSERT_NE(numbers, nullptr);
    const CRect r = numbers->m_rect;
    const CPoint second = ListPoint(palette, CPoint(r.left + 10 + 22 + 11, r.top + 10 + 11));
    backend.MouseMove(palette.GetSafeHwnd(), second);
    backend.Click(palette.GetSafeHwnd(), second);
    Settle();
    EXPECT_EQ(node->Symbol.Id, 12);
    EXPECT_EQ(node->Symbol.Shown, 1);
    // The map draws that symbol with the palette's picture.
    std::uint32_t pixels[256] = {};
    ASSERT_TRUE(map->View().Canvas().Painter().SymbolIcon);
    ASSERT_TRUE(map->View().Canvas().Painter().SymbolIcon(12, pixels));
    std::uint32_t expected[256] = {};
    ASSERT_TRUE(Navigation().SymbolPixels(12, expected));
    EXPECT_TRUE(std::equal(std::begin(pixels), std::end(pixels), std::begin(expected)));
    EXPECT_FALSE(map->View().Canvas().Painter().SymbolIcon(999, pixels));
    ::RedrawWindow(Frame().m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle();
    EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "main-frame-symbol-palette.png").string()));
}

TEST_F(NavigationBarTest, FavouritesInsertTheirEntriesAndAreDeleted)
{
    ASSERT_TRUE(Start());
    Command(shell::ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    CTreeNode* root = map->Document().GetSelectedNode();
    ASSERT_NE(root, nullptr);
    const int sid = Navigation().SaveFavourite(-1, G("会议'准备"), G("议程"), FALSE);
    Navigation().SaveFavourite(sid, G("会议'准备"), G("材料"), FALSE);
    Navigation().FillFavourites();
    ShowPage(CMyBarLeft::kFavourites);
    CWndDirectUI& list = Navigation().Favourites();
    ASSERT_EQ(list.Groups().size(), 1u);
    CDirectUIGroup* group = list.Groups()[0].get();
    backend.Click(list.GetSafeHwnd(), ListPoint(list, group->m_rectOpen.CenterPoint()));
    Settle();
    // The group's name under the selected node, its first entry under that, the next beside it.
    ASSERT_NE(root->FirstChild, nullptr);
    CTreeNode* made = root->FirstChild;
    EXPECT_EQ(U(made->Title.Text), "会议'准备");
    ASSERT_NE(made->FirstChild, nullptr);
    EXPECT_EQ(U(made->FirstChild->Title.Text), "议程");
    ASSERT_NE(made->FirstChild->NextSibling, nullptr);
    EXPECT_EQ(U(made->FirstChild->NextSibling->Title.Text), "材料");

    backend.Click(list.GetSafeHwnd(), ListPoint(list, list.Groups()[0]->m_rectDelete.CenterPoint()));
    Settle();
    EXPECT_TRUE(list.Groups().empty());
    EXPECT_EQ(Count("select count(*) from fnode"), 0);
    EXPECT_EQ(Count("select count(*) from cnode"), 0);
}
