// Creating, linking, moving and destroying the nodes of a map.
#include "mapdoc/CMapDocument.h"

#include "mapdoc/MapText.h"
#include "mapdoc/XmlLimits.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The node and all of its descendants, in pre-order.
std::vector<CTreeNode*> Subtree(CTreeNode* top)
{
    // The whole subtree is collected before anyone acts on it, so callers can destroy the listed
    // nodes without breaking a walk that follows their links; a null `top` gives an empty list.
    std::vector<CTreeNode*> nodes;
    for (CTreeNode* n = top; n; n = CTreeNode::GetNextInSubtree(n, top))
        nodes.push_back(n);
    return nodes;
}

// Takes `node` out of its parent's child list only: `node->Parent` and `node->NextSibling` keep
// their old values, a parentless node is left as it is, and nothing changes if the parent's list
// does not hold it.
void Unlink(CTreeNode* node)
{
    CTreeNode* parent = node->Parent;
    if (!parent)
        return;
    if (parent->FirstChild == node) {
        parent->FirstChild = node->NextSibling;
        return;
    }
    for (CTreeNode* n = parent->FirstChild; n; n = n->NextSibling) {
        if (n->NextSibling == node) {
            n->NextSibling = node->NextSibling;
            return;
        }
    }
}

// Levels below the central topic.
int DepthOf(const CTreeNode* node)
{
    // Counts parent links, so a root is at depth 0 and a child of a root at depth 1.
    int depth = 0;
    for (const CTreeNode* n = node->Parent; n; n = n->Parent)
        ++depth;
    return depth;
}

// Levels the subtree of `top` reaches below `top`.
int HeightOf(const CTreeNode* top)
{
    // Depths are measured from `top`, so a leaf has height 0 and a node whose deepest descendant
    // is a grandchild has height 2.
    const int base = DepthOf(top);
    int height = 0;
    for (const CTreeNode* n = top; n; n = CTreeNode::GetNextInSubtree(n, top))
        height = std::max(height, DepthOf(n) - base);
    return height;
}

} // namespace

// ---- insertion ------------------------------------------------------------------------

COLORREF CMapDocument::NextBranchColor()
{
    // The counter keeps rising while the index wraps: the 17th branch (counter 16) reuses entry 0,
    // the 18th reuses entry 1.
    COLORREF color = BranchColors[BranchColorCounter % 16];
    ++BranchColorCounter;
    return color;
}

// Makes a node that is not yet in the tree: `Parent` and `Border` are left for the caller to set,
// and so is every link. Only its side registry is filled: `ref->Direct == 1` puts it in
// `RightNodes`, and any other value puts it in `LeftNodes`.
CTreeNode* CMapDocument::NewTreeNode(CTreeNode* ref, CString title, COLORREF color, bool useDefault,
                                      std::string_view code, bool indexCode)
{
    // A node read with a code is made holding it; it gets a new one only if another node has it.
    CTreeNode* node = code.empty() ? MakeNode<CTreeNode>() : MakeNode<CTreeNode>(code);
    if (indexCode)
        IndexCode(node, code);
    (ref->Direct == 1 ? RightNodes : LeftNodes).Add(node);
    SetUpTreeNode(node, ref, std::move(title), color, useDefault);
    return node;
}

void CMapDocument::SetUpTreeNode(CTreeNode* node, const CTreeNode* ref, CString title, COLORREF color,
                                 bool useDefault)
{
    // A title holding an embedded NUL is rebuilt through `TitleText`; any other title is moved in
    // unchanged. The style is then built from the text that was actually stored.
    node->Title.Text = title.view().find('\0') == std::string_view::npos ? std::move(title) : TitleText(title);
    node->Title.Style = BuildLineStyleCodes(node->Title.Text, color);
    node->Title.Shown = 1;
    node->Direct = ref->Direct;
    // The two colour choices exclude each other: with `useDefault` set, `CreateColor` keeps its
    // initial value, and otherwise the flag is left as `MakeNode` set it.
    if (useDefault)
        node->DefaultColorFlag = 1;
    else
        node->CreateColor = color;
}

// A new node that will hang below `parent`: a node placed directly under a root opens a
// branch and takes the next branch colour, any other keeps the border of `ref`.
CTreeNode* CMapDocument::NewNodeUnder(CTreeNode* parent, CTreeNode* ref, CString title, COLORREF color,
                                      bool useDefault, std::string_view code, bool indexCode)
{
    // Nothing is made deeper than the map readers take, so every map held can be
    // written, undone and read back.
    if (DepthOf(parent) + 1 > kMaxTreeDepth)
        return nullptr;
    // Because the depth test has already passed, the node exists only if it fits: a parent already
    // at `kMaxTreeDepth` gets `nullptr` and no node is made.
    CTreeNode* node = NewTreeNode(ref, std::move(title), color, useDefault, code, indexCode);
    // `NextBranchColor` advances the counter, so it runs only for branch heads; when `ref` is the
    // parent itself, a child of a non-root inherits its parent's border.
    node->Border = IsRootNode(parent) ? NextBranchColor() : ref->Border;
    node->Parent = parent;
    return node;
}

// Points whatever led to `ref` in its parent's child list (the previous sibling or the
// parent itself) at `node` instead.
void CMapDocument::LinkInPlaceOf(CTreeNode* ref, CTreeNode* node)
{
    // `ref` must still be linked when this runs, since `GetPrevSibling` searches the list for it;
    // the caller must set `node->NextSibling`.
    if (CTreeNode* prev = ref->GetPrevSibling())
        prev->NextSibling = node;
    else
        ref->Parent->FirstChild = node;
}

// Makes the node through `NewNodeUnder` with no code, so a refusal at the depth limit returns
// `nullptr` before `link` can touch the tree. `link` runs once `node->Parent` is set.
template <typename Link>
CTreeNode* CMapDocument::InsertLinked(CTreeNode* parent, CTreeNode* ref, const CString& title, COLORREF color,
                                      bool useDefault, bool repaint, Link link)
{
    CTreeNode* node = NewNodeUnder(parent, ref, title, color, useDefault);
    if (!node)
        return nullptr;
    link(node);
    NoteChildrenChanged(parent, 1);
    // The change lies in the new node's branch: a view lays out only what it moves.
    NodeChanged(node);
    if (repaint)
        m_host->Invalidate();
    return node;
}

CTreeNode* CMapDocument::InsertFirstChild(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault,
                                          bool repaint)
{
    if (!ref)
        return nullptr;
    // Passing `ref` as both parent and reference gives the child its parent's side.
    return InsertLinked(ref, ref, title, color, useDefault, repaint, [ref](CTreeNode* node) {
        node->NextSibling = ref->FirstChild;
        ref->FirstChild = node;
    });
}

CTreeNode* CMapDocument::AppendChild(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault,
                                     bool repaint)
{
    if (!ref)
        return nullptr;
    // An empty child list has no last child, so the node becomes `FirstChild`.
    return InsertLinked(ref, ref, title, color, useDefault, repaint, [ref](CTreeNode* node) {
        if (CTreeNode* last = ref->GetLastChild())
            last->NextSibling = node;
        else
            ref->FirstChild = node;
    });
}

CTreeNode* CMapDocument::InsertSiblingAfter(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault,
                                            bool repaint)
{
    // A root has no parent chain to join.
    if (!ref || !ref->Parent)
        return nullptr;
    // The sibling is hung below `ref->Parent`, so a sibling of a branch head under a root takes a
    // new branch colour rather than `ref`'s border.
    return InsertLinked(ref->Parent, ref, title, color, useDefault, repaint, [ref](CTreeNode* node) {
        node->NextSibling = ref->NextSibling;
        ref->NextSibling = node;
    });
}

// `useDefault` is always true here, so `textColor` only styles the title and never becomes
// `CreateColor`. `after`, when given, is taken to be a child of `parent`; nothing checks it. Only
// `PlacesChanged` is called, and there is no repaint.
CTreeNode* CMapDocument::InsertReadNode(CTreeNode* parent, CTreeNode* after, CString title, COLORREF textColor,
                                        std::string_view code, bool indexCode)
{
    // As InsertSiblingAfter(after, ...) or InsertFirstChild(parent, ...), the title styled in
    // the text colour the node is read with.
    CTreeNode* node =
        NewNodeUnder(parent, after ? after : parent, std::move(title), textColor, true, code, indexCode);
    if (!node)
        return nullptr;
    // A reference to the link field lets one splice serve both cases: with `after` = B in A→B→C,
    // the node takes C as its next and B points at the node.
    CTreeNode*& link = after ? after->NextSibling : parent->FirstChild;
    node->NextSibling = link;
    link = node;
    PlacesChanged();
    return node;
}

CTreeNode* CMapDocument::InsertSiblingBefore(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault,
                                             bool repaint)
{
    if (!ref || !ref->Parent)
        return nullptr;
    return InsertLinked(ref->Parent, ref, title, color, useDefault, repaint, [ref](CTreeNode* node) {
        // The new node is made to point at `ref` before the list changes, so `LinkInPlaceOf` can
        // still find `ref`'s previous sibling.
        node->NextSibling = ref;
        LinkInPlaceOf(ref, node);
    });
}

CTreeNode* CMapDocument::InsertParent(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault,
                                      bool repaint)
{
    if (!ref)
        return nullptr;
    // A root or parentless `ref` is returned itself rather than `nullptr`, so callers can tell
    // "nothing to wrap" apart from "too deep".
    if (IsRootNode(ref) || !ref->Parent)
        return ref;
    // The new parent moves the whole subtree one level down.
    if (DepthOf(ref) + HeightOf(ref) + 1 > kMaxTreeDepth)
        return nullptr;
    // Built with `NewTreeNode` rather than `NewNodeUnder`, so no branch colour is used up; the new
    // parent copies `ref`'s border even when it sits directly under a root.
    CTreeNode* node = NewTreeNode(ref, title, color, useDefault);
    NoteChildrenChanged(ref->Parent, 1);
    node->Border = ref->Border;
    node->Parent = ref->Parent;
    // `ref`'s old place is copied and taken over before `ref` is moved down. `ref` becomes the
    // only child, so its sibling link is cleared.
    node->NextSibling = ref->NextSibling;
    LinkInPlaceOf(ref, node);
    ref->Parent = node;
    ref->NextSibling = nullptr;
    node->FirstChild = ref;
    Repaint(repaint);
    return node;
}

CFloatNode* CMapDocument::AddFloatNode(int x, int y, const CString& title, COLORREF textColor)
{
    // Unlike tree nodes, a floating title always goes through `TitleText`.
    CFloatNode* node = CreateNode<CFloatNode>({}, x, y);
    node->Title.Text = TitleText(title);
    node->Title.Style = BuildLineStyleCodes(node->Title.Text, textColor);
    node->Title.Shown = 1;
    node->Type = 2;
    node->Color = textColor;
    node->BorderType = 1;
    FloatNodes.Add(node);
    m_host->Invalidate();
    return node;
}

CImageNode* CMapDocument::AddImageNodeFromData(int x, int y, const std::string& bytes, const CString& typeName)
{
    CImageNode* node = CreateNode<CImageNode>({}, x, y);
    node->ImageType = typeName;
    // The bytes are kept as they came, whatever their format, so that nothing is lost
    // on the next save; an empty name stands for a bitmap.
    CString type = typeName.IsEmpty() ? CString("BMP") : typeName;
    // The picture's type is upper-cased, and defaults to "BMP" for an empty name, while
    // `ImageType` and the pool entry keep `typeName` exactly as given.
    node->Image = MapPicture{type.MakeUpper(), bytes};
    int slot = TakeImageSlot();
    ImageElements[static_cast<size_t>(slot)].Type = typeName;
    ImageElements[static_cast<size_t>(slot)].Image = node->Image;
    node->PoolSlot = slot;
    ImageNodes.Add(node);
    m_host->Invalidate();
    return node;
}

CImageNode* CMapDocument::AddImageNode(int x, int y, int poolSlot)
{
    CImageNode* node = CreateNode<CImageNode>({}, x, y);
    // An out-of-range slot still adds the node, but it has no picture and its `PoolSlot` is left
    // as `CreateNode` set it.
    if (poolSlot >= 0 && poolSlot < static_cast<int>(ImageElements.size())) {
        CImageElement& element = ImageElements[static_cast<size_t>(poolSlot)];
        node->Image = element.Image;
        node->ImageType = element.Type;
        node->PoolSlot = poolSlot;
        element.InUse = 1;
    }
    ImageNodes.Add(node);
    m_host->Invalidate();
    return node;
}

CImageNode* CMapDocument::AddImageNodeFromFile(int x, int y)
{
    // The filter text is passed through `Gbk` before it reaches the host's picker.
    const CString path = m_host->PickImageFile(
        Gbk("所有图像文件(*.jpg;*wmf;*.bmp;*.ico;*.gif;*.png)|*.jpg;*.wmf;*.bmp;*.ico;*.gif;*.png||"));
    // The path must end in a dot and three characters: "a.png" passes because `path[1]` is '.',
    // while an empty (cancelled) path or "a.jpeg" returns `nullptr` with no slot taken.
    if (path.GetLength() < 4 || path[path.GetLength() - 4] != '.')
        return nullptr;
    auto bytes = files::ReadAll(files::NativePath(path.view()));
    if (!bytes)
        return nullptr;
    // The slot is taken only after the read has succeeded. The pool's `Type` keeps the extension's
    // case as typed, while the picture and the node use it upper-cased.
    CString extension = path.Right(3);
    int slot = TakeImageSlot();
    CImageElement& element = ImageElements[static_cast<size_t>(slot)];
    element.Path = path;
    element.Type = extension;
    element.Image = MapPicture{CString(extension).MakeUpper(), std::move(*bytes)};
    CImageNode* node = CreateNode<CImageNode>({}, x, y);
    node->ImageType = CString(extension).MakeUpper();
    node->Image = element.Image;
    node->PoolSlot = slot;
    ImageNodes.Add(node);
    m_host->Invalidate();
    return node;
}

// ---- deletion -------------------------------------------------------------------------

void CMapDocument::DestroySiblingChain(CTreeNode* first)
{
    // Every head's subtree is listed before anything is freed, because the `NextSibling` and
    // subtree walks read the very nodes that `DestroyNode` removes.
    std::vector<CTreeNode*> doomed;
    for (CTreeNode* head = first; head; head = head->NextSibling) {
        for (CTreeNode* n : Subtree(head))
            doomed.push_back(n);
    }
    std::unordered_set<const CBasicNode*> set(doomed.begin(), doomed.end());
    // Arms are freed by index so that `ArmSlotFreed` can reclaim the slot, and a selection on a
    // freed arm is cleared.
    for (size_t i = 0; i < NodeArms.size(); ++i) {
        CNodeArm& arm = NodeArms[i];
        if (arm.Target && set.count(arm.Target)) {
            arm.InUse = 0;
            arm.Target = nullptr;
            ArmSlotFreed(i);
            if (SelectedArm == static_cast<int>(i))
                SelectedArm = -1;
        }
    }
    // Lines to these nodes would point at nothing; the callers free them first, but
    // no line may outlive its ends.
    for (size_t i = 0; i < RelationLines.size(); ++i) {
        CLinkLine& line = RelationLines[i];
        if ((line.Start && set.count(line.Start)) || (line.End && set.count(line.End))) {
            FreeLine(line);
            if (SelectedLine == static_cast<int>(i))
                SelectedLine = -1;
        }
    }
    // Nodes are destroyed without being unlinked from one another, so the caller must drop its
    // pointer to `first` (`DeleteBranch` clears `FirstChild`).
    for (CTreeNode* n : doomed)
        DestroyNode(n);
}

void CMapDocument::DeleteBranch(CTreeNode* node, bool repaint)
{
    if (!node)
        return;
    // Lines are freed across the subtree before the root test, so asking to delete a root drops
    // its lines but keeps every node.
    std::vector<CTreeNode*> subtree = Subtree(node);
    std::unordered_set<const CBasicNode*> set(subtree.begin(), subtree.end());
    for (size_t i = 0; i < RelationLines.size(); ++i) {
        CLinkLine& line = RelationLines[i];
        if ((line.Start && set.count(line.Start)) || (line.End && set.count(line.End))) {
            FreeLine(line);
            if (SelectedLine == static_cast<int>(i))
                SelectedLine = -1;
        }
    }
    // The next selection is picked while `node` is still linked: in A→B→C, deleting B selects C,
    // deleting C selects B, and deleting an only child selects the parent.
    CTreeNode* candidate = node->NextSibling;
    if (!candidate)
        candidate = node->GetPrevSibling();
    if (!candidate)
        candidate = node->Parent;

    if (IsRootNode(node)) {
        Repaint(repaint);
        return;
    }
    if (node->FirstChild)
        DestroySiblingChain(node->FirstChild);
    node->FirstChild = nullptr;
    Unlink(node);
    // Arms aimed at the descendants were freed inside `DestroySiblingChain`; this handles the ones
    // aimed at `node` itself.
    FreeArmsTargeting(node);
    DestroyNode(node);
    SelectedNode = candidate;
    Repaint(repaint);
}


// Drops the lines and arms that reach a free node, then the node itself.
void CMapDocument::FreeAndDestroy(CBasicNode* node)
{
    FreeLinesTouching(node);
    FreeArmsTargeting(node);
    DestroyNode(node);
}

// Destroys every node a registry holds and empties it.
void CMapDocument::DestroyAllIn(NodeRegistry& nodes)
{
    // The pointers are copied out first, so the registry is not walked while its nodes are being
    // destroyed; `Clear` then empties it whatever remains.
    std::vector<CBasicNode*> held;
    for (auto& entry : nodes)
        held.push_back(entry.Node);
    for (CBasicNode* node : held)
        FreeAndDestroy(node);
    nodes.Clear();
}

void CMapDocument::DeleteNodeKeepChildren(CTreeNode* node, bool repaint)
{
    // Roots and parentless nodes cannot be removed this way.
    if (!node || IsRootNode(node) || !node->Parent)
        return;
    FreeLinesTouching(node);
    CTreeNode* parent = node->Parent;
    CTreeNode* children = node->FirstChild;
    if (!children) {
        Unlink(node);
        SelectedNode = parent;
    } else {
        // The children move up one level, so no depth limit applies. With P: A→N→B and N's
        // children X→Y, the result is P: A→X→Y→B; `LinkInPlaceOf` runs while N is still in the
        // list.
        CTreeNode* last = children;
        for (CTreeNode* c = children; c; c = c->NextSibling) {
            c->Parent = parent;
            last = c;
        }
        last->NextSibling = node->NextSibling;
        LinkInPlaceOf(node, children);
        node->FirstChild = nullptr;
        SelectedNode = children;
    }
    FreeArmsTargeting(node);
    DestroyNode(node);
    Repaint(repaint);
}

void CMapDocument::DeleteFloatNode(CFloatNode* node, bool repaint)
{
    if (!node || !FloatNodes.Contains(node))
        return;
    FloatNodes.Remove(node);
    // Every line and connection word that touches the node goes with it, whatever its type.
    for (size_t i = 0; i < RelationLines.size(); ++i) {
        CLinkLine& line = RelationLines[i];
        // Each line is reset in place: `InitDefaults`, then its slot is released by index, then
        // the font and style are rebuilt from the line's text with colour 0.
        if (!line.InUse || (line.Start != node && line.End != node))
            continue;
        line.InitDefaults();
        LineSlotFreed(i);
        line.Font = Gbk("新宋体");
        line.Style = BuildLineStyleCodes(line.Text, 0);
        if (SelectedLine == static_cast<int>(i))
            SelectedLine = -1;
    }
    FreeAndDestroy(node);
    Repaint(repaint);
}

void CMapDocument::DeleteImageNode(CImageNode* node, bool repaint)
{
    if (!node || !ImageNodes.Contains(node))
        return;
    // The pool slot is only marked free; its picture data stays in `ImageElements`.
    if (node->PoolSlot >= 0 && node->PoolSlot < static_cast<int>(ImageElements.size()))
        ImageElements[static_cast<size_t>(node->PoolSlot)].InUse = 0;
    FreeAndDestroy(node);
    Repaint(repaint);
}

void CMapDocument::DeleteAllFloatNodes(bool repaint)
{
    DestroyAllIn(FloatNodes);
    Repaint(repaint);
}

void CMapDocument::DeleteAllImageNodes(bool repaint)
{
    DestroyAllIn(ImageNodes);
    Repaint(repaint);
}

// ---- moving and exchanging ------------------------------------------------------------

void CMapDocument::SwapNodes(CTreeNode* a, CTreeNode* b)
{
    if (!a || !b || a == b)
        return;
    // Only content is exchanged: links, `Parent`, `Border`, `Direct` and offsets stay with each
    // position. Lines are re-pointed so that they follow the content; `else if` stops an end that
    // was just set to `b` from being swapped back.
    NoteWholeMap();
    NodeChanged(a);
    NodeChanged(b);
    std::swap(a->CreateColor, b->CreateColor);
    std::swap(a->Color, b->Color);
    std::swap(a->Type, b->Type);
    std::swap(a->Conn, b->Conn);
    std::swap(a->DefaultColorFlag, b->DefaultColorFlag);
    std::swap(a->Symbol, b->Symbol);
    std::swap(a->Title, b->Title);
    std::swap(a->Attachment, b->Attachment);
    for (CLinkLine& line : RelationLines) {
        if (!line.InUse)
            continue;
        if (line.Start == a)
            line.Start = b;
        else if (line.Start == b)
            line.Start = a;
        if (line.End == a)
            line.End = b;
        else if (line.End == b)
            line.End = a;
    }
}

CTreeNode* CMapDocument::MoveNodeUnder(CTreeNode* node, CTreeNode* newParent, bool detachOnly)
{
    // A root has no place to leave, and a node cannot go below itself.
    if (!node || !newParent || IsRootNode(node) || !node->Parent || IsInSubtree(node, newParent))
        return nullptr;
    // A detach skips the depth test because nothing is reattached. Example: a new parent at depth
    // 2 and a subtree of height 1 put the deepest node at 2 + 1 + 1 = 4.
    if (!detachOnly && DepthOf(newParent) + 1 + HeightOf(node) > kMaxTreeDepth)
        return nullptr;
    NoteWholeMap();
    PlacesChanged();
    // The side changes even when only detaching, so a detached subtree already carries
    // `newParent`'s side and sits in the matching registry (1 means right, anything else means
    // left).
    if (node->Direct != newParent->Direct) {
        SetSubtreeDirect(node, newParent->Direct);
        if (newParent->Direct == 1)
            MoveSubtreeToRightSet(node);
        else
            MoveSubtreeToLeftSet(node);
    }
    // When `detachOnly` is set, the node keeps stale `Parent` and `NextSibling` values and the
    // caller must relink it. A null `formerNext` then looks like a refusal.
    CTreeNode* formerNext = node->NextSibling;
    Unlink(node);
    if (detachOnly)
        return formerNext;
    node->Parent = newParent;
    node->NextSibling = nullptr;
    // The moved node always becomes the last child.
    if (CTreeNode* last = newParent->GetLastChild())
        last->NextSibling = node;
    else
        newParent->FirstChild = node;
    return node;
}

void CMapDocument::SetSubtreeDirect(CTreeNode* node, int side)
{
    // Only `Direct` changes here; the side registries are moved separately by the caller.
    NoteWholeMap();
    PlacesChanged();
    for (CTreeNode* n = node; n; n = CTreeNode::GetNextInSubtree(n, node))
        n->Direct = side;
}

void CMapDocument::MoveSubtreeToLeftSet(CTreeNode* node)
{
    // Each node is taken out of the right registry and put into the left one, so the subtree never
    // sits in both.
    for (CTreeNode* n = node; n; n = CTreeNode::GetNextInSubtree(n, node)) {
        RightNodes.Remove(n);
        LeftNodes.Add(n);
    }
}

void CMapDocument::MoveSubtreeToRightSet(CTreeNode* node)
{
    for (CTreeNode* n = node; n; n = CTreeNode::GetNextInSubtree(n, node)) {
        LeftNodes.Remove(n);
        RightNodes.Add(n);
    }
}

void CMapDocument::ResetNodeOffsets()
{
    NoteWholeMap();
    PlacesChanged();
    // Only nodes in the two side registries are reset; floating and image nodes keep their
    // offsets.
    for (NodeRegistry* registry : {&RightNodes, &LeftNodes}) {
        for (auto& entry : *registry) {
            entry.Node->Hgap = 0;
            entry.Node->Vshift = 0;
        }
    }
}

void CMapDocument::TakeTextColorsFromTitles()
{
    // A style string holds one 13-character record per line: first column, last column and
    // "#RRGGBB"; the first line's colour is the title's.
    constexpr size_t kRecord = 13;
    // "#RRGGBB" is 7 characters and ends the 13-character record, so it starts at offset 13 − 7 =
    // 6.
    constexpr size_t kColourAt = 6;
    NoteWholeMap();
    // A null root is skipped. A node whose style is shorter than one record keeps its `Color`.
    for (CTreeNode* root : {RightRoot, LeftRoot}) {
        for (CTreeNode* node = root; node; node = CTreeNode::GetNextInSubtree(node, root)) {
            const CString& style = node->Title.Style;
            if (style.GetLength() >= static_cast<int>(kRecord))
                node->Color = HexToColor(style.GetString() + kColourAt);
        }
    }
}
