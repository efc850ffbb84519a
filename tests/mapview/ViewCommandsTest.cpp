// Branch-wide setters, text-size steps, the selection's texts and building a map from a list.
#include "LayoutSupport.h"
#include "mapview/ViewCommands.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewCommands, SizeStepsStopAtTheBounds)
{
    struct Case {
        int from;
        bool grow;
        int to;
    };
    // Each step moves the size by 30 and is held within 10 and 310: 40 shrinks to 10 rather than
    // below it, 280 grows to 310, and 10 and 310 stay put.
    const Case cases[] = {{100, false, 70}, {40, false, 10}, {10, false, 10}, {280, true, 310}, {310, true, 310},
                          {100, true, 130}};
    for (const Case& c : cases) {
        CMapDocument doc;
        CTreeNode* n = Add(doc, doc.RightRoot, "n");
        n->Size = c.from;
        doc.SelectedNode = n;
        StepFontSize(doc, c.grow, false);
        EXPECT_EQ(n->Size, c.to) << c.from;
    }
}

TEST(ViewCommands, SizeStepOnTheCentreReachesBothHeadsAndBranches)
{
    CMapDocument doc;
    CTreeNode* right = Add(doc, doc.RightRoot, "r");
    CTreeNode* left = Add(doc, doc.LeftRoot, "l");
    doc.SelectedNode = doc.LeftRoot;
    // With the centre selected and the third argument true, one step reaches both roots and each
    // side's children: every size of 100 becomes 130.
    StepFontSize(doc, true, true);
    EXPECT_EQ(doc.RightRoot->Size, 130);
    EXPECT_EQ(doc.LeftRoot->Size, 130);
    EXPECT_EQ(right->Size, 130);
    EXPECT_EQ(left->Size, 130);

    // A free node: only a real change counts; a relation line shrinks only from 31.
    doc.SelectedNode = nullptr;
    CFloatNode* free = doc.AddFloatNode(0, 0, "f", 0);
    free->Size = 310;
    doc.SelectedFloat = free;
    // A free node already at 310 cannot grow, so the call reports no change.
    EXPECT_FALSE(StepFontSize(doc, true, false));
    doc.SelectedFloat = nullptr;
    doc.SelectedLine = 0;
    doc.RelationLines[0].Size = 31;
    // A relation line at 31 shrinks by 30 to 1, and the next shrink reports no change because 1 is
    // its floor.
    EXPECT_TRUE(StepFontSize(doc, false, false));
    EXPECT_EQ(doc.RelationLines[0].Size, 1);
    EXPECT_FALSE(StepFontSize(doc, false, false));
}

TEST(ViewCommands, BranchSettersSkipTheNodeAndReachFoldedDescendants)
{
    CMapDocument doc;
    CTreeNode* a = Add(doc, doc.RightRoot, "a");
    CTreeNode* b = Add(doc, a, "b");
    CTreeNode* c = Add(doc, b, "c");
    CTreeNode* other = Add(doc, doc.RightRoot, "other");
    b->Open = 0;
    // The setters change only the descendants of a: b and c take colour, type and size even though
    // b is folded, while a itself and its sibling keep their values.
    SetBranchTextColor(a, 0x0000FF);
    SetBranchType(a, 2);
    SetBranchSize(a, 70);
    EXPECT_NE(a->Color, 0x0000FFu);
    EXPECT_EQ(b->Color, 0x0000FFu);
    EXPECT_EQ(c->Color, 0x0000FFu);
    EXPECT_EQ(c->Title.Style, CString("000000#FF0000"));
    EXPECT_EQ(c->Type, 2);
    EXPECT_EQ(c->Size, 70);
    // The sibling of a still has the size of 100 that Add gave it, so the setters did not leak
    // outside the branch.
    EXPECT_EQ(other->Size, 100);
}

TEST(ViewCommands, SelectionTextsAndMapsFromLists)
{
    CMapDocument doc;
    doc.SelectedNode = nullptr;
    EXPECT_TRUE(GetSelectedNodeText(doc).IsEmpty());
    EXPECT_TRUE(CollectChildTitles(doc).empty());
    // Five strings split at index 5 / 2 = 2: indices 0 to 2 go right and 3 and 4 go left, and both
    // roots take the topic as their title.
    BuildMapFromStrings(doc, "Topic", {"s0", "s1", "s2", "s3", "s4"});
    // i <= 5/2 goes right: s0, s1, s2; the rest left.
    EXPECT_EQ(doc.RightRoot->CountChildren(), 3);
    EXPECT_EQ(doc.LeftRoot->CountChildren(), 2);
    EXPECT_EQ(doc.LeftRoot->Title.Text, CString("Topic"));
    // The central topic's children are those of both sides, the right side's first.
    doc.SelectedNode = doc.RightRoot;
    const std::vector<CString> titles = CollectChildTitles(doc);
    EXPECT_EQ(titles, (std::vector<CString>{"s0", "s1", "s2", "s3", "s4"}));
    EXPECT_EQ(GetSelectedNodeText(doc), CString("Topic"));
    doc.SelectedNode = doc.LeftRoot;
    EXPECT_EQ(CollectChildTitles(doc), titles);
    // A leaf selected on either side has no child titles to collect.
    doc.SelectedNode = doc.LeftRoot->FirstChild;
    EXPECT_TRUE(CollectChildTitles(doc).empty());

    // A point at x 20 on the box's right edge counts as a hit, while x 21 one past it misses.
    EXPECT_TRUE(HitImageElementBox(RECT{10, 10, 20, 20}, 20, 10));
    EXPECT_FALSE(HitImageElementBox(RECT{10, 10, 20, 20}, 21, 10));
}

} // namespace
