#pragma once
// A workbook in the Excel 97-2003 format: loads the stream "Workbook" of a compound file
// into its records and an editable grid of cells per sheet, and saves the cells back.
#include "spreadsheet/CompoundDocument.h"
#include "spreadsheet/ExcelSheet.h"
#include "spreadsheet/VarnexWorkbook.h"
#include "spreadsheet/VarnexWorksheet.h"

#include <memory>
#include <string>
#include <vector>

class ExcelBook {
public:
    static constexpr unsigned kAppend = ~0u;
    // The longest text a cell of the format holds, in UTF-16 units; longer texts are cut to
    // it when saved.
    static constexpr size_t kMaxTextUnits = 32767;

    ExcelBook();
    // Loads the file; a failed load leaves an empty book.
    explicit ExcelBook(const char* file);
    ~ExcelBook();
    ExcelBook(const ExcelBook&) = delete;
    ExcelBook& operator=(const ExcelBook&) = delete;

    // False when the file cannot be opened (the book is then unchanged) or when its
    // workbook stream is missing, malformed, enciphered or of an older format (the book
    // is then empty); GetLoadError then says why, in words a caller can show.
    bool Load(const char* path);
    // Why the last Load failed; empty after a successful one.
    const std::string& GetLoadError() const { return m_loadError; }
    bool SaveAs(const char* path);
    void CreateNew(unsigned sheets);
    // The sheet at index, or null beyond the last one.
    ExcelSheet* GetWorksheet(unsigned index);
    unsigned GetSheetCount() const { return static_cast<unsigned>(m_sheets.size()); }
    ExcelSheet* AddWorksheet(unsigned position = kAppend);
    // `name` is code page 936 text; names beyond ASCII are kept as 16-bit strings. Null
    // when a sheet of that name exists.
    ExcelSheet* AddNamedWorksheet(const char* name, unsigned position = kAppend);
    bool WriteWorkbookStream();

    // Splits a whole stream into the globals and the worksheets; returns the bytes read.
    // Throws Varnex::FormatError for a malformed stream.
    size_t ParseWorkbookStream(const BYTE* bytes, size_t length);
    void BuildSheets();
    void StoreCells();
    void UpdateSheetPositions();
    void UpdateCellIndex();

    Varnex::Workbook& Globals() { return m_globals; }
    // The text of shared string `index` as the cells that show it hold it (made once and
    // shared by all of them); null for an entry that is missing or shows no text.
    std::shared_ptr<const std::u16string> SharedText(size_t index);
    std::vector<Varnex::Worksheet>& Worksheets() { return m_worksheets; }
    CompoundDocument& Storage() { return m_storage; }

private:
    // Empties the shared strings and gives each sheet fresh worksheet records.
    void ResetRecords();
    void Reset();
    bool Refuse(std::string reason);
    void ExplainOpenFailure(const char* path);

    CompoundDocument m_storage;
    Varnex::Workbook m_globals;
    std::vector<Varnex::Worksheet> m_worksheets;
    std::vector<std::unique_ptr<ExcelSheet>> m_sheets;
    // The shared strings made into cell text so far, by their index in the table.
    std::vector<std::shared_ptr<const std::u16string>> m_sharedTexts;
    std::string m_loadError;
};
