#pragma once
// A table for the transfer tests: its cells in a map, code page 936; as large as its cells reach.
#include "pages/TableTransfer.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace pagestest {

class MapTable : public pages::TableText {
public:
    std::map<std::pair<int, long>, std::string> cells;  // by (column, row)

    CString QuickGetText(int col, long row) override
    {
        auto it = cells.find({col, row});
        return it == cells.end() ? CString() : CString(it->second.c_str());
    }
    void QuickSetText(int col, long row, const char* text) override { cells[{col, row}] = text; }
    long RowCount() override
    {
        long rows = 0;
        for (const auto& [place, text] : cells)
            rows = std::max(rows, place.second + 1);
        return rows;
    }
    int ColCount() override { return cells.empty() ? 0 : std::prev(cells.end())->first.first + 1; }
    // A cell's text in UTF-8.
    std::string At(int col, long row) const
    {
        auto it = cells.find({col, row});
        return it == cells.end() ? "" : codepage::GbkToUtf8(it->second);
    }
};

} // namespace pagestest
