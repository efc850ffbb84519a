/*
 * Tests a new CUGGridInfo's default settings, and how CUGSheetList resizes and switches sheets
 * while reporting each step to its host. A logging host records every callback as text, so each
 * test checks both the list's state and the exact order of calls. Sheet counts from 1 to 1024 are
 * accepted; a refused count returns 1 and leaves the host's log untouched.
 */
#include "grid/CUGSheetList.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each override appends one entry, so comparing the whole vector checks the order of callbacks;
// setup entries carry the new sheet's index.
class LogHost : public CUGSheetHost {
public:
    std::vector<std::string> log;
    void OnSheetCreated(CUGGridInfo&) override { log.push_back("created"); }
    void OnSheetSetup(int n) override { log.push_back("setup " + std::to_string(n)); }
    void OnSheetSwitched(CUGGridInfo&) override { log.push_back("switched"); }
    void SetGlobalUpdate(int enable) override { log.push_back("update " + std::to_string(enable)); }
};

TEST(SheetTest, NewSheetReportsItsDefaults)
{
    CUGGridInfo sheet;
    EXPECT_EQ(sheet.m_numberCols, 0);
    EXPECT_EQ(sheet.m_numberRows, 0);
    EXPECT_EQ(sheet.m_currentCol, -1);
    EXPECT_EQ(sheet.m_currentRow, -1);
    EXPECT_EQ(sheet.m_defColWidth, 75);
    EXPECT_EQ(sheet.m_defRowHeight, 20);
    EXPECT_EQ(sheet.m_numberTopHdgRows, 1);
    EXPECT_EQ(sheet.m_topHdgHeights, std::vector<int>{20});
    EXPECT_EQ(sheet.m_numberSideHdgCols, 1);
    EXPECT_EQ(sheet.m_sideHdgWidths, std::vector<int>{25});
    EXPECT_EQ(sheet.m_hdgDefaults.GetBackColor(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(sheet.m_hdgDefaults.GetBorder(), 0x2000);
    EXPECT_EQ(sheet.m_hdgDefaults.GetAlignment(), 36);
    EXPECT_EQ(sheet.m_vScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    // A new sheet's default data source is its own memory data source member.
    EXPECT_EQ(sheet.m_defDataSource, &sheet.m_memDataSource);
    EXPECT_EQ(sheet.m_margin, 4);
    EXPECT_EQ(sheet.m_gridLineColor, 0xDCDCDCu);
}

TEST(SheetTest, CountsOutsideTheLimitsChangeNothing)
{
    LogHost host;
    CUGSheetList sheets(&host);
    ASSERT_EQ(sheets.SetNumberSheets(1), 0);
    EXPECT_EQ(sheets.GetSheetNumber(), 0);
    EXPECT_EQ(sheets.Current()->m_enableUpdate, 1);
    // The size is kept so the refused counts below can be shown to reach the host not at all.
    const size_t logged = host.log.size();
    EXPECT_EQ(sheets.SetNumberSheets(0), 1);
    EXPECT_EQ(sheets.SetNumberSheets(1025), 1);
    EXPECT_EQ(sheets.SetNumberSheets(-3), 1);
    EXPECT_EQ(sheets.GetNumberSheets(), 1);
    EXPECT_EQ(host.log.size(), logged);
    EXPECT_EQ(sheets.SetSheetNumber(1), 1);
    EXPECT_EQ(sheets.SetSheetNumber(-1), 1);
    // 1024 is the largest count taken, and growing to it leaves sheet 0 current.
    EXPECT_EQ(sheets.SetNumberSheets(1024), 0);
    EXPECT_EQ(sheets.GetNumberSheets(), 1024);
    EXPECT_EQ(sheets.GetSheetNumber(), 0);
}

TEST(SheetTest, GrowingAnnouncesNewSheetsAndKeepsTheCurrentOne)
{
    LogHost host;
    CUGSheetList sheets(&host);
    sheets.SetNumberSheets(1);
    sheets.SetSheetNumber(0);
    host.log.clear();
    sheets.SetNumberSheets(3);
    // Going from 1 to 3 sheets creates and then sets up sheets 1 and 2 in turn, with no switch
    // reported.
    EXPECT_EQ(host.log, (std::vector<std::string>{"created", "setup 1", "created", "setup 2"}));
    EXPECT_EQ(sheets.GetSheetNumber(), 0);
}

TEST(SheetTest, ShrinkingPastTheCurrentSheetSwitchesToTheLastSurvivor)
{
    LogHost host;
    CUGSheetList sheets(&host);
    sheets.SetNumberSheets(3);
    sheets.Current()->m_tabWidth = 120;
    ASSERT_EQ(sheets.SetSheetNumber(2), 0);
    EXPECT_EQ(sheets.Current()->m_tabWidth, 120);
    // Shrinking to 2 removes current sheet 2, so sheet 1 becomes current and keeps the tab width
    // 120 set earlier.
    ASSERT_EQ(sheets.SetNumberSheets(2), 0);
    EXPECT_EQ(sheets.GetSheetNumber(), 1);
    EXPECT_EQ(sheets.Current(), sheets.Sheet(1));
    EXPECT_EQ(sheets.Current()->m_tabWidth, 120);
    EXPECT_EQ(sheets.Current()->m_lastTopRow, -1);
}

TEST(SheetTest, SwitchingKeepsTheTabBarWidthAndHoldsUpdatesWithFlagZero)
{
    LogHost host;
    CUGSheetList sheets(&host);
    sheets.SetNumberSheets(2);
    sheets.Current()->m_tabWidth = 200;
    host.log.clear();
    // Even a switch to the sheet already current reports, wrapped in update 0 and update 1.
    ASSERT_EQ(sheets.SetSheetNumber(0, 0), 0);
    EXPECT_EQ(sheets.Current()->m_tabWidth, 200);
    EXPECT_EQ(host.log, (std::vector<std::string>{"update 0", "switched", "update 1"}));
}

} // namespace
