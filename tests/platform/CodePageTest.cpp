#include "platform/base/CodePage.h"
#include "platform/base/Utf8Scan.h"

#include <gtest/gtest.h>

TEST(CodePage, GbkUtf8AndUtf16RoundTrip)
{
    const std::string utf8 = "所有 未分类 abc";
    CString gbk = Gbk(utf8);
    EXPECT_EQ(gbk.GetLength(), 2 * 2 + 1 + 3 * 2 + 1 + 3);
    EXPECT_EQ(std::string("\xCB\xF9\xD3\xD0", 4), gbk.Left(4).str());  // 所有
    EXPECT_EQ(codepage::GbkToUtf8(gbk.str()), utf8);
    std::u16string wide = codepage::ToUtf16(gbk.str());
    EXPECT_EQ(wide, u"所有 未分类 abc");
    EXPECT_EQ(codepage::FromUtf16(wide), gbk.str());
    EXPECT_EQ(codepage::FromUtf16(u"😀x", CP_UTF8), "😀x");
}

// Byte 0x80 is the code page's euro sign, U+20AC, both ways and through every call; U+0080, a
// control character, is no character of the code page. 0xFF is no character either.
TEST(CodePage, TheEuroSignIsTheSingleByte80)
{
    EXPECT_EQ(codepage::ToUtf16("\x80"), u"€");
    EXPECT_EQ(codepage::ToUtf16("a\x80" "b\xC4\xE3", CP_GBK), u"a€b你");
    EXPECT_EQ(codepage::FromUtf16(u"€5"), "\x80" "5");
    EXPECT_EQ(codepage::GbkToUtf8("\x80"), "€");
    EXPECT_EQ(codepage::Utf8ToGbk("€"), "\x80");
    EXPECT_EQ(Gbk("价格€").str(), Gbk("价格").str() + "\x80");
    EXPECT_EQ(codepage::FromUtf16(u"\u0080"), "?");
    EXPECT_EQ(codepage::ToUtf16("\xFF"), u"\uFFFD");

    WCHAR wide[4] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\x80", 1, wide, 4), 1);
    EXPECT_EQ(wide[0], u'€');
    char narrow[4] = {};
    BOOL usedDefault = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 1, narrow, 4, nullptr, &usedDefault), 1);
    EXPECT_EQ(narrow[0], '\x80');
    EXPECT_FALSE(usedDefault);
}

TEST(CodePage, WindowsStyleCallsCountAndFill)
{
    const char* src = "\xC4\xE3\xBA\xC3";  // 你好
    int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, src, -1, nullptr, 0);
    EXPECT_EQ(needed, 3);  // two characters and the terminating zero
    WCHAR buffer[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, src, -1, buffer, 8), 3);
    EXPECT_EQ(std::u16string(buffer), u"你好");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, src, -1, buffer, 2), 0);  // too small
    char back[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, buffer, -1, back, 8, nullptr, nullptr), 5);
    EXPECT_STREQ(back, src);
}

TEST(CodePage, BadInputIsReplacedNotDropped)
{
    struct Case {
        std::string in;
        UINT from;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a\xFF" "b", CP_UTF8, u"a\uFFFDb"},
        {"a\xE4\xBD", CP_UTF8, u"a\uFFFD\uFFFD"},
        {"x\x81", CP_ACP, u"x\uFFFD"},  // a lead byte at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(codepage::ToUtf16(c.in, c.from), c.expected) << c.in;
    BOOL usedDefault = FALSE;
    const WCHAR korean[] = u"가a";
    char out[8] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, korean, 2, out, 8, nullptr, &usedDefault);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "?a");
    EXPECT_TRUE(usedDefault);
}

// Text of a file that names no encoding: UTF-8 only when well-formed with a multi-byte
// character, fed whole or a byte at a time (a character split between reads).
TEST(CodePage, FilesWithoutAMarkAreUtf8OnlyWhenWellFormedWithMultiByteCharacters)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"Chinese in UTF-8", "项目\t计划\n", true},
        {"four-byte character", "ok \xF0\x9F\x98\x80", true},
        {"plain ASCII", "plain\ttext\r\n", false},
        {"GBK Chinese", Gbk("项目计划").str(), false},
        {"Latin-1", "caf\xE9 cr\xE8me", false},
        {"cut inside a character", "\xE9\xA1", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"stray continuation", "a\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8Scan whole;
        whole.Feed(c.bytes);
        EXPECT_EQ(whole.IsUtf8(), c.utf8);
        Utf8Scan pieces;
        for (const char byte : c.bytes)
            pieces.Feed(std::string_view(&byte, 1));
        EXPECT_EQ(pieces.IsUtf8(), c.utf8);
    }
    // Whole files come in as code-page text: UTF-8 (marked or not) converted, the rest as it is.
    EXPECT_EQ(Utf8Scan::FileTextToGbk("项目\n"), Gbk("项目\n").str());
    EXPECT_EQ(Utf8Scan::FileTextToGbk("\xEF\xBB\xBFplain"), "plain");
    EXPECT_EQ(Utf8Scan::FileTextToGbk(Gbk("项目").str()), Gbk("项目").str());
    EXPECT_EQ(Utf8Scan::FileTextToGbk("caf\xE9"), "caf\xE9");
}
