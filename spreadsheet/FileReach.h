#pragma once
// How far the text of a file being imported into a table reaches: the rows and columns up to
// its last row and its last column that hold text (0 and 0 for a file without text). An import
// that takes only a block of the file tells the user from this what lay beyond the block.
#include "platform/base/CString.h"

class ExcelSheet;

class FileReach {
public:
    // A text at (row, col), counted from 0.
    void Take(long row, int col);
    long Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    // Whether any text lies beyond the first `blockRows` rows or `blockCols` columns.
    bool Beyond(long blockRows, int blockCols) const { return m_rows > blockRows || m_cols > blockCols; }
    // What the user is told when the file reaches beyond that block (code page 936).
    CString LeftOutText(long blockRows, int blockCols) const;

    // The reach of a worksheet's cells that show a text.
    static FileReach Of(const ExcelSheet& sheet);

private:
    long m_rows = 0;
    int m_cols = 0;
};
