#pragma once
// The sheets of a grid and which one is current. The grid owns one and answers its host
// calls: attach a new record to the grid, re-point the grid's parts to the current record,
// announce a new sheet, lay out after a switch.
#include "grid/CUGGridInfo.h"

#include <memory>
#include <vector>

constexpr int UG_MAX_SHEETS = 1024;

class CUGSheetHost {
public:
    virtual ~CUGSheetHost() = default;
    // A record was just made: give its data source and selection their grid, its editors.
    virtual void OnSheetCreated(CUGGridInfo& sheet) { (void)sheet; }
    // The record is now current: every part of the grid reads it from here on.
    virtual void OnSheetCurrent(CUGGridInfo& sheet) { (void)sheet; }
    virtual void OnSheetSetup(int sheetNumber) { (void)sheetNumber; }
    // After a switch: focus to the cell area and a new layout.
    virtual void OnSheetSwitched(CUGGridInfo& sheet) { (void)sheet; }
    virtual void SetGlobalUpdate(int enable) { (void)enable; }
};

class CUGSheetList {
public:
    explicit CUGSheetList(CUGSheetHost* host = nullptr);

    void SetHost(CUGSheetHost* host) { m_host = host; }
    // 1 for a count outside 1..1024; surplus sheets go, new ones are set up, 0.
    int SetNumberSheets(int count);
    int GetNumberSheets() const { return static_cast<int>(m_sheets.size()); }
    // 1 for a sheet that does not exist; flag 0 holds back updates while switching.
    int SetSheetNumber(int sheet, int flag = 1);
    int GetSheetNumber() const { return m_current; }
    CUGGridInfo* Current() const;
    CUGGridInfo* Sheet(int index) const;

private:
    CUGSheetHost& Host() const;
    void MakeCurrent(int index, int tabWidth);

    CUGSheetHost* m_host = nullptr;
    std::vector<std::unique_ptr<CUGGridInfo>> m_sheets;
    int m_current = -1;
};
