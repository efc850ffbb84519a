// The map as indented text and as MPX records, and the field helpers the MPX reader uses.
#include "InterchangeSupport.h"
#include "MapFixtures.h"
#include "mapdoc/CBasicTool.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MpxFormat.h"
#include "mapdoc/XmlLimits.h"
#include "platform/base/CodePage.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// ---- field helpers --------------------------------------------------------------------

TEST(BasicTool, GetFieldTakesPartsBetweenSeparators)
{
    // n counts parts from zero. Asking past the last part returns the last part. A quoted part
    // keeps its separators, and doubled quotes inside it read back as one quote.
    struct Case {
        const char* line;
        int n;
        const char* field;
    } cases[] = {
        {"70,1,2,Name", 0, "70"},
        {"70,1,2,Name", 3, "Name"},
        {"70,1,2,Name", 9, "Name"},  // beyond the last part: the last part
        {"70,1,,Name", 2, ""},
        {"70,1,2,", 3, ""},
        {"", 2, ""},
        {"70,1,2,\"a,b\"", 3, "a,b"},                     // a quoted field is one part
        {"70,\"say \"\"hi\"\"\",x", 1, "say \"hi\""},     // doubled quotes inside
        {"70,\"x,y\",z", 2, "z"},
        {"70;1;Name", 2, "70;1;Name"},                    // another separator is just text
    };
    CBasicTool tool;
    for (const Case& c : cases)
        EXPECT_EQ(std::string(tool.GetField(c.line, ',', c.n)), c.field) << c.line << " part " << c.n;
    // The same line splits once ';' is the separator given.
    EXPECT_EQ(std::string(tool.GetField("70;1;Name", ';', 2)), "Name");
}

TEST(BasicTool, IntFieldsColumnsAndRecordKinds)
{
    CBasicTool tool;
    // An empty field reads as -1.
    EXPECT_EQ(tool.GetIntField("70,5,,x", ',', 1), 5);
    EXPECT_EQ(tool.GetIntField("70,5,,x", ',', 2), -1);
    // FindFieldColumn returns the zero-based index of the part equal to the value, or 0 when none
    // matches.
    EXPECT_EQ(tool.FindFieldColumn("61,1,3,90", ',', "90"), 3);  // the last part is examined
    EXPECT_EQ(tool.FindFieldColumn("61,1,3,90", ',', "3"), 2);
    EXPECT_EQ(tool.FindFieldColumn("61,1,3,90", ',', "7"), 0);
    // Only texts that begin with "MPX" count. "70" is a task record, and "61" (not "60") a field
    // record.
    EXPECT_TRUE(tool.IsMpxText("MPX"));
    EXPECT_FALSE(tool.IsMpxText("MP"));
    EXPECT_FALSE(tool.IsMpxText("xMPX"));
    EXPECT_TRUE(tool.IsTaskRecord("70"));
    EXPECT_FALSE(tool.IsTaskRecord("7"));
    EXPECT_TRUE(tool.IsFieldRecord("61,1"));
    EXPECT_FALSE(tool.IsFieldRecord("60,ID"));
    // Adjacent separators are counted, so "a,b,,c" gives 3.
    EXPECT_EQ(tool.CountChar("a,b,,c", ','), 3);
    EXPECT_EQ(std::string(tool.RepeatText("\t", 3)), "\t\t\t");
    CString name;
    // The file name is taken after the last separator, whether '/' or '\\'.
    tool.SplitPath("/home/u/maps/plan.mpx", name);
    EXPECT_EQ(std::string(name), "plan.mpx");
    tool.SplitPath("C:\\maps\\plan.mpx", name);
    EXPECT_EQ(std::string(name), "plan.mpx");
}

TEST(BasicTool, QuotedFieldsReadBackAsWritten)
{
    CBasicTool tool;
    // Each title is quoted, placed between other fields and read back. The line must not end
    // inside quotes, and the following field must stay separate, which includes titles that are a
    // lone quote, a lone comma, or empty.
    for (const char* title : {"plain", "a,b", "say \"hi\"", "two\nlines", "\"", ",", ""}) {
        const CString field = tool.QuoteField(title, ',');
        const CString line = "70,1,2," + field + ",tail";
        EXPECT_FALSE(tool.EndsInsideQuotes(line)) << title;
        EXPECT_EQ(std::string(tool.GetField(line, ',', 3)), title);
        EXPECT_EQ(std::string(tool.GetField(line, ',', 4)), "tail") << title;
    }
    EXPECT_EQ(std::string(tool.QuoteField("plain", ',')), "plain");
    // An opening quote with no closing quote leaves the line inside quotes. A reader uses this to
    // join the next physical line.
    EXPECT_TRUE(tool.EndsInsideQuotes("70,1,2,\"two"));
}

// ---- plain text -----------------------------------------------------------------------

TEST(MapPlainText, RightTreeThenLeftTreeWithTabsAndCrLf)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    // The tree is A with B (child E) and F. Lines are joined by CRLF with no trailing break, and
    // each level adds one tab.
    EXPECT_EQ(std::string(MapPlainText(doc).GetMapPlainText()), "A\r\n\tB\r\n\t\tE\r\n\tF");
}

TEST(MapPlainText, LineBreakInTitleContinuesAtTheSameIndent)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    doc.RightRoot->FirstChild->FirstChild->Title.Text = "E1\nE2";
    EXPECT_EQ(std::string(MapPlainText(doc).GetMapPlainText()), "A\r\n\tB\r\n\t\tE1\r\n\t\tE2\r\n\tF");
}

TEST(MapPlainText, BranchTextStartsEveryEntryWithCrLf)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    CString buffer = "x";
    // Appends to the existing buffer, starting each entry with CRLF. Level 1 gives B one tab and E
    // two.
    MapPlainText(doc).BranchToPlainText(doc.RightRoot->FirstChild, 1, buffer);
    EXPECT_EQ(std::string(buffer), "x\r\n\tB\r\n\t\tE");
}

TEST(MapPlainText, SubtreeLinesSkipTheLeftRoot)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    CString text;
    // A node at level L gets L tabs, and the left root itself is skipped. A CRLF goes only between
    // entries, so the first call writes none and the second call starts with one.
    MapPlainText(doc).AppendPlainTextLines(doc.LeftRoot, 0, text);
    EXPECT_EQ(std::string(text), "\tF");
    MapPlainText(doc).AppendPlainTextLines(doc.RightRoot->FirstChild, 1, text);
    EXPECT_EQ(std::string(text), "\tF\r\n\tB\r\n\t\tE");
}

// Maps nest as deep as the readers allow; every writer walks without recursion.
TEST(MapPlainText, VeryDeepMapsAreWrittenByEveryFormat)
{
    const int depth = kMaxTreeDepth;
    CMapDocument doc;
    doc.RightRoot->Title.Text = "R";
    CTreeNode* node = doc.RightRoot;
    for (int i = 0; i < depth; ++i)
        node = doc.AppendChild(node, "n", 0, true, false);
    const std::string folder = FreshFolder("deep");
    // Every line: CR LF, one tab per level, "n".
    EXPECT_EQ(MapPlainText(doc).GetMapPlainText().GetLength(), 1 + 3 * depth + depth * (depth + 1) / 2);
    EXPECT_TRUE(MapPlainText(doc).ExportText((folder + "/deep.txt").c_str()));
    EXPECT_TRUE(MpxFormat(doc).ExportMpx((folder + "/deep.mpx").c_str()));
    CMapDocument back;
    ASSERT_TRUE(MpxFormat(back).ImportMpx((folder + "/deep.mpx").c_str()));
    // The imported map holds one counted node per level of the chain.
    EXPECT_EQ(TreeNodeCount(back), static_cast<size_t>(depth));
}

TEST(MapPlainText, SavedTextsCarryThePlainText)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    EXPECT_EQ(std::string(doc.TakeSaveTexts().PlainText), "A\r\n\tB\r\n\t\tE\r\n\tF");
}

TEST(MapPlainText, ExportWritesTheTextOrFailsWithoutTouchingTheOldFile)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    const std::string folder = FreshFolder("text-export");
    const std::string path = folder + "/map.txt";
    ASSERT_TRUE(MapPlainText(doc).ExportText(path.c_str()));
    EXPECT_EQ(ReadBytes(path), "A\r\n\tB\r\n\t\tE\r\n\tF");
    EXPECT_FALSE(MapPlainText(doc).ExportText((folder + "/missing/map.txt").c_str()));
    // A target that cannot be replaced (a folder stands in its place) stays as it was.
    std::filesystem::create_directories(folder + "/taken");
    // A folder at the target path cannot be replaced, so the export fails and the folder is left
    // in place.
    EXPECT_FALSE(MapPlainText(doc).ExportText((folder + "/taken").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/taken"));
}

TEST(MapPlainText, LinesToNodesFollowsTheIndent)
{
    struct Case {
        const char* text;
        const char* outline;  // the map's plain text afterwards, below the centre
    } cases[] = {
        {"a\r\n\tb\r\n\t\tc\r\nd", "\ta\r\n\t\tb\r\n\t\t\tc\r\n\td"},
        {"\ta\n\t\tb\n\tc", "\ta\r\n\t\tb\r\n\tc"},       // depths relative to the first line
        {"a\n\t\tb\nc", "\ta"},                            // two levels deeper ends the building
        {"\ta\nb\n\t\tc", "\ta\r\n\tb\r\n\t\tc"},          // above the first line: under the selection
        {"a\n\n\tb\n", "\ta\r\n\t\tb"},                    // empty lines are skipped
    };
    for (const Case& c : cases) {
        CMapDocument doc;
        doc.RightRoot->Title.Text = "R";
        // Lines are placed below the right root, whose title "R" leads every expected outline. In
        // the third case, a jump of two levels stops the building and every later line is dropped.
        MapPlainText(doc).LinesToNodes(c.text);
        EXPECT_EQ(std::string(MapPlainText(doc).GetMapPlainText()), std::string("R\r\n") + c.outline) << c.text;
        ExpectConsistent(doc);
    }
}

// ---- MPX ------------------------------------------------------------------------------

TEST(Mpx, ExportWritesHeaderAndOneTaskPerNode)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    const std::string path = FreshFolder("mpx-export") + "/map.mpx";
    ASSERT_TRUE(MpxFormat(doc).ExportMpx(path.c_str()));
    const std::string text = ReadBytes(path);
    EXPECT_EQ(text.substr(0, 20), "MPX,Quorvane.2,4.0\r\n");
    // The field names in record 60 match, in order, the field codes in record 61.
    const size_t tasks = text.find("60,ID,Outline Level,Name\r\n61,90,3,1\r\n");
    ASSERT_NE(tasks, std::string::npos);
    // 37 is the length of the two field records: 24 + 2 plus 9 + 2. The tasks follow in preorder
    // with the centre at level 1, each as id, outline level, name.
    EXPECT_EQ(text.substr(tasks + 37), "70,1,1,A\r\n70,2,2,B\r\n70,3,3,E\r\n70,4,2,F\r\n");
}

TEST(Mpx, TitlesWithSeparatorsQuotesAndLineBreaksSurviveARoundTrip)
{
    const CString titles[] = {"a,b", "say \"hi\"", "two\nlines", G("中文,标题"), "\"quoted\"", "tail,"};
    CMapDocument doc;
    doc.RightRoot->Title.Text = "centre, with comma";
    for (const CString& title : titles)
        doc.AppendChild(doc.RightRoot, title, 0, true, false);
    const std::string path = FreshFolder("mpx-round") + "/map.mpx";
    ASSERT_TRUE(MpxFormat(doc).ExportMpx(path.c_str()));

    CMapDocument back;
    // The imported centre title is set on both roots.
    ASSERT_TRUE(MpxFormat(back).ImportMpx(path.c_str()));
    EXPECT_EQ(std::string(back.RightRoot->Title.Text), "centre, with comma");
    EXPECT_EQ(std::string(back.LeftRoot->Title.Text), "centre, with comma");
    std::vector<CTreeNode*> children = Children(back.RightRoot);
    ASSERT_EQ(children.size(), std::size(titles));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(U8(children[i]->Title.Text), U8(titles[i]));
    ExpectConsistent(back);
}

// Only a field that opens with a quote is quoted: a quote inside a name (inches) is a
// character, and the records after it stay records of their own.
TEST(Mpx, QuoteInsideAFieldDoesNotSwallowLaterRecords)
{
    const std::string path = FreshFolder("mpx-inch") + "/inch.mpx";
    // The inch marks sit inside their fields and stay characters. The fourth task's quoted name
    // spans a CRLF and is joined into one record, and the level-3 task then becomes its child.
    WriteBytes(path, "MPX,x,4.0\r\n61,90,3,1\r\n70,1,1,Shop\r\n70,2,2,Buy 3.5\" disks\r\n70,3,2,Buy a 5\" ruler\r\n"
                     "70,4,2,\"quoted, \"\"inner\"\"\r\nsecond line\"\r\n70,5,3,last\r\n");
    CMapDocument doc;
    ASSERT_TRUE(MpxFormat(doc).ImportMpx(path.c_str()));
    EXPECT_EQ(std::string(doc.RightRoot->Title.Text), "Shop");
    const std::vector<CTreeNode*> children = Children(doc.RightRoot);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(std::string(children[0]->Title.Text), "Buy 3.5\" disks");
    EXPECT_EQ(std::string(children[1]->Title.Text), "Buy a 5\" ruler");
    EXPECT_EQ(std::string(children[2]->Title.Text), "quoted, \"inner\"\nsecond line");
    EXPECT_EQ(ChildTitles(children[2]), "last");

    CBasicTool tool;
    EXPECT_FALSE(tool.EndsInsideQuotes("70,1,2,Buy 3.5\" disks"));
    EXPECT_TRUE(tool.EndsInsideQuotes("70,1,2,\"a \"\" b"));
    EXPECT_FALSE(tool.EndsInsideQuotes("70,1,2,\"a \"\"\""));
    EXPECT_TRUE(tool.EndsInsideQuotes("70;1;\"a;b", ';'));
    EXPECT_EQ(std::string(tool.GetField("70,1,Buy 3.5\" disks,x", ',', 3)), "x");
}

// A quoted field that never closes joins the rest of the file into one record, in
// linear time; a file that ends inside it was cut short, and is refused with that cause.
TEST(Mpx, UnclosedQuoteJoinsTheRestIntoOneRecord)
{
    const std::string path = FreshFolder("mpx-open") + "/open.mpx";
    std::string text = "MPX,x,4.0\r\n61,90,3,1\r\n70,1,1,Top\r\n70,2,2,\"open";
    // 20000 physical lines follow the unclosed quote, and all of them join the one record. The
    // file ends inside it, so the import fails with that cause and adds no node.
    for (int i = 0; i < 20000; ++i)
        text += "\r\n70," + std::to_string(i + 3) + ",2,line";
    WriteBytes(path, text + "\r\n");
    CMapDocument doc;
    MpxFormat mpx(doc);
    ASSERT_FALSE(mpx.ImportMpx(path.c_str()));
    EXPECT_NE(mpx.Failure().Find(Gbk("带引号的字段中间结束")), -1) << mpx.Failure().GetString();
    EXPECT_EQ(TreeNodeCount(doc), 0u);
}

// A NUL in a name is dropped on the way in.
TEST(Mpx, NulInANameIsDropped)
{
    const std::string path = FreshFolder("mpx-nul") + "/nul.mpx";
    // The explicit length 47 keeps the embedded NULs. Without it, the literal would end at the
    // first NUL.
    WriteBytes(path, std::string("MPX,x,4.0\r\n61,90,3,1\r\n70,1,1,T\0op\r\n70,2,2,a\0b\r\n", 47));
    CMapDocument doc;
    ASSERT_TRUE(MpxFormat(doc).ImportMpx(path.c_str()));
    EXPECT_EQ(std::string(doc.RightRoot->Title.Text), "Top");
    EXPECT_EQ(ChildTitles(doc.RightRoot), "ab");
}

TEST(Mpx, ImportReadsFieldsWhereTheFieldRecordPutsThem)
{
    const std::string path = FreshFolder("mpx-order") + "/order.mpx";
    // This field record puts name, level and ID in that order, and the tasks follow that order.
    // The expected outline shows the reader taking each field from the column the field record
    // gives.
    WriteBytes(path, "MPX,Other,4.0\r\n61,1,3,90\r\n70,Top,1,1\r\n70,Child,2,2\r\n70,Grandchild,3,3\r\n70,Second,2,4\r\n");
    CMapDocument doc;
    ASSERT_TRUE(MpxFormat(doc).ImportMpx(path.c_str()));
    EXPECT_EQ(std::string(MapPlainText(doc).GetMapPlainText()), "Top\r\n\tChild\r\n\t\tGrandchild\r\n\tSecond");
    ExpectConsistent(doc);
}

TEST(Mpx, TaskWithoutLevelAbandonsTheImport)
{
    // A level-0 task after a level-1 first task, and an empty level field, each abandon the
    // import. The document's plain text must match what it was before.
    for (const char* body : {"70,0,0,Zero\r\n", "70,5,,Empty level\r\n"}) {
        const std::string path = FreshFolder("mpx-level") + "/bad.mpx";
        WriteBytes(path, std::string("MPX,x,4.0\r\n61,90,3,1\r\n70,1,1,Top\r\n70,2,2,Child\r\n") + body);
        CMapDocument doc;
        const CString before = MapPlainText(doc).GetMapPlainText();
        EXPECT_FALSE(MpxFormat(doc).ImportMpx(path.c_str()));
        EXPECT_EQ(MapPlainText(doc).GetMapPlainText(), before) << body;
    }
}

TEST(Mpx, FilesThatAreNotMpxChangeNothing)
{
    const std::string folder = FreshFolder("mpx-not");
    WriteBytes(folder + "/plain.txt", "hello\r\n70,1,1,X\r\n");
    for (const std::string& path : {folder + "/plain.txt", folder + "/missing.mpx"}) {
        CMapDocument doc;
        EXPECT_FALSE(MpxFormat(doc).ImportMpx(path.c_str())) << path;
        EXPECT_EQ(TreeNodeCount(doc), 0u);
        // The centre keeps its default title, compared here in UTF-8.
        EXPECT_EQ(U8(doc.RightRoot->Title.Text), "中心主题");
    }
}

TEST(Mpx, ExportToAnUnwritablePlaceFails)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    const std::string folder = FreshFolder("mpx-fail");
    EXPECT_FALSE(MpxFormat(doc).ExportMpx((folder + "/missing/map.mpx").c_str()));
    WriteBytes(folder + "/old.mpx", "old");
    // Making the folder read-only stops the old file from being replaced. Permissions are restored
    // before any expectation runs, so the scratch folder can be removed.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool refused = !MpxFormat(doc).ExportMpx((folder + "/old.mpx").c_str());
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // Root may write anywhere; otherwise the refused export leaves the old file.
    if (refused) {
        EXPECT_EQ(ReadBytes(folder + "/old.mpx"), "old");
    }
}

// Real files of a project-planning program (comma and semicolon separators, a project
// summary task at level 0 in some, whose level-1 tasks then become the first nodes).
TEST(Mpx, RealFilesImportAsTheirLevelsAllow)
{
    const std::string fixtures = BRELLIX_FIXTURES_DIR "/mpx/";
    struct Case {
        const char* name;
        const char* centre;
        const char* firstLevel;
        size_t nodes;
    };
    // nodes is the TreeNodeCount each file must yield.
    const Case cases[] = {
        {"mpxj-sample1.mpx", "Summary Task", "First Sub Task,Second Sub Task,Milestone", 3},
        {"mpxj-sample.mpx", "sample", "First Task,Recurring Task,Task Relationships", 19},
        {"mpxj-sample.de.mpx", "sample", "First Task,Recurring Task,Task Relationships", 19},
        {"mpxj-calendarExceptions.mpx", "caltest98", "Task One", 1},
    };
    for (const Case& c : cases) {
        CMapDocument doc;
        ASSERT_TRUE(MpxFormat(doc).ImportMpx((fixtures + c.name).c_str())) << c.name;
        EXPECT_EQ(std::string(doc.RightRoot->Title.Text), c.centre) << c.name;
        EXPECT_EQ(ChildTitles(doc.RightRoot), c.firstLevel) << c.name;
        EXPECT_EQ(TreeNodeCount(doc), c.nodes) << c.name;
        ExpectConsistent(doc);
    }
}

// A level-0 first task names the central topic and its tasks follow one level up; in a
// file whose first task is at level 1, a level-0 task still abandons the import (see
// TaskWithoutLevelAbandonsTheImport).
TEST(Mpx, SummaryTaskAtLevelZeroIsTheCentre)
{
    const std::string path = FreshFolder("mpx-summary") + "/summary.mpx";
    WriteBytes(path, "MPX,x,4.0\r\n61,90,3,1\r\n70,1,0,Project\r\n70,2,1,Phase\r\n70,3,2,Step\r\n70,4,1,Other\r\n");
    CMapDocument doc;
    // The level-0 first task becomes the centre, and its level-1 tasks become first-level nodes.
    ASSERT_TRUE(MpxFormat(doc).ImportMpx(path.c_str()));
    EXPECT_EQ(std::string(MapPlainText(doc).GetMapPlainText()), "Project\r\n\tPhase\r\n\t\tStep\r\n\tOther");
    ExpectConsistent(doc);

    // When the first task is at level 0, a later level-0 task renames the centre instead of
    // abandoning the import.
    WriteBytes(path, "MPX,x,4.0\r\n61,90,3,1\r\n70,1,0,Project\r\n70,2,1,Phase\r\n70,3,0,Again\r\n");
    CMapDocument again;
    EXPECT_TRUE(MpxFormat(again).ImportMpx(path.c_str()));
    EXPECT_EQ(std::string(again.RightRoot->Title.Text), "Again") << "a second summary renames the centre";
}

} // namespace
