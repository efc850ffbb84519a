#pragma once
// Reading a text's line-style string: per line, runs of 13 characters "SSSEEE#RRGGBB"
// (first column, last column inclusive, colour), lines joined by "\n". Style strings come from
// map files, so anything malformed is skipped rather than trusted.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <vector>

struct StyleRun {
    int First = 0;
    int Last = -1;
    COLORREF Color = 0;
};

using LineStyles = std::vector<std::vector<StyleRun>>;

LineStyles DecodeLineStyleCodes(const CString& style);

// The colour of byte column `column` of line `line`, or `fallback` when no run covers it.
COLORREF StyleColorAt(const LineStyles& styles, int line, int column, COLORREF fallback);
