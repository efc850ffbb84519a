/*
 * Finds how far a sheet's shown text reaches, and words the message about what an import left out
 * of it.
 */
#include "spreadsheet/FileReach.h"

#include "platform/base/CodePage.h"
#include "spreadsheet/ExcelSheet.h"

#include <algorithm>
#include <string>

void FileReach::Take(long row, int col)
{
    // Keeps counts, not indexes: text at row 9, column 2 makes at least 10 rows and 3 columns.
    m_rows = std::max(m_rows, row + 1);
    m_cols = std::max(m_cols, col + 1);
}

CString FileReach::LeftOutText(long blockRows, int blockCols) const
{
    CString text;
    text.Format(Gbk("文件的内容有 %ld 行 %d 列, 只导入了前 %ld 行、前 %d 列; 其余的内容没有导入.").GetString(), m_rows,
                m_cols, blockRows, blockCols);
    return text;
}

FileReach FileReach::Of(const ExcelSheet& sheet)
{
    FileReach reach;
    // Walks only the sheet's current bounds through Peek, which never grows the sheet; a cell
    // whose shown text is empty does not count.
    for (unsigned r = 0; r < sheet.GetRowCount(); ++r) {
        for (unsigned c = 0; c < sheet.GetColumnCount(); ++c) {
            const ExcelCell* cell = sheet.Peek(r, c);
            std::string text;
            if (cell && cell->GetShownText(text) && !text.empty())
                reach.Take(static_cast<long>(r), static_cast<int>(c));
        }
    }
    return reach;
}
