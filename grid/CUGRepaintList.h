#pragma once
// The cells a painting pass of the cell area draws: blocks of cells with their bounding box,
// and the origins of joined blocks already drawn in this pass (each block is drawn once).
#include <vector>

class CUGRepaintList {
public:
    void AddRange(int startCol, long startRow, int endCol, long endRow);
    void AddCell(int col, long row) { AddRange(col, row, col, row); }
    // Grows the first block (making one when there is none) to hold the given one.
    void WidenFirst(int startCol, long startRow, int endCol, long endRow);
    int InRange(int col, long row) const;
    // 1 when the origin was already listed; otherwise it is listed now and the answer is 0.
    int TestAndAddOrigin(int col, long row);
    int IsOriginListed(int col, long row) const;
    void AddOrigin(int col, long row) { m_origins.push_back({col, row, col, row}); }
    void Clear();
    bool IsEmpty() const { return m_ranges.empty(); }
    int RangeCount() const { return static_cast<int>(m_ranges.size()); }

private:
    struct Range {
        int startCol;
        long startRow;
        int endCol;
        long endRow;
    };
    std::vector<Range> m_ranges;
    std::vector<Range> m_origins;
    int m_left = 0;
    long m_top = 0;
    int m_right = -1;
    long m_bottom = -1;
};
