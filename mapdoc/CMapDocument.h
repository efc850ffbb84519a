#pragma once
// One map in memory: the two heads of the central topic with their trees, the free and
// picture nodes, the relation-line, connection-word, picture and sound pools, the map's
// own strings, the view's selection words, and the undo history with its autosave file.
//
// The map view owns one document and forwards its member names to it; nothing here
// needs a window. Calls up to the view, the main frame and the side bars go through
// CMapHost.
//
// The class is declared once and defined in several files by concern:
//   CMapDocument.cpp         set-up, registries, codes, pools, lookup
//   CMapDocumentTree.cpp     inserting, deleting, moving and swapping nodes
//   CMapDocumentWrite.cpp    the own XML writers (full, light, branch and node copies)
//   CMapDocumentRead.cpp     the own XML readers (whole map, snapshot, paste)
//   CMapDocumentHistory.cpp  commit, undo, redo, autosave and what saving takes
#include "mapdoc/AutosaveFile.h"
#include "mapdoc/CFloatNode.h"
#include "mapdoc/CImageElement.h"
#include "mapdoc/CImageNode.h"
#include "mapdoc/CLinkLine.h"
#include "mapdoc/CMapHost.h"
#include "mapdoc/MapSaveTexts.h"
#include "mapdoc/CNodeArm.h"
#include "mapdoc/CSoundElement.h"
#include "mapdoc/CTreeNode.h"
#include "mapdoc/MapXmlReader.h"
#include "mapdoc/NodeCodeIndex.h"
#include "mapdoc/NodeRegistry.h"
#include "mapdoc/NodeStore.h"
#include "mapdoc/ChunkedText.h"
#include "store/LibraryName.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

class XmlTextWriter;
// An element of a map text as the own reader holds it.
using XmlElement = MapXmlReader::Element;

// The pools start with this many slots and grow when full; slot indexes never change.
constexpr int kInitialPoolSize = 100;

// From about this many nodes on, a map's texts run to megabytes and its saves and undo steps take
// blocks of fresh memory: its commits are printed apart, its sides in pieces on several threads,
// its save's texts on two threads, and the library reads its node rows ahead of a save. A smaller
// map does each of these in a few milliseconds on the window thread.
constexpr size_t kLargeMapNodes = 20000;

class CMapDocument {
public:
    // The constructor already calls the host (placeholder picture, view reset); a view
    // that is its own host and is still being built passes null, then calls SetHost
    // and InitMap once it is ready.
    explicit CMapDocument(CMapHost* host = nullptr);
    ~CMapDocument();
    CMapDocument(const CMapDocument&) = delete;
    CMapDocument& operator=(const CMapDocument&) = delete;

    void SetHost(CMapHost* host) { m_host = host ? host : &m_noHost; }

    // The host of a document that no view shows (the one it has without SetHost): nothing to
    // draw, mark or ask, no palette to read symbol pictures from or give them to, and no one
    // to tell of a read error (the reading call's result says it). Hosts that need only a
    // few calls derive from it.
    class ViewlessHost : public CMapHost {
    public:
        void Invalidate() override {}
        void OnMapReset() override {}
        void OnNodeDestroyed(CBasicNode*) override {}
        void NodesComing(std::size_t) override {}
        void MarkTabModified() override {}
        void ShowDigestText(int, const CString&) override {}
        std::string GetSymbolIcon(int) override { return std::string(); }
        bool SetCustomSymbolIcon(int, const std::string&) override { return false; }
        MapPicture PlaceholderPicture() override { return MapPicture{"BMP", std::string()}; }
        CString PickImageFile(const CString&) override { return CString(); }
        void ReportError(const CString&) override {}
    };

    // ---- set-up ---------------------------------------------------------------------
    // First set-up of a new document (called by the constructor).
    void InitMap();
    // Empties the map down to a bare central topic.
    void NewMap();

    // ---- insertion ------------------------------------------------------------------
    // Each returns the new node, or null when the reference is null or cannot take a
    // node there (a root has no siblings).
    CTreeNode* InsertFirstChild(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault, bool repaint);
    CTreeNode* AppendChild(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault, bool repaint);
    CTreeNode* InsertSiblingAfter(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault, bool repaint);
    CTreeNode* InsertSiblingBefore(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault, bool repaint);
    // No node is made deeper than kMaxTreeDepth below the central topic: an insert that
    // would is refused (null), as is one that would push a subtree below it.
    // A root as reference is refused: the root itself is returned, unchanged.
    CTreeNode* InsertParent(CTreeNode* ref, const CString& title, COLORREF color, bool useDefault, bool repaint);

    // For readers of map texts and files, which make many nodes in one go: room in the
    // store and its indexes for `count` more nodes (a text about to be read; the view hears of
    // them to make room for their layout), and a node
    // read from a text: after `after` or, without one, as the first child of
    // `parent`, holding the text's code when no other node holds it (else a fresh one, as
    // SetNodeCode would leave it), the title styled in `textColor`. Null when too deep.
    // Without `indexCode` the node holds the text's code (or a fresh one) but is not indexed
    // yet: the caller indexes the codes of the nodes it read in one sweep (the own reader).
    void ReserveNodes(size_t count);
    CTreeNode* InsertReadNode(CTreeNode* parent, CTreeNode* after, CString title, COLORREF textColor,
                              std::string_view code, bool indexCode = true);
    // Indexes the codes of nodes read without indexing them, in the order given, in one sweep
    // that fetches the index's slots ahead: each keeps its code unless a node indexed before
    // holds it, and then takes a fresh one. Every node listed holds a code.
    void IndexReadNodes(std::span<CBasicNode* const> nodes);

    CFloatNode* AddFloatNode(int x, int y, const CString& title, COLORREF textColor);
    CImageNode* AddImageNodeFromData(int x, int y, const std::string& bytes, const CString& typeName);
    CImageNode* AddImageNode(int x, int y, int poolSlot);
    CImageNode* AddImageNodeFromFile(int x, int y);

    // ---- deletion -------------------------------------------------------------------
    void DeleteBranch(CTreeNode* node, bool repaint);
    void DeleteNodeKeepChildren(CTreeNode* node, bool repaint);
    void DestroySiblingChain(CTreeNode* first);
    void DeleteFloatNode(CFloatNode* node, bool repaint);
    void DeleteImageNode(CImageNode* node, bool repaint);
    void DeleteAllFloatNodes(bool repaint);
    void DeleteAllImageNodes(bool repaint);
    void FreeRegistryRecords();

    // ---- moving and exchanging ------------------------------------------------------
    void SwapNodes(CTreeNode* a, CTreeNode* b);
    // Unlinks the node and, unless detach-only, appends it as the new parent's last
    // child. Returns the former next sibling when detaching only, else the node; null
    // when refused (no node, a root, or a new parent inside the node's own subtree).
    CTreeNode* MoveNodeUnder(CTreeNode* node, CTreeNode* newParent, bool detachOnly);
    void SetSubtreeDirect(CTreeNode* node, int side);
    void MoveSubtreeToLeftSet(CTreeNode* node);
    void MoveSubtreeToRightSet(CTreeNode* node);
    void ResetNodeOffsets();
    // Each tree node's text colour (Color) becomes the colour its title is drawn in. Readers
    // of other formats style their titles without setting it; the own format keeps a title's
    // colour only as Color, so without this an undo or a save would change the titles' look.
    void TakeTextColorsFromTitles();

    // ---- lookup and navigation ------------------------------------------------------
    // Tree and free nodes by code (never picture nodes); null for none or an empty code.
    CBasicNode* FindNodeByCode(const CString& code) const;
    CTreeNode* GetSelectedNode() const { return SelectedNode; }
    bool IsRootNode(const CTreeNode* node) const { return node && (node == LeftRoot || node == RightRoot); }
    static bool IsInSubtree(const CTreeNode* top, const CTreeNode* node);
    int GetNodeState(const CTreeNode* node) const;
    CString GetTitleText() const;
    static CTreeNode* GetDeepestOpenFirst(CTreeNode* node);
    static CTreeNode* GetDeepestOpenLast(CTreeNode* node);
    // Gives a tree or free node another code; false (and the code unchanged) when
    // another node already has it. An empty code is allowed and finds nothing.
    bool SetNodeCode(CBasicNode* node, const CString& code);

    // ---- own XML writers ------------------------------------------------------------
    // The set writers append to the open Map element of a writer.
    // With `pieces` (and `pieceRoom`), a large map's trees are printed and added as WriteNodeSet
    // does; what follows them is left in `map`.
    void WriteNodeSetFull(XmlTextWriter& map, std::vector<std::string>* pieceRoom = nullptr,
                          ChunkedText* pieces = nullptr, const ChunkedText::Sharer* sharer = nullptr) const;
    // A large map is printed on several threads, in buffers of `pieceRoom` when it holds them;
    // those buffers are left there for the next text. `mapRead` is called once nothing more of
    // the map is read: what is left (putting the printed pieces together) may run while the map
    // changes.
    // With `pieces`, the trees' pieces printed apart are not put into `map`: the text printed
    // into `map` so far and then each piece are added to `pieces` instead (see
    // WriteSnapshotPieces), each shared with the sharer's text where it can be.
    // With a `ticket` (a commit's print), a large map's trees are printed again only where the
    // edit it names changed them, when it can be (see NotedEdit), and what was printed is kept
    // for the print after.
    struct PrintTicket;
    void WriteNodeSet(XmlTextWriter& map, std::vector<std::string>* pieceRoom = nullptr,
                      const std::function<void()>& mapRead = {}, ChunkedText* pieces = nullptr,
                      const ChunkedText::Sharer* sharer = nullptr, const PrintTicket* ticket = nullptr) const;
    void WriteNodeElement(XmlTextWriter& parent, const CTreeNode* top) const;
    void WriteSingleNodeElement(XmlTextWriter& parent, const CTreeNode* node) const;
    CString MapToSnapshotXml() const;
    // The same text as pieces, each the same piece as one of `before`'s where its bytes are the
    // same (`pieceRoom` and `mapRead` as for WriteNodeSet). A large map's trees are cut into the
    // pieces their threads print (see WriteNodeSet); a small map's text is one piece.
    // `buffer`, when given, is the memory a text printed whole is printed in, and holds it again
    // after.
    ChunkedText WriteSnapshotPieces(const ChunkedText& before, std::vector<std::string>* pieceRoom = nullptr,
                                   const std::function<void()>& mapRead = {}, std::string* buffer = nullptr,
                                   const PrintTicket* ticket = nullptr) const;
    CString ExportMapXml() const;
    // The same text as pieces, a large map's trees cut as WriteSnapshotPieces cuts them and each
    // piece the same piece as one of `before`'s where its bytes are the same: the full form of a
    // map's trees differs from the light form only at custom symbols, so after a commit the
    // save's text holds little that the newest undo step does not. A small map's text is one
    // piece.
    ChunkedText ExportMapXmlPieces(const ChunkedText& before, std::vector<std::string>* pieceRoom = nullptr) const;
    bool ExportTmapFile(const CString& path) const;
    bool BranchToXml(const CTreeNode* node);
    bool NodeToXml(const CTreeNode* node);
    bool CopyBranchToBuffer(const CTreeNode* node) { return BranchToXml(node); }
    bool CopyNodeToBuffer(const CTreeNode* node) { return NodeToXml(node); }
    // The packed form (zip archive) of a node's attachment text, as hex; empty when it
    // cannot be made.
    const std::string& PackedAttachmentHex(const CBasicNode* node) const;
    // Bytes of the packed attachments made so far, to size a text before writing it.
    size_t PackedAttachmentBytes() const;

    // ---- own XML readers ------------------------------------------------------------
    bool LoadMapXmlText(const CString& text);
    bool LoadMapXmlFile(const CString& path);
    bool LoadSnapshotXmlText(const CString& text);
    bool PasteMapXml(const CString& text);
    void ReadMapElement(const XmlElement* map);
    void ReadSnapshotElement(const XmlElement* map);
    void ReleaseReplacedHeadCodes(const XmlElement* set);
    void IndexReadHeads();
    void PasteNodeSet(const XmlElement* map);
    CTreeNode* ReadNodeElement(const XmlElement* element, CTreeNode* parent);
    CTreeNode* ReadSnapshotNodeElement(const XmlElement* element, CTreeNode* parent);
    CTreeNode* ReadPastedNodeElement(const XmlElement* element, CTreeNode* parent);

    // ---- commit, undo, redo, autosave -----------------------------------------------
    void CommitChange(int initial);
    // The same, the undo step's text printed on a thread of its own while `meanwhile` runs on
    // this one: drawing a large map just read overlaps the printing of its text. `meanwhile`
    // must leave alone everything the text holds (it may lay the map out and draw it).
    void CommitChangeWhile(int initial, const std::function<void()>& meanwhile);
    // For a reader about to make `nodes` nodes and commit them: the memory the commit's undo step
    // is printed in on several threads is reserved now and its pages are taken by helper threads
    // while the nodes are made. Fresh memory costs about as much as printing into it, on the
    // printer's path.
    void PrepareSnapshotRoom(size_t nodes);
    // The same for an edit already drawn, so that the next key need not wait for it: a large
    // map's undo step is printed, and handed to the autosave file, on a thread of its own while
    // this one goes on. Until the printer has read the map (FinishMapReads) nothing may change
    // it, and until the step is settled (SettleCommit) nothing may read or change the history or
    // the autosave file: every call here that does settles it first, and so does every whole
    // commit; the view has the messages that may change the map wait for the reads of every
    // document of their thread first. Drawing the map meanwhile is safe: it only reads what the
    // step holds. Commits printed apart queue up: a second one right after the first does not
    // wait for it.
    void CommitChangeApart(int initial);
    // Whether CommitChangeApart prints apart (a map of many nodes) or commits at once.
    bool CommitsPrintedApart() const;
    // Waits for the commits printed apart, if any, and puts their steps into the history, oldest
    // first; a failure to print one reaches the caller once all are settled (the steps after it
    // are kept: each holds the whole map as its edit left it).
    void SettleCommit();
    // Waits until no commit of this thread printed apart still reads its map: the maps may then
    // change while the steps are put together, copied and handed to the autosave files. A commit
    // that follows does not wait for the steps before it: its printer does, once it has read the
    // map.
    static void FinishMapReads();
    // Whether there is a step to go back to, counting a commit still being printed.
    bool CanUndo() const;
    // The first commit of a map just read from `storedText`, with the history CommitChange(1)
    // gives: one undo step that is the opened map. The autosave file holds the stored text (kept,
    // not copied: the file's writer reads the same bytes), so opening does not wait for the step's
    // text. A map whose commits are printed apart has it printed on a thread of its own, as such a
    // commit is (the map may change once it is read: FinishMapReads), and the stored text is let
    // go as soon as it is printed; the next commit then shares its unchanged pieces. A smaller
    // map, or one whose printer cannot be started, keeps the stored text and has the step written
    // from it only when an undo goes back to it.
    void CommitOpened(CString storedText);
    // An edit that names every tree node it changes while it lasts (NoteNodeChanged; an insert
    // names the parent it changes itself): a large map's commit made inside it prints again only
    // the pieces of the text that those nodes stand in, and takes the others from the commit
    // before. The next key then waits for a few thousand nodes to
    // be read, not the whole map. Whatever else the edit changed in the trees would be missing
    // from its undo step and autosave file, so only an edit that knows all it changes opens one;
    // a node destroyed meanwhile, a commit between, a second commit inside it, or a change to the
    // children of the nodes above the pieces has the whole map printed, as every commit outside
    // one does.
    class NotedEdit {
    public:
        explicit NotedEdit(CMapDocument& doc);
        ~NotedEdit();
        NotedEdit(const NotedEdit&) = delete;
        NotedEdit& operator=(const NotedEdit&) = delete;

    private:
        CMapDocument& m_doc;
        bool m_opened = false;
    };
    // The node's own attributes (its title, colours, flags, ...) changed, inside a NotedEdit.
    void NoteNodeChanged(const CTreeNode* node);
    // What a commit's print of the light text is told: which print it is, how many nodes the store
    // had destroyed when the commit began, and, for a commit inside a NotedEdit, what the edit
    // named since the print before it.
    struct NotedChanges {
        std::uint64_t afterPrint = 0;
        std::uint64_t destroyed = 0;
        // Each node named, and whether its children (not only its attributes) changed.
        std::vector<std::pair<const CTreeNode*, bool>> nodes;
        size_t added = 0;
        // Something changed that no named node stands for: the whole map is printed.
        bool whole = false;
    };
    struct PrintTicket {
        std::uint64_t serial = 0;
        std::uint64_t destroyed = 0;
        std::optional<NotedChanges> noted;
    };
    // How a large map's trees were cut and printed by the last commit's print (node pointers and
    // shared pieces, defined with the writers), for the next print inside a NotedEdit.
    struct KeptPrint;
    // Marks the map changed (the tab's "*" on the first change) without an undo step: for what
    // the map's row keeps beside its text, such as its keywords or state.
    void MarkModified();
    void PushUndoSnapshot(ChunkedText text);
    void PushRedoSnapshot(ChunkedText text);
    void OnUndo();
    void OnRedo();
    void WriteAutosaveFile(const ChunkedText& text);
    void MakeTempFileName();
    // The window is gone: its autosave file is deleted.
    void OnNcDestroy();
    void BuildNodeIndexRows();
    // What the main frame's save hands the library: the full text and the index rows;
    // the map then counts as saved.
    MapSaveTexts TakeSaveTexts();
    // The library item the map is stored as (Id 0: a map never saved), with the name and the
    // date its row carried when the map was read from it or last saved to it. The autosave file
    // names it, so that a map recovered after a crash is saved back to it.
    struct LibraryItem {
        int Id = 0;
        CString Name;
        CString Date;
    };
    LibraryItem StoredAs;
    // The item the last whole map text read named (none for texts of the library itself: only
    // autosave files name one).
    LibraryItem StoredAsInText;
    // The library the map is open in. Its autosave file names it beside the item, so that after
    // a crash the map is offered to that library alone and goes back into its item only there.
    // A map that comes to another library (its store was replaced) is stored as none of its
    // items: StoredAs is let go.
    void SetLibrary(const LibraryName& library);
    const LibraryName& Library() const { return m_library; }
    // The library the last whole map text read named (unknown for texts that name none: those
    // of the library itself, map files, and autosave files of earlier versions).
    LibraryName LibraryInText;
    // The map was just saved as `item`, from `fullText` (none: the map changed after its texts
    // were taken): the autosave file names the item from now on and holds that text (whose
    // pieces are shared, not copied).
    void SavedAs(const LibraryItem& item, const ChunkedText& fullText);
    void SetDataFolder(const CString& folder);

    // ---- the map's containers -------------------------------------------------------
    static const COLORREF BranchColors[16];

    CTreeNode* LeftRoot = nullptr;
    CTreeNode* RightRoot = nullptr;
    NodeRegistry LeftNodes;
    NodeRegistry RightNodes;
    NodeRegistry FloatNodes;
    NodeRegistry ImageNodes;
    std::deque<CLinkLine> RelationLines;
    std::deque<CNodeArm> NodeArms;
    std::deque<CImageElement> ImageElements;
    std::deque<CSoundElement> Sounds;
    int BranchColorCounter = 0;
    int State = 1;
    CString MMemo, MTime, MAddr;
    CString Digest1, Digest2;

    // ---- the view's selection words -------------------------------------------------
    CTreeNode* SelectedNode = nullptr;
    int SelectedLine = -1;
    CFloatNode* SelectedFloat = nullptr;
    CImageNode* SelectedImage = nullptr;
    int SelectedArm = -1;
    void ClearSelectionWords();

    // ---- history ----------------------------------------------------------------------
    // Newest first; the front is the current state once a commit printed apart has settled.
    // Each step is the map's light text; steps share the pieces of it that are the same.
    std::deque<ChunkedText> UndoList;
    std::deque<ChunkedText> RedoList;
    int Modified = 0;
    CString DataFolder;
    CString AutosaveName;
    CString CopyBuffer;
    std::vector<NodeIndexRow> NodeRowList;

    // ---- what a view must lay out again ---------------------------------------------
    // The layout stamp moves with every change that can alter a node's size or place, so
    // a view whose layout carries the current stamp draws without laying out again.
    // - NodeChanged: the node's own texts or font changed (its title, memo or face): a view
    //   measures it again. Changes of the node's numbers (size, flags, offsets, folding) and
    //   of the tree's shape are found by a view on its own once the stamp moved.
    // - PlacesChanged: the tree's shape or some node's numbers changed.
    // - MapChanged: anything may have changed (a load, an undo or redo, a new map): a view
    //   checks every node's measures.
    // While only NodeChanged moved the stamp, the changes lie in the branches of the nodes it
    // named (what is numbers or shape elsewhere goes through PlacesChanged), so a view may lay out
    // those branches alone and move what follows them.
    void NodeChanged(const CBasicNode* node);
    void PlacesChanged() { m_placesStamp = ++m_layoutStamp; }
    void MapChanged();
    std::uint64_t LayoutStamp() const { return m_layoutStamp; }
    // The stamp of the last PlacesChanged or MapChanged.
    std::uint64_t PlacesStamp() const { return m_placesStamp; }
    // The stamp of the last MapChanged: a layout older than it checks every node.
    std::uint64_t WholeMapStamp() const { return m_wholeMapStamp; }
    // Nodes named by NodeChanged after a MapChanged, each with the stamp of its last change,
    // oldest first. Pointers only: a node named here may since have been destroyed.
    struct ChangedNode {
        std::uint64_t Stamp = 0;
        const CBasicNode* Node = nullptr;
    };
    const std::vector<ChangedNode>& ChangedNodes() const { return m_changedNodes; }

    // The number of nodes the document owns (tree, free and picture nodes).
    size_t NodeCount() const { return m_nodes.size(); }
    // Whether the node is one of the document's; any pointer may be asked about.
    bool OwnsNode(const CBasicNode* node) const { return m_nodes.Contains(node); }

    // Pool slots: the first free one, taken (the pool grows when all are in use).
    int TakeLineSlot();
    int TakeArmSlot();
    int TakeImageSlot();

private:
    // A new node in the store; it holds `code` when that is given and no other node holds
    // it, else the fresh code it was made with.
    template <class Node, class... Args> Node* CreateNode(std::string_view code, Args&&... args);
    // The same without indexing the node's code.
    template <class Node, class... Args> Node* MakeNode(Args&&... args);
    void DestroyNode(CBasicNode* node);
    void IndexCode(CBasicNode* node, std::string_view wanted = {});
    // The sweep of IndexReadNodes over `count` nodes: `nodeAt(i)` gives the i-th node and
    // `index(i, hash)` indexes it, with the hash of the code it holds.
    template <class NodeAt, class Index> void SweepCodes(size_t count, NodeAt nodeAt, Index index);
    // A node read and not indexed yet joins the index with its code (`hash`), or a fresh one
    // when another node holds it.
    void IndexReadNode(CBasicNode* node, std::uint64_t hash);
    void UnindexCode(CBasicNode* node);
    CTreeNode* NewTreeNode(CTreeNode* ref, CString title, COLORREF color, bool useDefault,
                           std::string_view code = {}, bool indexCode = true);
    // What every new tree node takes from its neighbour `ref` (its side) and its title.
    static void SetUpTreeNode(CTreeNode* node, const CTreeNode* ref, CString title, COLORREF color, bool useDefault);
    CTreeNode* NewNodeUnder(CTreeNode* parent, CTreeNode* ref, CString title, COLORREF color, bool useDefault,
                            std::string_view code = {}, bool indexCode = true);
    // A new node under `parent` (NewNodeUnder) that `link(node)` puts into the tree, then the
    // map is repainted as asked; null when it would be too deep.
    template <typename Link>
    CTreeNode* InsertLinked(CTreeNode* parent, CTreeNode* ref, const CString& title, COLORREF color, bool useDefault,
                            bool repaint, Link link);
    static void LinkInPlaceOf(CTreeNode* ref, CTreeNode* node);
    // The parent's children changed, `added` of them new, inside a NotedEdit.
    void NoteChildrenChanged(const CTreeNode* parent, size_t added);
    // The trees changed in a way no named node stands for (a move, a swap, nodes read in).
    void NoteWholeMap();
    // The ticket of the next commit's print: what the NotedEdit under way, if any, named since the
    // print before (when nothing else came between), which then notes afresh after this print.
    PrintTicket NextPrintTicket();
    // The map was read anew (an undo, a redo, an open): the cut the last print kept is let go.
    void ForgetKeptPrint();
    // `clearFirst` empties the map (as for a reload) once the text has parsed, so that
    // a text that cannot be read leaves the map as it was.
    bool LoadXmlText(const CString& text, void (CMapDocument::*readMap)(const XmlElement*), bool clearFirst = false);
    COLORREF NextBranchColor();
    void FreeLine(CLinkLine& line);
    void FreeLinesTouching(const CBasicNode* node);
    void FreeArmsTargeting(const CBasicNode* node);
    void FreeAndDestroy(CBasicNode* node);
    void DestroyAllIn(NodeRegistry& nodes);
    void DestroyAllButRoots();
    void ForgetNode(CBasicNode* node);
    void ResetRoot(CTreeNode* root, int direct);
    void ResetPictures();
    // Empties the map; a reload from an undo snapshot keeps the picture pool, the
    // connection words, the digests and the sounds, which snapshots do not carry.
    void ClearMap(bool reload);
    void Repaint(bool repaint)
    {
        PlacesChanged();
        if (repaint)
            m_host->Invalidate();
    }

    // Readers share one pass record: codes of the text mapped to the nodes made for them.
    struct ReadPass;
    void ReadCode(CBasicNode* node, std::string_view code, ReadPass& pass);
    // What reading the tree nodes left for the end: their codes go into the index in the order
    // read, and their packed attachments and symbol pictures are taken.
    void SettleReadNodes(ReadPass& pass);
    // A tree node read and not yet indexed by code (see ReadPass), and the indexing of a run of
    // them in order.
    struct ReadClaim;
    void IndexClaims(const std::vector<ReadClaim>& claims, ReadPass& pass);
    // The attributes of one node element, read in one pass.
    class NodeFields;
    void ReadNodeFields(const NodeFields& fields, CTreeNode* node, bool root, bool paste, ReadPass& pass);
    // A node's attachment of the kinds `unit` names, from the element's text for it.
    void ReadAttachment(CTreeNode* node, int unit, std::string_view text);
    // Reads a node element below `parent` (null: onto a root), placed after `after` or,
    // without one, as the parent's last child.
    CTreeNode* ReadTreeNode(const XmlElement* e, CTreeNode* parent, CTreeNode* after, bool paste, ReadPass& pass);
    // Reads the node elements below `e` as children of `node`, shared out among threads when
    // there are many.
    void ReadChildren(const XmlElement* e, CTreeNode* node, bool paste, ReadPass& pass);
    void ReadChildrenOnThreads(const std::vector<const XmlElement*>& children, size_t elements, CTreeNode* node,
                               ReadPass& pass);
    // A node read on a thread of ReadChildrenOnThreads (see there).
    CTreeNode* MakeBatchNode(CTreeNode* parent, CTreeNode* after, CString title, COLORREF textColor,
                             std::string_view code, ReadPass& pass);
    void ReadFloatSet(const XmlElement* set, bool withCode, ReadPass& pass);
    // `pictures`: the pictures' bytes an autosave file keeps beside its light picture elements.
    void ReadImageSet(const XmlElement* set, bool full, const XmlElement* pictures = nullptr);
    void ReadSymbolSet(const XmlElement* set, ReadPass& pass);
    // A custom symbol picture a text brought in and the host took (m_broughtSymbols).
    void KeepBroughtSymbol(int id, std::string bytes);
    void ReadLinkSet(const XmlElement* set, ReadPass& pass);
    void ReadCurvSet(const XmlElement* set, ReadPass& pass);
    CBasicNode* Resolve(std::string_view code, ReadPass& pass) const;
    // False, with the map unchanged, when the snapshot cannot be read.
    bool ReloadSnapshot(const ChunkedText& text);
    // The oldest undo step leaves the history.
    void DropOldestSnapshot();
    // The rest of a commit once its text is printed: the undo step and the autosave file.
    void KeepSnapshot(ChunkedText text);
    // A commit printed apart (CommitChangeApart): what its printer is handed, what it gives back
    // (the step, or what kept it from being made) and when it is through with what it shares.
    struct StepApart;
    // The printer's part of CommitChangeApart, on its own thread: the map printed into the step's
    // own piece buffers and made into pieces (then its map read is signalled), and once the step
    // before is done, the step's text made from them and handed to the autosave file.
    void PrintStepApart(StepApart& step);
    // The same on this thread, when no thread can be started for it: the steps before it are
    // settled first.
    void PrintStepHere(StepApart& step);
    // Starts the step's printer and queues the step (taken from `step`); false, with the step
    // left there, when no thread can be started.
    bool StartPrinter(std::unique_ptr<StepApart>& step);
    // The steps printed apart whose printers are done, oldest first, up to the first one still
    // printing or that failed: they join the history without a wait.
    void SettleDoneSteps();
    // The oldest step printed apart joins the history once its printer is done; what kept it from
    // being made is given back instead.
    std::exception_ptr SettleOldest();
    // The piece buffers a print apart takes, and those it gives back once done: two sets are kept
    // (two steps may be printed one right after the other), a third is let go.
    std::vector<std::string> TakeArenaSet();
    void KeepArenaSet(std::vector<std::string> arenas);
    // What the autosave file holds beside a map text, put in before the text's end: for a light
    // text the connection words, digests, sounds and pictures it leaves out, and for any text the
    // library item. Nothing when the text has no end to put it before.
    AutosaveFile::Inset AutosaveInset(const ChunkedText& text, bool lightText);
    // The same pieces, not yet placed: made from the map on its own thread while the text they go
    // into is printed on another, and placed in that text there (PlaceInset).
    AutosaveFile::Inset AutosaveExtras(bool lightText);
    static void PlaceInset(AutosaveFile::Inset& inset, const ChunkedText& text);
    // The sounds and the pictures' bytes in the full form, printed again only when they changed
    // since the last commit (null when the map has none).
    std::shared_ptr<const std::string> PrintedBinaries();
    // The custom symbol pictures the map's texts brought in (see m_broughtSymbols), printed once
    // for every light text after them (null when there are none).
    std::shared_ptr<const std::string> PrintedSymbols();
    // The text of the newest step made (or read back by an undo or redo), whose pieces the next
    // one shares; a printer apart reads and sets it on its own thread (see m_newestText).
    ChunkedText NewestText() const;
    void SetNewestText(const ChunkedText& text);
    // The opened map's undo step (the oldest) gets its text, read again from the stored text.
    void EncodeOpenedSnapshot();
    // The opened map's step printed apart (see CommitOpened), unless no thread can be started.
    void PrintOpenedApart();
    // Whether the oldest step printed apart is the opened map's (it adds no step to the history).
    bool OpenedStepApart() const { return !m_stepsApart.empty() && m_stepsApart.front()->opened; }
    // The stored text the map was opened from, while its step has no text of its own; its printer
    // apart lets it go, so it is behind the newest text's lock.
    std::shared_ptr<const CString> OpenedText() const;
    void LetGoOpenedText();
    void LineSlotFreed(size_t index);
    void ArmSlotFreed(size_t index);

    ViewlessHost m_noHost;
    CMapHost* m_host = &m_noHost;
    NodeStore m_nodes;
    NodeCodeIndex m_codes;
    // Connection words whose node is not in the map after an undo or redo, by slot:
    // the code they point at, so a later reload that brings the node back finds it.
    std::unordered_map<int, CString> m_pendingArmCodes;
    // The first pool slots that may be free: every slot below is taken.
    size_t m_lineSearchFrom = 0;
    size_t m_armSearchFrom = 0;
    AutosaveFile m_autosave;
    LibraryName m_library;
    // The reader of map texts, kept with its memory for the next undo or redo.
    MapXmlReader m_reader;
    // The newest text made: a step's pieces that print the same bytes as this one's are this
    // one's. Printers apart read it before they print and set it once their step is made, so it
    // is behind a lock.
    mutable std::mutex m_newestLock;
    ChunkedText m_newestText;
    // The text the map was opened from while its undo step (the oldest) is not yet written.
    std::shared_ptr<const CString> m_openedText;
    // See KeptPrint; set by the printers, so behind m_newestLock too.
    mutable std::shared_ptr<const KeptPrint> m_keptPrint;
    // What the NotedEdit under way named, and the commits' prints so far.
    std::optional<NotedChanges> m_noted;
    std::uint64_t m_printSerial = 0;
    // Where a small map's text is printed before it is made a piece; kept for its memory.
    std::string m_printBuffer;
    // The piece buffers PrepareSnapshotRoom made ready for the next commit, and the helpers
    // taking their pages until the commit starts. The populator stands last: it is destroyed, and
    // its helpers stopped, before that memory goes.
    // `spareArenas` is a second set of piece buffers, for a step printed while the one before it is
    // still being made from its pieces.
    struct SnapshotRoom {
        std::vector<std::string> arenas;
        std::vector<std::string> spareArenas;
        PagePopulator populator;
    } m_snapshotRoom;
    // The commits being printed apart (CommitChangeApart), oldest first, until they are settled.
    // Each printer reads the map while nothing changes it, into piece buffers of its own; the
    // newest text and the autosave file it shares with the printer before it, whose end it waits
    // for first, so the steps are made and written in the order of their edits.
    // The opened map's step (CommitOpened) is printed the same way: it fills the history's
    // oldest step instead of adding one, writes no autosave file, and the printer after it waits
    // for its text before printing, so as to share its pieces.
    struct StepApart {
        bool opened = false;
        bool afterOpened = false;
        bool autosave = false;
        AutosaveFile::Inset inset;
        std::vector<std::string> arenas;
        std::shared_future<void> before;  // the end of the printer before, if any
        PrintTicket ticket;
        std::promise<void> mapRead;
        std::future<void> mapReadSignal;
        std::promise<void> ended;
        std::shared_future<void> end;
        ChunkedText step;
        std::exception_ptr failure;
        std::thread printer;
    };
    std::deque<std::unique_ptr<StepApart>> m_stepsApart;
    // Packed attachments as last read or written, by node: an attachment whose text has
    // not changed is written with the same archive again, so texts stay byte for byte
    // the same from one save to the next and commits do not deflate it again.
    struct PackedAttachment {
        CString Text;
        std::string Hex;
    };
    mutable std::unordered_map<const CBasicNode*, PackedAttachment> m_packed;
    // The sounds and pictures PrintedBinaries last printed, and what it printed: a picture by its
    // pool slot, its type name and its bytes, a sound by its slot and its text.
    struct PrintedBinaryParts {
        std::vector<std::pair<int, MapPicture>> pictures;
        std::vector<std::pair<int, CString>> sounds;
        std::shared_ptr<const std::string> printed;
    } m_binaries;
    // Custom symbol pictures that texts read into this map handed to the host, by symbol, as
    // their bytes. The host keeps them only in memory (a symbol the store's palette lacks, or one
    // whose palette picture the map's replaced) and the light texts of commits carry no pictures,
    // so the autosave file holds them beside the text for a recovery to hand back.
    // m_printedSymbols is their element as PrintedSymbols last printed it.
    std::map<int, std::string> m_broughtSymbols;
    std::shared_ptr<const std::string> m_printedSymbols;
    // See LayoutStamp.
    std::uint64_t m_layoutStamp = 1;
    std::uint64_t m_wholeMapStamp = 1;
    std::uint64_t m_placesStamp = 1;
    std::vector<ChangedNode> m_changedNodes;
};

template <class Node, class... Args> inline Node* CMapDocument::MakeNode(Args&&... args)
{
    Node* node = m_nodes.Make<Node>(std::forward<Args>(args)...);
    // A new node may sit where a destroyed one was: a view must not take it for the old one.
    NodeChanged(node);
    return node;
}

template <class Node, class... Args> inline Node* CMapDocument::CreateNode(std::string_view code, Args&&... args)
{
    Node* node = MakeNode<Node>(std::forward<Args>(args)...);
    IndexCode(node, code);
    return node;
}
