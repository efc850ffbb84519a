/*
 * Tests drive CUGMultiSelect with clicks, mouse moves, key moves and toggles. RecordingHost
 * supplies the current cell and the Shift and Ctrl state, and it logs each selection change and
 * counts redraw requests. Enumerate lists the selected cells in the order the selection gives
 * them. The last test checks CUGPtrList's growth, bounds and parameters.
 */
#include "grid/CUGMultiSelect.h"
#include "grid/CUGMultiSelectHost.h"
#include "grid/CUGPtrList.h"
#include "platform/window/VirtualKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class RecordingHost : public CUGMultiSelectHost {
public:
    // When no block exists, enumeration yields this cell, (4, 7).
    int currentCol = 4;
    long currentRow = 7;
    bool shift = false;
    bool control = false;
    std::vector<std::string> changes;
    int redraws = 0;

    void GetCurrentCell(int* col, long* row) const override
    {
        *col = currentCol;
        *row = currentRow;
    }
    // Logs the arguments in the order received, with the block count after '#'. For example, a
    // click at (2, 3) gives "2,3,2,3#1".
    void OnSelectionChanged(int right, long top, int left, long bottom, int blockCount) override
    {
        changes.push_back(std::to_string(right) + "," + std::to_string(top) + "," + std::to_string(left) + "," +
                          std::to_string(bottom) + "#" + std::to_string(blockCount));
    }
    void AddToRedraw(int, long, int, long) override { ++redraws; }
    bool IsShiftDown() const override { return shift; }
    bool IsControlDown() const override { return control; }
};

std::vector<std::pair<int, long>> Enumerate(CUGMultiSelect& select)
{
    std::vector<std::pair<int, long>> cells;
    int col = 0;
    long row = 0;
    // Enumeration stops at the first non-zero result.
    for (int result = select.EnumFirstSelected(&col, &row); result == 0; result = select.EnumNextSelected(&col, &row))
        cells.emplace_back(col, row);
    return cells;
}

using Cells = std::vector<std::pair<int, long>>;

TEST(MultiSelectTest, WithoutBlocksEnumerationYieldsTheCurrentCellOnce)
{
    RecordingHost host;
    CUGMultiSelect select(&host);
    EXPECT_EQ(Enumerate(select), (Cells{{4, 7}}));
    int col = 0;
    long row = 0;
    EXPECT_EQ(select.EnumNextSelected(&col, &row), 1);
    int left = 0, right = 0;
    long top = 0, bottom = 0;
    // With no block, the range, block and origin queries return 1, and so does ending a block that
    // was never started.
    EXPECT_EQ(select.GetTotalRange(&left, &top, &right, &bottom), 1);
    EXPECT_EQ(select.GetCurrentBlock(&left, &top, &right, &bottom), 1);
    EXPECT_EQ(select.GetOrigin(&col, &row), 1);
    EXPECT_EQ(select.EndBlock(1, 1), 1);
}

TEST(MultiSelectTest, ShiftClickExtendsAndCtrlClickAddsBlocks)
{
    RecordingHost host;
    CUGMultiSelect select(&host);
    select.SetMode(1);
    select.OnLClick(2, 3, 0);
    // A Shift click stretches the block from row 3 to row 5 and sends a second change.
    select.OnLClick(2, 5, MK_SHIFT);
    EXPECT_EQ(host.changes, (std::vector<std::string>{"2,3,2,3#1", "2,3,2,5#1"}));
    EXPECT_EQ(Enumerate(select), (Cells{{2, 3}, {2, 4}, {2, 5}}));
    select.OnLClick(0, 4, MK_CONTROL);
    EXPECT_EQ(select.GetNumberBlocks(), 2);
    // Cells come row by row across all blocks: the block added at (0, 4) sits between cells of the
    // first block.
    EXPECT_EQ(Enumerate(select), (Cells{{2, 3}, {0, 4}, {2, 4}, {2, 5}}));
    int col = 0;
    long row = 0;
    // The origin is the start of the newest block, and the total range is the box around every
    // block.
    EXPECT_EQ(select.GetOrigin(&col, &row), 0);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 4);
    int left = 0, right = 0;
    long top = 0, bottom = 0;
    ASSERT_EQ(select.GetTotalRange(&left, &top, &right, &bottom), 0);
    EXPECT_EQ(std::make_pair(left, top), std::make_pair(0, 3L));
    EXPECT_EQ(std::make_pair(right, bottom), std::make_pair(2, 5L));
    EXPECT_EQ(select.IsColSelected(2), 1);
    EXPECT_EQ(select.IsColSelected(1), 0);
    EXPECT_EQ(select.IsRowSelected(4), 1);
    EXPECT_EQ(select.IsRowSelected(6), 0);

    // Blocks in list order.
    std::vector<std::string> blocks;
    for (int r = select.EnumFirstBlock(&left, &top, &right, &bottom); r == 0;
         r = select.EnumNextBlock(&left, &top, &right, &bottom))
        blocks.push_back(std::to_string(left) + "," + std::to_string(top) + "-" + std::to_string(right) + "," +
                         std::to_string(bottom));
    // Blocks are listed in the order they were added.
    EXPECT_EQ(blocks, (std::vector<std::string>{"2,3-2,5", "0,4-0,4"}));

    // A plain click starts over.
    select.OnLClick(9, 9, 0);
    EXPECT_EQ(Enumerate(select), (Cells{{9, 9}}));
    EXPECT_GT(host.redraws, 0);
}

TEST(MultiSelectTest, RightClickInsideKeepsTheSelection)
{
    RecordingHost host;
    CUGMultiSelect select(&host);
    select.OnLClick(1, 1, 0);
    select.OnMouseMove(3, 2, 0);
    select.OnRClick(2, 2, 0);
    // The drag from (1, 1) to (3, 2) covers 3 × 2 cells. A right click inside keeps them, and one
    // outside starts over at the clicked cell.
    EXPECT_EQ(Enumerate(select).size(), 6u);
    select.OnRClick(5, 5, 0);
    EXPECT_EQ(Enumerate(select), (Cells{{5, 5}}));
}

TEST(MultiSelectTest, ToggledCellsDropOutOfTheEnumeration)
{
    RecordingHost host;
    CUGMultiSelect select(&host);
    select.OnLClick(0, 0, 0);
    select.OnMouseMove(2, 0, 0);
    select.ToggleCell(1, 0); // inside a bigger block: a deselecting block
    EXPECT_EQ(Enumerate(select), (Cells{{0, 0}, {2, 0}}));
    select.ToggleCell(1, 0); // that one-cell block flips back
    EXPECT_EQ(Enumerate(select), (Cells{{0, 0}, {1, 0}, {2, 0}}));
    select.ToggleCell(5, 0); // an unselected cell is selected
    EXPECT_EQ(select.IsSelected(5, 0), 1);
    int block = -1;
    // The block reported is 1, not block 0, the drag that also covers the cell.
    EXPECT_EQ(select.IsSelected(1, 0, &block), 1);
    EXPECT_EQ(block, 1);
    select.ToggleCell(5, 0);
    EXPECT_EQ(select.IsSelected(5, 0), 0);
}

TEST(MultiSelectTest, KeyMovesFollowShiftAndCtrl)
{
    RecordingHost host;
    CUGMultiSelect select(&host);
    select.OnKeyMove(1, 1);
    host.shift = true;
    // The Shift move stretches from (1, 1) to (2, 2), four cells. Moving to the same cell again
    // sends no change.
    select.OnKeyMove(2, 2);
    EXPECT_EQ(Enumerate(select).size(), 4u);
    const size_t notified = host.changes.size();
    select.OnKeyMove(2, 2); // same cell: nothing
    EXPECT_EQ(host.changes.size(), notified);
    host.shift = false;
    host.control = true;
    // A Ctrl move adds a block, and a plain move leaves one. Setting mode 1 clears every block.
    select.OnKeyMove(5, 5);
    EXPECT_EQ(select.GetNumberBlocks(), 2);
    host.control = false;
    select.OnKeyMove(6, 6);
    EXPECT_EQ(select.GetNumberBlocks(), 1);
    select.SetMode(1);
    EXPECT_EQ(select.GetMode(), 1);
    EXPECT_EQ(select.GetNumberBlocks(), 0);
}

TEST(MultiSelectTest, WithShiftAndCtrlDownAClickAddsABlockAndAKeyMoveExtendsOne)
{
    RecordingHost host;
    CUGMultiSelect select(&host);
    select.OnLClick(1, 1, 0);
    // With both keys down, a click adds a new block instead of stretching the first one.
    select.OnLClick(3, 3, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(select.GetNumberBlocks(), 2);
    EXPECT_EQ(Enumerate(select), (Cells{{1, 1}, {3, 3}}));
    host.shift = true;
    host.control = true;
    // With both keys down, a key move stretches the newest block from (3, 3) to (4, 4).
    select.OnKeyMove(4, 4);
    EXPECT_EQ(select.GetNumberBlocks(), 2);
    EXPECT_EQ(Enumerate(select), (Cells{{1, 1}, {3, 3}, {4, 3}, {3, 4}, {4, 4}}));
}

TEST(MultiSelectTest, LargeSelectionEnumeratesEveryCell)
{
    CUGMultiSelect select;
    select.StartBlock(0, 0);
    select.EndBlock(25, 999);
    select.StartBlock(3, 10);
    // The one-cell block lies inside the large one and is counted once, so the total is 26 × 1000.
    select.EndBlock(3, 10);
    long count = 0;
    int col = 0;
    long row = 0;
    for (int r = select.EnumFirstSelected(&col, &row); r == 0; r = select.EnumNextSelected(&col, &row))
        ++count;
    EXPECT_EQ(count, 26 * 1000);
}

TEST(PtrListTest, GrowsByTenAndReportsFreeEntries)
{
    CUGPtrList list;
    int values[12] = {};
    // The first pointer gets index 0 and room for 10. The eleventh doubles the room to 20.
    EXPECT_EQ(list.AddPointer(&values[0], 5), 0);
    EXPECT_EQ(list.GetMaxCount(), 10);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(list.AddPointer(&values[i]), i);
    EXPECT_EQ(list.AddPointer(&values[10]), 10);
    EXPECT_EQ(list.GetMaxCount(), 20);
    EXPECT_EQ(list.GetPointer(10), &values[10]);
    // Unused or out-of-range indexes give null.
    EXPECT_EQ(list.GetPointer(11), nullptr);
    EXPECT_EQ(list.GetPointer(-1), nullptr);
    EXPECT_EQ(list.GetPointer(20), nullptr);
    EXPECT_EQ(list.GetParam(0), 5);
    EXPECT_EQ(list.SetParam(0, 7), 0);
    EXPECT_EQ(list.GetParam(0), 7);
    // SetParam returns 1 past the room and 2 for an unused entry inside it. GetParam gives 0 for a
    // bad index.
    EXPECT_EQ(list.SetParam(25, 1), 1);
    EXPECT_EQ(list.SetParam(15, 1), 2);
    EXPECT_EQ(list.GetParam(99), 0);
    // EmptyList frees all the room, so the capacity returns to 0.
    EXPECT_EQ(list.EmptyList(), 0);
    EXPECT_EQ(list.GetMaxCount(), 0);
    EXPECT_EQ(list.GetPointer(0), nullptr);
}

} // namespace
