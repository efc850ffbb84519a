/*
 * Tracks a selection as a list of blocks. Each block keeps where it started and ended and its
 * ordered box, and the queries look from the newest block back, so a later block decides for the
 * cells it covers. Mouse and key handlers go through SelectTo, which grows the newest block, adds
 * a block, or clears everything and starts over. StartBlock and EndBlock report each change to the
 * host, and EndBlock also asks it to redraw. Enumeration keeps its own cursor over the box of all
 * blocks, so EnumFirstSelected must come before EnumNextSelected.
 */
#include "grid/CUGMultiSelect.h"

#include "grid/CUGMultiSelectHost.h"
#include "platform/window/VirtualKeys.h"

#include <algorithm>

CUGMultiSelect::CUGMultiSelect(CUGMultiSelectHost* host) : m_host(host) {}

CUGMultiSelectHost& CUGMultiSelect::Host() const
{
    // Without a host, calls go to one default host object made on first use and shared by every
    // instance that has none.
    static CUGMultiSelectHost fallback;
    return m_host ? *m_host : fallback;
}

void CUGMultiSelect::Notify(const Block& block)
{
    // The host gets the block's right, top, left and bottom in that order, plus the current count
    // of blocks.
    Host().OnSelectionChanged(block.right, block.top, block.left, block.bottom, GetNumberBlocks());
}

void CUGMultiSelect::RedrawAll()
{
    int left = 0, right = 0;
    long top = 0, bottom = 0;
    // With no blocks there is nothing to redraw.
    if (GetTotalRange(&left, &top, &right, &bottom) == 0)
        Host().AddToRedraw(left, top, right, bottom);
}

int CUGMultiSelect::ClearAll()
{
    m_blocks.clear();
    m_started = false;
    m_enumerating = false;
    m_newBlock = false;
    // The last position is reset, so the next key or mouse move is not skipped as a repeat.
    m_lastCol = -1;
    m_lastRow = -1;
    return 0;
}

int CUGMultiSelect::StartBlock(int col, long row)
{
    m_originCol = col;
    m_originRow = row;
    m_started = true;
    Block block;
    // A new block covers only the clicked cell and selects it (`selected` defaults to 1).
    block.startCol = block.endCol = block.left = block.right = col;
    block.startRow = block.endRow = block.top = block.bottom = row;
    m_blocks.push_back(block);
    m_newBlock = true;
    Notify(block);
    return 0;
}

int CUGMultiSelect::EndBlock(int col, long row)
{
    // Returns 1 when no block has been started, for example after ClearAll.
    if (!m_started || m_blocks.empty())
        return 1;
    Block& block = m_blocks.back();
    // The old box is kept so the redraw covers the union: a block shrinking from columns 2..5 to
    // 2..3 still repaints 4 and 5.
    const Block before = block;
    block.endCol = col;
    block.endRow = row;
    block.left = std::min(block.startCol, col);
    block.right = std::max(block.startCol, col);
    block.top = std::min(block.startRow, row);
    block.bottom = std::max(block.startRow, row);
    // A block that is extended always selects, whatever it did before.
    block.selected = 1;
    m_newBlock = false;
    Notify(block);
    Host().AddToRedraw(std::min(before.left, block.left), std::min(before.top, block.top),
                       std::max(before.right, block.right), std::max(before.bottom, block.bottom));
    return 0;
}

int CUGMultiSelect::SelectTo(int col, long row, bool extend, bool add)
{
    m_lastCol = col;
    m_lastRow = row;
    if (extend)
        return EndBlock(col, row);
    if (add)
        return StartBlock(col, row);
    // The old box is redrawn before the blocks are cleared, because after ClearAll the area to
    // repaint is no longer known.
    RedrawAll();
    ClearAll();
    // Set again because ClearAll reset them to -1.
    m_lastCol = col;
    m_lastRow = row;
    return StartBlock(col, row);
}

int CUGMultiSelect::OnLClick(int col, long row, unsigned int keyFlags)
{
    // With both keys down a click adds a block.
    const bool add = (keyFlags & MK_CONTROL) != 0;
    // Shift alone extends the newest block, Ctrl adds a block, and neither key clears the
    // selection and starts over.
    return SelectTo(col, row, !add && (keyFlags & MK_SHIFT), add);
}

int CUGMultiSelect::OnRClick(int col, long row, unsigned int keyFlags)
{
    // A right click inside the selection keeps it and only records the position.
    if (IsSelected(col, row)) {
        m_lastCol = col;
        m_lastRow = row;
        return 0;
    }
    return OnLClick(col, row, keyFlags);
}

int CUGMultiSelect::OnKeyMove(int col, long row)
{
    if (col == m_lastCol && row == m_lastRow)
        return 0;
    // With both keys down a key move extends the block.
    const bool extend = Host().IsShiftDown();
    // Ctrl without Shift adds a block, and neither key starts a new selection.
    return SelectTo(col, row, extend, !extend && Host().IsControlDown());
}

int CUGMultiSelect::OnMouseMove(int col, long row, unsigned int keyFlags)
{
    (void)keyFlags;
    if (col == m_lastCol && row == m_lastRow)
        return 0;
    m_lastCol = col;
    m_lastRow = row;
    // A drag always grows the newest block, whatever keys are down.
    return EndBlock(col, row);
}

int CUGMultiSelect::ToggleCell(int col, long row)
{
    // A 1×1 block for this exact cell is flipped in place, newest first.
    for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it) {
        if (it->left == col && it->right == col && it->top == row && it->bottom == row) {
            it->selected = it->selected ? 0 : 1;
            Host().AddToRedraw(col, row, col, row);
            return 0;
        }
    }
    // The cell's state is read before StartBlock, because the new block selects by default and
    // would otherwise decide the answer. Inside a selected block 0..4, toggling cell 2 adds a 1×1
    // block with selected 0.
    const int wasSelected = IsSelected(col, row);
    StartBlock(col, row);
    m_blocks.back().selected = wasSelected ? 0 : 1;
    Host().AddToRedraw(col, row, col, row);
    return 0;
}

int CUGMultiSelect::GetOrigin(int* col, long* row) const
{
    // Returns 1 until a block is started. After ClearAll the old origin stays stored but is not
    // reported.
    if (!m_started)
        return 1;
    if (col)
        *col = m_originCol;
    if (row)
        *row = m_originRow;
    return 0;
}

int CUGMultiSelect::GetCurrentBlock(int* left, long* top, int* right, long* bottom) const
{
    if (m_blocks.empty())
        return 1;
    const Block& block = m_blocks.back();
    if (left)
        *left = block.left;
    if (top)
        *top = block.top;
    if (right)
        *right = block.right;
    if (bottom)
        *bottom = block.bottom;
    return 0;
}

int CUGMultiSelect::GetTotalRange(int* left, long* top, int* right, long* bottom) const
{
    if (m_blocks.empty())
        return 1;
    // The box covers every block, including blocks that deselect.
    Block box = m_blocks.front();
    for (const Block& block : m_blocks) {
        box.left = std::min(box.left, block.left);
        box.top = std::min(box.top, block.top);
        box.right = std::max(box.right, block.right);
        box.bottom = std::max(box.bottom, block.bottom);
    }
    if (left)
        *left = box.left;
    if (top)
        *top = box.top;
    if (right)
        *right = box.right;
    if (bottom)
        *bottom = box.bottom;
    return 0;
}

int CUGMultiSelect::IsSelected(int col, long row, int* blockIndex) const
{
    // Returns 0 both when no block covers the cell and when the newest covering block deselects
    // it. Only in the second case is blockIndex written.
    for (std::size_t i = m_blocks.size(); i-- > 0;) {
        const Block& block = m_blocks[i];
        if (col >= block.left && col <= block.right && row >= block.top && row <= block.bottom) {
            if (blockIndex)
                *blockIndex = static_cast<int>(i);
            return block.selected;
        }
    }
    return 0;
}

int CUGMultiSelect::IsColSelected(int col) const
{
    // The newest block spanning the column decides, whatever rows it covers.
    for (std::size_t i = m_blocks.size(); i-- > 0;)
        if (col >= m_blocks[i].left && col <= m_blocks[i].right)
            return m_blocks[i].selected;
    return 0;
}

int CUGMultiSelect::IsRowSelected(long row) const
{
    for (std::size_t i = m_blocks.size(); i-- > 0;)
        if (row >= m_blocks[i].top && row <= m_blocks[i].bottom)
            return m_blocks[i].selected;
    return 0;
}

int CUGMultiSelect::SetMode(int mode)
{
    ClearAll();
    m_mode = mode;
    return 0;
}

int CUGMultiSelect::EnumFirstSelected(int* col, long* row)
{
    if (m_blocks.empty()) {
        // Nothing selected: the current cell alone, and the next call reports the end.
        int currentCol = 0;
        long currentRow = 0;
        Host().GetCurrentCell(&currentCol, &currentRow);
        if (col)
            *col = currentCol;
        if (row)
            *row = currentRow;
        m_enumerating = true;
        m_enumCurrentOnly = true;
        return 0;
    }
    // Walks the box of all blocks row by row, so the cost follows the box's area, not the number
    // of selected cells.
    GetTotalRange(&m_enumLeft, &m_enumTop, &m_enumRight, &m_enumBottom);
    m_enumCol = m_enumLeft;
    m_enumRow = m_enumTop;
    m_enumerating = true;
    m_enumCurrentOnly = false;
    return EnumNextSelected(col, row);
}

int CUGMultiSelect::EnumNextSelected(int* col, long* row)
{
    // In current-cell mode the second call reports the end.
    if (!m_enumerating || m_enumCurrentOnly) {
        m_enumerating = false;
        return 1;
    }
    while (m_enumRow <= m_enumBottom) {
        while (m_enumCol <= m_enumRight) {
            // The post-increment makes the next call resume after the cell reported here.
            const int c = m_enumCol++;
            if (IsSelected(c, m_enumRow)) {
                if (col)
                    *col = c;
                if (row)
                    *row = m_enumRow;
                return 0;
            }
        }
        m_enumCol = m_enumLeft;
        ++m_enumRow;
    }
    m_enumerating = false;
    return 1;
}

int CUGMultiSelect::EnumFirstBlock(int* left, long* top, int* right, long* bottom)
{
    m_enumBlock = 0;
    return EnumNextBlock(left, top, right, bottom);
}

int CUGMultiSelect::EnumNextBlock(int* left, long* top, int* right, long* bottom)
{
    // Returns 1 once every block has been reported.
    if (m_enumBlock >= m_blocks.size())
        return 1;
    const Block& block = m_blocks[m_enumBlock++];
    if (left)
        *left = block.left;
    if (top)
        *top = block.top;
    if (right)
        *right = block.right;
    if (bottom)
        *bottom = block.bottom;
    return 0;
}

int CUGMultiSelect::GetBlock(int index, int* left, long* top, int* right, long* bottom) const
{
    if (index < 0 || index >= static_cast<int>(m_blocks.size()))
        return -1;
    const Block& block = m_blocks[static_cast<std::size_t>(index)];
    if (left)
        *left = block.left;
    if (top)
        *top = block.top;
    if (right)
        *right = block.right;
    if (bottom)
        *bottom = block.bottom;
    return block.selected;
}
