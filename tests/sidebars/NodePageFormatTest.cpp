// The rules of a node's pages taken alone: node keys, the size and date texts of attached
// files, and the names exported files take.
#include "SidebarsTestSupport.h"

#include "platform/base/Locale.h"
#include "sidebars/NodePageFormat.h"

#include <gtest/gtest.h>

using namespace sidebarstest;

namespace {

class NodePageFormat : public ::testing::Test {
protected:
    // The locale and time zone are fixed so the expected texts do not depend on the machine.
    void SetUp() override
    {
        saved_ = locale::Current();
        // The second field is the thousands separator, as the two SizeText checks show.
        locale::Set(locale::Settings{".", ","});
        // Only the locale is restored in TearDown; TZ stays UTC afterwards.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { locale::Set(saved_); }
    locale::Settings saved_;
};

TEST_F(NodePageFormat, KeysAreTwoPlainNumbers)
{
    struct Case {
        const char* map;
        const char* code;
        bool valid;
        std::int64_t sid, nodeid;
    };
    // A key needs a digits-only map text and "N" followed by an optional minus sign and digits;
    // spaces, hex, SQL text and the 20-digit value beyond int64 are all refused.
    const Case cases[] = {
        {"7", "N12", true, 7, 12},
        {"7", "N1217", true, 7, 1217},
        {"123456789012", "N-3", true, 123456789012, -3},
        {"", "N12", false, 0, 0},
        {"7", "", false, 0, 0},
        {"7", "N", false, 0, 0},
        {"7 or 1=1", "N12", false, 0, 0},
        {"7", "N12; delete from yfile", false, 0, 0},
        {"7", "N 12", false, 0, 0},
        {"0x10", "N12", false, 0, 0},
        {"99999999999999999999", "N1", false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto key = nodepages::ParseNodeKey(CString(c.map), CString(c.code));
        ASSERT_EQ(key.has_value(), c.valid) << c.map << " / " << c.code;
        if (!key) continue;
        EXPECT_EQ(key->sid, c.sid);
        EXPECT_EQ(key->nodeid, c.nodeid);
    }
}

TEST_F(NodePageFormat, SizeTextsGroupThousands)
{
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Below 1024 the unit is bytes; 1048575 / 1024 = 1023.99 shows as 1,023 KB, truncated;
    // 5000000000 / 1048576 = 4768.4 shows as 4,768 MB, with no larger unit.
    const Case cases[] = {
        {0, "0 字节 (0 字节)"},
        {1023, "1,023 字节 (1,023 字节)"},
        {1024, "1 KB (1,024 字节)"},
        {2048, "2 KB (2,048 字节)"},
        {1048575, "1,023 KB (1,048,575 字节)"},
        {3145728, "3 MB (3,145,728 字节)"},
        {209715200, "200 MB (209,715,200 字节)"},
        {5000000000ull, "4,768 MB (5,000,000,000 字节)"},
    };
    for (const Case& c : cases) EXPECT_EQ(nodepages::SizeText(c.bytes).str(), G(c.text)) << c.bytes;
    // The locale's separator is the one used.
    locale::Set(locale::Settings{",", "."});
    EXPECT_EQ(nodepages::SizeText(3145728).str(), G("3 MB (3.145.728 字节)"));
}

TEST_F(NodePageFormat, DateTextsNameTodayYesterdayOrTheWeekday)
{
    const std::int64_t now = 1294999200;  // Friday 2011-01-14 10:00:00 UTC
    struct Case {
        std::int64_t time;
        const char* text;
    };
    // now - 3297 s is 09:05:03 the same day; 1293839999 is 2010-12-31 23:59:59, and ten days
    // earlier is 12-21. Hours are not zero-padded, and time 0 gives an empty text.
    const Case cases[] = {
        {now - 3297, "今天, 一月 14, 2011, 9:05:03"},
        {now - 86400, "昨天, 一月 13, 2011, 10:00:00"},
        {now - 2 * 86400, "星期三, 一月 12, 2011, 10:00:00"},
        {1262304000, "星期五, 一月 1, 2010, 0:00:00"},
        {1293839999 - 86400 * 10, "星期二, 十二月 21, 2010, 23:59:59"},
        {0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(nodepages::DateText(c.time, now).str(), G(c.text)) << c.time;
}

TEST_F(NodePageFormat, ExportNamesStayInsideTheFolder)
{
    // "乗" is a double-byte character whose second byte is the backslash's.
    const std::string trail = G("乗");
    ASSERT_EQ(trail.size(), 2u);
    ASSERT_EQ(trail[1], '\\');
    struct Case {
        std::string stored;
        std::string name;
    };
    // Only the last path component after "/" or "\" is kept; ".", "..", or a path ending in a
    // separator gives an empty name.
    const Case cases[] = {
        {"C:\\docs\\report.txt", "report.txt"},
        {"/home/user/picture.png", "picture.png"},
        {"plain.txt", "plain.txt"},
        {"../../escape.txt", "escape.txt"},
        {"..\\..\\escape.txt", "escape.txt"},
        {"/etc/passwd", "passwd"},
        {"..", ""},
        {".", ""},
        {"dir/..", ""},
        {"dir\\", ""},
        {"/", ""},
        {"", ""},
        {"/home/" + trail + ".txt", trail + ".txt"},
        {"C:\\" + G("数据") + "\\" + trail + trail + "x", trail + trail + "x"},
        {".hidden", ".hidden"},
    };
    for (const Case& c : cases) EXPECT_EQ(nodepages::ExportName(CString(c.stored.c_str())).str(), c.name) << c.stored;
}

} // namespace
