// The rich edit's document and its RTF reader and writer, without a window: editing by ranges,
// undo records, RTF read from what word processors write, bad RTF, and the round trip.
#include "platform/base/CodePage.h"
#include "platform/controls/RichText.h"
#include "platform/controls/Rtf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace richtext;

namespace {

std::u16string U16(const std::string& utf8)
{
    return codepage::ToUtf16(utf8, CP_UTF8);
}

std::string AllText(const Document& doc)
{
    std::u16string text = doc.Text(0, doc.Length());
    std::replace(text.begin(), text.end(), u'\r', u'|');
    return codepage::FromUtf16(text, CP_UTF8);
}

const CharFormat& FormatOf(const Document& doc, int pos)
{
    Place p = doc.Locate(pos);
    return doc.Formats().At(doc.At(p.para).FormatAt(p.offset));
}

Document Read(const std::string& rtf)
{
    return ReadRtf(rtf, std::make_shared<FormatTable>());
}

} // namespace

TEST(RichText, ReplaceSplitsAndJoinsParagraphsAndKeepsRunsTidy)
{
    Document doc;
    CharFormat bold;
    bold.bold = true;
    const int b = doc.Formats().Intern(bold);
    doc.InsertText(0, 0, u"hello world", 0);
    doc.EditCharacters(0, 5, [](CharFormat& f) { f.bold = true; });
    EXPECT_EQ(doc.At(0).runs.size(), 2u);
    EXPECT_EQ(doc.At(0).runs[0].format, b);
    doc.InsertText(5, 5, u"\r\n", 0);
    ASSERT_EQ(doc.ParagraphCount(), 2);
    EXPECT_EQ(AllText(doc), "hello| world");
    EXPECT_EQ(doc.Length(), 12);
    EXPECT_EQ(doc.Locate(6).para, 1);
    EXPECT_EQ(doc.Locate(6).offset, 0);
    // Deleting the mark joins the paragraphs again and the runs merge back.
    Change change = doc.Replace(5, 6, Document(doc.SharedFormats()));
    EXPECT_EQ(AllText(doc), "hello world");
    EXPECT_EQ(doc.At(0).runs.size(), 2u);
    // The change record puts back what was there.
    doc.ReplaceParagraphs(change.first, change.count, std::move(change.removed));
    EXPECT_EQ(AllText(doc), "hello| world");
    // Bold over a range that is partly bold makes it all bold.
    doc.EditCharacters(0, doc.Length(), [](CharFormat& f) { f.bold = true; });
    for (int pos : {0, 3, 7, 10})
        EXPECT_TRUE(FormatOf(doc, pos).bold) << pos;
    // A slice carries text, formats and paragraphs.
    Document slice = doc.Slice(3, 9);
    EXPECT_EQ(AllText(slice), "lo| wo");
    EXPECT_EQ(slice.ParagraphCount(), 2);
}

TEST(RichText, DeletingAllTextOfAParagraphKeepsItsFormatForTyping)
{
    Document doc;
    CharFormat red;
    red.autoColor = false;
    red.color = RGB(255, 0, 0);
    const int r = doc.Formats().Intern(red);
    doc.InsertText(0, 0, u"abc", r);
    doc.Replace(0, 3, Document(doc.SharedFormats()));
    EXPECT_EQ(doc.Length(), 0);
    EXPECT_EQ(doc.FormatAt(0), r);
}

TEST(Rtf, ReaderTakesWhatWordProcessorsWrite)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;  // UTF-8, '|' between paragraphs
    };
    const Case cases[] = {
        {"plain", R"({\rtf1\ansi hello\par world})", "hello|world"},
        {"code page 936 bytes", R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}}\f0 \'d6\'d0\'ce\'c4})",
         "中文"},
        {"unicode with fallback", R"({\rtf1\ansi\uc1\u20013?\u25991?})", "中文"},
        {"unicode with two-byte fallback", R"({\rtf1\ansi\uc2\u20013\'d6\'d0 x})", "中 x"},
        {"unicode fallback count zero", R"({\rtf1\ansi\uc0\u20013 x})", "中x"},
        {"negative unicode", R"({\rtf1\ansi\u-200?})", "\xef\xbc\xb8"},
        {"escaped braces and backslash", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d"},
        {"western charset", R"({\rtf1\ansi{\fonttbl{\f0\froman\fcharset0 Times;}}\f0 caf\'e9})", "café"},
        {"unknown destination skipped whole", R"({\rtf1 a{\*\unknowndest secret {nested} text}b})", "ab"},
        {"unknown word ignored, its text kept", R"({\rtf1 a{\someword kept}b})", "akeptb"},
        {"picture skipped", R"({\rtf1 a{\pict\pngblip 89504e470d0a1a0a}b})", "ab"},
        {"binary data skipped", std::string("{\\rtf1 a{\\pict\\bin4 }{}\\}b}"), "ab"},
        {"stylesheet and info skipped", R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}}x})", "x"},
        {"table text kept", R"({\rtf1\trowd\cellx100\cellx200 a\cell b\cell\row c})", "a\tb\t|c"},
        {"symbols", R"({\rtf1 \lquote x\rquote \endash \emdash \bullet \~y})", "‘x’–—•\xc2\xa0y"},
        {"bullet fallback text not doubled", R"({\rtf1{\pntext\'b7\tab}{\*\pn\pnlvlblt{\pntxtb\'b7}}item})", "item"},
        // A list's number as its writer shows it begins the line; a bullet marker is drawn as
        // the paragraph's bullet, never doubled.
        {"bullet marker not doubled", R"({\rtf1{\listtext\'95\tab}\ls1 item})", "item"},
        {"numbered list markers kept",
         R"({\rtf1\pard\ls2{\listtext\f1 1.\tab}one\par{\listtext\f1 2.\tab}two\par\pard after})", "1.\tone|2.\ttwo|after"},
        {"numbered old-style marker kept", R"({\rtf1{\pntext 1)\tab}{\*\pn\pnlvlbody\pndec{\pntxta)}}item})", "1)\titem"},
        {"an empty list item keeps its number", R"({\rtf1{\listtext 3.\tab}\ls1\par next})", "3.\t|next"},
        {"last par ends the last paragraph", R"({\rtf1 one\par two\par })", "one|two"},
        {"truncated", R"({\rtf1 half a docu)", "half a docu"},
        {"stray closing braces", R"({\rtf1 a}}}b)", "a"},
        // The document ends at its closing brace.
        {"text after the document", R"({\rtf1\ansi hello\par}tail)", "hello"},
        {"groups after the document", "{\\rtf1 a}\r\n{\\rtf1 b}", "a"},
        {"unknown code page", R"({\rtf1\ansi\ansicpg99999 x\'41y})", "xAy"},
        {"a code page that holds letters back for marks", R"({\rtf1{\fonttbl{\f0\fcharset163 V;}}\f0 ab\par cd})", "ab|cd"},
        {"hyperlink field", R"({\rtf1{\field{\*\fldinst{HYPERLINK "http://a.b/"}}{\fldrslt{link}}} after})", "link after"},
    };
    for (const Case& c : cases) {
        Document doc = Read(c.rtf);
        EXPECT_EQ(AllText(doc), c.text) << c.name;
    }
}

// Text bytes in any code page iconv knows, named for the document (\ansi, \mac, \pc, \pca,
// \ansicpgN, the Mac ones among them) or for a font (\fcharset).
TEST(Rtf, ReaderDecodesTheCodePagesIconvKnows)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
    };
    const Case cases[] = {
        {"mac", R"({\rtf1\mac caf\'8e})", "café"},
        {"mac japanese", R"({\rtf1\ansi\ansicpg10001 \'82\'a0})", "あ"},
        {"mac simplified chinese", R"({\rtf1\ansi\ansicpg10008 \'d6\'d0})", "中"},
        {"mac central european", R"({\rtf1\ansi\ansicpg10029 \'88})", "ą"},
        {"mac cyrillic", R"({\rtf1\ansi\ansicpg10007 \'80})", "А"},
        {"pc", R"({\rtf1\pc caf\'82})", "café"},
        {"pca", R"({\rtf1\pca \'9b})", "ø"},
        {"cyrillic code page", R"({\rtf1\ansi\ansicpg1251 \'c0\'e1})", "Аб"},
        {"utf-8 code page", R"({\rtf1\ansi\ansicpg65001 \'e4\'b8\'ad})", "中"},
        {"iso 8859-5 code page", R"({\rtf1\ansi\ansicpg28595 \'b0})", "А"},
        {"koi8-r code page", R"({\rtf1\ansi\ansicpg20866 \'e1})", "А"},
        {"ansi after the code page keeps it", R"({\rtf1\ansicpg1251\ansi \'c0})", "А"},
        {"cyrillic font", R"({\rtf1\ansi{\fonttbl{\f0\fcharset204 X;}}\f0 \'c0})", "А"},
        {"mac font", R"({\rtf1\ansi{\fonttbl{\f0\fcharset77 X;}}\f0 \'8e})", "é"},
        {"japanese font", R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 X;}}\f0 \'82\'a0})", "あ"},
        {"korean font", R"({\rtf1\ansi{\fonttbl{\f0\fcharset129 X;}}\f0 \'b0\'a1})", "가"},
        {"big5 font", R"({\rtf1\ansi{\fonttbl{\f0\fcharset136 X;}}\f0 \'a4\'40})", "一"},
        {"oem font", R"({\rtf1\ansi{\fonttbl{\f0\fcharset255 X;}}\f0 \'9b})", "ø"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllText(Read(c.rtf)), c.text) << c.name;
}

// Nested tables give their text (the cells and whatever stands in the nested row's property
// group); the copy for readers that know no nested tables is left out. Of a \upr pair the
// Unicode text is read.
TEST(Rtf, ReaderKeepsTheTextOfNestedTables)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
    };
    const Case cases[] = {
        {"nested cells",
         R"({\rtf1\trowd\cellx4000 \pard\intbl outer\par \pard\intbl\itap2 in1\nestcell in2\nestcell)"
         R"({\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par}\pard\intbl after\cell\row})",
         "outer|in1\tin2\t|after\t"},
        {"text in the nested row's properties", R"({\rtf1 a{\*\nesttableprops\trowd\cellx100 kept\nestrow}b})",
         "akept|b"},
        {"unicode pair", R"({\rtf1\ansi a{\upr{old}{\*\ud{\u20013?}}}c})", "a中c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllText(Read(c.rtf)), c.text) << c.name;
}

// Pictures are left out but counted, each once: a picture kept for older readers beside its
// shape (\nonshppict) is the same picture again, and one in a part that is not shown (a header)
// is not the document's.
TEST(Rtf, ReaderCountsThePicturesItLeavesOut)
{
    struct Case {
        const char* name;
        std::string rtf;
        int pictures;
    };
    const Case cases[] = {
        {"none", R"({\rtf1 text})", 0},
        {"one", R"({\rtf1 a{\pict\pngblip 89504e47}b})", 1},
        {"a shape's picture and its copy", R"({\rtf1 a{\*\shppict{\pict\pngblip 00}}{\nonshppict{\pict\wmetafile8 00}}b})", 1},
        {"an object's picture", R"({\rtf1 {\object\objemb{\*\objdata 00}{\result{\pict\wmetafile8 00}}}})", 1},
        {"three", R"({\rtf1 {\pict 00}{\pict 00}{\*\shppict{\pict 00}}{\nonshppict{\pict 00}}})", 3},
        {"in a header", R"({\rtf1{\header{\pict 00}}x})", 0},
    };
    for (const Case& c : cases) {
        RtfOmissions omitted;
        const Document doc = ReadRtf(c.rtf, std::make_shared<FormatTable>(), &omitted);
        EXPECT_EQ(omitted.pictures, c.pictures) << c.name;
    }
}

TEST(Rtf, ReaderKeepsCharacterAndParagraphFormats)
{
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
        "\\pard\\qc\\f0\\fs28 \\b bold\\b0  {\\i italic} \\ul under\\ulnone  \\strike gone\\strike0  \\cf1 red\\cf0 \\par"
        "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\fi-360\\li360 \\f1\\fs20 item\\par"
        "\\pard\\li720\\ri100 {\\field{\\*\\fldinst HYPERLINK \"http://x.y/\"}{\\fldrslt http://x.y/}}}";
    Document doc = Read(rtf);
    ASSERT_EQ(doc.ParagraphCount(), 3);
    const std::string song = std::string(Gbk("宋体"));
    const CharFormat& bold = FormatOf(doc, 0);
    EXPECT_TRUE(bold.bold);
    EXPECT_EQ(bold.sizeTwips, 280);
    EXPECT_EQ(bold.face, song);
    EXPECT_EQ(bold.charset, 134);
    const std::u16string text = doc.At(0).text;
    auto at = [&](const char16_t* word) { return static_cast<int>(text.find(word)); };
    EXPECT_TRUE(FormatOf(doc, at(u"italic")).italic);
    EXPECT_FALSE(FormatOf(doc, at(u"italic")).bold);
    EXPECT_TRUE(FormatOf(doc, at(u"under")).underline);
    EXPECT_TRUE(FormatOf(doc, at(u"gone")).strike);
    EXPECT_FALSE(FormatOf(doc, at(u"red")).autoColor);
    EXPECT_EQ(FormatOf(doc, at(u"red")).color, RGB(255, 0, 0));
    EXPECT_EQ(doc.At(0).para.alignment, Align::Center);
    EXPECT_TRUE(doc.At(1).para.bullet);
    EXPECT_EQ(doc.At(1).para.startIndent, 0);
    EXPECT_EQ(doc.At(1).para.offset, 360);
    EXPECT_EQ(FormatOf(doc, doc.Start(1)).face, "Arial");
    EXPECT_EQ(FormatOf(doc, doc.Start(1)).sizeTwips, 200);
    EXPECT_FALSE(doc.At(2).para.bullet);
    EXPECT_EQ(doc.At(2).para.startIndent, 720);
    EXPECT_EQ(doc.At(2).para.rightIndent, 100);
    EXPECT_TRUE(FormatOf(doc, doc.Start(2)).link);
}

// Lists as word processors write them: the number each paragraph shows ("1)") begins its
// text; a bullet character there, or a list paragraph that comes without its marker, is drawn
// as the paragraph's bullet.
TEST(Rtf, ListMarkersBeginTheirParagraphs)
{
    std::ifstream in(BRELLIX_FIXTURES_DIR "/rtf/rtfpipe-Issue53.rtf", std::ios::binary);
    const std::string small((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(small.empty());
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
        std::vector<bool> bullets;
    };
    const Case cases[] = {
        {"a small editor's bullets and numbered item", small, "A|B|C|1)\tD", {true, true, true, false}},
        {"a numbered list", R"({\rtf1\pard\ls1{\listtext 1.\tab}one\par{\listtext 2.\tab}two\par})",
         "1.\tone|2.\ttwo", {false, false}},
        {"bullets of a symbol font, of Unicode and the hollow one",
         R"({\rtf1{\fonttbl{\f3\fcharset2 Symbol;}}\pard\ls1{\listtext\f3 \'b7\tab}one\par)"
         R"({\listtext\pard\plain \u8226\'95\tab}two\par{\listtext o\tab}three\par\pard end})",
         "one|two|three|end", {true, true, true, false}},
        {"a list without markers", R"({\rtf1\pard\ls1 one\par\pard two})", "one|two", {true, false}},
    };
    for (const Case& c : cases) {
        const Document doc = Read(c.rtf);
        EXPECT_EQ(AllText(doc), c.text) << c.name;
        std::vector<bool> bullets;
        for (int p = 0; p < doc.ParagraphCount(); ++p)
            bullets.push_back(doc.At(p).para.bullet);
        EXPECT_EQ(bullets, c.bullets) << c.name;
    }
}

TEST(Rtf, BadInputGivesWhatWasRead)
{
    // Ten thousand nested groups: deeper braces only count, and the text stays.
    std::string deep = "{\\rtf1 start";
    for (int i = 0; i < 10000; ++i)
        deep += "{\\b ";
    deep += "deep";
    for (int i = 0; i < 10000; ++i)
        deep += "}";
    deep += " end}";
    EXPECT_EQ(AllText(Read(deep)), "startdeep end");
    // Opened and never closed.
    std::string open = "{\\rtf1 a";
    for (int i = 0; i < 10000; ++i)
        open += "{";
    EXPECT_EQ(AllText(Read(open + "b")), "ab");
    // Huge parameters and tables are clamped.
    Document clamped = Read("{\\rtf1{\\fonttbl{\\f99999999999 X;}}{\\colortbl;\\red999999999;}\\f99999999999\\fs99999999999"
                            "\\cf99999999 \\li-99999999999 x\\u99999999999 y}");
    EXPECT_EQ(clamped.ParagraphCount(), 1);
    EXPECT_EQ(clamped.At(0).text.substr(0, 1), u"x");
    // A control word at the end of the input, a lone backslash, a cut \'h.
    for (const char* cut : {"{\\rtf1 x\\", "{\\rtf1 x\\'", "{\\rtf1 x\\'4", "{\\rtf1 x\\u", "{\\rtf1 x\\bin99999"})
        EXPECT_EQ(AllText(Read(cut)).substr(0, 1), "x") << cut;
}

// A document whose text `inner` lies inside `depth` groups (the document's own among them).
std::string Nested(int depth, const std::string& inner)
{
    return "{\\rtf1\\ansi " + std::string(static_cast<size_t>(depth - 1), '{') + inner +
           std::string(static_cast<size_t>(depth - 1), '}') + "}";
}

// Groups past the depth limit share the deepest state, yet each still ends the destination it
// starts (skipped whole, as the word processors show such documents), and the group at the limit
// goes on as they found it.
TEST(Rtf, GroupsPastTheDepthLimitEndWhatTheyStart)
{
    struct Case {
        int depth;
        const char* inner;
        const char* text;
    };
    const Case cases[] = {
        {998, "A{\\*\\foo HIDDEN}B", "AB"},
        {999, "A{\\*\\foo HIDDEN}B", "AB"},
        {kMaxDepth, "A{\\*\\foo HIDDEN}B", "AB"},
        {3000, "A{\\*\\foo HIDDEN}B", "AB"},
        {3000, "A{\\*\\htmltag84 <SPAN lang=x>}{\\*\\foo {deeper} still}B", "AB"},
        {3000, "A{C}B{{D}}E", "ACBDE"},
        {3000, "A{\\pict\\pngblip 0123}{\\info{\\title T}}B", "AB"},
        {3000, "A{\\*\\foo x{\\*\\bar y}z}B{\\*\\baz w}C", "ABC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllText(Read(Nested(c.depth, c.inner))), c.text) << c.depth << " " << c.inner;
    // What the groups past the limit set ends when the outermost of them closes: the group at
    // the limit goes on as it was.
    Document doc = Read(Nested(kMaxDepth - 1, "A{\\b C{\\i D}}B\\i E"));
    ASSERT_EQ(AllText(doc), "ACDBE");
    EXPECT_FALSE(FormatOf(doc, 0).bold);
    EXPECT_TRUE(FormatOf(doc, 1).bold);
    EXPECT_TRUE(FormatOf(doc, 2).italic);
    EXPECT_FALSE(FormatOf(doc, 3).bold);
    EXPECT_FALSE(FormatOf(doc, 3).italic);
    EXPECT_TRUE(FormatOf(doc, 4).italic);
}

TEST(Rtf, AHundredMegabytePictureIsSkippedWithoutHoldingIt)
{
    const size_t pictureBytes = 100u * 1024 * 1024;
    const std::string head = "{\\rtf1 before{\\pict\\pngblip ";
    const std::string tail = "} after}";
    // The picture's digits repeat every 16 bytes: byte i of the stream is "0123456789abcdef"[i & 15].
    // They are copied out of one repeated run, a piece at a time, rather than made byte by byte.
    std::string digits;
    for (int i = 0; i < 4096 / 16 + 1; ++i)
        digits += "0123456789abcdef";
    size_t produced = 0;
    const size_t pictureEnd = head.size() + pictureBytes;
    const size_t total = pictureEnd + tail.size();
    ByteSource source = [&](char* buffer, size_t size) -> size_t {
        size_t n = 0;
        while (n < size && produced < total) {
            size_t run = 0;
            if (produced < head.size()) {
                run = std::min(size - n, head.size() - produced);
                std::memcpy(buffer + n, head.data() + produced, run);
            } else if (produced < pictureEnd) {
                run = std::min({size - n, pictureEnd - produced, size_t{4096}});
                std::memcpy(buffer + n, digits.data() + (produced & 15), run);
            } else {
                run = std::min(size - n, total - produced);
                std::memcpy(buffer + n, tail.data() + (produced - pictureEnd), run);
            }
            n += run;
            produced += run;
        }
        return n;
    };
    Document doc = ReadRtf(source, std::make_shared<FormatTable>());
    EXPECT_EQ(AllText(doc), "before after");
}

TEST(Rtf, WriterRoundTripKeepsTextFormatsAndParagraphs)
{
    Document doc;
    doc.InsertText(0, 0, U16("普通 粗体 斜体 下划线 删除线 红色 大字 链接\rbullet 项目\r居中\rtab\there ǅ€ {brace} back\\slash"), 0);
    auto edit = [&](const char* word, auto change) {
        const std::u16string all = doc.Text(0, doc.Length());
        const std::u16string w = U16(word);
        const int at = static_cast<int>(all.find(w));
        ASSERT_GE(at, 0) << word;
        doc.EditCharacters(at, at + static_cast<int>(w.size()), change);
    };
    edit("粗体", [](CharFormat& f) { f.bold = true; });
    edit("斜体", [](CharFormat& f) { f.italic = true; });
    edit("下划线", [](CharFormat& f) { f.underline = true; });
    edit("删除线", [](CharFormat& f) { f.strike = true; });
    edit("红色", [](CharFormat& f) { f.autoColor = false; f.color = RGB(255, 0, 0); });
    edit("大字", [](CharFormat& f) { f.sizeTwips = 480; f.face = "Arial"; f.charset = 0; });
    edit("链接", [](CharFormat& f) { f.link = true; });
    doc.EditParagraphs(doc.Start(1), doc.Start(1), [](ParaFormat& p) { p.bullet = true; p.offset = 360; });
    doc.EditParagraphs(doc.Start(2), doc.Start(2), [](ParaFormat& p) { p.alignment = Align::Center; p.startIndent = 240; p.rightIndent = 120; });

    const std::string rtf = WriteRtf(doc, 0, doc.Length(), std::string(Gbk("宋体")));
    EXPECT_TRUE(LooksLikeRtf(rtf));
    EXPECT_NE(rtf.find("\\ansicpg936"), std::string::npos);
    EXPECT_NE(rtf.find("\\fcharset134"), std::string::npos);
    for (char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "RTF is 7-bit";
    Document back = ReadRtf(rtf, std::make_shared<FormatTable>());
    ASSERT_EQ(back.ParagraphCount(), doc.ParagraphCount());
    EXPECT_EQ(AllText(back), AllText(doc));
    ASSERT_EQ(back.Length(), doc.Length()) << rtf;
    for (int pos = 0; pos < doc.Length(); ++pos) {
        CharFormat a = FormatOf(doc, pos);
        CharFormat b = FormatOf(back, pos);
        if (a.face.empty())
            a.face = std::string(Gbk("宋体"));
        a.sizeTwips = a.sizeTwips / 10 * 10;
        EXPECT_EQ(a, b) << "at " << pos;
    }
    for (int p = 0; p < doc.ParagraphCount(); ++p)
        EXPECT_EQ(doc.At(p).para, back.At(p).para) << "paragraph " << p;
}
