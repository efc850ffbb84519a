#pragma once
// Moves a whole grid to and from SpreadsheetML, the XML workbook of the spreadsheet program:
// every sheet with its tab label, column widths, row heights, cell values, joined cells and
// the look of cells (alignment, font, colours, decimals, multi-line) as shared styles. The text
// is the stored form of every table of the program.
//
// Writing prints the text with the program's one XML printer in the tables' form (as the XML
// library prints a tree), straight into the buffer; a cell's Data element is one raw line whose
// value is escaped, so any cell text reads back as it was.
// Reading takes each row and column as the parser completes it, so a large sheet is never held
// as a whole tree; counts, indexes and spans from the text are held to the grid's limits, and
// colours that are not six hexadecimal digits leave the colour unset.
#include "grid/CUGXmlGrid.h"
#include "mapdoc/XmlTextWriter.h"
#include "spreadsheet/CMemory.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class COXParserElement;

// One style of the written document: its ID and 14 property texts ("" = not part of it).
struct CXMLStyle {
    std::string id;
    std::string horizontal, vertical, fontName, fontFamily, charSet, fontSize, bold, italic, underline, fontColor,
        interiorColor, interiorPattern, numberFormat, wrapText;

    bool SameProperties(const CXMLStyle& other) const;
};

class CXMLParser {
public:
    // Limits of what a text may ask of the grid.
    static constexpr int kMaxCols = 16384;
    static constexpr long kMaxRows = 1048576;
    static constexpr int kMaxSheets = 1024;
    static constexpr long kMaskedParam = 99999999;  // a cell whose text shows masked
    // The most cells the joins of one text may cover (each joined cell is a record of its
    // own): a million, a whole column of a sheet, far above what real tables join.
    static constexpr long long kMaxJoinedCells = 1LL << 20;

    CXMLParser() = default;
    virtual ~CXMLParser() = default;

    CString m_defaultFontName = "Arial";
    int m_defaultFontSize = 10;
    CUGXmlGrid* m_grid = nullptr;  // not owned; set before use
    // Reading a table this program stored: the grid keeps its own headings, default sizes and
    // default cell (which the stored text was written against), so that the table looks as it
    // did when saved. Off, a worksheet is read with the look of the office program's sheets.
    bool m_keepGridLook = false;

    // Appends the whole grid as one document; the buffer stays zero-terminated.
    void SaveGrid(CMemory& out);
    // Reads a zero-terminated text into the grid: 1, or 0 when it has no complete Workbook
    // element. Rows go to the grid as they are read, so a text cut short returns 0 with the
    // rows before the cut already in the grid. Joined cells are joined when their table is
    // complete, held to the cells the table has; a text whose joins cover more than
    // kMaxJoinedCells cells returns 0 with the joins beyond that left out, and a text of more
    // than kMaxSheets sheets returns 0 with the first kMaxSheets read.
    int LoadGrid(const char* text);

    // True when the whole text parses, has a Workbook element at its top, and its joins and
    // sheets fit (see LoadGrid): what LoadGrid needs to read a table completely. The check
    // holds no more than the open elements and one row.
    static bool IsWorkbookText(const char* text);

    // Exposed for tests.
    static std::string ColorToText(COLORREF color);
    // False (colour untouched) unless the text is "#" and six hexadecimal digits.
    static bool TextToColor(const char* text, COLORREF& color);
    static std::string NumberText(double value);

private:
    static void AddAttribute(XmlTextWriter& out, const char* name, std::string_view value);
    // A sheet's Worksheet element, printed by `sheet` and handed to `out` piece by piece.
    void WriteWorksheet(XmlTextWriter& sheet, CMemory& out);
    void WriteColumns(XmlTextWriter& out);
    void WriteRows(XmlTextWriter& sheet, CMemory& out);
    // Prints the row's Cell elements; false when the row has none.
    bool WriteCells(XmlTextWriter& out, CUGCell& base, long row);
    int GetStyleMask(CUGCell& base, CUGCell& cell);
    void FillStyle(CXMLStyle& style, CUGCell& cell, int mask);
    std::string AddStyle(CUGCell& cell, int mask);
    // The ID of the filled style: an equal one's, or a new one's, printed by m_stylePrinter.
    std::string AddFilledStyle(CXMLStyle& style, int mask);
    // Appends the cell's Data element (type and escaped value) to `out`.
    void AppendDataLine(std::string& out, CUGCell& cell);

    class Reader;
    // A Worksheet element's start: the sheet (numbered from 1) and its tab.
    void BeginSheet(COXParserElement* worksheet, int number);
    // A Table element's start: the sheet's defaults and counts.
    void BeginTable(COXParserElement* table);
    void ReadTable(COXParserElement* table);
    // Grows the grid to hold (col, row) where the table gave no counts.
    void Fit(int col, long row);
    // Joins the cells the table's merged cells cover, within the grid's size.
    void ApplyJoins();
    void ReadColumn(COXParserElement* column, int& index);
    void ReadRow(COXParserElement* row, long& index);
    void ReadCells(COXParserElement* row, long r);
    int ApplyStyle(const char* id, COXParserElement* styles, CUGCell& cell, int depth = 0);
    void ReadAlignment(COXParserElement* element, CUGCell& cell);
    void ReadFont(COXParserElement* element, CUGCell& cell);
    void ReadInterior(COXParserElement* element, CUGCell& cell);
    void ReadNumberFormat(COXParserElement* element, CUGCell& cell);
    CFont* CreatePointFont(const char* name, int points, int family, int bold, int italic, int underline);
    CFont* MakeFont(CFont* base, const std::string& face, long height, int bold, int italic, int underline,
                    long charSet);

    // What decides a cell's style: the style mask and the properties it is filled from.
    struct StyleKey {
        int mask;
        short alignment;
        CFont* font;
        COLORREF textColor;
        COLORREF backColor;
        int decimals;
        bool operator==(const StyleKey&) const = default;
    };
    static constexpr size_t kMaxStyleKeys = 4096;

    std::vector<CXMLStyle> m_styles;
    std::vector<std::pair<StyleKey, std::string>> m_styleKeys;  // while writing
    std::optional<XmlTextWriter> m_stylePrinter;  // while writing: the Style elements so far
    COXParserElement* m_stylesElement = nullptr;  // while reading: where the styles are
    bool m_growCols = false;
    bool m_growRows = false;
    // While reading: the merged cells of the table being read, and the cells joined so far.
    struct Join {
        int col;
        long row;
        int across;
        long down;
    };
    std::vector<Join> m_joins;
    long long m_joinedCells = 0;
    bool m_tooManyJoined = false;
};
