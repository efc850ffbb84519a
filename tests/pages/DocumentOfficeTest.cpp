// The document window's RTF judged by the office suite's word processor: a document formatted
// with the window's own commands and style menu, exported through its export command, opens
// there with its text, bold, underline, strike-out, colour, size and bullets; and a file the
// word processor writes imports through the import command with those formats.
#include "PagesTestSupport.h"

#include "tests/spreadsheet/LibreOffice.h"

#include "pages/CChildFrame6.h"
#include "pages/PageIds.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menus.h"
#include "platform/shell/FileDialogs.h"

#include <fstream>

using namespace pagestest;
using namespace pages;
using libreoffice::SpanProperties;
namespace fs = std::filesystem;

namespace {

// An unreadable file gives an empty string, so later searches fail as assertions instead of
// throwing.
std::string ReadText(const fs::path& path) { return files::ReadAll(path.string()).value_or(""); }

// Each test gets one document frame at a fixed 560 by 300, so the screenshot always has the same
// size.
class DocumentOffice : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        frame = Open<CChildFrame6>(RUNTIME_CLASS(CChildFrame6));
        ASSERT_NE(frame, nullptr);
        frame->MoveWindow(0, 0, 560, 300);
        edit = &frame->DocumentView().Edit();
    }
    void TearDown() override
    {
        // The file-dialog script and the enter hook are cleared so leftovers cannot answer dialogs
        // in the next test.
        shell::ClearFileDialogScript();
        modal::SetEnterHook(nullptr);
        PagesTest::TearDown();
    }
    // Selects the first occurrence of `utf8` (positions count characters; a line end is one).
    void Select(const std::string& utf8)
    {
        // The GBK text is read as UTF-16 and each "\r\n" becomes one mark, because the edit counts
        // a line end as one position: "ab\r\ncd" becomes "ab\rcd", where "cd" starts at 3.
        CString all;
        edit->GetWindowText(all);
        std::u16string text = codepage::ToUtf16(all.GetString(), CP_GBK);
        std::u16string marks;
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == u'\n' && i > 0 && text[i - 1] == u'\r'))
                marks.push_back(text[i]);
        const std::u16string word = codepage::ToUtf16(utf8, CP_UTF8);
        // A missing word gives npos, which becomes -1 here and fails the assertion.
        const auto at = static_cast<long>(marks.find(word));
        ASSERT_GE(at, 0) << utf8;
        // The length is in UTF-16 units, which equals characters for the text used in these tests.
        edit->SetSel(at, at + static_cast<long>(word.size()));
    }
    // Chooses item `position` of the style menu for the selection.
    void Style(int position)
    {
        // The hook runs when the popup's modal loop starts and clicks the middle of the item at
        // `position`, where separators are counted.
        modal::SetEnterHook([this, position](HWND popup) {
            const RECT r = menus::PopupItemRect(position);
            backend.Click(popup, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
        frame->DocumentView().ShowStyleMenu(POINT{20, 20});
        backend.RunUntilIdle();
        // Removed at once so later popups are not clicked automatically.
        modal::SetEnterHook(nullptr);
    }
    void AnswerFile(const fs::path& path) { AnswerFileDialog(path); }

    CChildFrame6* frame = nullptr;
    DocumentEdit* edit = nullptr;
};

} // namespace

TEST_F(DocumentOffice, AnExportedDocumentOpensWithItsTextAndFormats)
{
    edit->SetText(codepage::Utf8ToGbk("普通 粗体 下划线 删除线 红色 大字\r\n第一项\r\n第二项\r\n结尾"));
    // Selects everything so the bold toggle covers the whole text.
    edit->SetSel(0, -1);
    edit->ToggleBold();  // the text came in the new document's bold: plain again
    Select("粗体");
    Style(0);
    Select("下划线");
    Style(2);
    Select("删除线");
    Style(3);
    Select("红色");
    Command(frame, ID_DOC_RED);
    Select("大字");
    for (int i = 0; i < 3; ++i)
        Command(frame, ID_DOC_ENLARGE);  // 14 -> 16 -> 19 -> 22
    // A single "\r" here, to match the one mark Select leaves for a line end.
    Select("第一项\r第二项");
    Style(6);
    // Changes the selection before the screenshot, so the styled words are not shown selected.
    Select("第一项");
    frame->UpdateWindow();
    backend.RunUntilIdle();
    EXPECT_TRUE(headless::SaveWindowPng(frame->m_hWnd, (OutFolder("document-shot") / "DocumentStyles.png").string()));

    const fs::path folder = OutFolder("document-office");
    // The file dialog is scripted before the export command asks for a path.
    AnswerFile(folder / "ours.rtf");
    Command(frame, ID_DOC_EXPORT_RTF);
    std::string log;
    // The exported RTF is converted twice: to flat XML for the formats and to UTF-8 text for the
    // words.
    ASSERT_EQ(libreoffice::Convert((folder / "ours.rtf").string(), "fodt", folder.string(),
                                   (folder / "profile").string(), log), 0) << log;
    ASSERT_EQ(libreoffice::Convert((folder / "ours.rtf").string(), "txt:Text (encoded):UTF8", folder.string(),
                                   (folder / "profile").string(), log), 0) << log;
    const std::string text = ReadText(folder / "ours.txt");
    for (const char* word : {"普通", "粗体", "下划线", "删除线", "红色", "大字", "第一项", "第二项", "结尾"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
    const std::string xml = ReadText(folder / "ours.fodt");
    ASSERT_FALSE(xml.empty());
    // The span's properties must say bold under their asian name, which applies to the Chinese
    // word checked here.
    EXPECT_NE(SpanProperties(xml, "粗体").find("font-weight-asian=\"bold\""), std::string::npos) << SpanProperties(xml, "粗体");
    EXPECT_EQ(SpanProperties(xml, "普通").find("bold"), std::string::npos);
    EXPECT_NE(SpanProperties(xml, "下划线").find("text-underline-style=\"solid\""), std::string::npos);
    EXPECT_NE(SpanProperties(xml, "删除线").find("text-line-through-style=\"solid\""), std::string::npos);
    EXPECT_NE(SpanProperties(xml, "红色").find("fo:color=\"#ff0000\""), std::string::npos);
    EXPECT_NE(SpanProperties(xml, "大字").find("font-size-asian=\"22pt\""), std::string::npos) << SpanProperties(xml, "大字");
    // Takes the XML from the first list element up to its closing tag; both item lines must be
    // inside it and the last line outside.
    const size_t list = xml.find("<text:list ");
    ASSERT_NE(list, std::string::npos);
    const std::string items = xml.substr(list, xml.find("</text:list>", list) - list);
    EXPECT_NE(items.find("第一项"), std::string::npos);
    EXPECT_NE(items.find("第二项"), std::string::npos);
    EXPECT_EQ(items.find("结尾"), std::string::npos);
}

TEST_F(DocumentOffice, TheWordProcessorsRtfImportsWithItsFormats)
{
    // Style R is defined in the first argument; B, U, S, Z and L1 are only referenced by name in
    // the body.
    const std::string fodt = libreoffice::FlatTextDocument(
        R"(  <style:style style:name="R" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
)",
        R"(  <text:p>普通<text:span text:style-name="B">粗体</text:span><text:span text:style-name="U">下划线</text:span><text:span text:style-name="S">删除线</text:span><text:span text:style-name="R">红色</text:span><text:span text:style-name="Z">大字</text:span></text:p>
  <text:list text:style-name="L1"><text:list-item><text:p>第一项</text:p></text:list-item></text:list>
)");
    const fs::path folder = OutFolder("document-theirs");
    // Written in binary so the UTF-8 bytes reach the file unchanged.
    std::ofstream(folder / "theirs.fodt", std::ios::binary) << fodt;
    std::string log;
    ASSERT_EQ(libreoffice::Convert((folder / "theirs.fodt").string(), "rtf", folder.string(),
                                   (folder / "profile").string(), log), 0) << log;
    AnswerFile(folder / "theirs.rtf");
    Command(frame, ID_DOC_IMPORT_RTF);
    CString all;
    edit->GetWindowText(all);
    // The spans join into one paragraph, and the list item follows as a second line after "\r\n".
    EXPECT_EQ(U(all), "普通粗体下划线删除线红色大字\r\n第一项");
    struct Case {
        const char* word;
        DWORD mask;
        DWORD effects;
    };
    // The last case requires all three effects to be off on the plain word.
    const Case cases[] = {{"粗体", CFM_BOLD, CFE_BOLD},
                          {"下划线", CFM_UNDERLINE, CFE_UNDERLINE},
                          {"删除线", CFM_STRIKEOUT, CFE_STRIKEOUT},
                          {"普通", CFM_BOLD | CFM_UNDERLINE | CFM_STRIKEOUT, 0}};
    for (const Case& c : cases) {
        Select(c.word);
        CHARFORMAT f;
        edit->GetSelectionCharFormat(f);
        EXPECT_EQ(f.dwEffects & c.mask, c.effects) << c.word;
    }
    Select("红色");
    // The suite's sizes are expected as 12 for the red word and 20 for the large word.
    EXPECT_EQ(edit->GetFontSize(), 12);
    CHARFORMAT f;
    edit->GetSelectionCharFormat(f);
    EXPECT_EQ(f.crTextColor, RGB(255, 0, 0));
    Select("大字");
    EXPECT_EQ(edit->GetFontSize(), 20);
    Select("第一项");
    PARAFORMAT p;
    edit->GetParaFormat(p);
    EXPECT_EQ(p.wNumbering, PFN_BULLET);
    // Importing counts as a change of the document.
    EXPECT_EQ(frame->DocumentView().modified, 1) << "an imported document is a changed one";
}
