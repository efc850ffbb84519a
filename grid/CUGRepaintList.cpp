/*
 * Collects blocks of cells to repaint and keeps a bounding box over all of them, so InRange can
 * turn away most cells without scanning the blocks. A separate list of joined-block origins lets
 * each joined block be drawn once per pass. Clear empties both lists and resets the box to its
 * empty form, where right is less than left.
 */
#include "grid/CUGRepaintList.h"

#include <algorithm>

void CUGRepaintList::AddRange(int startCol, long startRow, int endCol, long endRow)
{
    // The first block sets the box outright; taking min and max with the empty box's 0 and -1
    // would wrongly take in column and row 0.
    if (m_ranges.empty()) {
        m_left = startCol;
        m_top = startRow;
        m_right = endCol;
        m_bottom = endRow;
    } else {
        m_left = std::min(m_left, startCol);
        m_top = std::min(m_top, startRow);
        m_right = std::max(m_right, endCol);
        m_bottom = std::max(m_bottom, endRow);
    }
    m_ranges.push_back({startCol, startRow, endCol, endRow});
}

// Grows the first block in place, and the bounding box with it, instead of adding another block.
void CUGRepaintList::WidenFirst(int startCol, long startRow, int endCol, long endRow)
{
    if (m_ranges.empty()) {
        AddRange(startCol, startRow, endCol, endRow);
        return;
    }
    Range& first = m_ranges.front();
    first.startCol = std::min(first.startCol, startCol);
    first.startRow = std::min(first.startRow, startRow);
    first.endCol = std::max(first.endCol, endCol);
    first.endRow = std::max(first.endRow, endRow);
    m_left = std::min(m_left, startCol);
    m_top = std::min(m_top, startRow);
    m_right = std::max(m_right, endCol);
    m_bottom = std::max(m_bottom, endRow);
}

// Example: blocks (0,0)-(1,1) and (5,5)-(6,6) give the box (0,0)-(6,6). Cell (3,3) passes the box
// test but lies in no block, so the answer is 0.
int CUGRepaintList::InRange(int col, long row) const
{
    if (m_ranges.empty() || col < m_left || col > m_right || row < m_top || row > m_bottom)
        return 0;
    for (const Range& r : m_ranges) {
        if (col >= r.startCol && col <= r.endCol && row >= r.startRow && row <= r.endRow)
            return 1;
    }
    return 0;
}

int CUGRepaintList::IsOriginListed(int col, long row) const
{
    for (const Range& r : m_origins) {
        if (r.startCol == col && r.startRow == row)
            return 1;
    }
    return 0;
}

// Tests and records in one step, so the first caller to ask for an origin gets 0 and draws, and
// any later caller gets 1.
int CUGRepaintList::TestAndAddOrigin(int col, long row)
{
    if (IsOriginListed(col, row))
        return 1;
    AddOrigin(col, row);
    return 0;
}

void CUGRepaintList::Clear()
{
    m_ranges.clear();
    m_origins.clear();
    m_left = 0;
    m_top = 0;
    m_right = -1;
    m_bottom = -1;
}
