/*
 * Owns the sheets' records and knows which sheet is current. SetNumberSheets grows or shrinks the
 * list, and SetSheetNumber switches sheets. Both tell the host when a sheet is created, becomes
 * current or is switched to.
 */
#include "grid/CUGSheetList.h"

CUGSheetList::CUGSheetList(CUGSheetHost* host) : m_host(host) {}

CUGSheetHost& CUGSheetList::Host() const
{
    // With no host, a default host takes the calls, so Host() always has a target.
    static CUGSheetHost fallback;
    return m_host ? *m_host : fallback;
}

CUGGridInfo* CUGSheetList::Sheet(int index) const
{
    if (index < 0 || index >= GetNumberSheets())
        return nullptr;
    return m_sheets[static_cast<size_t>(index)].get();
}

CUGGridInfo* CUGSheetList::Current() const { return Sheet(m_current); }

// Carries the tab width over and sets the last top row and left column to -1. The host then hears
// OnSheetCurrent and then OnSheetSwitched.
void CUGSheetList::MakeCurrent(int index, int tabWidth)
{
    m_current = index;
    CUGGridInfo& sheet = *m_sheets[static_cast<size_t>(index)];
    sheet.m_tabWidth = tabWidth;
    sheet.m_lastTopRow = -1;
    sheet.m_lastLeftCol = -1;
    Host().OnSheetCurrent(sheet);
    Host().OnSheetSwitched(sheet);
}

int CUGSheetList::SetNumberSheets(int count)
{
    if (count < 1 || count > UG_MAX_SHEETS)
        return 1;
    const int previous = m_current;
    const int tabWidth = Current() ? Current()->m_tabWidth : 0;
    // Settle which sheet stays current before any record goes, so nothing refers to a
    // destroyed one.
    if (m_current >= count)
        m_current = -1;
    if (count < GetNumberSheets())
        m_sheets.resize(static_cast<size_t>(count));
    // Each new sheet is made current in turn, so the host sets it up as the current one.
    while (GetNumberSheets() < count) {
        m_sheets.push_back(std::make_unique<CUGGridInfo>());
        CUGGridInfo& sheet = *m_sheets.back();
        Host().OnSheetCreated(sheet);
        m_current = GetNumberSheets() - 1;
        Host().OnSheetCurrent(sheet);
        Host().OnSheetSetup(m_current);
        sheet.m_enableUpdate = 1;
    }
    // Example: with 3 sheets and sheet 2 current, a count of 2 sets m_current to -1 before the
    // resize. Sheet 2 is then gone, so sheet 1 becomes current through MakeCurrent.
    if (previous >= 0 && previous < count) {
        m_current = previous;
        Host().OnSheetCurrent(*m_sheets[static_cast<size_t>(previous)]);
        return 0;
    }
    MakeCurrent(count - 1, tabWidth);
    return 0;
}

int CUGSheetList::SetSheetNumber(int sheet, int flag)
{
    if (sheet < 0 || sheet >= GetNumberSheets())
        return 1;
    // With flag 0, the host's global updating is turned off for the switch and turned back on
    // after it.
    if (flag == 0)
        Host().SetGlobalUpdate(0);
    const int tabWidth = Current() ? Current()->m_tabWidth : 0;
    MakeCurrent(sheet, tabWidth);
    if (flag == 0)
        Host().SetGlobalUpdate(1);
    return 0;
}
