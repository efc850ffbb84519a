/*
 * Keeps a sheet's cells in a map from row index to a Row whose CellList holds that row's cells
 * sorted by column. SetCell and GetCell go through FindRow, which remembers the last row touched,
 * and through Stored, which keeps a plain cell as text plus a look number shared through the
 * LookTable, or else keeps a whole CUGCell. The row range m_rowMin..m_rowMax and each row's
 * colMin..colMax decide which indexes count as present, and the insert and delete calls check
 * against them before shifting keys. Calls that move or remove rows call ForgetRow first, because
 * the remembered pointer and index may no longer match a live row.
 */
#include "grid/CUGMem.h"

#include "grid/CUGDataSourceHost.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Rows are held in a long but kept to the 32-bit int range: SetCell refuses rows outside it, and
// InsertRow stops growing the range at kMaxIndex.
constexpr long kMinIndex = INT32_MIN;
constexpr long kMaxIndex = INT32_MAX;

// Moves every key at or after `from` by `delta`, keeping the nodes themselves.
template <typename Map, typename Key>
void ShiftKeys(Map& map, Key from, int delta)
{
    // All nodes are extracted before any is reinserted, so the loop never meets a node whose key
    // it already changed. Each node keeps its value; only its key changes.
    std::vector<typename Map::node_type> nodes;
    for (auto it = map.lower_bound(from); it != map.end();)
        nodes.push_back(map.extract(it++));
    for (auto& node : nodes) {
        node.key() += delta;
        // The extracted keys were the largest in the map and stay above every remaining key after
        // the shift, so they go back at the end in ascending order and the end() hint is exact.
        map.insert(map.end(), std::move(node));
    }
}

// Stable bottom-up merge sort: an element moves ahead of an earlier one only when it compares
// strictly less, so equal elements keep their order whatever the comparison answers.
template <typename T, typename Less>
void StableMergeSort(std::vector<T>& items, Less less)
{
    const size_t n = items.size();
    // Each pass merges runs of `width` from items into buffer and then swaps the two, so no copy
    // back is needed.
    std::vector<T> buffer(n);
    // For n = 5 the passes use widths 1, 2 and 4, merging runs [0,1) with [1,2), then [0,2) with
    // [2,4), then [0,4) with [4,5).
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            const size_t mid = std::min(left + width, n);
            const size_t right = std::min(left + 2 * width, n);
            size_t i = left, j = mid, k = left;
            while (i < mid && j < right)
                buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < right)
                buffer[k++] = items[j++];
        }
        // Every index from 0 to n-1 is written in each pass (a lone tail run is copied as it is),
        // so the stale contents of the swapped-out vector never leak into the result.
        items.swap(buffer);
    }
}

} // namespace

// ---- the cells of a row ----------------------------------------------------------------------------------

CUGMem::CellList::iterator CUGMem::CellList::lower_bound(int col)
{
    // Binary search over the items, which stay sorted by column.
    return std::lower_bound(m_items.begin(), m_items.end(), col,
                            [](const Item& item, int key) { return item.first < key; });
}

CUGMem::CellList::const_iterator CUGMem::CellList::lower_bound(int col) const
{
    return std::lower_bound(m_items.begin(), m_items.end(), col,
                            [](const Item& item, int key) { return item.first < key; });
}

CUGMem::CellList::iterator CUGMem::CellList::find(int col)
{
    auto it = lower_bound(col);
    // Gives end() unless the first item not below col is exactly col.
    return it != m_items.end() && it->first == col ? it : m_items.end();
}

CUGMem::CellList::const_iterator CUGMem::CellList::find(int col) const
{
    auto it = lower_bound(col);
    return it != m_items.end() && it->first == col ? it : m_items.end();
}

CUGMem::Stored& CUGMem::CellList::operator[](int col)
{
    // This is the fast path for filling a row left to right: a column beyond the last one is
    // appended without a search.
    if (m_items.empty() || m_items.back().first < col) {
        m_items.emplace_back(col, Stored{});
        return m_items.back().second;
    }
    auto it = lower_bound(col);
    if (it == m_items.end() || it->first != col)
        it = m_items.emplace(it, col, Stored{});
    return it->second;
}

void CUGMem::CellList::erase(int col)
{
    auto it = find(col);
    if (it != m_items.end())
        m_items.erase(it);
}

void CUGMem::CellList::ShiftKeys(int from, int delta)
{
    for (auto it = lower_bound(from); it != m_items.end(); ++it)
        it->first += delta;
}

// ---- rows ----------------------------------------------------------------------------------------------------

CUGMem::Row* CUGMem::FindRow(long row)
{
    // Repeated calls on the same row skip the map lookup.
    if (m_lastRow && m_lastRowIndex == row)
        return m_lastRow;
    auto found = m_rows.find(row);
    if (found == m_rows.end())
        return nullptr;
    // A pointer into a std::map node stays valid while other rows are inserted. It goes stale only
    // when this row is erased or rekeyed, which is why those paths call ForgetRow.
    m_lastRow = &found->second;
    m_lastRowIndex = row;
    return m_lastRow;
}

// Gives -1 when nothing has been stored, or when the last stored row was deleted.
long CUGMem::GetLastRowIndex() { return m_hasRows ? m_rowMax : -1; }

// A known look gives back its number without adding anything. Numbers start at 1, so the first
// look gets 1 and operator[] reads it from m_looks[0], leaving 0 free to mean no look.
std::uint16_t CUGMem::LookTable::Find(const CUGCell::Look& look)
{
    auto found = m_numbers.find(look);
    if (found != m_numbers.end())
        return found->second;
    // Once 65535 looks are held, no further number fits. The 0 returned here makes Assign keep the
    // whole record instead.
    if (m_looks.size() >= UINT16_MAX)
        return 0;
    m_looks.push_back(look);
    const auto number = static_cast<std::uint16_t>(m_looks.size());
    m_numbers.emplace(look, number);
    return number;
}

void CUGMem::LookTable::Clear()
{
    m_looks.clear();
    m_numbers.clear();
}

// Text-only cells, and cells whose look got a number, keep the compact fields. A cell whose look
// can't be read or numbered keeps a full copy in `full`.
void CUGMem::Stored::Assign(const CUGCell& cell, LookTable& looks)
{
    std::uint16_t number = 0;
    if (!cell.IsTextOnly()) {
        CUGCell::Look own;
        if (cell.GetLook(own))
            number = looks.Find(own);
    }
    if (cell.IsTextOnly() || number != 0) {
        // Any earlier full record is dropped, so Mask, DataType, RawText and MergeInto read the
        // compact fields.
        full.reset();
        look = number;
        mask = cell.GetPropertyFlags();
        dataType = cell.GetRawDataType();
        this->number = cell.GetRawNumber();
        text = cell.GetRawText();
        return;
    }
    // The compact text is emptied because every reader looks at `full` once it is set.
    look = 0;
    text.Empty();
    // An existing full record is reused instead of allocated again.
    if (!full)
        full = std::make_unique<CUGCell>();
    full->CopyInfoFrom(cell);
}

// Adds the stored information to `cell` rather than replacing it. Callers that want only the
// stored cell clear the target's flags first.
void CUGMem::Stored::MergeInto(CUGCell& cell, const LookTable& looks) const
{
    if (full) {
        cell.AddInfoFrom(*full);
        return;
    }
    cell.AddTextInfo(mask, dataType, number, text);
    if (look != 0)
        cell.AddLookInfo(looks[look]);
}

// Being const, this uses a plain map lookup instead of the FindRow cache.
bool CUGMem::PeekCell(int col, long row, CUGCell* out) const
{
    auto r = m_rows.find(row);
    if (r == m_rows.end())
        return false;
    auto c = r->second.cells.find(col);
    if (c == r->second.cells.end())
        return false;
    if (out) {
        // Flags are cleared before the merge, unlike GetCell, which merges onto whatever the
        // caller's cell already holds.
        out->SetPropertyFlags(0);
        c->second.MergeInto(*out, m_looks);
    }
    return true;
}

void CUGMem::ForEachStoredCell(const std::function<void(int col, long row)>& visit) const
{
    for (const auto& [row, record] : m_rows)
        for (const auto& item : record.cells)
            visit(item.first, row);
}

// Returns 1 when no cell is stored at the place, and 0 after merging the stored cell into *cell.
int CUGMem::GetCell(int col, long row, CUGCell* cell)
{
    if (!cell)
        return 1;
    Row* record = FindRow(row);
    if (!record)
        return 1;
    auto c = record->cells.find(col);
    if (c == record->cells.end())
        return 1;
    c->second.MergeInto(*cell, m_looks);
    return 0;
}

// Returns 1 for a null cell or a row outside the 32-bit range, and 0 otherwise.
int CUGMem::SetCell(int col, long row, CUGCell* cell)
{
    if (!cell || row < kMinIndex || row > kMaxIndex)
        return 1;
    // The first record is row 0 and column 0; the list grows from there to any index.
    if (!m_hasRows) {
        // The first store makes the range start at 0. Storing row 5 first gives the range 0..5,
        // and rows 0 to 4 then count as present.
        m_hasRows = true;
        m_rowMin = m_rowMax = 0;
    }
    m_rowMin = std::min(m_rowMin, row);
    m_rowMax = std::max(m_rowMax, row);
    Row* found = FindRow(row);
    if (!found) {
        // Rows come in order while a table is filled: the new one goes at the end.
        auto hint = !m_rows.empty() && m_rows.rbegin()->first < row ? m_rows.end() : m_rows.lower_bound(row);
        // The new row reserves as many cells as the previously used row holds, capped at
        // kRowReserveLimit.
        if (m_lastRow)
            m_rowReserve = std::min(m_lastRow->cells.size(), kRowReserveLimit);
        found = &m_rows.emplace_hint(hint, row, Row(&m_arena))->second;
        found->cells.reserve(m_rowReserve);
        m_lastRow = found;
        m_lastRowIndex = row;
    }
    Row& record = *found;
    // A new row has colMin 0 and colMax -1, so its column range also starts at 0: a first cell at
    // column 3 gives 0..3.
    if (record.colMax < record.colMin)
        record.colMin = record.colMax = 0;
    record.colMin = std::min(record.colMin, col);
    record.colMax = std::max(record.colMax, col);
    // operator[] creates an empty Stored when the column has no cell, and Assign then fills it.
    record.cells[col].Assign(*cell, m_looks);
    return 0;
}

int CUGMem::InsertRow(long row)
{
    // Only a row inside the present range can be inserted before. Otherwise the call returns 1, as
    // it does when the range already ends at kMaxIndex.
    if (!HasRow(row) || m_rowMax >= kMaxIndex)
        return 1;
    ForgetRow();
    // Rows at or after `row` move down by one and leave `row` free. m_rowMin is not changed.
    ShiftKeys(m_rows, row, +1);
    ++m_rowMax;
    return 0;
}

int CUGMem::DeleteRow(long row)
{
    // A row outside the range counts as already gone and returns 0.
    if (!HasRow(row))
        return 0;
    ForgetRow();
    m_rows.erase(row);
    // Rows after the deleted one move up by one to close the gap.
    ShiftKeys(m_rows, row + 1, -1);
    // If the range held a single row, the store is marked as empty.
    if (m_rowMin == m_rowMax) {
        m_hasRows = false;
        m_rowMin = 0;
        m_rowMax = -1;
        return 0;
    }
    --m_rowMax;
    return 0;
}

int CUGMem::InsertCol(int col)
{
    if (!m_hasRows)
        return 1;
    CUGDataSourceHost& host = Host();
    // The column index passed in is mapped through the host's translation. The host's translations
    // are then shifted to match.
    const int index = host.FindColByTranslation(col);
    for (auto& [rowIndex, record] : m_rows) {
        // A row whose column range doesn't reach the index keeps its cells where they are.
        if (!record.HasCol(index) || record.colMax >= INT32_MAX)
            continue;
        record.cells.ShiftKeys(index, +1);
        ++record.colMax;
    }
    host.ShiftColTranslations(index, +1);
    return 0;
}

int CUGMem::DeleteCol(int col)
{
    if (!m_hasRows)
        return 1;
    for (auto& [rowIndex, record] : m_rows) {
        if (!record.HasCol(col))
            continue;
        record.cells.erase(col);
        // The last record of a row only loses its cell.
        if (col == record.colMax)
            continue;
        // Later columns move left by one, and the row's range shrinks by one.
        record.cells.ShiftKeys(col + 1, -1);
        --record.colMax;
    }
    Host().ShiftColTranslations(col, -1);
    return 0;
}

int CUGMem::DeleteCell(int col, long row)
{
    auto r = m_rows.find(row);
    // Returns 1 outside the row or column range. Inside the ranges it returns 0, even when no cell
    // was stored there. The ranges themselves stay as they are.
    if (!HasRow(row) || r == m_rows.end() || !r->second.HasCol(col))
        return 1;
    auto c = r->second.cells.find(col);
    if (c != r->second.cells.end())
        r->second.cells.erase(c);
    return 0;
}

int CUGMem::Empty()
{
    ForgetRow();
    m_rows.clear();
    m_looks.Clear();
    m_hasRows = false;
    m_rowMin = 0;
    m_rowMax = -1;
    return 0;
}

long CUGMem::SearchRows() const
{
    // A non-negative count from the host wins. Otherwise rows up to the highest stored index are
    // searched, so a highest row of 9 gives 10.
    const long rows = Host().GetNumberRows();
    if (rows >= 0)
        return rows;
    return m_hasRows ? m_rowMax + 1 : 0;
}

int CUGMem::SearchCols() const
{
    const int cols = Host().GetNumberCols();
    if (cols >= 0)
        return cols;
    // The widest row decides: the largest colMax + 1 over all rows.
    int widest = 0;
    for (const auto& [rowIndex, record] : m_rows)
        widest = std::max(widest, record.colMax + 1);
    return widest;
}

bool CUGMem::Matches(const Row& record, int col, const CString& wanted, int flags) const
{
    auto found = record.cells.find(col);
    if (found == record.cells.end())
        return false;
    const Stored* stored = &found->second;
    // Only cells whose text property is set can match.
    if (!(stored->Mask() & UGCELL_TEXT_SET))
        return false;
    const bool number = stored->DataType() == UGCELLDATA_NUMBER;
    // A string searched case-sensitively is compared on the stored text directly, without building
    // a cell.
    if (!number && !(flags & UG_FIND_CASEINSENSITIVE)) {
        const CString& raw = stored->RawText();
        if (raw.IsEmpty())
            return false;
        return (flags & UG_FIND_PARTIAL) ? raw.Find(wanted.GetString()) >= 0 : raw == wanted;
    }
    CString text;
    // A number is matched on the text its merged cell gives for it, not on the stored value.
    if (number) {
        CUGCell copy;
        copy.SetPropertyFlags(0);
        stored->MergeInto(copy, m_looks);
        text = copy.GetTextAsString();
    } else {
        text = stored->RawText();
    }
    if (text.IsEmpty())
        return false;
    // `wanted` was already upper-cased by FindNext, so both sides compare in upper case.
    if (flags & UG_FIND_CASEINSENSITIVE)
        text.MakeUpper();
    if (flags & UG_FIND_PARTIAL)
        return text.Find(wanted.GetString()) >= 0;
    return text == wanted;
}

int CUGMem::FindFirst(CString* text, int* col, long* row, long flags)
{
    if (!col || !row)
        return 1;
    // The start is placed one step before the first cell, so the first step in FindNext lands on
    // column 0 of row 0 (all columns), or on row 0 of the given column.
    if (flags & UG_FIND_ALLCOLUMNS) {
        *col = -1;
        *row = 0;
    } else {
        *row = -1;
    }
    return FindNext(text, col, row, static_cast<int>(flags));
}

int CUGMem::FindNext(CString* text, int* col, long* row, int flags)
{
    // Returns 1 for missing arguments, an empty search text, or nothing to search. On a match it
    // writes the place and returns 0.
    if (!text || !col || !row || text->IsEmpty())
        return 1;
    const long rows = SearchRows();
    const int cols = SearchCols();
    if (rows <= 0 || ((flags & UG_FIND_ALLCOLUMNS) && cols <= 0))
        return 1;
    CString wanted = *text;
    if (flags & UG_FIND_CASEINSENSITIVE)
        wanted.MakeUpper();
    const int step = (flags & UG_FIND_UP) ? -1 : 1;
    long r = *row;
    int c = *col;
    // Counts row changes so that a search with no match ends.
    long rowChanges = 0;
    // The row being searched, looked up once per row change.
    long cachedRow = LONG_MIN;
    const Row* record = nullptr;
    // The row wraps at both ends, so the search continues from the other end of the sheet.
    auto changeRow = [&] {
        r += step;
        if (r >= rows)
            r = 0;
        else if (r < 0)
            r = rows - 1;
        ++rowChanges;
    };
    for (;;) {
        if (flags & UG_FIND_ALLCOLUMNS) {
            c += step;
            // Leaving the row at either side moves to the next row in the search direction: column
            // 0 going down, the last column going up.
            if (c >= cols || c < 0) {
                c = c < 0 ? cols - 1 : 0;
                changeRow();
            }
        } else {
            changeRow();
        }
        // Ends with 1 once the row has changed rows + 1 times, by which point every row in
        // 0..rows-1 has been visited.
        if (rowChanges >= rows + 1)
            return 1;
        if (r != cachedRow) {
            cachedRow = r;
            auto found = m_rows.find(r);
            record = found == m_rows.end() ? nullptr : &found->second;
        }
        // r is checked because in all-columns mode the caller's starting row is used as it is
        // until the first wrap.
        if (record && r >= 0 && r < rows && Matches(*record, c, wanted, flags)) {
            *col = c;
            *row = r;
            return 0;
        }
    }
}

int CUGMem::SortBy(int col, int flags) { return SortBy(&col, 1, flags); }

int CUGMem::SortBy(int* cols, int count, int flags)
{
    // Only rows 0..m_rowMax are sorted. Rows with negative indexes (headings) keep their places.
    if (!m_hasRows || m_rowMax < 0 || !cols || count <= 0)
        return 1;
    // Each entry is a stored row or a run of consecutive rows with nothing stored; a run's
    // rows all compare as empty cells, and as a block they land where their members would.
    struct Entry {
        long first = 0;
        long length = 1;
        size_t keys = SIZE_MAX; // first key cell in `keyCells`, SIZE_MAX for an empty run
    };
    std::vector<Entry> entries;
    // The stored cells themselves are compared (null where a row has no cell in a column).
    std::vector<CUGCell*> keyCells;
    // The key cells as whole records, made once for the sort.
    std::vector<CUGCell> keyStore;
    // The key cells are counted first so that keyStore never reallocates. Otherwise the pointers
    // kept in keyCells would dangle.
    size_t keyCount = 0;
    for (auto it = m_rows.lower_bound(0); it != m_rows.end(); ++it) {
        for (int k = 0; k < count; ++k)
            keyCount += it->second.cells.count(cols[k]);
    }
    keyStore.reserve(keyCount);
    const size_t width = static_cast<size_t>(count);
    long next = 0;
    // Adds one entry for the run of empty rows from `next` up to `upTo`. With rows 0 and 3 stored
    // and m_rowMax 5, the entries are {0}, {1, length 2}, {3}, {4, length 2}.
    auto addGap = [&](long upTo) {
        if (upTo > next)
            entries.push_back({next, upTo - next, SIZE_MAX});
    };
    for (auto it = m_rows.lower_bound(0); it != m_rows.end(); ++it) {
        addGap(it->first);
        Entry entry{it->first, 1, keyCells.size()};
        for (size_t k = 0; k < width; ++k) {
            auto found = it->second.cells.find(cols[k]);
            if (found == it->second.cells.end()) {
                keyCells.push_back(nullptr);
                continue;
            }
            keyStore.emplace_back();
            keyStore.back().SetPropertyFlags(0);
            found->second.MergeInto(keyStore.back(), m_looks);
            keyCells.push_back(&keyStore.back());
        }
        entries.push_back(entry);
        next = it->first + 1;
    }
    addGap(m_rowMax + 1);

    CUGDataSourceHost& host = Host();
    CUGCell emptyA, emptyB;
    // Compares key column by key column. The first non-zero answer from the host decides, and a
    // negative answer puts a before b.
    auto less = [&](const Entry& a, const Entry& b) {
        for (size_t k = 0; k < width; ++k) {
            CUGCell* cellA = a.keys == SIZE_MAX ? nullptr : keyCells[a.keys + k];
            CUGCell* cellB = b.keys == SIZE_MAX ? nullptr : keyCells[b.keys + k];
            // A missing cell compares as an empty default cell.
            if (!cellA) {
                emptyA.ClearAll();
                cellA = &emptyA;
            }
            if (!cellB) {
                emptyB.ClearAll();
                cellB = &emptyB;
            }
            const int result = host.OnSortEvaluate(cellA, cellB, flags);
            if (result != 0)
                return result < 0;
        }
        // Entries that are equal on every key are not less, so the stable sort keeps their order.
        return false;
    };
    StableMergeSort(entries, less);
    ForgetRow();

    // The rearranged rows are collected in a new map on the same arena, and their nodes are moved
    // over, not copied.
    std::pmr::map<long, Row> sorted(&m_arena);
    // Rows with negative indexes move over with their keys unchanged.
    for (auto it = m_rows.begin(); it != m_rows.end() && it->first < 0;)
        sorted.insert(m_rows.extract(it++));
    // The position advances by each entry's length, so a gap run only pushes later rows down. With
    // the order gap(2), {3}, {0}, row 3 becomes row 2 and row 0 becomes row 3.
    long position = 0;
    for (const Entry& entry : entries) {
        if (entry.keys != SIZE_MAX) {
            auto node = m_rows.extract(entry.first);
            node.key() = position;
            sorted.insert(std::move(node));
        }
        position += entry.length;
    }
    m_rows.swap(sorted);
    return 0;
}

int CUGMem::FindPrevTextCol(int* col, long row)
{
    if (!col)
        return 1;
    auto r = m_rows.find(row);
    if (r == m_rows.end())
        return 1;
    const auto& cells = r->second.cells;
    // Searches the stored cells strictly left of *col, nearest first, for a text-set cell that is
    // a number or has non-empty text. Returns 1 when there is none.
    for (auto it = cells.lower_bound(*col); it != cells.begin();) {
        --it;
        if ((it->second.Mask() & UGCELL_TEXT_SET) &&
            (it->second.DataType() == UGCELLDATA_NUMBER || !it->second.RawText().IsEmpty())) {
            *col = it->first;
            return 0;
        }
    }
    return 1;
}
