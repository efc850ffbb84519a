// The second folder tree (outline and notes panes): data words as keys, drops only into
// groups other than the top one, no label editing, selections, double clicks and the
// refresh menu reported to the owner and the open window.
#include "SidebarsTestSupport.h"

#include "sidebars/CTreeCtrlDrag2.h"

using namespace sidebarstest;

namespace {

// One message to the owner. text is read when a move arrives, from the item the move reports.
struct Call {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;  // the dragged item's text for moves
};

// OwnerProc is a plain window procedure swapped in with SetWindowLongPtr, so it reaches the
// fixture's tree and the move answer through these globals.
std::vector<Call> g_calls;
CTreeCtrlDrag2* g_tree = nullptr;
// Returned for each move: 1 lets the move stand, and 0 makes the tree keep the item where it was.
LRESULT g_moveAnswer = 1;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TREE_ITEM_MOVED:
        // lParam is the moved item's handle and wParam the group it moved into.
        g_calls.push_back({message, wParam, lParam, g_tree->GetItemText(reinterpret_cast<HTREEITEM>(lParam)).GetString()});
        return g_moveAnswer;
    case WM_TREE_SELECTED:
    case WM_OPEN_ITEM:
        g_calls.push_back({message, wParam, lParam, {}});
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

class FolderTree2 : public SidebarsTest {
protected:
    void SetUp() override
    {
        SidebarsTest::SetUp();
        // The globals are reset for each test, so calls and answers do not leak between tests.
        g_calls.clear();
        g_moveAnswer = 1;
        g_tree = &tree;
        // A framework window as the parent, so the tree's notifications come back to it.
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_WINDOW)), "pane",
                                  WS_POPUP | WS_VISIBLE, CRect(0, 0, 260, 300), nullptr, 0));
        ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                CRect(0, 0, 260, 300), &host, 1157));
        tree.SetFont(CFont::FromHandle(controls::DefaultFont()));
        // 所有贴纸 (-1) > 归档 (-2) > note 21; 当前 (-3) > notes 11 and 12 > outline line 13.
        all = tree.InsertWithData(G("所有贴纸").c_str(), -1, 0, TVI_ROOT);
        archive = tree.InsertWithData(G("归档").c_str(), -2, 0, all);
        current = tree.InsertWithData(G("当前").c_str(), -3, 0, all);
        n21 = tree.InsertWithData("old note", 21, 1, archive);
        n11 = tree.InsertWithData(G("本周计划").c_str(), 11, 1, current);
        n12 = tree.InsertWithData("shopping", 12, 1, current);
        n13 = tree.InsertWithData("milk", 13, 1, n12);
        // The groups and note 12 are expanded so every row has a rectangle for hit tests.
        for (HTREEITEM item : {all, archive, current, n12}) tree.Expand(item, TVE_EXPAND);
        owner_ = Parent(40, 40);
        SetWindowLongPtr(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnerProc));
        backend.RunUntilIdle();
        // Drops the selections and notifications that building the tree caused.
        g_calls.clear();
    }
    void TearDown() override
    {
        if (tree.GetSafeHwnd()) tree.DestroyWindow();
        if (host.GetSafeHwnd()) host.DestroyWindow();
        if (owner_) DestroyWindow(owner_);
        // Leaves OwnerProc without a pointer to a tree whose window is gone.
        g_tree = nullptr;
        SidebarsTest::TearDown();
    }
    void Connect()
    {
        // The same window receives both the owner's reports and the open requests; before this
        // call nothing is reported.
        tree.SetOwnerWindow(owner_);
        tree.SetOpenWindow(owner_);
    }
    CRect Row(HTREEITEM item)
    {
        CRect row;
        tree.GetItemRect(item, &row, FALSE);
        return row;
    }
    POINT Middle(HTREEITEM item)
    {
        CRect label;
        tree.GetItemRect(item, &label, TRUE);
        // x sits four pixels into the label, and y at the middle of the full row.
        return {label.left + 4, Row(item).top + Row(item).Height() / 2};
    }
    std::vector<std::string> Lines2()
    {
        std::vector<std::string> lines;
        auto walk = [&](auto& self, HTREEITEM item, int depth) -> void {
            for (; item; item = tree.GetNextSiblingItem(item)) {
                // Preorder "depth:data word"; the tree built in SetUp gives 0:-1, 1:-2, 2:21,
                // 1:-3, 2:11, 2:12, 3:13.
                lines.push_back(std::to_string(depth) + ":" + std::to_string(tree.DataWord(item)));
                self(self, tree.GetChildItem(item), depth + 1);
            }
        };
        walk(walk, tree.GetRootItem(), 0);
        return lines;
    }

    CWnd host;
    CTreeCtrlDrag2 tree;
    HTREEITEM all{}, archive{}, current{}, n21{}, n11{}, n12{}, n13{};
    HWND owner_ = nullptr;
};

TEST_F(FolderTree2, ItemsAreFoundByTheirDataWord)
{
    EXPECT_EQ(tree.FindItemByData(tree.GetRootItem(), -3), current);
    // The search descends into children, so the outline line under note 12 is found, and an
    // unknown word yields nullptr.
    EXPECT_EQ(tree.FindItemByData(tree.GetRootItem(), 13), n13);
    EXPECT_EQ(tree.FindItemByData(tree.GetRootItem(), 99), nullptr);
    EXPECT_EQ(tree.DataWord(n21), 21);
}

TEST_F(FolderTree2, OnlyItemsDirectlyUnderALowerGroupAreTargets)
{
    Connect();
    const std::vector<std::string> before = Lines2();
    struct Case {
        const char* name;
        HTREEITEM* dragged;
        HTREEITEM* target;
        bool insertBefore;
    };
    const Case refused[] = {
        {"a group item is never dragged", &archive, &n11, true},
        {"a group under the top group is no target", &n11, &archive, true},
        {"the top group is no target", &n11, &all, false},
        {"an outline line under a note is no target", &n11, &n13, true},
        {"onto its own next sibling", &n11, &n12, true},
    };
    for (const Case& c : refused) {
        // Each refused drop returns false, leaves the tree unchanged and sends the owner nothing.
        EXPECT_FALSE(tree.Drop(*c.dragged, {*c.target, c.insertBefore})) << c.name;
        EXPECT_EQ(Lines2(), before) << c.name;
    }
    EXPECT_TRUE(g_calls.empty());

    // A note moves before another group's note; its outline lines go with it.
    ASSERT_TRUE(tree.Drop(n12, {n21, true}));
    // Note 12 takes its child 13 along and lands under group -2 before note 21.
    EXPECT_EQ(Lines2(), (std::vector<std::string>{"0:-1", "1:-2", "2:12", "3:13", "2:21", "1:-3", "2:11"}));
    ASSERT_EQ(g_calls.size(), 2u);  // the move, then the copy's selection
    EXPECT_EQ(g_calls[0].message, WM_TREE_ITEM_MOVED);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(g_calls[0].wParam), archive);
    EXPECT_EQ(g_calls[0].text, "shopping");
    EXPECT_EQ(g_calls[1].message, WM_TREE_SELECTED);
    EXPECT_EQ(g_calls[1].lParam, 12);

    // An owner that cannot move the row keeps the item where it was.
    g_calls.clear();
    g_moveAnswer = 0;
    const std::vector<std::string> now = Lines2();
    // Refused by the owner's 0 answer, the drop returns false and the tree stays as it was.
    EXPECT_FALSE(tree.Drop(n11, {n21, false}));
    EXPECT_EQ(Lines2(), now);
}

TEST_F(FolderTree2, SelectionDoubleClickAndRefreshAreReported)
{
    // Without an owner nothing is reported.
    tree.SelectItem(n21);
    backend.RunUntilIdle();
    EXPECT_TRUE(g_calls.empty());

    Connect();
    tree.SelectItem(n11);
    backend.RunUntilIdle();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].message, WM_TREE_SELECTED);
    // A plain selection reports wParam 0 with the item's data word.
    EXPECT_EQ(g_calls[0].wParam, 0u);
    EXPECT_EQ(g_calls[0].lParam, 11);

    // A double click opens the selected item, with wParam 1 and the data word.
    g_calls.clear();
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(Middle(n11).x, Middle(n11).y));
    // n21 is not selected, so its double click reports nothing and does not select it either.
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(Middle(n21).x, Middle(n21).y));  // not selected
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].message, WM_OPEN_ITEM);
    EXPECT_EQ(g_calls[0].wParam, 1u);
    EXPECT_EQ(g_calls[0].lParam, 11);

    // Labels are never edited, not even by F2 on a tree that allows it.
    tree.ModifyStyle(0, TVS_EDITLABELS);
    tree.SetFocus();
    backend.PressKey(VK_F2);
    backend.RunUntilIdle();
    // Neither F2 nor TVM_EDITLABEL yields an edit control, and Delete leaves the item in place.
    EXPECT_EQ(tree.SendMessage(TVM_GETEDITCONTROL), 0);
    tree.SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(n11));
    backend.RunUntilIdle();
    EXPECT_EQ(tree.SendMessage(TVM_GETEDITCONTROL), 0);
    backend.PressKey(VK_DELETE);
    backend.RunUntilIdle();
    EXPECT_EQ(tree.FindItemByData(tree.GetRootItem(), 11), n11);

    // A right click selects the item under it and offers "刷新 ...".
    g_calls.clear();
    std::string entry;
    modal::SetEnterHook([&](HWND menu) {
        mfctest::PlaySteps(menu, {[this](HWND) { backend.PressKey(VK_DOWN); },
                                  [this](HWND) { backend.PressKey(VK_RETURN); }});
    });
    backend.MouseDown(tree.GetSafeHwnd(), Middle(n12), window::input::Button::Right);
    backend.RunUntilIdle();
    modal::SetEnterHook(nullptr);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].message, WM_TREE_SELECTED);
    EXPECT_EQ(g_calls[0].lParam, 12);
    EXPECT_EQ(g_calls[1].message, WM_TREE_SELECTED);
    EXPECT_EQ(g_calls[1].wParam, 1u);
    // The refresh reports WM_TREE_SELECTED with wParam 1 and lParam 0, after the right click's own
    // selection of 12.
    EXPECT_EQ(g_calls[1].lParam, 0);
}

TEST_F(FolderTree2, AMouseDragMovesANoteIntoAnotherGroup)
{
    Connect();
    const POINT from = Middle(n11);
    backend.MouseDown(tree.GetSafeHwnd(), from);
    backend.RunUntilIdle();
    // A move of 10 pixels from the press starts the drag.
    backend.MouseMove(tree.GetSafeHwnd(), POINT{from.x + 10, from.y - 10});
    backend.RunUntilIdle();
    ASSERT_TRUE(tree.IsDragging());
    // Two pixels below the top of n21's row aims before n21 rather than onto it.
    const POINT onto{Middle(n21).x, Row(n21).top + 2};
    backend.MouseMove(tree.GetSafeHwnd(), onto);
    backend.RunUntilIdle();
    EXPECT_EQ(tree.CurrentTarget().item, n21);
    EXPECT_TRUE(tree.CurrentTarget().before);
    UpdateWindow(host.GetSafeHwnd());
    ASSERT_TRUE(headless::SaveWindowPng(host.GetSafeHwnd(), OutFile("folder-tree2-drag.png")));
    backend.MouseUp(tree.GetSafeHwnd(), onto);
    backend.RunUntilIdle();
    EXPECT_FALSE(tree.IsDragging());
    // Note 11 lands under group -2 before note 21.
    EXPECT_EQ(Lines2(), (std::vector<std::string>{"0:-1", "1:-2", "2:11", "2:21", "1:-3", "2:12", "3:13"}));
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls[0].message, WM_TREE_SELECTED);  // the drag selected it first
    bool moved = false;
    // The reports may include more than the move, so the test only checks that one move with an
    // item handle arrived.
    for (const Call& call : g_calls) moved = moved || (call.message == WM_TREE_ITEM_MOVED && call.lParam != 0);
    EXPECT_TRUE(moved);
}

} // namespace
