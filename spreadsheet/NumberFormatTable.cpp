/*
 * Builds the book's number format maps in three steps: the built-in formats, then the book's
 * FORMAT records over them, then the reverse map from text to index.
 */
#include "spreadsheet/NumberFormatTable.h"

#include "spreadsheet/ExcelBook.h"

namespace {

struct BuiltIn {
    uint32_t index;
    const char16_t* text;
};

const BuiltIn kBuiltIns[] = {
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {5, u"\"$\"#,##0_);(\"$\"#,##0)"},
    {6, u"\"$\"#,##0_);[Red](\"$\"#,##0)"},
    {7, u"\"$\"#,##0.00_);(\"$\"#,##0.00)"},
    {8, u"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/?\?"},
    {14, u"M/D/YY"},
    {15, u"D-MMM-YY"},
    {16, u"D-MMM"},
    {17, u"MMM-YY"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"M/D/YY h:mm"},
    {37, u"_(#,##0_);(#,##0)"},
    {38, u"_(#,##0_);[Red](#,##0)"},
    {39, u"_(#,##0.00_);(#,##0.00)"},
    {40, u"_(#,##0.00_);[Red](#,##0.00)"},
    {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {42, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)"},
    {44, u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
};

} // namespace

NumberFormatTable::NumberFormatTable(ExcelBook& book) : m_book(book)
{
    // The built-ins go in first so that a record at the same index replaces them.
    for (const BuiltIn& format : kBuiltIns)
        m_formatsByIndex[format.index] = format.text;
    for (const auto& record : m_book.Globals().formats) {
        // 8-bit texts hold the low bytes of UTF-16 characters.
        m_formatsByIndex[record.index] = record.text.Text();
        // The next user index ends up one past the highest record index, and never below 164:
        // records 164 and 170 give 171.
        if (record.index >= m_nextUserIndex)
            m_nextUserIndex = static_cast<uint32_t>(record.index) + 1;
    }
    // The map is walked by ascending index, so a text held at several indexes maps to the highest
    // of them.
    for (const auto& [index, text] : m_formatsByIndex)
        m_indexesByText[text] = index;
}
