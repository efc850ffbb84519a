/*
 * Checks the code-page string class: substring extraction that clamps bad counts, searching,
 * replacing and case changes that step over the trail bytes of double-byte characters, trimming,
 * tokenizing, printf-style formatting including output of ten thousand bytes, and writing straight
 * into the string's buffer before its length is taken back.
 */
#include "platform/base/CString.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

TEST(CString, ExtractionClampsOutOfRangeCounts)
{
    CString s("abcdef");
    EXPECT_EQ(s.Left(3), "abc");
    // A count past the end gives the whole rest and a negative count gives an empty string; Mid
    // from beyond the length is empty, and Mid(4, 10) stops at the end.
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Mid(2, 2), "cd");
    EXPECT_EQ(s.Mid(10), "");
    EXPECT_EQ(s.Mid(4, 10), "ef");
}

TEST(CString, SearchSkipsTrailBytesOfDoubleByteCharacters)
{
    CString s = Gbk("表示\\a");  // two double-byte characters, then a real backslash
    // The two characters before the backslash take two bytes each, bytes 0 to 3, so the backslash
    // is found at byte 4.
    int slash = s.Find('\\');
    EXPECT_EQ(slash, 4);
    // A pair whose trail byte is 0x5C ('\\'): "佫" is 0x81 0x5C in GBK.
    CString tricky("\x81\x5c" "x\\");
    // Byte 1 is the trail of the pair that starts at byte 0, so Find, ReverseFind and Replace each
    // see only the lone backslash at byte 3.
    EXPECT_EQ(tricky.Find('\\'), 3);
    EXPECT_EQ(tricky.ReverseFind('\\'), 3);
    EXPECT_EQ(tricky.Replace('\\', '/'), 1);
    EXPECT_EQ(tricky, CString("\x81\x5c" "x/"));
    CString upper("\x81" "ab");  // lead byte then 'a': the pair stays, 'b' changes
    upper.MakeUpper();
    EXPECT_EQ(upper, CString("\x81" "aB"));
}

TEST(CString, ReplaceTrimTokenizeAndFormat)
{
    CString s("  a,b,,c  ");
    s.Trim();
    EXPECT_EQ(s, "a,b,,c");
    EXPECT_EQ(s.Replace(",", ";;"), 3);
    EXPECT_EQ(s, "a;;b;;;;c");
    int pos = 0;
    CString t("x y  z");
    EXPECT_EQ(t.Tokenize(" ", pos), "x");
    EXPECT_EQ(t.Tokenize(" ", pos), "y");
    EXPECT_EQ(t.Tokenize(" ", pos), "z");
    // Once the tokens run out, Tokenize returns an empty string and sets pos to -1.
    EXPECT_EQ(t.Tokenize(" ", pos), "");
    EXPECT_EQ(pos, -1);
    CString f;
    f.Format("%d-%s-%05.1f", 7, "q", 2.5);
    EXPECT_EQ(f, "7-q-002.5");
    f.AppendFormat("%c", '!');
    EXPECT_EQ(f, "7-q-002.5!");
    CString big;
    big.Format("%s", std::string(10000, 'x').c_str());
    EXPECT_EQ(big.GetLength(), 10000);
}

TEST(CString, BufferAccess)
{
    CString s;
    char* p = s.GetBuffer(16);
    std::snprintf(p, 16, "hello");
    // Without a length, ReleaseBuffer takes the length from the terminating zero that snprintf
    // wrote.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(s.GetLength(), 5);
    s.GetBuffer(10);
    // With an explicit length of 3 the string keeps exactly three bytes of the buffer.
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "hel");
}
