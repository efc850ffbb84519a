/*
 * Keeps per-sheet state as public fields with their starting values, plus one record for each
 * column. The type can't be copied or assigned, because the constructor points the default data
 * source at the sheet's own memory store, and a copy would still point at the original's store.
 */
#pragma once
// The settings of one sheet: its size, geometry, current cell, headings, default cells, its
// own data source and selection, and the options the drawing and navigation read. The grid's
// parts all read the current sheet's record.
#include "grid/CUGCell.h"
#include "grid/CUGMem.h"
#include "grid/CUGMultiSelect.h"
#include "platform/base/Geometry.h"

#include <memory>
#include <vector>

class CFont;
class CUGDataSource;
class CUGEditBase;

// Holds one column's settings. Because it holds a unique_ptr, it can be moved but not copied, so a
// vector of it grows by moving its entries.
struct CUGColInfo {
    int width = 75;
    CUGDataSource* dataSource = nullptr;
    std::unique_ptr<CUGCell> defaultCell;
    int colTranslation = 0;
};

class CUGGridInfo {
public:
    CUGGridInfo();
    virtual ~CUGGridInfo() = default;
    CUGGridInfo(const CUGGridInfo&) = delete;
    CUGGridInfo& operator=(const CUGGridInfo&) = delete;

    int m_numberCols = 0;
    int m_currentCol = -1;
    int m_lastCol = -1;
    int m_leftCol = 0;
    int m_lastLeftCol = 0;
    int m_maxLeftCol = 0;
    int m_defColWidth = 75;
    int m_rightCol = 0;
    int m_dragCol = -1;
    std::vector<int> m_savedColWidths;
    // Indexed by column; nothing in this class keeps its size equal to m_numberCols.
    std::vector<CUGColInfo> m_colInfo;

    long m_numberRows = 0;
    long m_currentRow = -1;
    long m_lastRow = -1;
    long m_topRow = 0;
    long m_lastTopRow = 0;
    long m_maxTopRow = 0;
    std::vector<int> m_rowHeights; // empty while rows have a uniform height
    int m_defRowHeight = 20;
    int m_uniformRowHeightFlag = 0;
    long m_bottomRow = 0;
    long m_dragRow = -1;
    std::vector<int> m_savedRowHeights;

    int m_numberTopHdgRows = 1;
    // Starts with a single 20-pixel entry, matching the one heading row counted above.
    std::vector<int> m_topHdgHeights{20};
    int m_numberSideHdgCols = 1;
    // Starts with a single entry, matching the one side heading column counted above.
    std::vector<int> m_sideHdgWidths{25};

    CUGCell m_gridDefaults;
    CUGCell m_hdgDefaults;

    int m_topHdgHeight = 20;
    int m_sideHdgWidth = 40;
    int m_vScrollWidth = 0;
    int m_hScrollHeight = 0;
    int m_tabWidth = 0;
    int m_gridWidth = 0;
    int m_gridHeight = 0;
    RECT m_gridRect{};
    RECT m_topHdgRect{};
    RECT m_sideHdgRect{};
    RECT m_cnrBtnRect{};
    RECT m_tabRect{};
    RECT m_vScrollRect{};
    RECT m_hScrollRect{};

    int m_multiSelectFlag = 0;
    int m_enableUpdate = 0;
    int m_enableMenu = 0;
    int m_userSizingMode = 1;
    int m_drawGridLines = 1;
    int m_vScrollMode = 0;
    int m_hScrollMode = 0;
    int m_numLockCols = 0;
    long m_numLockRows = 0;
    int m_lockColWidth = 0;
    int m_lockRowHeight = 0;
    // The sheet's destructor doesn't delete these raw pointers, so whatever owns their targets
    // must keep them alive while the sheet uses them.
    CFont* m_defFont = nullptr;
    CUGMem m_memDataSource;
    // The constructor sets this to the member store above.
    CUGDataSource* m_defDataSource = nullptr;
    int m_moveType = 0;
    unsigned int m_mouseKeyFlags = 0;
    CUGMultiSelect m_multiSelect;
    CUGEditBase* m_editCtrl = nullptr;
    CUGEditBase* m_maskedEditCtrl = nullptr;
    int m_margin = 4;
    COLORREF m_gridLineColor = 0xDCDCDC;
    int m_gridLineWidth = 1;
};
