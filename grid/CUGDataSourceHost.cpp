/*
 * Supplies the default cell order used when sorting, and the one shared host that a data source
 * without a grid falls back to.
 */
#include "grid/CUGDataSourceHost.h"

#include "grid/CUGCell.h"
#include "grid/CUGDataSource.h"

#include <utility>

int CUGDataSourceHost::OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags)
{
    // The null checks run before the descending swap, so a missing cell sorts after any present
    // one in both directions, and two missing cells tie.
    if (!cell1)
        return cell2 ? 1 : 0;
    if (!cell2)
        return -1;
    if (flags & UG_SORT_DESCENDING)
        std::swap(cell1, cell2);
    // The type of the first cell after any swap decides whether both cells compare as numbers or
    // as text.
    const short type = cell1->GetDataType();
    if (type == UGCELLDATA_NUMBER || type == UGCELLDATA_NUMERIC_TEXT || type == UGCELLDATA_CURRENCY) {
        const double a = cell1->GetNumber();
        const double b = cell2->GetNumber();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const char* text1 = cell1->GetTextAsString();
    const char* text2 = cell2->GetTextAsString();
    if (!text1)
        return text2 ? 1 : 0;
    if (!text2)
        return -1;
    return CString(text1).Compare(text2);
}

CUGDataSourceHost& CUGDataSourceHost::Default()
{
    // Built on first use and shared by every caller after that.
    static CUGDataSourceHost host;
    return host;
}
