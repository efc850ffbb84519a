/*
 * Implements the forwards that take more than one call: tab calls go through the grid's tab
 * window, and default sizes and the font come from the current sheet's info.
 */
#include "sidebars/TableGridXml.h"

#include "grid/CUGGridInfo.h"
#include "grid/CUGTab.h"

int TableGridXml::AddTab(const char* label, long id)
{
    CUGTab* tabs = m_grid.GetTabWnd();
    // With no tab window, no tab is added and 1 is returned.
    return tabs ? tabs->AddTab(label, id) : 1;
}

CString TableGridXml::GetTabLabel(int index) const
{
    CUGTab* tabs = m_grid.GetTabWnd();
    return tabs ? tabs->GetTabLabel(index) : CString();
}

int TableGridXml::GetDefColWidth() const { return m_grid.GetSheetInfo()->m_defColWidth; }

int TableGridXml::GetDefRowHeight() const { return m_grid.GetSheetInfo()->m_defRowHeight; }

CFont* TableGridXml::GetDefFont() const
{
    // A font set on the grid's default cell wins over the sheet's plain default font.
    CUGGridInfo* sheet = m_grid.GetSheetInfo();
    return sheet->m_gridDefaults.IsPropertySet(UGCELL_FONT_SET) ? sheet->m_gridDefaults.GetFont() : sheet->m_defFont;
}
