// Which texts can serve as file names, and the code of each refusal.
#include "controls/GetFileNameError.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(GetFileNameError, CodesForEachKindOfText)
{
    struct Case {
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"report.txt", 0},
        {Gbk("新导图").GetString(), 0},
        {Gbk("新导图.tmap").GetString(), 0},
        {Gbk("乗車").GetString(), 0},   // trail byte 0x5C
        {Gbk("億元|").GetString(), '|'},  // trail byte 0x7C, then a real bar
        {"a:b", ':'},
        {"a\"b", '"'},
        {"a*b", '*'},
        {"a/b", '/'},
        {"a<b", '<'},
        {"a>b", '>'},
        {"a?b", '?'},
        {"a\\b", '\\'},
        {"a|b", '|'},
        {"tab\there", '\t'},
        {"\x1f", 0x1f},
        {"...", 46},
        {".", 46},
        {".cfg", 0},
        {"con", -4},
        {"Con.txt", -4},
        {"AUX", -3},
        {"nul.tmap", -5},
        {"prn", -6},
        {"COM1", -7},
        {"com9.txt", -15},
        {"LPT1", -16},
        {"lpt9", -24},
        {"COMX", 0},
        {"COM0", 0},
        {"console", 0},
        {"clock$", -2},
        {"CLOCK$.x", -2},
        {"", -1},
        {std::string(255, 'a'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetFileNameError(c.text.c_str()), c.expected);
    }
    EXPECT_EQ(GetFileNameError(nullptr), -1);
}

TEST(GetFileNameError, NamesOverTheLengthLimitAreRefused)
{
    std::string name(256, 'a');
    EXPECT_EQ(GetFileNameError(name.c_str()), -1);
    // A buffer with no terminator within its first 256 bytes.
    char unterminated[300];
    for (char& c : unterminated)
        c = 'b';
    unterminated[299] = '\0';
    EXPECT_EQ(GetFileNameError(unterminated), -1);
    // A forbidden byte is reported even past a long start, when within the scan.
    std::string late(200, 'a');
    late += '?';
    EXPECT_EQ(GetFileNameError(late.c_str()), '?');
}

} // namespace
