// Random sequences of edits, copies, pastes, commits, undos and redos; after every step
// the document's structure must hold (run under the address sanitizer, a dangling
// pointer in any pool or registry shows up as a failure).
#include "MapFixtures.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Drives one CMapDocument with a seeded std::mt19937, so a given seed always replays the same
// sequence of operations. The document is held by reference and must outlive the editor.
class RandomEditor {
public:
    RandomEditor(CMapDocument& doc, unsigned seed) : m_doc(doc), m_rng(seed) {}

    // Picks one of sixteen operations with equal chance. Insert has two cases, so insertions come
    // twice as often as any other single operation. Afterwards, one step in three commits with
    // CommitChange(0), so undo and redo meet both committed and pending edits.
    void Step()
    {
        switch (Pick(16)) {
        case 0: Insert(); break;
        case 1: Insert(); break;
        case 2: m_doc.AddFloatNode(Pick(500), Pick(500), Title(), 0); break;
        case 3: m_doc.AddImageNodeFromData(Pick(500), Pick(500), "img", Pick(2) ? "PNG" : "JPG"); break;
        // AnyTreeNode returns nullptr when the chosen side's registry is empty, so the delete and
        // move calls below are also fed null.
        case 4: m_doc.DeleteBranch(AnyTreeNode(), false); break;
        case 5: m_doc.DeleteNodeKeepChildren(AnyTreeNode(), false); break;
        case 6: m_doc.DeleteFloatNode(static_cast<CFloatNode*>(Any(m_doc.FloatNodes)), false); break;
        case 7: m_doc.DeleteImageNode(static_cast<CImageNode*>(Any(m_doc.ImageNodes)), false); break;
        // Both nodes are drawn independently. They may be the same node, lie on different sides,
        // or one may be an ancestor of the other.
        case 8: m_doc.SwapNodes(AnyTreeNode(), AnyTreeNode()); break;
        case 9: m_doc.MoveNodeUnder(AnyTreeNode(), AnyTreeNode(), false); break;
        case 10: Link(); break;
        case 11: Word(); break;
        case 12: CopyAndPaste(); break;
        case 13: m_doc.OnUndo(); break;
        case 14: m_doc.OnRedo(); break;
        case 15: Attach(); break;
        }
        if (Pick(3) == 0)
            m_doc.CommitChange(0);
    }

private:
    // Returns a value in [0, n-1]. n must be at least 1, since a distribution whose upper bound is
    // below its lower bound is undefined, so callers check for emptiness before passing a size.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // Builds "n" followed by 0..999, e.g. "n417". Titles are allowed to repeat.
    CString Title()
    {
        CString t("n");
        t.AppendFormat("%d", Pick(1000));
        return t;
    }

    // Returns null for an empty registry. Otherwise it steps a random offset from begin, which is
    // linear in the registry's size, and returns that entry's Node.
    CBasicNode* Any(NodeRegistry& registry)
    {
        if (registry.empty())
            return nullptr;
        auto it = registry.begin();
        std::advance(it, Pick(static_cast<int>(registry.size())));
        return it->Node;
    }
    CTreeNode* AnyTreeNode() { return static_cast<CTreeNode*>(Any(Pick(2) ? m_doc.RightNodes : m_doc.LeftNodes)); }
    // With float nodes present, there is a one-in-four chance of picking one as an end. Otherwise
    // a tree node is used, which may be null.
    CBasicNode* AnyLinkEnd() { return Pick(4) == 0 && !m_doc.FloatNodes.empty() ? Any(m_doc.FloatNodes) : AnyTreeNode(); }

    void Insert()
    {
        CTreeNode* ref = AnyTreeNode();
        switch (Pick(5)) {
        case 0: m_doc.InsertFirstChild(ref, Title(), 0, true, false); break;
        case 1: m_doc.AppendChild(ref, Title(), 0, true, false); break;
        case 2: m_doc.InsertSiblingAfter(ref, Title(), 0, true, false); break;
        case 3: m_doc.InsertSiblingBefore(ref, Title(), 0, true, false); break;
        case 4: m_doc.InsertParent(ref, Title(), 0, true, false); break;
        }
    }
    void Link()
    {
        // Fills a pool slot directly rather than through a document method. Later deletes and
        // copies must therefore cope with lines pointing at nodes they did not create.
        CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(m_doc.TakeLineSlot())];
        line.Start = AnyLinkEnd();
        line.End = AnyLinkEnd();
        line.Type = Pick(3);
    }
    void Word()
    {
        CNodeArm& arm = m_doc.NodeArms[static_cast<size_t>(m_doc.TakeArmSlot())];
        arm.Target = AnyLinkEnd();
    }
    // Writes the attachment fields in place, with Id drawn from the five listed values.
    void Attach()
    {
        CTreeNode* node = AnyTreeNode();
        static const int kinds[] = {4, 8, 16, 32, 64};
        node->Attachment.Shown = 1;
        node->Attachment.Id = kinds[Pick(5)];
        node->Attachment.Text = Title();
    }
    // Copies either the whole branch or the single node into CopyBuffer, then pastes that text
    // under a newly drawn selection. The target may equal the source or lie inside it.
    void CopyAndPaste()
    {
        CTreeNode* source = AnyTreeNode();
        if (Pick(2))
            m_doc.CopyBranchToBuffer(source);
        else
            m_doc.CopyNodeToBuffer(source);
        m_doc.SelectedNode = AnyTreeNode();
        m_doc.PasteMapXml(m_doc.CopyBuffer);
    }

    CMapDocument& m_doc;
    std::mt19937 m_rng;
};

} // namespace

TEST(MapRandom, OperationsKeepTheMapConsistent)
{
    // Six seeds of 400 steps each. SCOPED_TRACE attaches the seed to every failure so the run can
    // be replayed.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        FakeMapHost host;
        CMapDocument doc(&host);
        doc.CommitChange(1);
        RandomEditor editor(doc, seed);
        for (int step = 0; step < 400; ++step) {
            editor.Step();
            ExpectConsistent(doc);
            // True at steps 49, 99, …, 399, so each seed makes eight round trips through the
            // exported text.
            if (step % 50 == 49) {
                // What the map holds comes back whole from its full text.
                CMapDocument copy;
                ASSERT_TRUE(copy.LoadMapXmlText(doc.ExportMapXml()));
                EXPECT_EQ(copy.ExportMapXml(), doc.ExportMapXml());
                ExpectConsistent(copy);
            }
            // HasFailure covers the whole test, so the first broken step stops every seed instead
            // of letting errors cascade.
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "broken at step " << step;
                return;
            }
        }
    }
}

TEST(MapRandom, DamagedTextsNeverBreakTheMap)
{
    // Texts cut short or with bytes changed, as a broken file or store row gives them:
    // reading either refuses them or builds a consistent map from what it can read.
    CMapDocument sample;
    BuildSampleMap(sample);
    const std::string full = sample.ExportMapXml().str();
    const std::string light = sample.MapToSnapshotXml().str();
    std::mt19937 rng(11);
    static const char replacements[] = "<>/\"'=&#x0N1 \n";
    for (int round = 0; round < 300; ++round) {
        // Odd rounds damage the full export, even rounds the lighter snapshot text.
        std::string text = round % 2 ? full : light;
        if (round % 3 == 0) {
            // text.size() is never zero here, and the new length falls in [0, size-1], so the text
            // is always shorter, possibly empty.
            text.resize(rng() % text.size());
        } else {
            for (int i = 0; i < 4; ++i)
                text[rng() % text.size()] = replacements[rng() % (sizeof replacements - 1)];
        }
        FakeMapHost host;
        CMapDocument doc(&host);
        doc.CommitChange(1);
        // Return values are ignored, and the three readers run in turn on the same document. Each
        // later reader starts from whatever the earlier one left, and only consistency is checked.
        doc.LoadMapXmlText(CString(text));
        ExpectConsistent(doc);
        doc.LoadSnapshotXmlText(CString(text));
        ExpectConsistent(doc);
        doc.PasteMapXml(CString(text));
        ExpectConsistent(doc);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "round " << round << ": " << text;
            return;
        }
    }
}
