#pragma once
// The in-memory data source every sheet owns: grid and heading cells at any index, also
// negative ones. Rows and columns count as present from the lowest to the highest index ever
// stored, as a dense list would, but only rows and cells holding something take memory, so a
// cell stored far away costs no more than a near one.
#include "grid/CUGCell.h"
#include "grid/CUGDataSource.h"
#include "spreadsheet/CellArena.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <utility>
#include <vector>

class CUGMem : public CUGDataSource {
public:
    CUGMem() = default;
    ~CUGMem() override { Empty(); }

    long GetLastRowIndex() override;
    int InsertRow(long row) override;
    int InsertCol(int col) override;
    int DeleteRow(long row) override;
    int DeleteCol(int col) override;
    int DeleteCell(int col, long row) override;
    int Empty() override;
    int GetCell(int col, long row, CUGCell* cell) override;
    int SetCell(int col, long row, CUGCell* cell) override;
    int FindFirst(CString* text, int* col, long* row, long flags) override;
    int FindNext(CString* text, int* col, long* row, int flags) override;
    int SortBy(int* cols, int count, int flags) override;
    int SortBy(int col, int flags) override;
    int FindPrevTextCol(int* col, long row) override;

    // A copy of the stored cell; false when none is stored there.
    bool PeekCell(int col, long row, CUGCell* out) const;
    // Rows that hold at least one column record.
    size_t GetStoredRowCount() const { return m_rows.size(); }
    // Calls `visit` with the place of every stored cell, row by row and left to right within
    // a row (heading cells too: negative indexes).
    void ForEachStoredCell(const std::function<void(int col, long row)>& visit) const;

private:
    // The looks of the stored cells (see CUGCell::Look), each kept once and known by its
    // number, from 1 on.
    class LookTable {
    public:
        // The look's number, the look added when it is new; 0 when the table is full.
        std::uint16_t Find(const CUGCell::Look& look);
        const CUGCell::Look& operator[](std::uint16_t number) const { return m_looks[number - 1u]; }
        void Clear();

    private:
        struct Hash {
            size_t operator()(const CUGCell::Look& look) const { return look.Hash(); }
        };
        std::vector<CUGCell::Look> m_looks;
        std::unordered_map<CUGCell::Look, std::uint16_t, Hash> m_numbers;
    };

    // A stored cell: cells that set only their text and plain values (the bulk of any table,
    // formatted or not) keep their text and the number of their look, a sixth of a whole
    // record; any other cell keeps its whole record.
    struct Stored {
        DWORD mask = 0;
        short dataType = UGCELLDATA_STRING;
        std::uint16_t look = 0;  // 0: none
        double number = 0.0;
        CString text;
        std::unique_ptr<CUGCell> full;

        void Assign(const CUGCell& cell, LookTable& looks);
        void MergeInto(CUGCell& cell, const LookTable& looks) const;
        DWORD Mask() const { return full ? full->GetPropertyFlags() : mask; }
        short DataType() const { return full ? full->GetDataType() : dataType; }
        const CString& RawText() const { return full ? full->GetRawText() : text; }
    };

    // The cells of one row in column order, side by side in one block: a table's rows are
    // filled left to right, so a cell is added at the end, and a row costs one allocation
    // now and then instead of one per cell.
    class CellList {
    public:
        using Item = std::pair<int, Stored>;
        using iterator = std::pmr::vector<Item>::iterator;
        using const_iterator = std::pmr::vector<Item>::const_iterator;

        explicit CellList(std::pmr::memory_resource* memory) : m_items(memory) {}

        iterator begin() { return m_items.begin(); }
        iterator end() { return m_items.end(); }
        const_iterator begin() const { return m_items.begin(); }
        const_iterator end() const { return m_items.end(); }
        iterator lower_bound(int col);
        const_iterator lower_bound(int col) const;
        iterator find(int col);
        const_iterator find(int col) const;
        size_t count(int col) const { return find(col) == end() ? 0 : 1; }
        size_t size() const { return m_items.size(); }
        void reserve(size_t cells) { m_items.reserve(cells); }
        // The cell of col, made empty when there is none.
        Stored& operator[](int col);
        void erase(iterator it) { m_items.erase(it); }
        void erase(int col);
        // Moves every column at or after `from` by `delta` (the order stays as it is: nothing
        // lies between from + delta and from).
        void ShiftKeys(int from, int delta);

    private:
        std::pmr::vector<Item> m_items;
    };

    struct Row {
        explicit Row(std::pmr::memory_resource* memory) : cells(memory) {}
        int colMin = 0;
        int colMax = -1;
        CellList cells;
        bool HasCol(int col) const { return colMin <= col && col <= colMax; }
    };

    bool HasRow(long row) const { return m_hasRows && m_rowMin <= row && row <= m_rowMax; }
    // The stored row, looked up once for a run of calls on the same row; null when none.
    Row* FindRow(long row);
    // Forgets the remembered row: rows were moved or removed.
    void ForgetRow() { m_lastRow = nullptr; }
    long SearchRows() const;
    int SearchCols() const;
    bool Matches(const Row& record, int col, const CString& wanted, int flags) const;

    // The rows and their cells; made before the rows and gone after them.
    CellArena m_arena{CellArena::kSanitized, CellArena::kGridRows};
    LookTable m_looks;
    std::pmr::map<long, Row> m_rows{&m_arena};
    Row* m_lastRow = nullptr;  // the row last found or stored, at m_lastRowIndex
    long m_lastRowIndex = 0;
    // Room a new row gets at once: as many cells as the row stored into before it held (rows of
    // a table are alike), up to kRowReserveLimit.
    size_t m_rowReserve = 0;
    static constexpr size_t kRowReserveLimit = 256;
    bool m_hasRows = false;
    long m_rowMin = 0;
    long m_rowMax = -1;
};
