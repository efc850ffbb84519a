#include "MapFixtures.h"

#include "mapdoc/XmlTextWriter.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "tests/mapdoc/EveryByteText.h"

#include <filesystem>
#include <functional>
#include <cstdlib>
#include <tinyxml.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::string Golden(const char* name)
{
    auto text = files::ReadAll(std::string(BRELLIX_SOURCE_DIR) + "/tests/mapdoc/golden/" + name);
    EXPECT_TRUE(text) << name;
    return text ? *text : std::string();
}

// The value of the first attribute `name` after `from` in a printed text, or nullopt.
std::optional<std::string> AttributeAfter(const std::string& text, const std::string& from, const std::string& name)
{
    size_t at = text.find(from);
    if (at == std::string::npos)
        return std::nullopt;
    size_t end = text.find('>', at);
    size_t attr = text.find(" " + name + "=\"", at);
    if (attr == std::string::npos || attr > end)
        return std::nullopt;
    attr += name.size() + 3;
    return text.substr(attr, text.find('"', attr) - attr);
}

int RunProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The map's full text in the store's layout (line break "\n") or the map file's (CR LF).
std::string FullText(const CMapDocument& doc, const std::string& lineBreak, const char* scratch)
{
    if (lineBreak == "\n") return doc.ExportMapXml().str();
    const std::string path = ScratchFolder(scratch) + ".tmap";
    EXPECT_TRUE(doc.ExportTmapFile(CString(path)));
    const auto text = files::ReadAll(path);
    return text ? *text : std::string();
}

// What the XML library prints for the document it parses from `text` (CR LF read as LF) into
// `parsed`, or why it could not parse it.
std::string PrintedByTheXmlLibrary(const std::string& text, const char* indent, const char* lineBreak,
                                   TiXmlDocument& parsed)
{
    std::string input;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) input += text[i];
    parsed.Parse(input.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (parsed.Error()) return std::string("not parsed: ") + parsed.ErrorDesc();
    TiXmlPrinter printer;
    printer.SetIndent(indent);
    printer.SetLineBreak(lineBreak);
    parsed.Accept(&printer);
    return printer.Str();
}

// The titles of both trees (right, then left) with their depths, in pre-order: of the map, and
// of the Node elements of a printed NodeSet.
std::vector<std::pair<int, std::string>> TitlesInPreorder(const CMapDocument& doc)
{
    std::vector<std::pair<int, std::string>> titles;
    for (const CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (const CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root))
            titles.emplace_back(CTreeNode::GetDepth(n, root), n->Title.Text.str());
    return titles;
}

std::vector<std::pair<int, std::string>> TitlesInPreorder(const TiXmlElement* nodeSet)
{
    std::vector<std::pair<int, std::string>> titles;
    std::vector<std::pair<const TiXmlElement*, int>> stack;
    for (const TiXmlElement* n = nodeSet->LastChild() ? nodeSet->LastChild()->ToElement() : nullptr; n;
         n = n->PreviousSibling() ? n->PreviousSibling()->ToElement() : nullptr)
        stack.emplace_back(n, 0);
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        titles.emplace_back(depth, n->Attribute("Name") ? n->Attribute("Name") : "");
        for (const TiXmlNode* c = n->LastChild(); c; c = c->PreviousSibling())
            if (c->ToElement())
                stack.emplace_back(c->ToElement(), depth + 1);
    }
    return titles;
}

struct MapXmlWrite : ::testing::Test {
    FakeMapHost host;
    CMapDocument doc{&host};
};

} // namespace

TEST_F(MapXmlWrite, GoldenFullAndLightTexts)
{
    BuildSampleMap(doc);
    EXPECT_EQ(WithoutArchives(U8(doc.ExportMapXml())), Golden("sample-full.xml"));
    EXPECT_EQ(WithoutArchives(U8(doc.MapToSnapshotXml())), Golden("sample-light.xml"));
}

TEST_F(MapXmlWrite, NewMapLightForm)
{
    const std::string text = U8(doc.MapToSnapshotXml());
    const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"GBK\" ?>\n") +
                                 "<Map State=\"1\" MTime=\"\" MAddr=\"\" MMemo=\"\">\n\t<NodeSet>\n\t\t<Node Name=\"中心主题\" Code=\"" +
                                 doc.RightRoot->Code.str() +
                                 "\" Hgap=\"0\" Vshift=\"0\" Type=\"1\" Color=\"#8B0000\" Edge=\"#C0C0C0\" Border=\"#C0C0C0\" "
                                 "Open=\"1\" Conn=\"0\" Round=\"0\" Size=\"100\" Password=\"0\" Blink=\"0\" Font=\"新宋体\" "
                                 "Direct=\"1\" Unit=\"0\" />\n\t\t<Node Name=\"中心主题\" Code=\"" +
                                 doc.LeftRoot->Code.str() +
                                 "\" Hgap=\"0\" Vshift=\"0\" Type=\"1\" Color=\"#8B0000\" Edge=\"#C0C0C0\" Border=\"#C0C0C0\" "
                                 "Open=\"1\" Conn=\"0\" Round=\"0\" Size=\"100\" Password=\"0\" Blink=\"0\" Font=\"新宋体\" "
                                 "Direct=\"0\" Unit=\"0\" />\n\t</NodeSet>\n\t<LinkSet />\n\t<FloatSet />\n\t<ImageSet />\n</Map>\n";
    EXPECT_EQ(text, expected);
}

TEST_F(MapXmlWrite, WholeMapWritesSideOfTreeCopiesWriteField)
{
    CTreeNode* left = doc.AppendChild(doc.LeftRoot, "L", 0, true, false);
    left->Direct = 1;  // a stray field: the whole-map writers go by the tree
    EXPECT_EQ(AttributeAfter(doc.ExportMapXml().str(), "Name=\"L\"", "Direct"), "0");
    EXPECT_EQ(AttributeAfter(doc.MapToSnapshotXml().str(), "Name=\"L\"", "Direct"), "0");
    doc.BranchToXml(left);
    EXPECT_EQ(AttributeAfter(doc.CopyBuffer.str(), "Name=\"L\"", "Direct"), "1");
    left->Direct = 0;
}

TEST_F(MapXmlWrite, SymbolsAndAttachments)
{
    struct Case {
        int symbol;
        int kind;
        const char* unit;
        bool imageBinInFull;
    } cases[] = {{5, 4, "6", false}, {1025, 0, "2", true}, {0, 64, "64", false}};
    for (const Case& c : cases) {
        doc.NewMap();
        CTreeNode* n = doc.AppendChild(doc.RightRoot, "n", 0, true, false);
        n->Symbol.Shown = c.symbol != 0;
        n->Symbol.Id = c.symbol;
        n->Attachment.Shown = c.kind != 0;
        n->Attachment.Id = c.kind;
        n->Attachment.Text = "att";
        const std::string full = doc.ExportMapXml().str();
        const std::string light = doc.MapToSnapshotXml().str();
        EXPECT_EQ(AttributeAfter(full, "Name=\"n\"", "Unit"), c.unit);
        EXPECT_EQ(AttributeAfter(full, "Name=\"n\"", "Icon").has_value(), c.symbol != 0);
        EXPECT_EQ(AttributeAfter(full, "Name=\"n\"", "ImageBin").has_value(), c.imageBinInFull) << c.symbol;
        EXPECT_FALSE(AttributeAfter(light, "Name=\"n\"", "ImageBin").has_value());
        EXPECT_EQ(AttributeAfter(full, "Name=\"n\"", "Tach"), c.kind ? std::optional<std::string>("att") : std::nullopt);
    }
    EXPECT_EQ(AttributeAfter(doc.ExportMapXml().str(), "Name=\"n\"", "Tach"), "att");

    CTreeNode* packed = doc.AppendChild(doc.RightRoot, "p", 0, true, false);
    packed->Attachment.Shown = 1;
    packed->Attachment.Id = 16;
    packed->Attachment.Text = "packed";
    auto tach = AttributeAfter(doc.MapToSnapshotXml().str(), "Name=\"p\"", "Tach");
    ASSERT_TRUE(tach);
    EXPECT_EQ(tach->substr(0, 8), "504B0304");
    EXPECT_EQ(tach->find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(MapXmlWrite, RecordsWithoutBothEndsAreLeftOut)
{
    CTreeNode* a = doc.AppendChild(doc.RightRoot, "a", 0, true, false);
    CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
    line.Start = a;
    doc.NodeArms[static_cast<size_t>(doc.TakeArmSlot())].Target = nullptr;
    for (const CString& text : {doc.ExportMapXml(), doc.MapToSnapshotXml()}) {
        EXPECT_EQ(text.Find("<Link "), -1);
        EXPECT_EQ(text.Find("<Curv "), -1);
    }
}

TEST_F(MapXmlWrite, PicturesKeepTheirBytesWhateverTheirType)
{
    doc.AddImageNodeFromData(0, 0, "\xFF\xD8jpeg", "JPG");
    doc.AddImageNodeFromData(0, 0, "png!", "png");
    const std::string full = doc.ExportMapXml().str();
    EXPECT_EQ(AttributeAfter(full, "<Image Type=\"JPG\"", "XBin"), "FFD86A706567");
    EXPECT_EQ(AttributeAfter(full, "<Image Type=\"png\"", "XBin"), "706E6721");
}

TEST_F(MapXmlWrite, NodeCopyCarriesStateOnly)
{
    CTreeNode* a = doc.AppendChild(doc.RightRoot, "a", 0, true, false);
    doc.AppendChild(a, "a1", 0, true, false);
    doc.MMemo = "memo";
    EXPECT_TRUE(doc.CopyNodeToBuffer(a));
    const std::string text = doc.CopyBuffer.str();
    EXPECT_NE(text.find("<Map State=\"1\">"), std::string::npos) << text;
    EXPECT_EQ(text.find("a1"), std::string::npos);
    EXPECT_TRUE(doc.CopyBranchToBuffer(a));
    EXPECT_NE(doc.CopyBuffer.Find("a1"), -1);
    EXPECT_NE(doc.CopyBuffer.Find("MMemo=\"memo\""), -1);
    EXPECT_EQ(doc.CopyBuffer.Find("<LinkSet"), -1);
}

TEST_F(MapXmlWrite, MapFileHasCrLfAndFourSpaceIndent)
{
    BuildSampleMap(doc);
    const std::string folder = ScratchFolder("tmap");
    std::filesystem::create_directories(folder);
    const CString path = CString(folder + "/sample.tmap");
    ASSERT_TRUE(doc.ExportTmapFile(path));
    auto bytes = files::ReadAll(path.str());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 5), "<?xml");  // no byte-order mark
    EXPECT_NE(bytes->find("\r\n    <NodeSet>\r\n        <Node "), std::string::npos);
    EXPECT_EQ(bytes->find("\t"), std::string::npos);
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < bytes->size(); ++i) {
        if ((*bytes)[i] == '\n') {
            ++lf;
            crlf += i > 0 && (*bytes)[i - 1] == '\r';
        }
    }
    EXPECT_EQ(lf, crlf);
    EXPECT_FALSE(doc.ExportTmapFile(CString(folder + "/missing/folder/x.tmap")));
}

// The declaration names the code page the bytes are in, so titles with characters
// outside the older, smaller code page (喆, 镕) still parse for outside tools.
TEST_F(MapXmlWrite, FullFormIsWellFormedForAnOutsideParser)
{
    BuildSampleMap(doc);
    doc.AppendChild(doc.RightRoot, Gbk("朱镕基 喆"), 0, true, false);
    doc.AddFloatNode(3, 4, Gbk("镕"), 0);
    const std::string folder = ScratchFolder("xmllint");
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : {std::pair{"full.xml", doc.ExportMapXml()}, {"light.xml", doc.MapToSnapshotXml()}}) {
        const std::string path = folder + "/" + name;
        ASSERT_TRUE(files::WriteAtomically(path, text.view()));
        EXPECT_EQ(RunProgram({"xmllint", "--noout", path}), 0) << name;
    }
    const std::string tmap = folder + "/sample.tmap";
    ASSERT_TRUE(doc.ExportTmapFile(CString(tmap)));
    EXPECT_EQ(RunProgram({"xmllint", "--noout", tmap}), 0);
}

TEST_F(MapXmlWrite, TextIsWhatTheXmlLibraryPrintsForTheSameDocument)
{
    // Every byte below 32, the five markup characters, a character reference written
    // by the user, and code page text, beside plain values short and long (which the writer
    // puts together whole): parsed and printed again by the XML library, the writer's text
    // comes back byte for byte, in both layouts.
    std::string tricky = "&#x41; <a href=\"x\">'q'</a> & more " + Gbk("中文").str();
    for (char c = 1; c < 32; ++c)
        tricky += c;
    BuildSampleMap(doc);
    CTreeNode* n = doc.AppendChild(doc.LeftRoot, CString(tricky), 0, true, false);
    n->Memo = std::make_unique<CMemoNode>(CString("it's"));
    doc.MMemo = CString(tricky);
    doc.AddFloatNode(-5, 7, "\"quoted\"", 0);
    // Plain titles of every length around the one past which the writer no longer puts an
    // attribute together whole.
    for (size_t length = 165; length <= 192; ++length)
        doc.AppendChild(doc.RightRoot, CString(std::string(length, 'p') + Gbk("长").str()), 0, true, false);
    for (const auto& [indent, lineBreak] : {std::pair{"\t", "\n"}, {"    ", "\r\n"}}) {
        const std::string text = FullText(doc, lineBreak, "printer");
        TiXmlDocument parsed;
        EXPECT_EQ(PrintedByTheXmlLibrary(text, indent, lineBreak, parsed), text);
        ASSERT_FALSE(parsed.Error());
        EXPECT_EQ(std::string(parsed.FirstChildElement("Map")->Attribute("MMemo")), tricky);
    }
}

// A map large enough to be printed on several threads, in pieces of every shape (a branch too
// big for one piece, runs of small branches, a deep chain, custom symbols, packed attachments,
// memos, on both sides): the text is still what the XML library prints for the same document,
// in both layouts and in the light form of undo steps, and it reads back into the same map.
TEST_F(MapXmlWrite, ALargeMapPrintedInPiecesIsOneText)
{
    doc.NewMap();
    int made = 0;
    auto add = [&](CTreeNode* parent, const std::string& title) {
        CTreeNode* n = doc.AppendChild(parent, CString(title), 0, true, false);
        if (++made % 97 == 0) {
            n->Symbol.Shown = 1;
            n->Symbol.Id = 1025 + made % 3;
        }
        if (made % 101 == 0) {
            n->Attachment.Shown = 1;
            n->Attachment.Id = 16;
            n->Attachment.Text = CString("packed " + title);
        }
        if (made % 103 == 0) n->Memo = std::make_unique<CMemoNode>(CString("memo & " + title));
        return n;
    };
    CTreeNode* big = add(doc.RightRoot, "big");
    for (int c = 0; c < 60; ++c) {
        CTreeNode* child = add(big, "c" + std::to_string(c));
        for (int g = 0; g < 200; ++g) add(child, "<g" + std::to_string(g) + ">");
    }
    for (int b = 0; b < 300; ++b) {
        CTreeNode* small = add(b % 2 ? doc.LeftRoot : doc.RightRoot, "small \"" + std::to_string(b) + "\"");
        for (int l = 0; l < b % 40; ++l) add(small, "'leaf' " + std::to_string(l));
    }
    CTreeNode* chain = add(doc.LeftRoot, "chain");
    for (int d = 0; d < 150; ++d) {
        chain = add(chain, "d" + std::to_string(d));
        for (int l = 0; l < 20; ++l) add(chain, "x");
    }
    ASSERT_GT(made, 20000);
    for (const auto& [indent, lineBreak] : {std::pair{"\t", "\n"}, {"    ", "\r\n"}}) {
        SCOPED_TRACE(indent);
        const std::string text = FullText(doc, lineBreak, "pieces");
        TiXmlDocument parsed;
        EXPECT_TRUE(PrintedByTheXmlLibrary(text, indent, lineBreak, parsed) == text) << "the printed text differs";
    }
    const std::string snapshot = doc.MapToSnapshotXml().str();
    TiXmlDocument parsedSnapshot;
    EXPECT_TRUE(PrintedByTheXmlLibrary(snapshot, "\t", "\n", parsedSnapshot) == snapshot) << "the snapshot differs";
    FakeMapHost otherHost;
    CMapDocument read(&otherHost);
    ASSERT_TRUE(read.LoadMapXmlText(doc.ExportMapXml()));
    EXPECT_TRUE(read.MapToSnapshotXml() == doc.MapToSnapshotXml()) << "the map read back differs";
    EXPECT_EQ(read.ExportMapXml().GetLength(), doc.ExportMapXml().GetLength());
}

// Trees of other shapes printed in pieces: one side holding every node, a root with only leaves
// below it, runs of sibling branches just below, at and just above the size one piece prints
// whole (2,000 nodes for maps this size), and such branches nested in one another. Titles that
// need escaping stand first and last in every branch, where the pieces are cut. Each light and
// full text is still what the XML library prints for the same document.
TEST_F(MapXmlWrite, TreesOfEveryShapePrintedInPiecesAreOneText)
{
    auto branch = [&](CTreeNode* parent, int nodes, const std::string& name) {
        CTreeNode* top = doc.AppendChild(parent, CString("<" + name + "> & \"top\""), 0, true, false);
        for (int i = 1; i < nodes; ++i) {
            const bool edge = i == 1 || i == nodes - 1;
            doc.AppendChild(top, CString(edge ? "'edge' & <" + std::to_string(i) + ">" : "n" + std::to_string(i)), 0,
                            true, false);
        }
        return top;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> shapes = {
        {"one side only", [&] { for (int b = 0; b < 11; ++b) branch(doc.RightRoot, 2100, "b" + std::to_string(b)); }},
        {"leaves of a root", [&] { branch(doc.LeftRoot, 22000, "flat"); }},
        {"around one piece",
         [&] {
             for (int b = 0; b < 12; ++b)
                 branch(b % 2 ? doc.LeftRoot : doc.RightRoot, 1998 + b % 5, "s" + std::to_string(b));
         }},
        {"nested",
         [&] {
             CTreeNode* parent = doc.RightRoot;
             for (int level = 0; level < 7; ++level) {
                 CTreeNode* holder = doc.AppendChild(parent, CString("level " + std::to_string(level)), 0, true, false);
                 branch(holder, 2001, "first" + std::to_string(level));
                 branch(holder, 1999, "second" + std::to_string(level));
                 parent = holder;
             }
         }},
    };
    for (const auto& [shape, build] : shapes) {
        SCOPED_TRACE(shape);
        doc.NewMap();
        build();
        ASSERT_GT(doc.NodeCount(), 20000u);
        ASSERT_LT(doc.NodeCount(), 32000u);
        const std::string snapshot = doc.MapToSnapshotXml().str();
        TiXmlDocument parsedSnapshot;
        EXPECT_TRUE(PrintedByTheXmlLibrary(snapshot, "\t", "\n", parsedSnapshot) == snapshot) << "the light text differs";
        const std::string full = FullText(doc, "\n", "shapes");
        TiXmlDocument parsedFull;
        EXPECT_TRUE(PrintedByTheXmlLibrary(full, "\t", "\n", parsedFull) == full) << "the full text differs";
        // Every node once, in its place: the titles and depths read back in order are the map's.
        const std::vector<std::pair<int, std::string>> inMap = TitlesInPreorder(doc);
        for (const TiXmlDocument* parsed : {&parsedSnapshot, &parsedFull}) {
            const TiXmlElement* set = parsed->FirstChildElement("Map")->FirstChildElement("NodeSet");
            EXPECT_TRUE(TitlesInPreorder(set) == inMap) << "the nodes printed are not the map's";
        }
    }
}

// The buffers a large map's text was printed in are kept for the next text, which may be much
// longer (the map grew): the threads' pieces then no longer fit those buffers. The text, kept as
// pieces, is the same as one put together in fresh buffers, and so is one printed in the buffers
// again, sharing the pieces of the text before.
TEST_F(MapXmlWrite, ALargeMapsTextPrintedInTheBuffersOfASmallerOnesIsTheSame)
{
    doc.NewMap();
    auto grow = [&](int branches) {
        for (int b = 0; b < branches; ++b) {
            CTreeNode* branch = doc.AppendChild(b % 2 ? doc.LeftRoot : doc.RightRoot,
                                                CString("branch <" + std::to_string(b) + ">"), 0, true, false);
            for (int l = 0; l < 999; ++l)
                doc.AppendChild(branch, CString("leaf & " + std::to_string(l)), 0, true, false);
        }
    };
    grow(21);
    std::vector<std::string> room;
    ChunkedText text = doc.WriteSnapshotPieces(ChunkedText(), &room);
    ASSERT_FALSE(room.empty()) << "a map this large is printed on several threads";
    EXPECT_TRUE(text == doc.MapToSnapshotXml());
    grow(60);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool read = false;
        text = doc.WriteSnapshotPieces(text, &room, [&] { read = true; });
        EXPECT_TRUE(read);
        EXPECT_GT(text.Pieces().size(), 1u);
        EXPECT_TRUE(text == doc.MapToSnapshotXml()) << "the text printed in the kept buffers differs";
        const std::vector<std::pair<int, std::string>> inMap = TitlesInPreorder(doc);
        TiXmlDocument parsed;
        parsed.Parse(text.Joined().GetString(), nullptr, TIXML_ENCODING_UNKNOWN);
        ASSERT_FALSE(parsed.Error());
        EXPECT_TRUE(TitlesInPreorder(parsed.FirstChildElement("Map")->FirstChildElement("NodeSet")) == inMap);
    }
}

// The sets after the trees (relation lines, free nodes, pictures) are printed apart while a large
// map's trees are printed in pieces, and put in after them: the light text of a map grown past
// the size printed in pieces holds the same Map element's start and the same sets after its
// trees as the small map it grew from, and is still one well-formed text as the XML library
// prints it. A node high above the pieces with a memo and a quoted title has its attributes
// printed apart too.
TEST_F(MapXmlWrite, ALargeMapsLightTextKeepsItsSetsAfterTheTreesPrintedInPieces)
{
    BuildSampleMap(doc);
    auto setsAfterTrees = [](const std::string& text) { return text.substr(text.find("</NodeSet>")); };
    auto start = [](const std::string& text) { return text.substr(0, text.find("<NodeSet>")); };
    const std::string small = doc.MapToSnapshotXml().str();
    ASSERT_NE(setsAfterTrees(small).find("<LinkSet>"), std::string::npos);
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        CTreeNode* high = doc.AppendChild(root, CString("high \"quoted\" & 'single'"), 0, true, false);
        high->Memo = std::make_unique<CMemoNode>(CString("memo <of> the high one"));
        for (int b = 0; b < 40; ++b) {
            CTreeNode* branch = doc.AppendChild(high, CString("branch " + std::to_string(b)), 0, true, false);
            for (int l = 0; l < 300; ++l)
                doc.AppendChild(branch, CString("leaf " + std::to_string(l)), 0, true, false);
        }
    }
    ASSERT_GT(doc.NodeCount(), 20000u);
    const std::string large = doc.MapToSnapshotXml().str();
    EXPECT_TRUE(start(large) == start(small));
    EXPECT_TRUE(setsAfterTrees(large) == setsAfterTrees(small)) << setsAfterTrees(large).substr(0, 400);
    TiXmlDocument parsed;
    EXPECT_TRUE(PrintedByTheXmlLibrary(large, "\t", "\n", parsed) == large) << "the light text differs";
    // Both high nodes (one a side) read back with their memo.
    int high = 0;
    const TiXmlElement* set = parsed.FirstChildElement("Map")->FirstChildElement("NodeSet");
    for (const TiXmlElement* root = set->FirstChildElement("Node"); root; root = root->NextSiblingElement("Node"))
        for (const TiXmlElement* n = root->FirstChildElement("Node"); n; n = n->NextSiblingElement("Node"))
            if (n->Attribute("Name") == std::string("high \"quoted\" & 'single'")) {
                EXPECT_EQ(std::string(n->Attribute("Memo")), "memo <of> the high one");
                ++high;
            }
    EXPECT_EQ(high, 2);
}

// The text of every byte (EveryByteText) printed as the format printed it before its escaping
// was shared with the other formats (the golden file holds those bytes).
TEST(XmlTextWriterBytes, EveryByteOfAnAttributeIsPrintedAsBefore)
{
    const std::string value = EveryByteText();
    XmlTextWriter w("\t", "\n");
    w.BeginElement("a");
    w.Attribute("v", value);
    w.BeginElement("b");
    w.Attribute("w", std::string_view("x\0y\"z", 5));
    w.EndElement();
    w.EndElement();
    const std::string printed = w.Take();
    if (const char* out = std::getenv("BRELLIX_TEST_OUT"))
        files::WriteAtomically(std::string(out) + "/every-byte-writer.xml", printed);
    EXPECT_EQ(printed, Golden("every-byte-writer.xml"));
}
