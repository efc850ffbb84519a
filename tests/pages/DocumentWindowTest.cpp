// The rich-text document window: a new document's start, the commands of its menu, the style
// menu, marking the tab, printing, RTF import and export, and the discard question.
#include "PagesTestSupport.h"

#include "pages/CChildFrame6.h"
#include "pages/PageIds.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menus.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/Printing.h"

#include <ctime>
#include <fstream>

using namespace pagestest;
using namespace pages;
namespace fs = std::filesystem;

namespace {

// Each test gets one document frame; the view and edit pointers are kept for the helpers.
class DocumentWindow : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        frame = Open<CChildFrame6>(RUNTIME_CLASS(CChildFrame6));
        ASSERT_NE(frame, nullptr);
        view = &frame->DocumentView();
        edit = &view->Edit();
    }
    void TearDown() override
    {
        shell::ClearFileDialogScript();
        modal::SetEnterHook(nullptr);
        PagesTest::TearDown();
    }
    std::string Text()
    {
        CString text;
        edit->GetWindowText(text);
        return U(text);
    }
    void SetText(const std::string& utf8)
    {
        edit->SetText(codepage::Utf8ToGbk(utf8));
    }
    // Changes the selection as a side effect and returns the format of that range.
    CHARFORMAT FormatOf(long from, long to)
    {
        edit->SetSel(from, to);
        CHARFORMAT f;
        edit->GetSelectionCharFormat(f);
        return f;
    }
    void AnswerFile(const fs::path& path) { AnswerFileDialog(path); }

    CChildFrame6* frame = nullptr;
    CChildView6* view = nullptr;
    DocumentEdit* edit = nullptr;
};

} // namespace

TEST_F(DocumentWindow, ANewDocumentTypesBoldAt14PointsAndIsUnmodified)
{
    EXPECT_EQ(main->beingCreated, view);
    EXPECT_EQ(view->mainFrame, static_cast<PageHost*>(main));
    EXPECT_EQ(edit->GetDlgCtrlID(), static_cast<int>(kDocumentEditId));
    // Exactly these two notifications; any other bit fails the test.
    EXPECT_EQ(edit->GetEventMask(), ENM_CHANGE | ENM_MOUSEEVENTS);
    EXPECT_FALSE(edit->GetModify());
    EXPECT_EQ(view->modified, 0);
    edit->SetFocus();
    backend.TypeText("粗体");
    backend.RunUntilIdle();
    EXPECT_EQ(Text(), "粗体");
    const CHARFORMAT f = FormatOf(0, 2);
    EXPECT_TRUE(f.dwEffects & CFE_BOLD);
    // Heights are in twips: 14 points times 20 is 280.
    EXPECT_EQ(f.yHeight, 14 * 20);
}

TEST_F(DocumentWindow, SizeStepsTruncateToWholePoints)
{
    struct Case {
        UINT command;
        std::vector<int> sizes;
    };
    // The expected sizes match multiplying by 1.2 to enlarge and by 0.8 to shrink, then dropping
    // the fraction: 14 × 1.2 = 16.8 → 16, 16 × 1.2 = 19.2 → 19, 11 × 0.8 = 8.8 → 8.
    const Case cases[] = {{ID_DOC_ENLARGE, {16, 19, 22}}, {ID_DOC_SHRINK, {11, 8}}};
    for (const Case& c : cases) {
        // Each case restarts from 14 points, so the cases do not depend on each other.
        SetText("文字");
        edit->SetSel(0, -1);
        edit->SetFontSize(14);
        for (int expected : c.sizes) {
            Command(frame, c.command);
            EXPECT_EQ(edit->GetFontSize(), expected) << c.command;
        }
    }
}

TEST_F(DocumentWindow, ColourCommandsAndDate)
{
    SetText("红字");
    edit->SetSel(0, -1);
    Command(frame, ID_DOC_RED);
    EXPECT_EQ(FormatOf(0, 2).crTextColor, RGB(255, 0, 0));
    edit->SetSel(0, -1);
    Command(frame, ID_DOC_BLACK);
    EXPECT_EQ(FormatOf(0, 2).crTextColor, RGB(0, 0, 0));

    // TZ is saved and set to UTC so the fixed clock formats to the UTC text.
    const char* oldZone = std::getenv("TZ");
    const std::string saved = oldZone ? oldZone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    backend.SetWallClock(1296723907000LL);  // 2011-02-03 09:05:07 UTC
    SetText("");
    Command(frame, ID_DOC_DATE);
    // The command inserts the date and time as "YYYY-MM-DD HH:MM:SS".
    EXPECT_EQ(Text(), "2011-02-03 09:05:07");
    // An absent TZ is unset again rather than set to an empty value.
    if (oldZone) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(DocumentWindow, DeleteClearSelectAllAndPlainPaste)
{
    SetText("abc def");
    edit->SetSel(3, 3);
    Command(frame, ID_DOC_DELETE);
    EXPECT_EQ(Text(), "abc def") << "nothing selected, nothing deleted";
    // Removes "abc " at positions 0 to 3, leaving "def".
    edit->SetSel(0, 4);
    Command(frame, ID_DOC_DELETE);
    EXPECT_EQ(Text(), "def");
    Command(frame, ID_DOC_SELECT_ALL);
    long from = 0, to = 0;
    edit->GetSel(from, to);
    EXPECT_EQ(from, 0);
    // The end of select-all is the text's length, 3.
    EXPECT_EQ(to, 3);
    Command(frame, ID_DOC_CLEAR_ALL);
    EXPECT_EQ(Text(), "");

    // Bold red text on the clipboard comes back as plain text in the format typed at the caret.
    edit->SetRTF("{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}{\\b\\cf1 BOLD}plain}");
    edit->SetSel(0, 4);
    Command(frame, ID_DOC_COPY);
    // Position 9 is the end of "BOLDplain".
    edit->SetSel(9, 9);
    Command(frame, ID_DOC_PASTE);
    EXPECT_EQ(Text(), "BOLDplainBOLD");
    // 9 to 13 is the pasted "BOLD".
    const CHARFORMAT pasted = FormatOf(9, 13);
    EXPECT_FALSE(pasted.dwEffects & CFE_BOLD);
    EXPECT_NE(pasted.crTextColor, RGB(255, 0, 0));
}

TEST_F(DocumentWindow, TheFirstChangeMarksTheTabOnce)
{
    edit->SetFocus();
    // Two typed characters, and the tab is marked once.
    backend.TypeText("一");
    backend.TypeText("二");
    backend.RunUntilIdle();
    ASSERT_EQ(main->marked.size(), 1u);
    EXPECT_EQ(main->marked[0], view);
    EXPECT_EQ(view->modified, 1);
    Command(frame, ID_DOC_SAVE);
    Command(frame, ID_DOC_SAVE_AS);
    // Save and save-as reach the main frame as 1 and 11, in call order.
    EXPECT_EQ(main->saves, (std::vector<int>{1, 11}));
}

TEST_F(DocumentWindow, TheStyleMenuShowsFiveItemsAndAppliesTheChosenOne)
{
    SetText("样式文字");
    struct Case {
        const char* name;
        int position;  // of the item in the popup (separators count); -1 dismisses
        DWORD mask;
        bool bullet;
    };
    const Case cases[] = {
        {"underline", 2, CFE_UNDERLINE, false},
        {"strike", 3, CFE_STRIKEOUT, false},
        {"link", 5, CFE_LINK, false},
        {"bullet", 6, 0, true},
        {"dismissed", -1, 0, false},
    };
    for (const Case& c : cases) {
        // Fresh text each case, so a style from the previous case cannot remain; the code page
        // makes the bytes read as GBK.
        edit->SetRTF(codepage::Utf8ToGbk("{\\rtf1\\ansi\\ansicpg936 样式文字}"));
        edit->SetSel(0, 2);
        int items = 0;
        modal::SetEnterHook([&](HWND popup) {
            // Counted inside the hook while the popup is open; the last open menu is the popup.
            items = ::GetMenuItemCount(menus::OpenMenus().back());
            if (c.position < 0) {
                // Escape closes the menu without choosing, so no effect and no bullet is expected.
                backend.PressKey(VK_ESCAPE);
                return;
            }
            const RECT r = menus::PopupItemRect(c.position);
            backend.Click(popup, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
        // A right click in the edit opens the style menu.
        backend.Click(edit->m_hWnd, POINT{5, 5}, window::input::Button::Right);
        backend.RunUntilIdle();
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(items, 7) << c.name;  // five items and two separators
        EXPECT_EQ(Text(), "样式文字") << c.name;
        const CHARFORMAT f = FormatOf(0, 2);
        // Only these three effects are compared; the bold a new document starts with does not
        // matter here.
        EXPECT_EQ(f.dwEffects & (CFE_UNDERLINE | CFE_STRIKEOUT | CFE_LINK), c.mask) << c.name;
        PARAFORMAT p;
        edit->GetParaFormat(p);
        EXPECT_EQ(p.wNumbering == PFN_BULLET, c.bullet) << c.name;
    }
}

TEST_F(DocumentWindow, PrintsEveryPageIntoTheRecorder)
{
    shell::ResetPrintRecorder();
    shell::PrintDialogAnswer answer;
    answer.caps.dpi = 100;
    // At 100 dots per inch, 400 by 200 dots is a page 4 by 2 inches.
    answer.caps.pageWidth = 400;   // 4 x 2 inches
    answer.caps.pageHeight = 200;
    shell::SetRecorderAnswer(answer);
    std::string lines;
    for (int i = 1; i <= 20; ++i)
        lines += "第" + std::to_string(i) + "行\r\n";
    SetText(lines);
    Command(frame, ID_DOC_PRINT);
    const auto& jobs = shell::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].documentName, "Quorvane");
    // Ten lines of 14-point text fill a page two inches high: twenty lines take two pages, and no
    // empty third page follows.
    EXPECT_EQ(jobs[0].pages.size(), 2u);

    // A cancelled print dialog must add no job to the recorder.
    answer.ok = false;
    shell::SetRecorderAnswer(answer);
    Command(frame, ID_DOC_PRINT);
    EXPECT_EQ(shell::RecordedPrintJobs().size(), 1u) << "a cancelled dialog prints nothing";
}

TEST_F(DocumentWindow, AShortTextPrintsOnePageWhateverItsCharactersTakeInBytes)
{
    // The text's length in bytes (two for a Chinese character, two for a line break) is more
    // than its length in characters; the last page is still the last one printed.
    shell::ResetPrintRecorder();
    shell::PrintDialogAnswer answer;
    answer.caps.dpi = 100;
    answer.caps.pageWidth = 400;
    answer.caps.pageHeight = 200;
    shell::SetRecorderAnswer(answer);
    const char* texts[] = {"Hello", "中文测试，你好。", "第一行\r\n第二行\r\nthird"};
    size_t printed = 0;
    for (const char* text : texts) {
        SetText(text);
        Command(frame, ID_DOC_PRINT);
        const auto& jobs = shell::RecordedPrintJobs();
        // Each print must add exactly one job.
        ASSERT_EQ(jobs.size(), ++printed) << text;
        EXPECT_EQ(jobs.back().pages.size(), 1u) << text;
    }
}

TEST_F(DocumentWindow, RtfExportAndImportKeepTheContent)
{
    const fs::path folder = OutFolder("document-rtf");
    // Positions count characters, with the line end as one: 粗体 is 3 to 5, 大字 17 to 19, the line
    // end 19, and 项目 20 and 21, so the caret at 21 bullets the second line.
    SetText("普通 粗体 下划线 删除线 红色 大字\r\n项目");
    edit->SetSel(3, 5);
    edit->ToggleBold();
    edit->SetSel(6, 9);
    edit->ToggleUnderline();
    edit->SetSel(10, 13);
    edit->ToggleStrikeout();
    edit->SetSel(14, 16);
    edit->SetColour(RGB(255, 0, 0));
    edit->SetSel(17, 19);
    edit->SetFontSize(24);
    edit->SetSel(21, 21);
    edit->ToggleBullet();
    // One snapshot serves both checks: the exported file and the text imported again.
    const std::string before = edit->GetRTF();

    AnswerFile(folder / "out.rtf");
    Command(frame, ID_DOC_EXPORT_RTF);
    // The file must match GetRTF byte for byte.
    ASSERT_EQ(files::ReadAll((folder / "out.rtf").string()).value_or(""), before) << "exactly the RTF text";
    EXPECT_EQ(shell::FileDialogRequests().back().defaultName, "Export.rtf");

    Command(frame, ID_DOC_CLEAR_ALL);
    AnswerFile(folder / "out.rtf");
    Command(frame, ID_DOC_IMPORT_RTF);
    EXPECT_EQ(edit->GetRTF(), before);
    EXPECT_EQ(Text(), "普通 粗体 下划线 删除线 红色 大字\r\n项目");
}

TEST_F(DocumentWindow, LooksLikeADocumentWithChineseTextInSeveralStyles)
{
    SetText("会议纪要\r\n普通的文字，粗体的文字，带下划线的文字，划掉的文字。\r\n红色的提醒\r\n"
            "第一项任务\r\n第二项任务\r\n小字的备注");
    // Positions count characters, a line break as one.
    const auto characters = [](const std::string& utf8) {
        // UTF-32 with every "\r" removed, so "\r\n" counts as one position, as in the edit.
        std::u32string text = codepage::Utf8ToUtf32(utf8);
        std::erase(text, U'\r');
        return text;
    };
    const auto select = [&](const char* utf8) {
        const std::u32string part = characters(utf8);
        // The text is read again on each call, so earlier changes are included.
        const size_t from = characters(Text()).find(part);
        ASSERT_NE(from, std::u32string::npos) << utf8;
        edit->SetSel(static_cast<long>(from), static_cast<long>(from + part.size()));
    };
    // The text takes the new document's bold start: plain first, then the styles.
    if (FormatOf(0, -1).dwEffects & CFE_BOLD)
        edit->ToggleBold();
    select("会议纪要");
    edit->ToggleBold();
    edit->SetFontSize(22);
    select("粗体的文字");
    edit->ToggleBold();
    select("带下划线的文字");
    edit->ToggleUnderline();
    select("划掉的文字");
    edit->ToggleStrikeout();
    select("红色的提醒");
    edit->SetColour(RGB(255, 0, 0));
    edit->SetFontSize(18);
    select("第一项任务\r\n第二项任务");
    edit->ToggleBullet();
    select("小字的备注");
    edit->SetFontSize(10);
    const CHARFORMAT title = FormatOf(0, 4);
    EXPECT_TRUE(title.dwEffects & CFE_BOLD);
    // 22 points is 440 twips.
    EXPECT_EQ(title.yHeight, 22 * 20);
    edit->SetSel(0, 0);
    edit->Invalidate();
    backend.RunUntilIdle();
    ::UpdateWindow(main->m_hWnd);
    EXPECT_TRUE(headless::SaveWindowPng(main->m_hWnd, (OutFolder("document-shot") / "DocumentWindow.png").string()));
}

TEST_F(DocumentWindow, AnImportThatCannotBeReadKeepsTheDocument)
{
    SetText("留下的文字");
    // A path that does not exist, so the import fails and the text is kept.
    AnswerFile(OutFolder("document-missing") / "missing.rtf");
    Command(frame, ID_DOC_IMPORT_RTF);
    EXPECT_EQ(Text(), "留下的文字");
    Command(frame, ID_DOC_IMPORT_RTF);  // cancelled: the script is empty
    EXPECT_EQ(Text(), "留下的文字");
}

TEST_F(DocumentWindow, RtfFromOtherProgramsImportsItsText)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
    };
    // An empty expected text skips the comparison: the deep-nesting case only has to get through
    // the import. Table cells end with a tab, and list numbers are kept.
    const Case cases[] = {
        {"unknown words and destinations",
         "{\\rtf1\\ansi\\ansicpg936{\\*\\generator Other 1.0;}\\newword12 {\\*\\mystery x}Hello\\par}", "Hello"},
        {"a picture is skipped", "{\\rtf1 A{\\pict\\pngblip 89504e470d0a1a0a}B}", "AB"},
        {"a table gives its cells", "{\\rtf1 \\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row}", "a\tb\t"},
        {"GBK bytes", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'d6\\'d0\\'ce\\'c4}", "中文"},
        {"deep nesting", std::string(5000, '{') + "x" + std::string(5000, '}'), ""},
        {"text after the closing brace", "{\\rtf1\\ansi hello\\par}tail", "hello"},
        {"a list's numbers", "{\\rtf1\\pard\\ls1{\\listtext 1.\\tab}one\\par{\\listtext 2.\\tab}two\\par}",
         "1.\tone\r\n2.\ttwo"},
    };
    for (const Case& c : cases) {
        const fs::path file = OutFolder("document-foreign") / "in.rtf";
        std::ofstream(file, std::ios::binary) << c.rtf;
        AnswerFile(file);
        Command(frame, ID_DOC_IMPORT_RTF);
        if (!c.text.empty()) {
            EXPECT_EQ(Text(), c.text) << c.name;
        }
    }
}

// A document holds text only: the pictures of an imported file are left out, and the import
// says so in one notice naming how many; a file without pictures imports without a word.
TEST_F(DocumentWindow, PicturesOfAnImportedFileAreSaidOnce)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
        const char* notice;  // null: none
    };
    // The body has three picture groups; the copy in \nonshppict is not counted, so the notice
    // says 2.
    const Case cases[] = {
        {"no picture", "{\\rtf1 only text}", "only text", nullptr},
        {"two pictures, one with its copy for older readers",
         "{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 00}}c}",
         "abc", "文件中的 2 张图片没有导入: 文档只容纳文字。"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so "no notice" is checked against this import only.
        boxes.asked.clear();
        const fs::path file = OutFolder("document-pictures") / "in.rtf";
        std::ofstream(file, std::ios::binary) << c.rtf;
        AnswerFile(file);
        Command(frame, ID_DOC_IMPORT_RTF);
        EXPECT_EQ(Text(), c.text) << c.name;
        if (!c.notice) {
            EXPECT_TRUE(boxes.asked.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.asked.size(), 1u) << c.name;
        EXPECT_EQ(boxes.asked[0].text, c.notice);
        EXPECT_EQ(boxes.asked[0].caption, "提示");
    }
}

// A centred and a right-aligned paragraph of an imported file are drawn so in the document window,
// whose edit scrolls sideways instead of wrapping.
TEST_F(DocumentWindow, ImportedAlignmentsAreDrawn)
{
    const fs::path file = OutFolder("document-aligned") / "aligned.rtf";
    std::ofstream(file, std::ios::binary)
        << "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0\\fs32 "
           "\\pard\\ql \\'d7\\'f3\\par \\pard\\qc \\'be\\'d3\\'d6\\'d0\\par \\pard\\qr \\'d3\\'d2\\par}";
    AnswerFile(file);
    Command(frame, ID_DOC_IMPORT_RTF);
    ASSERT_EQ(Text(), "左\r\n居中\r\n右");
    edit->SetSel(0, 0);
    edit->Invalidate();
    backend.RunUntilIdle();
    ::UpdateWindow(main->m_hWnd);
    EXPECT_TRUE(headless::SaveWindowPng(main->m_hWnd, (OutFolder("document-aligned") / "DocumentAligned.png").string()));
    RECT client{};
    edit->GetClientRect(&client);
    HDC dc = ::GetDC(edit->m_hWnd);
    // The ink of each line: its rows are found from the top, its columns are the extremes.
    std::vector<std::pair<int, int>> lines;
    bool inLine = false;
    for (int y = 0; y < client.bottom; ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < client.right; ++x)
            if (GetRValue(::GetPixel(dc, x, y)) < 128) {
                first = first < 0 ? x : first;
                last = x;
            }
        // A row without ink ends the current line, so the next inked row starts a new pair.
        if (first < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.emplace_back(first, last);
        // Widens the line's extremes with this row.
        lines.back() = {std::min(lines.back().first, first), std::max(lines.back().second, last)};
        inLine = true;
    }
    ::ReleaseDC(edit->m_hWnd, dc);
    ASSERT_EQ(lines.size(), 3u);
    // Left within 8 pixels of the edge, centre within 8 of the middle, right within 10 of the
    // right edge.
    EXPECT_LT(lines[0].first, 8);
    EXPECT_NEAR((lines[1].first + lines[1].second) / 2, client.right / 2, 8);
    EXPECT_GT(lines[2].second, client.right - 10);
}

TEST_F(DocumentWindow, ClosingAChangedDocumentAsksFirst)
{
    struct Case {
        const char* name;
        bool change;
        int answer;
        bool closed;
    };
    // The countdown result carries the timeout bit together with the button it falls back to, and
    // the document is kept.
    const Case cases[] = {
        {"unchanged closes without asking", false, 0, true},
        {"yes closes", true, store::kCustomButton1, true},
        {"no keeps it", true, store::kCustomButton2, false},
        {"the countdown keeps it", true, static_cast<int>(store::kTimeoutResultBit | store::kCustomButton2), false},
    };
    for (const Case& c : cases) {
        // A frame closed by an earlier case is set to null below, so a new one is opened here.
        if (!frame) {
            frame = Open<CChildFrame6>(RUNTIME_CLASS(CChildFrame6));
            view = &frame->DocumentView();
            edit = &view->Edit();
        }
        boxes.asked.clear();
        boxes.answers = {c.answer};
        if (c.change) {
            edit->SetFocus();
            backend.TypeText("x");
            backend.RunUntilIdle();
        }
        // The handle is kept because the frame object may be gone after the close.
        HWND hwnd = frame->m_hWnd;
        frame->SendMessage(WM_CLOSE);
        backend.RunUntilIdle();
        EXPECT_EQ(!::IsWindow(hwnd), c.closed) << c.name;
        // ASSERT first, so the [0] accesses below only run when a question was asked.
        ASSERT_EQ(boxes.asked.size(), c.change ? 1u : 0u) << c.name;
        if (c.change) {
            EXPECT_EQ(boxes.asked[0].text, "有文件尚未保存,是否丢弃!");
            EXPECT_EQ(boxes.asked[0].caption, "提示");
            EXPECT_EQ(boxes.asked[0].buttons, "是\n否");
            EXPECT_EQ(boxes.asked[0].countdown, 5);
        }
        if (c.closed) {
            frame = nullptr;
        }
    }
}
