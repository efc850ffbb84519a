// The folder tree of the library pane: drop targets from the mouse, refused drops, moves of
// maps and folders (checked in the store), new folders, renames and deletes with the
// program's message box answered by script.
#include "SidebarsTestSupport.h"

#include "controls/XMessageBox.h"

using namespace sidebarstest;

namespace {

struct FrameCall {
    UINT message;
    std::string text;  // the item's text when the call came
};

// Kept at file scope so TreeFrameProc, a bare window procedure, can reach the fixture's pane.
// Every message TreeFrameProc sees dereferences it, so it must be set whenever the frame window
// can receive anything.
CTextDataBase* g_pane = nullptr;
// Kept in order of arrival, because the delete tests expect the children to be announced before
// their folder.
std::vector<FrameCall> g_frameCalls;
// The wParam and lParam of each WM_FRAME_REQUEST, for example the open-item request with sid 40
// after a double click.
std::vector<std::pair<WPARAM, LPARAM>> g_requests;

// Stands in for the main frame: records what the pane sends and answers with the pane's row
// operations, as the program's frame does.
LRESULT TreeFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CTreeCtrlDrag& tree = g_pane->Tree();
    switch (message) {
    // The recorded text comes from lParam, which the drag test shows to be the dragged map ("x").
    // MoveItemRow's result goes back to the sender as the message result.
    case WM_TREE_ITEM_MOVED: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        g_frameCalls.push_back({message, tree.GetItemText(item).GetString()});
        return g_pane->MoveItemRow(reinterpret_cast<HTREEITEM>(wParam), item);
    }
    // Sent once per removed item. Deleting folder B gives three of these, for b1, b2 and then B.
    case WM_TREE_ITEM_DELETED: {
        auto item = reinterpret_cast<HTREEITEM>(wParam);
        g_frameCalls.push_back({message, tree.GetItemText(item).GetString()});
        return g_pane->DeleteItemRow(item);
    }
    case WM_TREE_RENAMED: {
        auto item = reinterpret_cast<HTREEITEM>(wParam);
        g_frameCalls.push_back({message, tree.GetItemText(item).GetString()});
        return g_pane->RenameItemRow(item);
    }
    // lParam is the new folder's item, and its text is recorded. Both handles are passed on to
    // AddFolderRow.
    case WM_TREE_FOLDER_ADDED: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        g_frameCalls.push_back({message, tree.GetItemText(item).GetString()});
        return g_pane->AddFolderRow(reinterpret_cast<HTREEITEM>(wParam), item);
    }
    // Requests are only recorded and answered with 0; the pane is not asked to do anything for
    // them.
    case WM_FRAME_REQUEST:
        g_requests.emplace_back(wParam, lParam);
        return 0;
    // All other messages take the default path, so the window created by Parent still behaves
    // normally after being subclassed.
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

class FolderTree : public SidebarsTest {
protected:
    // The globals outlive each test, so they are reset here, and g_pane is pointed at this
    // fixture's pane after the base setup.
    void SetUp() override
    {
        SidebarsTest::SetUp();
        g_frameCalls.clear();
        g_requests.clear();
        g_pane = &pane;
    }
    void TearDown() override
    {
        // The frame is destroyed while g_pane is still set, because TreeFrameProc reads g_pane
        // even for the messages it passes to DefWindowProc.
        if (frame_) DestroyWindow(frame_);
        g_pane = nullptr;
        SidebarsTest::TearDown();
    }

    // A library: folders "A" (empty) and "B" (maps b1, b2) in the root, maps x and y in
    // "未分类".
    void OpenLibrary()
    {
        // The pane is first opened and destroyed so the store and its tables exist before the rows
        // go in. It is then created and opened again, so its tree is built from the store with
        // these rows. Folders have stree 0 and maps stree 9; spid 0 is the top level and spid 1 is
        // the folder with sid 1.
        OpenPane(260, 420);
        pane.DestroyWindow();
        ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist) values "
                        "(20, 0, 'A', 0, 0), (21, 0, 'B', 0, 0), (30, 21, 'b1', 9, 0), (31, 21, 'b2', 9, 0), "
                        "(40, 1, 'x', 9, 0), (41, 1, 'y', 9, 0)"));
        ASSERT_TRUE(pane.CreatePane(&parent, CRect(0, 0, 260, 420), 100));
        pane.OpenDatabase();
        // The frame is subclassed first and only then handed to the pane, so every notification
        // the pane sends reaches TreeFrameProc.
        frame_ = Parent(40, 40);
        SetWindowLongPtr(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TreeFrameProc));
        pane.SetFrameWindow(frame_);
        // Lets queued loading and painting finish, so item rectangles and expansion states are
        // settled before a test measures them.
        backend.RunUntilIdle();
    }

    // Searches from the root by sid. It returns null when no item carries that sid, which tests
    // use to confirm a deletion.
    HTREEITEM Item(int sid) { return pane.Tree().FindItemByData(pane.Tree().GetRootItem(), sid); }
    CRect Row(HTREEITEM item)
    {
        CRect row;
        pane.Tree().GetItemRect(item, &row, FALSE);
        return row;
    }
    CRect Label(HTREEITEM item)
    {
        CRect label;
        pane.Tree().GetItemRect(item, &label, TRUE);
        return label;
    }
    // Places the point 4 px into the label, so the hit test lands on the item, and 2 px inside the
    // row's top edge, which selects the upper half of the row. Lower does the same at the bottom
    // edge. For example, Upper(a) targets A with before = true.
    POINT Upper(HTREEITEM item) { return {Label(item).left + 4, Row(item).top + 2}; }
    POINT Lower(HTREEITEM item) { return {Label(item).left + 4, Row(item).bottom - 2}; }
    HWND TreeWnd() { return pane.Tree().GetSafeHwnd(); }
    // Null whenever no label edit is open; tests use this to see whether an edit has ended or been
    // reopened.
    HWND EditHwnd() { return reinterpret_cast<HWND>(pane.Tree().SendMessage(TVM_GETEDITCONTROL)); }

    // Answers the next message box by pressing the button with this id; records its text.
    void AnswerBox(int buttonId, std::string* text = nullptr, std::string* caption = nullptr)
    {
        // The hook runs once the modal box is up. It reads the caption and the text of control
        // 1001 before clicking, because the box is gone after the click.
        modal::SetEnterHook([this, buttonId, text, caption](HWND box) {
            if (caption) {
                char title[256] = {};
                GetWindowText(box, title, sizeof title);
                *caption = title;
            }
            if (text) {
                char body[512] = {};
                GetWindowText(GetDlgItem(box, 1001), body, sizeof body);
                *text = body;
            }
            mfctest::PlaySteps(box, {[this, buttonId](HWND b) { backend.Click(GetDlgItem(b, buttonId), POINT{4, 4}); }});
        });
    }

    // Only the message ids, in arrival order, so a test can compare the sequence without the
    // texts.
    std::vector<UINT> Messages()
    {
        std::vector<UINT> out;
        for (const FrameCall& call : g_frameCalls) out.push_back(call.message);
        return out;
    }

    // Set only by OpenLibrary; TearDown destroys it if it exists.
    HWND frame_ = nullptr;
};

TEST_F(FolderTree, TargetComesFromTheHalfOfTheRowUnderTheCursor)
{
    OpenLibrary();
    CTreeCtrlDrag& tree = pane.Tree();
    HTREEITEM a = Item(20), b = Item(21), b1 = Item(30);
    ASSERT_TRUE(a && b && b1);
    // The case for Lower(b) depends on B being expanded. The lower half of an expanded folder's
    // row targets its first child, b1, with before = true, rather than a place after B.
    ASSERT_TRUE(tree.GetItemState(b, TVIS_EXPANDED) & TVIS_EXPANDED);
    struct Case {
        POINT at;
        HTREEITEM item;
        bool before;
    };
    const Case cases[] = {{Upper(a), a, true}, {Lower(a), a, false}, {Lower(b), b1, true}, {Lower(b1), b1, false}};
    for (const Case& c : cases) {
        const CTreeCtrlDrag::DropTarget target = tree.TargetAt(CPoint(c.at.x, c.at.y));
        EXPECT_EQ(target.item, c.item);
        EXPECT_EQ(target.before, c.before);
    }
    // A point below the last row hits no item, so the target is empty.
    EXPECT_EQ(tree.TargetAt(CPoint(5, 400)).item, nullptr);
}

TEST_F(FolderTree, RefusedDropsChangeNeitherTreeNorStore)
{
    OpenLibrary();
    CTreeCtrlDrag& tree = pane.Tree();
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist) values (50, 20, 'X', 9, 0)"));
    // The row is inserted in the store and the item in the tree separately, so the tree matches
    // the store without a reload.
    pane.InsertTreeItem(50, 20, CString("X"), kKindMap, 0);  // "A" now holds a map named "X"
    HTREEITEM root = tree.GetRootItem(), other = Item(1), a = Item(20), b = Item(21), b1 = Item(30), b2 = Item(31),
              x = Item(40), inA = Item(50);
    const std::vector<std::string> before = TreeLines();
    struct Case {
        const char* what;
        HTREEITEM dragged;
        HTREEITEM target;
        bool insertBefore;
    };
    // Each case is a no-op or a clash. Putting b1 before b2, or b2 after b1, leaves the order as
    // it is. Dropping x before "X" in A clashes with a name that differs only in case.
    const Case cases[] = {
        {"onto the root", x, root, false},
        {"the default folder", other, a, true},
        {"onto itself", b, b, false},
        {"onto its own child", b, b1, true},
        {"before its next sibling", b1, b2, true},
        {"after its previous sibling", b2, b1, false},
        {"same name in other case under a new parent", x, inA, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(tree.Drop(c.dragged, {c.target, c.insertBefore}));
        EXPECT_EQ(TreeLines(), before);
    }
    // A refused drop sends the frame no notification; the counts confirm that the store's parents
    // are unchanged as well.
    EXPECT_TRUE(g_frameCalls.empty());
    EXPECT_EQ(Int("select count(*) from sinfo where spid = 21"), 2);
    EXPECT_EQ(Int("select count(*) from sinfo where spid = 1"), 2);
}

TEST_F(FolderTree, MouseDragMovesAMapIntoAnEmptyFolderWithTheInsertionLineShown)
{
    OpenLibrary();
    HTREEITEM x = Item(40), a = Item(20);
    // The press is in the middle of x's label. A later move away from it must start the drag, as
    // the assertion below requires.
    const POINT from{Label(x).left + 4, Row(x).top + Row(x).Height() / 2};
    backend.MouseDown(TreeWnd(), from);
    backend.RunUntilIdle();
    backend.MouseMove(TreeWnd(), POINT{from.x + 10, from.y - 10});
    backend.RunUntilIdle();
    ASSERT_TRUE(pane.Tree().IsDragging());
    // A is empty and collapsed, and its lower half gives the target (A, after). For a folder this
    // target puts the map inside it, as the spid of 20 and the depth-2 "x" under A show.
    backend.MouseMove(TreeWnd(), Lower(a));
    backend.RunUntilIdle();
    EXPECT_EQ(pane.Tree().CurrentTarget().item, a);
    EXPECT_FALSE(pane.Tree().CurrentTarget().before);
    UpdateWindow(parent.GetSafeHwnd());
    // The picture is taken while the drag is still live, so the insertion line is in it.
    ASSERT_TRUE(headless::SaveWindowPng(parent.GetSafeHwnd(), OutFile("folder-tree-drag.png")));
    backend.MouseUp(TreeWnd(), Lower(a));
    backend.RunUntilIdle();
    EXPECT_FALSE(pane.Tree().IsDragging());
    EXPECT_EQ(Int("select spid from sinfo where sid = 40"), 20);
    EXPECT_EQ(TreeLines(), Lines({"0:所有", "1:未分类", "2:y", "1:A", "2:x", "1:B", "2:b1", "2:b2"}));
    ASSERT_EQ(g_frameCalls.size(), 1u);
    EXPECT_EQ(g_frameCalls[0].message, WM_TREE_ITEM_MOVED);
    EXPECT_EQ(g_frameCalls[0].text, "x");
}

TEST_F(FolderTree, MovingAFolderCarriesItsSubtreeAndOneRow)
{
    OpenLibrary();
    CTreeCtrlDrag& tree = pane.Tree();
    HTREEITEM b = Item(21), x = Item(40);
    // Only B's row changes its spid, to 1. b1 and b2 still name 21 as their parent, so the subtree
    // follows without touching their rows.
    ASSERT_TRUE(tree.Drop(b, {x, true}));  // "B" before map x inside "未分类"
    EXPECT_EQ(TreeLines(), Lines({"0:所有", "1:未分类", "2:B", "3:b1", "3:b2", "2:x", "2:y", "1:A"}));
    // B's item is found again by sid instead of reusing b, so the check does not depend on the
    // handle surviving the move. It also expects the moved folder to be selected and to stay
    // expanded.
    HTREEITEM moved = Item(21);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(tree.GetSelectedItem(), moved);
    EXPECT_TRUE(tree.GetItemState(moved, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(tree.DataOf(Item(30)).kind, kKindMap);
    EXPECT_EQ(Int("select spid from sinfo where sid = 21"), 1);
    EXPECT_EQ(Int("select count(*) from sinfo where spid = 21"), 2);

    // And back to the top level, before "A".
    ASSERT_TRUE(tree.Drop(Item(21), {Item(20), true}));
    EXPECT_EQ(TreeLines(), Lines({"0:所有", "1:未分类", "2:x", "2:y", "1:B", "2:b1", "2:b2", "1:A"}));
    EXPECT_EQ(Int("select spid from sinfo where sid = 21"), 0);
}

TEST_F(FolderTree, AMoveTheStoreRefusesLeavesTheItemWhereItWas)
{
    OpenLibrary();
    // The trigger aborts any update of spid. The drop must then report failure and leave both the
    // tree and the row as they were.
    ASSERT_TRUE(Sql("create trigger refuse before update of spid on sinfo "
                    "begin select raise(abort, 'refused'); end"));
    const std::vector<std::string> before = TreeLines();
    EXPECT_FALSE(pane.Tree().Drop(Item(21), {Item(40), true}));
    EXPECT_EQ(TreeLines(), before);
    EXPECT_EQ(Int("select spid from sinfo where sid = 21"), 0);
    ASSERT_NE(Item(21), nullptr);
}

TEST_F(FolderTree, InsertMakesNumberedNewFoldersStoredUnderTheSelection)
{
    OpenLibrary();
    CTreeCtrlDrag& tree = pane.Tree();
    // Insert creates the new folder under the selected item and opens its label editor. Passing
    // TRUE to EndEditLabelNow cancels the edit, so the folder keeps its default name.
    tree.SelectItem(Item(1));
    tree.SetFocus();
    backend.PressKey(VK_INSERT);
    backend.RunUntilIdle();
    ASSERT_NE(EditHwnd(), nullptr);
    tree.EndEditLabelNow(TRUE);
    // The second folder's default name is already taken, so it gets the name with " 1". It is
    // listed above the first, as TreeLines expects.
    tree.SelectItem(Item(1));
    tree.SetFocus();
    backend.PressKey(VK_INSERT);
    backend.RunUntilIdle();
    tree.EndEditLabelNow(TRUE);
    EXPECT_EQ(TreeLines(), Lines({"0:所有", "1:未分类", "2:新目录 1", "2:新目录", "2:x", "2:y", "1:A", "1:B",
                                  "2:b1", "2:b2"}));
    EXPECT_EQ(Int("select count(*) from sinfo where spid = 1 and stree = 0"), 2);
    // Sorting by sid in descending order puts the most recently made folder first, and that folder
    // carries the numbered name.
    EXPECT_EQ(Text("select sname from sinfo where spid = 1 and stree = 0 order by sid desc"), G("新目录 1"));
    // The new folder has its record: it is found by its id.
    const int sid = Int("select max(sid) from sinfo where stree = 0");
    EXPECT_NE(tree.FindItemByData(tree.GetRootItem(), sid), nullptr);
}

TEST_F(FolderTree, TheLabelEditorStartsWithItsWholeTextSelectedSoTypingReplacesIt)
{
    // F2 on a folder and Insert's new folder: what is typed first replaces the old name.
    struct Case {
        const char* name;
        int parent;  // the item selected before the key
        UINT key;
        const char* typed;
    };
    const Case cases[] = {
        {"F2 on a folder", 21, VK_F2, "工作"},
        {"a new folder", 1, VK_INSERT, "项目"},
    };
    OpenLibrary();
    CTreeCtrlDrag& tree = pane.Tree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.SelectItem(Item(c.parent));
        tree.SetFocus();
        backend.PressKey(c.key);
        backend.RunUntilIdle();
        HWND editor = EditHwnd();
        ASSERT_NE(editor, nullptr);
        // Both are seeded with values EM_GETSEL would not report for a full selection, so a
        // message that writes nothing fails both checks.
        DWORD start = 1, end = 0;
        SendMessage(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLength(editor)));
        EXPECT_EQ(GetFocus(), editor);
        backend.TypeText(c.typed);
        backend.PressKey(VK_RETURN);
        backend.RunUntilIdle();
        EXPECT_EQ(EditHwnd(), nullptr);
        // The typed text replaced the whole old or default name, so exactly one folder row now
        // holds it.
        EXPECT_EQ(Int("select count(*) from sinfo where stree = 0 and sname = ?", {G(c.typed)}), 1);
    }
}

TEST_F(FolderTree, RenameToASiblingsNameInOtherCaseIsRefusedAndTheEditReopens)
{
    OpenLibrary();
    CTreeCtrlDrag& tree = pane.Tree();
    HTREEITEM b = Item(21);
    tree.SelectItem(b);
    ASSERT_NE(tree.EditLabelHandle(b), nullptr);
    // Surrounding spaces are trimmed, so " a " becomes "a", which clashes with sibling "A" when
    // case is ignored. The box is answered, the edit opens again, the item stays "B" and the frame
    // hears nothing.
    SetWindowText(EditHwnd(), " a ");
    std::string text, caption;
    AnswerBox(IDCUSTOM1, &text, &caption);
    tree.EndEditLabelNow(FALSE);
    backend.RunUntilIdle();
    EXPECT_EQ(text, G("因名称冲突,无法移动."));
    EXPECT_EQ(caption.substr(0, G("告警").size()), G("告警"));
    EXPECT_NE(EditHwnd(), nullptr);  // open again
    EXPECT_EQ(std::string(tree.GetItemText(b).GetString()), "B");
    EXPECT_TRUE(g_frameCalls.empty());

    // Only the outer spaces are trimmed; the apostrophe and percent sign are stored exactly as
    // typed.
    SetWindowText(EditHwnd(), "  it's 100%  ");
    tree.EndEditLabelNow(FALSE);
    backend.RunUntilIdle();
    EXPECT_EQ(std::string(tree.GetItemText(b).GetString()), "it's 100%");
    EXPECT_EQ(Text("select sname from sinfo where sid = 21"), "it's 100%");
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_TREE_RENAMED});
    // The default folder and the root are never renamed.
    EXPECT_EQ(tree.EditLabelHandle(Item(1)), nullptr);
    EXPECT_EQ(tree.EditLabelHandle(tree.GetRootItem()), nullptr);
}

TEST_F(FolderTree, DeleteAsksForAFolderWithChildrenAndAnnouncesChildrenFirst)
{
    OpenLibrary();
    CTreeCtrlDrag& tree = pane.Tree();
    tree.SelectItem(Item(21));
    // The answer is registered before DeleteSelected because the box is modal inside that call.
    // Declining keeps the folder and sends no notification.
    AnswerBox(IDCUSTOM2);  // "否"
    EXPECT_FALSE(tree.DeleteSelected());
    EXPECT_NE(Item(21), nullptr);
    EXPECT_TRUE(g_frameCalls.empty());

    std::string text;
    AnswerBox(IDCUSTOM1, &text);  // "是"
    tree.SelectItem(Item(21));
    EXPECT_TRUE(tree.DeleteSelected());
    EXPECT_EQ(text, G("删除目录操作,继续吗?"));
    ASSERT_EQ(g_frameCalls.size(), 3u);
    // The children are announced in tree order, b1 and then b2, before the folder itself.
    EXPECT_EQ(g_frameCalls[0].text + g_frameCalls[1].text + g_frameCalls[2].text, "b1b2B");
    EXPECT_EQ(Messages(), (std::vector<UINT>(3, WM_TREE_ITEM_DELETED)));
    EXPECT_EQ(Item(21), nullptr);
    EXPECT_EQ(Int("select count(*) from sinfo where sid in (21, 30, 31)"), 0);

    // A map goes without a question; the default folder never goes.
    modal::SetEnterHook([](HWND) { ADD_FAILURE() << "no question expected"; });
    tree.SelectItem(Item(40));
    EXPECT_TRUE(tree.DeleteSelected());
    EXPECT_EQ(Int("select count(*) from sinfo where sid = 40"), 0);
    tree.SelectItem(Item(1));
    EXPECT_FALSE(tree.DeleteSelected());
    EXPECT_NE(Item(1), nullptr);
}

namespace {

// Another program's hold on the store: a read in progress (the store can take changes but not
// commit them) or a write in progress (the store takes none), until the hold is dropped.
class SecondConnection {
public:
    enum Hold { None, Reading, Writing };
    // Opens a separate connection to the same store file, so its lock conflicts with the pane's
    // own connection.
    explicit SecondConnection(Hold hold) : m_db(store::kStoreFileName), m_q(m_db)
    {
        if (hold == Reading) {
            // Plain "begin" takes no lock until the select runs; the read inside it is what takes
            // and keeps the read lock. The hold counts as open only if both steps succeed.
            m_open = m_q.execute("begin") && m_q.get_int("select count(*) from sinfo") > 0;
        } else if (hold == Writing) {
            // "begin immediate" takes the write lock at once, so the pane's writes are refused
            // until the rollback.
            m_open = m_q.execute("begin immediate");
        }
    }
    ~SecondConnection()
    {
        if (m_open) m_q.execute("rollback");
    }
    // A case with no hold always counts as held. The others need their transaction to have
    // started, and the tests assert this before acting.
    bool Holds(Hold hold) const { return hold == None || m_open; }

private:
    // Declared before m_q, so it is constructed first; m_q is built on it.
    Database m_db;
    Query m_q;
    bool m_open = false;
};

struct StoreRefusal {
    const char* name;
    const char* trigger;  // a trigger of the store that refuses the change, or null
    SecondConnection::Hold hold;
    const char* reason;   // UTF-8: the second line of the warning
};

} // namespace

TEST_F(FolderTree, AFolderDeleteTheStoreRefusesPartWayKeepsEveryRowAndEveryItem)
{
    OpenLibrary();
    // Node rows for the maps, so a folder delete must remove these as well. The checks below show
    // them kept on failure and removed on success.
    ASSERT_TRUE(Sql("insert into snode(sid, sname, snodeid, snodelevel, snodetext) values "
                    "(30, 'b1', 1, 0, 'b1'), (31, 'b2', 1, 0, 'b2'), (40, 'x', 1, 0, 'x')"));
    const StoreRefusal cases[] = {
        // The second map's row is refused after the first one went.
        {"a trigger refuses the second map", "create trigger keep before delete on sinfo when old.sid = 31 "
                                             "begin select raise(abort, 'kept'); end",
         SecondConnection::None, "资料库拒绝了这次修改."},
        // Every row is deleted, then the commit cannot take the store.
        {"another program reads the store", nullptr, SecondConnection::Reading,
         "资料库正被另一个程序使用, 请稍后再试."},
        {"another program writes the store", nullptr, SecondConnection::Writing,
         "资料库正被另一个程序使用, 请稍后再试."},
    };
    // Caps how long the pane waits on a held lock, so a refused delete or rename ends after a
    // short wait instead of hanging.
    Database::SetLockWait(kHeldLockWaitMs);
    const std::vector<std::string> treeBefore = TreeLines();
    const char* rows = "select group_concat(sid) from (select sid from sinfo order by sid)";
    const char* nodeRows = "select group_concat(sid) from (select sid from snode order by sid)";
    const std::string rowsBefore = Text(rows);
    for (const StoreRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trigger) {
            ASSERT_TRUE(Sql(c.trigger));
        }
        g_frameCalls.clear();
        xmsgbox::Script script;
        script.Answer(IDCUSTOM1);  // "是": delete the folder
        // Two boxes are expected per case: the delete confirmation, then the warning.
        script.Answer(IDCUSTOM1);  // the warning's "取消"
        {
            // The hold lasts only for the delete. It is dropped at the end of this block, before
            // the trigger is dropped and the store is read back.
            SecondConnection other(c.hold);
            ASSERT_TRUE(other.Holds(c.hold));
            pane.Tree().SelectItem(Item(21));
            EXPECT_FALSE(pane.Tree().DeleteSelected());
        }
        if (c.trigger) {
            ASSERT_TRUE(Sql("drop trigger keep"));
        }
        // The whole sid list is compared, so a partial delete that was not rolled back would show
        // here. In the first case, b1's row was already deleted when b2's was refused.
        EXPECT_EQ(Text(rows), rowsBefore);
        EXPECT_EQ(Text(nodeRows), "30,31,40");
        EXPECT_EQ(TreeLines(), treeBefore);
        EXPECT_TRUE(g_frameCalls.empty());  // no item was announced as deleted
        ASSERT_EQ(script.Log().size(), 2u);
        // The first line of the warning is the same in every case; the second line names the
        // cause.
        EXPECT_EQ(script.Log()[1].text, G("删除失败, 目录和其中的导图都保持原样.\n") + G(c.reason));
        EXPECT_EQ(script.Log()[1].caption, G("告警"));
    }

    // With the store free the folder goes with its maps and their node rows, and the items are
    // announced children first as before.
    xmsgbox::Script script;
    script.Answer(IDCUSTOM1);
    pane.Tree().SelectItem(Item(21));
    EXPECT_TRUE(pane.Tree().DeleteSelected());
    // One logged box means only the confirmation was shown and no warning followed.
    EXPECT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(Int("select count(*) from sinfo where sid in (21, 30, 31)"), 0);
    EXPECT_EQ(Text(nodeRows), "40");
    EXPECT_EQ(Item(21), nullptr);
    EXPECT_EQ(Messages(), (std::vector<UINT>(3, WM_TREE_ITEM_DELETED)));
}

TEST_F(FolderTree, ARenameTheStoreRefusesShowsTheStoredNameAndSaysWhy)
{
    OpenLibrary();
    const StoreRefusal cases[] = {
        {"a trigger refuses the name", "create trigger keep before update of sname on sinfo "
                                       "begin select raise(abort, 'kept'); end",
         SecondConnection::None, "资料库拒绝了这次修改."},
        {"another program writes the store", nullptr, SecondConnection::Writing,
         "资料库正被另一个程序使用, 请稍后再试."},
    };
    Database::SetLockWait(kHeldLockWaitMs);
    CTreeCtrlDrag& tree = pane.Tree();
    HTREEITEM b = Item(21);
    for (const StoreRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trigger) {
            ASSERT_TRUE(Sql(c.trigger));
        }
        xmsgbox::Script script;
        script.Answer(IDCUSTOM1);
        {
            SecondConnection other(c.hold);
            ASSERT_TRUE(other.Holds(c.hold));
            // Opens the editor on B. It must open even while another connection holds the store.
            ASSERT_NE(tree.EditLabelHandle(b), nullptr);
            SetWindowText(EditHwnd(), "renamed");
            tree.EndEditLabelNow(FALSE);
            backend.RunUntilIdle();
        }
        if (c.trigger) {
            ASSERT_TRUE(Sql("drop trigger keep"));
        }
        // The store keeps "B", and the item shows that stored name rather than the typed one.
        EXPECT_EQ(Text("select sname from sinfo where sid = 21"), "B");
        EXPECT_EQ(std::string(tree.GetItemText(b).GetString()), "B");
        ASSERT_EQ(script.Log().size(), 1u);
        EXPECT_EQ(script.Log()[0].text, G("改名失败, 仍使用资料库中的名称.\n") + G(c.reason));
    }

    // Another program renamed the folder meanwhile: a refused rename shows that name.
    ASSERT_TRUE(Sql("update sinfo set sname = 'Elsewhere' where sid = 21"));
    ASSERT_TRUE(Sql("create trigger keep before update of sname on sinfo begin select raise(abort, 'kept'); end"));
    {
        xmsgbox::Script script;
        script.Answer(IDCUSTOM1);
        ASSERT_NE(tree.EditLabelHandle(b), nullptr);
        SetWindowText(EditHwnd(), "renamed");
        tree.EndEditLabelNow(FALSE);
        backend.RunUntilIdle();
        EXPECT_EQ(std::string(tree.GetItemText(b).GetString()), "Elsewhere");
    }
    ASSERT_TRUE(Sql("drop trigger keep"));

    // The row is gone: nothing is stored, the item keeps the text it had and the user is told.
    ASSERT_TRUE(Sql("delete from sinfo where sid = 40"));
    xmsgbox::Script script;
    script.Answer(IDCUSTOM1);
    HTREEITEM x = Item(40);
    ASSERT_NE(tree.EditLabelHandle(x), nullptr);
    SetWindowText(EditHwnd(), "renamed");
    tree.EndEditLabelNow(FALSE);
    backend.RunUntilIdle();
    EXPECT_EQ(std::string(tree.GetItemText(x).GetString()), "x");
    EXPECT_EQ(Int("select count(*) from sinfo where sname = 'renamed'"), 0);
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].text, G("改名失败: 资料库中已经没有这一项."));
}

TEST_F(FolderTree, DoubleClickOnAMapPostsAnOpenRequest)
{
    OpenLibrary();
    HTREEITEM x = Item(40);
    pane.Tree().SelectItem(x);
    const POINT at{Label(x).left + 4, Row(x).top + Row(x).Height() / 2};
    backend.Click(TreeWnd(), at);
    // Two clicks at one point are taken as a double click, which must post exactly one open
    // request.
    backend.Click(TreeWnd(), at);
    backend.RunUntilIdle();
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].first, kFrameRequestOpenItem);
    // lParam carries the map's sid.
    EXPECT_EQ(g_requests[0].second, 40);
}

TEST_F(FolderTree, HoveringOpensAFolderAndARightClickEndsTheDragWithoutADrop)
{
    OpenLibrary();
    CTreeCtrlDrag& tree = pane.Tree();
    HTREEITEM b = Item(21);
    // B is collapsed first, so the expansion caused by hovering can be seen.
    tree.Expand(b, TVE_COLLAPSE);
    backend.RunUntilIdle();
    HTREEITEM x = Item(40);
    const POINT from{Label(x).left + 4, Row(x).top + Row(x).Height() / 2};
    backend.MouseDown(TreeWnd(), from);
    backend.RunUntilIdle();
    backend.MouseMove(TreeWnd(), POINT{from.x + 10, from.y + 10});
    backend.RunUntilIdle();
    ASSERT_TRUE(tree.IsDragging());
    // Hovering alone does not expand B until time passes without a move.
    backend.MouseMove(TreeWnd(), Upper(b));
    backend.RunUntilIdle();
    EXPECT_FALSE(tree.GetItemState(b, TVIS_EXPANDED) & TVIS_EXPANDED);
    backend.AdvanceClock(1100);  // a second without moving opens the folder under the cursor
    backend.RunUntilIdle();
    EXPECT_TRUE(tree.GetItemState(b, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(tree.IsDragging());

    // A right press during the drag ends it, and B stays selected. The left release that follows
    // makes no drop: the frame hears nothing and x keeps spid 1.
    backend.MouseDown(TreeWnd(), Upper(b), window::input::Button::Right);
    backend.RunUntilIdle();
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_EQ(tree.GetSelectedItem(), b);
    backend.MouseUp(TreeWnd(), Upper(b), window::input::Button::Right);
    backend.MouseUp(TreeWnd(), Upper(b));
    backend.RunUntilIdle();
    EXPECT_TRUE(g_frameCalls.empty());
    EXPECT_EQ(Int("select spid from sinfo where sid = 40"), 1);
}
