// The library tree in the running program shows what the store holds: a folder deleted with
// the Delete key goes with its maps' rows, node-search rows and node pages, or, when the store
// cannot take the delete, stays whole in the tree and the store with a warning that says why; a
// rename the store refuses leaves the stored name in the tree and on the map's tab; node-search
// rows and node pages of maps that are gone are dropped at start; a favourite group needs a
// name, from the bar and from the map's command.
#include "ShellTestSupport.h"

#include "controls/XMessageBox.h"
#include "mapdoc/CMapDocument.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "sidebars/CMyBarLeft.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"

using namespace shelltest;
using namespace shell;

namespace {

class LibraryRows : public ShellTest {
protected:
    // Folder 50 holding maps 60 and 61, map 77 in "未分类", node rows of each map and of a map
    // 99 that is no longer in the library; node pages (text, table, picture, file) of maps 60,
    // 77 and 99.
    void StartWithLibrary()
    {
        std::vector<std::string> rows = {
            "insert into sinfo(sid, spid, sname, sxml, stree, slist) values (50, 0, 'Folder', '', 0, 0), "
            "(60, 50, 'Inner', '', 9, 0), (61, 50, 'Other', '', 9, 0), (77, 1, 'Alpha', '', 9, 0)",
            "insert into snode(sid, sname, snodeid, snodelevel, snodetext) values "
            "(60, 'Inner', 1, 0, 'Inner'), (61, 'Other', 1, 0, 'Other'), (77, 'Alpha', 1, 0, 'Alpha'), "
            "(77, 'Alpha', 2, 1, 'child'), (99, 'Gone', 1, 0, 'Gone')"};
        for (int sid : {60, 77, 99})
            for (const std::string& page : PageRows(sid, 1))
                rows.push_back(page);
        PrepareStore(rows);
        ASSERT_TRUE(Start());
    }
    // One row in each node page table for node `node` of map `sid`.
    static std::vector<std::string> PageRows(int sid, int node)
    {
        const std::string key = std::to_string(sid) + ", " + std::to_string(node);
        return {"insert into yfile(sid, nodeid, yinfo) values (" + key + ", 'text')",
                "insert into yfile2(sid, nodeid, yinfo) values (" + key + ", 'table')",
                "insert into xfile(sid, nodeid, xid, xpage, xtype, xdes, xinfo) values (" + key +
                    ", 1, 3, 4, 'a.png', x'00')",
                "insert into xfile2(sid, nodeid, xid, xname, xsize, xdate, xinfo) values (" + key +
                    ", 2, 'a.txt', '1', '', x'00')"};
    }
    // The map ids of the node page tables' rows, "yfile:60,77 yfile2:... xfile:... xfile2:...".
    std::string PageRowIds()
    {
        std::string all;
        for (const char* table : {"yfile", "yfile2", "xfile", "xfile2"}) {
            all += all.empty() ? "" : " ";
            all += std::string(table) + ":" +
                   Text(std::string("select group_concat(sid) from (select sid from ") + table + " order by sid)");
        }
        return all;
    }
    CTextDataBase& Library() { return *Frame().DockedBars()->Library(); }
    CTreeCtrlDrag& Tree() { return Library().Tree(); }
    HTREEITEM Item(int sid) { return Library().FindItemBySid(sid); }
    void KeyOnTree(HTREEITEM item, UINT key)
    {
        Tree().SelectItem(item);
        Tree().SetFocus();
        Settle();
        backend.PressKey(key);
        Settle();
    }
    // The tree as "depth:text" lines, depth first.
    std::vector<std::string> TreeLines()
    {
        std::vector<std::string> lines;
        auto walk = [&](auto& self, HTREEITEM item, int depth) -> void {
            for (; item; item = Tree().GetNextSiblingItem(item)) {
                lines.push_back(std::to_string(depth) + ":" + U(Tree().GetItemText(item)));
                self(self, Tree().GetChildItem(item), depth + 1);
            }
        };
        walk(walk, Tree().GetRootItem(), 0);
        return lines;
    }
    std::string Rows() { return Text("select group_concat(sid) from (select sid from sinfo order by sid)"); }
    std::string NodeRows() { return Text("select group_concat(sid) from (select sid from snode order by sid)"); }
};

} // namespace

TEST_F(LibraryRows, AFolderDeleteTheStoreCannotTakeLeavesTreeStoreAndTabsAsTheyWere)
{
    StartWithLibrary();
    Frame().OpenOrActivateItem(60);
    Settle();
    ASSERT_NE(Frame().FindFrameBySid(60), nullptr);
    const std::vector<std::string> treeBefore = TreeLines();
    const std::string rowsBefore = Rows();
    Database::SetLockWait(kHeldLockWaitMs);
    {
        // Another program is writing the store.
        Database other(store::kStoreFileName);
        Query hold(other);
        ASSERT_TRUE(hold.execute("begin immediate"));
        xmsgbox::Script script;
        script.Answer(IDCUSTOM1);  // "是": delete the folder and what it holds
        KeyOnTree(Item(50), VK_DELETE);
        ASSERT_EQ(script.Log().size(), 1u);
        EXPECT_EQ(U(CString(script.Log()[0].text.c_str())), "删除目录操作,继续吗?");
        hold.execute("rollback");
    }
    EXPECT_EQ(TreeLines(), treeBefore);
    EXPECT_EQ(Rows(), rowsBefore);
    EXPECT_EQ(NodeRows(), "60,61,77,77");
    EXPECT_EQ(PageRowIds(), "yfile:60,77 yfile2:60,77 xfile:60,77 xfile2:60,77");
    EXPECT_NE(Frame().FindFrameBySid(60), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "删除失败, 目录和其中的导图都保持原样.\n资料库正被另一个程序使用, 请稍后再试.");
    EXPECT_EQ(boxes.shown[0].caption, "告警");

    // With the store free again, the folder goes with its maps, their node rows and the open tab.
    xmsgbox::Script script;
    script.Answer(IDCUSTOM1);
    KeyOnTree(Item(50), VK_DELETE);
    EXPECT_EQ(Item(50), nullptr);
    EXPECT_EQ(Item(60), nullptr);
    EXPECT_EQ(Frame().FindFrameBySid(60), nullptr);
    EXPECT_EQ(Rows(), "0,1,77");
    EXPECT_EQ(NodeRows(), "77,77");
    EXPECT_EQ(PageRowIds(), "yfile:77 yfile2:77 xfile:77 xfile2:77");
    EXPECT_EQ(TreeLines(), (std::vector<std::string>{"0:所有", "1:未分类", "2:Alpha"}));

    // A single map goes without a question, with its node rows and node pages; the pages of a
    // new map that is open but not saved yet (it has no library row) stay.
    Command(ID_FILE_NEW);
    const int fresh = Frame().GetChildFrameId(Frame().MDIGetActive());
    ASSERT_GT(fresh, 0);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        for (const std::string& page : PageRows(fresh, 1))
            ASSERT_TRUE(q.execute(page.c_str())) << page;
    }
    KeyOnTree(Item(77), VK_DELETE);
    EXPECT_EQ(Rows(), "0,1");
    EXPECT_EQ(NodeRows(), "");
    const std::string id = std::to_string(fresh);
    EXPECT_EQ(PageRowIds(), "yfile:" + id + " yfile2:" + id + " xfile:" + id + " xfile2:" + id);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(LibraryRows, ARenameTheStoreRefusesKeepsTheStoredNameInTheTreeAndOnTheTab)
{
    StartWithLibrary();
    Frame().OpenOrActivateItem(77);
    Settle();
    const std::vector<std::string> tabs = TabTexts();
    ASSERT_EQ(tabs.size(), 1u);
    {
        Database other(store::kStoreFileName);
        Query q(other);
        ASSERT_TRUE(q.execute("create trigger keep before update of sname on sinfo "
                              "begin select raise(abort, 'kept'); end"));
    }
    // F2, a new name typed over the old one, Enter.
    KeyOnTree(Item(77), VK_F2);
    ASSERT_NE(Tree().SendMessage(TVM_GETEDITCONTROL), 0);
    backend.TypeText("新名字");
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(Text("select sname from sinfo where sid = 77"), "Alpha");
    EXPECT_EQ(U(Tree().GetItemText(Item(77))), "Alpha");
    EXPECT_EQ(TabTexts(), tabs);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "改名失败, 仍使用资料库中的名称.\n资料库拒绝了这次修改.");

    // Accepted, the name reaches the store, the tree and the tab.
    {
        Database other(store::kStoreFileName);
        Query q(other);
        ASSERT_TRUE(q.execute("drop trigger keep"));
    }
    KeyOnTree(Item(77), VK_F2);
    ASSERT_NE(Tree().SendMessage(TVM_GETEDITCONTROL), 0);
    backend.TypeText("新名字");
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(Text("select sname from sinfo where sid = 77"), "新名字");
    EXPECT_EQ(U(Tree().GetItemText(Item(77))), "新名字");
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"  新名字  "});
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// Two renames in a row with the keys (F2, a name typed, Enter; and again): each edit starts
// with its whole text selected and the caret at its end, so the typed name replaces the old one.
TEST_F(LibraryRows, EveryLabelEditStartsWithItsWholeTextSelected)
{
    StartWithLibrary();
    for (const char* name : {"一号", "二号", "三号"}) {
        SCOPED_TRACE(name);
        const CString old = Tree().GetItemText(Item(77));
        KeyOnTree(Item(77), VK_F2);
        CEdit* edit = Tree().GetEditControl();
        ASSERT_NE(edit, nullptr);
        DWORD start = 99, end = 99;
        edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, static_cast<DWORD>(old.GetLength()));
        backend.TypeText(name);
        backend.PressKey(VK_RETURN);
        Settle();
        EXPECT_EQ(Tree().SendMessage(TVM_GETEDITCONTROL), 0);
        EXPECT_EQ(U(Tree().GetItemText(Item(77))), name);
        EXPECT_EQ(Text("select sname from sinfo where sid = 77"), name);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LibraryRows, AStartDropsTheNodeRowsAndNodePagesOfMapsThatAreGone)
{
    StartWithLibrary();
    EXPECT_EQ(NodeRows(), "60,61,77,77");
    EXPECT_EQ(PageRowIds(), "yfile:60,77 yfile2:60,77 xfile:60,77 xfile2:60,77");
}

TEST_F(LibraryRows, AFavouriteGroupWithoutANameIsRefused)
{
    ASSERT_TRUE(Start());
    CMyBarLeft& navigation = *Frame().DockedBars()->Navigation();
    const char* blanks[] = {"", "  ", "\t"};
    for (const char* blank : blanks) {
        SCOPED_TRACE(std::string("name '") + blank + "'");
        boxes.shown.clear();
        EXPECT_EQ(navigation.SaveFavourite(-1, CString(blank), G("议程"), FALSE), -1);
        EXPECT_EQ(Count("select count(*) from fnode"), 0);
        EXPECT_EQ(Count("select count(*) from cnode"), 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "名称为空!");
        EXPECT_EQ(boxes.shown[0].caption, "警告");
    }
    // The map's command on a node without a title stores nothing and says why.
    Command(ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    CTreeNode* untitled = doc.AppendChild(doc.RightRoot, G("  "), 0, true, false);
    doc.AppendChild(untitled, G("议程"), 0, true, false);
    doc.CommitChange(0);
    map->View().Canvas().SelectNode(untitled);
    boxes.shown.clear();
    Command(ID_MAP_FAVOURITES_ADD);
    EXPECT_EQ(Count("select count(*) from fnode"), 0);
    EXPECT_EQ(Count("select count(*) from cnode"), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "名称为空!");

    // A named group is stored, and later entries go into it by its id.
    const int group = navigation.SaveFavourite(-1, G(" 会议 "), G("议程"), FALSE);
    ASSERT_GT(group, 0);
    EXPECT_EQ(navigation.SaveFavourite(group, CString(""), G("材料"), FALSE), group);
    EXPECT_EQ(Text("select sname from fnode"), " 会议 ");
    EXPECT_EQ(Count("select count(*) from cnode"), 2);
}
