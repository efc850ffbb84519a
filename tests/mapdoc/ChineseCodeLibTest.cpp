/*
 * Tests the code page 936 converter against fixed cases and against the iconv tool: byte pairs to
 * UTF-8 and to hexadecimal character references, UTF-8 back to the code page, and the hex and
 * Base64 helpers. Small wrappers turn each conversion into a fresh std::string, so a case compares
 * whole outputs, and hexOf prints bytes as uppercase digits so a failing comparison shows which
 * byte differs. The iconv tests build one table of every lead and trail pair, run it through the
 * tool once, match its output line by line, and report at most ten mismatches before the final
 * check.
 */
#include "mapdoc/ChineseCodeLib.h"

#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each wrapper uses a new CChineseCodeLib and passes the string's full size as the count.
std::string gbkToUtf8(const std::string& gbk)
{
    std::string out;
    CChineseCodeLib().GB2312ToUtf8(out, gbk.data(), static_cast<int>(gbk.size()));
    return out;
}

std::string utf8ToGbk(const std::string& utf8)
{
    std::string out;
    CChineseCodeLib().Utf8ToGB2312(out, utf8.data(), static_cast<int>(utf8.size()));
    return out;
}

std::string gbkToRefs(const std::string& gbk)
{
    std::string out;
    CChineseCodeLib().GB2312ToXmlCharRefs(out, gbk.data(), static_cast<int>(gbk.size()));
    return out;
}

// Two uppercase digits per byte, so "\x0A\xFF" gives "0AFF"; `digits` holds the two digits and the
// terminator snprintf writes.
std::string hexOf(const std::string& bytes)
{
    std::string out;
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        out += digits;
    }
    return out;
}

// One row of the first test: code page bytes, both expected forms of them, and `what`, which is
// printed beside a failure.
struct CodePageCase {
    const char* what;
    std::string gbk;
    std::string utf8;
    std::string refs;
};

TEST(ChineseCodeLib, CodePageTextToUtf8AndCharacterReferences)
{
    const std::vector<CodePageCase> cases = {
        {"ASCII", "abc", "abc", "abc"},
        {"characters XML reserves stay", "<a&b>\"'", "<a&b>\"'", "<a&b>\"'"},
        {"two characters", "\xD6\xD0\xB9\xFA", "\xE4\xB8\xAD\xE5\x9B\xBD", "&#x4E2D;&#x56FD;"},
        {"below U+0800", "\xA1\xA4", "\xC2\xB7", "&#x00B7;"},
        {"euro sign is one byte", "\x80x", "\xE2\x82\xAC" "x", "&#x20AC;x"},
        {"mixed", "a\xD6\xD0" "b", "a\xE4\xB8\xAD" "b", "a&#x4E2D;b"},
        {"lead byte at the end", std::string("a\xD6"), "a?", "a?"},
        {"lead byte before a line end keeps the line end", "\x81\nz", "?\nz", "?\nz"},
        {"pair the code page lacks", "\xAA\xA1" "b", "?b", "?b"},
        {"byte FF", "\xFFq", "?q", "?q"},
        {"zero byte ends the text", std::string("a\0b", 3), "a", "a"},
        {"empty", "", "", ""},
    };
    // UTF-8 is compared as hex so a wrong byte above 0x7F prints readably; the references are
    // ASCII and are compared as text.
    for (const CodePageCase& c : cases) {
        EXPECT_EQ(hexOf(gbkToUtf8(c.gbk)), hexOf(c.utf8)) << c.what;
        EXPECT_EQ(gbkToRefs(c.gbk), c.refs) << c.what;
    }
}

TEST(ChineseCodeLib, Utf8ToCodePage)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc", "abc"},
        {"\xE4\xB8\xAD\xE5\x9B\xBD", "\xD6\xD0\xB9\xFA"},
        {"\xC2\xB7", "\xA1\xA4"},
        {"\xE2\x82\xAC", "\x80"},
        {"a\xF0\x9F\x98\x80" "b", "a?b"},         // outside the Basic Multilingual Plane: one '?'
        {"x\xE4\xB8", "x?"},                       // truncated at the end
        {"x\xE4", "x?"},
        {"\xC0\x80" "a", "??a"},                   // overlong zero
        {"\xE0\x80\xAF" "/", "?/"},               // overlong slash: one replacement
        {"\x80" "a", "?a"},                        // stray continuation byte
        {"\xE4" "ab", "?ab"},                      // lead byte followed by ASCII
        {"\xED\xA0\x80" "z", "?z"},                // encoded surrogate
        {"\xE0\xB8\x81", "?"},                     // a character the code page lacks
        {"\xF8\x88\x80\x80\x80", "?????"},         // five-byte form
        {std::string("a\0b", 3), "a"},
        {"", ""},
    };
    for (const auto& [utf8, gbk] : cases)
        EXPECT_EQ(hexOf(utf8ToGbk(utf8)), hexOf(gbk)) << hexOf(utf8);
}

TEST(ChineseCodeLib, NoByteBeyondTheCountIsRead)
{
    // The count stops in the middle of a character; the bytes after it must not be used.
    const std::string gbk = "a\xD6\xD0";
    // Cutting "a\xD6\xD0" to two bytes leaves the lead byte 0xD6 alone, so it must become '?' as
    // at the text's end, and not be joined with the 0xD0 past the count.
    EXPECT_EQ(gbkToUtf8(gbk.substr(0, 2)), "a?");
    std::string out;
    CChineseCodeLib().GB2312ToUtf8(out, gbk.data(), 2);
    EXPECT_EQ(out, "a?");
    // Two bytes of the three-byte sequence E4 B8 AD make a truncated sequence, which gives one
    // '?'.
    CChineseCodeLib().Utf8ToGB2312(out, "\xE4\xB8\xAD", 2);
    EXPECT_EQ(out, "?");
    CChineseCodeLib().GB2312ToXmlCharRefs(out, gbk.data(), 2);
    EXPECT_EQ(out, "a?");
    // `out` still holds "a?", so an empty result for a zero or negative count also shows that the
    // output is replaced, not appended to.
    CChineseCodeLib().GB2312ToUtf8(out, gbk.data(), 0);
    EXPECT_EQ(out, "");
    CChineseCodeLib().Utf8ToGB2312(out, gbk.data(), -1);
    EXPECT_EQ(out, "");
}

TEST(ChineseCodeLib, Hex)
{
    const BYTE bytes[] = {0x00, 0x1F, 0xAB};
    // The buffer is filled with 'x' beforehand, so any of the six positions left unwritten would
    // show in the comparison.
    char hex[7] = "xxxxxx";
    CChineseCodeLib().BytesToHex(bytes, hex, 3);
    EXPECT_EQ(std::string(hex, 6), "001FAB");

    struct Case {
        const char* text;
        std::size_t capacity;
        int result;
        std::string bytes;
    };
    // Worked numbers: "ABC" fills 0xAB, then 0xC0, and returns 2; "0102" needs two bytes but
    // capacity is 1, so it returns 0.
    const std::vector<Case> cases = {
        {"001fab", 8, 3, std::string("\x00\x1F\xAB", 3)},
        {"001FAB", 3, 3, std::string("\x00\x1F\xAB", 3)},
        {"0G", 8, 0, ""},
        {"", 8, 0, ""},
        {"ABC", 8, 2, "\xAB\xC0"},       // odd length: the last byte's low nibble is 0
        {"1 2", 8, 0, ""},               // a space is no digit
        {"-1", 8, 0, ""},
        {"0102", 1, 0, ""},              // does not fit
    };
    for (const Case& c : cases) {
        BYTE out[8] = {};
        const int n = CChineseCodeLib().HexToBytes(c.text, out, c.capacity);
        EXPECT_EQ(n, c.result) << c.text;
        // Bytes are compared only when a count came back; a refused text is checked by its result
        // alone.
        if (n > 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.bytes) << c.text;
        }
    }
}

TEST(ChineseCodeLib, Base64)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\xFE", 3), "+//+"},
        {std::string("\x00", 1), "AA=="},
    };
    for (const auto& [bytes, text] : cases) {
        // `out` starts as "old", so each case also shows that the encoder replaces the string
        // rather than appending to it.
        std::string out = "old";
        Base64Encode(out, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
        EXPECT_EQ(out, text) << hexOf(bytes);
    }
}

// Every two-byte position of the code page, converted by us and by the iconv tool.
TEST(ChineseCodeLib, WholeCodePageAgreesWithIconv)
{
    std::string table;
    std::vector<std::string> pairs;
    // Lead bytes 0x81 to 0xFE and trail bytes 0x40 to 0xFE without 0x7F: 126 times 190, that is
    // 23940 pairs.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            pairs.push_back(pair);
            // Each line carries the pair's hex label first, so a line of iconv's output can be
            // matched to its pair even where iconv dropped the pair itself.
            table += hexOf(pair) + " " + pair + "\n";
        }
    }
    // -c leaves out what the code page lacks, so such a line keeps only its label.
    const ToolResult forward = RunTool({"iconv", "-c", "-f", "CP936", "-t", "UTF-8"}, table);
    ASSERT_FALSE(forward.output.empty()) << forward.errors;

    std::vector<std::string> lines;
    // A final newline ends the loop with `start` one past it, so no empty last line is added and
    // the count matches the pairs.
    for (size_t start = 0; start < forward.output.size();) {
        size_t end = forward.output.find('\n', start);
        if (end == std::string::npos)
            end = forward.output.size();
        lines.push_back(forward.output.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), pairs.size());

    std::vector<std::string> mismatches;
    std::string validUtf8;
    std::string validGbk;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::string label = hexOf(pairs[i]) + " ";
        ASSERT_EQ(lines[i].substr(0, label.size()), label);
        const std::string theirs = lines[i].substr(label.size());
        // An empty or ASCII remainder counts as a pair the code page lacks, for which our
        // converter must give '?'.
        const bool valid = !theirs.empty() && static_cast<unsigned char>(theirs[0]) >= 0x80;
        const std::string expected = valid ? theirs : "?";
        const std::string ours = gbkToUtf8(pairs[i]);
        if (ours != expected)
            mismatches.push_back(label + "ours " + hexOf(ours) + " iconv " + hexOf(theirs));
        if (!valid)
            continue;
        validUtf8 += theirs + "\n";
        validGbk += pairs[i] + "\n";
        // The character reference names the same UTF-16 unit.
        char32_t unit = 0;
        // Decodes iconv's two- or three-byte UTF-8 by hand: E4 B8 AD gives (0x4 << 12) | (0x38 <<
        // 6) | 0x2D, which is 0x4E2D.
        if (theirs.size() == 2)
            unit = ((theirs[0] & 0x1F) << 6) | (theirs[1] & 0x3F);
        else
            unit = ((theirs[0] & 0x0F) << 12) | ((theirs[1] & 0x3F) << 6) | (theirs[2] & 0x3F);
        char reference[16];
        // Four digits at least, so 0xB7 prints as "&#x00B7;", the form the first test expects.
        std::snprintf(reference, sizeof reference, "&#x%04X;", static_cast<unsigned>(unit));
        if (gbkToRefs(pairs[i]) != reference)
            mismatches.push_back(label + "reference " + gbkToRefs(pairs[i]));
    }
    ASSERT_FALSE(validUtf8.empty());

    // Back: our conversion of all valid characters equals iconv's, and gives the pairs again.
    const ToolResult back = RunTool({"iconv", "-f", "UTF-8", "-t", "CP936"}, validUtf8);
    ASSERT_EQ(back.exitCode, 0) << back.errors;
    const std::string ours = utf8ToGbk(validUtf8);
    EXPECT_TRUE(ours == back.output) << "our UTF-8 to code page differs from iconv";
    EXPECT_TRUE(ours == validGbk) << "a character does not come back to its own pair";

    // Only the first ten mismatches are printed so a wrong table does not flood the output; the
    // check below still fails on any.
    for (size_t i = 0; i < mismatches.size() && i < 10; ++i)
        ADD_FAILURE() << mismatches[i];
    EXPECT_TRUE(mismatches.empty());
}

TEST(ChineseCodeLib, SingleBytesAgreeWithIconv)
{
    // Byte 0 is left out because it ends the text; bytes 1 to 0x7F must pass through unchanged in
    // both directions.
    for (int b = 1; b < 0x80; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(gbkToUtf8(one), one);
        EXPECT_EQ(utf8ToGbk(one), one);
    }
    // The single byte 0x80 is the one byte above ASCII that the first test maps to a character,
    // here checked against iconv's result.
    const ToolResult euro = RunTool({"iconv", "-f", "CP936", "-t", "UTF-8"}, "\x80");
    ASSERT_EQ(euro.exitCode, 0) << euro.errors;
    EXPECT_EQ(gbkToUtf8("\x80"), euro.output);
}

} // namespace
