#pragma once
// One cell of a workbook sheet: undefined, an integer, a double, a narrow (code page 936)
// or wide (UTF-16) text, or a formula with its cached result.
#include "spreadsheet/VarnexWorksheet.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class ExcelCell {
public:
    enum Type : unsigned {
        kUndefined = 0,
        kInteger = 1,
        kDouble = 2,
        kNarrowText = 3,
        kWideText = 4,
        kFormula = 5,
        kError = 6,  // an error value such as #DIV/0! (code 0x07) or #N/A (0x2A)
    };

    // What a formula cell keeps of its FORMULA record; shared by the cells that hold it.
    struct FormulaResult {
        int32_t followingCode = -1;  // the record read behind the FORMULA, -1 for none
        std::vector<BYTE> tokens;
        std::array<BYTE, 8> result{};
        WORD options = 0;  // the FORMULA's flags: recalculation, part of a shared formula
        // The record behind: the range it covers, and a shared formula's use count and
        // tokens, an array formula's flags and tokens, or a data table's flags and inputs.
        WORD sharedFirstRow = 0;
        WORD sharedLastRow = 0;
        BYTE sharedFirstColumn = 0;
        BYTE sharedLastColumn = 0;
        WORD sharedUseCount = 0;
        std::vector<BYTE> sharedTokens;
        WORD followerOptions = 0;
        std::array<WORD, 4> tableInputs{};
    };

    ExcelCell() = default;
    ExcelCell(const ExcelCell& other);
    ExcelCell& operator=(const ExcelCell& other);
    ExcelCell(ExcelCell&&) noexcept = default;
    ExcelCell& operator=(ExcelCell&&) noexcept = default;

    unsigned GetType() const { return m_type; }
    int32_t GetInteger() const;
    double GetDouble() const;
    // The narrow text of a type-3 cell, else null.
    const char* GetString() const;
    // The wide text of a type-4 cell, else null.
    const char16_t* GetWideString() const;
    // Type 3: the narrow text's length; any other type: the wide text's; -1 when empty.
    int32_t GetTextLength() const;

    void SetInteger(int32_t value);
    void SetError(BYTE code);
    // The error code of a type-6 cell, else 0.
    BYTE GetErrorCode() const { return m_type == kError ? static_cast<BYTE>(m_integer) : 0; }
    void SetDouble(double value);
    // Code page 936 text, converted to UTF-16.
    void SetString(const char* text);
    void SetWideString(const char16_t* text);
    void SetWideString(std::u16string text);
    // Text shared with other cells (the entries of a book's shared-string table): the cells
    // hold the one copy. The text is taken as it is: not empty and without a terminator.
    void SetSharedText(std::shared_ptr<const std::u16string> text);
    void Clear();
    void DecodeRK(DWORD rk);
    void SetFormula(const Varnex::Worksheet::CellTable::RowBlock::CellBlock::Formula& record);

    const FormulaResult* GetFormulaResult() const { return m_extra ? m_extra->formula.get() : nullptr; }
    const std::string& NarrowText() const;
    const std::u16string& WideText() const;
    // True when the cached result of a formula is a number.
    bool HasNumericResult() const;
    // The text result of a formula cell, from the STRING record behind its FORMULA; empty for
    // any other result and any other cell.
    std::u16string CachedText() const;
    // A formula cell's last result as a cell of its own: a double, a wide text, a truth value
    // as the integer 0 or 1 (as a BOOLERR cell reads), or an error; undefined for an empty
    // text. Any other cell: a copy of itself.
    ExcelCell CachedValue() const;
    // What a grid shows of the cell when a book's cells are copied into one, in code page 936:
    // an integer as "%10d", a double as "%10.6lf", a text as it is, an error as its name
    // ("#DIV/0!") and a formula as its last result; false when there is nothing to show.
    bool GetShownText(std::string& text) const;
    // The name of an error code ("#N/A" for 0x2A); "#VALUE!" for a code that has none.
    static const char* ErrorName(BYTE code);

    int16_t mergeRows = 1;
    int16_t mergeColumns = 1;
    int32_t xfIndex = 0;

private:
    struct Extra {
        std::string narrow;
        std::shared_ptr<const FormulaResult> formula;
    };
    Extra& MakeExtra();

    unsigned m_type = kUndefined;
    int32_t m_integer = 0;
    double m_double = 0;
    // The text, shared by the copies of a cell and by the cells of one shared string, and
    // never changed in place: a cell given new text points at a new string.
    std::shared_ptr<const std::u16string> m_wide;
    std::unique_ptr<Extra> m_extra;  // rarely used parts, kept apart to keep cells small
};
