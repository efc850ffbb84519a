// The framework wrappers of the common controls, driven through their own calls.
#include "ControlTestSupport.h"

#include "platform/mfc/CAnimateCtrl.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/CProgressCtrl.h"
#include "platform/mfc/CToolTipCtrl.h"
#include "platform/mfc/CTreeCtrl.h"

// Fixture that wraps the test's top-level window in a CWnd, so the control wrappers can take it as
// their parent; each test creates only the controls it uses.
class ControlWrappers : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        parent.Attach(TopLevel());
    }
    void TearDown() override
    {
        tree.DestroyWindow();
        list.DestroyWindow();
        progress.DestroyWindow();
        // Detach hands the window back without destroying it, since WindowTest::TearDown still
        // owns it; the child controls are destroyed first, while their parent exists.
        parent.Detach();
        WindowTest::TearDown();
    }
    CWnd parent;
    CTreeCtrl tree;
    CListCtrl list;
    CProgressCtrl progress;
};

TEST_F(ControlWrappers, TreeListAndProgressThroughTheirCalls)
{
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(0, 0, 200, 150), &parent, 1));
    HTREEITEM root = tree.InsertItem("root");
    HTREEITEM child = tree.InsertItem("child", 1, 2, root);
    tree.SetItemData(child, 42);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetChildItem(root), child);
    EXPECT_EQ(tree.GetParentItem(child), root);
    EXPECT_EQ(tree.GetItemData(child), 42u);
    EXPECT_EQ(std::string(tree.GetItemText(child).GetString()), "child");
    EXPECT_TRUE(tree.ItemHasChildren(root));
    int image = 0, selected = 0;
    tree.GetItemImage(child, image, selected);
    // Packs both indices into one number: image 1 and selected image 2 give 1*10+2 = 12.
    EXPECT_EQ(image * 10 + selected, 12);
    EXPECT_TRUE(tree.SelectItem(child));
    EXPECT_EQ(tree.GetSelectedItem(), child);
    EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED));
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(child, &label, TRUE));
    UINT flags = 0;
    // A point 2 pixels inside the label's top-left corner, so the hit lands on the label rather
    // than the indent or button.
    EXPECT_EQ(tree.HitTest(CPoint(label.left + 2, label.top + 2), &flags), child);
    EXPECT_EQ(flags, TVHT_ONITEMLABEL);
    tree.SetCheck(root, TRUE);
    EXPECT_TRUE(tree.GetCheck(root));
    // The caller owns the returned image list, hence the delete below.
    CImageList* drag = tree.CreateDragImage(child);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetImageCount(), 1);
    delete drag;
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);

    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 2));
    // The width of 600 exceeds the 300-wide control, and it is read back unchanged below.
    EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 600), 0);
    EXPECT_EQ(list.InsertColumn(1, "Size", LVCFMT_LEFT, 200), 1);
    EXPECT_EQ(list.InsertItem(0, "a"), 0);
    EXPECT_EQ(list.InsertItem(1, "b"), 1);
    list.SetItemText(1, 1, "2 KB");
    list.SetItemData(1, 7);
    EXPECT_EQ(std::string(list.GetItemText(1, 1).GetString()), "2 KB");
    EXPECT_EQ(list.GetItemData(1), 7u);
    // With LVIS_SELECTED as both state and mask, only the selected bit changes; GetNextItem from
    // -1 searches from the first item.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    LVFINDINFO find;
    find.flags = LVFI_STRING;
    find.psz = "b";
    EXPECT_EQ(list.FindItem(&find), 1);
    EXPECT_EQ(list.GetColumnWidth(0), 600);

    ASSERT_TRUE(progress.Create(WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 100, 20), &parent, 3));
    progress.SetRange32(0, 50);
    progress.SetStep(20);
    // Two steps of 20 from 0 give 40, which is still inside the 0–50 range.
    progress.StepIt();
    progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 40);
    int low = -1, high = -1;
    progress.GetRange(low, high);
    EXPECT_EQ(high, 50);
}

// The label editor comes back as an edit control object (its calls reach the editor window),
// for each edit anew, and as nothing once the edit has ended.
TEST_F(ControlWrappers, TheTreesLabelEditorIsAnEditControl)
{
    // The tree needs TVS_EDITLABELS for EditLabel to open an editor.
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_EDITLABELS, CRect(0, 0, 200, 150), &parent, 1));
    HTREEITEM item = tree.InsertItem("Alpha");
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CEdit* edit = tree.EditLabel(item);
        ASSERT_NE(edit, nullptr);
        // The cast through CWnd* checks that the returned object's dynamic type really is CEdit.
        EXPECT_NE(dynamic_cast<CEdit*>(static_cast<CWnd*>(edit)), nullptr);
        EXPECT_EQ(edit->GetSafeHwnd(), reinterpret_cast<HWND>(tree.SendMessage(TVM_GETEDITCONTROL)));
        EXPECT_EQ(tree.GetEditControl(), edit);
        int start = -1, end = -1;
        edit->GetSel(start, end);
        // The editor opens with all of "Alpha" selected: start 0 and end 5 pack to 0*10+5 = 5.
        EXPECT_EQ(start * 10 + end, 5);
        edit->SetSel(0, 5);
        // Each round types a different text, so an editor left over from the first round would
        // fail the check.
        edit->ReplaceSel(round == 0 ? "Beta" : "Gamma");
        // The handle is kept so that the editor's destruction can be checked after the edit ends.
        const HWND editor = edit->GetSafeHwnd();
        char typed[16] = {};
        ::GetWindowText(editor, typed, sizeof typed);
        EXPECT_STREQ(typed, round == 0 ? "Beta" : "Gamma");
        // With FALSE the edit is kept rather than cancelled; either way the editor window goes
        // away and the wrapper reports none.
        tree.EndEditLabelNow(FALSE);
        EXPECT_FALSE(::IsWindow(editor));
        EXPECT_EQ(tree.GetEditControl(), nullptr);
    }
}

TEST(ImageListWrapper, OwnsItsListAndCopies)
{
    CImageList images;
    ASSERT_TRUE(images.Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1));
    CBitmap bitmap;
    // The 8x4 bitmap holds two 4x4 images, with the left one entirely in the mask colour.
    bitmap.Attach(controltest::MakeBitmap(8, 4, [](int x, int) { return x < 4 ? RGB(255, 0, 255) : RGB(1, 2, 3); }));
    EXPECT_EQ(images.Add(&bitmap, RGB(255, 0, 255)), 0);
    CImageList copy;
    ASSERT_TRUE(copy.Create(&images));
    // Removing with -1 empties the original, while the copy keeps both images, so the copy owns
    // separate contents.
    EXPECT_TRUE(images.Remove(-1));
    EXPECT_EQ(images.GetImageCount(), 0);
    EXPECT_EQ(copy.GetImageCount(), 2);
    int cx = 0, cy = 0;
    EXPECT_TRUE(copy.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 4);
}
