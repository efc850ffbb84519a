#include "mapview/MapLayout.h"

#include "mapdoc/CMapDocument.h"
#include "mapview/CanvasText.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Manual offsets come from map files; anything beyond this is taken as this, and positions are
// summed in 64 bits and kept inside this range, so no layout word overflows.
constexpr long long kMaxOffset = 1 << 20;
constexpr long long kMaxPosition = 1 << 29;

int Offset(int v)
{
    return static_cast<int>(std::clamp<long long>(v, -kMaxOffset, kMaxOffset));
}

int Position(long long v)
{
    return static_cast<int>(std::clamp(v, -kMaxPosition, kMaxPosition));
}

bool Expanded(const CTreeNode* node)
{
    return node->Open != 0 && node->FirstChild != nullptr;
}

// Asks for the parts of a node a layout reads before they are needed: a large map's nodes lie all
// over memory, and a walk that waits for each in turn spends its time waiting. Nothing is read
// here, so a node that has gone since the last layout does no harm.
void PrefetchNode(const void* node)
{
    const char* bytes = static_cast<const char*>(node);
    for (size_t at = 0; at < sizeof(CTreeNode); at += 64)
        __builtin_prefetch(bytes + at);
}

// How many nodes ahead, in the last layout's visiting order, the walks ask for.
constexpr size_t kPrefetchAhead = 8;

// Widens `box` (empty while its left passes its right) by `other`.
void Unite(RECT& box, const RECT& other)
{
    box.left = std::min(box.left, other.left);
    box.top = std::min(box.top, other.top);
    box.right = std::max(box.right, other.right);
    box.bottom = std::max(box.bottom, other.bottom);
}

constexpr RECT kNoBox{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

// Where an expanded node goes once its children are placed from `top` down to `childBottom`: centred
// on them unless that would lift it less than a gap, and the top the branch after it starts from.
struct Centred {
    int Top = 0;
    int Next = 0;
};

Centred CentreOnChildren(int top, int childBottom, int height, int gap)
{
    const int offset = (childBottom - top) / 2 - height / 2;
    const int nodeTop = offset < gap ? top : top + offset;
    return Centred{nodeTop, std::max(nodeTop + height, childBottom) + gap};
}

void MoveWithDescendants(CTreeNode* node, int d)
{
    node->Layout[kY] = Position(static_cast<long long>(node->Layout[kY]) + d);
    if (node->Open)
        for (CTreeNode* c = node->FirstChild; c; c = c->NextSibling)
            MoveWithDescendants(c, d);
}

} // namespace

// ---- hit maps ------------------------------------------------------------------------------

void HitMap::Clear()
{
    m_records.clear();
    m_index.clear();
}

void HitMap::Add(const HitRecord& record)
{
    auto found = m_index.find(record.Node);
    if (found != m_index.end()) {
        m_records[found->second] = record;
        return;
    }
    m_index.emplace(record.Node, m_records.size());
    m_records.push_back(record);
}

const HitRecord* HitMap::Find(const CTreeNode* node) const
{
    auto found = m_index.find(node);
    return found == m_index.end() ? nullptr : &m_records[found->second];
}

const HitRecord* HitMap::At(POINT mapPoint) const
{
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (it->Contains(mapPoint))
            return &*it;
    return nullptr;
}

void HitMap::Remove(const CTreeNode* node)
{
    if (!m_index.count(node))
        return;
    std::vector<HitRecord> kept;
    kept.reserve(m_records.size());
    for (const HitRecord& r : m_records)
        if (r.Node != node)
            kept.push_back(r);
    Clear();
    for (const HitRecord& r : kept)
        Add(r);
}

// ---- the layout ------------------------------------------------------------------------------

void MapLayout::Run(TextMeasurer& m, SIZE client, POINT scrollPos)
{
    Lay(m, client, scrollPos, true);
}

void MapLayout::Update(TextMeasurer& m, SIZE client, POINT scrollPos)
{
    if (m_laidOut && (m_laidClient.cx != client.cx || m_laidClient.cy != client.cy))
        MoveToClient(client);
    const bool same = m_laidOut && m_stamp == m_doc.LayoutStamp() && m_laidClient.cx == client.cx &&
                      m_laidClient.cy == client.cy && m_laidZoom == Zoom && m_laidGap == NodeGap &&
                      m_laidIndent == DepthIndent && m_laidRight == m_doc.RightRoot && m_laidLeft == m_doc.LeftRoot;
    if (same) {
        Client = client;
        ScrollExtent = m_treeScrollExtent;
        MapExtent = m_treeMapExtent;
        LeftReach = RightReach = 0;
        TakeScrollPosition(scrollPos);
        return;
    }
    const bool wholeMap = !m_laidOut || m_doc.WholeMapStamp() > m_stamp;
    if (!wholeMap) {
        // The entries of the nodes named since the last layout are measured afresh. A named node
        // may be gone: its address is only looked up.
        for (const CMapDocument::ChangedNode& changed : m_doc.ChangedNodes()) {
            if (changed.Stamp <= m_stamp)
                continue;
            if (const size_t* known = m_index.Find(changed.Node))
                m_entries[*known].Valid = false;
        }
        if (LayNamedBranches(m, client, scrollPos))
            return;
    }
    Lay(m, client, scrollPos, wholeMap);
}

// A whole layout places everything from the client size through the centre (the central topic's
// place) and each side's top (the side centred in the client's height); the nodes stand where
// they stand relative to them. For another size those move, and every node of the side with them.
bool MapLayout::MoveToClient(SIZE client)
{
    CTreeNode* right = m_doc.RightRoot;
    CTreeNode* left = m_doc.LeftRoot;
    // The places must be a whole layout's (no manual offset moved nodes after the walk) of this very
    // map and these settings, nowhere near the bounds positions are held to (where moving would not
    // undo).
    constexpr int kFar = 1 << 28;
    if (m_stamp != m_doc.LayoutStamp() || m_anyShift || m_order.size() < m_visit || !right || !left ||
        m_laidRight != right || m_laidLeft != left || m_laidZoom != Zoom || m_laidGap != NodeGap ||
        m_laidIndent != DepthIndent || m_treeMapExtent.left < -kFar || m_treeMapExtent.top < -kFar ||
        m_treeMapExtent.right > kFar || m_treeMapExtent.bottom > kFar)
        return false;
    const int centreX = client.cx / 2 - GetCentreWidth() / 2;
    const int centreY = client.cy / 2 - GetCentreHeight() / 2;
    const int dx = centreX - CentreX, dy = centreY - CentreY;
    // The last walk visited the right head, its side, the left head and its side, in this order.
    const int rightTop = (client.cy - (SideBottom(right, RightTreeTop) - RightTreeTop)) / 2;
    const int leftTop = (client.cy - (SideBottom(left, LeftTreeTop) - LeftTreeTop)) / 2;
    MoveVisited(0, m_leftVisit, right, dx, rightTop - RightTreeTop);
    MoveVisited(m_leftVisit, m_visit, left, dx, leftTop - LeftTreeTop);
    RightTreeTop = rightTop;
    LeftTreeTop = leftTop;
    for (CTreeNode* head : {right, left}) {
        head->Layout[kX] = Position(static_cast<long long>(head->Layout[kX]) + dx);
        head->Layout[kY] = Position(static_cast<long long>(head->Layout[kY]) + dy);
    }
    CentreX = centreX;
    CentreY = centreY;
    Client = client;
    ExtendFromSides();
    m_laidClient = client;
    m_treeScrollExtent = ScrollExtent;
    m_treeMapExtent = MapExtent;
    return true;
}

void MapLayout::TakeScrollPosition(POINT scrollPos)
{
    ScrollOriginX = -scrollPos.x;
    ScrollOriginY = -scrollPos.y;
    RightHitMap.Clear();
    LeftHitMap.Clear();
}

void MapLayout::Lay(TextMeasurer& m, SIZE client, POINT scrollPos, bool checkTexts)
{
    Client = client;
    const int cw = client.cx, ch = client.cy;
    ScrollExtent = CRect(0, 0, cw, ch);
    MapExtent = CRect(cw / 2, ch / 2, cw / 2, ch / 2);
    LeftReach = RightReach = 0;
    TakeScrollPosition(scrollPos);
    m_laidOut = false;

    CTreeNode* right = m_doc.RightRoot;
    CTreeNode* left = m_doc.LeftRoot;
    if (!right || !left)
        return;
    m_checkTexts = checkTexts;
    CompactTexts();
    if (m_entries.empty()) {
        MakeRoom(m_doc.NodeCount());
        m_index.Reserve(m_doc.NodeCount());
    }
    m_indexAfterWalk = m_index.size() == 0;
    m_anyShift = false;
    m_visit = 0;
    ++m_layoutSerial;
    // The central topic first: its size sets the centre both trees hang from.
    SIZE title{}, memo{};
    MeasureNode(m, right, title, memo);
    CentreX = cw / 2 - GetCentreWidth() / 2;
    CentreY = ch / 2 - GetCentreHeight() / 2;
    RightTreeTop = LaySide(m, right, true, ch, RightTreeTop);
    int rounds = m_sideRounds;
    m_leftVisit = m_visit;
    LeftTreeTop = LaySide(m, left, false, ch, LeftTreeTop);
    rounds += m_sideRounds;
    AnyRoundNode = rounds > 0;
    if (m_indexAfterWalk)
        IndexVisited();
    // Without manual vertical offsets the places are final and the extents were taken on the way.
    if (m_anyShift) {
        ScrollExtent = CRect(0, 0, cw, ch);
        MapExtent = CRect(cw / 2, ch / 2, cw / 2, ch / 2);
        OffsetSide(right);
        OffsetSide(left);
    }
    m_laidOut = true;
    m_stamp = m_doc.LayoutStamp();
    m_laidClient = client;
    m_laidZoom = Zoom;
    m_laidGap = NodeGap;
    m_laidIndent = DepthIndent;
    m_laidRight = right;
    m_laidLeft = left;
    m_treeScrollExtent = ScrollExtent;
    m_treeMapExtent = MapExtent;
    // The arrays are filled: what is left of them is taken when used.
    m_populator.Stop();
}

// Most titles are short: room for a few dozen bytes of text per node (only what is written is
// taken from the system).
constexpr size_t kTextBytesPerNode = 48;

void MapLayout::MakeRoom(size_t nodes)
{
    // The first layout of a map keeps an entry for nearly every node: room for them at once.
    if (!m_entries.empty() || m_entries.capacity() >= nodes)
        return;
    m_populator.Stop();
    m_entries.reserve(nodes);
    m_order.reserve(nodes);
    m_texts.reserve(nodes * kTextBytesPerNode);
    m_populator.Start({{m_entries.data(), m_entries.capacity() * sizeof(Measured)},
                       {m_order.data(), m_order.capacity() * sizeof(m_order[0])},
                       {m_texts.data(), m_texts.capacity()}});
}

void MapLayout::ForgetMeasures()
{
    m_entries.clear();
    m_index.Clear();
    m_freeEntries.clear();
    m_texts.clear();
    m_textGarbage = 0;
    m_order.clear();
    m_visit = 0;
    m_lastEntry = 0;
    m_laidOut = false;
}

void MapLayout::MeasureNode(TextMeasurer& m, CTreeNode* node, SIZE& title, SIZE& memo)
{
    MeasureCached(m, node, title, memo);
    if (node->Vshift != 0)
        m_anyShift = true;
    if (memo.cy >= 1) {
        node->Layout[kMemoBlock] = memo.cy + 10;
        node->Layout[kHeight] = title.cy + memo.cy + 10;
    } else {
        node->Layout[kMemoBlock] = 0;
        node->Layout[kHeight] = title.cy;
    }
    // The memo's bubble sits above the title: the node takes its width too, so the bubble never
    // reaches over the next column of titles.
    node->Layout[kWidth] = memo.cy >= 1 ? std::max<int>(title.cx, memo.cx + 8) : title.cx;
}

// One walk measures and places a side: each node is measured before its children are placed (they
// hang from its width) and placed after them (it is centred on them). The tree's top, which
// depends on the height of the whole side, is taken from the last layout; when the side's height
// changed, everything below the head moves by the difference afterwards.
int MapLayout::LaySide(TextMeasurer& m, CTreeNode* head, bool right, int clientHeight, int guessTop)
{
    const size_t firstVisit = m_visit;
    const int bottom = LaySubtree(m, head, guessTop, 0, 0, right).Next;
    const int top = (clientHeight - (bottom - guessTop)) / 2;
    const int d = top - guessTop;
    if (d != 0) {
        // The spans and reaches the walk kept are relative to the nodes' places: they move along.
        MoveVisited(firstVisit, m_visit, head, 0, d);
        if (m_sideBox.top <= m_sideBox.bottom) {
            m_sideBox.top = Position(static_cast<long long>(m_sideBox.top) + d);
            m_sideBox.bottom = Position(static_cast<long long>(m_sideBox.bottom) + d);
        }
    }
    if (!m_anyShift && m_sideBox.left <= m_sideBox.right)
        Extend(m_sideBox);
    return top;
}

void MapLayout::MoveVisited(size_t from, size_t end, const CTreeNode* head, int dx, int dy)
{
    // The walk visited exactly the shown nodes of the side: they are taken from its visiting
    // order, front to back, each asked for a few visits ahead, instead of by a second walk of
    // the tree.
    for (size_t at = from; at < end; ++at) {
        if (at + kPrefetchAhead < end)
            __builtin_prefetch(m_order[at + kPrefetchAhead].first->Layout);
        CTreeNode* node = m_order[at].first;
        if (node == head)
            continue;
        node->Layout[kX] = Position(static_cast<long long>(node->Layout[kX]) + dx);
        node->Layout[kY] = Position(static_cast<long long>(node->Layout[kY]) + dy);
    }
}

MapLayout::Laid MapLayout::LaySubtree(TextMeasurer& m, CTreeNode* node, int top, int depth, long long ancestorSum,
                                      bool right)
{
    // Frames visit the nodes in the same order: the parts of the nodes a few visits ahead are
    // asked for now, so they are there when needed.
    if (!m_walkByIndex && m_visit + kPrefetchAhead < m_order.size())
        PrefetchNode(m_order[m_visit + kPrefetchAhead].first);
    const bool root = depth == 0;
    if (!root || !right) {  // the right head was measured before the walk, in the first place
        SIZE title{}, memo{};
        MeasureNode(m, node, title, memo);
    }
    const size_t entry = m_lastEntry;
    const int height = node->Layout[kHeight];
    if (root) {
        // The topic's body is at the centre and its memo block above it, as for every node, so
        // connectors, the fold marker and relation lines start from the topic itself.
        node->Layout[kX] = CentreX;
        node->Layout[kY] = Position(static_cast<long long>(CentreY) - node->Layout[kMemoBlock]);
    } else if (right) {
        node->Layout[kX] = Position(CentreX + ancestorSum + static_cast<long long>(DepthIndent) * depth);
    } else {
        node->Layout[kX] = Position(static_cast<long long>(CentreX) + GetCentreWidth() -
                                    static_cast<long long>(DepthIndent) * depth - node->Layout[kWidth] - ancestorSum);
    }

    int result = top + height + NodeGap;
    int nodeTop = top;
    // The boxes below the node and their boundary frames.
    RECT reach = kNoBox;
    int rounds = 0;
    const bool expanded = Expanded(node);
    if (expanded) {
        int y = top;
        for (CTreeNode* c = node->FirstChild; c; c = c->NextSibling) {
            // Right: each step adds the child's Hgap and this node's width; left: this width minus the Hgap.
            const long long step = right ? static_cast<long long>(Offset(c->Hgap)) + node->Layout[kWidth]
                                         : static_cast<long long>(node->Layout[kWidth]) - Offset(c->Hgap);
            const Laid laid = LaySubtree(m, c, y, depth + 1, ancestorSum + step, right);
            y = laid.Next;
            AddBranch(reach, rounds, c, m_entries[laid.Entry]);
        }
        const Centred placed = CentreOnChildren(top, y - NodeGap, height, NodeGap);
        nodeTop = placed.Top;
        result = placed.Next;
    }
    if (root) {
        Extend(BoxOf(node));  // the head stays at the centre whatever the side's height
        m_sideBox = reach;
        m_sideRounds = rounds;
    } else {
        node->Layout[kY] = nodeTop;
        Unite(reach, BoxOf(node));
        OffsetRect(&reach, -node->Layout[kX], -nodeTop);
        Measured& e = m_entries[entry];  // taken again: the children may have added entries
        e.SpanTop = top - nodeTop;
        e.SpanBottom = result - NodeGap - nodeTop;
        e.Reach = reach;
        e.Rounds = rounds + (node->Round ? 1 : 0);
        e.Expanded = expanded;
        e.SpanLayout = m_layoutSerial;
    }
    return Laid{result, entry};
}

// ---- laying out named branches alone -----------------------------------------------------------
//
// Between two frames of a large map mostly one title changes, or one node is added. The changed
// node's branch is laid out again where it stood, a new node's where it joined its parent's
// children; when the branch's height changed, what follows it below each ancestor moves by as
// much and each ancestor is centred on its children again, then the side is centred as LaySide
// centres it. Every place comes out as a whole layout makes it: the walk is the same, and a
// branch laid from another top is the same branch moved.

bool MapLayout::LayNamedBranches(TextMeasurer& m, SIZE client, POINT scrollPos)
{
    // Only while nothing but the named nodes changed since a layout of these very settings, with
    // no manual vertical offset (those move nodes after the walk).
    if (!m_laidOut || m_doc.PlacesStamp() > m_stamp || m_anyShift || m_laidClient.cx != client.cx ||
        m_laidClient.cy != client.cy || m_laidZoom != Zoom || m_laidGap != NodeGap || m_laidIndent != DepthIndent ||
        m_laidRight != m_doc.RightRoot || m_laidLeft != m_doc.LeftRoot || !m_doc.RightRoot || !m_doc.LeftRoot)
        return false;
    std::vector<CTreeNode*> branches;
    const auto named = [&](const CTreeNode* node) {
        return std::find(branches.begin(), branches.end(), node) != branches.end();
    };
    m_checkTexts = false;  // the named nodes were marked to be measured again
    for (const CMapDocument::ChangedNode& changed : m_doc.ChangedNodes()) {
        if (changed.Stamp <= m_stamp || !m_doc.OwnsNode(changed.Node) || changed.Node->Kind != kTreeNode)
            continue;  // gone, or a free or picture node (those are placed on every frame)
        // The document hands out its own nodes by constant pointer; the layout places them.
        auto* node = const_cast<CTreeNode*>(static_cast<const CTreeNode*>(changed.Node));
        if (m_doc.IsRootNode(node))
            return false;  // the centre moves both trees
        const CTreeNode* head = node;
        while (head->Parent)
            head = head->Parent;
        if (!m_doc.IsRootNode(head) || !CTreeNode::IsVisible(node))
            continue;  // measured when it is shown again
        if (!PlacedEntry(node) && !named(node) && !JoinsPlacedNodes(node, named))
            return false;  // not placed by the last layout, nor a node added beside placed ones
        if (!named(node))
            branches.push_back(node);
    }
    // The new nodes first: laying out or moving a branch reads the places of its ancestors'
    // other children, which a node added since the last layout has only once it is placed.
    std::stable_partition(branches.begin(), branches.end(), [&](const CTreeNode* node) { return !PlacedEntry(node); });
    if (!EveryReadPlaced(branches))
        return false;
    Client = client;  // the side is centred in it
    for (CTreeNode* node : branches) {
        if (PlacedEntry(node)) {
            RelayBranch(m, node);
            continue;
        }
        PlaceNewBranch(m, node);
        // The last walk's visiting order lacks the new nodes: the next whole layout takes them
        // by the index, and a change of the client size alone lays the map out whole.
        m_order.clear();
    }
    if (m_anyShift)
        return false;  // a named node took a manual offset: the whole layout places it
    LeftReach = RightReach = 0;
    TakeScrollPosition(scrollPos);
    ExtendFromSides();
    m_stamp = m_doc.LayoutStamp();
    m_treeScrollExtent = ScrollExtent;
    m_treeMapExtent = MapExtent;
    return true;
}

bool MapLayout::EveryReadPlaced(const std::vector<CTreeNode*>& branches) const
{
    // Only a node added since the last layout lacks a place, and each added node that is shown
    // is one of the branches: while no other added one waits, every place read is there.
    size_t addedLeft = static_cast<size_t>(
        std::count_if(branches.begin(), branches.end(), [&](const CTreeNode* node) { return !PlacedEntry(node); }));
    std::vector<const CTreeNode*> done;
    const auto placed = [&](const CTreeNode* node) {
        if (PlacedEntry(node))
            return true;
        // Laid out with a branch before it (a node added below another added one).
        for (const CTreeNode* n = node; n; n = n->Parent)
            if (std::find(done.begin(), done.end(), n) != done.end())
                return true;
        return false;
    };
    for (const CTreeNode* node : branches) {
        const bool added = !PlacedEntry(node);
        if (added)
            --addedLeft;
        if (addedLeft > 0) {
            // What the branch's layout and the moves after it read: each ancestor below the head
            // and every other child of each ancestor.
            for (const CTreeNode* chain = node; chain->Parent; chain = chain->Parent) {
                const CTreeNode* parent = chain->Parent;
                if (parent->Parent && !placed(parent))
                    return false;
                for (const CTreeNode* c = parent->FirstChild; c; c = c->NextSibling)
                    if (c != chain && !placed(c))
                        return false;
            }
        }
        done.push_back(node);
    }
    return true;
}

MapLayout::WalkPlace MapLayout::WalkPlaceOf(const CTreeNode* node) const
{
    WalkPlace place;
    place.head = const_cast<CTreeNode*>(node);
    for (; place.head->Parent; place.head = place.head->Parent)
        ++place.depth;
    place.right = place.head == m_doc.RightRoot;
    for (const CTreeNode* n = node; n->Parent; n = n->Parent)
        place.ancestorSum += place.right ? static_cast<long long>(Offset(n->Hgap)) + n->Parent->Layout[kWidth]
                                         : static_cast<long long>(n->Parent->Layout[kWidth]) - Offset(n->Hgap);
    return place;
}

template <class Named> bool MapLayout::JoinsPlacedNodes(const CTreeNode* node, const Named& named) const
{
    // A new node under a new parent is laid out with it, that one first.
    const CTreeNode* parent = node->Parent;
    if (!m_doc.IsRootNode(parent) && !PlacedEntry(parent))
        return named(parent);
    // Its parent is placed again on its children: every other one stands as the last layout or
    // an earlier branch here placed it.
    for (const CTreeNode* c = parent->FirstChild; c; c = c->NextSibling)
        if (c != node && !PlacedEntry(c) && !named(c))
            return false;
    return true;
}

void MapLayout::RelayBranch(TextMeasurer& m, CTreeNode* node)
{
    const WalkPlace place = WalkPlaceOf(node);
    const Measured* placed = PlacedEntry(node);
    const int top = node->Layout[kY] + placed->SpanTop;
    const int next = node->Layout[kY] + placed->SpanBottom + NodeGap;
    m_walkByIndex = true;
    const int moved = LaySubtree(m, node, top, place.depth, place.ancestorSum, place.right).Next - next;
    m_walkByIndex = false;
    MoveWhatFollows(node, place, moved);
}

void MapLayout::PlaceNewBranch(TextMeasurer& m, CTreeNode* node)
{
    // The walk reaches a new node where the branch before it ended, or where its parent's children
    // begin: for a head, the side's top; for another node, the top the walk gave it (a leaf's
    // children begin there too). It took no room before.
    const WalkPlace place = WalkPlaceOf(node);
    int top = 0;
    if (const CTreeNode* before = node->GetPrevSibling())
        top = before->Layout[kY] + PlacedEntry(before)->SpanBottom + NodeGap;
    else if (node->Parent == place.head)
        top = place.right ? RightTreeTop : LeftTreeTop;
    else
        top = node->Parent->Layout[kY] + PlacedEntry(node->Parent)->SpanTop;
    m_walkByIndex = true;
    const int moved = LaySubtree(m, node, top, place.depth, place.ancestorSum, place.right).Next - top;
    m_walkByIndex = false;
    MoveWhatFollows(node, place, moved);
}

void MapLayout::MoveWhatFollows(CTreeNode* node, const WalkPlace& place, int moved)
{
    CTreeNode* const head = place.head;
    const bool right = place.right;
    CTreeNode* child = node;
    for (CTreeNode* parent = node->Parent; parent != head; child = parent, parent = parent->Parent) {
        if (moved != 0)
            for (CTreeNode* s = child->NextSibling; s; s = s->NextSibling)
                MoveWithDescendants(s, moved);
        moved = ReplaceOnChildren(parent);
    }
    if (moved != 0)
        for (CTreeNode* s = child->NextSibling; s; s = s->NextSibling)
            MoveWithDescendants(s, moved);
    int& sideTop = right ? RightTreeTop : LeftTreeTop;
    sideTop = RecentreSide(head, sideTop);
}

int MapLayout::ReplaceOnChildren(CTreeNode* node)
{
    Measured& e = *PlacedEntry(node);
    const int top = node->Layout[kY] + e.SpanTop;
    const int next = node->Layout[kY] + e.SpanBottom + NodeGap;
    const int height = node->Layout[kHeight];
    RECT reach = kNoBox;
    int rounds = 0;
    int childBottom = top;
    for (const CTreeNode* c = node->FirstChild; c; c = c->NextSibling) {
        const Measured& below = *PlacedEntry(c);
        AddBranch(reach, rounds, c, below);
        childBottom = c->Layout[kY] + below.SpanBottom;
    }
    // As LaySubtree places an expanded node once its children are placed.
    const Centred placed = CentreOnChildren(top, childBottom, height, NodeGap);
    const int nodeTop = placed.Top, result = placed.Next;
    node->Layout[kY] = nodeTop;
    Unite(reach, BoxOf(node));
    OffsetRect(&reach, -node->Layout[kX], -nodeTop);
    e.SpanTop = top - nodeTop;
    e.SpanBottom = result - NodeGap - nodeTop;
    e.Reach = reach;
    e.Rounds = rounds + (node->Round ? 1 : 0);
    e.Expanded = Expanded(node);  // a leaf until a child was added to it
    return result - next;
}

int MapLayout::SideBottom(const CTreeNode* head, int top) const
{
    // As LaySubtree measures the head's side.
    const int height = head->Layout[kHeight];
    if (!Expanded(head))
        return top + height + NodeGap;
    const CTreeNode* last = head->FirstChild;
    while (last->NextSibling)
        last = last->NextSibling;
    return CentreOnChildren(top, last->Layout[kY] + PlacedEntry(last)->SpanBottom, height, NodeGap).Next;
}

int MapLayout::RecentreSide(CTreeNode* head, int top)
{
    // As LaySide centres the side.
    const int bottom = SideBottom(head, top);
    const int centred = (Client.cy - (bottom - top)) / 2;
    const int d = centred - top;
    if (d != 0 && Expanded(head))
        for (CTreeNode* c = head->FirstChild; c; c = c->NextSibling)
            MoveWithDescendants(c, d);
    return centred;
}

RECT MapLayout::SideBox(const CTreeNode* head, int& rounds) const
{
    RECT side = kNoBox;
    rounds = 0;
    if (!Expanded(head))
        return side;
    for (const CTreeNode* c = head->FirstChild; c; c = c->NextSibling)
        AddBranch(side, rounds, c, *PlacedEntry(c));
    return side;
}

void MapLayout::AddBranch(RECT& box, int& rounds, const CTreeNode* child, const Measured& entry)
{
    RECT reach = entry.Reach;
    OffsetRect(&reach, child->Layout[kX], child->Layout[kY]);
    Unite(box, reach);
    rounds += entry.Rounds;
}

MapLayout::Measured* MapLayout::PlacedEntry(const CTreeNode* node)
{
    return const_cast<Measured*>(static_cast<const MapLayout*>(this)->PlacedEntry(node));
}

const MapLayout::Measured* MapLayout::PlacedEntry(const CTreeNode* node) const
{
    const size_t* known = m_index.Find(node);
    if (!known)
        return nullptr;
    const Measured& e = m_entries[*known];
    return e.SpanLayout == m_layoutSerial ? &e : nullptr;
}

void MapLayout::ExtendFromSides()
{
    const int cw = Client.cx, ch = Client.cy;
    ScrollExtent = CRect(0, 0, cw, ch);
    MapExtent = CRect(cw / 2, ch / 2, cw / 2, ch / 2);
    int rounds = 0;
    for (const CTreeNode* head : {m_doc.RightRoot, m_doc.LeftRoot}) {
        Extend(BoxOf(head));
        int sideRounds = 0;
        const RECT side = SideBox(head, sideRounds);
        if (side.left <= side.right)
            Extend(side);
        rounds += sideRounds;
    }
    AnyRoundNode = rounds > 0;
}
void MapLayout::OffsetSide(CTreeNode* root)
{
    // Children before their parent, through expanded nodes only.
    struct Frame {
        CTreeNode* node;
        bool childrenDone;
    };
    std::vector<Frame> stack{{root, false}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.childrenDone) {
            top.childrenDone = true;
            CTreeNode* node = top.node;
            if (node->Open) {
                // Pushed in order, then reversed in place, so the first child comes off first.
                const size_t from = stack.size();
                for (CTreeNode* c = node->FirstChild; c; c = c->NextSibling)
                    stack.push_back({c, false});
                std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
            }
            continue;
        }
        CTreeNode* node = top.node;
        stack.pop_back();
        OffsetNode(node, root);
    }
}

void MapLayout::OffsetNode(CTreeNode* node, const CTreeNode* root)
{
    const int d = Offset(node->Vshift);
    if (d != 0 && node != root) {
        MoveWithDescendants(node, d);
        // The node's siblings on the side it moved to, then those of every ancestor below the head.
        for (CTreeNode* n = node; n->Parent; n = n->Parent) {
            if (d >= 1) {
                for (CTreeNode* s = n->NextSibling; s; s = s->NextSibling)
                    MoveWithDescendants(s, d);
            } else {
                for (CTreeNode* s = n->Parent->FirstChild; s && s != n; s = s->NextSibling)
                    MoveWithDescendants(s, d);
            }
            if (n->Parent == root)
                break;
        }
    } else if (d != 0) {
        MoveWithDescendants(node, d);  // a head moves only itself and its descendants
    }
    Extend(BoxOf(node));
}

void MapLayout::Extend(const RECT& box)
{
    ScrollExtent.left = std::min(ScrollExtent.left, box.left);
    ScrollExtent.top = std::min(ScrollExtent.top, box.top);
    ScrollExtent.right = std::max(ScrollExtent.right, box.right);
    ScrollExtent.bottom = std::max(ScrollExtent.bottom, box.bottom);
    MapExtent.left = std::min(MapExtent.left, box.left);
    MapExtent.top = std::min(MapExtent.top, box.top);
    MapExtent.right = std::max(MapExtent.right, box.right);
    MapExtent.bottom = std::max(MapExtent.bottom, box.bottom);
}

void MapLayout::LayoutFreeNodes(TextMeasurer& m)
{
    for (NodeRegistryEntry& entry : m_doc.FloatNodes) {
        auto* node = static_cast<CFloatNode*>(entry.Node);
        if (!node)
            continue;
        const SIZE size = MeasureNodeText(m, node, Zoom, false);
        node->Layout[kX] = Position(static_cast<long long>(CentreX) + Offset(node->XRef));
        node->Layout[kY] = Position(static_cast<long long>(CentreY) + Offset(node->YRef));
        node->Layout[kWidth] = size.cx;
        node->Layout[kHeight] = size.cy;
        node->Layout[kMemoBlock] = 0;
        Extend(BoxOf(node));
    }
}

// ---- zoom and scrolling ----------------------------------------------------------------------

bool MapLayout::SetZoom(int mode)
{
    switch (mode) {
    case 1:
        if (Zoom > 300)
            return false;
        Zoom += 20;
        break;
    case 0:
        if (Zoom < 60)
            return false;
        Zoom -= 20;
        break;
    case 2:
        Zoom = 100;
        break;
    default:
        return false;
    }
    NodeGap = Zoom * 10 / 100;
    DepthIndent = Zoom * 40 / 100;
    return true;
}

namespace {

// Shown while the map does not fit with 600 pixels to spare; the range runs 300 pixels beyond
// the extent of map and client on either side.
ScrollRange RangeFor(int client, int mapSpan, int extentLow, int extentHigh)
{
    ScrollRange range;
    if (client >= mapSpan + 600)
        return range;
    range.Visible = true;
    range.Min = extentLow - 300;
    range.Max = extentHigh + 300;
    range.Page = client;
    return range;
}

} // namespace

ScrollRange MapLayout::VerticalRange() const
{
    return RangeFor(Client.cy, MapExtent.Height(), ScrollExtent.top, ScrollExtent.bottom);
}

ScrollRange MapLayout::HorizontalRange() const
{
    return RangeFor(Client.cx, MapExtent.Width(), ScrollExtent.left, ScrollExtent.right);
}

POINT MapLayout::EnsureVisiblePosition(const CTreeNode* node, POINT pos) const
{
    if (!node)
        return pos;
    RECT box = BoxOf(node);
    OffsetRect(&box, ScrollOriginX, ScrollOriginY);
    if (box.left < 0)
        pos.x = pos.x + box.left - 30;
    else if (box.right > Client.cx)
        pos.x = pos.x - Client.cx + box.right + 30;
    if (box.top < 0)
        pos.y = pos.y + box.top - 30;
    else if (box.bottom > Client.cy)
        pos.y = pos.y - Client.cy + box.bottom + 30;
    return pos;
}

// ---- culling and hit testing -------------------------------------------------------------------

int MapLayout::GetOffscreenEdge(const RECT& box) const
{
    if (RenderWholeMap && !CullToBand)
        return 0;
    const int m = CullToBand ? kBandMargin : 0;
    if (box.left + ScrollOriginX > Client.cx + m)
        return 1;
    if (box.top + ScrollOriginY > Client.cy + m)
        return 2;
    if (box.right + ScrollOriginX < -m)
        return 3;
    if (box.bottom + ScrollOriginY < -m)
        return 4;
    return 0;
}

bool MapLayout::SubtreeOffscreen(const CTreeNode* node) const
{
    // Spans hold when no manual offset moved nodes after they were placed.
    const int kMargin = 40 + (CullToBand ? kBandMargin : 0);
    if ((RenderWholeMap && !CullToBand) || m_anyShift)
        return false;
    const size_t* found = m_index.Find(node);
    if (!found)
        return false;
    const Measured& e = m_entries[*found];
    if (e.SpanLayout != m_layoutSerial || !e.Expanded)
        return false;
    const int y = node->Layout[kY];
    return y + e.SpanBottom + ScrollOriginY + kMargin < 0 || y + e.SpanTop + ScrollOriginY - kMargin > Client.cy;
}

int MapLayout::GetOffscreenEdge(const CBasicNode* node) const
{
    return node ? GetOffscreenEdge(BoxOf(node)) : 0;
}

CTreeNode* MapLayout::HitTest(POINT client) const
{
    const POINT p{client.x - ScrollOriginX, client.y - ScrollOriginY};
    if (const HitRecord* r = RightHitMap.At(p))
        return r->Node;
    if (const HitRecord* r = LeftHitMap.At(p))
        return r->Node;
    return nullptr;
}

// The measures of a node's title and memo are kept until one of the things they depend on changes
// (texts, face, size, display flags, symbol and attachment marks, zoom): a frame then measures only
// what changed, however large the map.
//
// The numbers are compared on every layout. The texts are compared whole only when `texts` (a
// layout that checks every node); otherwise by their lengths, which sit in the node itself, while
// the document names the nodes whose texts changed.
bool MapLayout::Measured::Matches(const CTreeNode* n, int zoom, bool root, bool texts, const char* store) const
{
    const bool numbers = Zoom == zoom && Root == root && Size == n->Size && Password == n->Password &&
                         SymbolShown == n->Symbol.Shown && SymbolAbove == n->Layout[kSymbolAbove] &&
                         IconWidth == n->IconWidth && IconHeight == n->IconHeight &&
                         AttachmentShown == n->Attachment.Shown && HasMemo == (n->Memo != nullptr) &&
                         (!n->Memo || MemoShown == n->Memo->Show);
    const int memoLength = n->Memo ? n->Memo->Text.GetLength() : 0;
    if (!numbers || TitleLength != n->Title.Text.GetLength() || FontLength != n->Font.GetLength() ||
        MemoLength != memoLength)
        return false;
    if (!texts)
        return true;
    if (TextRoom == 0)
        return true;  // every text is empty, as the lengths say
    const char* kept = store + TextAt;
    return std::memcmp(kept, n->Title.Text.GetString(), static_cast<size_t>(TitleLength)) == 0 &&
           std::memcmp(kept + TitleLength, n->Font.GetString(), static_cast<size_t>(FontLength)) == 0 &&
           (!n->Memo || std::memcmp(kept + TitleLength + FontLength, n->Memo->Text.GetString(),
                                    static_cast<size_t>(MemoLength)) == 0);
}

void MapLayout::KeepTexts(Measured& entry, const CTreeNode* node)
{
    const CString* memo = node->Memo ? &node->Memo->Text : nullptr;
    entry.TitleLength = node->Title.Text.GetLength();
    entry.FontLength = node->Font.GetLength();
    entry.MemoLength = memo ? memo->GetLength() : 0;
    const size_t bytes = static_cast<size_t>(entry.TitleLength) + static_cast<size_t>(entry.FontLength) +
                         static_cast<size_t>(entry.MemoLength);
    if (bytes == 0) {
        // Nothing to keep: the room, if any, is left behind.
        m_textGarbage += entry.TextRoom;
        entry.TextRoom = 0;
        return;
    }
    if (bytes > entry.TextRoom) {
        // The old room is left behind; the texts go at the end of the store.
        m_textGarbage += entry.TextRoom;
        entry.TextAt = m_texts.size();
        entry.TextRoom = bytes;
        m_texts.resize(m_texts.size() + bytes);
    }
    char* at = m_texts.data() + entry.TextAt;
    std::memcpy(at, node->Title.Text.GetString(), static_cast<size_t>(entry.TitleLength));
    std::memcpy(at + entry.TitleLength, node->Font.GetString(), static_cast<size_t>(entry.FontLength));
    if (memo)
        std::memcpy(at + entry.TitleLength + entry.FontLength, memo->GetString(), static_cast<size_t>(entry.MemoLength));
}

void MapLayout::CompactTexts()
{
    constexpr size_t kLeastGarbage = 1 << 20;
    if (m_textGarbage < kLeastGarbage || m_textGarbage < m_texts.size() / 2)
        return;
    std::vector<char, LargeArrayAllocator<char>> kept;
    kept.reserve(m_texts.size() - m_textGarbage);
    for (Measured& e : m_entries) {
        if (e.TextRoom == 0)
            continue;
        const size_t used = static_cast<size_t>(e.TitleLength) + static_cast<size_t>(e.FontLength) +
                            static_cast<size_t>(e.MemoLength);
        const size_t at = kept.size();
        kept.insert(kept.end(), m_texts.begin() + static_cast<std::ptrdiff_t>(e.TextAt),
                    m_texts.begin() + static_cast<std::ptrdiff_t>(e.TextAt + used));
        e.TextAt = at;
        e.TextRoom = used;
    }
    m_texts.swap(kept);
    m_textGarbage = 0;
}

void MapLayout::MeasureCached(TextMeasurer& m, CTreeNode* node, SIZE& title, SIZE& memo)
{
    const bool root = m_doc.IsRootNode(node);
    // Frames visit the nodes in the same order: the entry of the same place last time is tried first.
    size_t at = 0;
    if (m_walkByIndex) {
        // A named branch laid out again: the index knows every node the last layout placed.
        if (const size_t* known = m_index.Find(node)) {
            at = *known;
        } else if (!m_freeEntries.empty()) {
            at = m_freeEntries.back();
            m_freeEntries.pop_back();
            m_entries[at] = Measured{};
            m_index.Set(node, at);
        } else {
            at = m_entries.size();
            m_entries.emplace_back();
            m_index.Set(node, at);
        }
    } else if (m_visit < m_order.size() && m_order[m_visit].first == node) {
        at = m_order[m_visit].second;
    } else {
        if (const size_t* known = m_indexAfterWalk ? nullptr : m_index.Find(node)) {
            at = *known;
        } else if (!m_freeEntries.empty()) {
            at = m_freeEntries.back();
            m_freeEntries.pop_back();
            m_entries[at] = Measured{};  // its room in the text store was counted as garbage
            if (!m_indexAfterWalk)
                m_index.Set(node, at);
        } else {
            at = m_entries.size();
            m_entries.emplace_back();
            if (!m_indexAfterWalk)
                m_index.Set(node, at);
        }
        if (m_visit < m_order.size())
            m_order[m_visit] = {node, at};
        else
            m_order.emplace_back(node, at);
    }
    if (!m_walkByIndex)
        ++m_visit;
    m_lastEntry = at;
    Measured& entry = m_entries[at];
    if (!entry.Valid || !entry.Matches(node, Zoom, root, m_checkTexts, m_texts.data())) {
        entry.Valid = true;
        entry.Zoom = Zoom, entry.Root = root, entry.Size = node->Size, entry.Password = node->Password;
        entry.SymbolShown = node->Symbol.Shown, entry.SymbolAbove = node->Layout[kSymbolAbove];
        entry.IconWidth = node->IconWidth, entry.IconHeight = node->IconHeight;
        entry.AttachmentShown = node->Attachment.Shown;
        entry.HasMemo = node->Memo != nullptr;
        entry.MemoShown = node->Memo ? node->Memo->Show : 0;
        KeepTexts(entry, node);
        entry.TitleSize = MeasureNodeText(m, node, Zoom, root);
        entry.MemoSize = MeasureMemo(m, node, Zoom);
    }
    title = entry.TitleSize;
    memo = entry.MemoSize;
}

void MapLayout::IndexVisited()
{
    constexpr size_t kAhead = 16;
    for (size_t at = 0; at < m_visit; ++at) {
        if (at + kAhead < m_visit)
            m_index.Prefetch(m_order[at + kAhead].first);
        m_index.Set(m_order[at].first, m_order[at].second);
    }
    m_indexAfterWalk = false;
}

void MapLayout::ForgetNode(const CBasicNode* node)
{
    if (const size_t* known = m_index.Find(node)) {
        const size_t at = *known;
        m_entries[at].Valid = false;
        m_textGarbage += m_entries[at].TextRoom;
        m_entries[at].TextRoom = 0;
        m_freeEntries.push_back(at);
        m_index.Erase(node);
        m_order.clear();
    }
    if (node && node->Kind == kTreeNode) {
        auto* tree = static_cast<const CTreeNode*>(node);
        RightHitMap.Remove(tree);
        LeftHitMap.Remove(tree);
    }
    if (HoverNode == node)
        HoverNode = nullptr;
    if (DropTargetNode == node)
        DropTargetNode = nullptr;
    if (EdgeHandleNode == node)
        EdgeHandleNode = nullptr;
    if (InsertTarget == node)
        InsertTarget = nullptr;
}

// ---- measures ------------------------------------------------------------------------------------

bool MapLayout::IsShownInTree(const CTreeNode* node)
{
    return CTreeNode::IsVisible(node);
}

int MapLayout::SumAncestorWidthsRight(const CTreeNode* node, const CTreeNode* head) const
{
    long long sum = 0;
    for (const CTreeNode* n = node; n && n != head && n->Parent; n = n->Parent)
        sum += static_cast<long long>(Offset(n->Hgap)) + n->Parent->Layout[kWidth];
    return Position(sum);
}

int MapLayout::SumAncestorWidthsLeft(const CTreeNode* node, const CTreeNode* head) const
{
    long long sum = 0;
    for (const CTreeNode* n = node; n && n != head && n->Parent; n = n->Parent)
        sum += static_cast<long long>(n->Parent->Layout[kWidth]) - Offset(n->Hgap);
    return Position(sum);
}

void MapLayout::MeasureLeftReach(const CTreeNode* node, const CTreeNode* head, int depth)
{
    const long long reach = static_cast<long long>(DepthIndent) * depth + SumAncestorWidthsLeft(node, head) +
                            node->Layout[kWidth];
    LeftReach = std::max(LeftReach, Position(reach));
    if (node->Open)
        for (const CTreeNode* c = node->FirstChild; c; c = c->NextSibling)
            MeasureLeftReach(c, head, depth + 1);
}

void MapLayout::MeasureBranchWidth(const CTreeNode* node, const CTreeNode* head, int depth)
{
    const long long reach = static_cast<long long>(DepthIndent) * depth + SumAncestorWidthsRight(node, head) +
                            node->Layout[kWidth];
    RightReach = std::max(RightReach, Position(reach));
    if (node->Open)
        for (const CTreeNode* c = node->FirstChild; c; c = c->NextSibling)
            MeasureBranchWidth(c, head, depth + 1);
}

int MapLayout::GetCentreWidth() const
{
    return m_doc.RightRoot ? m_doc.RightRoot->Layout[kWidth] : 0;
}

int MapLayout::GetCentreHeight() const
{
    const CTreeNode* r = m_doc.RightRoot;
    return r ? r->Layout[kHeight] - r->Layout[kMemoBlock] : 0;
}

RECT MapLayout::BoxOf(const CBasicNode* node)
{
    const int* l = node->Layout;
    return RECT{l[kX], l[kY], Position(static_cast<long long>(l[kX]) + l[kWidth]),
                Position(static_cast<long long>(l[kY]) + l[kHeight])};
}
