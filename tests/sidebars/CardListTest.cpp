// The card list: its groups and items, column arithmetic, hit testing, the mouse, the keys it
// turns into card commands, its slider, its palettes, and its editors' safety when the
// line under an open editor goes away.
#include "CardTestSupport.h"

using namespace sidebarstest;

namespace {
constexpr UINT kCardCommand = WM_CARD_COMMAND;
} // namespace

// The fixture adds nothing, so these tests share CardTest's list, backend and holder.
class CardList : public CardTest {};

// Ids come from a counter, and the newest group becomes current. Title lookup matches only an
// exact title: case counts and an empty title finds nothing.
TEST_F(CardList, GroupsAndItemsKeepTheirIdsAndCurrentRules)
{
    MakeList();
    EXPECT_EQ(cards.AddGroup(CString("a")), 0);
    EXPECT_EQ(cards.AddGroup(CString("b")), 1);
    EXPECT_EQ(cards.CurrentGroup(), cards.FindGroup(1));
    EXPECT_EQ(cards.FindGroup(-1), nullptr);
    EXPECT_EQ(cards.FindGroup(7), nullptr);
    EXPECT_EQ(cards.FindGroupIdByTitle(CString("b")), 1);
    EXPECT_EQ(cards.FindGroupIdByTitle(CString("")), -1);
    EXPECT_EQ(cards.FindGroupIdByTitle(CString("B")), -1);

    auto* kept = new CDirectUIItem(CString("x"));
    // Group 9 does not exist, so AddItem returns 0 and does not take the item.
    EXPECT_EQ(cards.AddItem(9, kept), 0);  // the caller still owns it
    delete kept;
    // AddNewItem returns 1 only for a group that exists. It makes that group and its item 0
    // current.
    EXPECT_EQ(cards.AddNewItem(9, CString("y"), 1), 0);
    EXPECT_EQ(cards.AddNewItem(0, CString("y"), 1), 1);
    EXPECT_EQ(cards.CurrentGroup(), cards.FindGroup(0));
    EXPECT_EQ(cards.CurrentItem(), cards.FindGroup(0)->ItemAt(0));

    // Id 5 was never made, so both calls return 0. Deleting group 0 clears the current group and
    // item, which leaves RemoveCurrentItem nothing to remove.
    EXPECT_EQ(cards.SetGroupTitle(5, CString("z")), 0);
    EXPECT_EQ(cards.DeleteGroup(5), 0);
    EXPECT_EQ(cards.DeleteGroup(0), 1);
    EXPECT_EQ(cards.CurrentGroup(), nullptr);
    EXPECT_EQ(cards.CurrentItem(), nullptr);
    EXPECT_EQ(cards.RemoveCurrentItem(), 0);

    cards.RemoveAllGroups();
    EXPECT_TRUE(cards.Groups().empty());
    EXPECT_EQ(cards.AddGroup(CString("again")), 0);  // the counter starts over
}

// A single note is its own previous group but has no next one. With two notes, both directions
// reach the other. Among items, next and previous skip item 0, the "+" item, and wrap between the
// first and last lines.
TEST_F(CardList, NextAndPreviousWrapAndTheFirstItemIsNoLine)
{
    MakeList();
    const int a = Note("甲", {"one", "two", "three"});
    cards.ResetCurrent();
    EXPECT_EQ(cards.GetNextGroup(), nullptr);  // only itself
    EXPECT_EQ(cards.GetPrevGroup(), cards.FindGroup(a));
    const int b = Note("乙", {});
    cards.ResetCurrent();
    EXPECT_EQ(cards.GetNextGroup(), cards.FindGroup(b));
    EXPECT_EQ(cards.GetPrevGroup(), cards.FindGroup(b));

    CDirectUIGroup* g = cards.FindGroup(a);
    cards.SetCurrent(g, nullptr);
    EXPECT_EQ(cards.GetNextItem(), g->ItemAt(1));
    cards.SetCurrent(g, g->ItemAt(3));
    EXPECT_EQ(cards.GetNextItem(), g->ItemAt(1));  // after the last line the first line
    cards.SetCurrent(g, g->ItemAt(1));
    EXPECT_EQ(cards.GetPrevItem(), g->ItemAt(3));  // before the first line the last
    cards.SetCurrent(cards.FindGroup(b), nullptr);
    EXPECT_EQ(cards.GetNextItem(), nullptr);       // only the "+" item
}

// Flowing cells are 306 wide with 10 margins: 326 = 10 + 306 + 10 fits one cell and 642 fits two.
// Spare width goes into the gaps: at 700 the 58 spare puts column two at 326 + 58 = 384. At 1000
// the 42 spare over two gaps puts the columns at 10, 347 and 684. A single column stretches to
// width − 20, but never below 1.
TEST_F(CardList, ColumnsForEachWidth)
{
    struct Case {
        const char* name;
        int width;
        int layout;
        std::vector<int> lefts;
        int columnWidth;
    };
    const Case cases[] = {
        {"one column layout", 500, 0, {10}, 480},
        {"flowing, exactly one cell", 326, 9, {10}, 306},
        {"flowing, one column with room", 400, 9, {10}, 380},
        {"flowing, narrower than a column", 200, 9, {10}, 180},
        {"flowing, far too narrow", 5, 9, {10}, 1},
        {"flowing, exactly two cells", 642, 9, {10, 326}, 306},
        {"flowing, two with spare", 700, 9, {10, 384}, 306},
        {"flowing, three with spare", 1000, 9, {10, 347, 684}, 306},
    };
    for (const Case& c : cases) {
        int width = 0;
        EXPECT_EQ(CWndDirectUI::ColumnLefts(c.width, c.layout, &width), c.lefts) << c.name;
        EXPECT_EQ(width, c.columnWidth) << c.name;
    }
}

TEST_F(CardList, FlowingGroupsFillColumnsInTurnAndSetTheScrollRange)
{
    // The window is 700 wide but only 150 high, so the content overflows and a scroll bar appears.
    MakeList(700, 150);
    cards.SetColumnLayout(CWndDirectUI::kFlowingColumns);
    for (int i = 0; i < 5; ++i)
        Note("n", {"a"});
    for (auto& g : cards.Groups())
        g->m_collapsed = (g->m_id == 2) ? 0 : 1;
    Paint();
    // Groups go to the columns in turn: 0 and 1 side by side, then 2 under 0 and 3 under 1, each
    // 10 below the group above it.
    const auto& gs = cards.Groups();
    EXPECT_EQ(cards.ColumnCount(), 2);
    EXPECT_EQ(gs[0]->m_rect.left, 10);
    // The scroll bar takes its width from the client before the columns are spread.
    CRect client;
    cards.GetClientRect(&client);
    EXPECT_LT(client.Width(), 700);
    int columnWidth = 0;
    EXPECT_EQ(gs[1]->m_rect.left, CWndDirectUI::ColumnLefts(client.Width(), 9, &columnWidth)[1]);
    EXPECT_EQ(gs[2]->m_rect.left, 10);
    EXPECT_EQ(gs[2]->m_rect.top, gs[0]->m_rect.bottom + 10);
    EXPECT_EQ(gs[3]->m_rect.top, gs[1]->m_rect.bottom + 10);
    // The content reaches the lowest group of any column.
    int lowest = 0;
    for (auto& g : gs)
        lowest = std::max(lowest, static_cast<int>(g->m_rect.bottom));
    EXPECT_EQ(cards.ContentHeight(), lowest);
    EXPECT_TRUE(cards.ScrollBarShown());
    // A narrow window still lays out, in one column.
    cards.SetWindowPos(nullptr, 0, 0, 120, 150, SWP_NOZORDER | SWP_NOMOVE);
    Paint();
    EXPECT_EQ(cards.ColumnCount(), 1);
}

// Eight unfolded notes in a 200-high window. The scroll limit is the content height plus a 10
// bottom margin minus the visible 200. It must exceed 100 so that the thumb position 40 is not
// clamped.
TEST_F(CardList, WheelAndScrollCodesMoveWithinTheRange)
{
    MakeList(340, 200);
    for (int i = 0; i < 8; ++i)
        Note("n", {"a", "b"});
    for (auto& g : cards.Groups())
        g->m_collapsed = 0;
    Paint();
    const int limit = cards.ContentHeight() + 10 - 200;
    ASSERT_GT(limit, 100);
    cards.SetFocus();
    // One notch down (−120) scrolls one line height, and SB_LINEDOWN then adds only 1. SB_PAGEDOWN
    // at the limit stays clamped there. SB_THUMBTRACK takes its position from the high word.
    backend.Wheel(cards.GetSafeHwnd(), CPoint(50, 50), -120);
    backend.RunUntilIdle();
    EXPECT_EQ(cards.ScrollPosition(), cardlook::LineHeight());
    cards.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(cards.ScrollPosition(), cardlook::LineHeight() + 1);
    cards.SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(cards.ScrollPosition(), limit);
    cards.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(cards.ScrollPosition(), limit);
    cards.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40));
    EXPECT_EQ(cards.ScrollPosition(), 40);
    cards.SendMessage(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(cards.ScrollPosition(), 0);
}

// With the list itself focused, Insert sends 8 and Shift+Insert sends 1, as in the line editor.
// Delete sends 7, and Shift adds 1 as its last value. Escape sends nothing.
TEST_F(CardList, KeysOfTheListBecomeCardCommands)
{
    MakeList();
    Note("甲", {"one"});
    Note("乙", {"two"});
    cards.ResetCurrent();
    Paint();
    cards.SetFocus();
    struct Case {
        const char* name;
        UINT key;
        UINT modifiers;
        std::vector<Received> sent;
    };
    const Case cases[] = {
        {"Insert", VK_INSERT, 0, {{kCardCommand, 8, 0}}},
        {"Shift+Insert", VK_INSERT, headless::kShift, {{kCardCommand, 1, 0}}},
        {"Delete", VK_DELETE, 0, {{kCardCommand, 7, 0}}},
        {"Shift+Delete", VK_DELETE, headless::kShift, {{kCardCommand, 7, 1}}},
        {"Escape", VK_ESCAPE, 0, {}},
    };
    for (const Case& c : cases) {
        holder.Take();
        backend.PressKey(c.key, c.modifiers);
        backend.RunUntilIdle();
        EXPECT_EQ(holder.Take(), c.sent) << c.name;
    }
}

// Tab and Ctrl+Tab move the current note forward and back. Minus and plus fold and unfold the
// current note.
TEST_F(CardList, TabMovesBetweenNotesAndPlusMinusFold)
{
    MakeList();
    const int a = Note("甲", {"one"});
    const int b = Note("乙", {"two"});
    cards.ResetCurrent();
    Paint();
    cards.SetFocus();
    backend.PressKey(VK_TAB);
    backend.RunUntilIdle();
    EXPECT_EQ(cards.CurrentGroup(), cards.FindGroup(b));
    backend.PressKey(VK_TAB, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(cards.CurrentGroup(), cards.FindGroup(a));
    backend.PressKey(VK_OEM_MINUS);
    backend.RunUntilIdle();
    EXPECT_EQ(cards.FindGroup(a)->m_collapsed, 1);
    backend.PressKey(VK_OEM_PLUS);
    backend.RunUntilIdle();
    EXPECT_EQ(cards.FindGroup(a)->m_collapsed, 0);
    // Shift+Tab opens the first line's editor; Shift+Tab in the editor leaves it.
    backend.PressKey(VK_TAB, headless::kShift);
    backend.RunUntilIdle();
    CDirectUIGroup* g = cards.FindGroup(a);
    ASSERT_EQ(cards.CurrentItem(), g->ItemAt(1));
    auto* line = static_cast<CDirectUIItemEdit*>(g->ItemAt(1));
    ASSERT_NE(line->Editor(), nullptr);
    EXPECT_EQ(::GetFocus(), line->Editor()->GetSafeHwnd());
    holder.Take();
    backend.PressKey(VK_TAB, headless::kShift);
    backend.RunUntilIdle();
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{kCardCommand, 6, 0}}));
}

// A note without lines has only its "+" item, so there is no line to open and the current item
// stays empty.
TEST_F(CardList, ShiftTabOnANoteWithoutLinesLeavesNoCurrentItem)
{
    MakeList();
    Note("甲", {});
    cards.ResetCurrent();
    Paint();
    cards.SetFocus();
    backend.PressKey(VK_TAB, headless::kShift);
    backend.RunUntilIdle();
    EXPECT_EQ(cards.CurrentItem(), nullptr);
}

// The editor has the focus, so the keys reach the edit and not the list's own handlers. The note
// stays unfolded and no card command is sent.
TEST_F(CardList, KeysOfAnOpenEditorStayWithTheEditor)
{
    MakeList();
    Note("甲", {"one"});
    Paint();
    auto* line = static_cast<CDirectUIItemEdit*>(cards.FindGroup(0)->ItemAt(1));
    line->OpenEditor(0, 0);
    ASSERT_NE(line->Editor(), nullptr);
    holder.Take();
    // "-" and Insert typed into a line neither fold the note nor make a new one.
    backend.PressKey(VK_OEM_MINUS);
    backend.PressKey(VK_INSERT);
    backend.RunUntilIdle();
    EXPECT_EQ(cards.FindGroup(0)->m_collapsed, 0);
    EXPECT_TRUE(holder.Take().empty());
}

// A click on the toggle folds the note and selects it. The list is painted again before the second
// click, because folding moves the rectangles that the hit test uses. A click on a title only
// selects.
TEST_F(CardList, ClickingAHeaderTogglesAndSelects)
{
    MakeList();
    const int a = Note("甲", {"one"});
    const int b = Note("乙", {"two"});
    Paint();
    CDirectUIGroup* ga = cards.FindGroup(a);
    const CPoint toggle = CentreOf(ga->m_rectToggle);
    backend.Click(cards.GetSafeHwnd(), toggle);
    backend.RunUntilIdle();
    EXPECT_EQ(ga->m_collapsed, 1);
    EXPECT_EQ(cards.CurrentGroup(), ga);
    Paint();
    CDirectUIGroup* gb = cards.FindGroup(b);
    backend.Click(cards.GetSafeHwnd(), CentreOf(gb->m_rectTitle));
    backend.RunUntilIdle();
    EXPECT_EQ(cards.CurrentGroup(), gb);
    EXPECT_EQ(gb->m_collapsed, 0);
}

// Header buttons report the group's m_data, 77, as the last value. The open button sends 3. The
// delete button sends 4 before the group is removed. Afterwards the hovered and current pointers
// are cleared, so none of them refers to the deleted group.
TEST_F(CardList, DeletingAFavouriteFromItsHeaderTellsTheFrameFirst)
{
    MakeList();
    const int id = cards.AddGroup(CString("fav"));
    CDirectUIGroup* g = cards.FindGroup(id);
    g->m_kind = 2;
    g->m_headerButtons = 1;
    g->m_data = 77;
    cards.AddItem(id, new CDirectUIItemStatic(CString("x\ny")));
    Paint();
    backend.Click(cards.GetSafeHwnd(), CentreOf(g->m_rectOpen));
    backend.RunUntilIdle();
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{sidebar::WM_BAR_NOTIFY, 3, 77}}));
    Paint();
    backend.Click(cards.GetSafeHwnd(), CentreOf(cards.FindGroup(id)->m_rectDelete));
    backend.RunUntilIdle();
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{sidebar::WM_BAR_NOTIFY, 4, 77}}));
    EXPECT_EQ(cards.FindGroup(id), nullptr);
    EXPECT_EQ(cards.HoveredGroup(), nullptr);
    EXPECT_EQ(cards.HoveredItem(), nullptr);
    EXPECT_EQ(cards.CurrentGroup(), nullptr);
}

TEST_F(CardList, PaletteButtonsSendTheirSymbolAndMeasureTheirGrid)
{
    // A width of 40 gives 0 columns, yet Rows still counts a single column and returns 10 rows for
    // 10 buttons.
    EXPECT_EQ(CDirectUIItemButtons::Columns(300), 11);
    EXPECT_EQ(CDirectUIItemButtons::Rows(10, 300), 1);
    EXPECT_EQ(CDirectUIItemButtons::Rows(10, 100), 5);
    EXPECT_EQ(CDirectUIItemButtons::Columns(40), 0);
    EXPECT_EQ(CDirectUIItemButtons::Rows(10, 40), 10);  // measured as one column, never divided by 0

    MakeList(300, 300, 2);
    const int id = cards.AddGroup(CString("g"));
    auto* buttons = new CDirectUIItemButtons(3);
    const BYTE junk[] = {1, 2, 3};
    // The value (5) is what a click sends, even though the three bytes given as image data are not
    // an image. Index 3 is past the three buttons, so loading it fails.
    buttons->LoadImageFromMemory(0, junk, 3, 2, 5);
    buttons->LoadImageFromMemory(1, nullptr, 0, 2, 0);
    buttons->LoadImageFromMemory(2, nullptr, 0, 2, 7);
    EXPECT_FALSE(buttons->LoadImageFromMemory(3, nullptr, 0, 2, 9));
    cards.AddItem(id, buttons);
    Paint();
    // A row of 22-pixel buttons plus 32, which is 10 above the row and the rest below it.
    EXPECT_EQ(buttons->m_rect.Height(), 22 + 32);
    const CRect inner = buttons->m_rect;
    // Centre of button i: a 10 inset, then i cells of 22, plus half a cell (11).
    auto button = [&](int i) { return CPoint(inner.left + 10 + i * 22 + 11, inner.top + 10 + 11); };
    for (int i : {0, 1, 2}) {
        backend.MouseMove(cards.GetSafeHwnd(), button(i));
        backend.Click(cards.GetSafeHwnd(), button(i));
    }
    backend.RunUntilIdle();
    // Button 1 has no value (0) and sends nothing.
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{sidebar::WM_FORWARD_TO_VIEW, 5, 0},
                                                    {sidebar::WM_FORWARD_TO_VIEW, 7, 0}}));
}

// Only the slider with id 1111 is forwarded. MOVING starts a drag and MOVED ends it. A MOVING from
// id 1112 is dropped.
TEST_F(CardList, SliderMovesAreForwardedOnlyFromThePercentSlider)
{
    MakeList();
    ASSERT_TRUE(cards.CreateSlider());
    cards.SendMessage(WM_SLIDER_MOVING, 1111, 40);
    EXPECT_TRUE(cards.SliderDragging());
    cards.SendMessage(WM_SLIDER_MOVED, 1111, 45);
    EXPECT_FALSE(cards.SliderDragging());
    cards.SendMessage(WM_SLIDER_MOVING, 1112, 50);
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{WM_SLIDER_MOVING, 1111, 40}, {WM_SLIDER_MOVED, 1111, 45}}));
}

TEST_F(CardList, LightenMovesChannelsTowardsWhite)
{
    // Each channel moves by that fraction of its distance to 255: 0 + 255 × 0.4 = 102, 100 + 155 ×
    // 0.4 = 162, and 255 stays. 0 changes nothing, 1 gives white, and factors outside 0 to 1
    // return the colour unchanged.
    EXPECT_EQ(cardlook::Lighten(RGB(0, 100, 255), 0.4), RGB(102, 162, 255));
    EXPECT_EQ(cardlook::Lighten(RGB(10, 20, 30), 0.0), RGB(10, 20, 30));
    EXPECT_EQ(cardlook::Lighten(RGB(10, 20, 30), 1.0), RGB(255, 255, 255));
    EXPECT_EQ(cardlook::Lighten(RGB(10, 20, 30), 1.5), RGB(10, 20, 30));
    EXPECT_EQ(cardlook::Lighten(RGB(10, 20, 30), -0.1), RGB(10, 20, 30));
}
