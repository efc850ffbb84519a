// Set-up of a map, the node store with its code index, the pools and lookups.
#include "mapdoc/CMapDocument.h"

#include "mapdoc/AttachmentPacking.h"
#include "mapdoc/MapSettings.h"
#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <unordered_set>

const COLORREF CMapDocument::BranchColors[16] = {
    0x8080FF, 0x80FF00, 0xFF8000, 0x4080FF, 0x808000, 0x400080, 0x008000, 0xFF0000,
    0x800080, 0x004080, 0xFF8080, 0xFF0080, 0x404080, 0x408000, 0x800040, 0x808040,
};

namespace {

constexpr COLORREF kRootColor = 139;  // 0x00008B

} // namespace

CMapDocument::CMapDocument(CMapHost* host)
{
    SetHost(host);
    InitMap();
    MakeTempFileName();
}

CMapDocument::~CMapDocument()
{
    // The printer reads the map and writes into the document's buffers: it ends first.
    if (!m_stepsApart.empty()) {
        try {
            SettleCommit();
        } catch (...) {
        }
    }
}

// ---- nodes and codes ------------------------------------------------------------------

void CMapDocument::IndexCode(CBasicNode* node, std::string_view wanted)
{
    if (node->Kind == kImageNode)
        return;
    // The node is not indexed yet: it may take the wanted code when no other node holds it.
    if (!wanted.empty() && node->Code.view() != wanted && !m_codes.Find(wanted))
        node->Code = CString(wanted);
    if (node->Code.IsEmpty())
        return;
    // A code loaded from a file or pasted may already be taken; the node then gets a new one.
    // The codes of a map made in a burst elsewhere (an import, a generated map) run on from the
    // clock of the day it was made: a fresh process's codes may fall among hundreds of thousands
    // of them, so each try strides twice as far as the one before rather than one code at a time.
    std::int64_t stride = 1;
    while (m_codes.Insert(node) != node) {
        node->Code = CBasicNode::MakeCode();
        CBasicNode::SkipCodes(stride);
        stride = std::min<std::int64_t>(2 * stride, std::int64_t{1} << 24);
    }
}

void CMapDocument::ReserveNodes(size_t count)
{
    // Every block is mapped before the pages of any are taken ahead: mapping memory waits for all
    // the threads that are taking pages of the process from the system.
    m_nodes.Reserve(count);
    m_codes.Reserve(m_codes.size() + count);
    m_host->NodesComing(NodeCount() + count);
    m_nodes.PopulateReserved();
    m_codes.PopulateAhead();
}

void CMapDocument::UnindexCode(CBasicNode* node)
{
    m_codes.Erase(node);
}

bool CMapDocument::SetNodeCode(CBasicNode* node, const CString& code)
{
    if (!node || node->Code == code)
        return node != nullptr;
    if (node->Kind != kImageNode && !code.IsEmpty()) {
        const CBasicNode* holder = m_codes.Find(code.view());
        if (holder && holder != node)
            return false;
    }
    UnindexCode(node);
    node->Code = code;
    IndexCode(node);
    return true;
}

CBasicNode* CMapDocument::FindNodeByCode(const CString& code) const
{
    if (code.IsEmpty())
        return nullptr;
    CBasicNode* found = m_codes.Find(code.view());
    return found && found->Kind != kImageNode ? found : nullptr;
}

void CMapDocument::ForgetNode(CBasicNode* node)
{
    if (SelectedNode == node)
        SelectedNode = nullptr;
    if (SelectedFloat == node)
        SelectedFloat = nullptr;
    if (SelectedImage == node)
        SelectedImage = nullptr;
    LeftNodes.Remove(node);
    RightNodes.Remove(node);
    FloatNodes.Remove(node);
    ImageNodes.Remove(node);
}

// The list of named nodes is kept short: past this many, the next layout checks every node.
constexpr size_t kMaxChangedNodes = 4096;

void CMapDocument::NodeChanged(const CBasicNode* node)
{
    if (!node) {
        PlacesChanged();  // nothing named: anything may have moved
        return;
    }
    ++m_layoutStamp;
    // Typing changes one node many times over: it stays one entry, with its latest stamp.
    if (!m_changedNodes.empty() && m_changedNodes.back().Node == node) {
        m_changedNodes.back().Stamp = m_layoutStamp;
        return;
    }
    if (m_changedNodes.size() >= kMaxChangedNodes) {
        MapChanged();
        return;
    }
    m_changedNodes.push_back(ChangedNode{m_layoutStamp, node});
}

void CMapDocument::MapChanged()
{
    m_wholeMapStamp = m_placesStamp = ++m_layoutStamp;
    m_changedNodes.clear();
}

void CMapDocument::DestroyNode(CBasicNode* node)
{
    PlacesChanged();
    m_host->OnNodeDestroyed(node);
    ForgetNode(node);
    UnindexCode(node);
    m_packed.erase(node);
    m_nodes.Destroy(node);
}

// ---- pools ----------------------------------------------------------------------------

int CMapDocument::TakeLineSlot()
{
    // Every slot below the hint is known to be taken, so a run of takes (a map with
    // thousands of lines being read) costs linear time, not quadratic.
    for (size_t i = std::min(m_lineSearchFrom, RelationLines.size()); i < RelationLines.size(); ++i) {
        if (!RelationLines[i].InUse) {
            RelationLines[i].InUse = 1;
            m_lineSearchFrom = i + 1;
            return static_cast<int>(i);
        }
    }
    RelationLines.emplace_back().InUse = 1;
    m_lineSearchFrom = RelationLines.size();
    return static_cast<int>(RelationLines.size() - 1);
}

int CMapDocument::TakeArmSlot()
{
    for (size_t i = std::min(m_armSearchFrom, NodeArms.size()); i < NodeArms.size(); ++i) {
        if (!NodeArms[i].InUse) {
            NodeArms[i].InUse = 1;
            m_pendingArmCodes.erase(static_cast<int>(i));
            m_armSearchFrom = i + 1;
            return static_cast<int>(i);
        }
    }
    NodeArms.emplace_back().InUse = 1;
    m_armSearchFrom = NodeArms.size();
    return static_cast<int>(NodeArms.size() - 1);
}

void CMapDocument::LineSlotFreed(size_t index) { m_lineSearchFrom = std::min(m_lineSearchFrom, index); }

void CMapDocument::ArmSlotFreed(size_t index) { m_armSearchFrom = std::min(m_armSearchFrom, index); }

int CMapDocument::TakeImageSlot()
{
    for (size_t i = 0; i < ImageElements.size(); ++i) {
        if (!ImageElements[i].InUse) {
            ImageElements[i].InUse = 1;
            return static_cast<int>(i);
        }
    }
    ImageElements.emplace_back().InUse = 1;
    return static_cast<int>(ImageElements.size() - 1);
}

void CMapDocument::FreeLine(CLinkLine& line)
{
    // Callers free lines while walking the whole pool anyway: searching again from the
    // start costs nothing more.
    LineSlotFreed(0);
    line.InUse = 0;
    line.Start = nullptr;
    line.End = nullptr;
}

void CMapDocument::FreeLinesTouching(const CBasicNode* node)
{
    for (size_t i = 0; i < RelationLines.size(); ++i) {
        CLinkLine& line = RelationLines[i];
        if (line.Start != node && line.End != node)
            continue;
        FreeLine(line);
        if (SelectedLine == static_cast<int>(i))
            SelectedLine = -1;
    }
}

void CMapDocument::FreeArmsTargeting(const CBasicNode* node)
{
    for (size_t i = 0; i < NodeArms.size(); ++i) {
        CNodeArm& arm = NodeArms[i];
        if (arm.Target != node)
            continue;
        arm.InUse = 0;
        arm.Target = nullptr;
        ArmSlotFreed(i);
        if (SelectedArm == static_cast<int>(i))
            SelectedArm = -1;
    }
}

void CMapDocument::ResetPictures()
{
    ImageElements.clear();
    ImageElements.resize(kInitialPoolSize);
    ImageElements[0].InUse = 1;
    ImageElements[0].Image = m_host->PlaceholderPicture();
}

// ---- set-up ---------------------------------------------------------------------------

void CMapDocument::ClearSelectionWords()
{
    SelectedNode = nullptr;
    SelectedLine = -1;
    SelectedFloat = nullptr;
    SelectedImage = nullptr;
    SelectedArm = -1;
}

void CMapDocument::InitMap()
{
    // Steps still being printed read the map and fill the history this empties: they end first
    // (what kept one from being made no longer matters).
    if (!m_stepsApart.empty()) {
        try {
            SettleCommit();
        } catch (...) {
        }
    }
    // A second set-up starts from nothing.
    m_nodes.DestroyAllBut({});
    m_codes.Clear();
    m_packed.clear();
    m_pendingArmCodes.clear();
    FreeRegistryRecords();

    BranchColorCounter = 0;
    UndoList.clear();
    RedoList.clear();
    LetGoOpenedText();
    ClearSelectionWords();

    RelationLines.clear();
    RelationLines.resize(kInitialPoolSize);
    NodeArms.clear();
    NodeArms.resize(kInitialPoolSize);
    m_lineSearchFrom = 0;
    m_armSearchFrom = 0;
    Sounds.clear();
    Sounds.resize(kInitialPoolSize);
    ResetPictures();

    State = 1;
    Digest1.Empty();
    Digest2.Empty();
    MapChanged();
    m_host->OnMapReset();

    LeftRoot = CreateNode<CTreeNode>({});
    RightRoot = CreateNode<CTreeNode>({});
    for (CTreeNode* root : {LeftRoot, RightRoot}) {
        root->Color = kRootColor;
        root->Type = DefaultMapStyle();
    }
    ResetRoot(LeftRoot, 0);
    ResetRoot(RightRoot, 1);
    LeftNodes.Add(LeftRoot);
    RightNodes.Add(RightRoot);
    SelectedNode = RightRoot;
}

void CMapDocument::ResetRoot(CTreeNode* root, int direct)
{
    root->Title.Text = Gbk("中心主题");
    root->Title.Style = BuildLineStyleCodes(root->Title.Text, kRootColor);
    root->Title.Shown = 1;
    root->Symbol.Shown = 0;
    root->Attachment.Shown = 0;
    root->Parent = nullptr;
    root->NextSibling = nullptr;
    root->FirstChild = nullptr;
    root->Border = 0xC0C0C0;
    root->Direct = direct;
    // A new map's centre carries no memo of the map before.
    root->Memo.reset();
}

void CMapDocument::NewMap()
{
    ClearMap(false);
    Modified = 0;
}

void CMapDocument::ClearMap(bool reload)
{
    BranchColorCounter = 0;
    if (reload) {
        // Connection words outlive the nodes they point at by their codes.
        for (size_t i = 0; i < NodeArms.size(); ++i) {
            CNodeArm& arm = NodeArms[i];
            if (arm.InUse && arm.Target) {
                m_pendingArmCodes[static_cast<int>(i)] = arm.Target->Code;
                arm.Target = nullptr;
            }
        }
    } else {
        ResetPictures();
        for (CNodeArm& arm : NodeArms) {
            arm.InUse = 0;
            arm.Target = nullptr;
        }
        ArmSlotFreed(0);
        m_pendingArmCodes.clear();
    }
    for (CLinkLine& line : RelationLines)
        FreeLine(line);
    m_host->OnMapReset();

    DestroyAllButRoots();
    FreeRegistryRecords();

    if (!reload) {
        // A new map starts without the digests and sounds of the map before.
        Digest1.Empty();
        Digest2.Empty();
        Sounds.clear();
        Sounds.resize(kInitialPoolSize);
    }
    MMemo.Empty();
    MTime.Empty();
    MAddr.Empty();
    ClearSelectionWords();
    State = 1;

    ResetRoot(LeftRoot, 0);
    ResetRoot(RightRoot, 1);
    SelectedNode = RightRoot;
    LeftNodes.Add(LeftRoot);
    RightNodes.Add(RightRoot);
    MapChanged();
    m_host->Invalidate();
}

// Every node but the two heads of the central topic goes at once: the host hears of
// each (tree nodes first, in tree order, then free and picture nodes), then the store,
// the code index and the packed attachments are emptied whole rather than node by node.
// Lines and connection words have let go of them already.
void CMapDocument::DestroyAllButRoots()
{
    std::vector<CBasicNode*> doomed;
    doomed.reserve(m_nodes.size());
    for (CTreeNode* root : {RightRoot, LeftRoot}) {
        for (CTreeNode* n = root->FirstChild; n; n = CTreeNode::GetNextInSubtree(n, root))
            doomed.push_back(n);
        root->FirstChild = nullptr;
    }
    for (const NodeRegistry* registry : {&FloatNodes, &ImageNodes}) {
        for (const NodeRegistryEntry& entry : *registry)
            doomed.push_back(entry.Node);
    }
    for (CBasicNode* node : doomed)
        m_host->OnNodeDestroyed(node);

    std::vector<decltype(m_packed)::node_type> rootPacked;
    for (CTreeNode* root : {LeftRoot, RightRoot}) {
        if (m_packed.count(root))
            rootPacked.push_back(m_packed.extract(root));
    }
    // Anything else the store holds (a node taken out of its tree and not put back)
    // goes too; the host hears of it here.
    if (m_nodes.size() != doomed.size() + 2) {
        const std::unordered_set<const CBasicNode*> heard(doomed.begin(), doomed.end());
        m_nodes.ForEach([&](CBasicNode* node) {
            if (node != LeftRoot && node != RightRoot && !heard.count(node))
                m_host->OnNodeDestroyed(node);
        });
    }
    // The heads keep their codes; the index is emptied whole and takes them again.
    const bool leftIndexed = m_codes.Find(LeftRoot->Code.view()) == LeftRoot;
    const bool rightIndexed = m_codes.Find(RightRoot->Code.view()) == RightRoot;
    m_codes.Clear();
    m_nodes.DestroyAllBut({LeftRoot, RightRoot});
    m_packed.clear();
    for (auto& packed : rootPacked)
        m_packed.insert(std::move(packed));
    if (leftIndexed)
        m_codes.Insert(LeftRoot);
    if (rightIndexed)
        m_codes.Insert(RightRoot);
}

void CMapDocument::FreeRegistryRecords()
{
    LeftNodes.Clear();
    RightNodes.Clear();
    FloatNodes.Clear();
    ImageNodes.Clear();
}

// ---- lookup ---------------------------------------------------------------------------

bool CMapDocument::IsInSubtree(const CTreeNode* top, const CTreeNode* node)
{
    if (!top)
        return false;
    for (const CTreeNode* n = node; n; n = n->Parent) {
        if (n == top)
            return true;
    }
    return false;
}

int CMapDocument::GetNodeState(const CTreeNode* node) const
{
    if (!node)
        return 0;
    return (node == SelectedNode ? 1 : 0) + (node->Open ? 2 : 0);
}

CString CMapDocument::GetTitleText() const { return CTreeNode::GetText(State == 1 ? RightRoot : LeftRoot); }

CTreeNode* CMapDocument::GetDeepestOpenFirst(CTreeNode* node)
{
    while (node && node->Open && node->FirstChild)
        node = node->FirstChild;
    return node;
}

CTreeNode* CMapDocument::GetDeepestOpenLast(CTreeNode* node)
{
    while (node && node->Open && node->FirstChild)
        node = node->GetLastChild();
    return node;
}

const std::string& CMapDocument::PackedAttachmentHex(const CBasicNode* node) const
{
    static const std::string none;
    auto cached = m_packed.find(node);
    if (cached != m_packed.end() && cached->second.Text == node->Attachment.Text)
        return cached->second.Hex;
    auto archive = PackAttachment(node->Attachment.Text.view());
    if (!archive)
        return none;
    PackedAttachment& packed = m_packed[node];
    packed = PackedAttachment{node->Attachment.Text, BytesToHexText(*archive)};
    return packed.Hex;
}

size_t CMapDocument::PackedAttachmentBytes() const
{
    size_t bytes = 0;
    for (const auto& [node, packed] : m_packed)
        bytes += packed.Hex.size();
    return bytes;
}
