// FreeMind maps: what the export writes, what the import reads, and both checked against
// the real maps and the text export stylesheet of a program that uses the format.
#include "InterchangeSupport.h"
#include "MapFixtures.h"
#include "mapdoc/FreeMindFormat.h"
#include "mapdoc/FreeMindScanner.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/XmlLimits.h"
#include "platform/base/FileSystem.h"
#include "tests/mapdoc/EveryByteText.h"
#include "tests/mapdoc/MapDescription.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <vector>

namespace {

const char kPeerMaps[] = "/usr/share/freeplane";

std::string Wrap(const std::string& nodes) { return "<map version=\"1.0.1\">\n" + nodes + "</map>\n"; }

TEST(FreeMind, TitlesAreWrittenAsCharacterReferences)
{
    CMapDocument doc;
    const std::string text = FreeMindFormat(doc).FreeMindText();
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<map>\n"
                    "    <node ID=\"1\" TEXT=\"&#x4E2D;&#x5FC3;&#x4E3B;&#x9898;\" />\n</map>\n");
}

TEST(FreeMind, MarkupInTitlesIsEscapedOnceAndReadBackUnchanged)
{
    const CString titles[] = {"a & b", "<tag>", "\"quoted\" 'single'", "&#x41; stays text", "line\nbreak",
                              G("混合 & <中文>")};
    CMapDocument doc;
    for (const CString& title : titles)
        doc.AppendChild(doc.RightRoot, title, 0, true, false);
    const std::string text = FreeMindFormat(doc).FreeMindText();
    EXPECT_NE(text.find("TEXT=\"a &amp; b\""), std::string::npos);
    EXPECT_NE(text.find("TEXT=\"&amp;#x41; stays text\""), std::string::npos);
    EXPECT_NE(text.find("TEXT=\"&#x6DF7;&#x5408; &amp; &lt;&#x4E2D;&#x6587;&gt;\""), std::string::npos);

    // An independent parser reads exactly the titles back.
    const std::string path = FreshFolder("fm-escape") + "/map.mm";
    WriteBytes(path, text);
    const PeerResult lint = RunPeer({"xmllint", "--noout", path});
    EXPECT_EQ(lint.exitCode, 0) << lint.errors;

    CMapDocument back;
    ASSERT_TRUE(FreeMindFormat(back).LoadFreeMindText(text));
    std::vector<CTreeNode*> children = Children(back.RightRoot);
    ASSERT_EQ(children.size(), std::size(titles));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(U8(children[i]->Title.Text), U8(titles[i]));
}

TEST(FreeMind, ExportNumbersNodesAndMarksTheirSide)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    const std::string text = FreeMindFormat(doc).FreeMindText();
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<map>\n"
                    "    <node ID=\"1\" TEXT=\"A\">\n"
                    "        <node ID=\"2\" TEXT=\"B\" POSITION=\"right\">\n"
                    "            <node ID=\"3\" TEXT=\"E\" POSITION=\"right\" />\n"
                    "        </node>\n"
                    "        <node ID=\"4\" TEXT=\"F\" POSITION=\"left\" />\n"
                    "    </node>\n</map>\n");
}

TEST(FreeMind, RoundTripKeepsTitlesAndSidesAndTakesTheIdsAsCodes)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    doc.AppendChild(doc.LeftRoot->FirstChild, G("左边的孩子"), 0, true, false);
    CMapDocument back;
    ASSERT_TRUE(FreeMindFormat(back).LoadFreeMindText(FreeMindFormat(doc).FreeMindText()));
    EXPECT_EQ(U8(MapPlainText(back).GetMapPlainText()), U8(MapPlainText(doc).GetMapPlainText()));
    EXPECT_EQ(ChildTitles(back.RightRoot), "B");
    EXPECT_EQ(ChildTitles(back.LeftRoot), "F");
    EXPECT_EQ(back.LeftRoot->FirstChild->FirstChild->Direct, 0);
    EXPECT_EQ(std::string(back.RightRoot->Code), "1");
    EXPECT_EQ(std::string(back.RightRoot->FirstChild->Code), "2");
    EXPECT_EQ(std::string(back.RightRoot->FirstChild->FirstChild->Code), "3");
    EXPECT_EQ(std::string(back.LeftRoot->FirstChild->Code), "4");
    EXPECT_EQ(back.FindNodeByCode("5"), back.LeftRoot->FirstChild->FirstChild);
    ExpectConsistent(back);
}

// Nodes are made holding their file ID as code: an ID met a second time gives that node a code
// of its own, an empty ID leaves the node without one, and a node without ID keeps a fresh code.
TEST(FreeMind, RepeatedAndEmptyIdsGiveCodesAsBefore)
{
    const std::string text = Wrap("<node ID=\"c\" TEXT=\"c\">"
                                  "<node ID=\"x\" TEXT=\"first\" POSITION=\"right\"/>"
                                  "<node ID=\"x\" TEXT=\"second\" POSITION=\"right\"/>"
                                  "<node ID=\"c\" TEXT=\"root's\" POSITION=\"right\"/>"
                                  "<node ID=\"\" TEXT=\"empty\" POSITION=\"right\"/>"
                                  "<node TEXT=\"none\" POSITION=\"right\"/></node>");
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text));
    ASSERT_EQ(ChildTitles(doc.RightRoot), "first,second,root's,empty,none");
    std::vector<CTreeNode*> nodes;
    for (CTreeNode* n = doc.RightRoot->FirstChild; n; n = n->NextSibling)
        nodes.push_back(n);
    EXPECT_EQ(std::string(nodes[0]->Code), "x");
    EXPECT_EQ(doc.FindNodeByCode("x"), nodes[0]);
    for (CTreeNode* fresh : {nodes[1], nodes[2], nodes[4]}) {
        EXPECT_FALSE(fresh->Code.IsEmpty()) << fresh->Title.Text;
        EXPECT_EQ(doc.FindNodeByCode(fresh->Code), fresh) << fresh->Title.Text;
    }
    EXPECT_EQ(doc.FindNodeByCode("c"), doc.RightRoot);
    EXPECT_TRUE(nodes[3]->Code.IsEmpty());
    ExpectConsistent(doc);
}

TEST(FreeMind, FirstLevelPositionDecidesTheSideExactly)
{
    const std::string text = Wrap("<node TEXT=\"c\">"
                                  "<node TEXT=\"r\" POSITION=\"right\"><node TEXT=\"r1\" POSITION=\"left\"/></node>"
                                  "<node TEXT=\"R\" POSITION=\"Right\"/>"
                                  "<node TEXT=\"none\"/>"
                                  "<node TEXT=\"l\" POSITION=\"left\"/></node>");
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text));
    EXPECT_EQ(ChildTitles(doc.RightRoot), "r");
    EXPECT_EQ(ChildTitles(doc.RightRoot->FirstChild), "r1");  // below the first level the side is inherited
    EXPECT_EQ(doc.RightRoot->FirstChild->FirstChild->Direct, 1);
    EXPECT_EQ(ChildTitles(doc.LeftRoot), "R,none,l");
    EXPECT_EQ(std::string(doc.RightRoot->Title.Text), "c");
    EXPECT_EQ(std::string(doc.LeftRoot->Title.Text), "c");
    ExpectConsistent(doc);
}

TEST(FreeMind, NodeAttributesAreRead)
{
    struct Case {
        const char* attributes;
        int type, open, hgap, vshift;
        COLORREF color, edge;
    } cases[] = {
        {"", 1, 1, 0, 0, 0xC0C0C0, 0xC0C0C0},
        {"STYLE=\"bubble\" FOLDED=\"true\" HGAP=\"30\" VSHIFT=\"-12\"", 2, 0, 30, -12, 0xC0C0C0, 0xC0C0C0},
        {"STYLE=\"fork\" FOLDED=\"false\"", 1, 1, 0, 0, 0xC0C0C0, 0xC0C0C0},
        {"Color=\"#102030\"", 1, 1, 0, 0, 0x302010, 0xC0C0C0},
        {"COLOR=\"#a0b0c0\"", 1, 1, 0, 0, 0xC0B0A0, 0xC0C0C0},  // the spelling real files use
        {"COLOR=\"#fff\"", 1, 1, 0, 0, 0xC0C0C0, 0xC0C0C0},      // too short
    };
    for (const Case& c : cases) {
        const std::string text = Wrap(std::string("<node TEXT=\"c\"><node TEXT=\"n\" POSITION=\"right\" ") +
                                      c.attributes + "/></node>");
        CMapDocument doc;
        ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text)) << c.attributes;
        const CTreeNode* n = doc.RightRoot->FirstChild;
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Type, c.type) << c.attributes;
        EXPECT_EQ(n->Open, c.open) << c.attributes;
        EXPECT_EQ(n->Hgap, c.hgap) << c.attributes;
        EXPECT_EQ(n->Vshift, c.vshift) << c.attributes;
        EXPECT_EQ(n->Color, c.color) << c.attributes;
        EXPECT_EQ(n->Edge, c.edge) << c.attributes;
    }
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(
        Wrap("<node TEXT=\"c\"><node TEXT=\"n\"><edge COLOR=\"#0000ff\"/><edge COLOR=\"#ff0000\"/></node></node>")));
    EXPECT_EQ(doc.LeftRoot->FirstChild->Edge, 0xFF0000u);  // the first edge: blue
}

TEST(FreeMind, ArrowLinksBecomeRelationLines)
{
    struct Case {
        const char* start;
        int sgap, ssht;
    } cases[] = {{"120;45;", 120, 45}, {"132;0;", 132, 0}, {"-20;7", -20, 7}, {"120", 0, 0}, {"", 0, 0}};
    for (const Case& c : cases) {
        const std::string text =
            Wrap(std::string("<node ID=\"root\" TEXT=\"c\"><arrowlink DESTINATION=\"b\"/>"
                             "<node ID=\"a\" TEXT=\"a\" POSITION=\"right\">"
                             "<arrowlink DESTINATION=\"b\" STARTINCLINATION=\"") +
                 c.start + "\" ENDINCLINATION=\"5;6;\"/><arrowlink DESTINATION=\"nowhere\"/>"
                           "<node ID=\"b\" TEXT=\"b\"><arrowlink DESTINATION=\"root\"/></node></node>"
                           "<node TEXT=\"no id\"><arrowlink DESTINATION=\"a\"/></node></node>");
        CMapDocument doc;
        ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text));
        CBasicNode* a = doc.FindNodeByCode("a");
        CBasicNode* b = doc.FindNodeByCode("b");
        ASSERT_TRUE(a && b);
        std::vector<const CLinkLine*> lines;
        for (const CLinkLine& line : doc.RelationLines) {
            if (line.InUse)
                lines.push_back(&line);
        }
        // The central node's own links and those of a node without ID are not read.
        ASSERT_EQ(lines.size(), 3u) << c.start;
        EXPECT_EQ(lines[0]->Start, a);
        EXPECT_EQ(lines[0]->End, b);
        EXPECT_EQ(lines[0]->SGap, c.sgap) << c.start;
        EXPECT_EQ(lines[0]->SSht, c.ssht) << c.start;
        EXPECT_EQ(lines[0]->EGap, 5);
        EXPECT_EQ(lines[0]->ESht, 6);
        EXPECT_EQ(lines[1]->End, nullptr);  // a destination that names no node
        EXPECT_EQ(lines[2]->Start, b);
        EXPECT_EQ(lines[2]->End, doc.RightRoot);
        EXPECT_EQ(a->Conn, 1);
        EXPECT_EQ(doc.RightRoot->Conn, 0);
        ExpectConsistent(doc);
    }
}

// An ID names the first node read with it, even where a later node with the same ID (or the
// central node's) had to take another code: a link starts and ends at the nodes its element's
// ID and its destination name.
TEST(FreeMind, AnIdNamesTheFirstNodeReadWithIt)
{
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(
        Wrap("<node ID=\"c\" TEXT=\"c\"><node ID=\"d\" TEXT=\"first\" POSITION=\"right\"/>"
             "<node ID=\"d\" TEXT=\"second\" POSITION=\"right\"><arrowlink DESTINATION=\"d\"/>"
             "<arrowlink DESTINATION=\"c\"/></node>"
             "<node ID=\"c\" TEXT=\"third\" POSITION=\"right\"><arrowlink DESTINATION=\"third\"/></node></node>")));
    const CTreeNode* first = doc.RightRoot->FirstChild;
    ASSERT_TRUE(first && first->NextSibling && first->NextSibling->NextSibling);
    const CTreeNode* second = first->NextSibling;
    const CTreeNode* third = second->NextSibling;
    ASSERT_EQ(std::string(third->Title.Text), "third");
    EXPECT_NE(std::string(second->Code), "d");
    EXPECT_NE(std::string(third->Code), "c");
    std::vector<std::pair<const CBasicNode*, const CBasicNode*>> lines;
    for (const CLinkLine& line : doc.RelationLines) {
        if (line.InUse)
            lines.emplace_back(line.Start, line.End);
    }
    const std::vector<std::pair<const CBasicNode*, const CBasicNode*>> expected{
        {first, first}, {first, doc.RightRoot}, {doc.RightRoot, nullptr}};
    EXPECT_EQ(lines, expected);
    ExpectConsistent(doc);
}

TEST(FreeMind, ManyArrowLinksAreAllKept)
{
    std::string nodes = "<node TEXT=\"c\"><node ID=\"t\" TEXT=\"t\"/><node ID=\"s\" TEXT=\"s\">";
    for (int i = 0; i < 150; ++i)
        nodes += "<arrowlink DESTINATION=\"t\"/>";
    nodes += "</node></node>";
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(Wrap(nodes)));
    int used = 0;
    for (const CLinkLine& line : doc.RelationLines)
        used += line.InUse;
    EXPECT_EQ(used, 150);
}

TEST(FreeMind, RichContentTitlesAreTakenAsText)
{
    const std::string text = Wrap("<node TEXT=\"c\"><node ID=\"r\"><richcontent TYPE=\"NODE\"><html><head/><body>"
                                  "<p>First   line</p><p>second <b>bold</b></p></body></html></richcontent>"
                                  "<richcontent TYPE=\"NOTE\"><html><body><p>note</p></body></html></richcontent>"
                                  "</node></node>");
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text));
    EXPECT_EQ(std::string(doc.LeftRoot->FirstChild->Title.Text), "First line\nsecond bold");
}

TEST(FreeMind, FilesWithoutDeclarationAreReadAsUtf8)
{
    const std::string path = FreshFolder("fm-utf8") + "/map.mm";
    WriteBytes(path, "<map version=\"0.9.0\"><node TEXT=\"&#x4e2d;&#x5FC3; \xE4\xB8\xBB\xE9\xA2\x98\">"
                     "<node TEXT=\"caf\xC3\xA9\" POSITION=\"right\"/></node></map>");
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindFile(path.c_str()));
    EXPECT_EQ(U8(doc.RightRoot->Title.Text), "中心 主题");
    EXPECT_EQ(U8(doc.RightRoot->FirstChild->Title.Text), "café");
}

// Malformed UTF-8 reaches the parser repaired: a lead byte ending a value (the last byte
// of an 18-byte file) would otherwise send it past the end of the text.
TEST(FreeMind, MalformedUtf8IsReadSafely)
{
    const std::string folder = FreshFolder("fm-lead");
    for (const char* lead : {"\xF0", "\xE4", "\xC3", "\xE4\xB8", "\xFF"}) {
        const std::string path = folder + "/lead.mm";
        WriteBytes(path, std::string("<map><node TEXT=\"") + lead);
        CMapDocument doc;
        EXPECT_FALSE(FreeMindFormat(doc).LoadFreeMindFile(path.c_str()));
        EXPECT_EQ(TreeNodeCount(doc), 0u);
    }
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText("<map><node TEXT=\"a\xE4\xB8" "b\xF0\"/></map>"));
    EXPECT_EQ(U8(doc.RightRoot->Title.Text), "a??b?");
}

// A file is read a piece at a time: a text repaired piece by piece, cut anywhere, even inside a
// sequence, is the text repaired whole.
TEST(FreeMind, ATextRepairedPieceByPieceIsTheTextRepairedWhole)
{
    const std::string parts[] = {"a", "<", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xE4\xB8",
                                 "\xF0\x9F", "\xC3", "\x80", "\xBF\xBF", "\xFF", "\xC0\xAF", "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80", "\xE0\x80\xAF"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) text += parts[random() % std::size(parts)];
        const std::string whole = RepairUtf8(text);
        // Every cut into two pieces, then a few cuts into many.
        std::vector<std::vector<size_t>> cutLists;
        for (size_t cut = 0; cut <= text.size(); ++cut) cutLists.push_back({cut});
        for (int many = 0; many < 5; ++many) {
            std::vector<size_t> cuts;
            for (size_t at = 0; at < text.size(); at += 1 + random() % 3) cuts.push_back(at);
            cutLists.push_back(cuts);
        }
        for (const std::vector<size_t>& cuts : cutLists) {
            std::string repaired;
            std::string held;
            size_t from = 0;
            for (const size_t cut : cuts) {
                const std::string piece = held + text.substr(from, cut - from);
                const size_t left = RepairUtf8Piece(piece, repaired);
                ASSERT_LE(left, 3u);
                held = piece.substr(piece.size() - left);
                from = cut;
            }
            RepairUtf8(held + text.substr(from), repaired);
            ASSERT_EQ(repaired, whole) << "cuts " << cuts.size() << " of " << text.size() << " bytes";
        }
    }
}

// A file larger than the pieces it is read in, with characters of several bytes across their
// edges and a byte that is no character, reads as its text does; so does a file the scanner leaves
// to the XML library.
TEST(FreeMind, AFileReadInPiecesGivesTheMapItsTextGives)
{
    std::string nodes;
    for (int i = 0; i < 20000; ++i)
        nodes += "<node TEXT=\"\xE4\xB8\xAD\xE6\x96\x87 " + std::to_string(i) + (i % 997 == 0 ? "\xFF" : "") +
                 " \xF0\x9F\x98\x80\" POSITION=\"right\"/>";
    std::string big = Wrap("<node TEXT=\"centre\">" + nodes + "</node>");
    ASSERT_GT(big.size(), 3u * 256 * 1024);
    // Blanks after the centre's title put a character of four bytes across the first piece's end.
    const size_t before = big.rfind("\xF0\x9F\x98\x80", 256 * 1024 - 3);
    big.insert(big.find("centre") + 6, 256 * 1024 - 2 - before, ' ');
    ASSERT_EQ(big.compare(256 * 1024 - 2, 4, "\xF0\x9F\x98\x80"), 0);
    const std::string leftToTheLibrary = Wrap("<node TEXT=\"c\"><node TEXT=\"&nbsp; &unknown a&b\"/></node>");
    const std::string folder = FreshFolder("fm-pieces");
    for (const std::string* text : {static_cast<const std::string*>(&big), &leftToTheLibrary}) {
        WriteBytes(folder + "/map.mm", *text);
        CMapDocument fromText;
        ASSERT_TRUE(FreeMindFormat(fromText).LoadFreeMindText(*text));
        CMapDocument fromFile;
        ASSERT_TRUE(FreeMindFormat(fromFile).LoadFreeMindFile((folder + "/map.mm").c_str()));
        EXPECT_EQ(DescribeMap(fromFile), DescribeMap(fromText));
    }
}

TEST(FreeMind, UnreadableFilesChangeNothing)
{
    const std::string folder = FreshFolder("fm-bad");
    WriteBytes(folder + "/other.mm", "<?xml version=\"1.0\"?><mindmap><node TEXT=\"x\"/></mindmap>");
    WriteBytes(folder + "/broken.mm", "<map><node TEXT=\"x\"></map>");
    std::string deep = "<map><node TEXT=\"c\">";
    for (int i = 0; i < 5000; ++i)
        deep += "<node>";
    WriteBytes(folder + "/deep.mm", deep);
    for (const char* name : {"other.mm", "broken.mm", "deep.mm", "missing.mm"}) {
        CMapDocument doc;
        EXPECT_FALSE(FreeMindFormat(doc).LoadFreeMindFile((folder + "/" + name).c_str())) << name;
        EXPECT_EQ(TreeNodeCount(doc), 0u);
        EXPECT_EQ(U8(doc.RightRoot->Title.Text), "中心主题");
    }
}

TEST(FreeMind, ExportReportsFailure)
{
    CMapDocument doc;
    const std::string folder = FreshFolder("fm-fail");
    EXPECT_FALSE(FreeMindFormat(doc).ExportFreeMind((folder + "/missing/map.mm").c_str()));
    EXPECT_TRUE(FreeMindFormat(doc).ExportFreeMind((folder + "/map.mm").c_str()));
    EXPECT_EQ(ReadBytes(folder + "/map.mm"), FreeMindFormat(doc).FreeMindText());
}

// ---- the scanner beside the XML library ------------------------------------------------

// A text read by the import (the scanner where it can) and by the XML library alone, each into
// a map that holds one node of its own beforehand.
struct TwoReads {
    bool scanned = false;  // the scanner read the text itself
    bool imported = false;
    bool library = false;
    std::string importedMap;
    std::string libraryMap;
};

TwoReads ReadBothWays(const std::string& text)
{
    TwoReads reads;
    std::string copy = RepairUtf8(text);
    FreeMindNodes nodes;
    reads.scanned = WithinXmlLimits(copy) && FreeMindScanner::Scan(copy, nodes);
    CMapDocument imported;
    imported.AppendChild(imported.RightRoot, "before", 0, true, false);
    reads.imported = FreeMindFormat(imported).LoadFreeMindText(text);
    reads.importedMap = DescribeMap(imported);
    CMapDocument library;
    library.AppendChild(library.RightRoot, "before", 0, true, false);
    reads.library = FreeMindFormat(library).ReadWithXmlLibrary(text);
    reads.libraryMap = DescribeMap(library);
    ExpectConsistent(imported);
    return reads;
}

// Our own files, the scanner reading them: the same map as the library's (the files of other
// programs are compared in FreeMindPeer).
TEST(FreeMindScanner, ReadsOurExportAsTheXmlLibraryDoes)
{
    CMapDocument ours;
    BuildAbefMap(ours);
    ours.RightRoot->Title.Text = G("中心主题");
    ours.AppendChild(ours.LeftRoot->FirstChild, G("左边 & <右边> \"引号\""), 0, true, false);
    ours.AppendChild(ours.RightRoot->FirstChild, CString(EveryByteText()), 0, true, false);
    const TwoReads reads = ReadBothWays(FreeMindFormat(ours).FreeMindText());
    EXPECT_TRUE(reads.scanned);
    EXPECT_TRUE(reads.imported && reads.library);
    EXPECT_EQ(reads.importedMap, reads.libraryMap);
}

// What the scanner reads (first column true) it reads as the library does; whatever else a
// file holds, quirk or fault, is left to the library, so both reads agree on every text.
TEST(FreeMindScanner, ReadsWhatItTakesAsTheXmlLibraryAndLeavesTheRestToIt)
{
    auto map = [](const std::string& centreContent) {
        return "<map version=\"1.0.1\">\n<node ID=\"c\" TEXT=\"centre\">" + centreContent + "</node>\n</map>\n";
    };
    const struct Case {
        bool scanned;
        std::string text;
    } cases[] = {
        {true, map("<node ID=\"a\" TEXT=\"a\" POSITION=\"right\" HGAP=\"12\" VSHIFT=\"-3\" STYLE=\"bubble\" "
                   "FOLDED=\"true\" COLOR=\"#102030\"><edge COLOR=\"#a0b0c0\"/><edge Color=\"#ffffff\"/>"
                   "<node TEXT=\"a1\" Color=\"#010203\" COLOR=\"#040506\"><edge WIDTH=\"2\"/></node></node>")},
        {true, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding='UTF-8' standalone=\"yes\" ?>\n<!-- made by hand -->" +
                   map("<node TEXT=\"x\"/>") + "<!-- after -->\n"},
        {true, map("<node TEXT=\"&amp;&lt;&gt;&quot;&apos; &#x4E2D;&#20013;&#x0041;&#65;&#x1F600;&#xD800;&#x10FFFF;"
                   "&#x1FFFFF; \xE4\xB8\xAD\xC3\xA9\"/>")},
        {true, map("<node TEXT=\"tab\there\r\nline &gt; <less\"/><node TEXT='single \"quoted\"'/>"
                   "<node TEXT = \"blanks\"\n\tID\n=\n'b'\n/><node TEXT=\"\"/><node TEXT=\"end\"></node\n >")},
        {true, map("<node TEXT=\"links\" ID=\"l\"><arrowlink DESTINATION=\"c\" STARTINCLINATION=\"1;2;\"/>"
                   "<node ID=\"k\" TEXT=\"child\"><arrowlink DESTINATION=\"l\" ENDINCLINATION=\"7;8;\"/></node>"
                   "<arrowlink DESTINATION=\"k\"/><arrowlink DESTINATION=\"nowhere\"/></node>"
                   "<arrowlink DESTINATION=\"l\"/><node TEXT=\"no id\"><arrowlink DESTINATION=\"l\"/></node>")},
        {true, "<map><node><richcontent TYPE=\"NOTE\"><html><body><p>note</p></body></html></richcontent>"
               "<node TEXT=\"first\"/><richcontent TYPE=\"NODE\"><html>\n <head/><body><p>Rich &amp; "
               "<b>bold</b>&#160;text</p><!-- c --><p>  second\tline </p></body></html></richcontent>"
               "<richcontent TYPE=\"NODE\"><p>not this one</p></richcontent>"
               "<node ID=\"r\"><richcontent TYPE=\"&#78;ODE\"><html><body>by reference</body></html></richcontent>"
               "</node><node TEXT=\"text wins\"><richcontent TYPE=\"NODE\"><p>rich</p></richcontent></node>"
               "<node><richcontent TYPE=\"NODE\"/></node><node/></node></map>"},
        {true, "<map><node TEXT=\"c\">text <node TEXT=\"a\">more text &amp; &#x41; > </node><font SIZE=\"12\"/>"
               "<hook NAME=\"x\"><Parameters a=\"1\"/><text>hook text</text></hook><attribute NAME=\"n\" "
               "VALUE=\"v\"/></node><node TEXT=\"second centre\"><node TEXT=\"ignored\"/></node>"
               "<other><node TEXT=\"not read\"/></other></map>"},
        {true, "<map/>"},
        {true, "<map><!-- only a comment --></map>"},
        {true, "<map><node ID=\"c\" TEXT=\"c\"><node ID=\"c\" TEXT=\"same id as the centre\" POSITION=\"right\"/>"
               "<node ID=\"\" TEXT=\"empty id\"/><node ID=\"d\" TEXT=\"d\"/><node ID=\"d\" TEXT=\"d again\">"
               "<arrowlink DESTINATION=\"d\"/></node></node></map>"},
        // Left to the library: its quirks and its refusals.
        {false, map("<node TEXT=\"a\" TEXT=\"twice\"/>")},
        {false, map("<node TEXT=unquoted/>")},
        {false, map("<node TEXT=\"a\"ID=\"no blank\"/>")},
        {false, map("<node TEXT=\"&nbsp; &unknown a&b\"/>")},
        {false, map("<node TEXT=\"&#x; &#;\"/>")},
        {false, map("<node TEXT=\"&#65 no semicolon\"/>")},
        {false, map("<node TEXT=\"&#X41; capital\"/>")},
        {false, map("<node TEXT=\"&#x0000041; long\"/>")},
        {false, map("<node TEXT=\"&#x200000; too large\"/>")},
        {false, map("<node TEXT=\"a\"></nodes>")},
        {false, map("<node TEXT=\"a\"><node></node>")},
        {false, map("<node \xE4\xB8\xAD=\"name\"/>")},
        {false, map("<!DOCTYPE node><node TEXT=\"a\"/>")},
        {false, map("<![CDATA[<node TEXT=\"a\"/>]]>")},
        {false, map("<?pi?><node TEXT=\"a\"/>")},
        {false, map("< node TEXT=\"a\"/>")},
        {false, map("<node TEXT=\"a\" / >")},
        {false, map("text &unknown; <node TEXT=\"a\"/>")},
        {false, map("<!-- open comment <node TEXT=\"a\"/>")},
        {false, "<?xml-stylesheet href=\"x\"?>" + map("")},
        {false, "<?xml version=\"1.0\" ?>junk" + map("")},
        {false, map("") + "junk"},
        {false, map("") + "<map/>"},
        {false, map("") + "<unclosed"},
        {false, std::string(map("<node TEXT=\"a\"/>")).insert(20, 1, '\0')},
        {false, map("") + std::string(1, '\0') + "<junk"},
        {false, "<mindmap><node TEXT=\"a\"/></mindmap>"},
        {false, "<map><node TEXT=\"a\"><richcontent TYPE=\"NODE\"><p>&nbsp;</p></richcontent></node></map>"},
        {false, "<map><node><richcontent TYPE=\"NODE\"><p><![CDATA[x]]></p></richcontent></node></map>"},
        {false, "<map><node TEXT=\"\v\"\f/></map>"},
        {false, ""},
        {false, "   "},
    };
    for (const Case& c : cases) {
        const TwoReads reads = ReadBothWays(c.text);
        EXPECT_EQ(reads.scanned, c.scanned) << c.text;
        EXPECT_EQ(reads.imported, reads.library) << c.text;
        EXPECT_EQ(reads.importedMap, reads.libraryMap) << c.text;
    }
}

// A node deeper than a map may hold is left out with its branch, while links to and from its
// element are still looked up by their IDs, as the library's read does: the scanner reads a
// file whose deepest element is such a node, and leaves one with elements below it (deeper
// than a text may nest) to the library.
TEST(FreeMindScanner, ANodeTooDeepLeavesOutItsBranchAsBefore)
{
    const int depth = kMaxXmlDepth - 2;  // tree depth of the deepest node: below the map and the centre
    for (const bool below : {false, true}) {
        std::string text = "<map><node ID=\"c\" TEXT=\"c\">";
        for (int i = 1; i < depth; ++i)
            text += "<node ID=\"n" + std::to_string(i) + "\" TEXT=\"" + std::to_string(i) + "\">";
        text += "<node ID=\"deep\" TEXT=\"too deep\"" +
                std::string(below ? "><arrowlink DESTINATION=\"n1\"/><node TEXT=\"below\"/></node>" : "/>");
        for (int i = 1; i < depth; ++i)
            text += "</node>";
        text += "<node ID=\"last\" TEXT=\"after\"><arrowlink DESTINATION=\"deep\"/>"
                "<arrowlink DESTINATION=\"n1\"/></node></node></map>";
        const TwoReads reads = ReadBothWays(text);
        EXPECT_EQ(reads.scanned, !below);
        EXPECT_TRUE(reads.imported);
        EXPECT_EQ(reads.importedMap, reads.libraryMap);
        EXPECT_EQ(reads.importedMap.find("too deep"), std::string::npos);
    }
}

// Every cut of a file (a download that stopped, a disk that filled) reads as the library reads
// it, and a cut that cannot be read leaves the map as it was.
TEST(FreeMindScanner, EveryCutOfAFileReadsAsTheXmlLibraryReadsIt)
{
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0.1\">\n<!-- c -->\n"
        "<node ID=\"c\" TEXT=\"&#x4E2D;&#x5FC3;\">\n  <node ID=\"a\" TEXT=\"a &amp; b\" POSITION=\"right\">"
        "<edge COLOR=\"#ff0000\"/><arrowlink DESTINATION=\"b\" STARTINCLINATION=\"3;4;\"/></node>\n"
        "  <node ID=\"b\" POSITION=\"left\"><richcontent TYPE=\"NODE\"><html><body><p>rich</p></body></html>"
        "</richcontent><node TEXT=\"\xE5\xAD\x90\" FOLDED=\"true\"/></node>\n</node>\n</map>\n";
    const std::string untouched = [] {
        CMapDocument doc;
        doc.AppendChild(doc.RightRoot, "before", 0, true, false);
        return DescribeMap(doc);
    }();
    for (size_t length = 0; length <= text.size(); ++length) {
        const TwoReads reads = ReadBothWays(text.substr(0, length));
        ASSERT_EQ(reads.imported, reads.library) << length;
        ASSERT_EQ(reads.importedMap, reads.libraryMap) << length;
        if (!reads.imported) {
            ASSERT_EQ(reads.importedMap, untouched) << length;
        }
    }
}

// A file whose fault comes after many good nodes is refused whole: the map keeps what it held,
// not the nodes read before the fault.
TEST(FreeMind, AFaultAfterGoodNodesChangesNothing)
{
    std::string nodes;
    for (int i = 0; i < 500; ++i)
        nodes += "<node ID=\"" + std::to_string(i) + "\" TEXT=\"node " + std::to_string(i) + "\"/>";
    for (const char* fault : {"<node TEXT=\"x\"></nod>", "<node TEXT=\"&#65\"/>", "<node TEXT=\"x\">"}) {
        CMapDocument doc;
        doc.AppendChild(doc.RightRoot, "kept", 0, true, false);
        const std::string before = DescribeMap(doc);
        EXPECT_FALSE(FreeMindFormat(doc).LoadFreeMindText(Wrap("<node TEXT=\"c\">" + nodes + fault + "</node>")))
            << fault;
        EXPECT_EQ(DescribeMap(doc), before) << fault;
    }
}

// ---- against a program that uses the format -------------------------------------------

std::vector<std::string> PeerMaps()
{
    std::vector<std::string> maps;
    for (const char* folder : {kPeerMaps, BRELLIX_FIXTURES_DIR "/freemind"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".mm")
                maps.push_back(entry.path().string());
        }
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

TEST(FreeMindPeer, EveryShippedMapImportsWithAllItsNodes)
{
    const std::vector<std::string> maps = PeerMaps();
    ASSERT_GE(maps.size(), 12u) << "the freeplane package ships its maps in " << kPeerMaps;
    for (const std::string& path : maps) {
        const PeerResult count = RunPeer({"xmllint", "--xpath", "count(/map/node//node)", path});
        ASSERT_EQ(count.exitCode, 0) << path << count.errors;
        CMapDocument doc;
        // A folder listing's names are the system's: the program takes them in its own form.
        ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindFile(CString(files::FromNativePath(path)))) << path;
        EXPECT_EQ(std::to_string(TreeNodeCount(doc)) + "\n", count.output) << path;
        ExpectConsistent(doc);
        // The scanner reads them all, each as the XML library does.
        std::string text = RepairUtf8(ReadBytes(path));
        FreeMindNodes nodes;
        EXPECT_TRUE(FreeMindScanner::Scan(text, nodes)) << path;
        CMapDocument library;
        ASSERT_TRUE(FreeMindFormat(library).ReadWithXmlLibrary(ReadBytes(path))) << path;
        EXPECT_EQ(DescribeMap(doc), DescribeMap(library)) << path;
    }
}

// The outline the peer's text export makes of a file: depth from its numbering, title after it.
std::string OutlineFromPeerText(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string outline;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find(' ');
        const std::string number = line.substr(0, blank);
        const int depth = static_cast<int>(std::count(number.begin(), number.end(), '.'));
        if (!outline.empty())
            outline += "\r\n";
        outline += std::string(static_cast<size_t>(depth), '\t') + line.substr(blank + 1);
    }
    return outline;
}

TEST(FreeMindPeer, ItsTextExportOfOurFileGivesOurOutline)
{
    CMapDocument doc;
    doc.RightRoot->Title.Text = G("项目计划");
    CTreeNode* a = doc.AppendChild(doc.RightRoot, G("目标 & 范围"), 0, true, false);
    doc.AppendChild(a, "<scope> \"one\"", 0, true, false);
    doc.AppendChild(a, G("里程碑"), 0, true, false);
    CTreeNode* b = doc.AppendChild(doc.LeftRoot, G("风险"), 0, true, false);
    doc.AppendChild(doc.AppendChild(b, G("资源"), 0, true, false), "&#x41;", 0, true, false);
    doc.AppendChild(doc.LeftRoot, "Plain ASCII", 0, true, false);

    const std::string path = FreshFolder("fm-peer") + "/ours.mm";
    ASSERT_TRUE(FreeMindFormat(doc).ExportFreeMind(path.c_str()));
    const PeerResult text = RunPeer({"xsltproc", std::string(kPeerMaps) + "/resources/xslt/mm2text.xsl", path});
    ASSERT_EQ(text.exitCode, 0) << text.errors;
    EXPECT_EQ(OutlineFromPeerText(text.output), U8(MapPlainText(doc).GetMapPlainText()));
}

} // namespace

// The text of every byte (EveryByteText) printed as the format printed it before its escaping
// was shared with the other formats (the golden file holds those bytes).
TEST(FreeMind, EveryByteOfATitleIsPrintedAsBefore)
{
    const std::string title = EveryByteText();
    CMapDocument doc;
    doc.AppendChild(doc.RightRoot, CString(title), 0, true, false);
    const std::string printed = FreeMindFormat(doc).FreeMindText();
    if (const char* out = std::getenv("BRELLIX_TEST_OUT"))
        files::WriteAtomically(std::string(out) + "/every-byte-freemind.mm", printed);
    const auto golden = files::ReadAll(std::string(BRELLIX_SOURCE_DIR) + "/tests/mapdoc/golden/every-byte-freemind.mm");
    ASSERT_TRUE(golden);
    EXPECT_EQ(printed, *golden);
}
