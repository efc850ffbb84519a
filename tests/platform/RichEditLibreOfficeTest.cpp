// The rich edit's RTF judged by the office suite's word processor: what the control writes
// opens there with its text and formats, and what the word processor writes opens in the
// control with its formats.
#include "MfcTestSupport.h"
#include "RichEditStreams.h"

#include "tests/spreadsheet/LibreOffice.h"

#include "platform/base/CodePage.h"
#include "platform/controls/RichEdit.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace mfctest;
using namespace editstreams;
using libreoffice::SpanProperties;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    // Opens in binary so "\r\n" and multi-byte text come back byte for byte; a file that cannot be
    // opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // Binary mode keeps the RTF's "\r\n" from being translated again when written on Windows.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The word processor's conversion of the file `source` with `filter`, read from the file it
// writes beside it with `extension`; empty, and the test failed, when the conversion fails.
std::string Converted(const fs::path& source, const std::string& filter, const std::string& extension)
{
    const fs::path folder = source.parent_path();
    std::string log;
    // The converted file and the word processor's own profile both go into the source's folder, so
    // each test's folder holds everything a run produces; a non-zero return is taken as failure
    // and the log is printed.
    if (libreoffice::Convert(source.string(), filter, folder.string(), (folder / "profile").string(), log) != 0) {
        ADD_FAILURE() << "the word processor did not convert " << source << ":\n" << log;
        return {};
    }
    // The output is named after the source, for example folder/ours.rtf with ".fodt" gives
    // folder/ours.fodt.
    return ReadFile(fs::path(source).replace_extension(extension));
}

// The text the word processor shows of the document `source`, without a byte order mark.
std::string TextShown(const fs::path& source)
{
    std::string shown = Converted(source, "txt:Text (encoded):UTF8", ".txt");
    // A prefix test: rfind starting at position 0 can only match at the start, where the
    // three-byte UTF-8 byte order mark may sit.
    if (shown.rfind("\xEF\xBB\xBF", 0) == 0)
        shown.erase(0, 3);
    return shown;
}

fs::path Folder(const std::string& name)
{
    // The folder is emptied and recreated, so a file left by an earlier run cannot be read as this
    // run's conversion.
    fs::path folder = fs::path(OutPath("")) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Fixture that hosts one rich edit per test as a child of Parent(); TearDown destroys that parent,
// which also destroys the child edit.
class RichEditLibreOffice : public MfcTest {
protected:
    HWND MakeEdit()
    {
        m_parent = Parent();
        // ES_MULTILINE is needed for the control to keep several paragraphs.
        HWND edit = CreateWindowEx(0, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200,
                                   m_parent, nullptr, nullptr, nullptr);
        return edit;
    }
    void TearDown() override
    {
        if (m_parent)
            DestroyWindow(m_parent);
        MfcTest::TearDown();
    }
    HWND m_parent = nullptr;
};

// Selects the first occurrence of `utf8Word` in the control and applies the given character
// format; `colour` and `height` matter only when `mask` names them.
void Format(HWND edit, const std::string& utf8Word, DWORD mask, DWORD effects, COLORREF colour = 0, LONG height = 0)
{
    // The control's plain text comes out in GBK, so it is turned into UTF-16 to count characters
    // as the control does.
    const std::u16string all = codepage::ToUtf16(StreamOut(edit, SF_TEXT), CP_GBK);
    const std::u16string word = codepage::ToUtf16(utf8Word, CP_UTF8);
    // Positions count characters, and "\r\n" is one paragraph mark.
    std::u16string marks;
    // Drops the "\n" of each "\r\n" pair, for example "a\r\nb" becomes "a\rb" and "b" is found at
    // 2, the position the control uses.
    for (size_t i = 0; i < all.size(); ++i)
        if (!(all[i] == u'\n' && i > 0 && all[i - 1] == u'\r'))
            marks.push_back(all[i]);
    // A missing word gives npos, which the cast to LONG turns negative, so the assertion below
    // fails and stops the helper.
    const auto at = static_cast<LONG>(marks.find(word));
    ASSERT_GE(at, 0) << utf8Word;
    // The selection runs from the word's start up to, not including, its end.
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(at), at + static_cast<LONG>(word.size()));
    CHARFORMAT2 f;
    // Only the attributes named in `mask` change; for CFM_COLOR with effects 0 the automatic
    // colour is cleared so crTextColor takes hold.
    f.dwMask = mask;
    f.dwEffects = effects;
    f.crTextColor = colour;
    // yHeight is in twips: 480 twips is 24 points, the size checked against the word processor's
    // output.
    f.yHeight = height;
    SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
}

} // namespace

TEST_F(RichEditLibreOffice, OurRtfOpensWithItsTextAndFormats)
{
    HWND edit = MakeEdit();
    SendMessage(edit, WM_SETTEXT, 0,
                reinterpret_cast<LPARAM>(static_cast<LPCSTR>(Gbk("普通 粗体 斜体 下划线 删除线 红色 大字\r\n第一项\r\n第二项\r\n结尾"))));
    Format(edit, "粗体", CFM_BOLD, CFE_BOLD);
    Format(edit, "斜体", CFM_ITALIC, CFE_ITALIC);
    Format(edit, "下划线", CFM_UNDERLINE, CFE_UNDERLINE);
    Format(edit, "删除线", CFM_STRIKEOUT, CFE_STRIKEOUT);
    Format(edit, "红色", CFM_COLOR, 0, RGB(255, 0, 0));
    Format(edit, "大字", CFM_SIZE, 0, 0, 480);
    // In characters: "普通 粗体 斜体 下划线 删除线 红色 大字" is 22, the paragraph mark makes 23, so 第一项 starts at
    // 23 and 29 falls inside 第二项; a paragraph format applies to every paragraph the selection
    // touches, so both items get it and 结尾 does not.
    SendMessage(edit, EM_SETSEL, 23, 29);  // the two items
    PARAFORMAT2 bullet;
    bullet.dwMask = PFM_NUMBERING | PFM_OFFSET;
    bullet.wNumbering = PFN_BULLET;
    // dxOffset is 360 twips, a quarter inch.
    bullet.dxOffset = 360;
    SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&bullet));
    const fs::path folder = Folder("richedit-ours");
    WriteFile(folder / "ours.rtf", StreamOut(edit, SF_RTF));
    // The same RTF is converted twice: to flat ODF for its formats and to text for its words.
    const std::string xml = Converted(folder / "ours.rtf", "fodt", ".fodt");
    const std::string text = TextShown(folder / "ours.rtf");
    for (const char* word : {"普通", "粗体", "斜体", "下划线", "删除线", "红色", "大字", "第一项", "第二项", "结尾"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
    ASSERT_FALSE(xml.empty());
    // The Asian variants of the properties are checked because the formatted words are Chinese.
    EXPECT_NE(SpanProperties(xml, "粗体").find("font-weight-asian=\"bold\""), std::string::npos) << SpanProperties(xml, "粗体");
    EXPECT_NE(SpanProperties(xml, "斜体").find("font-style-asian=\"italic\""), std::string::npos);
    EXPECT_NE(SpanProperties(xml, "下划线").find("text-underline-style=\"solid\""), std::string::npos);
    EXPECT_NE(SpanProperties(xml, "删除线").find("text-line-through-style=\"solid\""), std::string::npos);
    EXPECT_NE(SpanProperties(xml, "红色").find("fo:color=\"#ff0000\""), std::string::npos);
    EXPECT_NE(SpanProperties(xml, "大字").find("font-size-asian=\"24pt\""), std::string::npos) << SpanProperties(xml, "大字");
    // The two items are list paragraphs; the last one is not.
    const size_t list = xml.find("<text:list ");
    ASSERT_NE(list, std::string::npos);
    const size_t listEnd = xml.find("</text:list>", list);
    EXPECT_NE(xml.substr(list, listEnd - list).find("第一项"), std::string::npos);
    EXPECT_NE(xml.substr(list, listEnd - list).find("第二项"), std::string::npos);
    EXPECT_EQ(xml.substr(list, listEnd - list).find("结尾"), std::string::npos);
}

TEST_F(RichEditLibreOffice, TheWordProcessorsRtfOpensWithItsFormats)
{
    const std::string fodt = libreoffice::FlatTextDocument(
        R"(  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic" style:font-style-asian="italic"/></style:style>
  <style:style style:name="R" style:family="text"><style:text-properties fo:color="#0000ff"/></style:style>
)",
        R"(  <text:p>普通<text:span text:style-name="B">粗体</text:span><text:span text:style-name="I">斜体</text:span><text:span text:style-name="U">下划线</text:span><text:span text:style-name="S">删除线</text:span><text:span text:style-name="R">蓝色</text:span><text:span text:style-name="Z">大字</text:span></text:p>
  <text:list text:style-name="L1"><text:list-item><text:p>第一项</text:p></text:list-item><text:list-item><text:p>第二项</text:p></text:list-item></text:list>
  <text:p>结尾</text:p>
)");
    const fs::path folder = Folder("richedit-theirs");
    WriteFile(folder / "theirs.fodt", fodt);
    const std::string rtf = Converted(folder / "theirs.fodt", "rtf", ".rtf");
    ASSERT_FALSE(rtf.empty());
    HWND edit = MakeEdit();
    StreamIn(edit, rtf, SF_RTF);
    // The spans sit without spaces, so positions are: 普通 0–2, 粗体 2–4, 斜体 4–6, 下划线 6–9, 删除线 9–12,
    // 蓝色 12–14, 大字 14–16, paragraph mark 16, 第一项 17–20, mark 20, 第二项 21–24, mark 24, 结尾 25–27.
    EXPECT_EQ(codepage::GbkToUtf8(StreamOut(edit, SF_TEXT)), "普通粗体斜体下划线删除线蓝色大字\r\n第一项\r\n第二项\r\n结尾");
    struct Case {
        LONG from;
        LONG to;
        DWORD mask;
        DWORD effects;
    };
    const Case cases[] = {
        {2, 4, CFM_BOLD, CFE_BOLD},           {4, 6, CFM_ITALIC, CFE_ITALIC},
        {6, 9, CFM_UNDERLINE, CFE_UNDERLINE}, {9, 12, CFM_STRIKEOUT, CFE_STRIKEOUT},
    };
    for (const Case& c : cases) {
        SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(c.from), c.to);
        CHARFORMAT2 f;
        SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        // With SCF_SELECTION a mask bit is set only when the whole selection agrees on that
        // attribute.
        EXPECT_TRUE(f.dwMask & c.mask) << c.from;
        EXPECT_EQ(f.dwEffects & c.mask, c.effects) << c.from;
        // 普通, at 0–2, must carry none of the effects.
        SendMessage(edit, EM_SETSEL, 0, 2);
        SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        EXPECT_EQ(f.dwEffects & c.mask, 0u) << "plain text stays plain";
    }
    CHARFORMAT2 f;
    SendMessage(edit, EM_SETSEL, 12, 14);
    SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    EXPECT_EQ(f.crTextColor, RGB(0, 0, 255));
    EXPECT_FALSE(f.dwEffects & CFE_AUTOCOLOR);
    SendMessage(edit, EM_SETSEL, 14, 16);
    SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    // 400 twips is 20 points.
    EXPECT_EQ(f.yHeight, 400);
    PARAFORMAT2 p;
    // 18 lies inside 第一项 and 22 inside 第二项; 26 below lies inside 结尾.
    for (LONG at : {18L, 22L}) {
        SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(at), at);
        SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
        EXPECT_EQ(p.wNumbering, PFN_BULLET) << at;
    }
    SendMessage(edit, EM_SETSEL, 26, 26);
    SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    EXPECT_EQ(p.wNumbering, 0);
}

// Documents nested deeper than the reader keeps states for: the rich edit shows the text the
// word processor shows, the text of a destination a deep group starts left out.
TEST_F(RichEditLibreOffice, DeeplyNestedGroupsShowWhatTheWordProcessorShows)
{
    struct Case {
        const char* name;
        int depth;
        const char* inner;
    };
    const Case cases[] = {
        {"at-limit", 999, "A{\\*\\foo HIDDEN}B"},
        {"past-limit", 3000, "A{\\*\\foo HIDDEN}B{C}D"},
        {"html-tags", 3000, "A{\\*\\htmltag84 <SPAN lang=x>}B{\\*\\htmltag92 </SPAN>}C"},
    };
    const fs::path folder = Folder("richedit-deep");
    HWND edit = MakeEdit();
    for (const Case& c : cases) {
        // The RTF's own group plus depth - 1 further braces nests the inner text at `depth`
        // groups, for example 999 gives 998 extra braces on each side; the \* group inside adds
        // one more level.
        const std::string rtf = "{\\rtf1\\ansi " + std::string(static_cast<size_t>(c.depth - 1), '{') + c.inner +
                                std::string(static_cast<size_t>(c.depth - 1), '}') + "}";
        const fs::path path = folder / (std::string(c.name) + ".rtf");
        WriteFile(path, rtf);
        // The expected text is whatever the word processor shows, not a fixed string, so the test
        // follows its handling of groups past the limit.
        std::string shown = TextShown(path);
        // The text export ends with line ends the control's text does not have, so they are
        // removed before comparing.
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
            shown.pop_back();
        StreamIn(edit, rtf, SF_RTF);
        char text[256] = {};
        // WM_GETTEXT takes the buffer size including its terminator; the buffer starts zeroed, so
        // text stays terminated even if nothing is copied.
        SendMessage(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::string(text), shown) << c.name;
    }
}

namespace {

// The words of a text, in order (runs of characters between spaces, tabs and line ends).
std::vector<std::string> Words(const std::string& utf8)
{
    std::vector<std::string> words;
    std::string word;
    // The appended space flushes the last word; runs of separators produce no empty words, and
    // empty input gives none.
    for (char c : utf8 + " ") {
        // Splitting by bytes keeps UTF-8 characters whole, since their bytes never equal these
        // ASCII separators.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    return words;
}

} // namespace

// Documents in the code pages other writers declare (Mac ones among them) and with nested tables:
// the rich edit shows the words the word processor shows.
TEST_F(RichEditLibreOffice, OtherWritersCodePagesAndNestedTablesShowWhatTheWordProcessorShows)
{
    struct Case {
        const char* name;
        std::string rtf;
    };
    const Case cases[] = {
        {"mac", "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0 Times;}}\\f0 caf\\'8e cr\\'8fme}"},
        {"mac-japanese", "{\\rtf1\\ansi\\ansicpg10001\\deff0{\\fonttbl{\\f0 Osaka;}}\\f0 \\'82\\'a0\\'82\\'a2 x}"},
        {"pca", "{\\rtf1\\pca\\deff0{\\fonttbl{\\f0 Courier;}}\\f0 caf\\'82 \\'85 la}"},
        {"cyrillic", "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}"},
        {"nested-table",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 before\\par\\trowd\\cellx6000 \\pard\\intbl outer\\par "
         "\\pard\\intbl\\itap2 inner1\\nestcell inner2\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000"
         "\\nestrow}{\\nonesttables\\par}\\pard\\intbl tail\\cell\\row\\pard after\\par}"},
    };
    const fs::path folder = Folder("richedit-codepages");
    HWND edit = MakeEdit();
    for (const Case& c : cases) {
        const fs::path path = folder / (std::string(c.name) + ".rtf");
        WriteFile(path, c.rtf);
        const std::string shown = TextShown(path);
        StreamIn(edit, c.rtf, SF_RTF);
        char text[512] = {};
        SendMessage(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        // Comparing words rather than whole text lets spacing and line breaks differ, as between
        // table cells; the control's text is GBK and is turned into UTF-8 to match the export.
        EXPECT_EQ(Words(codepage::GbkToUtf8(text)), Words(shown)) << c.name << ": the word processor shows\n" << shown;
    }
}

// A document the word processor wrote with centred, right-aligned and justified paragraphs keeps
// those alignments in the rich edit.
TEST_F(RichEditLibreOffice, TheWordProcessorsParagraphAlignmentsArrive)
{
    const std::string fodt = libreoffice::FlatTextDocument(
        R"(  <style:style style:name="C" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="R" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
  <style:style style:name="J" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/></style:style>
)",
        R"(  <text:p>left</text:p>
  <text:p text:style-name="C">centred</text:p>
  <text:p text:style-name="R">right</text:p>
  <text:p text:style-name="J">justified</text:p>
)");
    const fs::path folder = Folder("richedit-aligned");
    WriteFile(folder / "aligned.fodt", fodt);
    const std::string rtf = Converted(folder / "aligned.fodt", "rtf", ".rtf");
    // Checking for a centring control word first means a later failure points at the control
    // rather than at the conversion.
    ASSERT_NE(rtf.find("\\qc"), std::string::npos);
    HWND edit = MakeEdit();
    StreamIn(edit, rtf, SF_RTF);
    // Positions: "left" 0–4 and its mark, "centred" 5–12, "right" 13–18, "justified" 19–28, so
    // each listed position falls inside its own paragraph.
    const std::pair<LONG, WORD> expected[] = {{0, PFA_LEFT}, {6, PFA_CENTER}, {14, PFA_RIGHT}, {20, PFA_JUSTIFY}};
    for (const auto& [at, alignment] : expected) {
        SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(at), at);
        PARAFORMAT2 p;
        SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
        EXPECT_EQ(p.wAlignment, alignment) << at;
    }
}
