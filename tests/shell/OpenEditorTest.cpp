// What is still being typed in an in-place editor (a node's title, a memo, a relation line's
// text, a table's cell) when the user saves, closes the item, closes the program or brings
// another item forward is taken as Return would take it: a save stores it, a close asks for it.
// A map saved under a new name keeps the node pages typed on the bottom bar, as a save in place
// does.
#include "ShellTestSupport.h"

#include "grid/MyCug.h"
#include "mapdoc/CMapDocument.h"
#include "mapview/MapCanvas.h"
#include "pages/CChildFrame7.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarBottom.h"
#include "store/Database.h"
#include "store/Query.h"

#include <string>

using namespace shelltest;
using namespace shell;

namespace {

enum class Editor { NodeTitle, Memo, LinkText, TableCell };

struct EditorCase {
    const char* what;
    Editor editor;
    const char* typed;  // UTF-8, typed into the open editor
    const char* held;   // what the item holds once the edit is taken
};

const EditorCase kEditors[] = {
    {"a node's title", Editor::NodeTitle, "乙", "甲乙"},
    {"a memo", Editor::Memo, "备忘", "备忘"},
    {"a relation line's text", Editor::LinkText, "文字", "连线文字"},
    {"a table's cell", Editor::TableCell, "表内", "表内"},
};

class OpenEditor : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareStore({});
        ASSERT_TRUE(Start());
    }

    // A stored item, saved, then an editor of `c` opened on it and `c.typed` typed, not ended:
    // the item's id (0 when it could not be made).
    int ItemWithOpenEditor(const EditorCase& c, const std::string& topic)
    {
        return c.editor == Editor::TableCell ? TableWithOpenCell(c) : MapWithOpenEditor(c, topic);
    }

    int MapWithOpenEditor(const EditorCase& c, const std::string& topic)
    {
        MapChildFrame* map = NewMap();
        if (!map)
            return 0;
        CMapDocument& doc = map->Document();
        doc.RightRoot->Title.Text = G(topic.c_str());
        doc.LeftRoot->Title.Text = G(topic.c_str());
        map->InsertChildNodeWithText(G("甲"));
        CTreeNode* child = doc.GetSelectedNode();
        MapCanvas& canvas = map->View().Canvas();
        int line = -1;
        if (c.editor == Editor::Memo)
            canvas.ToggleMemo();
        if (c.editor == Editor::LinkText) {
            line = doc.TakeLineSlot();
            CLinkLine& link = doc.RelationLines[static_cast<size_t>(line)];
            link.Start = doc.RightRoot;
            link.End = child;
            link.Type = 1;
            link.Text = G("连线");
        }
        doc.CommitChange(0);
        Command(ID_ITEM_SAVE);
        Settle();
        EXPECT_FALSE(map->IsModified());
        if (c.editor == Editor::Memo)
            canvas.EditMemo();
        if (c.editor == Editor::LinkText) {
            doc.SelectedNode = nullptr;
            doc.SelectedLine = line;
            canvas.EditLinkText();
        }
        if (c.editor == Editor::NodeTitle)
            map->View().SetFocus();
        backend.TypeText(c.typed);
        Settle();
        EXPECT_NE(canvas.Editor(), nullptr) << "no editor open";
        EXPECT_FALSE(map->IsModified()) << "the typing reached the map before the editor ended";
        return Frame().GetChildFrameId(map);
    }

    int TableWithOpenCell(const EditorCase& c)
    {
        Command(ID_NEW_TABLE);
        auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
        if (!table)
            return 0;
        Command(ID_ITEM_SAVE);
        Settle();
        EXPECT_FALSE(table->IsModified());
        MyCug& grid = table->m_view.Grid();
        grid.GotoCell(1, 1);
        grid.StartEditAt(1, 1, 0);
        backend.TypeText(c.typed);
        Settle();
        EXPECT_TRUE(grid.IsEditing()) << "no cell being edited";
        EXPECT_FALSE(table->IsModified()) << "the typing reached the table before the edit ended";
        return Frame().GetChildFrameId(table);
    }

    // Whether the active item still has an editor open.
    bool EditorOpen()
    {
        if (MapChildFrame* map = Frame().ActiveMapFrame())
            return map->View().Canvas().Editor() != nullptr;
        if (auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive()))
            return table->m_view.Grid().IsEditing() != 0;
        return false;
    }

    bool ActiveItemModified()
    {
        if (MapChildFrame* map = Frame().ActiveMapFrame())
            return map->IsModified();
        auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
        return table && table->IsModified();
    }

    // What the item's row holds: a map's text, a table's SpreadsheetML (UTF-8).
    std::string Stored(int id, Editor editor)
    {
        const char* column = editor == Editor::TableCell ? "stag" : "sxml";
        return Text(std::string("select ") + column + " from sinfo where sid = " + std::to_string(id));
    }

    void CloseActiveSaved()
    {
        const int before = Frame().ItemCount();
        const size_t boxesBefore = boxes.shown.size();
        backend.PressKey(VK_F4, headless::kControl);
        Settle();
        EXPECT_EQ(Frame().ItemCount(), before - 1);
        EXPECT_EQ(boxes.shown.size(), boxesBefore) << "a saved item asked before it closed";
    }

    static std::string Topic(const EditorCase& c, const char* action) { return std::string(action) + c.what; }
};

} // namespace

// Ctrl+S with the editor still open stores what was typed, and the item counts as saved.
TEST_F(OpenEditor, CtrlSStoresWhatTheOpenEditorHolds)
{
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.what);
        const int id = ItemWithOpenEditor(c, Topic(c, "存"));
        ASSERT_GT(id, 0);
        backend.PressKey('S', headless::kControl);
        Settle();
        EXPECT_FALSE(EditorOpen());
        EXPECT_NE(Stored(id, c.editor).find(c.held), std::string::npos);
        EXPECT_FALSE(ActiveItemModified());
        EXPECT_NE(TabTexts().back().substr(0, 1), "*");
        CloseActiveSaved();
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
}

// Ctrl+F4 with the editor still open asks; kept (否), the item holds what was typed, and a save
// stores it.
TEST_F(OpenEditor, CtrlF4AsksForWhatTheOpenEditorHolds)
{
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.what);
        const int id = ItemWithOpenEditor(c, Topic(c, "关"));
        ASSERT_GT(id, 0);
        const size_t shown = boxes.shown.size();
        const int items = Frame().ItemCount();
        boxes.answers = {store::kCustomButton2};
        backend.PressKey(VK_F4, headless::kControl);
        Settle();
        ASSERT_EQ(boxes.shown.size(), shown + 1) << "closed without a question";
        EXPECT_TRUE(BoxSaid("尚未保存", shown));
        EXPECT_EQ(Frame().ItemCount(), items);
        EXPECT_FALSE(EditorOpen());
        EXPECT_TRUE(ActiveItemModified());
        EXPECT_EQ(TabTexts().back().substr(0, 1), "*");
        Command(ID_ITEM_SAVE);
        EXPECT_NE(Stored(id, c.editor).find(c.held), std::string::npos);
        CloseActiveSaved();
    }
}

// 文件 → 退出 with the editor still open asks; kept (否), the program goes on with the item
// holding what was typed; let go (是), the program ends.
TEST_F(OpenEditor, ExitAsksForWhatTheOpenEditorHolds)
{
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.what);
        const int id = ItemWithOpenEditor(c, Topic(c, "退"));
        ASSERT_GT(id, 0);
        const size_t shown = boxes.shown.size();
        boxes.answers = {store::kCustomButton2};
        Command(ID_APP_EXIT);
        Settle();
        ASSERT_NE(app->MainFrame(), nullptr) << "the program ended without a question";
        ASSERT_EQ(boxes.shown.size(), shown + 1);
        EXPECT_TRUE(BoxSaid("尚未保存", shown));
        EXPECT_FALSE(EditorOpen());
        EXPECT_TRUE(ActiveItemModified());
        Command(ID_ITEM_SAVE);
        EXPECT_NE(Stored(id, c.editor).find(c.held), std::string::npos);
        CloseActiveSaved();
    }
    ItemWithOpenEditor(kEditors[0], "最后退出");
    boxes.answers = {store::kCustomButton1};
    Command(ID_APP_EXIT);
    Settle();
    EXPECT_EQ(app->MainFrame(), nullptr);
}

// Another map brought forward ends the editor of the one it covers: that map holds the title and
// is marked, and what is typed next goes to the map in front.
TEST_F(OpenEditor, BringingAnotherItemForwardEndsTheEditor)
{
    const int id = ItemWithOpenEditor(kEditors[0], "盖住的图");
    ASSERT_GT(id, 0);
    auto* covered = dynamic_cast<MapChildFrame*>(Frame().FindFrameBySid(id));
    ASSERT_NE(covered, nullptr);
    MapChildFrame* front = NewMap();
    ASSERT_NE(front, nullptr);
    front->View().Canvas().SelectNode(front->Document().RightRoot);
    EXPECT_EQ(covered->View().Canvas().Editor(), nullptr);
    EXPECT_TRUE(covered->IsModified());
    EXPECT_EQ(TabTexts().front().substr(0, 1), "*");
    backend.TypeText("x");
    Settle();
    EXPECT_NE(front->View().Canvas().Editor(), nullptr) << "the typing did not reach the map in front";
    EXPECT_EQ(covered->View().Canvas().Editor(), nullptr);
    ClickTab(0);
    Settle();
    backend.PressKey('S', headless::kControl);
    Settle();
    EXPECT_NE(Stored(id, Editor::NodeTitle).find("甲乙"), std::string::npos);
}

// Text typed on the bottom bar's text page is kept under the map the save stores: a save in
// place, and a save under a new name of a new map (which keeps its id) and of a stored one, which
// takes copies of the old item's node pages (the old item keeps its own). The store holds them
// right after the save.
TEST_F(OpenEditor, ASaveUnderANewNameKeepsTheBottomBarsPages)
{
    struct Case {
        const char* what;
        bool storedBefore;
        const char* newName;  // null: Ctrl+S
        const char* typed;
    };
    const Case cases[] = {
        {"a new map saved in place", false, nullptr, "typed before ctrl s"},
        {"a new map saved under a new name", false, "另存的新图", "typed before save as"},
        {"a stored map saved under a new name", true, "另存的旧图", "typed on a stored map"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapChildFrame* map = NewMap();
        ASSERT_NE(map, nullptr);
        const CString topic = G(("底栏" + std::to_string(++n)).c_str());
        map->Document().RightRoot->Title.Text = topic;
        map->Document().LeftRoot->Title.Text = topic;
        map->Document().CommitChange(0);
        if (c.storedBefore)
            Command(ID_ITEM_SAVE);
        const int before = Frame().GetChildFrameId(map);
        if (!Frame().m_bottomBarShown)
            Command(ID_MAP_BOTTOM_BAR);
        Settle();
        CMyBarBottom& bar = *Frame().DockedBars()->BottomContent();
        ASSERT_EQ(bar.MapId(), map->IdText());
        bar.Text().SetFocus();
        backend.TypeText(c.typed);
        Settle();
        if (c.storedBefore) {
            // A file attached to a node of the stored map.
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(q.execute("insert into xfile2(sid, nodeid, xid, xname, xsize, xdate, xinfo) "
                                  "values (?, 1217, 1, 'a.txt', '1', '', x'41')",
                                  {static_cast<long long>(before)}));
        }
        if (c.newName) {
            AnswerNextDialog(c.newName);
            Command(ID_ITEM_SAVE_AS);
        } else {
            Command(ID_ITEM_SAVE);
        }
        Settle();
        const int id = Frame().GetChildFrameId(map);
        EXPECT_EQ(id != before, c.storedBefore) << "a new id for " << (c.storedBefore ? "none" : "a new map");
        const std::string name = c.newName ? c.newName : U(topic);
        EXPECT_EQ(Count("select count(*) from sinfo where sid = " + std::to_string(id) + " and sname = '" + name + "'"),
                  1);
        EXPECT_NE(Text("select yinfo from yfile where sid = " + std::to_string(id)).find(c.typed), std::string::npos);
        EXPECT_EQ(bar.MapId(), map->IdText());
        if (c.storedBefore) {
            EXPECT_NE(Text("select yinfo from yfile where sid = " + std::to_string(before)).find(c.typed),
                      std::string::npos);
            for (const int item : {before, id}) {
                const std::string files = "select count(*) from xfile2 where xname = 'a.txt' and sid = ";
                EXPECT_EQ(Count(files + std::to_string(item)), 1);
            }
        }
        EXPECT_FALSE(map->IsModified());
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
}
