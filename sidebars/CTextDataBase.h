#pragma once
// The library tree pane: the folders and maps of the library as a tree above a list of tag
// search results. It owns the sinfo rows of maps and folders: it loads them into the tree and
// inserts, updates, renames, moves and deletes them for the main frame, gives out map ids,
// checks names, saves the main frame's items, lists maps by tag and turns a map into a sticky
// note. Every statement binds its values, so names, tags and XML reach the store exactly as typed.
#include "mapdoc/MapSaveTexts.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CImageList.h"
#include "controls/CXListBox.h"
#include "platform/mfc/CStatic.h"
#include "sidebars/CTreeCtrlDrag.h"
#include "sidebars/PaneSplitter.h"
#include "sidebars/MapTreeItemData.h"
#include "sidebars/NodeRowPlan.h"
#include "sidebars/NodeTableEnds.h"
#include "sidebars/PropertyBarView.h"
#include "store/CTextDataBaseCore.h"
#include "store/Query.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// One line of the result list, as the pane keeps it beside the list's own line.
struct TagResultLine {
    enum Kind { Map = 0, Header = 1, Date = 2 };
    CString text;
    int color = 0;  // index into the list's colours
    int kind = Map;
    int sid = 0;
    int hour = 0;
    int minute = 0;
};

// What the main frame's save writes for one item.
struct ItemSave {
    int id = 0;
    CString name;
    CString tag;   // plain text of a map, RTF of a document, SpreadsheetML of a table
    ChunkedText xml;  // a map's full XML text, in the pieces it was printed in; empty for the other kinds
    int slist = 0; // 0 map, 1 document, 2 table
    const MapPropertiesRecord* properties = nullptr;  // maps only: its row properties
    const std::vector<NodeIndexRow>* nodeRows = nullptr;  // maps only
    // When not empty: the stored row of `id` is first copied, as it is, to a new row `keptId` of
    // this name and list in the default folder (the stored text of an item that did not read whole).
    CString keepStoredAs;
    int keptId = 0;
    // An item that has no row yet: its row is inserted, and a row the store already holds under
    // its id belongs to another item and is never written over (the save ends as a clash).
    bool newItem = false;
    // When not 0: the map this one was saved from as a new item, whose node pages are copied to
    // it in the transaction that writes its row (both or neither are stored).
    int pagesFrom = 0;
    // Called about every 100 ms while the save waits for another connection's lock.
    std::function<void(int waitedMs)> lockWait;
};

// What the caller of a save hands over with it, to be let go of as soon as the store holds what
// it writes of it: for a large map tens of MB, which the row's record would otherwise find
// beside it. The caller reads neither again; either may be left out.
struct SaveHandover {
    CString* tag = nullptr;                         // the save's own `tag`, let go of once laid out
    std::vector<NodeIndexRow>* nodeRows = nullptr;  // what the save's `nodeRows` points to
};

// How a save ended: written, or refused by the store with the result code of the statement that
// failed (store::StoreWriteFailureText gives the reason). A lock held by another connection
// refuses either the start of the save (a writer holds the store) or its commit (readers do).
// A new item whose id another row already has is refused as a clash, with nothing written.
struct SaveOutcome {
    enum class Stage { Written, Start, Write, Commit, Clash };
    Stage stage = Stage::Written;
    int code = 0;
    bool inserted = false;  // written as a new row (the tree has yet to show it)
    explicit operator bool() const { return stage == Stage::Written; }
};

class CTextDataBase : public CStatic, public CTextDataBaseCore {
public:
    static constexpr UINT kSplitterId = 150;
    static constexpr UINT kTreeId = 23388;
    static constexpr UINT kListId = 23399;

    CTextDataBase();
    ~CTextDataBase() override;

    BOOL CreatePane(CWnd* parent, const RECT& rect, UINT id);
    // The main frame: it receives open requests (posted WM_FRAME_REQUEST) and the folder tree's
    // announcements of moved, deleted, renamed and new items, and answers them by calling the
    // row operations below.
    void SetFrameWindow(HWND frame);

    // ---- rows of tree items, for the main frame ----
    // The dragged item's row under the new parent's row; false (the tree keeps the item where
    // it was) when the store refused or the new place is beside the root.
    bool MoveItemRow(HTREEITEM parent, HTREEITEM item);
    // The item's row and its node-search rows; an item whose rows went with its folder's
    // delete (below) answers true at once.
    bool DeleteItemRow(HTREEITEM item);
    // Stores the item's new text as its row's name. When the store refuses, the item shows
    // the name the store kept (or, unreadable, the text it had before the edit), the user is
    // told why, and false comes back.
    bool RenameItemRow(HTREEITEM item);
    // Deletes the rows of the item and everything beneath it, with their node-search rows, in
    // one transaction. On success the rows are remembered so that the item-by-item announcements
    // that follow do not delete them again; on failure nothing is deleted and the user is told why.
    bool DeleteSubtreeRows(HTREEITEM item);
    // Stores a new folder the tree made and gives the item its record; a folder that cannot
    // be stored is taken out of the tree again.
    bool AddFolderRow(HTREEITEM parent, HTREEITEM item);

    // ---- store operations; false / -1 when the store refused ----
    // Deletes the map's (or folder's) row together with its node-search rows.
    bool DeleteMap(int sid);
    // The same for several rows, all in one transaction: 0 when they are gone, else the result
    // code of the statement that failed (nothing was deleted then).
    int DeleteRows(const std::vector<int>& sids);
    bool MoveMap(int sid, int parentSid);
    // Moves every (sid, new parent) pair in one transaction: all or none.
    bool MoveMaps(const std::vector<std::pair<int, int>>& moves);
    // 0 when the row now carries the name, else why not (a result code, or kRowMissing when
    // the store holds no row of that id).
    int RenameMap(int sid, const CString& name);
    static constexpr int kRowMissing = -1;
    int MapExists(int sid);
    CString LoadMapText(int sid);
    // sid 0 takes a new id; returns the row's sid, -1 when nothing was stored.
    int InsertMap(int sid, int parentSid, const CString& name, const CString& tag, const CString& xml, int kind,
                  int slist);
    int InsertMapEx(int sid, int parentSid, const CString& name, const CString& tag, const CString& xml, int kind,
                    int slist, std::int64_t sdate);
    // The next map id (kind 0) or the next id of the second counter (any other kind); -1 when
    // none was given out (LastCounterFailure says why).
    int NextMapId(int kind);
    // How many listed maps directly in "未分类" carry this name.
    int NameExists(const CString& name);
    // Writes the item's row (updated when it exists, else inserted under "未分类" and shown in
    // the tree), and for a map its properties and node-search rows, all in one transaction:
    // written only when everything was; on failure nothing of it stays. Only what differs from
    // the stored row and node rows is written.
    SaveOutcome SaveMap(const ItemSave& save);
    // SaveMap in two parts, for a save that writes on a thread of its own: WriteMap writes the
    // rows on a connection of its own and touches no window (it may run on any thread while the
    // user-interface thread leaves this pane alone); ShowWrittenMap, on the user-interface
    // thread, then shows a row it inserted in the tree. What `handover` names may be let go of
    // (left empty) whether the save goes through or not.
    SaveOutcome WriteMap(const ItemSave& save, const SaveHandover& handover = {});
    void ShowWrittenMap(const ItemSave& save, const SaveOutcome& written);
    // Reads map `sid`'s node-search rows as the store holds them now, on a thread of its own, for
    // the map's next save to compare its rows with instead of reading them back then: the first
    // save of a large map in a session need not wait for that read. The save takes what was read
    // only while nothing has been written to the store since the read began. Nothing to do once
    // a save of this session has left the map's rows.
    void ReadNodeRowsAhead(int sid);
    // Lets go of the buffers the saves of large maps lay their texts out in (tens of MB each),
    // for when no large map is left open to reuse them, with the memory the store kept for the
    // page cache and records of those saves (SqliteHeap); the next such save reads the stored
    // texts again. What the last saves left in the node-search rows stays.
    void ReleaseSaveBuffers();
    // A new map under "未分类" dated `date` (seconds since 1970), shown in the tree: the map id
    // is taken and the row written in one transaction. Its sid, -1 when nothing was stored.
    int AddMapItem(const CString& name, const CString& tag, const CString& xml, std::int64_t date);
    // A sticky note from a map as it is open: named `name` (the map's title), one line per
    // text (its first-level nodes); nothing when a current note of that name exists. All rows
    // go in one transaction.
    bool MakeNoteFromMap(const CString& name, const std::vector<CString>& lines);
    // Lists the maps whose tag holds `text` (a plain substring, no wildcards).
    void SearchByTag(const CString& text);
    void ResetResultList();
    const std::vector<TagResultLine>& ResultLines() const { return m_lines; }
    // Appends `line` to a result list and to the lines kept beside it; a full list drops its
    // oldest lines and the kept lines follow. Shared with the other panes that list maps.
    static void AppendResultLine(CXListBox& list, std::vector<TagResultLine>& lines, const TagResultLine& line);
    // Makes the list's lines half again as high as its font reports, once; returns the height in use.
    static int RaiseResultLineHeight(CXListBox& list, int current);

    // ---- tree ----
    void InsertTreeItem(int sid, int spid, const CString& name, int kind, int slist) override;
    HTREEITEM FindItemBySid(int sid) const;
    void DeleteTreeItem(HTREEITEM item);
    void RemoveMapItem(int sid);
    // Takes out of the tree every item whose row the store no longer holds (rows deleted by
    // the maintenance commands); nothing changes when the store cannot be read.
    void DropItemsGoneFromStore();
    // The store was replaced under the program (a restore it kept running after): the tree is
    // read again from the store now at the path, and the tag results start again.
    void ReloadFromStore();
    CTreeCtrlDrag& Tree() { return m_tree; }
    SplitterCtrl& Splitter() { return m_splitter; }
    CXListBox& ResultList() { return m_list; }

protected:
    // Seconds since 1970 stored as sdate; tests pin it.
    virtual std::int64_t Now() const;

    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    LRESULT OnTreeOpenItem(WPARAM, LPARAM sid);
    void OnTreeBeginLabelEdit(NMHDR* header, LRESULT* result) { m_tree.OnBeginLabelEdit(header, result); }
    void OnTreeEndLabelEdit(NMHDR* header, LRESULT* result) { m_tree.OnEndLabelEdit(header, result); }
    LRESULT OnTreeToFrame(WPARAM wParam, LPARAM lParam);
    LRESULT OnTreeLabelEdit(WPARAM info, LPARAM result);
    LRESULT OnTreeDeleteRows(WPARAM item, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // What a map's last save left in its node-search rows: their rowids and the digests of
    // their values (NodeRowDigest), in order, under the folder and map names they carry. Valid
    // while the store's stamp is the one taken right after that save: nothing has been written
    // to the store since, so the next save of the map compares its rows with these instead of
    // reading them back.
    struct SavedNodeRows {
        StoreStamp stamp;
        CString folder;
        CString name;
        std::vector<std::int64_t> rowids;
        std::vector<std::uint64_t> digests;
    };
    // The writes that make a map's node-search rows equal to the save's, planned before its row
    // is written (the plan only reads the store), so that the rows the save was handed need not
    // be held beside the row's record: the stored rows to delete, and the new rows written over a
    // stored row or inserted, each with its rowid, and what the rows are once written.
    struct NodeRowWrites {
        SavedNodeRows now;
        bool renamed = false;  // every stored row takes the new folder and map names first
        std::vector<std::int64_t> deletes;
        // (index into `rows`, rowid), rising.
        std::vector<std::pair<std::size_t, std::int64_t>> updates;
        std::vector<std::pair<std::size_t, std::int64_t>> inserts;
        const std::vector<NodeIndexRow>* rows = nullptr;  // the save's rows, or `held`
        std::vector<NodeIndexRow> held;                   // the rows written, of those handed over
        int cacheKib = 0;  // the page cache their writes want (SaveCacheKib), from all the rows
    };
    // Plans the writes of `save.nodeRows`, in their order, touching only what differs from `known`,
    // the map's rows as stored, asking `table` about the other rows. Rows handed over (the same
    // rows) are let go of but for those written, which `writes` then holds. Touches nothing but
    // its arguments: it may run on any thread whose `table` answers without the save's connection.
    static bool PlanNodeRows(NodeRowPlan::Rows& table, const ItemSave& save, const CString& folder,
                             const SavedNodeRows& known, std::vector<NodeIndexRow>* handedOver,
                             NodeRowWrites& writes);
    // The plan of one save's node rows and what it is made from. Made on the save's thread before
    // the map's row, so that the rows handed over are let go of (but for the few written) before
    // the row's record is made. A map with no rows stored has all its rows written, and none let
    // go of: its plan is made on a thread of its own while the save lays out the texts and writes
    // the row, from the table's ends read before (the save's connection serves the save's thread
    // alone), and is awaited before the node rows are written.
    struct NodeRowPlanning {
        CString folder;
        SavedNodeRows stored;  // the map's rows as stored
        NodeTableEnds ends;
        std::optional<NodeRowWrites> writes;
        // The plan made apart, while valid; last, so that it has ended before what it reads goes.
        std::future<bool> apart;
    };
    // Carries out the planned writes of map `sid`'s node-search rows.
    static bool WriteNodeRows(Query& q, int sid, const NodeRowWrites& writes);
    // Map `sid`'s node-search rows as `q` reads them: their rowids in order, with their digests,
    // under the folder and map names the first of them carries (empty when it carries none as
    // text). Nothing when the read fails.
    static std::optional<SavedNodeRows> ReadStoredNodeRows(Query& q, int sid);
    // What the read ahead of map `sid`'s rows found, once it has ended, stamped with the store's
    // stamp from before it began; nothing when no read of that map's rows is under way or done.
    std::optional<SavedNodeRows> TakeRowsReadAhead(int sid);
    // What a map's save may compare its node rows with instead of reading them back: what the
    // map's last save left, and what was read ahead of this save (the read ended). Taken before
    // the save's transaction begins, and forgotten until the save has committed.
    struct NodeRowsLeft {
        SavedNodeRows lastSave;
        std::optional<SavedNodeRows> readAhead;
    };
    NodeRowsLeft TakeNodeRowsLeft(int sid);
    // The one of them that still holds with the store standing at `atStart` (nothing has been
    // written to it since), if any; the other goes.
    static std::optional<SavedNodeRows> StillValid(NodeRowsLeft left, const StoreStamp& atStart);

    // The steps of WriteMap, on its connection inside its transaction. KeepStoredCopy copies the
    // stored row aside as `save.keepStoredAs` asks (nothing when it is empty); PlanMapNodeRows
    // plans the node rows' writes into `planning`, under the folder the row is or goes in, from
    // `left` (what an earlier save or read left, still valid) or else the rows read back, and
    // EndNodeRowPlan awaits a plan made apart (made again on the store where the table's ends did
    // not answer it); WriteMapRow updates or inserts the row, with its texts laid out (`laid`,
    // from m_laid) or as they are; RememberWritten keeps what the committed save left, for the
    // next one.
    bool KeepStoredCopy(Query& q, const ItemSave& save) const;
    static bool PlanMapNodeRows(Query& q, const ItemSave& save, bool exists, std::optional<SavedNodeRows> left,
                                std::vector<NodeIndexRow>* handedOver, NodeRowPlanning& planning);
    static bool EndNodeRowPlan(Query& q, const ItemSave& save, std::vector<NodeIndexRow>* handedOver,
                               NodeRowPlanning& planning);
    // PlanOnStore makes the plan on the save's thread, asking the store; PlanApart starts it on a
    // thread of its own, false when the table's ends could not be read or no thread was had.
    static bool PlanOnStore(Query& q, const ItemSave& save, std::vector<NodeIndexRow>* handedOver,
                            NodeRowPlanning& planning);
    static bool PlanApart(Query& q, const ItemSave& save, std::vector<NodeIndexRow>* handedOver,
                          NodeRowPlanning& planning);
    bool WriteMapRow(Query& q, const ItemSave& save, bool exists, bool laid);
    void RememberWritten(int sid, const StoreStamp& committed, std::optional<NodeRowWrites>& rowWrites, bool laid);

    // The row statements, on the caller's connection. InsertRow runs inside the caller's
    // transaction, and inserts nothing (false) where a row of `sid` is held already; a map's
    // properties, when given, are written with the row.
    static bool InsertRow(Query& q, int sid, int parentSid, const CString& name, SqlTextRef tag, SqlTextRef xml,
                          int kind, int slist, std::int64_t sdate, const MapPropertiesRecord* properties = nullptr);
    // The item's name, tag, XML and time, and a map's properties, in one statement; `tag` and
    // `xml` are the item's texts as the row stores them.
    bool UpdateMap(Query& q, const ItemSave& save, SqlTextRef tag, SqlTextRef xml);
    // A map's plain text and XML as its row should store them, laid out (GappedText) in m_laid
    // from what the row holds now, so that saving after a small change rewrites only the pages
    // around it. What the row holds is read from the store, unless `laidAsStored` says m_laid
    // holds it already. False, with nothing laid out, for a map whose texts are all short and for
    // a document or table: their texts are stored as they are.
    bool LayLongTexts(Query& q, const ItemSave& save, bool exists, bool laidAsStored);
    HTREEITEM FindFrom(HTREEITEM item, int sid) const;
    void AddLine(const TagResultLine& line);
    void RaiseLineHeight();
    void CreateImages();
    std::vector<int> SubtreeSids(HTREEITEM item) const;
    // The store's message box: `utf8What` failed, and the reason for the result code.
    void TellStoreRefused(const char* utf8What, int resultCode);

    // The splitter goes last, after the tree and the list that live in it.
    PaneSplitter m_splitter;
    CXListBox m_list;
    CTreeCtrlDrag m_tree;
    CImageList m_images;
    CFont m_font;
    int m_lineHeight = 0;
    std::vector<TagResultLine> m_lines;
    HWND m_frame = nullptr;
    // Items by sid as inserted here; checked before use, since the tree moves and deletes
    // items on its own.
    mutable std::unordered_map<int, HTREEITEM> m_itemBySid;
    // Rows deleted with their folder whose items are still being announced one by one.
    std::unordered_set<int> m_rowsGone;
    // By map id: what the map's last save left in its node-search rows.
    std::unordered_map<int, SavedNodeRows> m_savedNodeRows;
    // The node-search rows of one map being read ahead of its save (ReadNodeRowsAhead), on a
    // connection of the reading thread's own.
    struct RowsReadAhead {
        int sid = 0;
        StoreStamp stamp;  // this pane's connection's, taken before the read began
        std::future<std::optional<SavedNodeRows>> rows;
    };
    RowsReadAhead m_rowsAhead;
    // A large map's texts as a save lays them out, in buffers kept between saves: the save reads
    // the stored texts into them and lays the new ones out over them in place, taking no fresh
    // memory, whose first touch costs more than the rest of the save. After a save they hold what
    // the map's row `sid` stores for as long as the store stands at `stamp`: the next save of
    // that map lays its texts out over them without reading the row again.
    struct LaidTexts {
        std::string tag;
        std::string xml;
        int sid = 0;
        StoreStamp stamp;
    };
    LaidTexts m_laid;
    // The item whose label is being edited and its text when the edit began.
    HTREEITEM m_editedItem = nullptr;
    CString m_editedText;
};
