#pragma once
// The selected cells of a sheet as a list of rectangular blocks. A later block decides over
// earlier ones for the cells it covers; a block may deselect (Ctrl+click on a selected cell).
#include <cstddef>
#include <vector>

class CUGMultiSelectHost;

class CUGMultiSelect {
public:
    explicit CUGMultiSelect(CUGMultiSelectHost* host = nullptr);
    virtual ~CUGMultiSelect() = default;

    void SetHost(CUGMultiSelectHost* host) { m_host = host; }

    virtual int ClearAll();
    virtual int StartBlock(int col, long row);
    virtual int EndBlock(int col, long row);
    virtual int OnLClick(int col, long row, unsigned int keyFlags);
    virtual int OnRClick(int col, long row, unsigned int keyFlags);
    virtual int OnKeyMove(int col, long row);
    virtual int OnMouseMove(int col, long row, unsigned int keyFlags);
    virtual int ToggleCell(int col, long row);

    virtual int GetOrigin(int* col, long* row) const;
    virtual int GetCurrentBlock(int* left, long* top, int* right, long* bottom) const;
    virtual int GetTotalRange(int* left, long* top, int* right, long* bottom) const;
    virtual int GetNumberBlocks() const { return static_cast<int>(m_blocks.size()); }
    // 1 when the cell is selected (the last block holding it decides), with that block's index.
    virtual int IsSelected(int col, long row, int* blockIndex = nullptr) const;
    virtual int IsColSelected(int col) const;
    virtual int IsRowSelected(long row) const;

    virtual int SetMode(int mode);
    virtual int GetMode() const { return m_mode; }

    virtual int EnumFirstSelected(int* col, long* row);
    virtual int EnumNextSelected(int* col, long* row);
    virtual int EnumFirstBlock(int* left, long* top, int* right, long* bottom);
    virtual int EnumNextBlock(int* left, long* top, int* right, long* bottom);
    // Block "index" in the order of adding: its box and 1 when it selects, 0 when it deselects;
    // -1 for an index out of range.
    int GetBlock(int index, int* left, long* top, int* right, long* bottom) const;

private:
    struct Block {
        int startCol = 0;
        long startRow = 0;
        int endCol = 0;
        long endRow = 0;
        int left = 0;
        long top = 0;
        int right = 0;
        long bottom = 0;
        int selected = 1;
    };

    CUGMultiSelectHost& Host() const;
    // The user moved to the cell: the current block grows to it (extend), a new block starts at
    // it beside the others (add), or it alone is selected.
    int SelectTo(int col, long row, bool extend, bool add);
    void Notify(const Block& block);
    void RedrawAll();

    CUGMultiSelectHost* m_host = nullptr;
    std::vector<Block> m_blocks;
    bool m_started = false;
    int m_originCol = 0;
    long m_originRow = 0;
    bool m_newBlock = false;
    int m_mode = 0;
    int m_lastCol = -1;
    long m_lastRow = -1;

    // Enumeration of cells: the box of all blocks and the next position; or the current cell
    // alone when nothing is selected.
    bool m_enumerating = false;
    bool m_enumCurrentOnly = false;
    int m_enumLeft = 0;
    long m_enumTop = 0;
    int m_enumRight = 0;
    long m_enumBottom = 0;
    int m_enumCol = 0;
    long m_enumRow = 0;
    std::size_t m_enumBlock = 0;
};
