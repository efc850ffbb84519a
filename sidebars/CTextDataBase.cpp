#include "sidebars/CTextDataBase.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"
#include "sidebars/MapSaveMemory.h"
#include "sidebars/MapSaveSettings.h"
#include "sidebars/NodeRowPlan.h"
#include "sidebars/PaneWarning.h"
#include "store/Database.h"
#include "store/GappedText.h"
#include "store/Query.h"
#include "store/StoreProblem.h"
#include "store/Transaction.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// The time column: its margin and its text and back colours.
constexpr int kTimeMargin = 5;
constexpr COLORREF kTimeText = 0x505050;
constexpr COLORREF kTimeBack = 0xF5F5F5;
// The request code of an edited header line: search the tags for its text.
constexpr int kSearchRequest = 2;
// Rows deleted by one statement: well below SQLite's limit of bound values.
constexpr size_t kRowsPerStatement = 400;
// SQLITE_ERROR: a failure that left no result code of its own.
constexpr int kGenericFailure = 1;

int FailureOf(const Query& q) { return q.last_error() != 0 ? q.last_error() : kGenericFailure; }

// "delete from <table> where sid in (?, ?, ...)" for `count` values.
std::string DeleteBySidSql(const char* table, size_t count)
{
    std::string sql = std::string("delete from ") + table + " where sid in (";
    for (size_t i = 0; i < count; ++i) sql += i == 0 ? "?" : ", ?";
    return sql + ")";
}

// A long text bound where it lies.
SqlTextRef Ref(const CString& text) { return {text.GetString(), text.GetLength()}; }
SqlTextRef Ref(const std::string& text) { return {text.data(), static_cast<int>(text.size())}; }

// The row's plain text and XML as stored, where they are text (or a blob), read into `tag` and
// `xml`; left empty where laying out the new text of `tagBytes` or `xmlBytes` would not look at
// it (GappedText).
void ReadStoredTexts(Query& q, int sid, std::string& tag, std::string& xml, size_t tagBytes, size_t xmlBytes)
{
    tag.clear();
    xml.clear();
    if (!q.get_result("select rowid, typeof(stag), typeof(sxml) from sinfo where sid = ?", {sid}) || !q.next_row()) {
        q.release_result();
        return;
    }
    const std::int64_t rowid = q.column_int64(0);
    auto isText = [](std::string_view type) { return type == "text" || type == "blob"; };
    const bool tagIsText = isText(q.column_view(1));
    const bool xmlIsText = isText(q.column_view(2));
    q.release_result();
    auto read = [&](const char* column, std::string& out, size_t newBytes) {
        const std::int64_t stored = q.value_bytes("sinfo", column, rowid);
        if (stored < 0 || GappedText::ReadsStored(static_cast<size_t>(stored), newBytes))
            q.read_whole_value("sinfo", column, rowid, out);
    };
    if (tagIsText) read("stag", tag, tagBytes);
    if (xmlIsText) read("sxml", xml, xmlBytes);
}

// One step of the node rows' digest: a bijection of the state for every value, and of the
// value for every state.
std::uint64_t MixDigest(std::uint64_t state, std::uint64_t value)
{
    state ^= value * 0x9E3779B97F4A7C15ull;
    state = (state ^ (state >> 31)) * 0xD6E8FEB86659FD93ull;
    return state ^ (state >> 29);
}

std::uint64_t MixText(std::uint64_t state, std::string_view text)
{
    const std::size_t length = text.size();
    const char* bytes = text.data();
    state = MixDigest(state, length);
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, bytes + at, 8);
        state = MixDigest(state, chunk);
    }
    if (at < length) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, bytes + at, length - at);
        state = MixDigest(state, chunk);
    }
    return state;
}

// A node-search row's values as one number. Two rows whose titles and codes have the same
// lengths and that differ only within one 8-byte piece of them, or only in the level or the
// symbol, never share it (every step is a bijection); other rows do with a chance of about one
// in 2^64.
std::uint64_t NodeRowDigest(std::string_view title, int firstLevel, int icon, std::string_view code)
{
    std::uint64_t state = MixText(0x6A09E667F3BCC908ull, title);
    state = MixText(state, code);
    const auto level = static_cast<std::uint32_t>(firstLevel);
    const auto symbol = static_cast<std::uint32_t>(icon);
    return MixDigest(state, (std::uint64_t{level} << 32) | symbol);
}

std::uint64_t NodeRowDigest(const NodeIndexRow& row)
{
    return NodeRowDigest(row.Title.view(), row.FirstLevel, row.Icon, row.Code.view());
}

// Rows one statement writes or deletes: 2,503 bound values for inserts (5 a row, and 3 all its rows
// share), well below the 32,766 SQLite allows by default since 3.32 (the store's SQLite is newer).
constexpr size_t kRowsPerInsert = 500;
constexpr size_t kRowidsPerDelete = 500;

// `count` places for bound values: "?, ?, ...".
std::string Placeholders(size_t count)
{
    std::string list;
    for (size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
    return list;
}

// The map's node rows as the store is asked about them while their rowids are chosen: the map's
// rows are those whose sid equals the map's (as the save reads them), the others are any other.
class StoreNodeRows : public NodeRowPlan::Rows {
public:
    StoreNodeRows(Query& q, int sid) : m_q(q), m_sid(sid) {}

    bool OthersBetween(std::int64_t low, std::int64_t high, std::vector<std::int64_t>& rowids) override
    {
        rowids.clear();
        if (!m_q.get_result("select rowid from snode where rowid > ? and rowid < ? and sid is not ? order by rowid",
                            {static_cast<long long>(low), static_cast<long long>(high), m_sid})) {
            m_q.release_result();
            return false;
        }
        while (m_q.next_row()) rowids.push_back(m_q.column_int64(0));
        return Ended();
    }
    bool RowAfter(std::int64_t rowid, std::optional<std::int64_t>& after) override
    {
        return One("select rowid from snode where rowid > ? order by rowid limit 1", {static_cast<long long>(rowid)},
                   after);
    }
    bool RowBefore(std::int64_t rowid, std::optional<std::int64_t>& before) override
    {
        return One("select rowid from snode where rowid < ? order by rowid desc limit 1", {static_cast<long long>(rowid)},
                   before);
    }
    bool FirstRow(std::optional<std::int64_t>& first) override { return One("select min(rowid) from snode", {}, first); }
    bool LastRow(std::optional<std::int64_t>& last) override { return One("select max(rowid) from snode", {}, last); }

private:
    bool One(const char* sql, const SqlParams& params, std::optional<std::int64_t>& value)
    {
        value.reset();
        if (!m_q.get_result(sql, params)) {
            m_q.release_result();
            return false;
        }
        if (m_q.next_row() && m_q.column_type(0) == SQLITE_INTEGER) value = m_q.column_int64(0);
        return Ended();
    }
    bool Ended()
    {
        const bool whole = m_q.last_error() == 0;
        m_q.release_result();
        return whole;
    }

    Query& m_q;
    int m_sid;
};

// What every node row of a map is written with besides its own values.
struct RowValues {
    int sid;
    SqlTextRef folder;
    SqlTextRef map;
    const std::vector<NodeIndexRow>& rows;
};

// A row's own values: its title, level, symbol and code. The texts are bound where they lie,
// not copied for each of a large map's rows.
void AddOwnValues(SqlParams& params, const NodeIndexRow& node)
{
    params.insert(params.end(), {Ref(node.Title), node.FirstLevel, node.Icon, Ref(node.Code)});
}

void AddRowValues(SqlParams& params, const RowValues& values, size_t row)
{
    params.insert(params.end(), {values.sid, values.folder, values.map});
    AddOwnValues(params, values.rows[row]);
}

bool DeleteRowids(Query& q, const std::vector<std::int64_t>& rowids)
{
    static const std::string kMany = "delete from snode where rowid in (" + Placeholders(kRowidsPerDelete) + ")";
    size_t at = 0;
    SqlParams params;
    for (; at + kRowidsPerDelete <= rowids.size(); at += kRowidsPerDelete) {
        params.assign(rowids.begin() + static_cast<std::ptrdiff_t>(at),
                      rowids.begin() + static_cast<std::ptrdiff_t>(at + kRowidsPerDelete));
        if (!q.execute_kept(kMany.c_str(), params)) return false;
    }
    for (; at < rowids.size(); ++at)
        if (!q.execute_kept("delete from snode where rowid = ?", {static_cast<long long>(rowids[at])})) return false;
    return true;
}

// A row to write: its index among the rows, and its rowid.
using RowAt = std::pair<std::size_t, std::int64_t>;

bool UpdateRows(Query& q, const RowValues& values, const std::vector<RowAt>& updates)
{
    SqlParams params;
    for (const auto& [row, rowid] : updates) {
        params.clear();
        AddRowValues(params, values, row);
        params.emplace_back(static_cast<long long>(rowid));
        if (!q.execute_kept("update snode set sid = ?, sname = ?, pname = ?, snodeid = ?, snodelevel = ?, "
                            "snodeicon = ?, snodetext = ? where rowid = ?",
                            params))
            return false;
    }
    return true;
}

// The rows go in by the statement's worth (a first save's hundreds of thousands take a
// thousand statements, not a statement each), the rest one by one. The rows of a statement share
// the map's values, bound once as its first three (?1 to ?3); each row then has its rowid and its
// own values.
bool InsertRows(Query& q, const RowValues& values, const std::vector<RowAt>& inserts)
{
    static const std::string kColumns =
        "insert into snode(rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext) values ";
    static const std::string kSingle = kColumns + "(" + Placeholders(8) + ")";
    static const std::string kMany = [] {
        std::string sql = kColumns;
        for (size_t i = 0; i < kRowsPerInsert; ++i) {
            const std::size_t own = 4 + 5 * i;
            sql += (i == 0 ? "(?" : ", (?") + std::to_string(own) + ", ?1, ?2, ?3";
            for (std::size_t next = own + 1; next < own + 5; ++next) sql += ", ?" + std::to_string(next);
            sql += ")";
        }
        return sql;
    }();
    SqlParams params;
    params.reserve(3 + 5 * kRowsPerInsert);
    for (size_t at = 0; at < inserts.size();) {
        params.clear();
        if (inserts.size() - at < kRowsPerInsert) {
            params.emplace_back(static_cast<long long>(inserts[at].second));
            AddRowValues(params, values, inserts[at].first);
            ++at;
            if (!q.execute_kept(kSingle.c_str(), params)) return false;
            continue;
        }
        params.insert(params.end(), {values.sid, values.folder, values.map});
        for (size_t end = at + kRowsPerInsert; at < end; ++at) {
            params.emplace_back(static_cast<long long>(inserts[at].second));
            AddOwnValues(params, values.rows[inserts[at].first]);
        }
        if (!q.execute_kept(kMany.c_str(), params)) return false;
    }
    return true;
}

// The planned rows at `indices`, with their rowids.
std::vector<RowAt> RowsAt(const std::vector<size_t>& indices, const std::vector<std::int64_t>& rowids)
{
    std::vector<RowAt> rows;
    rows.reserve(indices.size());
    for (const size_t row : indices) rows.emplace_back(row, rowids[row]);
    return rows;
}

// The current row's column as an int, when it holds an integer within an int's range.
std::optional<int> IntIn(Query& q, int column)
{
    if (q.column_type(column) != SQLITE_INTEGER) return std::nullopt;
    const std::int64_t value = q.column_int64(column);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::string_view> TextIn(Query& q, int column)
{
    if (q.column_type(column) != SQLITE_TEXT) return std::nullopt;
    return q.column_view(column);
}

// The page cache a save of `save` wants, in KiB: its node rows and their index, and room for the
// table pages around them; 16 MiB at least. A map's long texts are left out: the pages of its
// row are walked from the file, where helper threads read them ahead (CipherVfs), and the few that
// change stay in the cache until the commit, while a cache holding the whole row took as much
// memory again as the row (a page takes a fifth more than its kilobyte) for little time saved.
// A new row's pages that do not fit go to the file before the commit (new pages need no journal).
int SaveCacheKib(const std::vector<NodeIndexRow>& rows)
{
    std::size_t bytes = 0;
    for (const NodeIndexRow& row : rows)
        bytes += 2 * static_cast<std::size_t>(row.Title.GetLength() + row.Code.GetLength()) + 96;
    constexpr std::size_t kLeastKib = 16 * 1024;
    constexpr std::size_t kMostKib = 1024 * 1024;
    return static_cast<int>(std::clamp(bytes / 1024 + 4096, kLeastKib, kMostKib));
}

// True when `needle` starts at a character boundary of the code page 936 text `hay` at
// `at`: a match that begins on the second byte of a double-byte character is no match.
bool OnCharacterBoundary(std::string_view hay, size_t at)
{
    size_t i = 0;
    while (i < at) i += static_cast<unsigned char>(hay[i]) >= 0x81 && i + 1 < hay.size() ? 2 : 1;
    return i == at;
}

bool ContainsText(std::string_view hay, std::string_view needle)
{
    for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + 1))
        if (OnCharacterBoundary(hay, at)) return true;
    return false;
}

// The local date "yyyymmdd" of a stored time, the month counted from 1.
CString DateLineText(std::int64_t sdate, int* hour, int* minute)
{
    const std::time_t when = static_cast<std::time_t>(sdate);
    std::tm local{};
    localtime_r(&when, &local);
    *hour = local.tm_hour;
    *minute = local.tm_min;
    CString text;
    text.Format("%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

void FillFolderAndMap(std::vector<std::uint32_t>& pixels)
{
    // 32 x 16: a yellow folder in the left half, a written page in the right half, on white.
    std::fill(pixels.begin(), pixels.end(), 0x00FFFFFFu);
    auto set = [&](int x, int y, std::uint32_t colour) { pixels[static_cast<size_t>(y * 32 + x)] = colour; };
    for (int y = 4; y < 14; ++y)
        for (int x = 1; x < 15; ++x) set(x, y, y == 4 || y == 13 || x == 1 || x == 14 ? 0x00806000u : 0x00F0C850u);
    for (int x = 2; x < 7; ++x) set(x, 3, 0x00806000u);
    for (int y = 1; y < 15; ++y)
        for (int x = 19; x < 29; ++x) set(x, y, y == 1 || y == 14 || x == 19 || x == 28 ? 0x00404080u : 0x00FAFAFAu);
    for (int y = 4; y < 13; y += 2)
        for (int x = 21; x < 27; ++x) set(x, y, 0x003050C0u);
}

} // namespace

// ---- pane -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTextDataBase, CStatic)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_NOTIFY(TVN_BEGINLABELEDIT, CTextDataBase::kTreeId, &CTextDataBase::OnTreeBeginLabelEdit)
    ON_NOTIFY(TVN_ENDLABELEDIT, CTextDataBase::kTreeId, &CTextDataBase::OnTreeEndLabelEdit)
    ON_MESSAGE(WM_OPEN_ITEM, &CTextDataBase::OnTreeOpenItem)
    ON_MESSAGE(WM_TREE_ITEM_MOVED, &CTextDataBase::OnTreeToFrame)
    ON_MESSAGE(WM_TREE_ITEM_DELETED, &CTextDataBase::OnTreeToFrame)
    ON_MESSAGE(WM_TREE_RENAMED, &CTextDataBase::OnTreeToFrame)
    ON_MESSAGE(WM_TREE_FOLDER_ADDED, &CTextDataBase::OnTreeToFrame)
    ON_MESSAGE(WM_TREE_LABEL_EDIT, &CTextDataBase::OnTreeLabelEdit)
    ON_MESSAGE(WM_TREE_DELETE_ROWS, &CTextDataBase::OnTreeDeleteRows)
END_MESSAGE_MAP()

// The stored rows are lined up with the new ones by their digests (NodeRowPlan): rows that stay
// are not written, changed rows are written over, and added rows go between the rowids of the
// rows around them. The map's rows read back (in rowid order, as any read of the table without
// an order gives them) as deleting and inserting them all would leave them, and an unchanged map
// writes none.
bool CTextDataBase::PlanNodeRows(NodeRowPlan::Rows& table, const ItemSave& save, const CString& folder,
                                 const SavedNodeRows& known, std::vector<NodeIndexRow>* handedOver,
                                 NodeRowWrites& writes)
{
    const std::vector<NodeIndexRow>& rows = *save.nodeRows;
    SavedNodeRows& now = writes.now;
    now.folder = folder;
    now.name = save.name;
    now.digests.resize(rows.size());
    for (size_t at = 0; at < rows.size(); ++at) now.digests[at] = NodeRowDigest(rows[at]);
    // The map renamed or moved: every row takes the new names at once, and the rows compare by
    // their other values.
    writes.renamed = (known.folder != folder || known.name != save.name) && !known.rowids.empty();
    NodeRowPlan plan;
    if (!plan.Make(known.rowids, known.digests, now.digests, table)) return false;
    writes.deletes = plan.Deletes();
    writes.updates = RowsAt(plan.Updates(), plan.Rowids());
    writes.inserts = RowsAt(plan.Inserts(), plan.Rowids());
    now.rowids = plan.TakeRowids();
    writes.rows = &rows;
    writes.cacheKib = SaveCacheKib(rows);
    if (!handedOver) return true;
    // Of the rows handed over, only those written are kept: all of them at a first save, taken
    // whole, else the few that changed, taken one by one with their indices renumbered.
    writes.rows = &writes.held;
    if (writes.updates.size() + writes.inserts.size() == rows.size()) {
        writes.held = std::move(*handedOver);
        return true;
    }
    writes.held.reserve(writes.updates.size() + writes.inserts.size());
    for (auto* list : {&writes.updates, &writes.inserts}) {
        for (RowAt& row : *list) {
            writes.held.push_back(std::move((*handedOver)[row.first]));
            row.first = writes.held.size() - 1;
        }
    }
    std::vector<NodeIndexRow>().swap(*handedOver);
    return true;
}

// The names first, then the deletes, the rows written over and the rows inserted.
bool CTextDataBase::WriteNodeRows(Query& q, int sid, const NodeRowWrites& writes)
{
    const SqlTextRef folder = Ref(writes.now.folder);
    const SqlTextRef name = Ref(writes.now.name);
    if (writes.renamed && !q.execute("update snode set sname = ?, pname = ? where sid = ?", {folder, name, sid}))
        return false;
    const RowValues values{sid, folder, name, *writes.rows};
    return DeleteRowids(q, writes.deletes) && UpdateRows(q, values, writes.updates) &&
           InsertRows(q, values, writes.inserts);
}

std::optional<CTextDataBase::SavedNodeRows> CTextDataBase::ReadStoredNodeRows(Query& q, int sid)
{
    // One step more of the digest for a row that no save writes as it stands (values of other
    // types, other names than the first row's): it then equals a written row's only by a chance
    // of one in 2^64, and the save rewrites the row.
    constexpr std::uint64_t kNotAsWritten = 0x4F44445F524F57ull;
    if (!q.get_result("select rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, snodetext from snode "
                      "where sid = ? order by rowid",
                      {sid})) {
        q.release_result();
        return std::nullopt;
    }
    SavedNodeRows read;
    while (q.next_row()) {
        const auto folder = TextIn(q, 2);
        const auto map = TextIn(q, 3);
        if (read.rowids.empty() && folder && map) {
            read.folder = CString(folder->data(), static_cast<int>(folder->size()));
            read.name = CString(map->data(), static_cast<int>(map->size()));
        }
        const auto title = TextIn(q, 4);
        const auto level = IntIn(q, 5);
        const auto icon = IntIn(q, 6);
        const auto code = TextIn(q, 7);
        std::uint64_t digest = NodeRowDigest(title.value_or(""), level.value_or(0), icon.value_or(0), code.value_or(""));
        const bool asWritten = IntIn(q, 1) == sid && folder && *folder == read.folder.view() && map &&
                               *map == read.name.view() && title && level && icon && code;
        if (!asWritten) digest = MixDigest(digest, kNotAsWritten);
        read.rowids.push_back(q.column_int64(0));
        read.digests.push_back(digest);
    }
    const bool whole = q.last_error() == 0;
    q.release_result();
    if (!whole) return std::nullopt;
    return read;
}

void CTextDataBase::ReadNodeRowsAhead(int sid)
{
    if (sid <= 0) return;
    // Only before the map's first save in this session: the saves after it mostly compare with
    // what the save before them left. (Read again on a second connection after other writes, the
    // rows made those saves slower, as measured, not faster.)
    if (m_savedNodeRows.count(sid) != 0) return;
    Database db(store::kStoreFileName);
    Query q(db);
    const StoreStamp now = q.stamp();
    if (!now.valid) return;
    if (m_rowsAhead.sid == sid && m_rowsAhead.stamp == now && m_rowsAhead.rows.valid()) return;
    m_rowsAhead = {};  // an earlier read ends first
    try {
        // The thread opens its own connection on the store: a connection serves one thread at a time.
        m_rowsAhead.rows = std::async(std::launch::async, [path = db.path(), sid] {
            Database own(path.GetString());
            Query read(own);
            return ReadStoredNodeRows(read, sid);
        });
    } catch (const std::system_error&) {
        return;  // no thread to be had: the save reads the rows itself
    }
    m_rowsAhead.sid = sid;
    m_rowsAhead.stamp = now;
}

void CTextDataBase::ReleaseSaveBuffers()
{
    // Swapped with empty strings, the blocks go with them; clear() and even the assignment of an
    // empty string keep the block for the next text.
    std::string().swap(m_laid.tag);
    std::string().swap(m_laid.xml);
    m_laid.sid = 0;
    // And the store's page cache and records, which SQLite's heap kept for the next save.
    MapSaveMemory::NoLargeMapLeft();
}

std::optional<CTextDataBase::SavedNodeRows> CTextDataBase::TakeRowsReadAhead(int sid)
{
    if (m_rowsAhead.sid != sid || !m_rowsAhead.rows.valid()) return std::nullopt;
    RowsReadAhead ahead = std::exchange(m_rowsAhead, {});
    std::optional<SavedNodeRows> rows;
    try {
        rows = ahead.rows.get();
    } catch (const std::exception&) {
        return std::nullopt;  // the read failed (no memory): the save reads the rows itself
    }
    if (rows) rows->stamp = ahead.stamp;
    return rows;
}

CTextDataBase::CTextDataBase() = default;
CTextDataBase::~CTextDataBase() = default;

BOOL CTextDataBase::CreatePane(CWnd* parent, const RECT& rect, UINT id)
{
    return Create("", WS_VISIBLE | WS_CLIPCHILDREN | SS_NOTIFY, rect, parent, id);
}

std::int64_t CTextDataBase::Now() const { return static_cast<std::int64_t>(std::time(nullptr)); }

int CTextDataBase::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1) return -1;
    const CRect none(0, 0, 0, 0);
    // The tree and the result list share the pane through a splitter whose divider the user
    // drags; both are its children.
    CRect client;
    GetClientRect(&client);
    if (!m_splitter.Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, kSplitterId)) return -1;
    // Child, visible, vertical bar, notify, owner-drawn fixed lines with their strings.
    if (!m_list.Create(0x50200151, none, &m_splitter, kListId)) return -1;
    if (!m_tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS |
                           TVS_SHOWSELALWAYS,
                       none, &m_splitter, kTreeId))
        return -1;
    m_list.SetTimeColumn(kTimeMargin, kTimeText, kTimeBack);
    m_list.SetRequestTarget(m_frame, kSearchRequest);
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
    m_list.SetFont(&m_font);
    CreateImages();
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    m_tree.SetFont(&m_font);
    m_tree.SetOwnerWindow(GetSafeHwnd());
    m_tree.SetLabelCheckWindow(GetSafeHwnd());
    m_tree.SetUniqueNames(true);
    // Tree above, results below, half each at first; resize mode 2 shares a change of the
    // pane's height between both.
    m_splitter.AddRow();
    m_splitter.AddRow();
    m_splitter.AddColumn();
    m_splitter.SetWindow(0, 0, m_tree.GetSafeHwnd());
    m_splitter.SetWindow(1, 0, m_list.GetSafeHwnd());
    m_splitter.SetResizeMode(2);
    m_splitter.SetRowPercents({50, 50});
    m_splitter.Update();
    return 0;
}

void CTextDataBase::CreateImages()
{
    std::vector<std::uint32_t> pixels(32 * 16);
    FillFolderAndMap(pixels);
    HBITMAP bitmap = ::CreateBitmap(32, 16, 1, 32, pixels.data());
    m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1);
    CBitmap strip;
    strip.Attach(bitmap);
    m_images.Add(&strip, RGB(255, 255, 255));
}

void CTextDataBase::OnSize(UINT, int cx, int cy)
{
    if (!m_splitter.GetSafeHwnd()) return;
    m_splitter.MoveWindow(0, 0, cx, cy);
    m_tree.Invalidate();
    m_list.Invalidate();
    m_splitter.Update();
}

void CTextDataBase::SetFrameWindow(HWND frame)
{
    m_frame = frame;
    // Map lines ask the frame to open their map; an edited header line asks it to search.
    if (m_list.GetSafeHwnd()) m_list.SetRequestTarget(frame, kSearchRequest);
}

LRESULT CTextDataBase::OnTreeOpenItem(WPARAM, LPARAM sid)
{
    if (m_frame) ::PostMessage(m_frame, WM_FRAME_REQUEST, kFrameRequestOpenItem, sid);
    return 0;
}

LRESULT CTextDataBase::OnTreeToFrame(WPARAM wParam, LPARAM lParam)
{
    const MSG* current = GetCurrentMessage();
    if (!m_frame || !current) return 0;
    return ::SendMessage(m_frame, current->message, wParam, lParam);
}

bool CTextDataBase::MoveItemRow(HTREEITEM parent, HTREEITEM item)
{
    if (!parent || parent == TVI_ROOT || !item) return false;
    const MapTreeItemData moved = m_tree.DataOf(item);
    const MapTreeItemData into = m_tree.DataOf(parent);
    if (!moved.present || !into.present) return false;
    return MoveMap(moved.sid, into.sid);
}

bool CTextDataBase::DeleteItemRow(HTREEITEM item)
{
    const MapTreeItemData data = m_tree.DataOf(item);
    if (!data.present) return false;
    if (m_rowsGone.erase(data.sid) > 0) return true;
    return DeleteMap(data.sid);
}

LRESULT CTextDataBase::OnTreeLabelEdit(WPARAM info, LPARAM)
{
    // Every edit the tree allows is allowed; the text it starts from is kept in case the
    // store refuses the new one and cannot be read for the name it kept.
    const auto* display = reinterpret_cast<const NMTVDISPINFO*>(info);
    m_editedItem = display ? display->item.hItem : nullptr;
    m_editedText = m_editedItem ? m_tree.GetItemText(m_editedItem) : CString();
    return 0;
}

bool CTextDataBase::RenameItemRow(HTREEITEM item)
{
    const MapTreeItemData data = m_tree.DataOf(item);
    if (!data.present) return false;
    const int failure = RenameMap(data.sid, m_tree.GetItemText(item));
    if (failure == 0) return true;
    // The tree goes back to what the store holds.
    CString kept = item == m_editedItem ? m_editedText : CString();
    {
        Database db(store::kStoreFileName);
        Query q(db);
        if (q.get_result("select sname from sinfo where sid = ?", {data.sid}) && q.next_row()) {
            const char* stored = q.column_text(0);
            kept = stored ? stored : "";
        }
        q.release_result();
    }
    if (!kept.IsEmpty()) m_tree.SetItemText(item, kept);
    if (failure == kRowMissing)
        TellStoreRefused("改名失败: 资料库中已经没有这一项.", 0);
    else
        TellStoreRefused("改名失败, 仍使用资料库中的名称.", failure);
    return false;
}

std::vector<int> CTextDataBase::SubtreeSids(HTREEITEM item) const
{
    std::vector<int> sids;
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        HTREEITEM current = pending.back();
        pending.pop_back();
        const MapTreeItemData data = m_tree.DataOf(current);
        if (data.present) sids.push_back(data.sid);
        for (HTREEITEM child = m_tree.GetChildItem(current); child; child = m_tree.GetNextSiblingItem(child))
            pending.push_back(child);
    }
    return sids;
}

bool CTextDataBase::DeleteSubtreeRows(HTREEITEM item)
{
    if (!item) return false;
    m_rowsGone.clear();
    const std::vector<int> sids = SubtreeSids(item);
    const int failure = DeleteRows(sids);
    if (failure != 0) {
        TellStoreRefused("删除失败, 目录和其中的导图都保持原样.", failure);
        return false;
    }
    m_rowsGone.insert(sids.begin(), sids.end());
    return true;
}

LRESULT CTextDataBase::OnTreeDeleteRows(WPARAM item, LPARAM)
{
    return DeleteSubtreeRows(reinterpret_cast<HTREEITEM>(item)) ? 0 : 1;
}

void CTextDataBase::TellStoreRefused(const char* utf8What, int resultCode)
{
    CString text = Gbk(utf8What);
    if (resultCode != 0) text += "\n" + store::StoreWriteFailureText(resultCode);
    sidebar::WarnUser(GetSafeHwnd(), text, Gbk("告警"));
}

bool CTextDataBase::AddFolderRow(HTREEITEM parent, HTREEITEM item)
{
    const MapTreeItemData into = m_tree.DataOf(parent == TVI_ROOT ? nullptr : parent);
    const int sid = into.present ? InsertMap(0, into.sid, m_tree.GetItemText(item), CString(""), CString(""),
                                             kKindFolder, 0)
                                 : -1;
    if (sid < 0) {
        m_tree.DeleteItem(item);
        return false;
    }
    m_tree.SetItemData(item, static_cast<DWORD_PTR>(MapTreeItemData::Pack(sid, kKindFolder)));
    return true;
}

// ---- store operations -------------------------------------------------------------------------

bool CTextDataBase::DeleteMap(int sid) { return DeleteRows({sid}) == 0; }

int CTextDataBase::DeleteRows(const std::vector<int>& sids)
{
    Database db(store::kStoreFileName);
    Query q(db);
    // The maps' node-search rows and node pages go with their rows, or every search would
    // still find the maps and their pictures and files would stay in the store for ever.
    if (!q.execute("begin immediate")) return FailureOf(q);
    bool ok = true;
    for (size_t from = 0; ok && from < sids.size(); from += kRowsPerStatement) {
        const size_t count = std::min(kRowsPerStatement, sids.size() - from);
        SqlParams values(sids.begin() + static_cast<long>(from), sids.begin() + static_cast<long>(from + count));
        ok = q.execute(DeleteBySidSql("sinfo", count).c_str(), values);
    }
    ok = ok && DeleteMapRows(q, sids);
    if (ok) ok = q.execute("commit");
    if (ok) return 0;
    const int failure = FailureOf(q);
    q.execute("rollback");
    return failure;
}

bool CTextDataBase::MoveMap(int sid, int parentSid) { return MoveMaps({{sid, parentSid}}); }

bool CTextDataBase::MoveMaps(const std::vector<std::pair<int, int>>& moves)
{
    Database db(store::kStoreFileName);
    Query q(db);
    if (!q.execute("begin immediate")) return false;
    bool ok = true;
    for (const auto& [sid, parent] : moves) {
        ok = q.execute("update sinfo set spid = ? where sid = ?", {parent, sid});
        if (!ok) break;
    }
    if (ok) ok = q.execute("commit");
    if (!ok) q.execute("rollback");
    return ok;
}

int CTextDataBase::RenameMap(int sid, const CString& name)
{
    Database db(store::kStoreFileName);
    Query q(db);
    if (!q.execute("update sinfo set sname = ? where sid = ?", {name, sid})) return FailureOf(q);
    // The same connection tells how many rows the update found.
    const int changed = q.get_int("select changes()");
    if (q.last_error() != 0) return FailureOf(q);
    return changed > 0 ? 0 : kRowMissing;
}

bool CTextDataBase::UpdateMap(Query& q, const ItemSave& save, SqlTextRef tag, SqlTextRef xml)
{
    const long long now = static_cast<long long>(Now());
    if (!save.properties)
        return q.execute("update sinfo set sname = ?, stag = ?, sxml = ?, sdate = ? where sid = ?",
                         {save.name, tag, xml, now, save.id});
    // The row in one statement, so that SQLite rewrites the row (and its long XML) once. A row
    // that keeps its size is overwritten in place, and only the pages whose bytes changed are
    // written.
    const MapPropertiesRecord& p = *save.properties;
    return q.execute("update sinfo set sname = ?, stag = ?, sxml = ?, sdate = ?, stxt = ?, scolor = ?, sstate = ?, "
                     "spass = ?, sdate1 = ?, sdate2 = ?, spercent = ?, sresource = ?, sshape = ? where sid = ?",
                     {save.name, tag, xml, now, p.stxt, p.scolor, p.sstate, p.spass, p.sdate1,
                      p.sdate2, p.spercent, p.sresource, p.sshape, save.id});
}

int CTextDataBase::MapExists(int sid)
{
    Database db(store::kStoreFileName);
    Query q(db);
    return q.get_int("select count(*) from sinfo where sid = ?", {sid});
}

CString CTextDataBase::LoadMapText(int sid)
{
    Database db(store::kStoreFileName);
    Query q(db);
    const char* text = q.get_text("select stxt from sinfo where sid = ?", {sid});
    return CString(text ? text : "");
}

int CTextDataBase::InsertMap(int sid, int parentSid, const CString& name, const CString& tag, const CString& xml,
                             int kind, int slist)
{
    return InsertMapEx(sid, parentSid, name, tag, xml, kind, slist, Now());
}

int CTextDataBase::InsertMapEx(int sid, int parentSid, const CString& name, const CString& tag, const CString& xml,
                               int kind, int slist, std::int64_t sdate)
{
    if (sid == 0) sid = NextZid();
    if (sid < 0) return -1;
    Database db(store::kStoreFileName);
    Query q(db);
    // The look for the id and the insert in one transaction: no other connection's row of that
    // id comes between them.
    Transaction transaction(q);
    if (!transaction.Open()) return -1;
    return InsertRow(q, sid, parentSid, name, Ref(tag), Ref(xml), kind, slist, sdate) && transaction.Commit() ? sid
                                                                                                             : -1;
}

bool CTextDataBase::InsertRow(Query& q, int sid, int parentSid, const CString& name, SqlTextRef tag, SqlTextRef xml,
                              int kind, int slist, std::int64_t sdate, const MapPropertiesRecord* properties)
{
    // A row that already has the id is another item's: no second row of that id goes in beside it.
    // It is looked for apart: an insert whose values are chosen by reading the table it writes
    // first copies its whole row aside, a large map's texts once more into a temporary file.
    const int held = q.get_int("select count(*) from sinfo where sid = ?", {sid});
    if (q.last_error() != 0 || held != 0) return false;
    const long long date = static_cast<long long>(sdate);
    if (!properties)
        return q.execute("insert into sinfo(sid, spid, sdate, sname, stag, sxml, stree, slist, sconcern, scolor, "
                         "sstate) values (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)",
                         {sid, parentSid, date, name, tag, xml, kind, slist});
    // A map's properties go in with the row: written after it, they would rebuild the whole row
    // (and its long texts) once more.
    const MapPropertiesRecord& p = *properties;
    return q.execute("insert into sinfo(sid, spid, sdate, sname, stag, sxml, stree, slist, sconcern, scolor, sstate, "
                     "stxt, spass, sdate1, sdate2, spercent, sresource, sshape) "
                     "values (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {sid, parentSid, date, name, tag, xml, kind, slist, p.scolor, p.sstate, p.stxt, p.spass,
                      p.sdate1, p.sdate2, p.spercent, p.sresource, p.sshape});
}

int CTextDataBase::NextMapId(int kind) { return kind != 0 ? NextZid2() : NextZid(); }

int CTextDataBase::NameExists(const CString& name)
{
    Database db(store::kStoreFileName);
    Query q(db);
    return q.get_int("select count(*) from sinfo where spid = 1 and slist = 0 and sname = ?", {name});
}

bool CTextDataBase::LayLongTexts(Query& q, const ItemSave& save, bool exists, bool laidAsStored)
{
    const bool isMap = save.slist == 0;
    const auto longText = [](const CString& text) {
        return static_cast<size_t>(text.GetLength()) >= GappedText::kLeastBytes;
    };
    if (!isMap || (!longText(save.tag) && save.xml.size() < GappedText::kLeastBytes)) return false;
    if (exists && !laidAsStored) {
        ReadStoredTexts(q, save.id, m_laid.tag, m_laid.xml, static_cast<size_t>(save.tag.GetLength()), save.xml.size());
    } else if (!exists) {
        m_laid.tag.clear();
        m_laid.xml.clear();
    }
    GappedText::Lay(m_laid.tag, save.tag.view());
    // The XML is laid out from the pieces it was printed in, never put together in one block.
    std::vector<std::string_view> xmlPieces;
    xmlPieces.reserve(save.xml.Pieces().size());
    for (const ChunkedText::Piece& piece : save.xml.Pieces()) xmlPieces.push_back(piece.view());
    GappedText::Lay(m_laid.xml, xmlPieces);
    return true;
}

SaveOutcome CTextDataBase::SaveMap(const ItemSave& save)
{
    const SaveOutcome written = WriteMap(save);
    ShowWrittenMap(save, written);
    return written;
}

void CTextDataBase::ShowWrittenMap(const ItemSave& save, const SaveOutcome& written)
{
    if (!written || !written.inserted) return;
    InsertTreeItem(save.id, 1, save.name, kKindMap, save.slist);
    if (m_tree.GetSafeHwnd()) m_tree.Invalidate();
}

SaveOutcome CTextDataBase::WriteMap(const ItemSave& save, const SaveHandover& handover)
{
    const auto failed = [](const Query& q, SaveOutcome::Stage stage) { return SaveOutcome{stage, FailureOf(q)}; };
    // Made first, so that its give-back comes once the connection has let go of its pages.
    MapSaveMemory memory;
    Database db(store::kStoreFileName);
    Query q(db);
    MapSaveSettings settings(q);
    q.set_lock_wait_report(save.lockWait);
    // Read ahead, the rows' read ends before the transaction begins.
    NodeRowsLeft left = TakeNodeRowsLeft(save.id);
    Transaction transaction(q);
    if (!transaction.Open()) return failed(q, SaveOutcome::Stage::Start);
    const StoreStamp atStart = q.stamp();
    std::optional<SavedNodeRows> stillValid = StillValid(std::move(left), atStart);
    // What the texts were laid out as at the map's last save is what its row holds while
    // nothing was written since; from here on it is unknown until this save has committed.
    const bool laidAsStored = m_laid.sid == save.id && m_laid.stamp == atStart;
    m_laid.sid = 0;
    const bool exists = q.get_int("select count(*) from sinfo where sid = ?", {save.id}) > 0;
    if (q.last_error() != 0) return failed(q, SaveOutcome::Stage::Write);
    if (exists && save.newItem) return SaveOutcome{SaveOutcome::Stage::Clash, 0};
    if (exists && !KeepStoredCopy(q, save)) return failed(q, SaveOutcome::Stage::Write);
    // The node rows' writes are planned before the row and carried out after it: the rows handed
    // over are let go of (but for the few written) before the row's record is made, and the
    // record is gone before the node rows' pages are cached. A map with no rows stored lets go of
    // none: its plan is made apart while the texts are laid out and the row is written.
    NodeRowPlanning planning;
    if (save.nodeRows && !PlanMapNodeRows(q, save, exists, std::move(stillValid), handover.nodeRows, planning))
        return failed(q, SaveOutcome::Stage::Write);
    const bool laid = LayLongTexts(q, save, exists, laidAsStored);
    memory.TextsLaidOut(laid, m_laid.tag.size() + m_laid.xml.size(), exists, handover.tag, handover.nodeRows != nullptr);
    if (!WriteMapRow(q, save, exists, laid)) return failed(q, SaveOutcome::Stage::Write);
    if (save.nodeRows && !EndNodeRowPlan(q, save, handover.nodeRows, planning))
        return failed(q, SaveOutcome::Stage::Write);
    std::optional<NodeRowWrites>& rowWrites = planning.writes;
    if (rowWrites) {
        settings.WidenCache(rowWrites->cacheKib);
        if (!WriteNodeRows(q, save.id, *rowWrites)) return failed(q, SaveOutcome::Stage::Write);
    }
    // A map saved as a new item takes the node pages of the one it was along, in this transaction.
    if (save.pagesFrom > 0 && !CopyNodePages(q, save.pagesFrom, save.id)) return failed(q, SaveOutcome::Stage::Write);
    if (!transaction.Commit())
        return SaveOutcome{SaveOutcome::Stage::Commit,
                           transaction.CommitFailure() != 0 ? transaction.CommitFailure() : kGenericFailure};
    RememberWritten(save.id, q.stamp(), rowWrites, laid);
    SaveOutcome written;
    written.inserted = !exists;
    return written;
}

CTextDataBase::NodeRowsLeft CTextDataBase::TakeNodeRowsLeft(int sid)
{
    NodeRowsLeft left;
    if (const auto saved = m_savedNodeRows.find(sid); saved != m_savedNodeRows.end()) {
        left.lastSave = std::move(saved->second);
        m_savedNodeRows.erase(saved);
    }
    left.readAhead = TakeRowsReadAhead(sid);
    return left;
}

std::optional<CTextDataBase::SavedNodeRows> CTextDataBase::StillValid(NodeRowsLeft left, const StoreStamp& atStart)
{
    if (left.lastSave.stamp == atStart) return std::move(left.lastSave);
    if (left.readAhead && left.readAhead->stamp == atStart) return std::move(left.readAhead);
    return std::nullopt;
}

bool CTextDataBase::KeepStoredCopy(Query& q, const ItemSave& save) const
{
    // The copy and the new text commit together: the stored text is never gone without its copy.
    if (save.keepStoredAs.IsEmpty()) return true;
    return q.execute("insert into sinfo(sid, spid, sdate, sname, stag, sxml, stree, slist, sconcern, scolor, sstate) "
                     "select ?, 1, ?, ?, stag, sxml, 9, ?, 0, 0, 0 from sinfo where sid = ?",
                     {save.keptId, static_cast<long long>(Now()), save.keepStoredAs, save.slist, save.id});
}

bool CTextDataBase::PlanMapNodeRows(Query& q, const ItemSave& save, bool exists, std::optional<SavedNodeRows> left,
                                    std::vector<NodeIndexRow>* handedOver, NodeRowPlanning& planning)
{
    // The folder the row is in, or for a new row the one it goes into (InsertRow puts it under
    // row 1).
    planning.folder =
        exists ? q.get_text("select distinct sname from sinfo where sid in ( select spid from sinfo where sid = ? )",
                            {save.id})
               : q.get_text("select sname from sinfo where sid = 1");
    // The stored rows: what the last save left while the store stands as it left it, else read now.
    if (!left) left = ReadStoredNodeRows(q, save.id);
    if (!left) return false;
    planning.stored = std::move(*left);
    if (planning.stored.rowids.empty() && PlanApart(q, save, handedOver, planning)) return true;
    const bool planned = PlanOnStore(q, save, handedOver, planning);
    // Let go of before the row's record is made.
    planning.stored = SavedNodeRows();
    return planned;
}

bool CTextDataBase::PlanOnStore(Query& q, const ItemSave& save, std::vector<NodeIndexRow>* handedOver,
                                NodeRowPlanning& planning)
{
    planning.writes.emplace();
    StoreNodeRows table(q, save.id);
    return PlanNodeRows(table, save, planning.folder, planning.stored, handedOver, *planning.writes);
}

bool CTextDataBase::PlanApart(Query& q, const ItemSave& save, std::vector<NodeIndexRow>* handedOver,
                              NodeRowPlanning& planning)
{
    StoreNodeRows table(q, save.id);
    if (!planning.ends.Read(table)) return false;
    planning.writes.emplace();
    try {
        // The save's thread reads neither the rows nor `planning` until the plan has ended.
        planning.apart = std::async(std::launch::async, [&save, handedOver, &planning] {
            return PlanNodeRows(planning.ends, save, planning.folder, planning.stored, handedOver, *planning.writes);
        });
    } catch (const std::system_error&) {
        return false;  // no thread to be had: planned on the save's thread
    }
    return true;
}

bool CTextDataBase::EndNodeRowPlan(Query& q, const ItemSave& save, std::vector<NodeIndexRow>* handedOver,
                                   NodeRowPlanning& planning)
{
    if (!planning.apart.valid()) return true;
    if (planning.apart.get()) return true;
    // The table's ends did not answer (its rows leave no room there), or the plan failed: it lets
    // go of nothing before it succeeds, and is made again on the store.
    return PlanOnStore(q, save, handedOver, planning);
}

bool CTextDataBase::WriteMapRow(Query& q, const ItemSave& save, bool exists, bool laid)
{
    // Laid-out texts are bound from m_laid; a text stored as it is (short) in one block.
    const CString wholeXml = laid ? CString() : save.xml.Joined();
    const SqlTextRef tag = laid ? Ref(m_laid.tag) : Ref(save.tag);
    const SqlTextRef xml = laid ? Ref(m_laid.xml) : Ref(wholeXml);
    return exists ? UpdateMap(q, save, tag, xml)
                  : InsertRow(q, save.id, 1, save.name, tag, xml, kKindMap, save.slist, Now(), save.properties);
}

void CTextDataBase::RememberWritten(int sid, const StoreStamp& committed, std::optional<NodeRowWrites>& rowWrites,
                                    bool laid)
{
    if (rowWrites) {
        rowWrites->now.stamp = committed;
        m_savedNodeRows[sid] = std::move(rowWrites->now);
    }
    if (laid) {
        m_laid.sid = sid;
        m_laid.stamp = committed;
    }
}

int CTextDataBase::AddMapItem(const CString& name, const CString& tag, const CString& xml, std::int64_t date)
{
    int sid = -1;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // The id and the row are written together: a row the store refuses (or a commit it
        // refuses) hands out no id, and no id is given out without its row.
        Transaction transaction(q);
        if (!transaction.Open()) return -1;
        sid = q.get_int("select max(zid) from zsid");
        const bool written = q.last_error() == 0 && sid > 0 && q.execute("update zsid set zid = ?", {sid + 1}) &&
                             InsertRow(q, sid, 1, name, Ref(tag), Ref(xml), kKindMap, 0, date);
        if (!written || !transaction.Commit()) return -1;
    }
    InsertTreeItem(sid, 1, name, kKindMap, 0);
    if (m_tree.GetSafeHwnd()) m_tree.Invalidate();
    return sid;
}

bool CTextDataBase::MakeNoteFromMap(const CString& name, const std::vector<CString>& lines)
{
    Database db(store::kStoreFileName);
    Query q(db);
    if (!q.execute("begin immediate")) return false;
    const int existing = q.get_int("select count(*) from snote where stype = 0 and sname = ?", {name});
    if (q.last_error() != 0 || existing > 0) {
        q.execute("rollback");
        return false;
    }
    // The note takes the counter's value plus one and its lines the ids after it; the counter
    // keeps the last id given.
    const int noteId = q.get_int("select max(qid) from qsid") + 1;
    bool ok = q.last_error() == 0 && q.execute("update qsid set qid = ?", {noteId}) &&
              q.execute("insert into snote(sid, sname, scolor, spercent, stype) values(?, ?, 0, 0, 0)", {noteId, name});
    int lineId = noteId;
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        ++lineId;
        ok = q.execute("insert into sitem(sid, scid, stext, stype) values (?, ?, ?, 0)", {noteId, lineId, lines[i]});
    }
    ok = ok && q.execute("update qsid set qid = ?", {lineId}) && q.execute("commit");
    if (!ok) q.execute("rollback");
    return ok;
}

void CTextDataBase::AppendResultLine(CXListBox& list, std::vector<TagResultLine>& lines, const TagResultLine& line)
{
    if (list.GetSafeHwnd()) {
        const int index = list.AddLine(line.color, 1, line.text);
        if (index < 0) return;
        // A full list dropped its oldest lines to make room: the model follows.
        const size_t dropped = lines.size() + 1 - static_cast<size_t>(list.GetCount());
        if (dropped > 0 && dropped <= lines.size()) lines.erase(lines.begin(), lines.begin() + static_cast<long>(dropped));
        XListLineRecord record;
        record.hour = line.hour;
        record.minute = line.minute;
        record.kind = line.kind;
        record.itemId = line.sid;
        list.SetLineRecord(index, record);
    }
    lines.push_back(line);
}

int CTextDataBase::RaiseResultLineHeight(CXListBox& list, int current)
{
    if (!list.GetSafeHwnd()) return current;
    const int reported = list.GetItemHeight(0);
    if (reported <= 0 || reported == current) return current;
    const int raised = reported * 3 / 2;
    list.SetItemHeight(0, static_cast<UINT>(raised));
    return raised;
}

void CTextDataBase::AddLine(const TagResultLine& line) { AppendResultLine(m_list, m_lines, line); }

void CTextDataBase::RaiseLineHeight() { m_lineHeight = RaiseResultLineHeight(m_list, m_lineHeight); }

void CTextDataBase::ResetResultList()
{
    m_lines.clear();
    if (m_list.GetSafeHwnd()) m_list.ResetList();
    TagResultLine header;
    header.text = "[...]";
    header.color = 9;
    header.kind = TagResultLine::Header;
    AddLine(header);
    RaiseLineHeight();
}

void CTextDataBase::SearchByTag(const CString& text)
{
    if (text.IsEmpty()) {
        ResetResultList();
        return;
    }
    m_lines.clear();
    if (m_list.GetSafeHwnd()) m_list.ResetList();
    TagResultLine header;
    header.text = "[" + text + "]";
    header.color = 9;
    header.kind = TagResultLine::Header;
    AddLine(header);

    Database db(store::kStoreFileName);
    Query q(db);
    // The store narrows by bytes; the exact match on whole characters is checked here.
    q.get_result("select sid, sdate, sname, scolor, stag from sinfo "
                 "where instr(cast(stag as blob), cast(? as blob)) > 0 order by sdate",
                 {text});
    const std::string_view needle(text.GetString(), static_cast<size_t>(text.GetLength()));
    while (q.next_row()) {
        // The whole tag, by its length: a stray zero byte in it hides nothing after it.
        if (!ContainsText(q.column_view(4), needle)) continue;
        const int sid = q.column_int(0);
        const auto sdate = static_cast<std::int64_t>(q.column_double(1));
        const char* name = q.column_text(2);
        TagResultLine line;
        line.text = name ? name : "";
        line.color = q.column_int(3);
        line.sid = sid;
        if (sdate != 0) {
            TagResultLine date;
            date.text = DateLineText(sdate, &line.hour, &line.minute);
            date.color = 3;
            date.kind = TagResultLine::Date;
            AddLine(date);
            RaiseLineHeight();
        }
        AddLine(line);
    }
    q.release_result();
    if (m_list.GetSafeHwnd()) m_list.Invalidate();
}

// ---- tree -------------------------------------------------------------------------------------

void CTextDataBase::InsertTreeItem(int sid, int spid, const CString& name, int kind, int)
{
    if (!m_tree.GetSafeHwnd()) return;
    const int image = kind == kKindMap ? 1 : 0;
    const LPARAM data = MapTreeItemData::Pack(sid, kind);
    constexpr UINT mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    if (!m_tree.GetRootItem()) {
        m_itemBySid.clear();
        if (HTREEITEM root = m_tree.InsertItem(mask, name, 0, 0, 0, 0, data, TVI_ROOT, TVI_LAST))
            m_itemBySid[sid] = root;
        return;
    }
    HTREEITEM parent = FindItemBySid(spid);
    if (!parent) return;
    if (HTREEITEM item = m_tree.InsertItem(mask, name, image, image, 0, 0, data, parent, TVI_LAST))
        m_itemBySid[sid] = item;
    m_tree.Expand(parent, TVE_EXPAND);
}

HTREEITEM CTextDataBase::FindItemBySid(int sid) const
{
    auto cached = m_itemBySid.find(sid);
    if (cached != m_itemBySid.end()) {
        TVITEM probe;
        probe.mask = TVIF_PARAM;
        probe.hItem = cached->second;
        const bool alive = m_tree.GetItem(&probe);
        const MapTreeItemData data = MapTreeItemData::Unpack(alive ? probe.lParam : 0);
        if (data.present && data.sid == sid) return cached->second;
        m_itemBySid.erase(cached);
    }
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
        if (HTREEITEM found = FindFrom(item, sid)) return m_itemBySid[sid] = found;
    return nullptr;
}

HTREEITEM CTextDataBase::FindFrom(HTREEITEM item, int sid) const
{
    // Depth first without recursion, so a deep tree cannot exhaust the stack.
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        HTREEITEM current = pending.back();
        pending.pop_back();
        const MapTreeItemData data = MapTreeItemData::Unpack(static_cast<LPARAM>(m_tree.GetItemData(current)));
        if (data.present && data.sid == sid) return current;
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = m_tree.GetChildItem(current); child; child = m_tree.GetNextSiblingItem(child))
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

void CTextDataBase::DeleteTreeItem(HTREEITEM item)
{
    if (item) m_tree.DeleteItem(item);
}

void CTextDataBase::ReloadFromStore()
{
    ResetResultList();
    if (!m_tree.GetSafeHwnd()) return;
    m_tree.DeleteAllItems();
    m_itemBySid.clear();
    ReadLibraryRows();
    m_tree.Invalidate();
}

void CTextDataBase::DropItemsGoneFromStore()
{
    if (!m_tree.GetSafeHwnd()) return;
    std::unordered_set<int> stored;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        if (!q.get_result("select sid from sinfo")) return;
        while (q.next_row())
            stored.insert(q.column_int(0));
        const bool read = q.last_error() == 0;
        q.release_result();
        if (!read) return;
    }
    // Gone items are collected first and deleted after the walk; an item's children go with it.
    std::vector<HTREEITEM> gone;
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
        pending.push_back(item);
    while (!pending.empty()) {
        HTREEITEM current = pending.back();
        pending.pop_back();
        const MapTreeItemData data = m_tree.DataOf(current);
        if (data.present && !stored.count(data.sid) && m_tree.GetParentItem(current)) {
            gone.push_back(current);
            continue;
        }
        for (HTREEITEM child = m_tree.GetChildItem(current); child; child = m_tree.GetNextSiblingItem(child))
            pending.push_back(child);
    }
    for (HTREEITEM item : gone)
        m_tree.DeleteItem(item);
    m_tree.Invalidate();
}

void CTextDataBase::RemoveMapItem(int sid)
{
    if (HTREEITEM item = FindItemBySid(sid)) m_tree.DeleteItem(item);
}
