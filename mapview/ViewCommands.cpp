/*
 * Changes a map document's nodes and reads from its selection. The SetBranch functions give one
 * attribute to the nodes that GetNextInSubtree yields under a node. StepFontSize steps the size of
 * the selected node, floating node or relation line, and asks the document to place the nodes
 * again after a change. The remaining functions read selected texts, fill both root sides from
 * strings, and test a point against a box.
 */
#include "mapview/ViewCommands.h"

#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapText.h"

namespace {

constexpr int kSizeStep = 30;
constexpr int kSmallest = 10;
constexpr int kLargest = 310;

template <class Set> void ForEachDescendant(CTreeNode* node, Set set)
{
    // A null node changes nothing.
    if (!node)
        return;
    for (CTreeNode* n = CTreeNode::GetNextInSubtree(node, node); n; n = CTreeNode::GetNextInSubtree(n, node))
        set(n);
}

// The next size, or the same one at the bounds.
int Step(int size, bool grow)
{
    // A size of 290 grows to 320 but 300 stays as it is. When shrinking, 40 becomes 10 but 30
    // stays.
    if (grow)
        return size < 300 ? size + kSizeStep : size;
    return size > 30 ? size - kSizeStep : size;
}

} // namespace

void SetBranchTextColor(CTreeNode* node, COLORREF color)
{
    ForEachDescendant(node, [&](CTreeNode* n) {
        n->Color = color;
        // The style codes are rebuilt from the text with the new colour.
        n->Title.Style = BuildLineStyleCodes(n->Title.Text, color);
    });
}

void SetBranchEdgeColor(CTreeNode* node, COLORREF color)
{
    ForEachDescendant(node, [&](CTreeNode* n) { n->Edge = color; });
}

void SetBranchBorderColor(CTreeNode* node, COLORREF color)
{
    ForEachDescendant(node, [&](CTreeNode* n) { n->Border = color; });
}

void SetBranchType(CTreeNode* node, int type)
{
    ForEachDescendant(node, [&](CTreeNode* n) { n->Type = type; });
}

void SetBranchFont(CTreeNode* node, const CString& face)
{
    ForEachDescendant(node, [&](CTreeNode* n) { n->Font = face; });
}

void SetBranchSize(CTreeNode* node, int size)
{
    ForEachDescendant(node, [&](CTreeNode* n) { n->Size = size; });
}

namespace {

bool StepSelectionSize(CMapDocument& doc, bool grow, bool wholeBranch)
{
    if (CTreeNode* node = doc.SelectedNode) {
        const int size = Step(node->Size, grow);
        // The root exists as a right node and a left node, and both take the size stepped from the
        // selected one.
        if (doc.IsRootNode(node)) {
            doc.RightRoot->Size = doc.LeftRoot->Size = size;
            if (wholeBranch) {
                SetBranchSize(doc.RightRoot, size);
                SetBranchSize(doc.LeftRoot, size);
            }
        } else {
            node->Size = size;
            if (wholeBranch)
                SetBranchSize(node, size);
        }
        return true;  // the window is redrawn whatever changed
    }
    if (CFloatNode* free = doc.SelectedFloat) {
        const int size = Step(free->Size, grow);
        const bool changed = size != free->Size;
        free->Size = size;
        return changed;
    }
    if (doc.SelectedLine >= 0 && doc.SelectedLine < static_cast<int>(doc.RelationLines.size())) {
        CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.SelectedLine)];
        // The same bounds as Step: ints of 31 and above are exactly those above 30.
        const int size = grow ? (line.Size < 300 ? line.Size + kSizeStep : line.Size)
                              : (line.Size >= 31 ? line.Size - kSizeStep : line.Size);
        const bool changed = size != line.Size;
        line.Size = size;
        return changed;
    }
    return false;
}

} // namespace

bool StepFontSize(CMapDocument& doc, bool grow, bool wholeBranch)
{
    // Nothing is placed again when no size moved.
    if (!StepSelectionSize(doc, grow, wholeBranch))
        return false;
    // A new size changes how large the texts are drawn: the next frame measures and places the
    // nodes again, so that every box holds its text.
    doc.PlacesChanged();
    return true;
}

CString GetSelectedNodeText(const CMapDocument& doc)
{
    return doc.SelectedNode ? doc.SelectedNode->Title.Text : CString();
}

std::vector<CString> CollectChildTitles(const CMapDocument& doc)
{
    std::vector<CString> titles;
    const CTreeNode* selected = doc.SelectedNode;
    if (!selected)
        return titles;
    std::vector<const CTreeNode*> parents{selected};
    // A root's children are read from both halves, the right side first.
    if (doc.IsRootNode(selected))
        parents = {doc.RightRoot, doc.LeftRoot};
    for (const CTreeNode* parent : parents)
        for (const CTreeNode* c = parent ? parent->FirstChild : nullptr; c; c = c->NextSibling)
            titles.push_back(c->Title.Text);
    return titles;
}

int BuildMapFromStrings(CMapDocument& doc, const CString& title, const std::vector<CString>& strings)
{
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        root->Title.Text = title;
        root->Title.Style = BuildLineStyleCodes(title, 0);
        doc.NodeChanged(root);
    }
    const size_t half = strings.size() / 2;
    // With five strings, half is 2: strings 0 to 2 go to the right root and 3 to 4 to the left.
    for (size_t i = 0; i < strings.size(); ++i)
        doc.AppendChild(i <= half ? doc.RightRoot : doc.LeftRoot, strings[i], 0, true, false);
    return 1;
}

bool HitImageElementBox(const RECT& box, int x, int y)
{
    // Every edge counts as inside: a box from 0 to 10 accepts x = 10.
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}
