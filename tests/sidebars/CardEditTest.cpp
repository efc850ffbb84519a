// The in-place editors of the card list: which keys become which card commands, what reaches
// the edit itself, the text stored however the editor ends, and the editor of a line that is
// deleted while it is open.
#include "CardTestSupport.h"

#include "controls/CInPlaceEdit3.h"

using namespace sidebarstest;

namespace {
constexpr UINT CC = WM_CARD_COMMAND;

// The buffer holds length + 1 chars because GetWindowText always writes a terminator; resizing to
// the count it returns drops that terminator, so the result compares exactly with a std::string
// literal.
std::string EditText(HWND edit)
{
    const int length = ::GetWindowTextLength(edit);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowText(edit, text.data(), length + 1)));
    return text;
}
} // namespace

class CardEdit : public CardTest {
protected:
    // Adds a note whose lines are "first" and "second" and opens the editor on item 1, the "first"
    // line, because item 0 is the "+" item and not a line. The final Take throws away whatever the
    // setup sent, so each test's record starts empty.
    CDirectUIItemEdit* OpenLine()
    {
        Note("甲", {"first", "second"});
        Paint();
        auto* line = static_cast<CDirectUIItemEdit*>(cards.FindGroup(0)->ItemAt(1));
        line->OpenEditor(0, 0);
        backend.RunUntilIdle();
        holder.Take();
        return line;
    }
};

// All cases run in one editor that must survive every key. Tab and Ctrl+Tab differ only in the
// last value (0 or 1), Shift+Tab sends 6, and Escape sends nothing and leaves the editor open.
TEST_F(CardEdit, LineEditorKeysSendTheirCodes)
{
    MakeList();
    struct Case {
        const char* name;
        UINT key;
        UINT modifiers;
        std::vector<Received> sent;
    };
    const UINT shift = headless::kShift, control = headless::kControl;
    const Case cases[] = {
        {"Shift+Insert", VK_INSERT, shift, {{CC, 1, 0}}},
        {"Ctrl+Shift+Insert", VK_INSERT, shift | control, {{CC, 1, 0}}},
        {"Ctrl+Enter", VK_RETURN, control, {{CC, 1, 0}}},
        {"Shift+Delete", VK_DELETE, shift, {{CC, 9, 0}}},
        {"Ctrl+Shift+Delete", VK_DELETE, shift | control, {{CC, 9, 0}}},
        {"Shift+Tab", VK_TAB, shift, {{CC, 6, 0}}},
        {"Ctrl+Shift+Tab", VK_TAB, shift | control, {{CC, 6, 0}}},
        {"Ctrl+Tab", VK_TAB, control, {{CC, 4, 1}}},
        {"Tab", VK_TAB, 0, {{CC, 4, 0}}},
        {"Escape", VK_ESCAPE, 0, {}},
    };
    CDirectUIItemEdit* line = OpenLine();
    ASSERT_NE(line->Editor(), nullptr);
    // Take both checks and clears the record, so one key's messages never spill into the next
    // case.
    for (const Case& c : cases) {
        backend.PressKey(c.key, c.modifiers);
        backend.RunUntilIdle();
        EXPECT_EQ(holder.Take(), c.sent) << c.name;
        ASSERT_NE(line->Editor(), nullptr) << c.name;
    }
}

// Inside the line, Enter is typed as a line break while Ctrl+Enter only sends code 1. End, "ab",
// Enter, "c" turns "first" into "firstab\r\nc", and Ctrl+Enter adds nothing to it.
TEST_F(CardEdit, EnterBreaksTheLineAndCtrlEnterInsertsNothing)
{
    MakeList();
    CDirectUIItemEdit* line = OpenLine();
    HWND edit = line->Editor()->GetSafeHwnd();
    backend.PressKey(VK_END);
    backend.TypeText("ab");
    backend.PressKey(VK_RETURN);
    backend.TypeText("c");
    backend.PressKey(VK_RETURN, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(EditText(edit), "firstab\r\nc");
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{CC, 1, 0}}));
}

TEST_F(CardEdit, NewEditorSelectsItsWholeTextInTheCardFont)
{
    MakeList();
    CDirectUIItemEdit* line = OpenLine();
    // Both are seeded with 9, so a reply that writes nothing cannot pass as a selection of 0 to 5,
    // the length of "first".
    DWORD start = 9, end = 9;
    line->Editor()->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
    LOGFONT log{};
    ::GetObject(reinterpret_cast<HFONT>(line->Editor()->SendMessage(WM_GETFONT)), sizeof log, &log);
    EXPECT_EQ(std::string(log.lfFaceName), G("新宋体"));
}

// The opened editor selects its whole text, so typing replaces "first". Moving the focus to the
// list closes the editor, stores "new text" in the item, and sends code 3 with 1.
TEST_F(CardEdit, LosingTheFocusStoresTheLine)
{
    MakeList();
    CDirectUIItemEdit* line = OpenLine();
    backend.TypeText("new text");
    backend.RunUntilIdle();
    cards.SetFocus();
    backend.RunUntilIdle();
    EXPECT_EQ(line->Editor(), nullptr);
    EXPECT_EQ(line->GetText(), CString("new text"));
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{CC, 3, 1}}));
    EXPECT_EQ(holder.storedTexts, (std::vector<std::string>{"new text"}));
}

// Removing the line destroys its edit window and reports nothing, not even the code 3 that focus
// loss would send.
TEST_F(CardEdit, ADeletedLineTakesItsOpenEditorWithIt)
{
    MakeList();
    CDirectUIItemEdit* line = OpenLine();
    HWND edit = line->Editor()->GetSafeHwnd();
    cards.SetCurrent(cards.FindGroup(0), line);
    EXPECT_EQ(cards.RemoveCurrentItem(), 1);
    backend.RunUntilIdle();
    EXPECT_FALSE(::IsWindow(edit));
    EXPECT_TRUE(holder.Take().empty());  // nothing reported for a line that is gone

    // The same through a whole note and through clearing the list.
    auto* second = static_cast<CDirectUIItemEdit*>(cards.FindGroup(0)->ItemAt(1));
    // With "first" removed, "second" has moved up to index 1.
    second->OpenEditor(0, 0);
    edit = second->Editor()->GetSafeHwnd();
    cards.DeleteGroup(0);
    EXPECT_FALSE(::IsWindow(edit));
    // The ids restart after DeleteGroup(0) only through the counter's own rules, so the new note
    // is found by the returned id and not by 0.
    const int id = Note("乙", {"x"});
    Paint();
    auto* third = static_cast<CDirectUIItemEdit*>(cards.FindGroup(id)->ItemAt(1));
    third->OpenEditor(0, 0);
    edit = third->Editor()->GetSafeHwnd();
    cards.RemoveAllGroups();
    backend.RunUntilIdle();
    EXPECT_FALSE(::IsWindow(edit));
    EXPECT_TRUE(holder.Take().empty());
}

// Escape reports nothing, Enter reports code 5 with 0, and moving the focus to the list reports
// code 5 with 1.
TEST_F(CardEdit, TitleEditorCommitsOnEnterAndForgetsOnFocusLoss)
{
    MakeList();
    Note("甲", {"x"});
    Paint();
    cards.BeginEditGroupTitle();
    ASSERT_NE(cards.TitleEditor(), nullptr);
    backend.PressKey(VK_ESCAPE);
    backend.RunUntilIdle();
    EXPECT_TRUE(holder.Take().empty());
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{CC, 5, 0}}));
    cards.SetFocus();
    backend.RunUntilIdle();
    EXPECT_EQ(holder.Take(), (std::vector<Received>{{CC, 5, 1}}));
}
