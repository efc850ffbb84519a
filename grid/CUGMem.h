#pragma once
// The in-memory data source every sheet owns: grid and heading cells at any index, also
// negative ones. Rows and columns count as present from the lowest to the highest index ever
// stored, as a dense list would, but only rows and cells holding something take memory, so a
// cell stored far away costs no more than a near one.
#include "grid/CUGCell.h"
#include "grid/CUGDataSource.h"

#include <map>
#include <memory>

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

private:
    // A stored cell: cells that set only their text (the bulk of any table) keep just that, a
    // sixth of a whole record; any other cell keeps its whole record.
    struct Stored {
        DWORD mask = 0;
        short dataType = UGCELLDATA_STRING;
        double number = 0.0;
        CString text;
        std::unique_ptr<CUGCell> full;

        void Assign(const CUGCell& cell);
        void MergeInto(CUGCell& cell) const;
        DWORD Mask() const { return full ? full->GetPropertyFlags() : mask; }
        short DataType() const { return full ? full->GetDataType() : dataType; }
        const CString& RawText() const { return full ? full->GetRawText() : text; }
    };

    struct Row {
        int colMin = 0;
        int colMax = -1;
        std::map<int, Stored> cells;
        bool HasCol(int col) const { return colMin <= col && col <= colMax; }
    };

    bool HasRow(long row) const { return m_hasRows && m_rowMin <= row && row <= m_rowMax; }
    long SearchRows() const;
    int SearchCols() const;
    bool Matches(const Row& record, int col, const CString& wanted, int flags) const;

    std::map<long, Row> m_rows;
    bool m_hasRows = false;
    long m_rowMin = 0;
    long m_rowMax = -1;
};
