// The right property bar in the running program: an opened map shows its stored properties,
// selecting a node shows the node's, an edit in the bar changes the map, map edits reach the
// frame's row properties (a password only as its hash), and a screenshot of the frame; every
// edit in the bar is a change that closing the map asks about.
#include "ShellTestSupport.h"

#include "controls/CPropTreeItemColor.h"
#include "controls/CPropTreeItemCombo.h"
#include "controls/CPropTreeItemCombo2.h"
#include "controls/CPropTreeItemEdit.h"
#include "controls/CPropTreeItemStatic.h"
#include "docking/CCustomTabCtrl.h"
#include "imaging/CxImage.h"
#include "platform/backend/HeadlessBackend.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "shell/StartPassword.h"
#include "sidebars/CMyBarRight.h"

#include <functional>

using namespace shelltest;
using namespace shell;

namespace {

class RightBarWiring : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    }
    // The bar's rows as the user sees them: a point on the row of `item`, `dx` into the list.
    static CPoint OnRow(CMyBarRight& bar, CPropTreeItem* item, int dx)
    {
        return CPoint(dx, item->GetLocation().y - bar.Tree().GetScrollOffset() + CPropTreeItem::kRowHeight / 2);
    }
    static CPoint OnValue(CMyBarRight& bar, CPropTreeItem* item)
    {
        return OnRow(bar, item, bar.Tree().GetColumn() + 30);
    }
    static HWND ListOf(CMyBarRight& bar) { return bar.Tree().GetList().GetSafeHwnd(); }
    // Opens stored map `sid` as the library does: the frame it opens in.
    MapChildFrame* OpenMap(int sid)
    {
        Frame().OpenItem(sid);
        Settle();
        return dynamic_cast<MapChildFrame*>(Frame().FindFrameBySid(sid));
    }
    // A new branch titled `utf8` on the map, selected as a click selects it, which reports its
    // properties to the bar.
    CTreeNode* SelectNewBranch(MapChildFrame& map, const char* utf8)
    {
        CMapDocument& doc = map.Document();
        CTreeNode* node = doc.AppendChild(doc.RightRoot, G(utf8), 0x800080, true, false);
        map.View().Canvas().SelectNode(node);
        map.View().Canvas().NotifySelectionProperties(0, 0);
        Settle();
        return node;
    }
    void Shot(const char* name)
    {
        Settle();
        Frame().UpdateWindow();
        ASSERT_TRUE(backend.SaveScreenPng((OutFolder() / name).string()));
    }
    // A click on 优先级's value opens its list right under the row, no taller than a row itself;
    // the screen is shot as `shot`, and a click on entry `index` (0 the first) of the list chooses it.
    void ChoosePriority(CMyBarRight& bar, int index, const char* shot)
    {
        backend.AdvanceClock(1000);
        backend.Click(ListOf(bar), OnValue(bar, bar.PriorityItem()));
        Settle();
        ASSERT_TRUE(bar.PriorityItem()->GetDroppedState());
        CRect face;
        bar.PriorityItem()->GetWindowRect(&face);
        EXPECT_LE(face.Height(), CPropTreeItem::kRowHeight);
        const int entry = static_cast<int>(bar.PriorityItem()->SendMessage(CB_GETITEMHEIGHT, 0, 0));
        POINT at{face.left + 10, face.bottom + index * entry + entry / 2};
        HWND list = WindowFromPoint(at);
        char kind[16] = {};
        GetClassName(list, kind, sizeof kind);
        ASSERT_STREQ(kind, "LISTBOX");
        Shot(shot);
        ScreenToClient(list, &at);
        backend.Click(list, at);
        Settle();
    }
};

TEST_F(RightBarWiring, TheSelectedNodesPropertiesShowAndEditsApplyToTheMap)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist, stxt, sstate, scolor, spercent) "
                  "values (77, 1, 'Alpha', '', 9, 0, 'budget', 2, 3, 40)"});
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    auto* map = OpenMap(77);
    ASSERT_NE(map, nullptr);
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Frame().DockedBars()->RightBar().IsWindowVisible());
    ASSERT_NE(bar->View(), nullptr);
    EXPECT_EQ(bar->StateItem()->GetValue(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<LPCSTR>(bar->KeywordsItem()->GetValue())), "budget");

    // Selecting a node reports its properties to the bar.
    CTreeNode* node = SelectNewBranch(*map, "预算");
    EXPECT_EQ(U(reinterpret_cast<LPCSTR>(bar->TitleItem()->GetValue())), "预算");
    EXPECT_EQ(U(bar->NodeSection()->GetLabelText()), "节点");

    // An edit in the bar changes the node.
    bar->TextColorItem()->SetValue(RGB(200, 10, 10));
    bar->ApplyItem(bar->TextColorItem());
    EXPECT_EQ(node->Color, RGB(200, 10, 10));
    bar->TypeItem()->SetValue(1);
    bar->ApplyItem(bar->TypeItem());
    EXPECT_EQ(node->Type, 2);

    // Map properties go to the frame's row, the password as a hash only.
    bar->StateItem()->SetValue(5);
    bar->ApplyItem(bar->StateItem());
    EXPECT_EQ(map->m_properties.sstate, 5);
    bar->PasswordItem()->SetValue(reinterpret_cast<LPARAM>("secret"));
    bar->ApplyItem(bar->PasswordItem());
    EXPECT_TRUE(IsHashedPassword(map->m_properties.spass));
    EXPECT_TRUE(CheckStartPassword(map->m_properties.spass, "secret"));
    EXPECT_EQ(map->m_properties.spass.Find("secret"), -1);

    Settle();
    Frame().UpdateWindow();
    ASSERT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "right-bar-in-frame.png").string()));

    // A closed map leaves the bar with nothing to change.
    map->DestroyWindow();
    Settle();
    bar->TextColorItem()->SetValue(RGB(1, 1, 1));
    bar->ApplyItem(bar->TextColorItem());
}

TEST_F(RightBarWiring, ANodesTitleIsTypedIntoTheBarAndThePriorityChosenFromItsList)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist, scolor) "
                  "values (78, 1, 'Beta', '', 9, 0, 1)"});
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    auto* map = OpenMap(78);
    ASSERT_NE(map, nullptr);
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);
    CTreeNode* node = SelectNewBranch(*map, "旧");
    ASSERT_FALSE(bar->TitleItem()->IsReadOnly());

    // A click on the title's value opens its editor; typing replaces the title; Enter keeps it.
    backend.Click(ListOf(*bar), OnValue(*bar, bar->TitleItem()));
    Settle();
    ASSERT_TRUE(bar->TitleItem()->IsActivated());
    backend.TypeText("预算 Q1");
    Settle();
    Shot("right-bar-title-typed.png");
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(U(node->Title.Text), "预算 Q1");
    EXPECT_TRUE(map->IsModified());

    // Typed on the focused row without a click on the value: the first character opens it.
    backend.AdvanceClock(1000);
    backend.Click(ListOf(*bar), OnRow(*bar, bar->TitleItem(), 30));
    Settle();
    EXPECT_FALSE(bar->TitleItem()->IsActivated());
    backend.TypeText("季度 review");
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(U(node->Title.Text), "季度 review");

    // 优先级 opens a list right under its row; a click on 高 chooses it for the map.
    EXPECT_EQ(bar->PriorityItem()->GetValue(), 1);
    ASSERT_NO_FATAL_FAILURE(ChoosePriority(*bar, 3, "right-bar-priority-list.png"));
    EXPECT_FALSE(bar->PriorityItem()->IsWindowVisible());
    EXPECT_EQ(bar->PriorityItem()->GetValue(), 3);
    EXPECT_EQ(map->m_properties.scolor, 3);
}

TEST_F(RightBarWiring, BringingAnotherMapForwardShowsThatMapsNode)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist) values (81, 1, 'First', '', 9, 0)",
                  "insert into sinfo(sid, spid, sname, sxml, stree, slist) values (82, 1, 'Second', '', 9, 0)"});
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    const auto open = [&](int sid, const char* title) {
        auto* map = OpenMap(sid);
        EXPECT_NE(map, nullptr);
        if (!map)
            return map;
        SelectNewBranch(*map, title);
        return map;
    };
    MapChildFrame* first = open(81, "第一图的节点");
    MapChildFrame* second = open(82, "第二图的节点");
    ASSERT_TRUE(first && second);
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);
    const auto shownTitle = [&] { return U(reinterpret_cast<LPCSTR>(bar->TitleItem()->GetValue())); };
    EXPECT_EQ(shownTitle(), "第二图的节点");
    struct Step {
        int tab;
        const char* title;
        const char* name;
    };
    const Step steps[] = {{0, "第一图的节点", "First"}, {1, "第二图的节点", "Second"}, {0, "第一图的节点", "First"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        ClickTab(step.tab);
        EXPECT_EQ(shownTitle(), step.title);
        EXPECT_EQ(U(reinterpret_cast<LPCSTR>(bar->NameItem()->GetValue())), step.name);
    }
    Shot("right-bar-first-map-again.png");

    // A title still being typed when the other map comes forward stays with its own map.
    backend.Click(ListOf(*bar), OnValue(*bar, bar->TitleItem()));
    Settle();
    ASSERT_TRUE(bar->TitleItem()->IsActivated());
    backend.TypeText("改名");
    Settle();
    ClickTab(1);
    EXPECT_EQ(U(first->Document().SelectedNode->Title.Text), "改名");
    EXPECT_EQ(U(second->Document().SelectedNode->Title.Text), "第二图的节点");
    EXPECT_EQ(shownTitle(), "第二图的节点");
}

TEST_F(RightBarWiring, ASavedNewMapShowsItsStoredNameInTheBar)
{
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    Command(ID_FILE_NEW);
    Settle();
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(U(reinterpret_cast<LPCSTR>(bar->NameItem()->GetValue())), "新建导图");
    Command(ID_ITEM_SAVE);
    Settle();
    EXPECT_EQ(U(reinterpret_cast<LPCSTR>(bar->NameItem()->GetValue())), "中心主题");
}

// The bar shown for the first time while it floats (its lists are made in the floating window),
// a picture put into the map, then the bar docked back by a double click on its floating
// caption: 状态, 优先级 and 边框类型 still show their values, and their lists still open with
// their entries.
TEST_F(RightBarWiring, ABarFirstShownFloatingKeepsItsListsWhenDockedBack)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist, sstate, scolor) "
                  "values (79, 1, 'Gamma', '', 9, 0, 2, 3)"});
    ASSERT_TRUE(Start());
    CSizingControlBarG& right = Frame().DockedBars()->RightBar();
    ASSERT_FALSE(Frame().DockedBars()->RightContentMade());
    Frame().FloatControlBar(&right, CPoint(900, 150));
    Settle();
    Frame().m_rightBarShown = 1;
    auto* map = OpenMap(79);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(right.IsFloating());
    ASSERT_TRUE(right.IsWindowVisible());
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);

    // A picture as the shared-image pane hands one over: the map selects it, the bar shows it.
    CxImage picture;
    picture.Create(40, 30, 24, CxImageFormat::Png);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.SetPixelColor(x, y, (x / 5 + y / 5) % 2 ? RGB(20, 120, 200) : RGB(250, 240, 200));
    Frame().Bars().ImageNodeRequest(reinterpret_cast<LPARAM>(&picture));
    Settle();
    ASSERT_NE(map->Document().SelectedImage, nullptr);
    EXPECT_EQ(U(bar->NodeSection()->GetLabelText()), "图像");

    HWND mini = ::GetAncestor(right.m_hWnd, GA_ROOT);
    ASSERT_NE(mini, Frame().m_hWnd);
    backend.Click(mini, POINT{30, 8});
    backend.Click(mini, POINT{30, 8});
    Settle();
    ASSERT_FALSE(right.IsFloating());
    EXPECT_FALSE(::IsWindow(mini));
    struct Shown {
        CPropTreeItemCombo* item;
        const char* text;
        int entries;
    };
    // A picture is framed with a rounded rectangle at first.
    const Shown shown[] = {
        {bar->StateItem(), "启动中", 7}, {bar->PriorityItem(), "高", 4}, {bar->TypeItem(), "圆角矩形", 2}};
    for (const Shown& each : shown) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(U(each.item->ChosenText()), each.text);
        EXPECT_EQ(each.item->GetCount(), each.entries);
    }
    EXPECT_EQ(bar->TypeEntries(), (std::vector<CString>{G("无"), G("圆角矩形")}));
    Shot("right-bar-docked-back.png");

    // 优先级's list opens under its row with its entries; 低 is chosen from it.
    ASSERT_NO_FATAL_FAILURE(ChoosePriority(*bar, 1, "right-bar-docked-back-list.png"));
    EXPECT_EQ(U(bar->PriorityItem()->ChosenText()), "低");
    EXPECT_EQ(map->m_properties.scolor, 1);
}

// A map made from a sticky note has the note's title as its central topic, and the bar shows
// that title for the selected centre, not the default one the map had before it was built.
TEST_F(RightBarWiring, AMapMadeFromAStickyNoteShowsTheNotesTitle)
{
    PrepareStore({"insert into snote(sid, sname, scolor, spercent, stype) values (6, '周末计划', 0, 0, 0)",
                  "insert into sitem(sid, scid, stext, stype) values (6, 1, '买菜', 0)",
                  "insert into sitem(sid, scid, stext, stype) values (6, 2, '洗车', 0)"});
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    Frame().SendMessage(shell::WM_OPEN_ITEM, 1, 6);
    Settle();
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(U(map->Document().RightRoot->Title.Text), "周末计划");
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(U(reinterpret_cast<LPCSTR>(bar->TitleItem()->GetValue())), "周末计划");
    EXPECT_EQ(U(bar->NodeSection()->GetLabelText()), "节点");
    Shot("right-bar-sticky-note-map.png");
}

} // namespace

// Every edit made in the bar is a change of the map: a node's shape or colours, a free point's
// or a relation line's properties become an undo step and put the "*" on the tab, the map's own
// properties (its state, keywords, priority) mark it changed, and closing it then asks before
// the edit is lost. With the propagation switch on, node edits in the bar take the branch.
TEST_F(RightBarWiring, EditsInTheBarAreChangesOfTheMapThatClosingAsksAbout)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist) values (78, 1, 'Beta', '', 9, 0)"});
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* name;
        std::function<void(CMapDocument&, MapCanvas&)> select;
        std::function<CPropTreeItem*()> item;
        LPARAM value;
        bool undoStep;
    };
    const Case cases[] = {
        {"node shape", [](CMapDocument& d, MapCanvas& c) { c.SelectNode(d.RightRoot->FirstChild); },
         [bar] { return bar->TypeItem(); }, 1, true},
        {"node text colour", [](CMapDocument& d, MapCanvas& c) { c.SelectNode(d.RightRoot->FirstChild); },
         [bar] { return bar->TextColorItem(); }, RGB(200, 0, 0), true},
        {"node font", [](CMapDocument& d, MapCanvas& c) { c.SelectNode(d.RightRoot->FirstChild); },
         [bar] { return bar->FontItem(); }, reinterpret_cast<LPARAM>("DejaVu Serif"), true},
        {"free point frame",
         [](CMapDocument& d, MapCanvas& c) {
             c.SelectNode(nullptr);
             d.SelectedFloat = d.AddFloatNode(40, 40, "free", 0x800000);
         },
         [bar] { return bar->TypeItem(); }, 0, true},
        {"map state", [](CMapDocument&, MapCanvas& c) { c.SelectNode(nullptr); },
         [bar] { return bar->StateItem(); }, 4, false},
        {"map keywords", [](CMapDocument&, MapCanvas& c) { c.SelectNode(nullptr); },
         [bar] { return bar->KeywordsItem(); }, reinterpret_cast<LPARAM>("plan"), false},
    };
    for (const Case& c : cases) {
        auto* map = OpenMap(78);
        ASSERT_NE(map, nullptr) << c.name;
        CMapDocument& doc = map->Document();
        MapCanvas& canvas = map->View().Canvas();
        doc.SelectedNode = doc.RightRoot;
        canvas.InsertNode(0);
        canvas.CommitChange();
        Command(ID_ITEM_SAVE);
        Settle();
        ASSERT_FALSE(map->IsModified()) << c.name;
        const size_t steps = doc.UndoList.size();

        c.select(doc, canvas);
        canvas.NotifySelectionProperties(0, doc.SelectedFloat ? 1 : 0);
        Settle();
        c.item()->SetValue(c.value);
        bar->ApplyItem(c.item());
        EXPECT_TRUE(map->IsModified()) << c.name;
        EXPECT_EQ(TabTexts().front().substr(0, 1), "*") << c.name;
        EXPECT_EQ(doc.UndoList.size(), steps + (c.undoStep ? 1 : 0)) << c.name;

        boxes.shown.clear();
        boxes.answers = {store::kCustomButton1};  // 是: discard
        map->SendMessage(WM_CLOSE);
        Settle();
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown[0].text, "有文件尚未保存,是否丢弃!") << c.name;
        EXPECT_EQ(Frame().FindFrameBySid(78), nullptr) << c.name;
    }

    // The propagation switch: a border colour chosen in the bar colours the node's branch.
    auto* map = OpenMap(78);
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    MapCanvas& canvas = map->View().Canvas();
    CTreeNode* top = doc.AppendChild(doc.RightRoot, "top", 0x800080, true, false);
    CTreeNode* below = doc.AppendChild(top, "below", 0x800080, true, false);
    for (const bool propagate : {false, true}) {
        if (propagate)
            Command(ID_MAP_PROPAGATE);
        canvas.SelectNode(top);
        canvas.NotifySelectionProperties(0, 0);
        Settle();
        const COLORREF colour = propagate ? RGB(1, 2, 3) : RGB(4, 5, 6);
        bar->BorderColorItem()->SetValue(colour);
        bar->ApplyItem(bar->BorderColorItem());
        EXPECT_EQ(top->Border, colour) << propagate;
        EXPECT_EQ(below->Border == colour, propagate) << propagate;
    }
}
