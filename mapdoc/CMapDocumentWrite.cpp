// The own XML writers: the full form (store, template, map file), the light form (undo
// snapshots, autosave file) and the branch and node copies (copy buffer).
#include "mapdoc/CMapDocument.h"

#include "mapdoc/MapText.h"
#include "mapdoc/XmlTextWriter.h"
#include "platform/base/AlignedMapping.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShareOut.h"

#include <algorithm>
#include <atomic>
#include <compare>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

enum class Form { Full, Light, Copy };

// Attributes under the names the formats fix (letters and digits, see XmlTextWriter::PlainName).
void Text(XmlTextWriter& w, XmlTextWriter::PlainName name, const CString& value) { w.TextAttribute(name, value.view()); }
void Number(XmlTextWriter& w, XmlTextWriter::PlainName name, int value) { w.NumberAttribute(name, value); }
void Bool(XmlTextWriter& w, XmlTextWriter::PlainName name, int value) { w.NumberAttribute(name, value ? 1 : 0); }

// "#RRGGBB": hex digits need no escaping.
void Color(XmlTextWriter& w, XmlTextWriter::PlainName name, COLORREF value)
{
    static const char hex[] = "0123456789ABCDEF";
    const BYTE channels[3] = {GetRValue(value), GetGValue(value), GetBValue(value)};
    char text[7] = {'#'};
    for (int i = 0; i < 3; ++i) {
        text[1 + 2 * i] = hex[channels[i] >> 4];
        text[2 + 2 * i] = hex[channels[i] & 15];
    }
    w.PlainAttribute(name.text(), std::string_view(text, 7));
}

// What the full form prints for custom symbols and packed attachments, taken before a side is
// printed on several threads: the host and the document's cache of packed attachments are the
// calling thread's alone.
struct TakenBeforehand {
    std::unordered_map<int, std::string> symbolHex;
    std::unordered_map<const CBasicNode*, const std::string*> attachmentHex;
};

struct NodeWriter {
    const CMapDocument& doc;
    CMapHost* host;
    Form form;
    const TakenBeforehand* taken = nullptr;

    static bool HasPackedAttachment(const CTreeNode* node)
    {
        return (CBasicNode::GetUnit(node) & (4 | 8 | 16 | 32 | 64)) && node->Attachment.Id == 16;
    }
    static bool HasCustomSymbol(const CTreeNode* node, Form form)
    {
        return form == Form::Full && (CBasicNode::GetUnit(node) & 2) && node->Symbol.Id > 1024;
    }

    std::string SymbolHex(int id) const
    {
        if (taken) {
            const auto found = taken->symbolHex.find(id);
            return found != taken->symbolHex.end() ? found->second : std::string();
        }
        return BytesToHexText(host->GetSymbolIcon(id));
    }

    const std::string& AttachmentHex(const CTreeNode* node) const
    {
        if (taken) {
            static const std::string none;
            const auto found = taken->attachmentHex.find(node);
            return found != taken->attachmentHex.end() && found->second ? *found->second : none;
        }
        return doc.PackedAttachmentHex(node);
    }

    // One Node element's attributes in their fixed order. `direct` is the value of the
    // Direct attribute: the side of the tree for whole maps, the node's field for copies.
    void Attributes(XmlTextWriter& w, const CTreeNode* node, int direct) const
    {
        if (node->Memo) {
            Text(w, "Memo", node->Memo->Text);
            Bool(w, "Show", node->Memo->Show);
        }
        Text(w, "Name", node->Title.Text);
        Text(w, "Code", node->Code);
        Number(w, "Hgap", node->Hgap);
        Number(w, "Vshift", node->Vshift);
        Number(w, "Type", node->Type);
        Color(w, "Color", node->Color);
        Color(w, "Edge", node->Edge);
        Color(w, "Border", node->Border);
        Bool(w, "Open", node->Open);
        Bool(w, "Conn", node->Conn);
        Bool(w, "Round", node->Round);
        Number(w, "Size", node->Size);
        Number(w, "Password", node->Password);
        Bool(w, "Blink", node->Blink);
        Text(w, "Font", node->Font);
        Bool(w, "Direct", direct);
        const int unit = CBasicNode::GetUnit(node);
        Number(w, "Unit", unit);
        if (unit & 2) {
            Number(w, "Icon", node->Symbol.Id);
            if (form == Form::Full && node->Symbol.Id > 1024)
                w.Attribute("ImageBin", SymbolHex(node->Symbol.Id));
        }
        if (unit & (4 | 8 | 16 | 32 | 64)) {
            if (node->Attachment.Id == 16) {
                // Hex digits need no escaping: the cached text goes out as it is.
                w.PlainAttribute("Tach", AttachmentHex(node));
            } else {
                Text(w, "Tach", node->Attachment.Text);
            }
        }
    }

    // The node and its subtree as nested Node elements, in pre-order. `wholeMapSide` is
    // the Direct written for every node, or -1 to write each node's own field.
    void Tree(XmlTextWriter& w, const CTreeNode* top, int wholeMapSide) const
    {
        std::vector<std::pair<const CTreeNode*, bool>> stack{{top, false}};
        std::vector<const CTreeNode*> children;
        while (!stack.empty()) {
            auto [node, entered] = stack.back();
            stack.pop_back();
            if (entered) {
                w.EndElement();
                continue;
            }
            w.BeginElement("Node");
            Attributes(w, node, wholeMapSide >= 0 ? wholeMapSide : node->Direct);
            stack.emplace_back(node, true);
            children.clear();
            for (const CTreeNode* c = node->FirstChild; c; c = c->NextSibling)
                children.push_back(c);
            for (auto c = children.rbegin(); c != children.rend(); ++c)
                stack.emplace_back(*c, false);
        }
    }
};

// About what a node takes in a map's text, with room to spare.
constexpr size_t kBytesPerNode = 300;

// A side of a large map printed on several threads. Its nodes are taken in pre-order with the
// size of each one's subtree; the tree is cut into runs of sibling subtrees of at most about
// `most` nodes each, which threads print apart (PrintPiece), each at the level where it will
// stand. The nodes above them have their attributes printed apart too (PrintOpenings), so that
// the side's text is put together (PutTogether) from printed text alone, without reading a
// node. The text is byte for byte what one printer writes. Each thread prints its pieces one
// after the other into a buffer of its own (`arenas`, one a thread), which serves both sides: a
// few large blocks, written from start to end, that may have been made ready beforehand
// (CMapDocument::PrepareSnapshotRoom) or kept from the text before.
// A text kept as shared pieces (ChunkedText) takes each piece out of its arena as soon as it is
// printed, the same piece as the sharer's text's where the bytes are the same, and the arena is
// emptied for the thread's next piece: one piece's memory a thread.
// Only the nodes a cut may fall before are kept in the side's list: a subtree of at most `most`
// nodes goes into one piece whole, so the nodes below its top leave the list as soon as the
// subtree has been counted. For a tree of many small branches the list stays short, instead of
// taking fresh memory at every commit (a fault and a cleared page for every few thousand nodes).
class SideInPieces {
public:
    // `most`: the most nodes of a piece (see MostInPiece).
    SideInPieces(const NodeWriter& writer, const CTreeNode* top, int side, size_t most)
        : m_writer(&writer), m_side(side), m_most(most)
    {
        TakeInPreorder(top);
    }

    // Each piece made a shared piece as soon as it is printed (see above).
    void ShareWith(const ChunkedText::Sharer* sharer) { m_sharer = sharer; }

    // The side as cut and printed, kept for a print after this one's writer and sharer are gone:
    // that print binds its own (Bind) and prints again only the pieces an edit changed.
    SideInPieces Kept() const
    {
        SideInPieces kept(*this);
        kept.m_writer = nullptr;
        kept.m_sharer = nullptr;
        kept.m_takenFirst.clear();
        return kept;
    }
    void Bind(const NodeWriter& writer, const ChunkedText::Sharer* sharer)
    {
        m_writer = &writer;
        m_sharer = sharer;
    }

    const CTreeNode* Top() const { return m_nodes.empty() ? nullptr : m_nodes.front().node; }

    // Calls `place(node, piece)` for each node the side was cut at: the top of each subtree a
    // piece prints whole, with that piece's index, and each node above the pieces (its
    // attributes printed apart, PrintOpenings) with kOpening.
    static constexpr size_t kOpening = static_cast<size_t>(-1);
    template <class Place> void ForEachCut(Place place) const
    {
        for (const Step& step : m_steps)
            if (step.kind == Step::Open)
                place(m_nodes[step.index].node, kOpening);
        for (size_t index = 0; index < m_pieces.size(); ++index)
            for (size_t at = m_pieces[index].first; at < m_pieces[index].end; at += m_nodes[at].entries)
                place(m_nodes[at].node, index);
    }

    // The children of `parent`, a node above the pieces, as they are now against those the side
    // was cut with: a new child (a node `isCut` does not know) joins the piece of a sibling next to
    // it, and a new node put above a child that a piece prints (an inserted parent) takes that
    // child's place in the piece. The pieces so changed are added to `changed`. False when the
    // children are not the ones cut with new ones among them in that way (a child moved, a new one
    // between two nodes above the pieces or with a large subtree): the side is then in no state to
    // be printed.
    template <class IsCut> bool TakeNewChildren(const CTreeNode* parent, IsCut isCut, std::vector<size_t>& changed)
    {
        const auto opened = std::find_if(m_steps.begin(), m_steps.end(), [&](const Step& step) {
            return step.kind == Step::Open && m_nodes[step.index].node == parent;
        });
        if (opened == m_steps.end())
            return false;
        const size_t at = opened->index;
        const int depth = m_nodes[at].depth + 1;
        size_t next = at + 1, end = at + m_nodes[at].entries;
        size_t previous = kOpening;
        for (const CTreeNode* c = parent->FirstChild; c; c = c->NextSibling) {
            if (next < end && m_nodes[next].node == c) {
                previous = next;
                next += m_nodes[next].entries;
                continue;
            }
            if (isCut(c))
                return false;
            const bool above = next < end && c->FirstChild == m_nodes[next].node && !c->FirstChild->NextSibling;
            const size_t piece = above ? PieceHolding(next) : JoinedPiece(previous, next < end ? next : kOpening);
            if (piece == kOpening)
                return false;
            changed.push_back(piece);
            if (above) {
                m_nodes[next].node = c;
                previous = next++;
                continue;
            }
            const size_t size = SubtreeSize(c);
            if (size > m_most)
                return false;
            AddTop(next, {c, size, 1, depth}, piece, at);
            previous = next++;
            ++end;
        }
        return next == end;
    }

    // The same number of pieces for a map of `nodes` nodes in two even sides whatever the
    // threads printing it: four a thread on the most threads that print (fewer threads take more
    // each, and whichever thread is free takes the next, which keeps them about even), and an
    // edit's step holds anew only the pieces it changed, as small on two cores as on eight.
    static size_t MostInPiece(size_t nodes)
    {
        return std::max<size_t>(kLeastPiece, nodes / (2 * kPiecesOfAMapSide));
    }

    // Cuts the side into pieces.
    void Plan()
    {
        std::vector<size_t> openEnds;
        for (size_t at = 0; at < m_nodes.size();) {
            while (!openEnds.empty() && openEnds.back() <= at) {
                m_steps.push_back({Step::Close, 0});
                openEnds.pop_back();
            }
            const Taken& taken = m_nodes[at];
            if (taken.size > m_most) {
                m_steps.push_back({Step::Open, at});
                openEnds.push_back(at + taken.entries);
                ++at;
                continue;
            }
            PieceJob* last = m_pieces.empty() ? nullptr : &m_pieces.back();
            const bool follows = last && !m_steps.empty() && m_steps.back().kind == Step::Piece && last->end == at &&
                                 last->depth == taken.depth && last->nodes + taken.size <= m_most;
            if (follows) {
                last->end = at + taken.entries;
                last->nodes += taken.size;
            } else {
                m_steps.push_back({Step::Piece, m_pieces.size()});
                m_pieces.push_back({at, at + taken.entries, taken.depth, taken.size, 0, 0, 0, {}});
            }
            at += taken.entries;
        }
        for (; !openEnds.empty(); openEnds.pop_back()) m_steps.push_back({Step::Close, 0});
    }

    size_t Pieces() const { return m_pieces.size(); }

    // Whether the piece may fit after what `arena` holds, in the memory it has.
    bool Fits(size_t index, const std::string& arena) const
    {
        return arena.size() + kBytesPerNode * m_pieces[index].nodes <= arena.capacity();
    }

    // The piece printed after what `arena` holds, which grows only where the piece may not fit.
    void PrintPiece(const XmlTextWriter& w, size_t index, size_t arenaIndex, std::string& arena)
    {
        PieceJob& piece = m_pieces[index];
        piece.arena = arenaIndex;
        piece.offset = arena.size();
        const size_t wanted = piece.offset + kBytesPerNode * piece.nodes;
        if (arena.capacity() < wanted) {
            arena.reserve(wanted);
            AdviseHugePages(arena);
        }
        XmlTextWriter apart = w.Apart(piece.depth);
        apart.WriteOnAfter(std::move(arena));
        for (size_t at = piece.first; at < piece.end; at += m_nodes[at].entries)
            m_writer->Tree(apart, m_nodes[at].node, m_side);
        arena = apart.TakeBuffer();
        piece.length = arena.size() - piece.offset;
        if (!m_sharer)
            return;
        piece.made = m_sharer->Share(std::string_view(arena).substr(piece.offset));
        arena.resize(piece.offset);
    }

    // The attributes of the nodes above the pieces, each after what `openings` holds.
    void PrintOpenings(XmlTextWriter& openings)
    {
        for (Step& step : m_steps) {
            if (step.kind != Step::Open)
                continue;
            const size_t from = openings.Text().size();
            m_writer->Attributes(openings, m_nodes[step.index].node, m_side);
            step.printed = {from, openings.Text().size() - from};
        }
    }

    // The side's text from its printed pieces and openings; with `pieces`, what `w` holds before
    // each piece and the piece itself are added there instead (see ShareWith).
    void PutTogether(XmlTextWriter& w, const std::vector<std::string>& arenas, std::string_view openings,
                     ChunkedText* pieces) const
    {
        for (const Step& step : m_steps) {
            switch (step.kind) {
            case Step::Open:
                w.BeginElement("Node");
                w.PrintedAttributes(openings.substr(step.printed.first, step.printed.second));
                break;
            case Step::Close: w.EndElement(); break;
            case Step::Piece: {
                const PieceJob& piece = m_pieces[step.index];
                if (pieces && piece.made) {
                    w.Printed({});
                    pieces->Add(w.Text(), *m_sharer);
                    w.Clear();
                    pieces->Add(piece.made);
                    break;
                }
                w.Printed(std::string_view(arenas[piece.arena]).substr(piece.offset, piece.length));
                break;
            }
            }
        }
    }

    // The nodes whose text needs what only the calling thread may ask for (TakenBeforehand),
    // noted while the side is taken in pre-order.
    const std::vector<const CTreeNode*>& TakenFirst() const { return m_takenFirst; }

private:
    static constexpr size_t kLeastPiece = 2000;
    static constexpr size_t kPiecesOfAMapSide = 32;

    struct Step {
        enum Kind { Open, Close, Piece } kind;
        size_t index;  // a node (Open) or a piece (Piece)
        // An opening's attributes: where they begin in the printed openings, and their length.
        std::pair<size_t, size_t> printed{};
    };
    struct PieceJob {
        size_t first;  // its first subtree's top in the side's list
        size_t end;    // one past its last subtree's entries in the list
        int depth;     // below the side's top
        size_t nodes;
        // Where its text was printed: the thread's buffer and the bytes in it.
        size_t arena = 0;
        size_t offset = 0;
        size_t length = 0;
        // The shared piece it was made, for a text kept as pieces.
        ChunkedText::Piece made;
    };

    void TakeInPreorder(const CTreeNode* top)
    {
        // The ancestors of the next node: their entries, and how many nodes came before each.
        std::vector<std::pair<size_t, size_t>> open;
        size_t counted = 0;
        for (const CTreeNode* n = top; n;) {
            m_nodes.push_back({n, 1, 1, static_cast<int>(open.size())});
            ++counted;
            if (NodeWriter::HasCustomSymbol(n, m_writer->form) || NodeWriter::HasPackedAttachment(n))
                m_takenFirst.push_back(n);
            if (n->FirstChild) {
                open.emplace_back(m_nodes.size() - 1, counted - 1);
                n = n->FirstChild;
                continue;
            }
            while (n && n != top && !n->NextSibling) {
                n = n->Parent;
                if (!open.empty()) {
                    Close(open.back().first, counted - open.back().second);
                    open.pop_back();
                }
            }
            n = n && n != top ? n->NextSibling : nullptr;
        }
    }

    // The subtree of the entry `at`, of `size` nodes, has been taken whole: one piece prints
    // it whole when it is small enough, so its nodes below the top need no entries.
    void Close(size_t at, size_t size)
    {
        m_nodes[at].size = size;
        if (size <= m_most)
            m_nodes.resize(at + 1);
        m_nodes[at].entries = m_nodes.size() - at;
    }

    const NodeWriter* m_writer;
    int m_side;
    size_t m_most;
    const ChunkedText::Sharer* m_sharer = nullptr;
    // The side's nodes a cut may fall before, in pre-order, each with its subtree's size, the
    // entries of the list its subtree takes (one when it is not cut) and its depth below the top.
    struct Taken {
        const CTreeNode* node;
        size_t size;
        size_t entries;
        int depth;
    };
    std::vector<Taken> m_nodes;
    std::vector<const CTreeNode*> m_takenFirst;
    std::vector<Step> m_steps;
    std::vector<PieceJob> m_pieces;

    // The piece whose run of subtrees holds the entry `at`, or kOpening.
    size_t PieceHolding(size_t at) const
    {
        for (size_t index = 0; index < m_pieces.size(); ++index)
            if (m_pieces[index].first <= at && at < m_pieces[index].end)
                return index;
        return kOpening;
    }

    // The piece a new child joins before the entry `next` (kOpening: after the last child): that
    // of the sibling before it (the entry `previous`) when a piece prints that one, else the piece
    // that begins with `next`.
    size_t JoinedPiece(size_t previous, size_t next) const
    {
        if (previous != kOpening) {
            if (const size_t piece = PieceHolding(previous); piece != kOpening)
                return piece;
        }
        if (next == kOpening)
            return kOpening;
        const size_t piece = PieceHolding(next);
        return piece != kOpening && m_pieces[piece].first == next ? piece : kOpening;
    }

    // The nodes of `top`'s subtree, counted up to one more than a piece may hold.
    size_t SubtreeSize(const CTreeNode* top) const
    {
        size_t size = 0;
        for (const CTreeNode* n = top; n && size <= m_most; n = CTreeNode::GetNextInSubtree(n, top))
            ++size;
        return size;
    }

    // The entry `taken` put at `at` in the side's list, in `piece`, below the node of the entry
    // `parent`: the entries after it move one on, and the parent and the nodes above it hold it.
    void AddTop(size_t at, const Taken& taken, size_t piece, size_t parent)
    {
        m_nodes.insert(m_nodes.begin() + static_cast<std::ptrdiff_t>(at), taken);
        for (Step& step : m_steps)
            if (step.kind == Step::Open && step.index >= at)
                ++step.index;
        for (size_t index = 0; index < m_pieces.size(); ++index) {
            PieceJob& job = m_pieces[index];
            if (index == piece) {
                ++job.end;
                job.nodes += taken.size;
            } else if (job.first >= at) {
                ++job.first;
                ++job.end;
            }
        }
        // The entries whose subtree holds the parent's are the parent's and those above it.
        for (size_t above = 0; above <= parent; ++above) {
            if (above + m_nodes[above].entries > parent) {
                ++m_nodes[above].entries;
                m_nodes[above].size += taken.size;
            }
        }
    }
};

} // namespace

// A large map's trees as a commit's print cut and printed them (see SideInPieces), with the place
// of each node they were cut at: the print of the next commit, when it is made inside a NotedEdit,
// finds the pieces of the nodes the edit named and prints only those again. The node pointers are
// followed only by the print right after this one (`serial`), and only while no node was destroyed
// since this one was made (`destroyed`): until then each node cut at is still where it was.
struct CMapDocument::KeptPrint {
    std::uint64_t serial = 0;
    std::uint64_t destroyed = 0;
    size_t nodes = 0;
    std::optional<SideInPieces> sides[2];
    struct Cut {
        size_t side;
        size_t piece;  // SideInPieces::kOpening for a node above the pieces
        auto operator<=>(const Cut&) const = default;
    };
    std::unordered_map<const CTreeNode*, Cut> cuts;
};

namespace {

using KeptPrint = CMapDocument::KeptPrint;

// What a commit's print hands WriteTrees: its ticket, how the print before it cut the trees (none
// when it kept nothing), and where this print's cut is kept for the next.
struct TreesKept {
    const CMapDocument::PrintTicket& ticket;
    std::shared_ptr<const KeptPrint> before;
    std::function<void(std::shared_ptr<const KeptPrint>)> keep;
};

std::shared_ptr<const KeptPrint> KeepPrinted(const std::optional<SideInPieces> (&sides)[2],
                                             const CMapDocument::PrintTicket& ticket, size_t nodes)
{
    auto kept = std::make_shared<KeptPrint>();
    kept->serial = ticket.serial;
    kept->destroyed = ticket.destroyed;
    kept->nodes = nodes;
    for (size_t side = 0; side < 2; ++side) {
        kept->sides[side].emplace(sides[side]->Kept());
        kept->sides[side]->ForEachCut(
            [&](const CTreeNode* node, size_t piece) { kept->cuts.emplace(node, KeptPrint::Cut{side, piece}); });
    }
    return kept;
}

// Whether the noted edit may be printed over the print before: it follows that print, and no
// node was destroyed or made since but those it names.
bool FollowsThePrintBefore(const KeptPrint& before, const CMapDocument::NotedChanges& noted, const CTreeNode* right,
                           const CTreeNode* left, size_t nodes)
{
    if (before.serial != noted.afterPrint || before.destroyed != noted.destroyed ||
        before.nodes + noted.added != nodes)
        return false;
    return before.sides[0] && before.sides[1] && before.sides[0]->Top() == right && before.sides[1]->Top() == left;
}

// The pieces of the print before (its sides copied into `sides`) that the noted edit changed: each
// named node's piece is the one of the nearest node at or above it that the trees were cut at;
// new children of a node above the pieces join a piece of a sibling (TakeNewChildren). False when
// the edit cannot be printed over the print before. The attributes of the nodes above the pieces
// are printed again whatever changed.
bool ChangedPieces(const KeptPrint& before, const CMapDocument::NotedChanges& noted,
                   std::optional<SideInPieces> (&sides)[2], std::vector<KeptPrint::Cut>& changed)
{
    const auto isCut = [&](const CTreeNode* node) { return before.cuts.count(node) > 0; };
    for (const auto& [node, children] : noted.nodes) {
        const CTreeNode* at = node;
        auto cut = before.cuts.end();
        for (; at; at = at->Parent)
            if ((cut = before.cuts.find(at)) != before.cuts.end())
                break;
        if (!at)
            return false;
        if (cut->second.piece != SideInPieces::kOpening) {
            changed.push_back(cut->second);
            continue;
        }
        // Below a node above the pieces stand only pieces' tops and other such nodes: a named node
        // found under one is new there.
        if (at != node)
            return false;
        std::vector<size_t> pieces;
        if (children && !sides[cut->second.side]->TakeNewChildren(node, isCut, pieces))
            return false;
        for (size_t piece : pieces)
            changed.push_back({cut->second.side, piece});
    }
    return true;
}

// The trees as the print before cut them, the pieces the noted edit changed printed again on this
// thread (into the first of `arenas`, or a buffer of its own); false, with nothing printed, when the
// edit cannot be printed so (see ChangedPieces): the caller then takes the sides anew.
bool ReprintChanged(std::optional<SideInPieces> (&sides)[2], const XmlTextWriter& w, const NodeWriter& writer,
                    const TreesKept& kept, const CTreeNode* right, const CTreeNode* left, size_t nodes,
                    const ChunkedText::Sharer* sharer, std::vector<std::string>& arenas)
{
    if (!kept.before || !kept.ticket.noted || !FollowsThePrintBefore(*kept.before, *kept.ticket.noted, right, left, nodes))
        return false;
    for (size_t side = 0; side < 2; ++side) {
        sides[side].emplace(*kept.before->sides[side]);
        sides[side]->Bind(writer, sharer);
    }
    std::vector<KeptPrint::Cut> changed;
    if (!ChangedPieces(*kept.before, *kept.ticket.noted, sides, changed))
        return false;
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    std::string own;
    std::string& arena = arenas.empty() ? own : arenas.front();
    for (const KeptPrint::Cut& cut : changed) {
        arena.clear();
        sides[cut.side]->PrintPiece(w, cut.piece, 0, arena);
    }
    return true;
}

// A thread's second arena, with room for half of what its first one holds (a thread seldom takes
// more than one and a half of its share), unless it has that from a text before.
void ReserveSecondArena(std::string& arena, size_t firstArenaBytes)
{
    if (arena.capacity() >= firstArenaBytes / 2)
        return;
    arena.reserve(firstArenaBytes / 2);
    AdviseHugePages(arena);
}

// The pieces of both sides, printed by a thread for each pair of arenas (see PieceArenas), this
// one among them, each taking the next piece no thread has taken into its own arena: the right
// side's first, so that a thread done with those goes on with the left side's. A thread whose
// first arena has no room left for the next piece (it took more than its share: a thread the
// system kept waiting leaves its share to the others) goes on in its second: growing the first
// would copy what it holds into fresh memory while the others wait for it. Pieces taken out of
// their arena as they are printed (SideInPieces::ShareWith) need one arena a thread. A thread that
// cannot be started leaves its arenas to one that can; a failure while printing reaches the
// caller.
void PrintPieces(const XmlTextWriter& w, std::optional<SideInPieces> (&sides)[2], std::vector<std::string>& arenas,
                 bool takenOut)
{
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    std::atomic<size_t> next{0};
    const size_t rightPieces = sides[0]->Pieces();
    const size_t pieces = rightPieces + sides[1]->Pieces();
    const size_t threads = takenOut ? arenas.size() : arenas.size() / 2;
    ShareOut(threads, static_cast<unsigned>(threads), [&](size_t thread) {
        size_t arena = thread;
        for (size_t piece = next++; piece < pieces && !failed; piece = next++) {
            try {
                SideInPieces& side = piece < rightPieces ? *sides[0] : *sides[1];
                const size_t index = piece < rightPieces ? piece : piece - rightPieces;
                if (!takenOut && arena == thread && !side.Fits(index, arenas[arena])) {
                    arena = threads + thread;
                    ReserveSecondArena(arenas[arena], arenas[thread].capacity());
                }
                side.PrintPiece(w, index, arena, arenas[arena]);
            } catch (...) {
                if (!failed.exchange(true)) failure = std::current_exception();
            }
        }
    });
    if (failure) std::rethrow_exception(failure);
}

// Both sides taken in pre-order (see SideInPieces) at once, the left one on a thread of its own
// when one can be started: walking a large tree waits mostly for its nodes to be fetched. A
// failure while taking either reaches the caller.
void TakeSides(std::optional<SideInPieces> (&sides)[2], const NodeWriter& writer, const CTreeNode* right,
               const CTreeNode* left, size_t most)
{
    const CTreeNode* tops[] = {right, left};
    std::exception_ptr failures[2];
    ShareOut(2, 2, [&](size_t side) {
        try {
            sides[side].emplace(writer, tops[side], side == 0 ? 1 : 0, most);
        } catch (...) {
            failures[side] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// A large map's sides are printed on up to this many threads, one a core of the machine: a key
// that changes the map waits until they have read it, while the window thread only waits. A
// machine of more cores keeps the others for its other programs. A process held to fewer cores
// still prints on as many: fewer threads would cost a little less CPU, but beside busy programs a
// key would wait longer for the read, as the system shares the cores among threads, not programs.
constexpr unsigned kMostThreads = 8;

unsigned PrintingThreads() { return std::min(kMostThreads, std::max(1u, std::thread::hardware_concurrency())); }

// Whether the trees of a map of `nodes` nodes are printed in pieces on several threads (see
// SideInPieces), or whole on the calling thread.
bool PrintedInPieces(size_t nodes) { return PrintingThreads() > 1 && nodes >= kLargeMapNodes; }

// The buffers a map of `nodes` nodes is printed in on several threads (see SideInPieces), or
// none when it is printed on one: two a thread, the first with room for about a third more than
// the thread's share of the text, the second empty until a thread needs it (PrintPieces). Both
// are kept for the texts after, which find their pages taken already.
std::vector<std::string> PieceArenas(size_t nodes)
{
    if (!PrintedInPieces(nodes))
        return {};
    const unsigned threads = PrintingThreads();
    std::vector<std::string> arenas(2 * threads);
    for (unsigned thread = 0; thread < threads; ++thread) {
        arenas[thread].reserve(kBytesPerNode * nodes / threads);
        AdviseHugePages(arenas[thread]);
    }
    return arenas;
}

// The buffers a map of `nodes` nodes is printed in on several threads when each piece is taken
// out as soon as it is printed (SideInPieces::ShareWith): one a thread, with room for a piece.
std::vector<std::string> TakenOutArenas(size_t nodes)
{
    if (!PrintedInPieces(nodes))
        return {};
    const unsigned threads = PrintingThreads();
    std::vector<std::string> arenas(threads);
    for (std::string& arena : arenas) {
        arena.reserve(kBytesPerNode * SideInPieces::MostInPiece(nodes));
        AdviseHugePages(arena);
    }
    return arenas;
}

// What a map text of `nodes` nodes is given room for at first.
size_t TextBytes(size_t nodes) { return 256 + kBytesPerNode * nodes; }

// Relation lines in slot order; a line without both ends is left out.
void WriteLinks(XmlTextWriter& w, const std::deque<CLinkLine>& lines)
{
    w.BeginElement("LinkSet");
    for (const CLinkLine& line : lines) {
        if (!line.InUse || !line.Start || !line.End)
            continue;
        w.BeginElement("Link");
        Text(w, "Start", line.Start->Code);
        Text(w, "End", line.End->Code);
        Number(w, "SGap", line.SGap);
        Number(w, "SSht", line.SSht);
        Number(w, "EGap", line.EGap);
        Number(w, "ESht", line.ESht);
        Color(w, "Color", line.Color);
        Text(w, "Text", line.Text);
        Number(w, "Type", line.Type);
        Text(w, "Font", line.Font);
        Number(w, "Size", line.Size);
        Number(w, "LineType", line.LineType);
        Color(w, "LineColor", line.LineColor);
        w.EndElement();
    }
    w.EndElement();
}

// Connection words in slot order; a word whose node is not in the map is left out.
void WriteArms(XmlTextWriter& w, const std::deque<CNodeArm>& arms)
{
    w.BeginElement("CurvSet");
    for (const CNodeArm& arm : arms) {
        if (!arm.InUse || !arm.Target)
            continue;
        w.BeginElement("Curv");
        Text(w, "CvTo", arm.Target->Code);
        Text(w, "Text", arm.Text);
        Text(w, "Color", BuildLineStyleCodes(arm.Text, 0));
        w.EndElement();
    }
    w.EndElement();
}

void WriteDigests(XmlTextWriter& w, const CString& first, const CString& second)
{
    for (const auto& [name, digest] : {std::pair{"Digest1", &first}, {"Digest2", &second}}) {
        w.BeginElement(name);
        w.BeginElement("Digest");
        Text(w, "Text", *digest);
        w.EndElement();
        w.EndElement();
    }
}

void WriteSounds(XmlTextWriter& w, const std::deque<CSoundElement>& sounds)
{
    w.BeginElement("SoundSet");
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i].InUse)
            continue;
        w.BeginElement("Sound");
        Number(w, "SID", static_cast<int>(i));
        Text(w, "SBIN", sounds[i].Data);
        w.EndElement();
    }
    w.EndElement();
}

// The picture keeps the bytes it came with, so every format is written back as it was; a node
// that lost its type name still names its bytes' format.
const CString& FullImageType(const CImageNode* node)
{
    return node->ImageType.IsEmpty() && !node->Image.IsEmpty() ? node->Image.Type : node->ImageType;
}

void WriteFloats(XmlTextWriter& w, const NodeRegistry& floats, Form form)
{
    w.BeginElement("FloatSet");
    for (const auto& entry : floats) {
        const auto* node = static_cast<const CFloatNode*>(entry.Node);
        w.BeginElement("Float");
        Text(w, "Text", node->Title.Text);
        if (form == Form::Full)
            Text(w, "Code", node->Code);
        Number(w, "XRef", node->XRef);
        Number(w, "YRef", node->YRef);
        if (form != Form::Full)
            Text(w, "Code", node->Code);
        Text(w, "Font", node->Font);
        Number(w, "Size", node->Size);
        Color(w, "Color", node->Color);
        Color(w, "BorderColor", node->Border);
        Number(w, "BorderType", node->BorderType);
        w.EndElement();
    }
    w.EndElement();
}

void WriteImages(XmlTextWriter& w, const NodeRegistry& images, Form form)
{
    w.BeginElement("ImageSet");
    for (const auto& entry : images) {
        const auto* node = static_cast<const CImageNode*>(entry.Node);
        w.BeginElement("Image");
        Text(w, "Type", form == Form::Full ? FullImageType(node) : node->ImageType);
        Number(w, "XRef", node->XRef);
        Number(w, "YRef", node->YRef);
        Color(w, "BorderColor", node->Border);
        Number(w, "BorderType", node->BorderType);
        if (form == Form::Full)
            w.Attribute("XBin", BytesToHexText(node->Image.Bytes));
        else
            w.Attribute("PBin", node->PoolSlot);
        w.EndElement();
    }
    w.EndElement();
}

// Both trees of the map as nested Node elements in the writer's form. A large map's sides are
// printed on the processor's threads, with what only this thread may ask for taken first, into
// the arenas of `room` when it holds them (see SideInPieces) and else into fresh ones; the arenas
// are left in `room` for the next text, whose pieces then find their pages taken already.
// `allRead`, when given, is called once the trees have been read whole, before a large map's
// pieces are put together. With `pieces`, a large map's pieces are made shared pieces as they are
// printed (SideInPieces::ShareWith), each shared with `sharer`'s text where it can be, and added
// there with the text between them (see CMapDocument::WriteNodeSet).
void WriteTrees(XmlTextWriter& map, const NodeWriter& writer, const CTreeNode* right, const CTreeNode* left,
                size_t nodes, std::vector<std::string>* room = nullptr, const std::function<void()>& allRead = {},
                ChunkedText* pieces = nullptr, const ChunkedText::Sharer* sharer = nullptr,
                const TreesKept* kept = nullptr)
{
    std::vector<std::string> arenas;
    if (room)
        arenas = std::exchange(*room, {});
    const unsigned threads = PrintingThreads();
    if (!PrintedInPieces(nodes)) {
        writer.Tree(map, right, 1);
        writer.Tree(map, left, 0);
        if (kept)
            kept->keep(nullptr);
        if (allRead)
            allRead();
        return;
    }
    const bool takenOut = pieces && sharer;
    // A print over the one before prints its few pieces here, asking the document for what
    // TakenBeforehand holds as it goes (this is the thread that may).
    NodeWriter inPieces = writer;
    std::optional<SideInPieces> sides[2];
    TakenBeforehand taken;
    if (!kept || !takenOut || !ReprintChanged(sides, map, inPieces, *kept, right, left, nodes, sharer, arenas)) {
        TakeSides(sides, inPieces, right, left, SideInPieces::MostInPiece(nodes));
        for (const std::optional<SideInPieces>& side : sides) {
            for (const CTreeNode* n : side->TakenFirst()) {
                if (NodeWriter::HasCustomSymbol(n, writer.form) && !taken.symbolHex.count(n->Symbol.Id))
                    taken.symbolHex[n->Symbol.Id] = BytesToHexText(writer.host->GetSymbolIcon(n->Symbol.Id));
                if (NodeWriter::HasPackedAttachment(n)) taken.attachmentHex[n] = &writer.doc.PackedAttachmentHex(n);
            }
        }
        inPieces.taken = &taken;
        if (arenas.size() != (takenOut ? threads : 2 * threads))
            arenas = takenOut ? TakenOutArenas(nodes) : PieceArenas(nodes);
        for (std::string& arena : arenas)
            arena.clear();
        for (std::optional<SideInPieces>& side : sides) {
            side->Plan();
            if (takenOut)
                side->ShareWith(sharer);
        }
        PrintPieces(map, sides, arenas, takenOut);
    }
    XmlTextWriter openings = map.Apart(0);
    for (std::optional<SideInPieces>& side : sides)
        side->PrintOpenings(openings);
    // Kept before the map may change: the next commit's print may start as soon as it does.
    if (kept)
        kept->keep(takenOut ? KeepPrinted(sides, kept->ticket, nodes) : nullptr);
    if (allRead)
        allRead();
    for (const std::optional<SideInPieces>& side : sides)
        side->PutTogether(map, arenas, openings.Text(), takenOut ? pieces : nullptr);
    if (room)
        *room = std::move(arenas);
}

} // namespace

// ---- sets -----------------------------------------------------------------------------

void CMapDocument::WriteNodeSetFull(XmlTextWriter& map, std::vector<std::string>* pieceRoom, ChunkedText* pieces,
                                    const ChunkedText::Sharer* sharer) const
{
    map.BeginElement("NodeSet");
    WriteTrees(map, NodeWriter{*this, m_host, Form::Full}, RightRoot, LeftRoot, LeftNodes.size() + RightNodes.size(),
               pieceRoom, {}, pieces, sharer);
    map.EndElement();
    WriteLinks(map, RelationLines);

    WriteArms(map, NodeArms);
    WriteFloats(map, FloatNodes, Form::Full);
    WriteImages(map, ImageNodes, Form::Full);
    WriteDigests(map, Digest1, Digest2);
    WriteSounds(map, Sounds);
}

void CMapDocument::WriteNodeSet(XmlTextWriter& map, std::vector<std::string>* pieceRoom,
                                const std::function<void()>& mapRead, ChunkedText* pieces,
                                const ChunkedText::Sharer* sharer, const PrintTicket* ticket) const
{
    map.BeginElement("NodeSet");
    // The sets after the trees are printed apart, at the Map element's level, while the trees are
    // still being read: the map is read whole before a large map's trees are put together.
    XmlTextWriter rest = map.Apart(-1);
    std::optional<TreesKept> kept;
    if (ticket) {
        std::shared_ptr<const KeptPrint> before;
        if (ticket->noted) {
            std::lock_guard<std::mutex> lock(m_newestLock);
            before = m_keptPrint;
        }
        kept.emplace(TreesKept{*ticket, std::move(before), [this](std::shared_ptr<const KeptPrint> printed) {
                                   std::lock_guard<std::mutex> lock(m_newestLock);
                                   m_keptPrint = std::move(printed);
                               }});
    }
    WriteTrees(map, NodeWriter{*this, m_host, Form::Light}, RightRoot, LeftRoot, LeftNodes.size() + RightNodes.size(),
               pieceRoom, [&] {
                   WriteLinks(rest, RelationLines);
                   WriteFloats(rest, FloatNodes, Form::Light);
                   WriteImages(rest, ImageNodes, Form::Light);
                   if (mapRead)
                       mapRead();
               },
               pieces, sharer, kept ? &*kept : nullptr);
    map.EndElement();
    map.Printed(rest.Text());
}

void CMapDocument::WriteNodeElement(XmlTextWriter& parent, const CTreeNode* top) const
{
    parent.BeginElement("NodeSet");
    if (top)
        NodeWriter{*this, m_host, Form::Copy}.Tree(parent, top, -1);
    parent.EndElement();
}

void CMapDocument::WriteSingleNodeElement(XmlTextWriter& parent, const CTreeNode* node) const
{
    parent.BeginElement("NodeSet");
    if (node) {
        parent.BeginElement("Node");
        NodeWriter{*this, m_host, Form::Copy}.Attributes(parent, node, node->Direct);
        parent.EndElement();
    }
    parent.EndElement();
}

// ---- documents ------------------------------------------------------------------------

namespace {

enum class Layout { Text, File };

// What a map's text is given room for at first.
size_t MapTextBytes(const CMapDocument& map)
{
    return TextBytes(map.LeftNodes.size() + map.RightNodes.size()) + map.PackedAttachmentBytes();
}

// A document with its declaration and the open Map element; `reserve` gives the writer room for
// the whole text at once.
XmlTextWriter BeginMap(const CMapDocument& map, Layout layout, bool stateOnly, std::string* buffer = nullptr,
                       bool reserve = true)
{
    // Texts indent with tabs and end lines with "\n"; map files indent with four
    // spaces and end lines with CR LF, as their first program wrote them.
    XmlTextWriter w(layout == Layout::Text ? "\t" : "    ", layout == Layout::Text ? "\n" : "\r\n");
    if (buffer)
        w.UseBuffer(std::move(*buffer));
    if (reserve)
        w.Reserve(MapTextBytes(map));
    w.Declaration("1.0", "GBK");
    w.BeginElement("Map");
    w.Attribute("State", map.State);
    if (!stateOnly) {
        Text(w, "MTime", map.MTime);
        Text(w, "MAddr", map.MAddr);
        Text(w, "MMemo", map.MMemo);
    }
    return w;
}

CString EndMap(XmlTextWriter& w)
{
    w.EndElement();
    return CString(w.Take());
}

} // namespace

CString CMapDocument::MapToSnapshotXml() const
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, false);
    WriteNodeSet(w);
    return EndMap(w);
}

void CMapDocument::PrepareSnapshotRoom(size_t nodes)
{
    // The buffers may still serve a step printed apart.
    SettleCommit();
    // Every block is mapped before the pages of any are taken: mapping memory waits for the
    // threads that are taking pages of the process.
    m_snapshotRoom.populator.Stop();
    m_snapshotRoom.arenas = TakenOutArenas(nodes);
    m_snapshotRoom.spareArenas = {};
    // Pages are taken until the commit starts: taking them while the map is printed and drawn
    // costs those threads more than it saves them.
    PagePopulator::Ranges ranges;
    for (std::string& arena : m_snapshotRoom.arenas)
        if (arena.capacity() >= kHugePageBytes)
            ranges.emplace_back(arena.data(), arena.capacity());
    m_snapshotRoom.populator.Start(ranges);
}

ChunkedText CMapDocument::WriteSnapshotPieces(const ChunkedText& before, std::vector<std::string>* pieceRoom,
                                             const std::function<void()>& mapRead, std::string* buffer,
                                             const PrintTicket* ticket) const
{
    // Trees printed in pieces leave only what stands between the pieces in the writer: it is
    // given no room for the whole text. Trees printed whole are one piece with the rest.
    const ChunkedText::Sharer sharer(before);
    const bool inPieces = PrintedInPieces(LeftNodes.size() + RightNodes.size());
    ChunkedText text;
    XmlTextWriter w = BeginMap(*this, Layout::Text, false, buffer, !inPieces);
    WriteNodeSet(w, pieceRoom, mapRead, &text, &sharer, ticket);
    w.EndElement();
    text.Add(w.Text(), sharer);
    if (buffer)
        *buffer = w.TakeBuffer();
    return text;
}

CString CMapDocument::ExportMapXml() const
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, false);
    WriteNodeSetFull(w);
    w.EndElement();
    // Every caller writes this text somewhere and drops it: it is handed over as printed,
    // not copied again to give back the memory reserved beyond it.
    return CString(w.TakeBuffer());
}

ChunkedText CMapDocument::ExportMapXmlPieces(const ChunkedText& before, std::vector<std::string>* pieceRoom) const
{
    // As for WriteSnapshotPieces: trees printed in pieces leave only what stands between them in
    // the writer. A text printed whole is taken over as it is, not copied into a piece.
    if (!PrintedInPieces(LeftNodes.size() + RightNodes.size()))
        return ChunkedText(std::make_shared<const CString>(ExportMapXml()));
    const ChunkedText::Sharer sharer(before);
    ChunkedText text;
    XmlTextWriter w = BeginMap(*this, Layout::Text, false, nullptr, false);
    WriteNodeSetFull(w, pieceRoom, &text, &sharer);
    w.EndElement();
    text.Add(w.Text(), sharer);
    return text;
}

bool CMapDocument::ExportTmapFile(const CString& path) const
{
    XmlTextWriter w = BeginMap(*this, Layout::File, false);
    WriteNodeSetFull(w);
    // The file is replaced whole, so a failed write keeps the old one.
    return files::WriteAtomically(files::NativePath(path.view()), EndMap(w).view());
}

bool CMapDocument::BranchToXml(const CTreeNode* node)
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, false);
    WriteNodeElement(w, node);
    CopyBuffer = EndMap(w);
    return true;
}

bool CMapDocument::NodeToXml(const CTreeNode* node)
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, true);
    WriteSingleNodeElement(w, node);
    CopyBuffer = EndMap(w);
    return true;
}

// ---- what the autosave file holds beside the text ----------------------------------------

AutosaveFile::Inset CMapDocument::AutosaveInset(const ChunkedText& text, bool lightText)
{
    AutosaveFile::Inset inset = AutosaveExtras(lightText);
    PlaceInset(inset, text);
    return inset;
}

void CMapDocument::PlaceInset(AutosaveFile::Inset& inset, const ChunkedText& text)
{
    inset.at = text.ReverseFind("</Map>");
    if (inset.at == std::string::npos)
        inset.pieces.clear();
}

AutosaveFile::Inset CMapDocument::AutosaveExtras(bool lightText)
{
    AutosaveFile::Inset inset;
    XmlTextWriter w(XmlTextWriter::Form::Map("\t", "\n"), 1);
    if (lightText) {
        WriteArms(w, NodeArms);
        WriteDigests(w, Digest1, Digest2);
    }
    inset.pieces.push_back(std::make_shared<const std::string>(w.TakeBuffer()));
    if (lightText) {
        if (std::shared_ptr<const std::string> binaries = PrintedBinaries())
            inset.pieces.push_back(std::move(binaries));
        if (std::shared_ptr<const std::string> symbols = PrintedSymbols())
            inset.pieces.push_back(std::move(symbols));
    }
    // The library and the item come last, just before the end, where the start-up's look at the
    // file (AutosaveSummary) finds them without reading the map.
    XmlTextWriter named(XmlTextWriter::Form::Map("\t", "\n"), 1);
    if (m_library.Known()) {
        named.BeginElement("Library");
        Text(named, "Id", m_library.id);
        Text(named, "Path", m_library.path);
        named.EndElement();
    }
    if (StoredAs.Id > 0) {
        named.BeginElement("Item");
        named.Attribute("Sid", StoredAs.Id);
        Text(named, "Name", StoredAs.Name);
        Text(named, "Date", StoredAs.Date);
        named.EndElement();
    }
    if (std::string text = named.TakeBuffer(); !text.empty())
        inset.pieces.push_back(std::make_shared<const std::string>(std::move(text)));
    return inset;
}

std::shared_ptr<const std::string> CMapDocument::PrintedSymbols()
{
    if (m_printedSymbols || m_broughtSymbols.empty())
        return m_printedSymbols;
    XmlTextWriter w(XmlTextWriter::Form::Map("\t", "\n"), 1);
    w.BeginElement("SymbolSet");
    for (const auto& [symbol, bytes] : m_broughtSymbols) {
        w.BeginElement("Symbol");
        w.Attribute("Icon", symbol);
        w.PlainAttribute("ImageBin", BytesToHexText(bytes));
        w.EndElement();
    }
    w.EndElement();
    m_printedSymbols = std::make_shared<const std::string>(w.TakeBuffer());
    return m_printedSymbols;
}

std::shared_ptr<const std::string> CMapDocument::PrintedBinaries()
{
    // What the map holds now, compared with what was printed last: pictures are megabytes of
    // hex digits, and a commit that changed none of them (nearly every one) prints none.
    size_t picture = 0;
    bool same = true;
    for (const auto& entry : ImageNodes) {
        const auto* node = static_cast<const CImageNode*>(entry.Node);
        const auto& kept = m_binaries.pictures;
        same = same && picture < kept.size() && kept[picture].first == node->PoolSlot &&
               kept[picture].second.Type == FullImageType(node) && kept[picture].second.Bytes == node->Image.Bytes;
        ++picture;
    }
    same = same && picture == m_binaries.pictures.size();
    size_t sound = 0;
    for (size_t i = 0; i < Sounds.size() && same; ++i) {
        if (!Sounds[i].InUse)
            continue;
        const auto& kept = m_binaries.sounds;
        same = sound < kept.size() && kept[sound].first == static_cast<int>(i) && kept[sound].second == Sounds[i].Data;
        ++sound;
    }
    same = same && sound == m_binaries.sounds.size();
    if (same)
        return m_binaries.printed;

    PrintedBinaryParts parts;
    XmlTextWriter w(XmlTextWriter::Form::Map("\t", "\n"), 1);
    // One picture element for each picture element of the light text, in the same order, naming
    // the same pool slot.
    if (!ImageNodes.empty()) {
        w.BeginElement("PictureSet");
        for (const auto& entry : ImageNodes) {
            const auto* node = static_cast<const CImageNode*>(entry.Node);
            w.BeginElement("Picture");
            w.Attribute("PBin", node->PoolSlot);
            Text(w, "Type", FullImageType(node));
            w.PlainAttribute("XBin", BytesToHexText(node->Image.Bytes));
            w.EndElement();
            parts.pictures.emplace_back(node->PoolSlot, MapPicture{FullImageType(node), node->Image.Bytes});
        }
        w.EndElement();
    }
    for (size_t i = 0; i < Sounds.size(); ++i)
        if (Sounds[i].InUse)
            parts.sounds.emplace_back(static_cast<int>(i), Sounds[i].Data);
    if (!parts.sounds.empty())
        WriteSounds(w, Sounds);
    if (!w.Text().empty())
        parts.printed = std::make_shared<const std::string>(w.TakeBuffer());
    m_binaries = std::move(parts);
    return m_binaries.printed;
}
