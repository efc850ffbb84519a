// The property tree and its item kinds: notifications and vetoes, hit codes, the column clamp,
// focus rules with the mouse and the keys, the divider drag, the value words of every kind, the
// in-place editors committing once, and a screenshot of a tree with two sections.
#include "CalendarTestSupport.h"

#include "controls/CPropTree.h"
#include "controls/CPropTreeItemColor.h"
#include "controls/CPropTreeItemColor2.h"
#include "controls/CPropTreeItemCombo.h"
#include "controls/CPropTreeItemCombo2.h"
#include "controls/CPropTreeItemEdit.h"
#include "controls/CPropTreeItemEdit2.h"
#include "controls/CPropTreeItemStatic.h"

#include <algorithm>
#include <functional>
#include <memory>

using namespace controlstest;

namespace {

// Number of times code appears among the recorded notify codes.
int CountCode(int code)
{
    const std::vector<int> codes = NotifyCodes();
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
}

// The item as the notices carry it: the item base of a kind that is also a window.
void* Item(CPropTreeItem* item)
{
    // The argument is already a CPropTreeItem*, so for a kind that also derives from a window, the
    // pointer turned into void* is that of the item base, matching what the notices carry.
    return item;
}

// Items of the WM_NOTIFY entries whose recorded code equals code, in the order they arrived; an
// entry can hold nullptr.
std::vector<void*> ItemsOf(int code)
{
    std::vector<void*> items;
    for (const Received& r : ReceivedLog()) {
        if (r.message == WM_NOTIFY && r.lParam == code)
            items.push_back(r.item);
    }
    return items;
}

// Fixture that owns a tree and keeps typed pointers to its rows, so cases can click a row by item
// and read its value back as its own kind.
class PropTreeTest : public ControlsTest {
protected:
    // A tree of two sections: "图" with a text, a password, a list, a percent and a date; "节点"
    // with a colour and a check-box row.
    void Make(DWORD style = WS_CHILD | WS_VISIBLE | 1)
    {
        // The style's low bit 1 turns notices on, as the quiet tree in the first case shows; both
        // sections are expanded so their properties are shown.
        m_host = RecordingHost(320, 420);
        m_tree = std::make_unique<CPropTree>();
        ASSERT_TRUE(m_tree->Create(style, CRect(0, 0, 300, 400), CWnd::FromHandle(m_host), 9988));
        m_map = Add(new CPropTreeItem, nullptr, "图", "图的属性设置");
        m_map->Expand();
        m_name = static_cast<CPropTreeItemStatic*>(Add(new CPropTreeItemStatic, m_map, "名称", "图的名称"));
        m_name->SetValue(reinterpret_cast<LPARAM>(G("季度计划").c_str()));
        m_name->ReadOnly();
        m_password = static_cast<CPropTreeItemEdit*>(Add(new CPropTreeItemEdit, m_map, "密码", "图密码"));
        m_password->SetAsPassword(TRUE);
        m_password->SetValue(reinterpret_cast<LPARAM>("abcd"));
        m_state = static_cast<CPropTreeItemCombo*>(Add(new CPropTreeItemCombo, m_map, "状态", "状态的类别"));
        m_state->CreateComboBox(0x40200003);
        for (const char* s : {"未分类", "未启动", "启动中", "停止"})
            m_state->AddString(G(s).c_str());
        // Value 2 is the index of the third entry; the opened box starts on that selection.
        m_state->SetValue(2);
        m_percent = static_cast<CPropTreeItemEdit2*>(Add(new CPropTreeItemEdit2, m_map, "完成%", "任务完成情况"));
        m_percent->SetValue(45);
        m_date = static_cast<CPropTreeItemColor2*>(Add(new CPropTreeItemColor2, m_map, "开始日期", "任务开始时间"));
        // Dates are stored as a yyyymmdd number: 20110305 is 5 March 2011, and the date popup
        // opens on that month.
        m_date->SetValue(20110305);
        m_node = Add(new CPropTreeItem, nullptr, "节点", "");
        m_node->Expand();
        m_colour = static_cast<CPropTreeItemColor*>(Add(new CPropTreeItemColor, m_node, "文字颜色", ""));
        // This colour is what the swatch pixel in the drawing case must read.
        m_colour->SetValue(RGB(200, 40, 40));
        m_check = Add(new CPropTreeItem, m_node, "显示", "");
        m_check->HasCheckBox();
        // Laying out and then clearing the log means each case sees only notices caused after the
        // tree is built, and none of the inserts.
        Layout();
        ReceivedLog().clear();
    }

    CPropTreeItem* Add(CPropTreeItem* item, CPropTreeItem* parent, const char* label, const char* info)
    {
        // Label and info are converted through G and set before AddItem, whose result is returned
        // as is, so a null item gives nullptr.
        item->SetLabelText(G(label).c_str());
        item->SetInfoText(G(info).c_str());
        return m_tree->AddItem(item, parent);
    }

    void Layout()
    {
        // Runs pending messages, then paints the list at once, so it is drawn before rows are
        // clicked or pixels read.
        backend.RunUntilIdle();
        m_tree->GetList().UpdateWindow();
    }

    HWND List() { return m_tree->GetList().GetSafeHwnd(); }

    // A point in the row of `item`: `dx` from the list's left edge.
    CPoint Row(CPropTreeItem* item, int dx) const
    {
        // GetLocation is in tree coordinates. Subtracting the scroll offset gives the list's
        // client y, and half a row lands mid-row; for example, a row at 80 with offset 0 gives 80
        // + kRowHeight / 2.
        return CPoint(dx, item->GetLocation().y - m_tree->GetScrollOffset() + CPropTreeItem::kRowHeight / 2);
    }

    // 30 pixels right of the divider, well inside the value area, which HitTest already reports at
    // column + 6.
    CPoint Value(CPropTreeItem* item) const { return Row(item, m_tree->GetColumn() + 30); }

    void TearDown() override
    {
        // The tree goes first, while everything the base teardown removes is still there.
        m_tree.reset();
        ControlsTest::TearDown();
    }

    HWND m_host = nullptr;
    std::unique_ptr<CPropTree> m_tree;
    CPropTreeItem* m_map = nullptr;
    CPropTreeItem* m_node = nullptr;
    CPropTreeItemStatic* m_name = nullptr;
    CPropTreeItemEdit* m_password = nullptr;
    CPropTreeItemCombo* m_state = nullptr;
    CPropTreeItemEdit2* m_percent = nullptr;
    CPropTreeItemColor2* m_date = nullptr;
    CPropTreeItemColor* m_colour = nullptr;
    CPropTreeItem* m_check = nullptr;
};

TEST_F(PropTreeTest, AddingAndDeletingNotifyAndTheParentMayVetoADeletion)
{
    // Built by hand rather than with Make, so the inserts are still in the log.
    m_host = RecordingHost(320, 420);
    m_tree = std::make_unique<CPropTree>();
    ASSERT_TRUE(m_tree->Create(WS_CHILD | WS_VISIBLE | 1, CRect(0, 0, 300, 400), CWnd::FromHandle(m_host), 9988));
    // A null item is refused: nothing is added and no insert is told.
    EXPECT_EQ(m_tree->AddItem(nullptr), nullptr);
    CPropTreeItem* section = m_tree->AddItem(new CPropTreeItem);
    CPropTreeItem* a = m_tree->AddItem(new CPropTreeItemStatic, section);
    CPropTreeItem* b = m_tree->AddItem(new CPropTreeItemStatic, section);
    EXPECT_EQ(ItemsOf(PTN_INSERTITEM), (std::vector<void*>{section, a, b}));
    // IDs count up from 1 in insert order, so the third item has 3; later siblings are chained
    // after earlier ones.
    EXPECT_EQ(b->GetCtrlID(), 3u);
    EXPECT_EQ(a->GetSibling(), b);

    // With the deletion vetoed, DeleteItem returns nonzero and a stays the first child.
    Vetoes() = {PTN_DELETEITEM};
    EXPECT_NE(m_tree->DeleteItem(a), 0);
    EXPECT_EQ(section->GetChild(), a);
    Vetoes().clear();
    m_tree->SetFocusedItem(a);
    ReceivedLog().clear();
    // Unvetoed, it returns 0, tells once, moves b to first child and clears the focus that pointed
    // at a.
    EXPECT_EQ(m_tree->DeleteItem(a), 0);
    EXPECT_EQ(ItemsOf(PTN_DELETEITEM), (std::vector<void*>{a}));
    EXPECT_EQ(section->GetChild(), b);
    EXPECT_EQ(m_tree->GetFocusedItem(), nullptr);

    ReceivedLog().clear();
    m_tree->DeleteAllItems();
    // DeleteAllItems tells the section before its child and resets the ID count, so the next item
    // gets 1 again.
    EXPECT_EQ(ItemsOf(PTN_DELETEITEM), (std::vector<void*>{section, b}));
    CPropTreeItem* fresh = m_tree->AddItem(new CPropTreeItem);
    EXPECT_EQ(fresh->GetCtrlID(), 1u);

    // Without style bit 1 nothing is told and nothing vetoed.
    HWND host = RecordingHost(320, 420);
    CPropTree quiet;
    ASSERT_TRUE(quiet.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), CWnd::FromHandle(host), 9989));
    Vetoes() = {PTN_DELETEITEM};
    // The veto is set but never asked: the item is deleted and the root has no child left.
    CPropTreeItem* item = quiet.AddItem(new CPropTreeItem);
    EXPECT_EQ(quiet.DeleteItem(item), 0);
    EXPECT_EQ(quiet.GetRootItem()->GetChild(), nullptr);
    EXPECT_TRUE(NotifyCodes().empty());
}

TEST_F(PropTreeTest, HitCodesAndTheColumnClamp)
{
    Make();
    const LONG column = m_tree->GetColumn();
    EXPECT_EQ(column, 100);
    struct Case {
        const char* name;
        CPoint point;
        LONG expected;
    };
    const Case cases[] = {
        {"label of a property", Row(m_password, 40), HTPROPTREE_LABEL},
        {"near the divider on a property", Row(m_password, column + 4), HTPROPTREE_COLUMN},
        {"near the divider on a category", Row(m_map, column + 4), HTPROPTREE_LABEL},
        {"value area", Row(m_password, column + 6), HTPROPTREE_ATTRIBUTE},
        {"expand box", m_map->GetExpandRect().CenterPoint(), HTPROPTREE_EXPAND},
        {"check box", m_check->GetCheckBoxRect().CenterPoint(), HTPROPTREE_CHECKBOX},
        {"below the rows", CPoint(50, 330), HTPROPTREE_NOWHERE},
    };
    // At column + 4 a property row reports the divider, but a section row reports its label, since
    // sections have no divider to drag. Six pixels past the column is the value.
    for (const Case& c : cases)
        EXPECT_EQ(m_tree->HitTest(c.point), c.expected) << c.name;

    CRect list;
    m_tree->GetList().GetClientRect(&list);
    // The column is kept at least 16 pixels from both sides: 5 becomes 16, and the full width
    // becomes width - 16.
    m_tree->SetColumn(5);
    EXPECT_EQ(m_tree->GetColumn(), 16);
    m_tree->SetColumn(list.Width());
    EXPECT_EQ(m_tree->GetColumn(), list.Width() - 16);
}

TEST_F(PropTreeTest, ClicksAndKeysMoveTheFocusAndCollapsingItsParentClearsIt)
{
    Make();
    // A click on a label focuses and selects that row and tells one selection change.
    backend.Click(List(), Row(m_state, 30));
    backend.RunUntilIdle();
    EXPECT_EQ(m_tree->GetFocusedItem(), m_state);
    EXPECT_TRUE(m_state->IsSelected());
    EXPECT_EQ(ItemsOf(PTN_SELCHANGE), (std::vector<void*>{Item(m_state)}));

    // Down moves to the next shown row, End to the last (the check row) and Home to the first (the
    // first section).
    backend.PressKey(VK_DOWN);
    backend.RunUntilIdle();
    EXPECT_EQ(m_tree->GetFocusedItem(), m_percent);
    EXPECT_FALSE(m_state->IsSelected());
    backend.PressKey(VK_END);
    backend.RunUntilIdle();
    EXPECT_EQ(m_tree->GetFocusedItem(), m_check);
    backend.PressKey(VK_HOME);
    backend.RunUntilIdle();
    EXPECT_EQ(m_tree->GetFocusedItem(), m_map);
    // Left on an expanded section collapses it; the focus stays on the drawn section.
    backend.PressKey(VK_LEFT);
    backend.RunUntilIdle();
    EXPECT_FALSE(m_map->IsExpanded());
    backend.PressKey(VK_RIGHT);
    backend.RunUntilIdle();
    EXPECT_TRUE(m_map->IsExpanded());

    // Collapsing the parent of the focused item clears the focus and says so with null.
    backend.Click(List(), Row(m_date, 30));
    backend.RunUntilIdle();
    ReceivedLog().clear();
    // The expand box of the section that holds the focused date row.
    backend.Click(List(), m_map->GetExpandRect().CenterPoint());
    backend.RunUntilIdle();
    EXPECT_FALSE(m_map->IsExpanded());
    EXPECT_EQ(m_tree->GetFocusedItem(), nullptr);
    EXPECT_EQ(ItemsOf(PTN_SELCHANGE), (std::vector<void*>{nullptr}));
    EXPECT_EQ(CountCode(PTN_ITEMEXPANDING), 1);

    // A vetoed expansion changes nothing.
    Vetoes() = {PTN_ITEMEXPANDING};
    // Moving the clock a second on keeps this click from pairing with the last one into a double
    // click; the vetoed expansion leaves the section collapsed.
    backend.AdvanceClock(1000);
    backend.Click(List(), m_map->GetExpandRect().CenterPoint());
    backend.RunUntilIdle();
    EXPECT_FALSE(m_map->IsExpanded());
}

TEST_F(PropTreeTest, DraggingTheDividerMovesTheColumnUnlessRefused)
{
    Make();
    // Pressing on the divider of a property row starts a drag; releasing at x 150 moves the column
    // there after one column notice.
    const CPoint start = Row(m_password, m_tree->GetColumn());
    backend.MouseDown(List(), start);
    backend.MouseMove(List(), CPoint(150, start.y));
    backend.MouseUp(List(), CPoint(150, start.y));
    backend.RunUntilIdle();
    EXPECT_EQ(m_tree->GetColumn(), 150);
    EXPECT_EQ(CountCode(PTN_COLUMNCLICK), 1);

    // A vetoed column notice refuses the drag, and the column stays at 150 instead of 60.
    Vetoes() = {PTN_COLUMNCLICK};
    backend.AdvanceClock(1000);
    backend.MouseDown(List(), Row(m_password, 150));
    backend.MouseMove(List(), CPoint(60, start.y));
    backend.MouseUp(List(), CPoint(60, start.y));
    backend.RunUntilIdle();
    EXPECT_EQ(m_tree->GetColumn(), 150);
}

TEST_F(PropTreeTest, ThePasswordEditorCommitsOnceOnEnter)
{
    Make();
    // The shown text is one star per character: four for abcd, and five for xyz12 after the
    // commit.
    EXPECT_EQ(m_password->DisplayText(), CString("****"));
    backend.Click(List(), Value(m_password));
    backend.RunUntilIdle();
    ASSERT_TRUE(m_password->GetSafeHwnd());
    EXPECT_TRUE(m_password->IsWindowVisible());
    EXPECT_EQ(m_password->GetPasswordChar(), '*');
    EXPECT_EQ(CountCode(PTN_PROPCLICK), 1);
    backend.TypeText("xyz12");
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    // Enter commits and hides; the focus loss that follows does not commit again.
    EXPECT_FALSE(m_password->IsWindowVisible());
    EXPECT_EQ(CString(reinterpret_cast<LPCSTR>(m_password->GetValue())), CString("xyz12"));
    EXPECT_EQ(m_password->DisplayText(), CString("*****"));
    EXPECT_EQ(ItemsOf(PTN_ITEMCHANGED), (std::vector<void*>{Item(m_password)}));

    // A vetoed value click opens nothing; a read-only value cannot be opened.
    Vetoes() = {PTN_PROPCLICK};
    backend.AdvanceClock(1000);
    backend.Click(List(), Value(m_password));
    backend.RunUntilIdle();
    EXPECT_FALSE(m_password->IsWindowVisible());
    Vetoes().clear();
    backend.AdvanceClock(1000);
    backend.Click(List(), Value(m_name));
    backend.RunUntilIdle();
    EXPECT_FALSE(m_name->IsActivated());
}

TEST_F(PropTreeTest, ADropDownCommitsItsChoiceOnceAndNothingChosenGivesZero)
{
    Make();
    backend.Click(List(), Value(m_state));
    backend.RunUntilIdle();
    ASSERT_TRUE(m_state->IsWindowVisible());
    EXPECT_EQ(m_state->GetCurSel(), 2);
    // The box's select-end-OK and kill-focus are sent to the list as WM_COMMAND, the way the box
    // would send them; together they commit the choice only once.
    m_state->SetCurSel(3);
    m_tree->GetList().SendMessage(WM_COMMAND, MAKEWPARAM(m_state->GetCtrlID(), CBN_SELENDOK),
                                  reinterpret_cast<LPARAM>(m_state->GetSafeHwnd()));
    m_tree->GetList().SendMessage(WM_COMMAND, MAKEWPARAM(m_state->GetCtrlID(), CBN_KILLFOCUS),
                                  reinterpret_cast<LPARAM>(m_state->GetSafeHwnd()));
    backend.RunUntilIdle();
    EXPECT_EQ(m_state->GetValue(), 3);
    EXPECT_EQ(CountCode(PTN_ITEMCHANGED), 1);
    EXPECT_FALSE(m_state->IsWindowVisible());

    // A value with no matching entry leaves no selection and no text, and committing with nothing
    // chosen stores 0.
    m_state->SetValue(17);  // no entry has it
    EXPECT_EQ(m_state->GetCurSel(), -1);
    EXPECT_EQ(m_state->ChosenText(), CString());
    m_state->ActivateItem();
    m_state->CommitChanges();
    EXPECT_EQ(m_state->GetValue(), 0);
}

TEST_F(PropTreeTest, ADropDownOpensItsWholeListBelowItsRow)
{
    Make();
    backend.Click(List(), Value(m_state));
    backend.RunUntilIdle();
    ASSERT_TRUE(m_state->IsWindowVisible());
    ASSERT_TRUE(m_state->GetDroppedState());
    // The box covers its own value and no more: the rows below it stay in sight.
    CRect face;
    m_state->GetWindowRect(&face);
    CRect value = m_state->GetItemRect();
    m_tree->GetList().ClientToScreen(&value);
    EXPECT_EQ(face.top, value.top);
    EXPECT_LE(face.Height(), CPropTreeItem::kRowHeight);
    // The list hangs right under the box, tall enough for every entry.
    const int entry = static_cast<int>(m_state->SendMessage(CB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(entry, 0);
    // Middle of the fourth and last entry, if the list starts at the box's bottom: 3 entries down
    // plus half of one, e.g. bottom + 56 for 16-pixel entries.
    const POINT last{face.left + 10, face.bottom + 3 * entry + entry / 2};
    // The window under that point must be the drop list itself, not a row of the tree.
    HWND list = WindowFromPoint(last);
    char kind[16] = {};
    GetClassName(list, kind, sizeof kind);
    ASSERT_STREQ(kind, "LISTBOX");
    CRect drop;
    ::GetWindowRect(list, &drop);
    EXPECT_EQ(drop.top, face.bottom);
    // Four entries were added, so the list must be at least four entries tall.
    EXPECT_GE(drop.Height(), 4 * entry);
    EXPECT_TRUE(backend.SaveScreenPng(OutFile("proptree-dropdown.png")));
    // A click on the last entry chooses it.
    POINT inList = last;
    ScreenToClient(list, &inList);
    backend.Click(list, inList);
    // Choosing in the list commits 3 once and closes the box.
    backend.RunUntilIdle();
    EXPECT_EQ(m_state->GetValue(), 3);
    EXPECT_FALSE(m_state->IsWindowVisible());
    EXPECT_EQ(CountCode(PTN_ITEMCHANGED), 1);
}

TEST_F(PropTreeTest, ATextRowOpensItsEditorOnAClickADoubleClickOrTyping)
{
    Make();
    // A plain text row added under the second section; Layout gives it its place.
    auto* title = static_cast<CPropTreeItemEdit*>(Add(new CPropTreeItemEdit, m_node, "文字", ""));
    Layout();
    struct Case {
        const char* way;
        std::function<void()> open;  // what the user does before typing
        const char* typed;
    };
    const std::vector<Case> cases = {
        {"a click on the value", [&] { backend.Click(List(), Value(title)); }, "新标题"},
        {"a double click on the label",
         [&] {
             // Two clicks with no clock step between them make a double click on the label.
             backend.Click(List(), Row(title, 30));
             backend.Click(List(), Row(title, 30));
         },
         "Budget"},
        {"typing Latin on the focused row",
         [&] {
             // A single click on the label only focuses the row; the typing that follows opens the
             // editor itself.
             backend.Click(List(), Row(title, 30));
             backend.RunUntilIdle();
             EXPECT_FALSE(title->IsActivated()) << "a click on the label only selects";
         },
         "Budget 2"},
        {"typing Chinese on the focused row", [&] { backend.Click(List(), Row(title, 30)); }, "预算 Q1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // Each pass starts from the same old text, no focused row and an empty log. It moves the
        // clock on so its clicks cannot pair with the previous pass's clicks into a double click.
        title->SetValue(reinterpret_cast<LPARAM>(G("旧标题").c_str()));
        m_tree->SetFocusedItem(nullptr);
        ReceivedLog().clear();
        backend.AdvanceClock(1000);
        c.open();
        backend.RunUntilIdle();
        // The editor opens with the whole old text selected: typing replaces it.
        backend.TypeText(c.typed);
        backend.RunUntilIdle();
        ASSERT_TRUE(title->IsActivated());
        ASSERT_TRUE(title->GetSafeHwnd());
        EXPECT_TRUE(title->IsWindowVisible());
        backend.PressKey(VK_RETURN);
        backend.RunUntilIdle();
        EXPECT_FALSE(title->IsWindowVisible());
        // The stored text must be exactly what was typed, after the same conversion G applies.
        EXPECT_EQ(std::string(reinterpret_cast<LPCSTR>(title->GetValue())), G(c.typed));
        EXPECT_EQ(ItemsOf(PTN_ITEMCHANGED), (std::vector<void*>{Item(title)}));
    }

    // Rows that take no typing: a read-only text and a drop-down list.
    for (CPropTreeItem* row : std::initializer_list<CPropTreeItem*>{m_name, m_state}) {
        // A read-only row and a drop-down take no typing: the key leaves them closed, with their
        // values as set in Make.
        m_tree->SetFocusedItem(row);
        m_tree->GetList().SetFocus();
        backend.TypeText("x");
        backend.RunUntilIdle();
        EXPECT_FALSE(row->IsActivated());
    }
    EXPECT_EQ(std::string(reinterpret_cast<LPCSTR>(m_name->GetValue())), G("季度计划"));
    EXPECT_EQ(m_state->GetValue(), 2);
}

TEST_F(PropTreeTest, AShortListScrollsByRowsAndEnterOpensTheFocusedValue)
{
    Make();
    // Without the info text and at 120 pixels high, the list is short enough to scroll.
    m_tree->ShowInfoText(FALSE);
    m_tree->MoveWindow(0, 0, 300, 120);
    Layout();
    // The wheel moves one row.
    m_tree->GetList().SetFocus();
    // One wheel notch down (-120) scrolls by one kLine.
    backend.Wheel(List(), CPoint(50, 50), -120);
    backend.RunUntilIdle();
    EXPECT_EQ(m_tree->GetScrollOffset(), CPropTreeList::kLine);
    // Bringing the last row into view leaves it one row above the bottom edge.
    m_tree->EnsureVisible(m_check);
    Layout();
    CRect list;
    m_tree->GetList().GetClientRect(&list);
    // The row's bottom in list coordinates: its place, less the offset, plus one row height.
    const LONG bottom = m_check->GetLocation().y - m_tree->GetScrollOffset() + CPropTreeItem::kRowHeight;
    EXPECT_EQ(bottom, list.Height() - CPropTreeItem::kRowHeight);
    m_tree->EnsureVisible(m_map);
    // A row already at the top brings the offset back to 0.
    EXPECT_EQ(m_tree->GetScrollOffset(), 0);

    // Enter opens the focused property's editor; a section has none.
    m_tree->SetFocusedItem(m_map);
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    m_tree->SetFocusedItem(m_password);
    // The list needs the key focus for Enter to reach it; Enter then opens the focused property's
    // editor.
    m_tree->GetList().SetFocus();
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_TRUE(m_password->IsActivated());
    ASSERT_TRUE(m_password->GetSafeHwnd());
    EXPECT_TRUE(m_password->IsWindowVisible());
}

TEST_F(PropTreeTest, ValueWordsOfTheKinds)
{
    CPropTreeItemColor2 date;
    // DateText pads month and day to two digits; the number round-trips through SetValue and
    // GetValue.
    date.SetValue(20110305);
    EXPECT_EQ(CPropTreeItemColor2::DateText(2011, 3, 5), CString("2011-03-05"));
    EXPECT_EQ(date.GetValue(), 20110305);

    // BarLabel clamps to 0 to 100: 120 shows 100, and -5 shows 0.
    EXPECT_EQ(CPropTreeItemEdit2::BarLabel(120), CString("% 100"));
    EXPECT_EQ(CPropTreeItemEdit2::BarLabel(-5), CString("% 0"));
    EXPECT_EQ(CPropTreeItemEdit2::BarLabel(45), CString("% 45"));

    CPropTreeItemEdit number;
    number.SetValueFormat(CPropTreeItemEdit::ValueFormatNumber);
    number.SetValue(42);
    EXPECT_EQ(number.GetValue(), 42);
    // Storing text under the text format and reading back as a number gives 0, not the earlier 42.
    number.SetValueFormat(CPropTreeItemEdit::ValueFormatText);
    number.SetValue(reinterpret_cast<LPARAM>("abc"));
    number.SetValueFormat(CPropTreeItemEdit::ValueFormatNumber);
    EXPECT_EQ(number.GetValue(), 0);

    CPropTreeItemEdit real;
    real.SetValueFormat(CPropTreeItemEdit::ValueFormatFloatPointer);
    const float half = 0.5f;
    real.SetValue(reinterpret_cast<LPARAM>(&half));
    EXPECT_FLOAT_EQ(*reinterpret_cast<float*>(real.GetValue()), 0.5f);
    real.SetValueFormat(CPropTreeItemEdit::ValueFormatText);
    real.SetValue(reinterpret_cast<LPARAM>("abc"));
    real.SetValueFormat(CPropTreeItemEdit::ValueFormatFloatPointer);
    EXPECT_FLOAT_EQ(*reinterpret_cast<float*>(real.GetValue()), 0.5f);  // the previous float stays

    CPropTreeItemStatic text;
    text.SetValue(reinterpret_cast<LPARAM>("x"));
    // SetValue(0) is ignored by a static row, which keeps x.
    text.SetValue(0);
    EXPECT_EQ(CString(reinterpret_cast<LPCSTR>(text.GetValue())), CString("x"));

    // The palette: 40 swatches in 5 rows of 8, 18 pixels apart.
    EXPECT_EQ(CPropTreeItemColor::SwatchRect(9), CRect(21, 21, 34, 34));
    EXPECT_EQ(CPropTreeItemColor::SwatchAt(CPoint(27, 27)), 9);
    // Column 7 ends at 3 + 7 x 18 + 13 = 142, so x 148 lies past every swatch and gives -1.
    EXPECT_EQ(CPropTreeItemColor::SwatchAt(CPoint(148, 10)), -1);
    // The last of the 40 swatches is white.
    EXPECT_EQ(CPropTreeItemColor::kPalette[39], 0xFFFFFFu);
    EXPECT_EQ(CPropTreeItemColor::ValueText(RGB(1, 2, 3)), CString("R = 1, G = 2, B = 3"));
}

TEST_F(PropTreeTest, ColourAndDatePopupsCommitTheirPick)
{
    Make();
    backend.Click(List(), Value(m_colour));
    backend.RunUntilIdle();
    ASSERT_TRUE(m_colour->GetSafeHwnd());
    EXPECT_TRUE(m_colour->IsWindowVisible());
    // Clicking swatch 13's centre, in the palette window's own client coordinates, picks it; the
    // palette then closes and tells one change.
    backend.Click(m_colour->GetSafeHwnd(), CPropTreeItemColor::SwatchRect(13).CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(static_cast<COLORREF>(m_colour->GetValue()), CPropTreeItemColor::kPalette[13]);
    EXPECT_FALSE(m_colour->IsWindowVisible());
    EXPECT_EQ(ItemsOf(PTN_ITEMCHANGED), (std::vector<void*>{Item(m_colour)}));

    // With editing off nothing is drawn and the row does not open.
    m_colour->SetEditable(FALSE);
    backend.AdvanceClock(1000);
    backend.Click(List(), Value(m_colour));
    backend.RunUntilIdle();
    EXPECT_FALSE(m_colour->IsWindowVisible());

    backend.AdvanceClock(1000);
    backend.Click(List(), Value(m_date));
    backend.RunUntilIdle();
    ASSERT_TRUE(m_date->GetSafeHwnd());
    EXPECT_TRUE(m_date->IsWindowVisible());
    EXPECT_EQ(m_date->GetCurrentMonth(), 3);
    EXPECT_EQ(m_date->GetCurrentYear(), 2011);
    // Paints the popup before its day cells are searched and clicked.
    m_date->UpdateWindow();
    const CFPSMiniCalendarCtrlDayCell* day = nullptr;
    for (const auto& cell : m_date->MonthCell(0)->m_days) {
        if (cell.m_date == COleDateTime(2011, 3, 17, 0, 0, 0))
            day = &cell;
    }
    ASSERT_NE(day, nullptr);
    backend.Click(m_date->GetSafeHwnd(), day->m_rect.CenterPoint());
    backend.RunUntilIdle();
    EXPECT_EQ(m_date->GetValue(), 20110317);
    EXPECT_FALSE(m_date->IsWindowVisible());
    // Two changes in all, since the log still holds the colour's.
    EXPECT_EQ(CountCode(PTN_ITEMCHANGED), 2);

    // At the screen's right and bottom edges the palette, 151 x 120, opens left of and above
    // its row, wholly on the screen.
    m_colour->SetEditable(TRUE);
    POINT row = Value(m_colour);
    ::ClientToScreen(List(), &row);
    RECT hostRect{};
    ::GetWindowRect(m_host, &hostRect);
    ::SetWindowPos(m_host, nullptr, 1280 - 200, hostRect.top + (760 - row.y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    backend.RunUntilIdle();
    backend.AdvanceClock(1000);
    backend.Click(List(), Value(m_colour));
    backend.RunUntilIdle();
    ASSERT_TRUE(m_colour->IsWindowVisible());
    RECT popup{};
    m_colour->GetWindowRect(&popup);
    EXPECT_EQ(popup.right - popup.left, 151);
    EXPECT_EQ(popup.bottom - popup.top, 120);
    EXPECT_LE(popup.right, 1280);
    EXPECT_LE(popup.bottom, 770);
    EXPECT_GE(popup.left, 0);
    EXPECT_TRUE(headless::SaveWindowPng(m_colour->GetSafeHwnd(), OutFile("colour-palette.png")));
}

TEST_F(PropTreeTest, TheFontPickerListsFacesAndCommitsTheChosenName)
{
    Make();
    auto* font = static_cast<CPropTreeItemCombo2*>(Add(new CPropTreeItemCombo2, m_node, "字体", "节点文字字体设置"));
    font->CreateComboBox(CPropTreeItemCombo2::kStyle);
    const std::vector<std::pair<std::string, int>> faces = {{"Arial", 4}, {G("宋体"), 4}, {"Fixed", 1}};
    // FillFonts with a list uses only those pairs, here three faces; the value is set by face
    // name.
    font->FillFonts(&faces);
    EXPECT_EQ(font->FaceCount(), 3);
    font->SetValue(reinterpret_cast<LPARAM>("Fixed"));
    Layout();
    backend.Click(List(), Value(font));
    backend.RunUntilIdle();
    ASSERT_TRUE(font->IsWindowVisible());
    font->SetCurSel(font->FindStringExact(-1, "Arial"));
    // Committing stores the chosen face's name as the value.
    font->CommitChanges();
    EXPECT_EQ(CString(reinterpret_cast<LPCSTR>(font->GetValue())), CString("Arial"));

    // The faces the system has.
    font->FillFonts();
    EXPECT_GT(font->FaceCount(), 0);
}

TEST_F(PropTreeTest, ATreeWithTwoSectionsIsDrawn)
{
    Make();
    backend.Click(List(), Row(m_percent, 30));
    backend.RunUntilIdle();
    Shot(m_tree->GetSafeHwnd(), "proptree-sections.png");
    // The section band, the percent bar's first band and the colour swatch.
    HDC dc = GetDC(List());
    // x 200 on a section row falls in its band, drawn in button face. The bar's first band is read
    // 7 pixels right of the divider and 6 above the row centre, and the swatch 12 pixels right of
    // the divider.
    EXPECT_EQ(GetPixel(dc, 200, Row(m_node, 0).y), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetPixel(dc, m_tree->GetColumn() + 7, Row(m_percent, 0).y - 6), CPropTreeItemEdit2::kLow);
    EXPECT_EQ(GetPixel(dc, m_tree->GetColumn() + 12, Row(m_colour, 0).y), RGB(200, 40, 40));
    ReleaseDC(List(), dc);
}

} // namespace
