#pragma once
// What the selection asks of the grid: its current cell, the selection-changed notification,
// the redraw list and the state of the Shift and Ctrl keys. The defaults serve a selection
// used on its own (current cell 0,0, nothing to notify or redraw, no keys held).
class CUGMultiSelectHost {
public:
    virtual ~CUGMultiSelectHost() = default;
    virtual void GetCurrentCell(int* col, long* row) const
    {
        *col = 0;
        *row = 0;
    }
    virtual void OnSelectionChanged(int right, long top, int left, long bottom, int blockCount)
    {
        (void)right; (void)top; (void)left; (void)bottom; (void)blockCount;
    }
    // Cells in the given box may look different now.
    virtual void AddToRedraw(int left, long top, int right, long bottom)
    {
        (void)left; (void)top; (void)right; (void)bottom;
    }
    virtual bool IsShiftDown() const { return false; }
    virtual bool IsControlDown() const { return false; }
};
