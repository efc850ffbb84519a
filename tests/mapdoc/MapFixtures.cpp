/*
 * Checks a map document's structure and builds the shared sample map, plus small helpers for
 * titles, text conversion, scratch folders and archive-free comparisons. ExpectConsistent walks
 * both sides with CheckTree, then the free and picture registries, all into one shared set of
 * nodes seen, so a node reached twice anywhere fails. It then compares that set with the
 * document's node count, checks the relation line, connection word and selection pointers, and
 * finally checks codes over the same set.
 */
#include "MapFixtures.h"

#include "platform/base/CodePage.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unordered_set>

namespace {

// Walks the subtree in pre-order through GetNextInSubtree. Each node walked must be in the
// registry, so a count equal to the registry's size means the registry lists nothing outside this
// tree.
void CheckTree(const CMapDocument& doc, const CTreeNode* root, const NodeRegistry& registry, int side,
               std::unordered_set<const CBasicNode*>& seen)
{
    size_t count = 0;
    for (const CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root)) {
        // An ASSERT here returns from CheckTree at the first repeated node, so a cycle ends the
        // walk instead of looping.
        ASSERT_TRUE(seen.insert(n).second) << "node reached twice (cycle or shared child)";
        ASSERT_TRUE(doc.OwnsNode(n)) << "tree holds a node the document does not own";
        EXPECT_TRUE(registry.Contains(n)) << "node missing from the registry of its side";
        EXPECT_EQ(n->Direct, side) << U8(n->Title.Text);
        EXPECT_EQ(n->Kind, kTreeNode);
        for (const CTreeNode* c = n->FirstChild; c; c = c->NextSibling)
            EXPECT_EQ(c->Parent, n);
        ++count;
        // Bounds the walk so a broken traversal stops the helper rather than running on.
        ASSERT_LT(count, 1000000u);
    }
    EXPECT_EQ(count, registry.size()) << "registry holds nodes outside its tree";
}

} // namespace

void ExpectConsistent(const CMapDocument& doc)
{
    std::unordered_set<const CBasicNode*> seen;
    ASSERT_NE(doc.LeftRoot, nullptr);
    ASSERT_NE(doc.RightRoot, nullptr);
    EXPECT_EQ(doc.LeftRoot->Parent, nullptr);
    EXPECT_EQ(doc.RightRoot->Parent, nullptr);
    // The side passed must equal each node's Direct: 1 for the right tree, 0 for the left.
    CheckTree(doc, doc.RightRoot, doc.RightNodes, 1, seen);
    CheckTree(doc, doc.LeftRoot, doc.LeftNodes, 0, seen);
    for (const auto& entry : doc.FloatNodes) {
        EXPECT_TRUE(doc.OwnsNode(entry.Node));
        EXPECT_EQ(entry.Node->Kind, kFloatNode);
        EXPECT_TRUE(seen.insert(entry.Node).second);
    }
    for (const auto& entry : doc.ImageNodes) {
        EXPECT_TRUE(doc.OwnsNode(entry.Node));
        EXPECT_EQ(entry.Node->Kind, kImageNode);
        EXPECT_TRUE(seen.insert(entry.Node).second);
    }
    // Duplicates were already rejected, so equal sizes mean every owned node is listed exactly
    // once.
    EXPECT_EQ(seen.size(), doc.NodeCount()) << "the document owns nodes that no registry lists";

    for (const CLinkLine& line : doc.RelationLines) {
        // A free slot must hold no ends; slots in use may still point only at owned nodes.
        if (!line.InUse) {
            EXPECT_EQ(line.Start, nullptr);
            EXPECT_EQ(line.End, nullptr);
        }
        EXPECT_TRUE(!line.Start || doc.OwnsNode(line.Start)) << "relation line starts at a destroyed node";
        EXPECT_TRUE(!line.End || doc.OwnsNode(line.End)) << "relation line ends at a destroyed node";
    }
    for (const CNodeArm& arm : doc.NodeArms) {
        EXPECT_TRUE(!arm.Target || doc.OwnsNode(arm.Target)) << "connection word on a destroyed node";
    }
    EXPECT_TRUE(!doc.SelectedNode || doc.OwnsNode(doc.SelectedNode));

    std::set<std::string> codes;
    // Picture nodes and nodes without a code are exempt; every other code must be unique and
    // resolve back to its own node.
    for (const CBasicNode* node : seen) {
        if (node->Kind == kImageNode || node->Code.IsEmpty())
            continue;
        EXPECT_TRUE(codes.insert(node->Code.str()).second) << "duplicate code " << node->Code.str();
        EXPECT_EQ(doc.FindNodeByCode(node->Code), node);
    }
}

void BuildSampleMap(CMapDocument& doc)
{
    // NewMap resets the document first, so the sample never builds on a map already there.
    doc.NewMap();
    doc.SetNodeCode(doc.RightRoot, "N100");
    doc.SetNodeCode(doc.LeftRoot, "N101");
    CTreeNode* a = doc.AppendChild(doc.RightRoot, Gbk("甲"), 0, true, false);
    doc.SetNodeCode(a, "N1");
    a->Memo = std::make_unique<CMemoNode>(Gbk("备注 <一>\n第二行"));
    a->Symbol.Shown = 1;
    a->Symbol.Id = 5;
    a->Attachment.Shown = 1;
    a->Attachment.Id = 4;
    a->Attachment.Text = "http://example.org/?a=1&b=2";
    CTreeNode* a1 = doc.AppendChild(a, Gbk("甲一"), 0, true, false);
    doc.SetNodeCode(a1, "N2");
    CTreeNode* b = doc.AppendChild(doc.RightRoot, Gbk("乙"), 0, true, false);
    doc.SetNodeCode(b, "N3");
    b->Attachment.Shown = 1;
    b->Attachment.Id = 16;
    b->Attachment.Text = Gbk("打包的附件文字");
    CTreeNode* c = doc.AppendChild(doc.LeftRoot, Gbk("丙"), 0, true, false);
    doc.SetNodeCode(c, "N4");
    CTreeNode* c1 = doc.AppendChild(c, Gbk("丙一"), 0, true, false);
    doc.SetNodeCode(c1, "N5");
    c1->Open = 0;
    CFloatNode* f = doc.AddFloatNode(300, 40, Gbk("自由"), 0x0000FF);
    doc.SetNodeCode(f, "N6");
    CImageNode* p = doc.AddImageNodeFromData(10, 20, std::string("\x89PNG\r\n\x1a\n", 8), "PNG");
    doc.SetNodeCode(p, "N7");
    // The slot's index comes from the document; only its ends and text are filled in here.
    CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
    line.Start = a;
    line.End = f;
    line.Text = Gbk("关联");
    CNodeArm& arm = doc.NodeArms[static_cast<size_t>(doc.TakeArmSlot())];
    arm.Target = b;
    arm.Text = Gbk("因为");
    doc.Digest1 = Gbk("摘要一");
    doc.Digest2 = Gbk("摘要二");
    doc.Sounds[3].InUse = 1;
    doc.Sounds[3].Data = "534E44";
    doc.MTime = "2011-02-14";
    doc.MAddr = "Here";
    doc.MMemo = Gbk("地图备注");
}

std::vector<CTreeNode*> Children(const CTreeNode* node)
{
    std::vector<CTreeNode*> out;
    // A null node yields an empty list.
    for (CTreeNode* c = node ? node->FirstChild : nullptr; c; c = c->NextSibling)
        out.push_back(c);
    return out;
}

std::string ChildTitles(const CTreeNode* node)
{
    std::string out;
    for (CTreeNode* c : Children(node)) {
        if (!out.empty())
            out += ",";
        out += U8(c->Title.Text);
    }
    return out;
}

std::string U8(const CString& text) { return codepage::GbkToUtf8(text.view()); }

std::string ScratchFolder(const std::string& name)
{
    // With BRELLIX_TEST_OUT unset or empty, the name "x" gives /tmp/mapdoc/x. The folder is
    // removed and only its parent is created, so callers make the folder, or a sub-folder under
    // it, themselves.
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path folder = std::filesystem::path(out && *out ? out : "/tmp") / "mapdoc" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder.parent_path());
    return folder.string();
}

std::string WithoutArchives(std::string text)
{
    // For Tach="504B…", the value starts 6 characters after the match, and everything up to the
    // closing quote becomes (zip). The scan resumes at the value's start, so the replaced text is
    // not matched again.
    for (size_t at = 0; (at = text.find("Tach=\"504B", at)) != std::string::npos;) {
        size_t value = at + 6;
        size_t end = text.find('"', value);
        text.replace(value, end - value, "(zip)");
        at = value;
    }
    return text;
}
