/*
 * Walks the parent, next-sibling and first-child links of tree nodes to answer questions of depth,
 * pre-order succession, visibility and sibling order, changing no link. Siblings form a singly
 * linked chain, so a previous sibling is found by scanning from the parent's first child. A node
 * without parent counts as its own first sibling and has no previous sibling.
 */
#include "mapdoc/CTreeNode.h"

CString CTreeNode::GetText(const CTreeNode* node) { return node ? node->Title.Text : CString(); }

int CTreeNode::GetDepth(const CTreeNode* node, const CTreeNode* ancestor)
{
    // Each step up from a node that has a parent adds one: for C under B under root A, no ancestor
    // gives 2, ancestor B gives 1.
    int depth = 0;
    for (const CTreeNode* n = node; n; n = n->Parent) {
        if (n == ancestor)
            return depth;
        if (n->Parent)
            ++depth;
    }
    return ancestor ? -1 : depth;
}

CTreeNode* CTreeNode::GetNextInSubtree(const CTreeNode* node, const CTreeNode* top)
{
    if (!node)
        return nullptr;
    if (node->FirstChild)
        return node->FirstChild;
    // The climb stops at top, so top's own siblings are never returned and the walk ends after
    // top's last descendant.
    for (const CTreeNode* n = node; n && n != top; n = n->Parent) {
        if (n->NextSibling)
            return n->NextSibling;
    }
    return nullptr;
}

bool CTreeNode::IsVisible(const CTreeNode* node)
{
    if (!node)
        return false;
    for (const CTreeNode* n = node->Parent; n; n = n->Parent) {
        if (!n->Open)
            return false;
    }
    return true;
}

CTreeNode* CTreeNode::GetFirstSibling() const
{
    return Parent ? Parent->FirstChild : const_cast<CTreeNode*>(this);
}

CTreeNode* CTreeNode::GetLastSibling() const
{
    const CTreeNode* n = this;
    while (n->NextSibling)
        n = n->NextSibling;
    return const_cast<CTreeNode*>(n);
}

CTreeNode* CTreeNode::GetLastChild() const { return FirstChild ? FirstChild->GetLastSibling() : nullptr; }

int CTreeNode::CountChildren() const
{
    int count = 0;
    for (const CTreeNode* n = FirstChild; n; n = n->NextSibling)
        ++count;
    return count;
}

CTreeNode* CTreeNode::GetPrevSibling() const
{
    if (!Parent)
        return nullptr;
    for (CTreeNode* n = Parent->FirstChild; n; n = n->NextSibling) {
        if (n->NextSibling == this)
            return n;
    }
    return nullptr;
}

CTreeNode* CTreeNode::GetPrevSiblingOrSelf() const
{
    CTreeNode* prev = GetPrevSibling();
    return prev ? prev : const_cast<CTreeNode*>(this);
}
