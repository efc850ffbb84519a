// The bottom bar and the left bar's panes in the running program. While the bottom bar is shown
// it follows the active map: a node carrying the node-page mark shows its own pages, any other
// selection the map's stand-in node, and the pages of the node shown before are written back
// first (also when another map comes forward and when the main window closes). The map's node
// page commands work on the node the bar shows, showing the bar first. The shared-image,
// template, saved-search and note panes reach the frame: a gallery picture goes into the map, a
// template or a note opens as a new map, a saved search reopens on the locate page.
#include "ShellTestSupport.h"

#include "imaging/CxImage.h"
#include "mapdoc/CMapDocument.h"
#include "platform/base/CodePage.h"
#include "platform/shell/FileDialogs.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "pages/CChildFrame5.h"
#include "shell/ShellIds.h"
#include "shell/ShellServices.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarBottom.h"
#include "sidebars/CMyBarLeft.h"
#include "store/Database.h"
#include "store/Query.h"

#include <fstream>

using namespace shelltest;
using namespace shell;

namespace {

class BottomBarWiring : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    }
    SideBars& Bars() { return *Frame().DockedBars(); }
    CMyBarBottom& Bar() { return *Bars().BottomContent(); }
    CMyBarLeft& Navigation() { return *Bars().Navigation(); }
    bool BarShown() { return Bars().BottomBar().IsWindowVisible() != FALSE; }
    MapChildFrame* NewMap()
    {
        Command(ID_FILE_NEW);
        Settle();
        return Frame().ActiveMapFrame();
    }
    // A child of the central topic, with the node-page mark when `marked`.
    static CTreeNode* Child(MapChildFrame& map, const char* title, bool marked)
    {
        CMapDocument& doc = map.Document();
        CTreeNode* node = doc.AppendChild(doc.RightRoot, G(title), 0x800080, true, false);
        if (marked) {
            node->Attachment.Id = 4;
            node->Attachment.Shown = 1;
        }
        return node;
    }
    // Selects a node as a click does: the map reports its selection to the frame.
    void Select(MapChildFrame& map, CTreeNode* node)
    {
        map.View().Canvas().SelectNode(node);
        map.View().Canvas().NotifySelectionProperties(0, 0);
        Settle();
        Bar().Pictures().FinishLoading();
        Settle();
    }
    std::string PageText()
    {
        CString text;
        Bar().Text().GetWindowText(text);
        return U(text);
    }
    std::string Caption() { return U(Bar().Title().TitleText()); }
    static std::string Key(const MapChildFrame& map, const char* code)
    {
        return " where sid = " + std::string(map.IdText().GetString()) + " and nodeid = " + std::string(code + 1);
    }
    std::string WritePng(const std::string& name, int width, int height, COLORREF colour)
    {
        CxImage picture;
        picture.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, CxImageFormat::Png);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.SetPixelColor(x, y, (x / 8 + y / 8) % 2 ? colour : RGB(250, 240, 200));
        const std::filesystem::path path = folder / name;
        EXPECT_TRUE(picture.Save(codepage::Utf8ToGbk(path.string()).c_str(), CxImageFormat::Png));
        return path.string();
    }
    // A double click on a row, scrolled into view first as the user would.
    void DoubleClickRow(CListBox& list, int row)
    {
        list.SetTopIndex(row);
        Settle();
        CRect rect;
        list.GetItemRect(row, &rect);
        const POINT at{rect.left + 40, rect.top + 3};
        for (int i = 0; i < 2; ++i) {
            backend.MouseDown(list.GetSafeHwnd(), at);
            backend.MouseUp(list.GetSafeHwnd(), at);
        }
        Settle();
    }
    void Shot(const char* name)
    {
        ::RedrawWindow(Frame().m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Settle();
        EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / name).string()));
    }
};

TEST_F(BottomBarWiring, TheShownBarFollowsTheSelectionAndWritesBackTheNodeItLeaves)
{
    ASSERT_TRUE(Start());
    MapChildFrame* map = NewMap();
    ASSERT_NE(map, nullptr);
    CTreeNode* first = Child(*map, "第一", true);
    CTreeNode* second = Child(*map, "第二", true);
    CTreeNode* plain = Child(*map, "普通", false);
    const std::string firstKey = Key(*map, first->Code.GetString());

    // A hidden bar follows nothing.
    Select(*map, first);
    EXPECT_TRUE(Bar().MapId().IsEmpty());

    // "扩展栏" shows the selected node's pages under its title.
    Command(ID_MAP_BOTTOM_BAR);
    Settle();
    ASSERT_TRUE(BarShown());
    EXPECT_EQ(Bar().MapId(), map->IdText());
    EXPECT_EQ(Bar().NodeCode(), first->Code);
    EXPECT_EQ(Caption(), "图: 新建导图, 节点: 第一");
    Bar().Text().SetText(CString("first's text"));
    Bar().Grid().QuickSetText(1, 2, "cell one");

    // Another marked node: the first one's pages are written, the second's (empty) shown.
    Select(*map, second);
    EXPECT_EQ(Bar().NodeCode(), second->Code);
    EXPECT_EQ(Caption(), "图: 新建导图, 节点: 第二");
    EXPECT_EQ(PageText(), "");
    EXPECT_NE(Text("select yinfo from yfile" + firstKey).find("first's text"), std::string::npos);
    EXPECT_NE(Text("select yinfo from yfile2" + firstKey).find("cell one"), std::string::npos);
    Bar().Text().SetText(G("第二页"));

    // A node without the mark shows the map's stand-in node.
    Select(*map, plain);
    EXPECT_EQ(Bar().NodeCode(), CString("N1217"));
    EXPECT_EQ(Caption(), "图: 新建导图, 节点: 未选择");

    // Back on the first node its pages read back; selecting it again keeps an edit.
    Select(*map, first);
    EXPECT_EQ(PageText(), "first's text");
    EXPECT_EQ(std::string(Bar().Grid().QuickGetText(1, 2)), "cell one");
    Bar().Text().SetText(CString("edited"));
    Select(*map, first);
    EXPECT_EQ(PageText(), "edited");
    Select(*map, second);
    EXPECT_EQ(PageText(), "第二页");

    // Another map coming forward takes the bar, after the shown node was written.
    Select(*map, first);
    Bar().Text().SetText(CString("before the other map"));
    MapChildFrame* other = NewMap();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, map);
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(Bar().MapId(), other->IdText());
    EXPECT_EQ(Bar().NodeCode(), CString("N1217"));
    EXPECT_NE(Text("select yinfo from yfile" + firstKey).find("before the other map"), std::string::npos);

    // Hidden again, the bar no longer follows.
    Command(ID_MAP_BOTTOM_BAR);
    Settle();
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(Frame().m_bottomBarShown, 0);
    CTreeNode* marked = Child(*other, "另一个", true);
    Select(*other, marked);
    EXPECT_EQ(Bar().NodeCode(), CString("N1217"));

    // The main window's close writes the shown pages (the unsaved maps are let go).
    Command(ID_MAP_BOTTOM_BAR);
    Settle();
    EXPECT_EQ(Bar().NodeCode(), marked->Code);
    Bar().Text().SetText(CString("at close"));
    const std::string markedKey = Key(*other, marked->Code.GetString());
    Frame().SendMessage(WM_CLOSE);
    Settle();
    EXPECT_NE(Text("select yinfo from yfile" + markedKey).find("at close"), std::string::npos);
}

// Docked at the bottom, the bar's title strip draws a close cross at its right end: a click on
// it closes the bar as the side bars' close buttons do, and the bar stays closed when the next
// map opens. A click on the rest of the strip closes nothing.
TEST_F(BottomBarWiring, TheCrossOnTheBarsTitleStripClosesIt)
{
    ASSERT_TRUE(Start());
    MapChildFrame* map = NewMap();
    ASSERT_NE(map, nullptr);
    Command(ID_MAP_BOTTOM_BAR);
    Settle();
    ASSERT_TRUE(BarShown());
    ASSERT_FALSE(Bars().BottomBar().IsFloating());
    ASSERT_TRUE(Bars().BottomBar().IsHorzDocked());
    EXPECT_FALSE(Bars().BottomBar().CloseButtonShown());  // the bar's own button is a side bar's
    ASSERT_EQ(Frame().m_bottomBarShown, 1);
    Shot("bottom-bar-docked-cross.png");

    CTitleInfoWnd& title = Bar().Title();
    CRect strip;
    title.GetClientRect(&strip);
    backend.Click(title.m_hWnd, POINT{strip.left + 40, strip.CenterPoint().y});
    Settle();
    EXPECT_TRUE(BarShown());

    // The cross is drawn from 11 pixels before the right end, 7 down.
    backend.Click(title.m_hWnd, POINT{strip.right - 8, 10});
    Settle();
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(Frame().m_bottomBarShown, 0);
    Shot("bottom-bar-closed-by-cross.png");
    EXPECT_NE(NewMap(), nullptr);
    EXPECT_FALSE(BarShown());
}

TEST_F(BottomBarWiring, NodePageCommandsShowTheBarOnTheSelectedNodeAndItsPage)
{
    ASSERT_TRUE(Start());
    MapChildFrame* map = NewMap();
    ASSERT_NE(map, nullptr);
    CTreeNode* node = Child(*map, "附件", true);
    Select(*map, node);
    ASSERT_FALSE(BarShown());
    const std::string key = Key(*map, node->Code.GetString());

    // Files: the bar comes up on the node, on its file page, with the files listed and stored.
    AnswerFileDialog({WriteFile("plan.txt", "plan"), WriteFile("empty.bin", ""), WriteFile("notes.md", "# notes")});
    Command(ID_NODE_IMPORT_FILES);
    Settle();
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(Frame().m_bottomBarShown, 1);
    EXPECT_EQ(Bar().NodeCode(), node->Code);
    EXPECT_EQ(Bar().CurrentPage(), CMyBarBottom::kFilePage);
    EXPECT_EQ(Bar().Files().GetItemCount(), 3);
    EXPECT_EQ(Count("select count(*) from xfile2" + key), 3);
    Shot("bottom-bar-in-frame-files.png");

    // Pictures: the picture page with the new thumbnail.
    AnswerFileDialog({WritePng("shot.png", 200, 120, RGB(30, 110, 210))}, 3);
    Command(ID_NODE_IMPORT_PICTURE);
    Bar().Pictures().FinishLoading();
    Settle();
    EXPECT_EQ(Bar().CurrentPage(), CMyBarBottom::kPicturePage);
    EXPECT_EQ(Bar().Pictures().Strip().GetItemCount(), 1);
    EXPECT_EQ(Count("select count(*) from xfile" + key + " and xpage = 3 and xtype = 4"), 1);
    EXPECT_EQ(Bar().Pictures().ShowPicture(0), 1);
    Shot("bottom-bar-in-frame-pictures.png");

    // Text: read into the text page, stored when the node is left.
    AnswerFileDialog({WriteFile("words.txt", "imported words\r\n")});
    Command(ID_NODE_IMPORT_TEXT);
    Settle();
    EXPECT_EQ(Bar().CurrentPage(), CMyBarBottom::kTextPage);
    EXPECT_EQ(PageText().rfind("imported words", 0), 0u);
    Select(*map, map->Document().RightRoot);
    EXPECT_NE(Text("select yinfo from yfile" + key).find("imported words"), std::string::npos);

    // Exports work on the node shown: back on the node, its files go to the chosen folder.
    Select(*map, node);
    for (int i = 0; i < Bar().Files().GetItemCount(); ++i)
        Bar().Files().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directories(out);
    AnswerFileDialog({out.string()});
    Command(ID_NODE_EXPORT_FILES);
    Settle();
    EXPECT_TRUE(std::filesystem::exists(out / "plan.txt"));
    EXPECT_TRUE(std::filesystem::exists(out / "notes.md"));
    EXPECT_EQ(std::filesystem::file_size(out / "empty.bin"), 0u);
}

TEST_F(BottomBarWiring, GalleryPicturesGoIntoTheActiveMap)
{
    ASSERT_TRUE(Start());
    MapChildFrame* map = NewMap();
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    const int before = Count("select max(yid) from ysid");
    // The main frame's import goes through the pane: every chosen path takes an id.
    AnswerFileDialog({WritePng("a.png", 120, 60, RGB(200, 40, 40)), WriteFile("b.txt", "not a picture"),
            WritePng("c.png", 60, 120, RGB(40, 160, 40))});
    Command(ID_IMPORT_SHARED_IMAGES);
    Navigation().Gallery().FinishLoading();
    Settle();
    EXPECT_EQ(Navigation().SelectedPage(), CMyBarLeft::kSharedImages);
    EXPECT_EQ(Navigation().Gallery().Ids(), (std::vector<DWORD>{static_cast<DWORD>(before + 1),
                                                                static_cast<DWORD>(before + 3)}));
    EXPECT_EQ(Count("select max(yid) from ysid"), before + 3);
    Navigation().Gallery().OnListNotify(0, 1);
    Settle();
    Shot("gallery-in-frame.png");

    // A double click puts a copy into the map as a picture, one change of the map.
    const size_t pictures = doc.ImageNodes.size();
    Navigation().Gallery().OnListNotify(1, 1);
    Settle();
    EXPECT_EQ(doc.ImageNodes.size(), pictures + 1);
    ASSERT_NE(doc.SelectedImage, nullptr);
    EXPECT_TRUE(map->IsModified());

    // The clear command empties the pane and the store.
    Command(ID_CLEAR_SHARED_IMAGES);
    Settle();
    EXPECT_EQ(Navigation().Gallery().List().GetItemCount(), 0);
    EXPECT_EQ(Count("select count(*) from yicon"), 0);
}

TEST_F(BottomBarWiring, TemplatesSavedSearchesAndNotesOpenFromTheirPanes)
{
    PrepareStore({"insert into slook(sid, sname, sdesc) values (41, 'weekly', 'open tasks')",
                  "insert into snote(sid, sname, scolor, spercent, stype) values (6, 'groceries', 0, 0, 0)",
                  "insert into sitem(sid, scid, stext, stype) values (6, 1, 'milk', 0), (6, 2, 'bread', 0)"});
    ASSERT_TRUE(Start());
    MapChildFrame* map = NewMap();
    ASSERT_NE(map, nullptr);

    // A map saved as a template appears in the template list and opens as a new map.
    map->Document().LeftRoot->Title.Text = G("周报");
    map->Document().RightRoot->Title.Text = G("周报");
    Command(ID_SAVE_AS_TEMPLATE);
    Settle();
    CTextPool& templates = Navigation().Templates();
    ASSERT_EQ(templates.RowCount(), 3);
    EXPECT_EQ(U(templates.RowText(2)).find("名称:周报"), 2u);
    Navigation().SelectPage(CMyBarLeft::kTemplates);
    Settle();
    DoubleClickRow(templates.List(), 2);
    MapChildFrame* fromTemplate = Frame().ActiveMapFrame();
    ASSERT_NE(fromTemplate, nullptr);
    EXPECT_NE(fromTemplate, map);
    EXPECT_EQ(U(fromTemplate->Document().GetTitleText()).rfind("周报", 0), 0u);
    // The built-in week plan opens as a new map too.
    DoubleClickRow(templates.List(), 0);
    EXPECT_NE(Frame().ActiveMapFrame(), fromTemplate);
    EXPECT_NE(Frame().ActiveMapFrame(), nullptr);

    // A saved search reopens on the locate page; one saved since shows once the page asks.
    CTextNode& searches = Navigation().SavedQueries();
    ASSERT_EQ(searches.RowCount(), 1);
    Navigation().SelectPage(CMyBarLeft::kSavedQueries);
    Settle();
    DoubleClickRow(searches.List(), 0);
    auto* locate = dynamic_cast<CChildFrame5*>(Frame().FindFrameBySid(kLocatePageId));
    ASSERT_NE(locate, nullptr);
    EXPECT_EQ(Frame().MDIGetActive(), locate);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into slook(sid, sname, sdesc) values (42, 'later', '')"));
    }
    Frame().Bars().ReloadSavedSearches();
    EXPECT_EQ(searches.RowCount(), 2);

    // The sticky-note mode adds a note: the note pane shows it when the mode ends, and a double
    // click on a note makes a map of its lines.
    Frame().Services()->SetStickyNotesRunner([](CMainFrame&) {
        Database db(store::kStoreFileName);
        Query q(db);
        q.execute("insert into snote(sid, sname, scolor, spercent, stype) values (7, 'trip', 0, 0, 1)");
        return static_cast<INT_PTR>(IDCANCEL);
    });
    Command(ID_STICKY_MODE);
    Settle();
    CTextNote& notes = Navigation().Notes();
    CTreeCtrlDrag2& tree = notes.Tree();
    EXPECT_NE(tree.FindItemByData(tree.GetRootItem(), 7), nullptr);
    HTREEITEM groceries = tree.FindItemByData(tree.GetRootItem(), 6);
    ASSERT_NE(groceries, nullptr);
    Navigation().SelectPage(CMyBarLeft::kStickyNotes);
    Settle();
    tree.SelectItem(groceries);
    Settle();
    EXPECT_EQ(notes.Lines().GetCount(), 2);
    Shot("notes-in-frame.png");
    CRect rect;
    ASSERT_TRUE(tree.GetItemRect(groceries, &rect, TRUE));
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y));
    Settle();
    MapChildFrame* fromNote = Frame().ActiveMapFrame();
    ASSERT_NE(fromNote, nullptr);
    EXPECT_EQ(U(fromNote->Document().GetTitleText()), "groceries");
    const CTreeNode* line = fromNote->Document().RightRoot->FirstChild;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(U(line->Title.Text), "milk");
}

} // namespace
