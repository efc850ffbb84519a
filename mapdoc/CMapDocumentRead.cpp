// The own XML readers: a whole map (store text, template, map file), an undo snapshot,
// and the copy buffer for a paste. Nodes are made through the tree operations only.
#include "mapdoc/CMapDocument.h"

#include "mapdoc/AttachmentPacking.h"
#include "mapdoc/MapSettings.h"
#include "mapdoc/MapText.h"
#include "mapdoc/MapXmlReader.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShareOut.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <thread>

// A tree node read and not yet indexed by code, with the code the text gives it (a head only
// when the text gives one).
struct CMapDocument::ReadClaim {
    CBasicNode* node;
    std::string_view code;
    bool head;
};

// Codes of the text being read, mapped to the nodes made for them. A code that another
// node of the map already holds is given a fresh one, and the lines and words of the
// same text still find the node through this table.
// The table is made only for texts with relation lines or connection words, the only
// things that look codes up, and only once they are reached: until then the codes read are
// listed in the order read (the first node read for a code is the one it finds).
struct CMapDocument::ReadPass {
    enum class Mode { Full, Snapshot, Paste } mode = Mode::Full;
    bool keepCodes = false;
    // Codes point into the text being read, which outlives the pass.
    std::vector<std::pair<std::string_view, CBasicNode*>> read;
    std::unordered_map<std::string_view, CBasicNode*> codes;
    size_t indexed = 0;
    // The tree nodes read and not yet indexed by code, in the order read, each with the code
    // the text gives it; a head with a code of the text is listed too (see SettleReadNodes).
    using Claim = ReadClaim;
    std::vector<Claim> claims;
    // Runs of claims read before `claims` (by threads of ReadChildrenOnThreads), in order.
    std::vector<std::vector<Claim>> earlierClaims;
    // Symbol pictures for the custom palette and packed attachments (unit and archive), taken
    // once the nodes are read: only the thread that owns the document may take them.
    std::vector<std::pair<int, std::string_view>> symbolPictures;
    struct Attachment {
        CTreeNode* node;
        int unit;
        std::string_view text;
    };
    std::vector<Attachment> packedAttachments;
    // Set on a thread of ReadChildrenOnThreads: nodes come from this batch of the store, in the
    // order read; branches opened under a head are counted.
    NodeStore::Batch* batch = nullptr;
    int branchesOpened = 0;
    // On such a thread, the node whose children the thread reads (they are linked into its
    // list afterwards), and the first and last of them made.
    CTreeNode* top = nullptr;
    CTreeNode* firstTop = nullptr;
    CTreeNode* lastTop = nullptr;

    void Keep(std::string_view code, CBasicNode* node)
    {
        if (keepCodes)
            read.emplace_back(code, node);
    }
    CBasicNode* Find(std::string_view code)
    {
        if (indexed < read.size()) {
            codes.reserve(read.size());
            for (; indexed < read.size(); ++indexed)
                codes.emplace(read[indexed]);
        }
        auto found = codes.find(code);
        return found == codes.end() ? nullptr : found->second;
    }
};

namespace {

constexpr int kMaxSoundSlots = 100000;
// Symbols numbered above this are the custom palette's, whose pictures travel with the map.
constexpr int kCustomSymbolsAbove = 1800;

// std::atoi, with the plain numbers maps hold ("0", "100", "-40") read without a library
// call; anything else (spaces, a plus sign, ten digits or more) goes to std::atoi itself.
int ReadInt(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    if (p == end || *p < '0' || *p > '9')
        return std::atoi(std::string(text).c_str());
    int value = 0;
    for (int digits = 0; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == 9)
            return std::atoi(std::string(text).c_str());
        value = value * 10 + (*p - '0');
    }
    return negative ? -value : value;
}

std::string_view Text(const XmlElement* e, std::string_view name) { return e->Attribute(name).value_or(""); }

int Int(const XmlElement* e, std::string_view name, int missing)
{
    const auto value = e->Attribute(name);
    return value ? ReadInt(*value) : missing;
}

// A missing colour reads as too short a one.
COLORREF Color(const XmlElement* e, std::string_view name) { return HexToColor(Text(e, name)); }

bool Has(const XmlElement* e, std::string_view name) { return e->Attribute(name).has_value(); }

std::string Bytes(const XmlElement* e, std::string_view name)
{
    std::string bytes;
    HexTextToBytes(Text(e, name), bytes);
    return bytes;
}

// Reads text as code-page bytes passed through, whatever it declares: map texts are
// written in the code page (declared "GBK", in older files "GB2312").
const XmlElement* ParseMap(MapXmlReader& reader, const CString& text,
                          const std::function<void(std::size_t)>& counted = {})
{
    return reader.Parse(text.str(), kMaxXmlBytes, kMaxXmlDepth, counted) ? reader.FirstChildElement("Map") : nullptr;
}

// Whether the text holds a relation line or (with `arms`) a connection word, which find
// their ends by code.
bool HasLinesOrArms(const XmlElement* map, bool arms)
{
    const XmlElement* links = map->FirstChildElement("LinkSet");
    const XmlElement* curvs = arms ? map->FirstChildElement("CurvSet") : nullptr;
    return (links && links->FirstChildElement("Link")) || (curvs && curvs->FirstChildElement("Curv"));
}

} // namespace

// The attributes a node element is read for, taken in one pass over the element: a node has
// about eighteen, and looking each one up by name cost more than the rest of its reading.
// The reader refuses an element that names an attribute twice, so each is found at most once.
class CMapDocument::NodeFields {
public:
    enum class Field { Name, Code, Memo, Show, Hgap, Vshift, Type, Color, Edge, Border, Open, Conn, Round, Blink,
                       Password, Size, Font, Unit, Icon, ImageBin, Tach, Direct, None };

    explicit NodeFields(const XmlElement* e)
    {
        MapXmlReader::Attributes attributes(*e);
        for (std::string_view name, value; attributes.Next(name, value);) {
            const Field field = FieldOf(name);
            if (field != Field::None)
                At(field) = Present(value);
        }
    }

    bool Has(Field f) const { return At(f).data() != nullptr; }
    std::string_view Text(Field f) const { return At(f); }
    int Int(Field f, int missing) const { return Has(f) ? ReadInt(At(f)) : missing; }
    // Only exactly 1 counts as true.
    int Bool(Field f) const { return Has(f) && ReadInt(At(f)) == 1 ? 1 : 0; }
    // A missing colour reads as too short a one.
    COLORREF Colour(Field f) const { return HexToColor(At(f)); }

private:
    std::string_view& At(Field f) { return m_values[static_cast<size_t>(f)]; }
    std::string_view At(Field f) const { return m_values[static_cast<size_t>(f)]; }
    // A value read, told apart from a missing one (a view of nothing) even when empty.
    static std::string_view Present(std::string_view value) { return value.data() ? value : std::string_view(""); }

    // The field an attribute name stands for, or None.
    static Field FieldOf(std::string_view name)
    {
        using enum Field;
        switch (name[0]) {
        case 'N': return name == "Name" ? Name : None;
        case 'C': return name == "Code" ? Code : name == "Color" ? Color : name == "Conn" ? Conn : None;
        case 'M': return name == "Memo" ? Memo : None;
        case 'S': return name == "Show" ? Show : name == "Size" ? Size : None;
        case 'H': return name == "Hgap" ? Hgap : None;
        case 'V': return name == "Vshift" ? Vshift : None;
        case 'T': return name == "Type" ? Type : name == "Tach" ? Tach : None;
        case 'E': return name == "Edge" ? Edge : None;
        case 'B': return name == "Border" ? Border : name == "Blink" ? Blink : None;
        case 'O': return name == "Open" ? Open : None;
        case 'R': return name == "Round" ? Round : None;
        case 'P': return name == "Password" ? Password : None;
        case 'F': return name == "Font" ? Font : None;
        case 'U': return name == "Unit" ? Unit : None;
        case 'I': return name == "Icon" ? Icon : name == "ImageBin" ? ImageBin : None;
        case 'D': return name == "Direct" ? Direct : None;
        default: return None;
        }
    }

    // A view of nothing for each attribute the element lacks.
    std::string_view m_values[static_cast<size_t>(Field::None)] = {};
};

// ---- nodes ----------------------------------------------------------------------------

void CMapDocument::ReadCode(CBasicNode* node, std::string_view code, ReadPass& pass)
{
    // A node without a code keeps the one it has, so that every node can be referred
    // to; a code another node holds already is replaced (see ReadPass).
    if (code.empty())
        return;
    // A node made for the text holds its code already unless another node had it.
    if (node->Code.view() != code)
        SetNodeCode(node, CString(code));
    pass.Keep(code, node);
}

void CMapDocument::ReadNodeFields(const NodeFields& f, CTreeNode* node, bool root, bool paste, ReadPass& pass)
{
    using F = NodeFields::Field;
    // A head changes its code only if the text gives one; every other node is indexed.
    const std::string_view code = f.Text(F::Code);
    if (!root || !code.empty())
        pass.claims.push_back({node, code, root});

    const bool readAll = !root;
    // A root keeps what it holds for any of these that the element lacks.
    if (readAll || f.Has(F::Memo)) {
        const std::string_view memo = f.Text(F::Memo);
        node->Memo.reset();
        if (!memo.empty()) {
            node->Memo = std::make_unique<CMemoNode>(CString(memo));
            node->Memo->Show = static_cast<BYTE>(f.Bool(F::Show));
        }
    }
    node->Hgap = f.Int(F::Hgap, 0);
    node->Vshift = f.Int(F::Vshift, 0);
    node->Type = f.Int(F::Type, 0);
    node->Color = f.Colour(F::Color);
    node->Edge = f.Colour(F::Edge);
    node->Border = f.Colour(F::Border);
    node->Open = f.Bool(F::Open);
    node->Conn = f.Bool(F::Conn);
    if (readAll || f.Has(F::Round))
        node->Round = f.Bool(F::Round);
    if (readAll || f.Has(F::Blink))
        node->Blink = f.Bool(F::Blink);
    if (readAll || f.Has(F::Password))
        node->Password = f.Int(F::Password, 0);
    if (readAll || f.Has(F::Size))
        node->Size = f.Int(F::Size, 100);
    if (readAll || f.Has(F::Font)) {
        if (f.Has(F::Font))
            node->Font = f.Text(F::Font);
        else
            node->Font = DefaultFontFace();
    }

    // Symbol, with the custom palette's picture carried in full texts.
    const int unit = f.Int(F::Unit, 0);
    if (unit & 2) {
        node->Symbol.Shown = 1;
        node->Symbol.Id = f.Int(F::Icon, 0);
        if (pass.mode == ReadPass::Mode::Full && !paste && node->Symbol.Id > kCustomSymbolsAbove && f.Has(F::ImageBin))
            pass.symbolPictures.emplace_back(node->Symbol.Id, f.Text(F::ImageBin));
    }
    // A packed attachment is unpacked once the nodes are read.
    if (unit & 16)
        pass.packedAttachments.push_back({node, unit, f.Text(F::Tach)});
    else
        ReadAttachment(node, unit, f.Text(F::Tach));
}

void CMapDocument::ReadAttachment(CTreeNode* node, int unit, std::string_view text)
{
    // The last of the kinds set wins; kind 16 is packed in a zip archive.
    for (int bit : {4, 8, 16, 32, 64}) {
        if (!(unit & bit))
            continue;
        node->Attachment.Shown = 1;
        node->Attachment.Id = bit;
        if (bit != 16) {
            node->Attachment.Text = text;
            continue;
        }
        std::string archive;
        HexTextToBytes(text, archive);
        if (auto unpacked = UnpackAttachment(archive)) {
            node->Attachment.Text = CString(std::move(*unpacked));
            m_packed[node] = PackedAttachment{node->Attachment.Text, std::string(text)};
        }
    }
}

CTreeNode* CMapDocument::ReadTreeNode(const XmlElement* e, CTreeNode* parent, CTreeNode* after, bool paste,
                                      ReadPass& pass)
{
    using F = NodeFields::Field;
    const NodeFields fields(e);
    CTreeNode* node = nullptr;
    CString name(fields.Text(F::Name));
    // The format keeps a title's colour only as the node's text colour (Color): the title is
    // styled in it, so a map read back, an undo and a paste show the titles as they were.
    const COLORREF textColor = fields.Colour(F::Color);
    if (!parent) {
        node = fields.Bool(F::Direct) == 1 ? RightRoot : LeftRoot;
        node->Title.Text = std::move(name);
        node->Title.Style = BuildLineStyleCodes(node->Title.Text, textColor);
    } else {
        node = pass.batch ? MakeBatchNode(parent, after, std::move(name), textColor, fields.Text(F::Code), pass)
                          : InsertReadNode(parent, after ? after : parent->GetLastChild(), std::move(name),
                                           textColor, fields.Text(F::Code), false);
    }
    if (!node)
        return nullptr;  // deeper than a map may go: the branch is left out
    // Children always stand on their parent's side, so every node stays in the
    // registry of its tree whatever the text says.
    ReadNodeFields(fields, node, parent == nullptr, paste, pass);
    ReadChildren(e, node, paste, pass);
    return node;
}

// Large maps are read on several threads from this many elements below a node on.
constexpr size_t kThreadedReadFrom = 8192;
// Each thread takes about a quarter of its share at a time, so that threads that finish early
// take over from the others.
constexpr size_t kPiecesPerThread = 4;
constexpr unsigned kMostReadingThreads = 8;

void CMapDocument::ReadChildren(const XmlElement* e, CTreeNode* node, bool paste, ReadPass& pass)
{
    std::vector<const XmlElement*> children;
    size_t elements = 0;
    const bool threaded = !pass.batch && pass.mode != ReadPass::Mode::Paste && !paste &&
                          e->SubtreeSize() > kThreadedReadFrom && std::thread::hardware_concurrency() > 1;
    if (threaded) {
        for (const XmlElement* child = e->FirstChildElement("Node"); child; child = child->NextSiblingElement("Node")) {
            children.push_back(child);
            elements += child->SubtreeSize();
        }
    }
    if (children.size() > 1 && elements > kThreadedReadFrom) {
        ReadChildrenOnThreads(children, elements, node, pass);
        return;
    }
    // Each child goes after the one read before it, so that appending stays cheap for
    // parents with thousands of children.
    CTreeNode* last = nullptr;
    for (const XmlElement* child = e->FirstChildElement("Node"); child; child = child->NextSiblingElement("Node")) {
        if (CTreeNode* made = ReadTreeNode(child, node, last, paste, pass))
            last = made;
    }
    if (pass.batch && node == pass.top)
        pass.lastTop = last;
}

// A node as InsertReadNode makes it, on a thread of its own: from the thread's batch of the
// store, listed for the registry later, and linked below the node the thread reads into only
// afterwards (other threads add to that node's list too).
CTreeNode* CMapDocument::MakeBatchNode(CTreeNode* parent, CTreeNode* after, CString title, COLORREF textColor,
                                       std::string_view code, ReadPass& pass)
{
    if (CTreeNode::GetDepth(parent, nullptr) + 1 > kMaxTreeDepth)
        return nullptr;
    CTreeNode* node = code.empty() ? pass.batch->Make<CTreeNode>() : pass.batch->Make<CTreeNode>(code);
    CTreeNode* ref = after ? after : parent;
    SetUpTreeNode(node, ref, std::move(title), textColor, true);
    // A branch opened under a head takes the next branch colour, counted here and drawn when the
    // threads are done; the border is the one read for the node in any case.
    if (IsRootNode(parent))
        ++pass.branchesOpened;
    else
        node->Border = ref->Border;
    node->Parent = parent;
    if (after) {
        node->NextSibling = after->NextSibling;
        after->NextSibling = node;
    } else if (parent == pass.top) {
        pass.firstTop = node;
    } else {
        node->NextSibling = parent->FirstChild;
        parent->FirstChild = node;
    }
    return node;
}

void CMapDocument::ReadChildrenOnThreads(const std::vector<const XmlElement*>& children, size_t elements,
                                         CTreeNode* node, ReadPass& pass)
{
    const unsigned threads = std::min(kMostReadingThreads, std::thread::hardware_concurrency());
    const size_t pieceElements = std::max<size_t>(elements / (threads * kPiecesPerThread), 1);
    // Runs of children of about the same number of elements, each read by one thread into a
    // pass and a batch of store slots of its own.
    struct Piece {
        size_t from = 0, to = 0;
        ReadPass pass;
        NodeStore::Batch batch;
        std::exception_ptr failure;
    };
    std::deque<Piece> pieces;
    for (size_t i = 0; i < children.size();) {
        Piece& piece = pieces.emplace_back();
        piece.from = i;
        size_t taken = 0;
        for (; i < children.size() && (taken < pieceElements || i == piece.from); ++i)
            taken += children[i]->SubtreeSize();
        piece.to = i;
        piece.batch = m_nodes.TakeBatch(taken);
        piece.pass.mode = pass.mode;
        piece.pass.batch = &piece.batch;
        piece.pass.top = node;
        piece.pass.claims.reserve(taken);
    }
    ShareOut(pieces.size(), threads, [&](size_t at) {
        Piece& piece = pieces[at];
        try {
            CTreeNode* last = nullptr;
            for (size_t i = piece.from; i < piece.to; ++i) {
                if (CTreeNode* made = ReadTreeNode(children[i], node, last, false, piece.pass))
                    last = made;
            }
            piece.pass.lastTop = last;
        } catch (...) {
            piece.failure = std::current_exception();
        }
    });

    // In the order of the text: the runs of children follow the node's children so far, their
    // nodes join the registry, and what each thread left for the end joins the pass.
    pass.earlierClaims.push_back(std::move(pass.claims));
    pass.claims.clear();
    CTreeNode* last = node->GetLastChild();
    NodeRegistry& registry = node->Direct == 1 ? RightNodes : LeftNodes;
    std::exception_ptr failure;
    for (Piece& piece : pieces) {
        m_nodes.Adopt(piece.batch);
        if (piece.pass.firstTop) {
            (last ? last->NextSibling : node->FirstChild) = piece.pass.firstTop;
            last = piece.pass.lastTop;
        }
        piece.batch.ForEachMade([&](CBasicNode* made) { registry.Add(made); });
        for (int i = 0; i < piece.pass.branchesOpened; ++i)
            NextBranchColor();
        pass.earlierClaims.push_back(std::move(piece.pass.claims));
        pass.symbolPictures.insert(pass.symbolPictures.end(), piece.pass.symbolPictures.begin(),
                                   piece.pass.symbolPictures.end());
        pass.packedAttachments.insert(pass.packedAttachments.end(), piece.pass.packedAttachments.begin(),
                                      piece.pass.packedAttachments.end());
        if (piece.failure && !failure)
            failure = piece.failure;
    }
    PlacesChanged();
    if (failure)
        std::rethrow_exception(failure);
}

// How many nodes ahead of the one being indexed the sweep fetches the slot for.
constexpr size_t kCodePrefetchAhead = 16;

template <class NodeAt, class Index> void CMapDocument::SweepCodes(size_t count, NodeAt nodeAt, Index index)
{
    auto hashOf = [&](size_t i) { return NodeCodeIndex::Hash(nodeAt(i)->Code.view()); };
    for (size_t i = 0; i < std::min(kCodePrefetchAhead, count); ++i)
        m_codes.Prefetch(hashOf(i));
    for (size_t i = 0; i < count; ++i) {
        if (i + kCodePrefetchAhead < count)
            m_codes.Prefetch(hashOf(i + kCodePrefetchAhead));
        index(i, hashOf(i));
    }
}

void CMapDocument::IndexReadNode(CBasicNode* node, std::uint64_t hash)
{
    while (m_codes.Insert(node, hash) != node) {
        node->Code = CBasicNode::MakeCode();
        hash = NodeCodeIndex::Hash(node->Code.view());
    }
}

void CMapDocument::IndexReadNodes(std::span<CBasicNode* const> nodes)
{
    SweepCodes(
        nodes.size(), [&](size_t i) { return nodes[i]; },
        [&](size_t i, std::uint64_t hash) { IndexReadNode(nodes[i], hash); });
}

void CMapDocument::IndexClaims(const std::vector<ReadClaim>& claims, ReadPass& pass)
{
    SweepCodes(
        claims.size(), [&](size_t i) { return claims[i].node; },
        [&](size_t i, std::uint64_t hash) {
            const ReadClaim& claim = claims[i];
            if (claim.head) {
                ReadCode(claim.node, claim.code, pass);
                return;
            }
            // A node made for the text holds the text's code (or a fresh one when the text
            // gives none) and keeps it unless a node indexed before has it.
            IndexReadNode(claim.node, hash);
            if (!claim.code.empty())
                pass.Keep(claim.code, claim.node);
        });
}

void CMapDocument::SettleReadNodes(ReadPass& pass)
{
    for (const std::vector<ReadClaim>& claims : pass.earlierClaims)
        IndexClaims(claims, pass);
    pass.earlierClaims.clear();
    IndexClaims(pass.claims, pass);
    pass.claims.clear();
    for (const auto& [id, picture] : pass.symbolPictures) {
        std::string bytes;
        HexTextToBytes(picture, bytes);
        if (m_host->SetCustomSymbolIcon(id, bytes))
            KeepBroughtSymbol(id, std::move(bytes));
    }
    pass.symbolPictures.clear();
    for (const ReadPass::Attachment& attachment : pass.packedAttachments)
        ReadAttachment(attachment.node, attachment.unit, attachment.text);
    pass.packedAttachments.clear();
}

void CMapDocument::KeepBroughtSymbol(int id, std::string bytes)
{
    auto [kept, added] = m_broughtSymbols.try_emplace(id);
    if (!added && kept->second == bytes)
        return;
    kept->second = std::move(bytes);
    m_printedSymbols = nullptr;
}

CTreeNode* CMapDocument::ReadNodeElement(const XmlElement* element, CTreeNode* parent)
{
    ReadPass pass;
    CTreeNode* node = element ? ReadTreeNode(element, parent, nullptr, false, pass) : nullptr;
    SettleReadNodes(pass);
    return node;
}

CTreeNode* CMapDocument::ReadSnapshotNodeElement(const XmlElement* element, CTreeNode* parent)
{
    ReadPass pass;
    pass.mode = ReadPass::Mode::Snapshot;
    CTreeNode* node = element ? ReadTreeNode(element, parent, nullptr, false, pass) : nullptr;
    SettleReadNodes(pass);
    return node;
}

CTreeNode* CMapDocument::ReadPastedNodeElement(const XmlElement* element, CTreeNode* parent)
{
    // Without a parent a paste would overwrite the central topic.
    if (!element || !parent)
        return nullptr;
    ReadPass pass;
    pass.mode = ReadPass::Mode::Paste;
    CTreeNode* node = ReadTreeNode(element, parent, nullptr, true, pass);
    SettleReadNodes(pass);
    return node;
}

// ---- sets -----------------------------------------------------------------------------

CBasicNode* CMapDocument::Resolve(std::string_view code, ReadPass& pass) const
{
    if (code.empty())
        return nullptr;
    if (CBasicNode* read = pass.Find(code))
        return read;
    return FindNodeByCode(CString(code));
}

void CMapDocument::ReadFloatSet(const XmlElement* set, bool withCode, ReadPass& pass)
{
    for (const XmlElement* e = set->FirstChildElement("Float"); e; e = e->NextSiblingElement("Float")) {
        // As for tree nodes, the format keeps a free point's title colour only as its text
        // colour: the title is styled in it, so an undo or a reopened map shows it as it was.
        const COLORREF textColor = Color(e, "Color");
        CFloatNode* node = AddFloatNode(Int(e, "XRef", 0), Int(e, "YRef", 0), CString(Text(e, "Text")), textColor);
        if (withCode)
            ReadCode(node, Text(e, "Code"), pass);
        node->Font = Has(e, "Font") ? CString(Text(e, "Font")) : DefaultFontFace();
        node->Size = Int(e, "Size", 100);
        node->Border = Color(e, "BorderColor");
        node->BorderType = Int(e, "BorderType", 1);
    }
}

void CMapDocument::ReadImageSet(const XmlElement* set, bool full, const XmlElement* pictures)
{
    const XmlElement* picture = pictures ? pictures->FirstChildElement("Picture") : nullptr;
    for (const XmlElement* e = set->FirstChildElement("Image"); e; e = e->NextSiblingElement("Image")) {
        const int x = Int(e, "XRef", 0);
        const int y = Int(e, "YRef", 0);
        CImageNode* node = nullptr;
        if (full) {
            // A picture of an autosave file names its pool slot; its bytes are in the picture
            // element of the same place, which names the same slot.
            const bool keptApart = !Has(e, "XBin") && picture && Has(e, "PBin") && Int(picture, "PBin", -1) == Int(e, "PBin", 0);
            const XmlElement* bytes = keptApart ? picture : e;
            node = AddImageNodeFromData(x, y, Bytes(bytes, "XBin"), CString(Text(bytes, "Type")));
        } else {
            node = AddImageNode(x, y, Int(e, "PBin", 0));
            // The type name keeps the picture writable after an undo.
            if (node->ImageType.IsEmpty())
                node->ImageType = Text(e, "Type");
        }
        node->Border = Color(e, "BorderColor");
        node->BorderType = Int(e, "BorderType", 1);
        if (picture)
            picture = picture->NextSiblingElement("Picture");
    }
}

void CMapDocument::ReadLinkSet(const XmlElement* set, ReadPass& pass)
{
    for (const XmlElement* e = set->FirstChildElement("Link"); e; e = e->NextSiblingElement("Link")) {
        CLinkLine& line = RelationLines[static_cast<size_t>(TakeLineSlot())];
        line.Start = Resolve(Text(e, "Start"), pass);
        line.End = Resolve(Text(e, "End"), pass);
        line.SGap = Int(e, "SGap", 0);
        line.SSht = Int(e, "SSht", 0);
        line.EGap = Int(e, "EGap", 0);
        line.ESht = Int(e, "ESht", 0);
        line.Color = Color(e, "Color");
        line.Type = Int(e, "Type", 0);
        line.Text = Text(e, "Text");
        // The words are drawn in the line's text colour (Color), the one the file keeps for
        // them: not in whatever line colour the slot held before, which would make their
        // colour hang on the slot an undo happens to reuse.
        line.Style = BuildLineStyleCodes(line.Text, line.Color);
        line.Font = Has(e, "Font") ? CString(Text(e, "Font")) : DefaultFontFace();
        line.Size = Int(e, "Size", 100);
        line.LineColor = Color(e, "LineColor");
        line.LineType = Int(e, "LineType", 1);
    }
}

void CMapDocument::ReadCurvSet(const XmlElement* set, ReadPass& pass)
{
    for (const XmlElement* e = set->FirstChildElement("Curv"); e; e = e->NextSiblingElement("Curv")) {
        CNodeArm& arm = NodeArms[static_cast<size_t>(TakeArmSlot())];
        arm.Target = Resolve(Text(e, "CvTo"), pass);
        arm.Text = Text(e, "Text");
        arm.Style = BuildLineStyleCodes(arm.Text, 0);
    }
}

// ---- documents ------------------------------------------------------------------------

// A head whose element in the text carries a code of its own gives that code up while the
// text's nodes are read: it is about to be replaced, and a node of the text holding the same
// code keeps it instead of being given a new one (the head's code was only made with the
// document, so it may be any code a file holds). The heads are indexed again by
// IndexReadHeads once the nodes are read.
void CMapDocument::ReleaseReplacedHeadCodes(const XmlElement* set)
{
    using F = NodeFields::Field;
    for (const XmlElement* e = set->FirstChildElement("Node"); e; e = e->NextSiblingElement("Node")) {
        const NodeFields fields(e);
        CTreeNode* head = fields.Bool(F::Direct) == 1 ? RightRoot : LeftRoot;
        const std::string_view code = fields.Text(F::Code);
        if (!code.empty() && head->Code.view() != code)
            UnindexCode(head);
    }
}

// A head the text gave no code of its own, or one a node of the text took first, gets its
// old code back if it is free, else a new one.
void CMapDocument::IndexReadHeads()
{
    IndexCode(RightRoot);
    IndexCode(LeftRoot);
}

void CMapDocument::ReadMapElement(const XmlElement* map)
{
    StoredAsInText = LibraryItem();
    LibraryInText = LibraryName();
    if (const XmlElement* library = map->FirstChildElement("Library")) {
        LibraryInText.id = CString(Text(library, "Id"));
        LibraryInText.path = CString(Text(library, "Path"));
    }
    if (const XmlElement* item = map->FirstChildElement("Item")) {
        StoredAsInText.Id = std::max(0, Int(item, "Sid", 0));
        StoredAsInText.Name = Text(item, "Name");
        StoredAsInText.Date = Text(item, "Date");
    }
    ReadPass pass;
    ReadSymbolSet(map->FirstChildElement("SymbolSet"), pass);
    // A missing set ends the reading; an empty one goes on to the next.
    const XmlElement* set = map->FirstChildElement("NodeSet");
    if (!set)
        return;
    pass.keepCodes = HasLinesOrArms(map, true);
    ReleaseReplacedHeadCodes(set);
    for (const XmlElement* e = set->FirstChildElement("Node"); e; e = e->NextSiblingElement("Node"))
        ReadTreeNode(e, nullptr, nullptr, false, pass);
    SettleReadNodes(pass);
    IndexReadHeads();
    if (!(set = map->FirstChildElement("FloatSet")))
        return;
    ReadFloatSet(set, true, pass);
    if (!(set = map->FirstChildElement("ImageSet")))
        return;
    ReadImageSet(set, true, map->FirstChildElement("PictureSet"));
    if (!(set = map->FirstChildElement("LinkSet")))
        return;
    ReadLinkSet(set, pass);
    if (!(set = map->FirstChildElement("CurvSet")))
        return;
    ReadCurvSet(set, pass);
    int which = 1;
    for (const char* name : {"Digest1", "Digest2"}) {
        const XmlElement* digestSet = map->FirstChildElement(name);
        const XmlElement* digest = digestSet ? digestSet->FirstChildElement("Digest") : nullptr;
        if (digest) {
            (which == 1 ? Digest1 : Digest2) = Text(digest, "Text");
            m_host->ShowDigestText(which, which == 1 ? Digest1 : Digest2);
        }
        ++which;
    }
    if (!(set = map->FirstChildElement("SoundSet")))
        return;
    for (const XmlElement* e = set->FirstChildElement("Sound"); e; e = e->NextSiblingElement("Sound")) {
        const int id = Int(e, "SID", 0);
        if (id < 0 || id >= kMaxSoundSlots)
            continue;
        if (static_cast<size_t>(id) >= Sounds.size())
            Sounds.resize(static_cast<size_t>(id) + 1);
        Sounds[static_cast<size_t>(id)].InUse = 1;
        Sounds[static_cast<size_t>(id)].Data = Text(e, "SBIN");
    }
}

// The custom symbol pictures an autosave file holds beside its light text; they are handed to the
// host with those of the nodes, once the nodes are read.
void CMapDocument::ReadSymbolSet(const XmlElement* set, ReadPass& pass)
{
    if (!set)
        return;
    for (const XmlElement* e = set->FirstChildElement("Symbol"); e; e = e->NextSiblingElement("Symbol")) {
        const int id = Int(e, "Icon", 0);
        if (id > kCustomSymbolsAbove && Has(e, "ImageBin"))
            pass.symbolPictures.emplace_back(id, Text(e, "ImageBin"));
    }
}

void CMapDocument::ReadSnapshotElement(const XmlElement* map)
{
    ReadPass pass;
    pass.mode = ReadPass::Mode::Snapshot;
    // The sets are written NodeSet, LinkSet, FloatSet, ImageSet and a missing one ends
    // the reading. Free nodes (with their codes) and pictures are read before the lines,
    // so that lines ending at a free node find it.
    const XmlElement* nodes = map->FirstChildElement("NodeSet");
    const XmlElement* links = nodes ? map->FirstChildElement("LinkSet") : nullptr;
    const XmlElement* floats = links ? map->FirstChildElement("FloatSet") : nullptr;
    const XmlElement* images = floats ? map->FirstChildElement("ImageSet") : nullptr;
    if (!nodes)
        return;
    pass.keepCodes = links && links->FirstChildElement("Link");
    ReleaseReplacedHeadCodes(nodes);
    for (const XmlElement* e = nodes->FirstChildElement("Node"); e; e = e->NextSiblingElement("Node"))
        ReadTreeNode(e, nullptr, nullptr, false, pass);
    SettleReadNodes(pass);
    IndexReadHeads();
    if (floats)
        ReadFloatSet(floats, true, pass);
    if (images)
        ReadImageSet(images, false);
    if (links)
        ReadLinkSet(links, pass);
}

void CMapDocument::PasteNodeSet(const XmlElement* map)
{
    const XmlElement* set = map->FirstChildElement("NodeSet");
    if (!set || !SelectedNode)
        return;
    for (const XmlElement* e = set->FirstChildElement("Node"); e; e = e->NextSiblingElement("Node"))
        ReadPastedNodeElement(e, SelectedNode);
}

// Parses a whole map text, takes its header fields and hands the map element to
// `readMap` for the body.
// Memory the reader may keep between texts; a larger text's memory is given back.
constexpr size_t kReaderKeeps = size_t{16} << 20;

bool CMapDocument::LoadXmlText(const CString& text, void (CMapDocument::*readMap)(const XmlElement*), bool clearFirst)
{
    struct Release {
        MapXmlReader& reader;
        bool large;
        ~Release()
        {
            if (large)
                reader.Release();
        }
    } release{m_reader, text.view().size() > kReaderKeeps};
    // Nearly every element of a map text is a node: the store and the index are sized once, as
    // soon as the text's elements are counted, so that their memory is being made ready while
    // the text is read. A text that cannot be read leaves only that room behind. A map read again
    // in place of the one held finds the room of the nodes it replaces.
    auto counted = [this, clearFirst](std::size_t elements) {
        ReserveNodes(clearFirst ? elements - std::min(elements, NodeCount()) : elements);
    };
    const XmlElement* map = ParseMap(m_reader, text, counted);
    if (!map)
        return false;
    NoteWholeMap();
    if (clearFirst)
        ClearMap(true);
    MTime = Text(map, "MTime");
    MAddr = Text(map, "MAddr");
    MMemo = Text(map, "MMemo");
    (this->*readMap)(map);
    MapChanged();
    m_host->Invalidate();
    return true;
}

bool CMapDocument::LoadMapXmlText(const CString& text)
{
    return LoadXmlText(text, &CMapDocument::ReadMapElement);
}

bool CMapDocument::LoadMapXmlFile(const CString& path)
{
    const std::string native = files::NativePath(path.view());
    std::error_code error;
    const auto size = std::filesystem::file_size(native, error);
    auto bytes = !error && size <= kMaxXmlBytes ? files::ReadAll(native) : std::nullopt;
    if (bytes) {
        // Map files end their lines with CR LF; the parser wants "\n". Every CR that comes
        // just before an LF is taken out in place, the runs between them moved down whole.
        std::string& text = *bytes;
        size_t kept = 0;
        for (size_t from = 0;;) {
            const size_t crlf = text.find("\r\n", from);
            const size_t end = crlf == std::string::npos ? text.size() : crlf;
            if (kept != from)
                std::memmove(text.data() + kept, text.data() + from, end - from);
            kept += end - from;
            if (crlf == std::string::npos)
                break;
            from = crlf + 1;  // the LF starts the next run
        }
        text.resize(kept);
        if (LoadMapXmlText(CString(std::move(text))))
            return true;
    }
    m_host->ReportError("Error for: " + path);
    return false;
}

bool CMapDocument::LoadSnapshotXmlText(const CString& text)
{
    return LoadXmlText(text, &CMapDocument::ReadSnapshotElement);
}

bool CMapDocument::PasteMapXml(const CString& text)
{
    if (!SelectedNode)
        return false;
    NoteWholeMap();
    MapXmlReader reader;
    const XmlElement* map = ParseMap(reader, text);
    if (!map)
        return false;
    PasteNodeSet(map);
    MapChanged();
    m_host->Invalidate();
    return true;
}
