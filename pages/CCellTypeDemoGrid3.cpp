#include "pages/CCellTypeDemoGrid3.h"

#include "grid/CUGCell.h"

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
}

COLORREF CCellTypeDemoGrid3::GetDefaultBackColor(int) { return kWhite; }

void CCellTypeDemoGrid3::PrepareHeadings(int entries)
{
    CUGCell white;
    GetHeadingDefault(&white);
    white.SetBackColor(kWhite);
    for (int col = 0; col < kColumns; ++col)
        SetCell(col, -1, &white);
    // The row headings of rows 0 .. 3n - 3 (the first row of each entry and the one below it).
    for (long row = 0; row <= static_cast<long>(entries) * kRowsPerEntry - 3; ++row)
        SetCell(-1, row, &white);
}
