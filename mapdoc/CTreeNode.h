#pragma once
// A thinking point of one of the two trees: a node with parent, next-sibling and
// first-child links. The links do not own; the map document owns every node.
#include "mapdoc/CBasicNode.h"

class CTreeNode : public CBasicNode {
public:
    CTreeNode() { Kind = kTreeNode; }
    explicit CTreeNode(std::string_view code) : CBasicNode(code) { Kind = kTreeNode; }

    // The title text; empty for no node.
    static CString GetText(const CTreeNode* node);

    CTreeNode* GetParent() const { return Parent; }
    CTreeNode* GetNextSibling() const { return NextSibling; }
    CTreeNode* GetFirstChild() const { return FirstChild; }
    bool HasChildren() const { return FirstChild != nullptr; }

    // Without an ancestor: the number of ancestors. With one: the steps up to it
    // (0 for the node itself), -1 when it is not above the node.
    static int GetDepth(const CTreeNode* node, const CTreeNode* ancestor);
    // Pre-order successor inside top's subtree; null at the end.
    static CTreeNode* GetNextInSubtree(const CTreeNode* node, const CTreeNode* top);
    // True when every ancestor is open (true for a root, false for no node).
    static bool IsVisible(const CTreeNode* node);

    CTreeNode* GetFirstSibling() const;
    CTreeNode* GetLastSibling() const;
    CTreeNode* GetLastChild() const;
    int CountChildren() const;
    CTreeNode* GetPrevSiblingOrSelf() const;
    CTreeNode* GetPrevSibling() const;

    COLORREF CreateColor = 0;
    int DefaultColorFlag = 1;
    CTreeNode* Parent = nullptr;
    CTreeNode* NextSibling = nullptr;
    CTreeNode* FirstChild = nullptr;
};
