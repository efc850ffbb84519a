/*
 * Checks the map's record types and text helpers on their own: node codes and defaults, how
 * settings replace defaults, unit flags and icon index, line style codes, and number, colour and
 * hex parsing. It also checks where the data folder lies. Most tests build records directly and
 * compare against fixed tables of cases.
 */
#include "MapFixtures.h"

#include "mapdoc/MapSettings.h"
#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

TEST(MapRecords, NodeCodesAreUniqueAndNumeric)
{
    CTreeNode a, b;
    EXPECT_NE(a.Code, b.Code);
    for (const CTreeNode* n : {&a, &b}) {
        const std::string code = n->Code.str();
        ASSERT_GE(code.size(), 2u);
        EXPECT_EQ(code[0], 'N');
        // A code is "N", an optional minus sign, then digits, e.g. "N7" or "N-12". The digit scan
        // starts after the sign when one is present.
        size_t digits = code[1] == '-' ? 2 : 1;
        EXPECT_EQ(code.find_first_not_of("0123456789", digits), std::string::npos) << code;
    }
}

TEST(MapRecords, NewNodeDefaults)
{
    CTreeNode node;
    EXPECT_EQ(node.Font, Gbk("新宋体"));
    EXPECT_EQ(node.Type, 1);
    EXPECT_EQ(node.Open, 1);
    EXPECT_EQ(node.Direct, 1);
    EXPECT_EQ(node.Color, 0x800080u);
    EXPECT_EQ(node.Border, 0xC0C0C0u);
    EXPECT_EQ(node.Size, 100);
    EXPECT_EQ(node.DefaultColorFlag, 1);
    EXPECT_EQ(node.Memo, nullptr);

    CLinkLine line;
    EXPECT_EQ(line.Text, Gbk("关联线文字"));
    EXPECT_EQ(line.LineType, 1);
    EXPECT_EQ(line.InUse, 0);
    CNodeArm arm;
    EXPECT_EQ(arm.Text, Gbk("连接字"));
    EXPECT_EQ(arm.Style, "000005#000000");  // two characters of two bytes each
    CMemoNode memo(Gbk("一"));
    EXPECT_EQ(memo.Show, 1);
    EXPECT_EQ(memo.Style, "000001#FF0000");
}

// Empty face and style 0 leave the defaults alone, while real values reach new nodes and a new
// document's roots. The defaults are process-wide, so the test restores them at the end for the
// tests that follow.
TEST(MapRecords, SettingsReplaceDefaultsOnlyWithRealValues)
{
    const CString face = DefaultFontFace();
    ApplyMapSettings("", 0);
    EXPECT_EQ(DefaultFontFace(), face);
    EXPECT_EQ(DefaultMapStyle(), 1);
    ApplyMapSettings("Arial", 3);
    CTreeNode node;
    EXPECT_EQ(node.Font, "Arial");
    CMapDocument doc;
    EXPECT_EQ(doc.RightRoot->Type, 3);
    EXPECT_EQ(doc.LeftRoot->Font, "Arial");
    SetDefaultFontFace(face);
    SetDefaultMapStyle(1);
}

// The table shows unit = (symbol shown ? 2 : 0) + (attachment shown ? attachment Id : 0), e.g. 2 +
// 16 = 18. The icon index is the symbol Id only when the symbol is shown. Both functions accept
// null.
TEST(MapRecords, UnitFlagsAndIconIndex)
{
    struct Case {
        int symbolShown, symbolId, attachShown, attachId, unit, icon;
    } cases[] = {
        {1, 5, 1, 16, 18, 5},
        {1, 5, 0, 16, 2, 5},
        {0, 5, 0, 0, 0, 0},  // hidden symbol: no icon even with an index
        {0, 0, 1, 64, 64, 0},
    };
    for (const Case& c : cases) {
        CTreeNode node;
        node.Symbol.Shown = c.symbolShown;
        node.Symbol.Id = c.symbolId;
        node.Attachment.Shown = c.attachShown;
        node.Attachment.Id = c.attachId;
        EXPECT_EQ(CBasicNode::GetUnit(&node), c.unit);
        EXPECT_EQ(CBasicNode::GetIconIndex(&node), c.icon);
    }
    EXPECT_EQ(CBasicNode::GetIconIndex(nullptr), 0);
    EXPECT_EQ(CTreeNode::GetText(nullptr), "");
}

// Each line becomes "000" + (length − 1) + "#" + colour, e.g. "ab" gives 000001 and an empty line
// gives 000-01. The colour is written as RGB from the COLORREF's low byte first, so 0x0000FF
// prints #FF0000.
TEST(MapRecords, LineStyleStrings)
{
    struct Case {
        const char* text;
        COLORREF color;
        const char* style;
    } cases[] = {
        {"ab\ncde", 0x0000FF, "000001#FF0000\n000002#FF0000"},
        {"", 0x00008B, "000-01#8B0000"},
        {"x\n", 0xABCDEF, "000000#EFCDAB\n000-01#EFCDAB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildLineStyleCodes(c.text, c.color), c.style) << c.text;

    // A line longer than the three-digit columns stops at column 999, so every run keeps
    // its thirteen characters.
    std::string longLine(1500, 'x');
    longLine += "\nab";
    // 1500 characters are capped at 999. "ab" gives 001.
    EXPECT_EQ(BuildLineStyleCodes(CString(longLine), 0), "000999#000000\n000001#000000");
}

// GetTextLine counts lines from zero and returns empty past the end. The parsers take the numbers
// before the first and second ';'. A text with no ';' yields 0 for both, and a trailing ';' is not
// needed for the second.
TEST(MapRecords, TextLinesAndNumbers)
{
    EXPECT_EQ(GetTextLine("a\nbc\n", 1), "bc");
    EXPECT_EQ(GetTextLine("a\nbc\n", 2), "");
    EXPECT_EQ(GetTextLine("a", 3), "");
    struct Case {
        const char* text;
        int first, second;
    } cases[] = {{"12;34;", 12, 34}, {"56", 0, 0}, {";5;", 0, 0}, {"7;8", 7, 8}, {"-3;x;", -3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ParseFirstNumber(c.text), c.first) << c.text;
        EXPECT_EQ(ParseSecondNumber(c.text), c.second) << c.text;
    }
    EXPECT_EQ(FormatThreeDigits(7), "007");
}

TEST(MapRecords, ColourTexts)
{
    EXPECT_EQ(ColorToHex(0x0000FF), "#FF0000");
    EXPECT_EQ(ColorToHex(0x00008B), "#8B0000");
    struct Case {
        const char* text;
        COLORREF color;
    } cases[] = {
        {"#FF0000", 0x0000FF}, {"#F00", 0xC0C0C0}, {nullptr, 0xC0C0C0}, {"#123456", 0x563412},
        {"x12G456", 0x56}, // reading stops at the first character that is no hex digit
        {"#abcdef", 0xEFCDAB}, {"#12345678", 0x563412}, // lower case; only the first seven count
        {"#12 456", 0x56}, {"#-12345", 0x4523}, {"#0x1234", 0x34120}, {"#123456\0", 0x563412},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexToColor(c.text), c.color) << (c.text ? c.text : "(missing)");
}

TEST(MapRecords, HexText)
{
    EXPECT_EQ(BytesToHexText(std::string("\x00\xAB\x7f", 3)), "00AB7F");
    std::string bytes;
    EXPECT_TRUE(HexTextToBytes("00ab7F", bytes));
    EXPECT_EQ(bytes, std::string("\x00\xAB\x7f", 3));
    EXPECT_TRUE(HexTextToBytes("", bytes));
    EXPECT_TRUE(bytes.empty());
    // Odd length pads the last nibble with zero, so "ABC" gives AB C0. On a bad digit the call
    // returns false and leaves the output empty.
    EXPECT_TRUE(HexTextToBytes("ABC", bytes));
    EXPECT_EQ(bytes, "\xAB\xC0");
    for (const char* bad : {"0G", "zz00"}) {
        EXPECT_FALSE(HexTextToBytes(bad, bytes)) << bad;
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(MapRecords, DataFolderLiesInTheLocalDataFolder)
{
    // The folder must end with a fixed subfolder path and, once converted to UTF-8, must start
    // with files::DataHome().
    const CString folder = MapDataFolder();
    EXPECT_TRUE(folder.str().ends_with("/Tovrelde/Quorvane.2/2011")) << folder.str();
    EXPECT_EQ(codepage::GbkToUtf8(folder.view()).rfind(files::DataHome(), 0), 0u);
}
