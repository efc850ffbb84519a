// A map in real use through the program's own frame, bars and view, read back from the map, the
// store, the bars and the screen: the toolbar's and menus' inserts show the new node in the
// property bar and scroll it into view; a relation line's words and a memo keep the colour they
// are typed in through an undo and a store round trip; a bigger or smaller text is laid out
// again at once; a click beside a node's edge makes no node while a drag out of it does, and
// Ctrl+Z takes it away; the central topic's favourites hold the children of both sides; and a
// map saved as a template is stored, listed and opens again.
#include "MapInUse.h"

#include "controls/CPropTreeItemEdit.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/CMemoNode.h"
#include "mapdoc/MapText.h"
#include "mapview/CBasicEdit.h"
#include "mapview/CChildView.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarLeft.h"
#include "sidebars/CMyBarRight.h"

#include <string>
#include <vector>

using namespace shelltest;
using namespace shell;

namespace {

using Lines = std::vector<std::string>;

// The first node of either side titled `utf8`, or null.
CTreeNode* FindInMap(CMapDocument& doc, const char* utf8)
{
    const CString title = G(utf8);
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (CTreeNode* n = root->FirstChild; n; n = CTreeNode::GetNextInSubtree(n, root))
            if (n->Title.Text == title)
                return n;
    return nullptr;
}

class MapUse : public MapInUse {
protected:
    void BeforeTheMap() override { Frame().m_rightBarShown = 1; }
    CMyBarRight& Bar() { return *Frame().DockedBars()->RightContent(); }
    std::string BarTitle() { return U(reinterpret_cast<LPCSTR>(Bar().TitleItem()->GetValue())); }
    CTreeNode* Add(CTreeNode* parent, const char* utf8)
    {
        CTreeNode* node = Doc().AppendChild(parent, G(utf8), 0x800080, true, false);
        Canvas().Invalidate();
        Settle();
        return node;
    }
    // The node's drawn box in the view's client coordinates.
    RECT ClientBox(const CTreeNode* node)
    {
        const int* l = node->Layout;
        const MapLayout& layout = Canvas().Layout();
        RECT box{l[kX], l[kY], l[kX] + l[kWidth], l[kY] + l[kHeight]};
        OffsetRect(&box, layout.ScrollOriginX, layout.ScrollOriginY);
        return box;
    }
    bool WhollyShown(const CTreeNode* node)
    {
        Settle();
        RECT client{};
        View().GetClientRect(&client);
        const RECT box = ClientBox(node);
        return box.left >= 0 && box.top >= 0 && box.right <= client.right && box.bottom <= client.bottom;
    }
    // The single colour of a line-style string's runs ("" for none, "mixed" for more than one).
    static std::string RunColour(const CString& style)
    {
        std::string colour;
        const std::string text = style.GetString();
        for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
            const std::string run = text.substr(at, 7);
            if (!colour.empty() && colour != run)
                return "mixed";
            colour = run;
        }
        return colour;
    }
    static std::string Hex(COLORREF colour) { return ColorToHex(colour).GetString(); }
    void Shot(const char* name)
    {
        Settle();
        Frame().UpdateWindow();
        ASSERT_TRUE(backend.SaveScreenPng((OutFolder() / name).string()));
    }
    // The map saved, closed and opened again from its row: the reopened map's frame.
    MapChildFrame* SaveCloseAndReopen()
    {
        Command(ID_ITEM_SAVE);
        Settle();
        const int sid = Frame().ItemIdAt(0);
        EXPECT_GT(sid, 0);
        Map()->DestroyWindow();
        Settle();
        EXPECT_EQ(Map(), nullptr);
        Frame().OpenItem(sid);
        Settle();
        return Map();
    }
};

// ---- inserts from the toolbar and the menus ------------------------------------------------------------

TEST_F(MapUse, ToolbarAndMenuInsertsShowTheNewNodeInTheBarAndScrollItIntoView)
{
    // The menu's insert entries send the toolbar's command ids.
    const std::vector<MenuEntry> entries = MenuEntries(::GetMenu(Frame().m_hWnd));
    auto menuId = [&](const char* caption) {
        for (const MenuEntry& e : entries)
            if (e.caption.size() >= std::string(caption).size() &&
                e.caption.compare(e.caption.size() - std::string(caption).size(), std::string::npos, caption) == 0)
                return e.id;
        return 0u;
    };
    EXPECT_EQ(menuId("插入子节点"), ID_INSERT_CHILD);
    EXPECT_EQ(menuId("插入下兄弟节点"), ID_INSERT_LOWER_SIBLING);

    // A long right side: its last branch lies far below what the window shows.
    CTreeNode* last = nullptr;
    for (int i = 0; i < 60; ++i)
        last = Add(Doc().RightRoot, ("分支" + std::to_string(i)).c_str());
    Canvas().SelectNode(Doc().RightRoot);
    Canvas().NotifySelectionProperties(0, 0);
    Settle();
    ASSERT_FALSE(WhollyShown(last));

    struct Case {
        UINT command;
        const char* title;
    };
    const Case cases[] = {{ID_INSERT_LOWER_SIBLING, "下平行思考点"},
                          {ID_INSERT_CHILD, "新思考点"},
                          {ID_INSERT_UPPER_SIBLING, "上平行思考点"},
                          {ID_INSERT_PARENT, "父思考点"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The node the insert goes next to is selected as a click selects it, out of sight.
        Canvas().SelectNode(last);
        Canvas().NotifySelectionProperties(0, 0);
        Settle();
        const std::string before = U(last->Title.Text);
        ASSERT_EQ(BarTitle(), before);
        Command(c.command);
        Settle();
        CTreeNode* made = Doc().GetSelectedNode();
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made, last);
        EXPECT_EQ(U(made->Title.Text), c.title);
        // The bar names the new node, and the view shows it.
        EXPECT_EQ(BarTitle(), c.title);
        EXPECT_TRUE(WhollyShown(made));
        // A title typed into the bar renames the new node, not the one selected before.
        const std::string typed = std::string("改名") + c.title;
        Bar().TitleItem()->SetValue(reinterpret_cast<LPARAM>(G(typed.c_str()).GetString()));
        Bar().ApplyItem(Bar().TitleItem());
        EXPECT_EQ(U(made->Title.Text), typed);
        EXPECT_EQ(U(last->Title.Text), before);
        last = made;
    }
    Shot("map-toolbar-insert-in-view.png");
}

// ---- colours through undo and the store ----------------------------------------------------------------

TEST_F(MapUse, RelationWordsAndMemosKeepTheColourTheyAreTypedIn)
{
    CTreeNode* a = Add(Doc().RightRoot, "甲");
    CTreeNode* b = Add(Doc().RightRoot, "乙");
    // A relation line from 甲 to 乙 as Ctrl and a click on 乙 make it: in 甲's branch colour.
    Canvas().SelectNode(a);
    Settle();
    const int* bl = b->Layout;
    const POINT onB{bl[kX] + bl[kWidth] / 2 + Canvas().Layout().ScrollOriginX,
                    bl[kY] + bl[kHeight] / 2 + Canvas().Layout().ScrollOriginY};
    backend.KeyDown(VK_CONTROL);
    backend.Click(View().m_hWnd, onB);
    backend.KeyUp(VK_CONTROL);
    Settle();
    backend.AdvanceClock(1000);
    int slot = -1;
    for (size_t i = 0; i < Doc().RelationLines.size(); ++i)
        if (Doc().RelationLines[i].InUse)
            slot = static_cast<int>(i);
    ASSERT_GE(slot, 0);
    const COLORREF words = Doc().RelationLines[static_cast<size_t>(slot)].Color;
    EXPECT_NE(Doc().RelationLines[static_cast<size_t>(slot)].LineColor, words);

    // The words typed: the editor shows them in the colour the map keeps for them.
    Doc().ClearSelectionWords();
    Doc().SelectedLine = slot;
    Canvas().EditLinkText();
    ASSERT_NE(Canvas().Editor(), nullptr);
    backend.TypeText("因果");
    Settle();
    ASSERT_NE(Canvas().Editor(), nullptr);
    EXPECT_EQ(RunColour(Canvas().Editor()->GetLineStyles()), Hex(words));
    backend.PressKey(VK_RETURN);
    Settle();

    // A memo on 甲, its words typed likewise.
    Canvas().SelectNode(a);
    Command(ID_MAP_MEMO);
    Settle();
    ASSERT_NE(a->Memo, nullptr);
    EXPECT_EQ(RunColour(a->Memo->Style), Hex(CMemoNode::kTextColor));
    Canvas().EditMemo();
    ASSERT_NE(Canvas().Editor(), nullptr);
    backend.TypeText("要点");
    Settle();
    ASSERT_NE(Canvas().Editor(), nullptr);
    EXPECT_EQ(RunColour(Canvas().Editor()->GetLineStyles()), Hex(CMemoNode::kTextColor));
    backend.PressKey(VK_RETURN);
    Settle();
    Shot("map-relation-and-memo-typed.png");

    struct Kept {
        std::string lineText, lineColour, memoText, memoColour;
        bool operator==(const Kept&) const = default;
    };
    auto kept = [&](CMapDocument& doc) {
        Kept k;
        for (const CLinkLine& line : doc.RelationLines)
            if (line.InUse)
                k.lineText = U(line.Text), k.lineColour = RunColour(line.Style);
        for (CTreeNode* n = doc.RightRoot->FirstChild; n; n = n->NextSibling)
            if (n->Memo)
                k.memoText = U(n->Memo->Text), k.memoColour = RunColour(n->Memo->Style);
        return k;
    };
    const Kept typed = kept(Doc());
    EXPECT_NE(typed.lineText.find("因果"), std::string::npos);
    EXPECT_EQ(typed.lineColour, Hex(words));
    EXPECT_NE(typed.memoText.find("要点"), std::string::npos);
    EXPECT_EQ(typed.memoColour, Hex(CMemoNode::kTextColor));

    // Another edit, then Ctrl+Z: the words keep their colours.
    Canvas().SelectNode(b);
    View().SetFocus();
    backend.PressKey(VK_INSERT);
    Settle();
    backend.PressKey('Z', headless::kControl);
    Settle();
    EXPECT_EQ(FindInMap(Doc(), "新思考点"), nullptr);
    EXPECT_EQ(kept(Doc()), typed);

    // Saved to the store and opened again: the same.
    MapChildFrame* reopened = SaveCloseAndReopen();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(kept(reopened->Document()), typed);
    Shot("map-relation-and-memo-reopened.png");
}

// ---- text size steps -----------------------------------------------------------------------------------

TEST_F(MapUse, BiggerAndSmallerTextIsLaidOutAtOnce)
{
    CTreeNode* a = Add(Doc().RightRoot, "放大的文字");
    CTreeNode* b = Add(Doc().RightRoot, "下面的节点");
    Canvas().SelectNode(a);
    Settle();
    struct Size {
        int width, height, belowTop;
        bool operator==(const Size&) const = default;
    };
    auto sizes = [&] {
        Settle();
        return Size{a->Layout[kWidth], a->Layout[kHeight], b->Layout[kY]};
    };
    // What a layout made from nothing gives for the map as it is.
    auto freshSizes = [&] {
        Canvas().Layout().ForgetMeasures();
        Canvas().Invalidate();
        return sizes();
    };
    const Size plain = sizes();
    Command(ID_MAP_GROW_TEXT);
    const Size grown = sizes();
    EXPECT_EQ(a->Size, 130);
    EXPECT_GT(grown.width, plain.width);
    EXPECT_GT(grown.height, plain.height);
    EXPECT_GT(grown.belowTop, plain.belowTop);
    EXPECT_EQ(grown, freshSizes());
    Shot("map-text-grown.png");

    Command(ID_MAP_SHRINK_TEXT);
    Command(ID_MAP_SHRINK_TEXT);
    const Size shrunk = sizes();
    EXPECT_EQ(a->Size, 70);
    EXPECT_LT(shrunk.width, plain.width);
    EXPECT_EQ(shrunk, freshSizes());
}

// ---- clicks and drags beside a node's edge -------------------------------------------------------------

TEST_F(MapUse, OnlyADragOutOfANodesEdgeMakesAChildAndCtrlZTakesItAway)
{
    CTreeNode* leaf = Add(Doc().RightRoot, "叶子");
    CTreeNode* folded = Add(Doc().RightRoot, "折叠");
    Add(folded, "藏起来的");
    folded->Open = 0;
    Canvas().Invalidate();
    Doc().CommitChange(0);
    Settle();
    Command(ID_ITEM_SAVE);
    Settle();
    // Just outside a node's outer edge, a third down its text.
    auto besideEdge = [&](const CTreeNode* node) {
        const RECT box = ClientBox(node);
        return POINT{box.right + 8, box.top + 6};
    };
    auto press = [&](POINT from, POINT to) {
        backend.MouseMove(View().m_hWnd, from);
        Settle();
        backend.MouseDown(View().m_hWnd, from);
        Settle();
        if (to.x != from.x || to.y != from.y) {
            backend.MouseMove(View().m_hWnd, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
            Settle();
            backend.MouseMove(View().m_hWnd, to);
            Settle();
        }
        backend.MouseUp(View().m_hWnd, to);
        Settle();
        backend.AdvanceClock(1000);
    };
    struct Case {
        const char* name;
        CTreeNode* node;
        int dx, dy;
    };
    const Case clicks[] = {
        {"a click beside a leaf", leaf, 0, 0},
        {"a click that trembles by two pixels", leaf, 2, 1},
        {"a click beside a folded node", folded, 0, 0},
        {"a drag out of a folded node", folded, 60, 20},
    };
    for (const Case& c : clicks) {
        SCOPED_TRACE(c.name);
        const CString before = Doc().ExportMapXml();
        const size_t steps = Doc().UndoList.size();
        const POINT at = besideEdge(c.node);
        press(at, POINT{at.x + c.dx, at.y + c.dy});
        EXPECT_EQ(Doc().ExportMapXml(), before);
        EXPECT_EQ(Doc().UndoList.size(), steps);
        EXPECT_EQ(folded->CountChildren(), 1);
        EXPECT_EQ(leaf->FirstChild, nullptr);
        EXPECT_FALSE(Map()->IsModified());
    }

    // A real drag out of the leaf's edge makes its child where it is released, one undo step.
    const POINT at = besideEdge(leaf);
    press(at, POINT{at.x + 70, at.y + 10});
    ASSERT_NE(leaf->FirstChild, nullptr);
    EXPECT_EQ(U(leaf->FirstChild->Title.Text), "新思考点");
    EXPECT_EQ(Doc().GetSelectedNode(), leaf->FirstChild);
    EXPECT_EQ(BarTitle(), "新思考点");
    EXPECT_TRUE(Map()->IsModified());
    Shot("map-dragged-out-child.png");

    // Ctrl+Z, as the user presses it on the map, takes it away again.
    View().SetFocus();
    backend.PressKey('Z', headless::kControl);
    Settle();
    leaf = FindInMap(Doc(), "叶子");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->FirstChild, nullptr);
    EXPECT_EQ(FindInMap(Doc(), "新思考点"), nullptr);
}

// ---- favourites ------------------------------------------------------------------------------------------

TEST_F(MapUse, TheCentralTopicsFavouritesHoldTheChildrenOfBothSides)
{
    for (CTreeNode* root : {Doc().RightRoot, Doc().LeftRoot})
        root->Title.Text = G("本周计划");
    // As the sample map has them: the days alternate between the sides.
    Add(Doc().RightRoot, "周一");
    Add(Doc().LeftRoot, "周三");
    Add(Doc().RightRoot, "周五");
    Add(Doc().LeftRoot, "周末");
    Canvas().SelectNode(Doc().RightRoot);
    Command(ID_MAP_FAVOURITES_ADD);
    Settle();
    const int group = Count("select sid from fnode where sname = '本周计划'");
    ASSERT_GT(group, 0);
    Lines stored;
    const int entries = Count("select count(*) from cnode where sid = " + std::to_string(group));
    for (int i = 0; i < entries; ++i)
        stored.push_back(Text("select scname from cnode where sid = " + std::to_string(group) +
                              " order by scid limit 1 offset " + std::to_string(i)));
    EXPECT_EQ(stored, (Lines{"周一", "周五", "周三", "周末"}));
    CMyBarLeft& navigation = *Frame().DockedBars()->Navigation();
    EXPECT_EQ(navigation.SelectedPage(), CMyBarLeft::kFavourites);
    CWndDirectUI& list = navigation.Favourites();
    const int shown = list.FindGroupIdByTitle(G("本周计划"));
    ASSERT_GE(shown, 0);
    EXPECT_EQ(list.FindGroup(shown)->ItemCount(), 4);
    Shot("map-favourites-both-sides.png");
}

} // namespace

// ---- templates -------------------------------------------------------------------------------------------

namespace {

// The texts of the template page's rows, UTF-8.
Lines TemplateRows(CMainFrame& frame)
{
    CTextPool& pool = frame.DockedBars()->Navigation()->Templates();
    Lines rows;
    for (int i = 0; i < pool.RowCount(); ++i)
        rows.push_back(U(pool.RowText(i)));
    return rows;
}

bool Lists(const Lines& rows, const std::string& part)
{
    for (const std::string& row : rows)
        if (row.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(MapUse, AMapSavedAsATemplateIsListedKeptAndOpensAsANewMap)
{
    for (CTreeNode* root : {Doc().RightRoot, Doc().LeftRoot})
        root->Title.Text = G("周会\n第二行");
    Add(Doc().RightRoot, "议程");
    Add(Doc().LeftRoot, "纪要");
    Command(ID_SAVE_AS_TEMPLATE);
    Settle();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(Count("select count(*) from sbuff where sname = '周会'"), 1);
    const int sid = Count("select sid from sbuff where sname = '周会'");
    EXPECT_NE(Text("select sxml from sbuff").find("议程"), std::string::npos);
    // The left bar shows its template page with the new template.
    EXPECT_EQ(Frame().DockedBars()->Navigation()->SelectedPage(), CMyBarLeft::kTemplates);
    EXPECT_TRUE(Lists(TemplateRows(Frame()), "名称:周会"));
    Shot("map-template-page.png");

    // After a restart the page still lists it, and asking for it opens a new map from it.
    EndProgram();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Lists(TemplateRows(Frame()), "名称:周会"));
    Frame().SendMessage(IconListPane::WM_FRAME_REQUEST, CTextPool::kRequestTemplate, sid);
    Settle();
    ASSERT_NE(Map(), nullptr);
    EXPECT_EQ(U(Doc().RightRoot->Title.Text), "周会\n第二行");
    EXPECT_NE(FindInMap(Doc(), "议程"), nullptr);
    EXPECT_NE(FindInMap(Doc(), "纪要"), nullptr);
}
