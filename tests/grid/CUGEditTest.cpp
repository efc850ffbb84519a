// The in-cell editors in a headless grid: the keys that end an edit and where they send the
// current cell, the owner's checks of typed characters and of the finished text, the masked
// editor's mask language, and the plain editor growing over its neighbours.
#include "GridWindowSupport.h"

#include "grid/CUGEdit.h"
#include "grid/CUGMaskedEdit.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gridtest::GridWindowTest;
using gridtest::RecordingGrid;

// A grid whose owner starts editing on a typed character (as the program's grids do) and
// checks each typed character.
class EditGrid : public RecordingGrid {
public:
    // Each typed key is compared with this value in OnEditVerify. A match makes the owner refuse
    // the key.
    UINT refuse = 0;     // a character the owner refuses
    bool upper = false;  // the owner turns letters into capitals

    // The base class records the character first. A character that the grid did not handle and
    // that is not Tab, Escape or Enter then opens the editor with that character, so typing into a
    // cell starts an edit.
    void OnCharDown(UINT* key, BOOL processed) override
    {
        RecordingGrid::OnCharDown(key, processed);
        if (!processed && *key != VK_TAB && *key != VK_ESCAPE && *key != VK_RETURN)
            StartEditWithKey(static_cast<int>(*key));
    }
    // Every key is logged before the check. Returning 0 drops the key. A key changed through the
    // pointer is what the editor inserts; for example, 'b' minus 32 becomes 'B'.
    int OnEditVerify(int col, long row, CUGEditBase*, UINT* key) override
    {
        Note("EditVerify " + N(col) + "," + N(row) + " " + N(static_cast<long>(*key)));
        if (*key == refuse)
            return 0;
        if (upper && *key >= 'a' && *key <= 'z')
            *key -= 'a' - 'A';
        return 1;
    }
};

class EditTest : public GridWindowTest {
protected:
    EditGrid& MakeEdit(int width, int height, int cols, long rows)
    {
        // Keeps a typed pointer so that tests can set the owner's refusals and read its log.
        edit = &Make<EditGrid>(width, height, cols, rows);
        return *edit;
    }
    // The focus goes to the cell area first, so typed characters reach the grid's OnCharDown.
    void FocusCell(int col, long row)
    {
        ::SetFocus(Cells());
        grid->GotoCell(col, row);
        backend.RunUntilIdle();
    }
    void Key(UINT key, UINT modifiers = 0)
    {
        backend.PressKey(key, modifiers);
        backend.RunUntilIdle();
    }
    // Types one character at a time, each reaching the window that has the focus by then.
    void Type(const std::string& text)
    {
        // The first character opens the editor, which takes the focus. Sending one character at a
        // time lets the rest reach the editor.
        for (char c : text) {
            backend.TypeText(std::string(1, c));
            backend.RunUntilIdle();
        }
    }
    std::string Text(int col, long row)
    {
        const char* t = grid->QuickGetText(col, row);
        return t ? t : "";
    }
    // The editor now open (null when none).
    CUGEditBase* Editor() { return grid->IsEditing() ? grid->GetEditCell() ? Open() : nullptr : nullptr; }
    // Maps the focused window to its C++ object. The dynamic_cast yields null when the focus is
    // not on an editor.
    CUGEditBase* Open()
    {
        HWND focus = ::GetFocus();
        auto* e = dynamic_cast<CUGEditBase*>(CWnd::FromHandlePermanent(focus));
        return e;
    }
    std::string EditorText()
    {
        // A missing editor shows up as a readable marker in a failed comparison.
        CUGEditBase* e = Open();
        if (!e)
            return "<no editor>";
        CString t;
        e->GetWindowText(t);
        return static_cast<const char*>(t);
    }
    // Sets the text without opening an editor.
    void SetCellText(int col, long row, const char* text) { grid->QuickSetText(col, row, text); }

    EditGrid* edit = nullptr;
};

// ---- the mask language ---------------------------------------------------------------------------

TEST(MaskLanguage, PositionsPatternAndLiterals)
{
    struct Case {
        const char* mask;
        std::string pattern;
        std::string literals;
    };
    // The pattern and the literals have one position per mask position. Each position holds either
    // a mask character or kLiteral in the one string, and the matching literal or kLiteral in the
    // other.
    const char L = CUGMaskedEdit::kLiteral;
    // A backslash turns the next character into a literal, so "\\000" starts with a literal 0. A
    // trailing backslash escapes nothing and is dropped. Characters that are not mask characters,
    // such as "-" or "stop", are literals.
    const Case cases[] = {
        {"000-0000", std::string("000") + L + "0000", std::string(3, L) + "-" + std::string(4, L)},
        {"\\000", std::string(1, L) + "00", std::string("0") + L + L},
        {"(LL)", std::string(1, L) + "LL" + L, std::string("(") + L + L + ")"},
        {"\\\\a", std::string(1, L) + "a", std::string("\\") + L},
        {"stop\\", std::string(4, L), "stop"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string pattern, literals;
        CUGMaskedEdit::ParseMask(c.mask, pattern, literals);
        EXPECT_EQ(pattern, c.pattern) << c.mask;
        EXPECT_EQ(literals, c.literals) << c.mask;
    }
}

TEST(MaskLanguage, WhatEachMaskCharacterAccepts)
{
    struct Case {
        char mask;
        const char* accepted;
        const char* refused;
    };
    // 0 takes digits. 9 adds the space. # adds the space, + and -. L takes letters, and ? adds the
    // space. A takes letters and digits, and a adds the space. & and C take printable characters
    // but refuse control characters.
    const Case cases[] = {
        {'0', "0123456789", " a+-."}, {'9', "09 ", "a+-"},     {'#', "09 +-", "a."},
        {'L', "aZ", "0 -"},           {'?', "aZ ", "0-"},      {'A', "a0Z", " -"},
        {'a', "a0 ", "-."},           {'&', "a0 -.~", "\t"},   {'C', "a0 -.~", "\x01"},
    };
    for (const Case& c : cases) {
        for (const char* p = c.accepted; *p; ++p)
            EXPECT_TRUE(CUGMaskedEdit::Accepts(c.mask, static_cast<unsigned char>(*p))) << c.mask << " '" << *p << "'";
        for (const char* p = c.refused; *p; ++p)
            EXPECT_FALSE(CUGMaskedEdit::Accepts(c.mask, static_cast<unsigned char>(*p))) << c.mask << " '" << *p << "'";
    }
}

TEST(MaskLanguage, ApplyingAMaskPlacesLiteralsAndSkipsRefusedCharacters)
{
    struct Case {
        const char* mask;
        const char* text;
        const char* result;
    };
    // Literal positions are placed, and the same character in the text is consumed. Refused
    // characters are skipped, and the result stops when either the text or the positions run out.
    // For example, "1a2b34" in "00-00" keeps 1 and 2, places the "-", then keeps 3 and 4.
    const Case cases[] = {
        {"00-00", "1a2b34", "12-34"},
        {"000-0000", "1234567", "123-4567"},
        {"000-0000", "123-4567", "123-4567"},  // already formatted stays
        {"000-0000", "12", "12"},               // literals after the text's end are not added
        {"LL", "12", ""},                       // nothing fits
        {"00", "12345", "12"},                  // the positions end first
        {"\\000", "12", "012"},
    };
    for (const Case& c : cases) {
        std::string pattern, literals;
        CUGMaskedEdit::ParseMask(c.mask, pattern, literals);
        // The mask is parsed the same way the editor would parse it, so ApplyMask gets matching
        // pattern and literal strings.
        EXPECT_EQ(CUGMaskedEdit::ApplyMask(pattern, literals, c.text), c.result) << c.mask << " " << c.text;
    }
}

// ---- the plain editor -------------------------------------------------------------------------------

TEST_F(EditTest, TypingEditsTheCellAndEnterStoresAndContinuesBelow)
{
    MakeEdit(500, 300, 5, 10);
    SetCellText(1, 1, "old");
    FocusCell(1, 1);
    // The first typed character opened the editor through OnCharDown. The following ones went into
    // the editor.
    Type("new");
    ASSERT_EQ(grid->IsEditing(), 1);
    CUGEditBase* editor = Open();
    ASSERT_NE(editor, nullptr);
    // Plain cells share the grid's one plain editor.
    EXPECT_EQ(editor, static_cast<CUGEditBase*>(grid->GetSheetInfo()->m_editCtrl));
    EXPECT_EQ(editor->GetDlgCtrlID(), 123);
    // The editor is a child of the cell area, so its position is measured from that window.
    EXPECT_EQ(::GetParent(editor->m_hWnd), Cells());
    EXPECT_EQ(EditorText(), "new");
    // The editor sits over the cell, less one pixel right and below.
    RECT r{};
    editor->GetWindowRect(&r);
    RECT area{};
    ::GetWindowRect(Cells(), &area);
    // Column 1 and row 1 start at 75 and 20 in the cell area.
    EXPECT_EQ(r.left - area.left, 75);
    EXPECT_EQ(r.top - area.top, 20);
    EXPECT_EQ(r.bottom - r.top, 19);

    Key(VK_RETURN);
    EXPECT_EQ(Text(1, 1), "new");
    // The edit went on in the next row.
    EXPECT_EQ(grid->IsEditing(), 1);
    // Enter stored the text and opened the editor again on row 2.
    EXPECT_EQ(grid->GetCurrentRow(), 2);
    EXPECT_EQ(grid->GetEditRow(), 2);
    Key(VK_ESCAPE);
    EXPECT_EQ(grid->IsEditing(), 0);
    EXPECT_FALSE(::IsWindowVisible(editor->m_hWnd));
    EXPECT_EQ(::GetFocus(), Cells());
    // The last field is 0 for the Enter that stored the text and 1 for the Escape, as the Escape
    // test also shows. Row 2's text is empty, hence the two spaces.
    EXPECT_EQ(grid->Only({"EditFinish"}),
              (std::vector<std::string>{"EditFinish 1,1 new 0", "EditFinish 1,2  1"}));
}

TEST_F(EditTest, TheKeysThatEndAnEditAndWhereTheyGo)
{
    struct Case {
        const char* name;
        UINT key;
        UINT modifiers;
        // Left and Right end the edit only at the text's edge. Right with the whole text selected
        // ends it, while Left with the whole text selected collapses the selection instead.
        int caret;  // -1 selects the whole text
        bool ends;
        int nextCol;
        long nextRow;
    };
    const Case cases[] = {
        {"Tab", VK_TAB, 0, 3, true, 3, 2},
        {"Shift+Tab", VK_TAB, headless::kShift, 3, true, 1, 2},
        {"Enter", VK_RETURN, 0, 3, true, 2, 3},
        {"Up", VK_UP, 0, 1, true, 2, 1},
        {"Down", VK_DOWN, 0, 1, true, 2, 3},
        {"Right at the end", VK_RIGHT, 0, 3, true, 3, 2},
        {"Right with all selected", VK_RIGHT, 0, -1, true, 3, 2},
        {"Right inside the text", VK_RIGHT, 0, 2, false, 0, 0},
        {"Left at the start", VK_LEFT, 0, 0, true, 1, 2},
        {"Left with all selected", VK_LEFT, 0, -1, false, 0, 0},
        {"Left inside the text", VK_LEFT, 0, 2, false, 0, 0},
    };
    MakeEdit(500, 300, 6, 10);
    for (const Case& c : cases) {
        // Each case starts from the same cell, the same text and an empty log, and the cell is
        // cancelled at the end.
        SetCellText(2, 2, "abc");
        FocusCell(2, 2);
        edit->log.clear();
        ASSERT_EQ(grid->StartEdit(), 0) << c.name;
        backend.RunUntilIdle();
        CUGEditBase* editor = Open();
        ASSERT_NE(editor, nullptr) << c.name;
        if (c.caret < 0)
            editor->SetSel(0, -1);
        else
            editor->SetSel(c.caret, c.caret);
        Key(c.key, c.modifiers);
        // An ending key sends exactly one continue notification, from 2,2 to the target. Tab and
        // Enter go right and down, Shift+Tab and Left go left, and Up and Down change the row.
        const std::vector<std::string> continued = edit->Only({"EditContinue"});
        if (c.ends) {
            ASSERT_EQ(continued.size(), 1u) << c.name;
            EXPECT_EQ(continued[0], "EditContinue 2,2->" + std::to_string(c.nextCol) + "," + std::to_string(c.nextRow))
                << c.name;
            EXPECT_EQ(grid->GetCurrentCol(), c.nextCol) << c.name;
            EXPECT_EQ(grid->GetCurrentRow(), c.nextRow) << c.name;
        } else {
            EXPECT_TRUE(continued.empty()) << c.name;
            EXPECT_EQ(grid->GetEditCol(), 2) << c.name;
            EXPECT_EQ(grid->GetEditRow(), 2) << c.name;
            int start = 0, end = 0;
            editor->GetSel(start, end);
            // A key that does not end the edit acts inside the editor. Afterwards start equals
            // end, so a whole-text selection has collapsed to a caret.
            EXPECT_EQ(start, end) << c.name << ": the caret moved or the selection collapsed";
        }
        // Even when the edit ends, editing goes on at the next cell, and the unchanged text is
        // stored back as "abc".
        EXPECT_EQ(grid->IsEditing(), 1) << c.name;
        EXPECT_EQ(Text(2, 2), "abc") << c.name;
        grid->EditCancel();
        backend.RunUntilIdle();
    }
}

TEST_F(EditTest, EscapeKeepsTheValueAndTheCurrentCell)
{
    MakeEdit(500, 300, 5, 10);
    SetCellText(1, 1, "keep");
    FocusCell(1, 1);
    Type("changed");
    ASSERT_EQ(EditorText(), "changed");
    Key(VK_ESCAPE);
    EXPECT_EQ(grid->IsEditing(), 0);
    EXPECT_EQ(Text(1, 1), "keep");
    EXPECT_EQ(grid->GetCurrentCol(), 1);
    EXPECT_EQ(grid->GetCurrentRow(), 1);
    // The trailing 1 marks the finish as cancelled, and the cell keeps "keep".
    EXPECT_EQ(grid->Only({"EditFinish"}), (std::vector<std::string>{"EditFinish 1,1 changed 1"}));
}

TEST_F(EditTest, ARefusedFinishKeepsTheEditorOpenOnItsCell)
{
    MakeEdit(500, 300, 5, 10);
    SetCellText(1, 1, "before");
    FocusCell(1, 1);
    // The owner now refuses every finish, so Tab and clicks cannot leave the cell.
    edit->allowEditFinish = 0;
    Type("bad");
    Key(VK_TAB);
    EXPECT_EQ(grid->IsEditing(), 1);
    EXPECT_EQ(grid->GetCurrentCol(), 1);
    EXPECT_EQ(grid->GetCurrentRow(), 1);
    EXPECT_EQ(Text(1, 1), "before");
    CUGEditBase* editor = Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(::IsWindowVisible(editor->m_hWnd));
    EXPECT_EQ(EditorText(), "bad");
    // A click elsewhere is refused the same way.
    backend.Click(Cells(), POINT{75 * 3 + 5, 20 * 4 + 5});
    backend.RunUntilIdle();
    EXPECT_EQ(grid->IsEditing(), 1);
    EXPECT_EQ(grid->GetCurrentCol(), 1);
    // The same editor object is still open on the same cell after the click.
    EXPECT_EQ(Open(), editor);

    edit->allowEditFinish = 1;
    Key(VK_TAB);
    // Once finishing is allowed, Tab stores "bad" and moves to column 2.
    EXPECT_EQ(Text(1, 1), "bad");
    EXPECT_EQ(grid->GetCurrentCol(), 2);
}

TEST_F(EditTest, TheGridGoesAwayWhileEditing)
{
    MakeEdit(500, 300, 5, 10);
    FocusCell(1, 1);
    Type("abc");
    ASSERT_EQ(grid->IsEditing(), 1);
    // Destroying the grid with an editor open must leave the top window alive.
    grid.reset();
    backend.RunUntilIdle();
    EXPECT_TRUE(::IsWindow(m_top));
}

TEST_F(EditTest, ShiftTabFromTheFirstColumnWrapsToTheLast)
{
    MakeEdit(500, 300, 5, 10);
    FocusCell(0, 3);
    Type("x");
    Key(VK_TAB, headless::kShift);
    // With 5 columns, Shift+Tab from column 0 wraps to column 4 on the same row, and the typed
    // text is still stored.
    EXPECT_EQ(grid->Only({"EditContinue"}), (std::vector<std::string>{"EditContinue 0,3->4,3"}));
    EXPECT_EQ(grid->GetCurrentCol(), 4);
    EXPECT_EQ(Text(0, 3), "x");
}

TEST_F(EditTest, CtrlEnterInAWordBreakingCellTypesALineBreak)
{
    MakeEdit(500, 300, 5, 10);
    CUGCell cell;
    grid->GetCell(1, 1, &cell);
    // Only a multi-line cell treats Ctrl+Enter as text.
    cell.SetCellTypeEx(UGCT_NORMALMULTILINE);
    grid->SetCell(1, 1, &cell);
    FocusCell(1, 1);
    Type("ab");
    Key(VK_RETURN, headless::kControl);
    Type("c");
    EXPECT_EQ(grid->IsEditing(), 1);
    EXPECT_EQ(grid->GetEditRow(), 1);
    // The line break is stored as CR LF, and the editor stays on row 1.
    EXPECT_EQ(EditorText(), "ab\r\nc");
    // Elsewhere Ctrl+Enter ends the edit like Enter.
    grid->GetCell(2, 1, &cell);
    grid->EditCancel();
    FocusCell(2, 1);
    Type("d");
    Key(VK_RETURN, headless::kControl);
    // Column 2 is a plain cell, so Ctrl+Enter stores "d".
    EXPECT_EQ(Text(2, 1), "d");
}

TEST_F(EditTest, TheOwnerChecksEachCharacterAndTheDeleteKey)
{
    MakeEdit(500, 300, 5, 10);
    FocusCell(1, 1);
    edit->upper = true;
    edit->refuse = 'x';
    Type("axb");
    // The owner turned a and b into capitals and refused x, leaving "AB".
    EXPECT_EQ(EditorText(), "AB");
    // Delete is checked as character 127; refused, the text stays.
    CUGEditBase* editor = Open();
    ASSERT_NE(editor, nullptr);
    // With the caret at the start, Delete removes the character after it.
    editor->SetSel(0, 0);
    // Delete reaches the owner as 127, so refusing 127 blocks it.
    edit->refuse = 127;
    Key(VK_DELETE);
    EXPECT_EQ(EditorText(), "AB");
    edit->refuse = 0;
    Key(VK_DELETE);
    EXPECT_EQ(EditorText(), "B");
}

TEST_F(EditTest, ReadOnlyAndNonTextCellsAreNotEdited)
{
    MakeEdit(500, 300, 5, 10);
    CUGCell cell;
    grid->GetCell(1, 1, &cell);
    cell.SetReadOnly(1);
    grid->SetCell(1, 1, &cell);
    // Column 2 gets cell type 2, which the code marks as a check box. StartEdit returns 1 there
    // and opens nothing.
    grid->QuickSetCellType(2, 1, 2);  // a check box
    FocusCell(1, 1);
    Type("a");
    EXPECT_EQ(grid->IsEditing(), 0);
    FocusCell(2, 1);
    EXPECT_EQ(grid->StartEdit(), 1);
    EXPECT_EQ(grid->IsEditing(), 0);
}

TEST_F(EditTest, ChineseCharactersAreCheckedAndMaskedToo)
{
    MakeEdit(500, 300, 5, 10);
    FocusCell(1, 1);
    Type("a");
    backend.TypeText("中文");
    backend.RunUntilIdle();
    // The editor holds code-page text, so the expected value is the GBK form of the characters.
    const std::string chinese = codepage::Utf8ToGbk("中文");
    EXPECT_EQ(EditorText(), "a" + chinese);
    // Each double-byte character reached the owner's check as its two bytes.
    EXPECT_EQ(edit->Only({"EditVerify"}).size(), 1u + 4u);
    // The owner refusing the lead byte drops the whole character.
    edit->refuse = static_cast<unsigned char>(chinese[0]);
    backend.TypeText("中");
    backend.RunUntilIdle();
    EXPECT_EQ(EditorText(), "a" + chinese);
    edit->refuse = 0;
    Key(VK_ESCAPE);

    // A digit mask refuses them; a letter mask takes one in two positions.
    CUGCell cell;
    grid->GetCell(2, 2, &cell);
    cell.SetMask("000");
    grid->SetCell(2, 2, &cell);
    grid->GetCell(3, 2, &cell);
    cell.SetMask("LLL");
    grid->SetCell(3, 2, &cell);
    FocusCell(2, 2);
    Type("1");
    backend.TypeText("中");
    backend.RunUntilIdle();
    // Neither byte of the character is a digit, so the "000" mask drops it.
    EXPECT_EQ(EditorText(), "1");
    Key(VK_ESCAPE);
    FocusCell(3, 2);
    Type("a");
    backend.TypeText("中文");
    backend.RunUntilIdle();
    // After "a", the character fills the last two positions of "LLL", which leaves no room for the
    // second one.
    EXPECT_EQ(EditorText(), "a" + codepage::Utf8ToGbk("中"));
}

// ---- the masked editor --------------------------------------------------------------------------------

TEST_F(EditTest, MaskedEditorTyping)
{
    struct Case {
        const char* mask;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {"000-0000", "1234567", "123-4567"},
        {"000-0000", "12a3b4567", "123-4567"},  // letters refused at every position
        {"\\000", "12", "012"},
        {"0--0", "12", "1-2"},                    // one literal per keystroke; the second takes the 2
        {"00000000000", "123456789012", "12345678901"},
        {"LL 00", "ab12", "ab 12"},
        {"LL", "12", ""},                          // nothing typed can match
        {"---", "xyz", "-x-"},                     // literals only: the third keystroke has no place
    };
    // Each case uses its own row in column 1, so the masks do not interfere. Eight cases fit in 12
    // rows.
    MakeEdit(500, 300, 5, 12);
    long row = 0;
    for (const Case& c : cases) {
        CUGCell cell;
        grid->GetCell(1, row, &cell);
        cell.SetMask(c.mask);
        grid->SetCell(1, row, &cell);
        FocusCell(1, row);
        Type(c.typed);
        ASSERT_EQ(grid->IsEditing(), 1) << c.mask;
        // Any cell with a mask gets the grid's one masked editor instead of the plain one.
        EXPECT_EQ(Open(), static_cast<CUGEditBase*>(grid->GetSheetInfo()->m_maskedEditCtrl)) << c.mask;
        EXPECT_EQ(EditorText(), c.result) << c.mask << " typed " << c.typed;
        Key(VK_ESCAPE);
        ++row;
    }
}

TEST_F(EditTest, MaskedEditorReformatsTheTextItOpensWithAndDropsItsLimitAfter)
{
    MakeEdit(500, 300, 5, 10);
    CUGCell cell;
    grid->GetCell(1, 1, &cell);
    cell.SetMask("00-00");
    cell.SetText("1a2b34");
    grid->SetCell(1, 1, &cell);
    FocusCell(1, 1);
    ASSERT_EQ(grid->StartEdit(), 0);
    backend.RunUntilIdle();
    auto* masked = dynamic_cast<CUGMaskedEdit*>(Open());
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(masked->IsMaskActive(), 1);
    // Opening applied the mask to the stored text, so "1a2b34" shows as "12-34".
    EXPECT_EQ(EditorText(), "12-34");
    // While the mask is active, the limit equals the mask's 5 positions.
    EXPECT_EQ(masked->GetLimitText(), 5u);
    EXPECT_TRUE(masked->GetStyle() & ES_AUTOHSCROLL);
    EXPECT_EQ(masked->GetDlgCtrlID(), 124);
    Key(VK_RETURN);
    EXPECT_EQ(Text(1, 1), "12-34");
    // After the edit ends, the limit is no longer the mask's length.
    EXPECT_NE(masked->GetLimitText(), 5u);
    // A cell without a mask takes the plain editor.
    grid->EditCancel();
    FocusCell(3, 3);
    Type("q");
    EXPECT_EQ(Open(), static_cast<CUGEditBase*>(grid->GetSheetInfo()->m_editCtrl));
}

// ---- growing and joined cells ------------------------------------------------------------------------------

TEST_F(EditTest, TheEditorGrowsOverTheNextCellWhileTyping)
{
    MakeEdit(500, 300, 5, 10);
    // Left-aligned text may spill into the next cell, so its editor may grow.
    grid->QuickSetAlignment(1, 1, UG_ALIGNLEFT);
    FocusCell(1, 1);
    Type("a");
    auto* plain = dynamic_cast<CUGEdit*>(Open());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->IsAutoSizeActive(), 1);
    RECT r{};
    plain->GetWindowRect(&r);
    // The editor starts at the cell's width of 75, less 1.
    EXPECT_EQ(r.right - r.left, 74);
    Type("lengthy text");
    plain->GetWindowRect(&r);
    RECT area{};
    ::GetWindowRect(Cells(), &area);
    // Now up to the right edge of column 2, less one.
    EXPECT_EQ(r.right - area.left, 3 * 75 - 1);
    EXPECT_EQ(r.bottom - r.top, 19);
    Shot("editor-grown-over-two-cells.png");
    Key(VK_ESCAPE);

    // Cells that can't spill over (centred text) don't grow their editor; nor when growing is
    // off.
    grid->QuickSetAlignment(3, 3, UG_ALIGNCENTER);
    FocusCell(3, 3);
    Type("a very long text indeed");
    EXPECT_EQ(plain->IsAutoSizeActive(), 0);
    plain->GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 74);
    Key(VK_ESCAPE);
    // With growing switched off, even the left-aligned cell in column 1 keeps its editor 74 wide.
    EXPECT_EQ(plain->SetAutoSize(0), 1);
    FocusCell(1, 1);
    Type("another long text");
    plain->GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 74);
}

TEST_F(EditTest, AnEditorOverAJoinedBlockOfTwoCells)
{
    MakeEdit(420, 260, 5, 10);
    SetCellText(1, 2, "joined");
    // Columns 1 and 2 of row 2 are joined into one block. JoinCells returns 0 when it succeeds.
    ASSERT_EQ(grid->JoinCells(1, 2, 2, 2), 0);
    grid->RedrawAll();
    FocusCell(1, 2);
    ASSERT_EQ(grid->StartEdit(), 0);
    backend.RunUntilIdle();
    CUGEditBase* editor = Open();
    ASSERT_NE(editor, nullptr);
    RECT r{};
    editor->GetWindowRect(&r);
    RECT area{};
    ::GetWindowRect(Cells(), &area);
    EXPECT_EQ(r.left - area.left, 75);
    // The editor covers the whole block, from 75 to 224, on row 2 at y 40.
    EXPECT_EQ(r.right - area.left, 3 * 75 - 1);
    EXPECT_EQ(r.top - area.top, 40);
    EXPECT_EQ(EditorText(), "joined");
    Type("X");
    // Starting the edit by typing replaces the old text with the typed character.
    EXPECT_EQ(EditorText(), "X");
    Type(" over two");
    Shot("editor-over-joined-cells.png");
    Key(VK_RETURN);
    // The text is stored in the block's first cell.
    EXPECT_EQ(Text(1, 2), "X over two");
    // Enter continues below the block.
    EXPECT_EQ(grid->GetCurrentRow(), 3);
}

} // namespace
