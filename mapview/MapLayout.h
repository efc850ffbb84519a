#pragma once
// The map view's layout state and the layout itself, computable without a window: given the
// map document, a text measurer and the client size, it places both trees around the central
// topic, applies the nodes' manual offsets, and works out the extents that set the scroll
// ranges. The painter records the drawn boxes in the two hit maps.
//
// Positions are map pixels (unscrolled); the drawing origin (minus the scroll positions) is
// added when drawing and subtracted when hit testing. Node layout words: Layout[0] X,
// Layout[1] Y, Layout[2] Width, Layout[3] Height (memo block included), Layout[4] the memo
// block above the body, Layout[5] non-zero puts the symbol above the title.
#include "platform/base/CString.h"
#include "platform/base/LargeArrayAllocator.h"
#include "mapview/PointerIndex.h"
#include "platform/base/Geometry.h"
#include "platform/base/PagePopulator.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class CBasicNode;
class CMapDocument;
class CTreeNode;
class TextMeasurer;

enum LayoutWord { kX = 0, kY = 1, kWidth = 2, kHeight = 3, kMemoBlock = 4, kSymbolAbove = 5 };

// One drawn node: its body box (below the memo block) in map pixels.
struct HitRecord {
    CTreeNode* Node = nullptr;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int TextHeight = 0;
    bool Contains(POINT p) const { return p.x >= X && p.x <= X + Width && p.y >= Y && p.y <= Y + TextHeight; }
};

// The boxes of one side in the order they were drawn, with a lookup by node.
class HitMap {
public:
    void Clear();
    void Add(const HitRecord& record);
    const HitRecord* Find(const CTreeNode* node) const;
    // The last drawn record containing the point (the topmost), or null.
    const HitRecord* At(POINT mapPoint) const;
    void Remove(const CTreeNode* node);
    const std::vector<HitRecord>& Records() const { return m_records; }
    bool empty() const { return m_records.empty(); }

private:
    std::vector<HitRecord> m_records;
    std::unordered_map<const CTreeNode*, size_t> m_index;
};

// What a scroll bar shows after a layout.
struct ScrollRange {
    bool Visible = false;
    int Min = 0;
    int Max = 0;
    int Page = 0;
};

class MapLayout {
public:
    explicit MapLayout(CMapDocument& document) : m_doc(document) {}

    // ---- the whole layout, in its order ----------------------------------------------
    // `client` is the client size, `scrollPos` the current scroll positions. Every node's
    // measures are checked against what it holds now.
    void Run(TextMeasurer& m, SIZE client, POINT scrollPos = POINT{0, 0});
    // The layout a frame draws from. While nothing it depends on changed since the last layout
    // (the document's layout stamp, the client size, the zoom and spacing), the nodes keep their
    // places and only the scroll positions are taken. While only nodes the document named changed
    // (their texts, faces or what lies below them), their branches are laid out again and what
    // follows them moves, as a whole layout would place it. Otherwise the nodes are placed again,
    // and of the texts only those of the nodes the document named as changed are looked at (all
    // of them after the document said the whole map changed).
    // After a change of the client size alone (a scroll bar shown or hidden), the nodes are moved
    // to where a whole layout for the new size would place them, without a walk that measures.
    void Update(TextMeasurer& m, SIZE client, POINT scrollPos = POINT{0, 0});
    // Room for the first layout of a map of about `nodes` nodes, whose memory other threads take
    // from the system from now on (a map about to be read: its first layout then finds its pages
    // ready). Nothing once the layout keeps entries.
    void MakeRoom(size_t nodes);
    // The map was set up afresh: every kept measure goes, the heads' too, so that the next map
    // read makes room (MakeRoom) and its first layout indexes its entries after the walk.
    void ForgetMeasures();
    // Free nodes sit relative to the central topic with their measured title size.
    void LayoutFreeNodes(TextMeasurer& m);
    // Widens both extents by a box.
    void Extend(const RECT& box);

    // ---- zoom: 1 in, 0 out, 2 reset; true when anything changed ----------------------
    bool SetZoom(int mode);

    // ---- scroll bars and scrolling ----------------------------------------------------
    ScrollRange VerticalRange() const;
    ScrollRange HorizontalRange() const;
    // The scroll positions that bring the node's box into the client area with a 30-pixel
    // margin, starting from `scrollPos`; unchanged for no node.
    POINT EnsureVisiblePosition(const CTreeNode* node, POINT scrollPos) const;

    // ---- culling and hit testing --------------------------------------------------------
    // 1 right of the client, 2 below, 3 left, 4 above; 0 when on screen or rendering the whole map.
    int GetOffscreenEdge(const RECT& mapBox) const;
    int GetOffscreenEdge(const CBasicNode* node) const;
    // True when the node's whole branch lies above or below the client area (known for every
    // expanded node below the heads while no manual offset moved nodes), so the painter passes it
    // by without looking at each node.
    bool SubtreeOffscreen(const CTreeNode* node) const;
    // The drawn tree node under a client point (right side first), or null.
    CTreeNode* HitTest(POINT client) const;
    // A node is about to be destroyed: no record and no pointer of the layout keeps it.
    void ForgetNode(const CBasicNode* node);

    // ---- measures the painter uses -------------------------------------------------------
    static bool IsShownInTree(const CTreeNode* node);
    int SumAncestorWidthsRight(const CTreeNode* node, const CTreeNode* head) const;
    int SumAncestorWidthsLeft(const CTreeNode* node, const CTreeNode* head) const;
    // Raise LeftReach / RightReach to the widest reach of the branch below `head`.
    void MeasureLeftReach(const CTreeNode* node, const CTreeNode* head, int depth);
    void MeasureBranchWidth(const CTreeNode* node, const CTreeNode* head, int depth);
    int GetCentreWidth() const;
    int GetCentreHeight() const;
    static RECT BoxOf(const CBasicNode* node);

    CMapDocument& Document() { return m_doc; }
    const CMapDocument& Document() const { return m_doc; }

    // ---- view state ------------------------------------------------------------------------
    int Zoom = 100;
    int NodeGap = 10;
    int DepthIndent = 40;
    int ScrollOriginX = 0;
    int ScrollOriginY = 0;
    int CentreX = 0;
    int CentreY = 0;
    int RightTreeTop = 0;
    int LeftTreeTop = 0;
    SIZE Client{0, 0};
    CRect ScrollExtent;
    CRect MapExtent;
    int LeftReach = 0;
    int RightReach = 0;
    int RenderWholeMap = 0;
    // While the picture of the whole map is drawn band by band: culling works again, against the
    // band (the client size and origin then describe the band) widened by a margin, so each band
    // draws everything that reaches into it and nothing far away.
    bool CullToBand = false;
    static constexpr int kBandMargin = 64;
    HitMap RightHitMap;
    HitMap LeftHitMap;
    CTreeNode* HoverNode = nullptr;
    CTreeNode* DropTargetNode = nullptr;
    CTreeNode* EdgeHandleNode = nullptr;
    // The mouse drag in progress (the view's drag mode), the pointer in client coordinates and the
    // node a new child is being dragged out of: the painter draws the rubber bands from them.
    int DragMode = 0;
    POINT DragPoint{0, 0};
    CTreeNode* InsertTarget = nullptr;
    int CentreFoldHover = 0;
    int CentreFoldHoverLeft = 0;
    // Set by the last layout: some shown node below a head draws a boundary frame.
    bool AnyRoundNode = true;

private:
    struct Measured {
        bool Valid = false;
        int Zoom = 0;
        bool Root = false;
        int Size = 0;
        int Password = 0;
        int SymbolShown = 0;
        int SymbolAbove = 0;
        int IconWidth = 0;
        int IconHeight = 0;
        int AttachmentShown = 0;
        bool HasMemo = false;
        int MemoShown = 0;
        // The title, face and memo text measured, one after the other in the layout's text store
        // from TextAt on, in room for TextRoom bytes (0: the entry keeps no text).
        int TitleLength = 0;
        int FontLength = 0;
        int MemoLength = 0;
        size_t TextRoom = 0;
        size_t TextAt = 0;
        SIZE TitleSize{0, 0};
        SIZE MemoSize{0, 0};
        // Set by the layout numbered SpanLayout for the nodes below the heads it placed, relative to
        // the node's own place (so they move with it): the vertical span of the node's shown branch
        // as the walk took it (the top it was given and the bottom it handed on), the box around
        // every shown box of the branch, and how many of those nodes draw a boundary frame.
        int SpanTop = 0;
        int SpanBottom = 0;
        RECT Reach{0, 0, 0, 0};
        int Rounds = 0;
        bool Expanded = false;
        std::uint64_t SpanLayout = 0;
        // The texts are compared by length only unless `texts`; `store` is the text store.
        bool Matches(const CTreeNode* n, int zoom, bool root, bool texts, const char* store) const;
    };
    // Keeps the entry's texts (those of `node`) in the text store.
    void KeepTexts(Measured& entry, const CTreeNode* node);
    // Gives back the room of texts no entry reads any more once it outweighs the texts kept.
    void CompactTexts();
    void Lay(TextMeasurer& m, SIZE client, POINT scrollPos, bool checkTexts);
    void TakeScrollPosition(POINT scrollPos);
    void MeasureCached(TextMeasurer& m, CTreeNode* node, SIZE& title, SIZE& memo);
    void MeasureNode(TextMeasurer& m, CTreeNode* node, SIZE& title, SIZE& memo);
    // Measures and places the side below `head`; returns the side's top.
    int LaySide(TextMeasurer& m, CTreeNode* head, bool right, int clientHeight, int guessTop);
    // Places the branch below `node` from `top` on; gives the top the next branch starts from and
    // the node's entry.
    struct Laid {
        int Next = 0;
        size_t Entry = 0;
    };
    Laid LaySubtree(TextMeasurer& m, CTreeNode* node, int top, int depth, long long ancestorSum, bool right);
    // Moves the last layout, unchanged since, to a new client size as a whole layout would place
    // it; false, having changed nothing, when it can't be moved so.
    bool MoveToClient(SIZE client);
    // ---- laying out the branches of named nodes alone (see Update) -----------------------------
    // False, having changed nothing, when the last layout can't be brought up to date this way.
    bool LayNamedBranches(TextMeasurer& m, SIZE client, POINT scrollPos);
    // Lays out the branch below `node` again where it stood and moves what follows it.
    void RelayBranch(TextMeasurer& m, CTreeNode* node);
    // Whether `node`, which the last layout did not place, was added beside nodes that stand where
    // a layout placed them (or under a node `named(parent)` says is laid out before it): its
    // branch may then be laid out alone.
    template <class Named> bool JoinsPlacedNodes(const CTreeNode* node, const Named& named) const;
    // Whether the branches, laid out in this order, each find the places their layout reads (those
    // of the nodes beside each of their ancestors) where the last layout or a branch before put
    // them: false when a node added since comes after a branch that reads its place.
    bool EveryReadPlaced(const std::vector<CTreeNode*>& branches) const;
    // Lays out the branch below `node`, which the last layout did not place (a node added since),
    // where the walk reaches it and moves what follows it.
    void PlaceNewBranch(TextMeasurer& m, CTreeNode* node);
    // Where a walk reaches `node`: the head of its side, its depth below it and the widths and
    // gaps of its ancestors.
    struct WalkPlace {
        CTreeNode* head = nullptr;
        int depth = 0;
        bool right = true;
        long long ancestorSum = 0;
    };
    WalkPlace WalkPlaceOf(const CTreeNode* node) const;
    // Moves what follows `node`'s branch, laid out again `moved` rows longer, below each of its
    // ancestors, centres each ancestor on its children again, then centres the side.
    void MoveWhatFollows(CTreeNode* node, const WalkPlace& place, int moved);
    // Places `node` again on its children, which the layout placed; gives how far the top the
    // next branch starts from moved.
    int ReplaceOnChildren(CTreeNode* node);
    // Recentres the side below `head` (its children placed) as LaySide does; returns the side's top.
    int RecentreSide(CTreeNode* head, int top);
    // Where the walk over the side below `head` (its children placed), started from `top`, ended.
    int SideBottom(const CTreeNode* head, int top) const;
    // The box around the shown boxes below `head` (empty when none) and their boundary frames.
    RECT SideBox(const CTreeNode* head, int& rounds) const;
    // Widens `box` by the reach of the branch below `child` and counts its boundary frames.
    static void AddBranch(RECT& box, int& rounds, const CTreeNode* child, const Measured& entry);
    // The entry of a node below a head that the last layout placed, or null.
    Measured* PlacedEntry(const CTreeNode* node);
    const Measured* PlacedEntry(const CTreeNode* node) const;
    // Sets the view's extents from the heads and the boxes of both sides.
    void ExtendFromSides();
    // Moves the nodes the layout visited from visit `from` to `end`, apart from `head`, by `dx`
    // columns and `dy` rows.
    void MoveVisited(size_t from, size_t end, const CTreeNode* head, int dx, int dy);
    void OffsetSide(CTreeNode* root);
    void OffsetNode(CTreeNode* node, const CTreeNode* root);
    // Indexes the entries of the nodes visited (see m_indexAfterWalk).
    void IndexVisited();

    CMapDocument& m_doc;
    bool m_anyShift = true;
    // The kept measures, side by side in the order the nodes were first measured (which is the
    // order frames visit them, so a frame reads them front to back), with an index by node and
    // the places of forgotten nodes for reuse.
    std::vector<Measured, LargeArrayAllocator<Measured>> m_entries;
    PointerIndex m_index;
    std::vector<size_t> m_freeEntries;
    // The texts the entries were measured from, side by side (a text store of one block instead
    // of three strings of their own per node), and how many of its bytes no entry reads.
    std::vector<char, LargeArrayAllocator<char>> m_texts;
    size_t m_textGarbage = 0;
    // A layout that starts with no node indexed indexes the entries it made after its walk, in
    // visiting order with the places asked for ahead (as the walk goes, each would wait for its
    // own place in a large table).
    bool m_indexAfterWalk = false;
    // The entries in the order the last layout visited the nodes.
    std::vector<std::pair<CTreeNode*, size_t>, LargeArrayAllocator<std::pair<CTreeNode*, size_t>>> m_order;
    size_t m_visit = 0;
    // The visit of the left head in the last layout's visiting order (the right side's come before).
    size_t m_leftVisit = 0;
    // The box around the side just placed, apart from its head, and its boundary frames.
    RECT m_sideBox{0, 0, 0, 0};
    int m_sideRounds = 0;
    // Set while named branches are laid out again: entries are found by their nodes, not by the
    // last layout's visiting order (which stays as it was).
    bool m_walkByIndex = false;
    // The entry the last measuring used, and the number of the layout being made.
    size_t m_lastEntry = 0;
    std::uint64_t m_layoutSerial = 0;
    // The last layout: whether it compares the texts, and what it was made from (see Update)
    // with the extents of the trees alone (free nodes widen them frame by frame).
    bool m_checkTexts = true;
    bool m_laidOut = false;
    std::uint64_t m_stamp = 0;
    SIZE m_laidClient{0, 0};
    int m_laidZoom = 0;
    int m_laidGap = 0;
    int m_laidIndent = 0;
    const CTreeNode* m_laidRight = nullptr;
    const CTreeNode* m_laidLeft = nullptr;
    CRect m_treeScrollExtent;
    CRect m_treeMapExtent;
    // Takes the pages of the arrays MakeRoom made room in; last, so that it stops before they go.
    PagePopulator m_populator;
};
