// The in-place editor driven by real input through the headless back end: its key table, moves
// over double-byte characters, the colour-run arithmetic on typing, deleting and splitting,
// growth, the clipboard, the notices to its parent, and a screenshot with coloured runs and a
// selection.
#include "SampleMap.h"
#include "mapview/CBasicEdit.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using headless::kControl;
using headless::kShift;

struct Parent {
    static std::vector<WPARAM>& Done()
    {
        static std::vector<WPARAM> done;
        return done;
    }
    static std::vector<UINT>& Codes()
    {
        static std::vector<UINT> codes;
        return codes;
    }
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_EDITOR_DONE) {
            Done().push_back(wParam);
            return 0;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == 1234)
            Codes().push_back(HIWORD(wParam));
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    static const char* Class()
    {
        static const bool registered = [] {
            WNDCLASS wc;
            wc.lpfnWndProc = &Parent::Proc;
            wc.lpszClassName = "EditTestParent";
            return RegisterClass(&wc) != 0;
        }();
        (void)registered;
        return "EditTestParent";
    }
};

struct Fixture {
    headless::HeadlessBackend backend;
    HWND parent = nullptr;
    std::unique_ptr<CBasicEdit> edit;

    Fixture()
    {
        Parent::Done().clear();
        Parent::Codes().clear();
        parent = CreateWindowEx(0, Parent::Class(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 300, nullptr,
                                nullptr, nullptr, nullptr);
        edit = std::make_unique<CBasicEdit>(CWnd::FromHandle(parent), RECT{20, 30, 120, 60}, 1234, 4, 100,
                                            Gbk("新宋体"), 1);
        edit->UpdateFontMetrics();
        edit->WidenCharCell(1);
        edit->SetFocus();
        backend.RunUntilIdle();
    }
    ~Fixture()
    {
        edit.reset();
        DestroyWindow(parent);
    }
    void Key(UINT vk, UINT mods = 0)
    {
        backend.PressKey(vk, mods);
        backend.RunUntilIdle();
    }
    void Type(const char* utf8)
    {
        backend.TypeText(utf8);
        backend.RunUntilIdle();
    }
    std::string Text() const { return codepage::GbkToUtf8(edit->GetText().view()); }
    RECT Rect() const
    {
        RECT r{};
        GetWindowRect(edit->m_hWnd, &r);
        return r;
    }
};

TEST(BasicEdit, NewEditorAndTheCommitAndCancelKeys)
{
    Fixture f;
    EXPECT_EQ(f.edit->GetLineCount(), 1);
    EXPECT_EQ(f.edit->GetLineLength(0), 0);
    f.Key(VK_BACK);  // nothing to delete at the very start
    EXPECT_EQ(f.edit->GetText(), "");

    f.Type("ab");
    f.Key(VK_RETURN, kControl);  // a line break, not a commit
    f.Type("c");
    EXPECT_EQ(f.Text(), "ab\nc");
    EXPECT_TRUE(Parent::Done().empty());
    f.Key(VK_RETURN);
    f.Key(VK_ESCAPE);
    EXPECT_EQ(Parent::Done(), (std::vector<WPARAM>{1, 0}));
    // The plain Enter's character did not reach the text.
    EXPECT_EQ(f.Text(), "ab\nc");
    // Focus, change and focus notices reached the parent.
    EXPECT_NE(std::find(Parent::Codes().begin(), Parent::Codes().end(), kEditorGotFocus), Parent::Codes().end());
    EXPECT_NE(std::find(Parent::Codes().begin(), Parent::Codes().end(), kEditorChanged), Parent::Codes().end());
}

TEST(BasicEdit, DoubleByteMovesAndDeletes)
{
    Fixture f;
    f.Type("中a文");
    ASSERT_EQ(f.edit->GetLineLength(0), 5);
    struct Step {
        UINT key;
        UINT mods;
        int column;
    };
    // From the end: left over a double-byte character takes two bytes, over 'a' one.
    const Step steps[] = {{VK_LEFT, 0, 3}, {VK_LEFT, 0, 2}, {VK_LEFT, 0, 0}, {VK_RIGHT, 0, 2},
                          {VK_END, 0, 5},  {VK_HOME, 0, 0}, {VK_RIGHT, 0, 2}, {VK_RIGHT, 0, 3}};
    for (const Step& s : steps) {
        f.Key(s.key, s.mods);
        EXPECT_EQ(f.edit->Caret().x, s.column) << s.key;
    }
    f.Key(VK_DELETE);  // the whole "文"
    EXPECT_EQ(f.Text(), "中a");
    f.Key(VK_HOME);
    f.Key(VK_DELETE);
    EXPECT_EQ(f.Text(), "a");
    f.Type("€中");  // "€" is the single byte 0x80 in code page 936
    EXPECT_EQ(f.edit->GetLineLength(0), 4);
    f.Key(VK_BACK);
    f.Key(VK_BACK);
    EXPECT_EQ(f.Text(), "a");

    // Up and down keep the column but never land inside a double-byte character.
    f.edit->SetText(Gbk("x中文\nabcdef"));
    f.edit->SetCaretPosition(2, 1);
    f.Key(VK_UP);
    EXPECT_EQ(f.edit->Caret().x, 3);
    EXPECT_EQ(f.edit->Caret().y, 0);
}

TEST(BasicEdit, SelectionClipboardAndLineJoins)
{
    Fixture f;
    f.edit->SetText("one\ntwo\nthree");
    f.Key('A', kControl);
    f.Key('C', kControl);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data))), "one\r\ntwo\r\nthree");
    GlobalUnlock(static_cast<HGLOBAL>(data));
    CloseClipboard();

    // Paste of the CR LF text gives three lines again, with no stray CR.
    f.Key(VK_END, kControl);
    f.Key('V', kControl);
    EXPECT_EQ(f.Text(), "one\ntwo\nthreeone\ntwo\nthree");

    // Shift extends; Ctrl+X cuts the selection across a line break.
    f.edit->SetText("abc\ndef");
    f.edit->SetCaretPosition(1, 0);
    f.edit->SetSelection(1, 0, 1, 0);
    f.Key(VK_DOWN, kShift);
    f.Key('X', kControl);
    EXPECT_EQ(f.Text(), "aef");
    // Backspace at column 0 joins with the line before; Delete at the end joins the next.
    f.edit->SetText("ab\ncd");
    f.edit->SetSelection(0, 1, 0, 1);
    f.Key(VK_BACK);
    EXPECT_EQ(f.Text(), "abcd");
    f.edit->SetText("ab\ncd");
    f.edit->SetSelection(2, 0, 2, 0);
    f.Key(VK_DELETE);
    EXPECT_EQ(f.Text(), "abcd");
    // Ctrl+Left and Ctrl+Right jump words.
    f.edit->SetText("alpha  beta");
    f.edit->SetSelection(11, 0, 11, 0);
    f.Key(VK_LEFT, kControl);
    EXPECT_EQ(f.edit->Caret().x, 7);
    f.Key(VK_LEFT, kControl);
    EXPECT_EQ(f.edit->Caret().x, 0);
    f.Key(VK_RIGHT, kControl);
    EXPECT_EQ(f.edit->Caret().x, 5);
    // Tab pads to the next multiple of four.
    f.edit->SetText("ab");
    f.edit->SetSelection(2, 0, 2, 0);
    f.Type("\t");
    EXPECT_EQ(f.Text(), "ab  ");
}

TEST(BasicEdit, ColourRuns)
{
    Fixture f;
    struct Case {
        const char* name;
        const char* text;
        const char* styles;
        int caret;           // where the text goes (column, line 0)
        const char* typed;   // typed there; "\r" splits the line
        const char* expected;
    };
    const Case cases[] = {
        {"inside a run keeps its colour", "abcdef", "000002#FF0000003005#00FF00", 1, "x",
         "000003#FF0000004006#00FF00"},
        {"at column 0 the default colour comes first", "abc", "000002#FF0000", 0, "x",
         "000000#000080001003#FF0000"},
        {"right behind a run it grows", "abc", "000002#FF0000", 3, "xy", "000004#FF0000"},
        {"a split cuts the run in two", "abcdef", "000005#FF0000", 2, "\r", "000001#FF0000\n000003#FF0000"},
        {"a split moves whole runs", "abcdef", "000001#FF0000002005#00FF00", 2, "\r",
         "000001#FF0000\n000003#00FF00"},
        {"an empty entry is the default run", "abc", "", 3, "", "000002#000080"},
    };
    for (const Case& c : cases) {
        f.edit->SetText(c.text);
        f.edit->SetLineStyles(c.styles);
        f.edit->SetSelection(c.caret, 0, c.caret, 0);
        f.Type(c.typed);
        EXPECT_EQ(std::string(f.edit->GetLineStyles().GetString()), c.expected) << c.name;
    }
    // Deleting keeps the runs on the same characters.
    f.edit->SetText("abcdef");
    f.edit->SetLineStyles("000002#FF0000003005#00FF00");
    f.edit->SetSelection(2, 0, 4, 0);
    f.Key(VK_DELETE);
    EXPECT_EQ(f.Text(), "abef");
    EXPECT_EQ(std::string(f.edit->GetLineStyles().GetString()), "000001#FF0000002003#00FF00");
    // A line of 1,000 bytes still writes 13-character runs: columns stop at 999.
    f.edit->SetText(CString(std::string(1000, 'x').c_str()));
    EXPECT_EQ(std::string(f.edit->GetLineStyles().GetString()), "000999#000080");
}

TEST(BasicEdit, GrowsWithItsContent)
{
    Fixture f;
    const int cell = f.edit->CharWidth;
    f.edit->SetText("12345");
    RECT r = f.Rect();
    EXPECT_EQ(r.right - r.left, cell * 20 + 8);
    EXPECT_EQ(r.bottom - r.top, f.edit->LineHeight + 8);
    f.edit->SetText(CString(std::string(30, 'x').c_str()));
    r = f.Rect();
    EXPECT_EQ(r.right - r.left, cell * 30 + 8);
    EXPECT_EQ(r.left, 20);
    // Past the growth base width the editor grows to the left.
    f.edit->GrowBaseWidth = cell * 25;
    f.edit->SetText(CString(std::string(30, 'x').c_str()));
    r = f.Rect();
    EXPECT_EQ(r.left, 20 - (cell * 30 + 8 - cell * 25));
    f.edit->SetText("a\nb\nc");
    r = f.Rect();
    EXPECT_EQ(r.bottom - r.top, 3 * f.edit->LineHeight + 8);
}

TEST(BasicEdit, ReadOnlyChangesNothing)
{
    Fixture f;
    f.edit->SetText("keep");
    f.edit->ReadOnly = 1;
    f.Type("x");
    f.Key(VK_BACK);
    f.Key(VK_DELETE, 0);
    f.Key('V', kControl);
    EXPECT_EQ(f.Text(), "keep");
}

TEST(BasicEdit, MouseSelectsCellsAndWords)
{
    Fixture f;
    f.edit->SetText("hello world");
    const int cell = f.edit->CharWidth;
    const int y = 4 + f.edit->LineHeight / 2;
    f.backend.MouseDown(f.edit->m_hWnd, POINT{4 + cell * 2 + 1, y});
    f.backend.MouseMove(f.edit->m_hWnd, POINT{4 + cell * 7 + 1, y});
    f.backend.MouseUp(f.edit->m_hWnd, POINT{4 + cell * 7 + 1, y});
    f.backend.RunUntilIdle();
    EXPECT_EQ(f.edit->Anchor().x, 2);
    EXPECT_EQ(f.edit->Caret().x, 7);
    EXPECT_EQ(std::string(f.edit->SelectedText().GetString()), "llo w");
    SendMessage(f.edit->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(4 + cell * 8, y));
    EXPECT_EQ(std::string(f.edit->SelectedText().GetString()), "world");
}

TEST(BasicEdit, ScreenshotWithColouredRunsAndSelection)
{
    Fixture f;
    f.edit->SetText(Gbk("红色 green 蓝色\n第二行 second"));
    f.edit->SetLineStyles("000003#FF0000005009#00A000011014#0000FF\n000005#800080");
    f.edit->SetSelection(5, 0, 3, 1);
    f.backend.RunUntilIdle();
    UpdateWindow(f.parent);
    EXPECT_TRUE(headless::SaveWindowPng(f.parent, TestOut("mapview-editor-runs.png")));
    EXPECT_EQ(f.edit->ColorAt(0, 0), RGB(0xFF, 0, 0));
    EXPECT_EQ(f.edit->ColorAt(0, 12), RGB(0, 0, 0xFF));
    EXPECT_EQ(f.edit->ColorAt(0, 4), 0x800000u);
}

} // namespace
