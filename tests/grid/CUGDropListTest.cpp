// The drop-list cell type in a headless grid: the choices a label offers, where the list
// opens, opening and choosing by keys and by the mouse, the owner's say through the
// cell-type notification, and how the cell draws.
#include "GridWindowSupport.h"

#include "grid/CUGDropListType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gridtest::GridWindowTest;
using gridtest::RecordingGrid;

// The tests treat cell type 1 as the drop-list type: cells are given it with SetCellType, and
// GetCellType(1) is cast to CUGDropListType to reach the list.
constexpr int kDropList = 1;

// A grid whose owner edits the choices and may refuse the opening or the chosen text.
class DropGrid : public RecordingGrid {
public:
    // Returned for the display-list notification. The tests set it to 0 to keep the list from
    // opening even though the notification is still recorded.
    int answerOpen = 1;
    // Returned only for UGCT_SELECTION. When it is 0, the cell keeps its text and no selection-set
    // notification follows.
    int answerSelection = 1;
    // When it is non-empty, it is appended to the choices array that the display-list notification
    // hands over, so the list shows one entry more than the label holds.
    std::string extraChoice;
    // When it is non-empty, it overwrites the text that UGCT_SELECTION passes, so the cell
    // receives this text instead of the chosen entry.
    std::string replaceText;
    // Holds one entry per notification, shaped "msg@col,row" plus a detail. The entry with n=
    // comes from the display-list branch, index= from a selection change, and text= from a
    // selection or selection-set.
    std::vector<std::string> notes;

    // Interprets param according to msg. The display-list case returns early with answerOpen after
    // recording the count. Every other message is recorded at the end and gets 1, except
    // UGCT_SELECTION, which gets answerSelection.
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override
    {
        std::string note = std::to_string(msg) + "@" + std::to_string(col) + "," + std::to_string(row);
        if (msg == UGCT_DISPLAYLIST) {
            // For the display-list message, param carries the choices the list is about to show,
            // so the owner can add to them in place.
            auto* choices = reinterpret_cast<CStringArray*>(param);
            if (!extraChoice.empty())
                choices->Add(CString(extraChoice.c_str()));
            // The count is taken after the owner's addition. For example, "a\nb\n" with
            // extraChoice "c" records n=3, which is the count the list then holds.
            note += " n=" + std::to_string(choices->GetSize());
            notes.push_back(note);
            return answerOpen;
        }
        // For a selection change, param is the chosen index rather than a pointer, so it is
        // printed as a number.
        if (msg == UGCT_SELCHANGE)
            note += " index=" + std::to_string(static_cast<long>(param));
        // Both messages carry a CString*. Only UGCT_SELECTION may be rewritten through it.
        if (msg == UGCT_SELECTION || msg == UGCT_SELECTIONSET) {
            auto* text = reinterpret_cast<CString*>(param);
            if (msg == UGCT_SELECTION && !replaceText.empty())
                *text = CString(replaceText.c_str());
            note += " text=" + std::string(static_cast<const char*>(*text));
        }
        notes.push_back(note);
        (void)id;
        // Selection changes and selection-sets always get 1, so only the owner's answer to
        // UGCT_SELECTION can stop the write.
        return msg == UGCT_SELECTION ? answerSelection : 1;
    }
};

class DropListTest : public GridWindowTest {
protected:
    // Keeps a typed pointer to the new grid so that tests can change the owner's answers and read
    // its notes. The pointer is not owned here.
    DropGrid& MakeDrop(int width, int height, int cols, long rows)
    {
        drop = &Make<DropGrid>(width, height, cols, rows);
        return *drop;
    }

    // Reads the cell, changes it and writes it back, so properties set earlier survive. Style 0
    // and a null text leave those parts as they were.
    void MakeDropCell(int col, long row, const std::string& label, long style = 0, const char* text = nullptr)
    {
        CUGCell cell;
        grid->GetCell(col, row, &cell);
        cell.SetCellType(kDropList);
        cell.SetLabelText(label.c_str());
        if (style)
            cell.SetCellTypeEx(style);
        if (text)
            cell.SetText(text);
        grid->SetCell(col, row, &cell);
    }

    // Looks up the shared drop-list type through its index. The list box, the pressed state and
    // the recorded list cell all live on this object.
    CUGDropListType* Type() { return static_cast<CUGDropListType*>(grid->GetCellType(kDropList)); }
    // A closed list has a null m_hWnd. The tests use that to tell closed from open.
    CUGLstBox* List() { return Type()->GetListBox(); }
    // Requires both an existing window and visibility, so a list that is created but hidden does
    // not count as shown.
    bool ListShown() { return List()->m_hWnd && ::IsWindowVisible(List()->m_hWnd); }

    // The cell area takes the focus first, so later key presses reach the grid rather than another
    // window.
    void FocusCell(int col, long row)
    {
        ::SetFocus(Cells());
        grid->GotoCell(col, row);
        backend.RunUntilIdle();
    }
    // Each input is followed by RunUntilIdle, so every message it caused has been handled before
    // the test checks the result.
    void Key(UINT key, UINT modifiers = 0)
    {
        backend.PressKey(key, modifiers);
        backend.RunUntilIdle();
    }
    void ClickAt(HWND hwnd, int x, int y)
    {
        backend.Click(hwnd, POINT{x, y});
        backend.RunUntilIdle();
    }
    // A point on the button of a default-sized cell (75 x 20) in the cell area.
    static POINT ButtonOf(int col, long row) { return POINT{col * 75 + 70, static_cast<LONG>(row * 20 + 10)}; }

    // QuickGetText may return null, which is turned into an empty string so the comparisons stay
    // simple.
    std::string Text(int col, long row)
    {
        const char* t = grid->QuickGetText(col, row);
        return t ? t : "";
    }

    // Ends every choice with a newline. SplitChoices keeps only lines that are ended, so all count
    // entries become choices.
    static std::string Lines(int count)
    {
        std::string label;
        for (int i = 0; i < count; ++i)
            label += "choice " + std::to_string(i) + "\n";
        return label;
    }

    DropGrid* drop = nullptr;
};

// A line becomes a choice only once it ends with a newline, so trailing text without one is
// dropped. Empty lines are kept as empty choices, double-byte characters pass through whole, and a
// null label gives no choices.
TEST(DropListChoices, LabelLinesBecomeChoices)
{
    struct Case {
        const char* label;
        std::vector<std::string> choices;
    };
    const Case cases[] = {
        {"one\ntwo\nthree", {"one", "two"}},
        {"one\ntwo\nthree\n", {"one", "two", "three"}},
        {"", {}},
        {"no newline", {}},
        {"\n\nx\n", {"", "", "x"}},
        {"甲\n乙\n", {"甲", "乙"}},
    };
    for (const Case& c : cases) {
        CStringArray out;
        CUGDropListType::SplitChoices(c.label, out);
        ASSERT_EQ(out.GetSize(), static_cast<INT_PTR>(c.choices.size())) << c.label;
        for (size_t i = 0; i < c.choices.size(); ++i)
            EXPECT_EQ(std::string(static_cast<const char*>(out[static_cast<INT_PTR>(i)])), c.choices[i]) << c.label;
    }
    CStringArray none;
    CUGDropListType::SplitChoices(nullptr, none);
    EXPECT_EQ(none.GetSize(), 0);
}

// ListRect is a pure function, so the placement rules are checked with numbers and no windows.
TEST(DropListPlacement, BelowTheCellOrMovedInsideTheArea)
{
    struct Case {
        const char* name;
        RECT cell;
        int count;
        int itemHeight;
        int areaWidth;
        int areaHeight;
        RECT list;
    };
    // The list is placed 10 to the right of the cell, keeps the cell's width, and is count times
    // 16 plus 6 high. For example, 3 rows give 54, ending at 94, and 20 rows are capped at 15,
    // giving 246. A list that would pass the area's bottom ends at it, with the top clamped to 0.
    // A list that would pass the right edge ends there, with the left clamped to 0.
    const Case cases[] = {
        {"below, 10 to the right", {75, 20, 150, 40}, 3, 16, 600, 400, {85, 40, 160, 94}},
        {"fifteen rows at most", {0, 0, 75, 20}, 20, 16, 600, 400, {10, 20, 85, 266}},
        {"near the bottom it moves up", {0, 340, 75, 360}, 20, 16, 600, 400, {10, 154, 85, 400}},
        {"never above the top", {0, 20, 75, 40}, 20, 16, 600, 200, {10, 0, 85, 246}},
        {"at the right edge it moves left", {540, 0, 600, 20}, 2, 16, 600, 400, {540, 20, 600, 58}},
        {"never left of 0", {0, 0, 75, 20}, 1, 16, 50, 400, {0, 20, 75, 42}},
    };
    for (const Case& c : cases) {
        // The same call is made for each case, so a failure names the case that broke.
        const RECT r = CUGDropListType::ListRect(c.cell, c.count, c.itemHeight, c.areaWidth, c.areaHeight);
        EXPECT_EQ(r.left, c.list.left) << c.name;
        EXPECT_EQ(r.top, c.list.top) << c.name;
        EXPECT_EQ(r.right, c.list.right) << c.name;
        EXPECT_EQ(r.bottom, c.list.bottom) << c.name;
    }
}

// Opens with Enter, picks the second entry with the keys, and confirms with Enter. The test checks
// the cell's text, the return of the focus, and the exact order of the owner's notifications.
TEST_F(DropListTest, EnterOpensAndEnterChoosesWithTheNotificationsInOrder)
{
    MakeDrop(500, 300, 5, 10);
    MakeDropCell(1, 2, "red\ngreen\nblue\n");
    FocusCell(1, 2);
    Key(VK_RETURN);
    // Opening moves the focus into the list, so the following arrow keys act on the list and not
    // on the grid.
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(::GetFocus(), List()->m_hWnd);
    EXPECT_EQ(List()->GetCount(), 3);
    EXPECT_EQ(List()->GetDlgCtrlID(), 123);
    // The type records which cell opened the list. After the list closes, the column reads -1.
    EXPECT_EQ(Type()->GetListCol(), 1);
    EXPECT_EQ(Type()->GetListRow(), 2);
    // With nothing selected, the first Down selects index 0 and the second selects index 1, which
    // is "green". These keys produce no notification of their own.
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    // Choosing destroys the list window, so m_hWnd is null again.
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Text(1, 2), "green");
    EXPECT_EQ(::GetFocus(), Cells());
    EXPECT_EQ(Type()->GetListCol(), -1);
    // Opening sends the display-list notification with 3 choices. Enter then sends the selection
    // change with index 1, the selection with the text, and finally the selection-set.
    const std::vector<std::string> expected = {"100@1,2 n=3", "102@1,2 index=1", "101@1,2 text=green",
                                               "103@1,2 text=green"};
    EXPECT_EQ(drop->notes, expected);
}

// Ctrl+Down is a second way to open the list. The owner adds a third choice and rewrites the
// chosen text.
TEST_F(DropListTest, CtrlDownOpensAndTheOwnerEditsTheChoicesAndTheText)
{
    MakeDrop(500, 300, 5, 10);
    MakeDropCell(0, 0, "a\nb\n");
    drop->extraChoice = "c";
    drop->replaceText = "C!";
    FocusCell(0, 0);
    Key(VK_DOWN, headless::kControl);
    ASSERT_TRUE(ListShown());
    // The two label lines plus the owner's "c" give 3.
    ASSERT_EQ(List()->GetCount(), 3);
    // End selects the last entry, which is the owner's "c". The cell still receives "C!", because
    // the selection notification replaced the text.
    Key(VK_END);
    Key(VK_RETURN);
    EXPECT_EQ(Text(0, 0), "C!");
    // The current cell did not move: Ctrl+Down opened the list instead.
    EXPECT_EQ(grid->GetCurrentRow(), 0);
}

TEST_F(DropListTest, ClosingWithoutAChoiceLeavesTheCell)
{
    MakeDrop(500, 300, 5, 10);
    // The cell starts with text "old", so any write would show.
    MakeDropCell(1, 1, "x\ny\n", 0, "old");
    FocusCell(1, 1);

    // Escape closes without writing.
    Key(VK_RETURN);
    ASSERT_TRUE(ListShown());
    Key(VK_DOWN);
    // Down has selected "x" at this point, yet Escape still writes nothing.
    Key(VK_ESCAPE);
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Text(1, 1), "old");
    EXPECT_EQ(::GetFocus(), Cells());
    EXPECT_EQ(Type()->GetListCol(), -1);

    // Enter with nothing selected closes without writing.
    Key(VK_RETURN);
    ASSERT_TRUE(ListShown());
    // A freshly opened list has no selection, so the Enter that follows has nothing to write.
    EXPECT_EQ(List()->GetCurSel(), LB_ERR);
    Key(VK_RETURN);
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Text(1, 1), "old");

    // The owner refusing the chosen text keeps the cell, and no 103 follows.
    drop->answerSelection = 0;
    drop->notes.clear();
    Key(VK_RETURN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Text(1, 1), "old");
    // After the refusal the notes stop at the selection. The selection-set that a successful
    // choice sends is missing.
    const std::vector<std::string> expected = {"100@1,1 n=2", "102@1,1 index=0", "101@1,1 text=x"};
    EXPECT_EQ(drop->notes, expected);

    // The owner refusing the opening: no list.
    drop->answerOpen = 0;
    Key(VK_RETURN);
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(::GetFocus(), Cells());
}

// A read-only cell opens neither by Enter nor by its button, and the owner is not even notified.
TEST_F(DropListTest, ReadOnlyCellsDoNotOpen)
{
    MakeDrop(500, 300, 5, 10);
    MakeDropCell(2, 2, "a\nb\n");
    CUGCell cell;
    grid->GetCell(2, 2, &cell);
    cell.SetReadOnly(1);
    grid->SetCell(2, 2, &cell);
    FocusCell(2, 2);
    Key(VK_RETURN);
    EXPECT_FALSE(List()->m_hWnd);
    ClickAt(Cells(), ButtonOf(2, 2).x, ButtonOf(2, 2).y);
    EXPECT_FALSE(List()->m_hWnd);
    // No notification at all was recorded, not even the display-list request.
    EXPECT_TRUE(drop->notes.empty());
}

TEST_F(DropListTest, TheButtonOpensAndClosesAndTheClosingPressDoesNotReopen)
{
    MakeDrop(500, 300, 5, 10);
    // The text "none" is not among the choices, so any write would be visible.
    MakeDropCell(1, 1, "one\ntwo\nthree\n", 0, "none");
    ::SetFocus(Cells());
    backend.RunUntilIdle();

    // A press beside the button only moves there.
    ClickAt(Cells(), 75 + 10, 30);
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(grid->GetCurrentCol(), 1);

    const POINT button = ButtonOf(1, 1);
    // The button is pressed on the cell that is now current, so the list opens.
    ClickAt(Cells(), button.x, button.y);
    ASSERT_TRUE(ListShown());
    // The mouse has been released, so the button no longer counts as held.
    EXPECT_EQ(Type()->IsPressed(), 0);

    // Pressing the button of the open list closes it and does not open it again.
    ClickAt(Cells(), button.x, button.y);
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Text(1, 1), "none");

    // Opened again, an entry is chosen with the mouse.
    ClickAt(Cells(), button.x, button.y);
    ASSERT_TRUE(ListShown());
    RECT item{};
    // The middle of item 2 is clicked inside the list's own window. Choosing by the mouse closes
    // the list and writes "three".
    List()->GetItemRect(2, &item);
    ClickAt(List()->m_hWnd, item.left + 5, (item.top + item.bottom) / 2);
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Text(1, 1), "three");

    // The list losing the focus to another window marks the cell -2; the press that follows on
    // the button does not reopen it, the next one does.
    ClickAt(Cells(), button.x, button.y);
    ASSERT_TRUE(ListShown());
    ::ReleaseCapture();
    ::SetFocus(Cells());
    backend.RunUntilIdle();
    EXPECT_FALSE(List()->m_hWnd);
    // Closing by a focus loss leaves -2 instead of -1. That marker is what stops the next button
    // press from reopening the list.
    EXPECT_EQ(Type()->GetListCol(), -2);
    ClickAt(Cells(), button.x, button.y);
    EXPECT_FALSE(List()->m_hWnd);
    // The swallowed press turns -2 back into -1, so the press after it opens the list as usual.
    EXPECT_EQ(Type()->GetListCol(), -1);
    ClickAt(Cells(), button.x, button.y);
    EXPECT_TRUE(ListShown());
}

TEST_F(DropListTest, TheListsScrollBarScrollsWithoutClosingAndAPressOutsideCloses)
{
    MakeDrop(500, 400, 5, 10);
    // With 40 choices, the list shows 15 rows and a scroll bar.
    MakeDropCell(1, 1, Lines(40), 0, "none");
    FocusCell(1, 1);
    Key(VK_RETURN);
    ASSERT_TRUE(ListShown());
    // The open list captures the mouse, so presses outside it still reach the list first.
    EXPECT_EQ(::GetCapture(), List()->m_hWnd);
    RECT window{};
    ::GetWindowRect(List()->m_hWnd, &window);
    RECT client{};
    List()->GetClientRect(&client);
    // The down arrow of the list's own scroll bar, in the list's client coordinates.
    const POINT arrow{client.right + 4, client.bottom - 4};
    ClickAt(List()->m_hWnd, arrow.x, arrow.y);
    ASSERT_TRUE(ListShown());
    // The scroll moved the top row, and the cell's text is unchanged, so the list did not close.
    EXPECT_GT(List()->GetTopIndex(), 0);
    EXPECT_EQ(Text(1, 1), "none");
    // A press on another cell closes the list and is used up by that: nothing else moves.
    ClickAt(Cells(), 3 * 75 + 10, 5 * 20 + 5);
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Text(1, 1), "none");
    // The press only closed the list. The current cell stayed in column 1.
    EXPECT_EQ(grid->GetCurrentCol(), 1);
    EXPECT_EQ(Type()->GetListCol(), -1);
    EXPECT_EQ(::GetFocus(), Cells());
}

// Both the editor's area and the best size account for the button. A hide-button cell is measured
// without it.
TEST_F(DropListTest, TheButtonIsLeftOutOfTheEditorAndAddedToTheBestSize)
{
    MakeDrop(500, 300, 5, 10);
    MakeDropCell(1, 1, "a\nb\n", 0, "text");
    MakeDropCell(2, 1, "a\nb\n", UGCT_DROPLISTHIDEBUTTON, "text");
    RECT area{0, 0, 75, 20};
    // For a 75-wide cell, the editor's right edge moves left by the button's width plus 1.
    Type()->GetEditArea(&area);
    EXPECT_EQ(area.right, 75 - Type()->GetButtonWidth() - 1);

    CClientDC dc(grid->GetGridWnd());
    CUGCell withButton, without;
    grid->GetCellIndirect(1, 1, &withButton);
    grid->GetCellIndirect(2, 1, &without);
    CSize a(75, 20), b(75, 20);
    // Both calls start from the same size. Only the cell with a button gains the button's width.
    Type()->GetBestSize(&dc, &a, &withButton);
    Type()->GetBestSize(&dc, &b, &without);
    EXPECT_EQ(a.cx - b.cx, Type()->GetButtonWidth());

    // Editing the cell's text leaves the button uncovered.
    FocusCell(1, 1);
    // StartEdit returns 0 when an editor opens.
    ASSERT_EQ(grid->StartEdit(), 0);
    backend.RunUntilIdle();
    HWND editor = ::GetFocus();
    ASSERT_NE(editor, Cells());
    RECT r{};
    ::GetWindowRect(editor, &r);
    RECT cells{};
    ::GetWindowRect(Cells(), &cells);
    // Column 1 ends at 150 in the cell area. The editor stops 1 pixel short of that and also
    // leaves room for the button plus 1.
    EXPECT_EQ(r.right - cells.left, 2 * 75 - 1 - Type()->GetButtonWidth() - 1);
    grid->EditCancel();
}

TEST_F(DropListTest, AHeldButtonLooksPushedInUntilReleased)
{
    MakeDrop(320, 140, 3, 4);
    MakeDropCell(1, 1, "a\nb\n", 0, "refused");
    MakeDropCell(1, 2, "a\nb\n", 0, "raised");
    grid->RedrawAll();
    // The owner refuses to open, so the list never takes the capture and the button stays held
    // while the mouse is down.
    drop->answerOpen = 0;
    ::SetFocus(Cells());
    backend.RunUntilIdle();
    const POINT button = ButtonOf(1, 1);
    backend.MouseDown(Cells(), button);
    backend.RunUntilIdle();
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Type()->IsPressed(), 1);
    Shot("droplist-button-pressed.png");
    // Pushed in, the button's top-left edge is dark; raised, it is light.
    const RECT cells = grid->GetSheetInfo()->m_gridRect;
    // This is the button's left edge in column 1: the cell's right edge at 150, less 1, less the
    // button's width.
    const int left = cells.left + 2 * 75 - 1 - Type()->GetButtonWidth();
    // The same column is read in row 1, where the button is held, and in row 2, where it is not.
    const COLORREF pressedEdge = Pixel(left, cells.top + 20 + 5);
    const COLORREF raisedEdge = Pixel(left, cells.top + 40 + 5);
    EXPECT_NE(pressedEdge, raisedEdge);
    backend.MouseUp(Cells(), button);
    backend.RunUntilIdle();
    EXPECT_EQ(Type()->IsPressed(), 0);
    // After the release, the held cell's edge has the raised colour again.
    EXPECT_EQ(Pixel(left, cells.top + 20 + 5), raisedEdge);
}

// Destroying the grid while its list is open must leave the top window alive.
TEST_F(DropListTest, TheGridGoesAwayWithItsListOpen)
{
    MakeDrop(500, 300, 5, 10);
    MakeDropCell(1, 1, "a\nb\n");
    FocusCell(1, 1);
    Key(VK_RETURN);
    ASSERT_TRUE(ListShown());
    grid.reset();
    backend.RunUntilIdle();
    EXPECT_TRUE(::IsWindow(m_top));
}

// Moving the current cell away closes the open list and clears the recorded list cell.
TEST_F(DropListTest, MovingTheCurrentCellAwayClosesTheList)
{
    MakeDrop(500, 300, 5, 10);
    MakeDropCell(1, 1, "a\nb\n");
    FocusCell(1, 1);
    Key(VK_RETURN);
    ASSERT_TRUE(ListShown());
    grid->GotoCell(3, 3);
    backend.RunUntilIdle();
    EXPECT_FALSE(List()->m_hWnd);
    EXPECT_EQ(Type()->GetListCol(), -1);
}

TEST_F(DropListTest, TenThousandChoicesOpenScrollAndChoose)
{
    // This number of choices checks that filling the list and scrolling it to the end still work.
    constexpr int kChoices = 10000;
    MakeDrop(500, 300, 5, 10);
    MakeDropCell(0, 0, Lines(kChoices));
    FocusCell(0, 0);
    Key(VK_RETURN);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(List()->GetCount(), kChoices);
    Key(VK_END);
    EXPECT_EQ(List()->GetCurSel(), kChoices - 1);
    // End scrolled the list so that the last entry is in view near the bottom.
    EXPECT_GT(List()->GetTopIndex(), kChoices - 100);
    Key(VK_RETURN);
    // The last choice is "choice 9999", because Lines counts from 0.
    EXPECT_EQ(Text(0, 0), "choice " + std::to_string(kChoices - 1));
}

TEST_F(DropListTest, AnOpenListNearTheBottomEdge)
{
    // The grid is 300 high with 20 rows. Row 10 spans 200 to 220, so a 15-row list below it would
    // not fit.
    MakeDrop(360, 300, 4, 20);
    MakeDropCell(1, 10, Lines(20), 0, "choice 3");
    MakeDropCell(0, 3, "a\nb\n", 0, "plain");
    MakeDropCell(2, 3, "a\nb\n", UGCT_DROPLISTHIDEBUTTON, "hidden");
    // This cell is given the drop-list type, a text and read-only status, and no label. The shot
    // shows how such a cell draws.
    CUGCell cell;
    grid->GetCell(3, 3, &cell);
    cell.SetCellType(kDropList);
    cell.SetText("read-only");
    cell.SetReadOnly(1);
    grid->SetCell(3, 3, &cell);
    grid->RedrawAll();
    FocusCell(1, 10);
    Key(VK_RETURN);
    ASSERT_TRUE(ListShown());
    Key(VK_DOWN);
    Key(VK_DOWN);
    RECT list{};
    ::GetWindowRect(List()->m_hWnd, &list);
    RECT area{};
    ::GetWindowRect(Cells(), &area);
    // Twenty choices show fifteen rows and a scroll bar; the list rises to stay in the area.
    const int itemHeight = List()->GetItemHeight(0);
    // Fifteen rows plus the 6 pixels that ListRect also adds.
    EXPECT_EQ(list.bottom - list.top, itemHeight * 15 + 6);
    EXPECT_EQ(list.bottom, area.bottom);
    // 11 times 20 is the bottom of row 10. A top above it shows that the list rose instead of
    // opening below the cell.
    EXPECT_LT(list.top - area.top, 11 * 20);
    EXPECT_TRUE(::GetWindowLong(List()->m_hWnd, GWL_STYLE) & WS_VSCROLL);
    Shot("droplist-open-near-bottom.png");

    // Only the current cell of a 0x200 cell shows the button: its face colour sits where the
    // button would be.
    Key(VK_ESCAPE);
    const RECT cells = grid->GetSheetInfo()->m_gridRect;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    auto buttonPixel = [&](int col, long row) {
        // This point is 6 pixels in from a cell's right edge and 4 pixels below its top, where the
        // button is drawn.
        return Pixel(cells.left + col * 75 + 75 - 6, cells.top + static_cast<int>(row) * 20 + 4);
    };
    // The plain cell shows its button while it is not current. The hide-button cell does not,
    // until it becomes current.
    EXPECT_EQ(buttonPixel(0, 3), face);
    EXPECT_NE(buttonPixel(2, 3), face);
    FocusCell(2, 3);
    Shot("droplist-hidden-button-current.png");
    EXPECT_EQ(buttonPixel(2, 3), face);
}

} // namespace
