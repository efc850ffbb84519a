// The tab strip's model: inserting, deleting, selecting, highlighting, moving and copying tabs,
// the result codes of refused operations and the whole-character label cut.
#include "TabTestSupport.h"

using namespace tabtest;

namespace {

constexpr DWORD kMainStyle = 0x708;  // the main frame's strip

// Each loop iteration calls MakeStrip again before adding tabs, so every case starts from the same
// tab set.
class TabModel : public TabTest {};

// Builds a label of exactly n bytes to probe the length limit.
std::string Bytes(std::size_t n, char c = 'a') { return std::string(n, c); }

// Valid indexes run from 0 to the count inclusive, so 3 appends to three tabs. The result is the
// new tab's index, or a code on refusal. Labels of 59 bytes are accepted and 60 refused. Insertion
// refuses an over-long label rather than cutting it. The new tab starts neither selected nor
// highlighted.
TEST_F(TabModel, InsertAcceptsIndexesUpToTheCountAndLabelsUpToFiftyNineBytes)
{
    struct Case {
        const char* name;
        int index;
        std::string label;
        int expected;
    };
    const Case cases[] = {
        {"append at n", 3, "d", 3},
        {"at the front", 0, "z", 0},
        {"past the end", 4, "x", TabResultBadIndex},
        {"negative", -1, "x", TabResultBadIndex},
        {"59 bytes", 1, Bytes(59), 1},
        {"60 bytes", 1, Bytes(60), TabResultLabelTooLong},
        {"60 bytes ending inside a character", 1, Bytes(58) + G("中"), TabResultLabelTooLong},
        {"empty", 2, "", 2},
    };
    for (const Case& c : cases) {
        MakeStrip(kMainStyle);
        AddTabs({"a", "b", "c"});
        const int result = strip->InsertItem(c.index, c.label.c_str(), 7);
        EXPECT_EQ(result, c.expected) << c.name;
        // A negative result means a refusal, so the count must stay at 3.
        EXPECT_EQ(strip->GetItemCount(), result >= 0 ? 4 : 3) << c.name;
        if (result >= 0) {
            CString label;
            EXPECT_EQ(strip->GetItemText(result, label), 0);
            EXPECT_EQ(std::string(label.GetString()), c.label) << c.name;
            EXPECT_FALSE(strip->GetItem(result)->m_selected) << c.name;
            EXPECT_FALSE(strip->GetItem(result)->m_highlighted) << c.name;
        }
    }
}

// The selection index moves up by one when the insert lands at or before it. With tab 1 selected,
// inserting at 1 or 0 gives 2, while inserting at 2 or 3 keeps 1. The selected flag stays on the
// same tab.
TEST_F(TabModel, InsertMovesTheSelectionWhenAtOrBeforeIt)
{
    struct Case {
        int selected;
        int insertAt;
        int expected;
    };
    const Case cases[] = {{1, 1, 2}, {1, 0, 2}, {1, 2, 1}, {1, 3, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        MakeStrip(kMainStyle);
        AddTabs({"a", "b", "c"});
        strip->SetCurSel(c.selected);
        strip->InsertItem(c.insertAt, "new");
        EXPECT_EQ(strip->GetCurSel(), c.expected) << c.selected << " " << c.insertAt;
        EXPECT_TRUE(strip->GetItem(strip->GetCurSel())->m_selected);
    }
}

// Removing the selected tab passes the selection to the tab that slides into its place, or to the
// one before it when the removed tab was last. Removing an earlier tab shifts the selection down:
// selected 2, remove 0 gives 1, on "c". Removing the only tab leaves -1. A bad index returns a
// code and changes nothing.
TEST_F(TabModel, DeleteMovesTheSelectionToTheNextOrPreviousTab)
{
    struct Case {
        const char* name;
        int tabs;
        int selected;  // -1: none
        int remove;
        int result;
        int selection;
        const char* selectedLabel;  // the tab carrying the selected flag afterwards
    };
    const Case cases[] = {
        {"selected last goes to the one before", 3, 2, 2, 0, 1, "b"},
        {"selected first passes to the next", 3, 0, 0, 0, 0, "b"},
        {"selected middle passes to the next", 3, 1, 1, 0, 1, "c"},
        {"the only tab leaves none", 1, 0, 0, 0, -1, nullptr},
        {"a tab before the selection", 3, 2, 0, 0, 1, "c"},
        {"a tab after the selection", 3, 0, 2, 0, 0, "a"},
        {"nothing selected", 3, -1, 1, 0, -1, nullptr},
        {"bad index", 3, 1, 3, TabResultBadIndex, 1, "b"},
        {"negative index", 3, 1, -1, TabResultBadIndex, 1, "b"},
    };
    const char* names[] = {"a", "b", "c"};
    for (const Case& c : cases) {
        MakeStrip(kMainStyle);
        for (int i = 0; i < c.tabs; ++i)
            strip->InsertItem(i, names[i]);
        if (c.selected >= 0)
            strip->SetCurSel(c.selected);
        Notes().clear();
        EXPECT_EQ(strip->DeleteItem(c.remove), c.result) << c.name;
        EXPECT_EQ(strip->GetCurSel(), c.selection) << c.name;
        // Checks that at most one tab carries m_selected and that it is the one GetCurSel reports.
        int flagged = -1;
        for (int i = 0; i < strip->GetItemCount(); ++i) {
            if (strip->GetItem(i)->m_selected) {
                EXPECT_EQ(flagged, -1) << c.name << ": two selected tabs";
                flagged = i;
            }
        }
        EXPECT_EQ(flagged, c.selection) << c.name;
        if (c.selectedLabel) {
            EXPECT_EQ(Labels()[static_cast<std::size_t>(flagged)], c.selectedLabel) << c.name;
        }
        // DeleteItem notifies the parent of nothing, even when the selection moves.
        EXPECT_TRUE(Notes().empty()) << c.name;
    }
}

// SetCurSel returns 0 and moves the flag off the old tab. Indexes 3 and -1 are refused and keep 2.
TEST_F(TabModel, SetCurSelMovesTheFlagAndSendsNothing)
{
    MakeStrip(kMainStyle);
    AddTabs({"a", "b", "c"});
    EXPECT_EQ(strip->GetCurSel(), -1);
    EXPECT_EQ(strip->SetCurSel(1), 0);
    EXPECT_EQ(strip->SetCurSel(2), 0);
    EXPECT_FALSE(strip->GetItem(1)->m_selected);
    EXPECT_TRUE(strip->GetItem(2)->m_selected);
    EXPECT_EQ(strip->SetCurSel(3), TabResultBadIndex);
    EXPECT_EQ(strip->SetCurSel(-1), TabResultBadIndex);
    EXPECT_EQ(strip->GetCurSel(), 2);
    EXPECT_TRUE(Notes().empty());
}

// `to` is an insertion point in the list before the move, from 0 to the count (5). The result is
// the tab's new index: moving 0 to 5 lands at 4 because removing tab 0 shifts the later tabs down.
// Moves of 2 to 2 and 2 to 3 change nothing and return 2. The selection stays on "B": moving 2 to
// 0 pushes "B" from 1 to 2.
TEST_F(TabModel, MoveKeepsOrderRulesAndTheSelectionFollowsItsTab)
{
    struct Case {
        int from;
        int to;
        int result;
        const char* order;
        int selection;  // B is selected before each move
    };
    const Case cases[] = {
        {2, 3, 2, "ABCDE", 1},  // to its own place
        {2, 2, 2, "ABCDE", 1},
        {2, 0, 0, "CABDE", 2},
        {0, 5, 4, "BCDEA", 0},
        {1, 4, 3, "ACDBE", 3},  // the selected tab itself
        {4, 0, 0, "EABCD", 2},
        {5, 0, TabResultBadIndex, "ABCDE", 1},
        {0, 6, TabResultBadIndex, "ABCDE", 1},
        {-1, 0, TabResultBadIndex, "ABCDE", 1},
        {0, -1, TabResultBadIndex, "ABCDE", 1},
    };
    for (const Case& c : cases) {
        MakeStrip(kMainStyle);
        AddTabs({"A", "B", "C", "D", "E"});
        strip->SetCurSel(1);
        EXPECT_EQ(strip->MoveItem(c.from, c.to), c.result) << c.from << "->" << c.to;
        std::string order;
        for (const std::string& label : Labels())
            order += label;
        EXPECT_EQ(order, c.order) << c.from << "->" << c.to;
        EXPECT_EQ(strip->GetCurSel(), c.selection) << c.from << "->" << c.to;
        EXPECT_EQ(Labels()[static_cast<std::size_t>(strip->GetCurSel())], "B");
    }
    // Data travels with its tab, and only the mouse path tells the parent.
    MakeStrip(kMainStyle);
    AddTabs({"A", "B", "C"});
    Notes().clear();
    strip->MoveItem(0, 3);
    EXPECT_TRUE(Notes().empty());
    DWORD_PTR data = 0;
    strip->GetItemData(2, data);
    EXPECT_EQ(data, 1000u);
    // With the mouse flag, MoveItem sends one TabNotifyItemMoved naming the new index 0, the label
    // "A" and the point (0, 0).
    strip->MoveItem(2, 0, TRUE);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].code, TabNotifyItemMoved);
    EXPECT_EQ(Notes()[0].item, 0);
    EXPECT_EQ(Notes()[0].point.x, 0);
    EXPECT_EQ(Notes()[0].point.y, 0);
    EXPECT_EQ(Notes()[0].label, "A");
}

// The copy keeps the label's text up to a trailing counter and takes the first number from 2
// upward whose label is not already in the strip. "Plan (2)" gives "Plan (3)" because the original
// holds 2. "A(10)" counts as a counter, but "A(1)", "A(09)" and "(9)" do not and gain " (2)". The
// data (42) is copied, and the copy becomes selected.
TEST_F(TabModel, CopyLabelsCountUpFromTwoPastTakenOnes)
{
    struct Case {
        std::vector<std::string> tabs;  // the first is copied
        std::string expected;
    };
    const Case cases[] = {
        {{"Plan"}, "Plan (2)"},
        {{"Plan (2)"}, "Plan (3)"},
        {{"Plan", "Plan (2)", "Plan (3)"}, "Plan (4)"},
        {{"A(9)"}, "A(2)"},
        {{"A(9)", "A(2)"}, "A(3)"},
        {{"A(1)"}, "A(1) (2)"},
        {{"A(10)"}, "A(2)"},
        {{"A(09)"}, "A(09) (2)"},
        {{"(9)"}, "(9) (2)"},
        {{""}, " (2)"},
        {{G("导图(5)")}, G("导图(2)")},
        {{"plan (2)", "Plan (2)"}, "plan (3)"},  // exact, case-sensitive comparison
    };
    for (const Case& c : cases) {
        MakeStrip(kMainStyle);
        for (const std::string& label : c.tabs)
            strip->InsertItem(strip->GetItemCount(), label.c_str(), 42);
        const int count = strip->GetItemCount();
        const int copy = strip->CopyItem(0, count);
        ASSERT_EQ(copy, count) << c.tabs[0];
        EXPECT_EQ(Labels().back(), c.expected) << c.tabs[0];
        DWORD_PTR data = 0;
        strip->GetItemData(copy, data);
        EXPECT_EQ(data, 42u);
        EXPECT_EQ(strip->GetCurSel(), copy);
    }
}

TEST_F(TabModel, CopyRefusesBadIndexesAndTooLongLabelsAndTellsOnlyFromTheMouse)
{
    MakeStrip(kMainStyle);
    AddTabs({"a", "b"});
    // The source must be below the count, and the target may be at most the count.
    EXPECT_EQ(strip->CopyItem(2, 0), TabResultBadIndex);
    EXPECT_EQ(strip->CopyItem(0, 3), TabResultBadIndex);
    strip->InsertItem(2, Bytes(56).c_str());
    // A refused copy sends no notification even when the mouse flag is set, and the count stays at
    // 3.
    EXPECT_EQ(strip->CopyItem(2, 0, TRUE), TabResultLabelTooLong);  // the copy's label would be 60 bytes
    EXPECT_EQ(strip->GetItemCount(), 3);
    EXPECT_TRUE(Notes().empty());
    // A successful mouse copy sends one TabNotifyItemCopied carrying the copy's index, its label
    // and its selected state.
    EXPECT_EQ(strip->CopyItem(0, 1, TRUE), 1);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].code, TabNotifyItemCopied);
    EXPECT_EQ(Notes()[0].item, 1);
    EXPECT_EQ(Notes()[0].label, "a (2)");
    EXPECT_TRUE(Notes()[0].selected);
}

// Each refused call returns its code and leaves the labels, the selection (1) and the editing
// state as they were. "edit a bad index first" shows the index is checked before the style. The
// close button's hit code is accepted for a tooltip, while -6 and 3 are refused.
TEST_F(TabModel, RefusedOperationsAnswerTheirCodesAndChangeNothing)
{
    struct Case {
        const char* name;
        DWORD style;
        std::function<int(CCustomTabCtrl&)> call;
        int expected;
    };
    const Case cases[] = {
        {"highlight without multi-highlight", kMainStyle, [](CCustomTabCtrl& s) { return s.HighlightItem(0); },
         TabResultNoHighlighting},
        {"highlight a bad index", 0x10, [](CCustomTabCtrl& s) { return s.HighlightItem(5); }, TabResultBadIndex},
        {"tooltip without tooltips", 0x700, [](CCustomTabCtrl& s) { return s.SetItemTooltipText(0, "x"); },
         TabResultNoToolTips},
        {"tooltip for nowhere", kMainStyle, [](CCustomTabCtrl& s) { return s.SetItemTooltipText(-6, "x"); },
         TabResultBadIndex},
        {"tooltip past the tabs", kMainStyle, [](CCustomTabCtrl& s) { return s.SetItemTooltipText(3, "x"); },
         TabResultBadIndex},
        {"tooltip for the close button", kMainStyle,
         [](CCustomTabCtrl& s) { return s.SetItemTooltipText(TabHitClose, "x"); }, 0},
        {"edit a bad index first", kMainStyle, [](CCustomTabCtrl& s) { return s.EditLabel(3); }, TabResultBadIndex},
        {"edit without the style", kMainStyle, [](CCustomTabCtrl& s) { return s.EditLabel(1); },
         TabResultNoLabelEditing},
        {"edit a tab not selected", 0x20, [](CCustomTabCtrl& s) { return s.EditLabel(0); }, TabResultNotSelected},
        {"edit on a vertical strip", 0x820, [](CCustomTabCtrl& s) { return s.EditLabel(1); }, TabResultVertical},
        {"text of a bad index", kMainStyle, [](CCustomTabCtrl& s) { return s.SetItemText(3, "x"); }, TabResultBadIndex},
        {"data of a bad index", kMainStyle, [](CCustomTabCtrl& s) { return s.SetItemData(-1, 1); }, TabResultBadIndex},
        {"read text of a bad index", kMainStyle,
         [](CCustomTabCtrl& s) {
             CString t;
             return s.GetItemText(3, t);
         },
         TabResultBadIndex},
        {"read data of a bad index", kMainStyle,
         [](CCustomTabCtrl& s) {
             DWORD_PTR d = 0;
             return s.GetItemData(3, d);
         },
         TabResultBadIndex},
    };
    for (const Case& c : cases) {
        MakeStrip(c.style);
        AddTabs({"a", "b", "c"});
        strip->SetCurSel(1);
        EXPECT_EQ(c.call(*strip), c.expected) << c.name;
        EXPECT_EQ(Labels(), (std::vector<std::string>{"a", "b", "c"})) << c.name;
        EXPECT_EQ(strip->GetCurSel(), 1) << c.name;
        EXPECT_FALSE(strip->IsEditing()) << c.name;
    }
}

// Mouse with Ctrl toggles one tab and marks only that tab changed, but never toggles the selected
// tab. Mouse without Ctrl clears every other highlight except the selected tab's and marks each
// tab whose state flipped: here 1 goes on and 3 goes off. Ctrl without the mouse still highlights.
// The changed marks reflect only the latest call.
TEST_F(TabModel, HighlightingWithAndWithoutCtrl)
{
    MakeStrip(0x10 | kMainStyle);
    AddTabs({"a", "b", "c", "d"});
    strip->SetCurSel(0);  // the selected tab is highlighted too
    auto highlighted = [&] {
        std::string marks;
        for (int i = 0; i < strip->GetItemCount(); ++i)
            marks += strip->GetItem(i)->m_highlighted ? 'H' : '-';
        return marks;
    };
    EXPECT_EQ(highlighted(), "H---");
    struct Step {
        int index;
        BOOL mouse;
        BOOL ctrl;
        const char* marks;
        const char* changed;
    };
    const Step steps[] = {
        {2, TRUE, TRUE, "H-H-", "--C-"},   // Ctrl toggles on
        {3, TRUE, TRUE, "H-HH", "---C"},
        {2, TRUE, TRUE, "H--H", "--C-"},   // and off
        {0, TRUE, TRUE, "H--H", "----"},   // not the selected tab
        {1, TRUE, FALSE, "HH--", "-C-C"},  // without Ctrl the others lose it, the selected keeps it
        {3, FALSE, TRUE, "HH-H", "----"},  // Ctrl without the mouse flags nothing
    };
    for (const Step& s : steps) {
        EXPECT_EQ(strip->HighlightItem(s.index, s.mouse, s.ctrl), 0);
        EXPECT_EQ(highlighted(), s.marks) << s.index;
        std::string changed;
        for (int i = 0; i < strip->GetItemCount(); ++i)
            changed += strip->GetItem(i)->m_highlightChanged ? 'C' : '-';
        EXPECT_EQ(changed, s.changed) << s.index;
    }
}

// SetItemText keeps at most 59 bytes without splitting a two-byte character. The 70-byte Chinese
// string is cut to 58 bytes. After "x" it is cut to 1 + 58 = 59 bytes. An incomplete trailing
// character is dropped even in a short label.
TEST_F(TabModel, LabelsAreCutAtWholeCharacters)
{
    MakeStrip(kMainStyle);
    AddTabs({"a"});
    struct Case {
        const char* name;
        std::string text;
        std::string stored;
    };
    std::string chinese;
    for (int i = 0; i < 35; ++i)
        chinese += G("中");  // 70 bytes
    const Case cases[] = {
        {"fits", G("导图一"), G("导图一")},
        {"too long, cut between characters", chinese, chinese.substr(0, 58)},
        {"too long, odd start", std::string("x").append(chinese), std::string("x").append(chinese, 0, 58)},
        {"a dangling lead byte is dropped", "abc\xD6", "abc"},
        {"60 plain bytes", Bytes(60), Bytes(59)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strip->SetItemText(0, c.text.c_str()), 0) << c.name;
        EXPECT_EQ(Labels()[0], c.stored) << c.name;
    }
    // A null text stores an empty label and still returns 0.
    EXPECT_EQ(strip->SetItemText(0, nullptr), 0);
    EXPECT_EQ(Labels()[0], "");
}
} // namespace
