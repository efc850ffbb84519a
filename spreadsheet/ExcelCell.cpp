/*
 * Keeps one cell's value behind a type tag: the setters switch the tag and store an integer, a
 * double or an immutable shared UTF-16 text, and the getters convert between those forms. Formula
 * cells keep the raw bytes of their STRING record and a FormulaResult in an Extra block that is
 * made only when first needed. CachedValue and CachedText decode a formula's 8-byte cached result,
 * and GetShownText builds its display text from them. Copying a cell shares its text and its
 * FormulaResult but gives the copy its own Extra.
 */
#include "spreadsheet/ExcelCell.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Conversion of a double toward zero that stays defined for values beyond 32 bits.
int32_t TruncateToInt(double value)
{
    // NaN gives 0, and values at or beyond the int32 limits clamp, so 3e9 gives 2147483647 and
    // -1e10 gives INT32_MIN. Only in-range values reach the cast, because casting an out-of-range
    // double is undefined behaviour.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// These empty strings let the text accessors return a reference even when a cell has no Extra or
// no wide text.
const std::string kNoText;
const std::u16string kNoWideText;

} // namespace

// m_wide is never changed in place, so the copy can point at the same string. Extra is copied, but
// its formula pointer still shares the one FormulaResult.
ExcelCell::ExcelCell(const ExcelCell& other)
    : mergeRows(other.mergeRows), mergeColumns(other.mergeColumns), xfIndex(other.xfIndex), m_type(other.m_type),
      m_integer(other.m_integer), m_double(other.m_double), m_wide(other.m_wide),
      m_extra(other.m_extra ? std::make_unique<Extra>(*other.m_extra) : nullptr)
{
}

// The copy is made before anything in this cell changes, so a copy that throws leaves the cell as
// it was.
ExcelCell& ExcelCell::operator=(const ExcelCell& other)
{
    if (this != &other) {
        ExcelCell copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ExcelCell::Extra& ExcelCell::MakeExtra()
{
    // Cells with no narrow bytes and no formula keep a null Extra.
    if (!m_extra)
        m_extra = std::make_unique<Extra>();
    return *m_extra;
}

const std::u16string& ExcelCell::WideText() const
{
    return m_wide ? *m_wide : kNoWideText;
}

const std::string& ExcelCell::NarrowText() const
{
    return m_extra ? m_extra->narrow : kNoText;
}

bool ExcelCell::HasNumericResult() const
{
    const FormulaResult* f = GetFormulaResult();
    // A result whose bytes 6 and 7 are both 0xFF is not a number (a text, a truth value, an error
    // or an empty text); any other pattern is a double. A cell with no FormulaResult returns
    // false.
    return f != nullptr && !(f->result[6] == 0xFF && f->result[7] == 0xFF);
}

std::u16string ExcelCell::CachedText() const
{
    // Only a text result (byte 0 is 0) has text. The kept STRING bytes are parsed as a
    // count-prefixed string, and a parse that reads nothing gives empty text.
    if (m_type != kFormula || HasNumericResult() || GetFormulaResult()->result[0] != 0)
        return u"";
    const std::string& bytes = NarrowText();
    Varnex::WordCountString text;
    if (bytes.empty() || text.Read(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()) == 0)
        return u"";
    return text.Text();
}

ExcelCell ExcelCell::CachedValue() const
{
    if (m_type != kFormula)
        return *this;
    ExcelCell value;
    value.xfIndex = xfIndex;
    if (HasNumericResult()) {
        value.SetDouble(GetDouble());
        return value;
    }
    // Byte 0 says which kind of result it is; a truth value or an error code is byte 2.
    const std::array<BYTE, 8>& result = GetFormulaResult()->result;
    // For example, result bytes 01 00 01 … FF FF give the integer 1, and 02 00 07 … FF FF give
    // error 0x07 (#DIV/0!).
    switch (result[0]) {
    case 0: value.SetWideString(CachedText()); break;
    case 1: value.SetInteger(result[2] != 0 ? 1 : 0); break;
    case 2: value.SetError(result[2]); break;
    default: break;  // an empty text
    }
    return value;
}

const char* ExcelCell::ErrorName(BYTE code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#VALUE!";
    }
}

bool ExcelCell::GetShownText(std::string& text) const
{
    // 400 bytes hold any double in "%10.6lf": the largest, about 1.8e308, prints 309 digits plus
    // ".000000".
    char buffer[400];
    switch (m_type) {
    case kInteger:
        std::snprintf(buffer, sizeof buffer, "%10d", GetInteger());
        text = buffer;
        return true;
    case kDouble:
        std::snprintf(buffer, sizeof buffer, "%10.6lf", GetDouble());
        text = buffer;
        return true;
    case kNarrowText:
        text = NarrowText();
        return true;
    case kWideText:
        // The wide text is converted through CP_ACP, the system code page.
        text = codepage::FromUtf16(WideText(), CP_ACP);
        return true;
    case kError:
        text = ErrorName(GetErrorCode());
        return true;
    case kFormula:
        // A formula with an empty-text result becomes undefined, so it shows nothing and returns
        // false.
        return CachedValue().GetShownText(text);
    default:
        return false;
    }
}

int32_t ExcelCell::GetInteger() const
{
    switch (m_type) {
    case kInteger: return m_integer;
    case kDouble: return TruncateToInt(m_double);
    // Only a numeric result converts; a formula holding a truth value still gives 0 here.
    case kFormula: return HasNumericResult() ? TruncateToInt(GetDouble()) : 0;
    default: return 0;
    }
}

double ExcelCell::GetDouble() const
{
    switch (m_type) {
    case kInteger: return m_integer;
    case kDouble: return m_double;
    case kFormula: {
        if (!HasNumericResult())
            return 0.0;
        std::vector<BYTE> bytes(GetFormulaResult()->result.begin(), GetFormulaResult()->result.end());
        return Varnex::GetDouble(bytes, 0);
    }
    default: return 0.0;
    }
}

const char* ExcelCell::GetString() const
{
    // An empty narrow text gives null, not "".
    if (m_type != kNarrowText || NarrowText().empty())
        return nullptr;
    return NarrowText().c_str();
}

const char16_t* ExcelCell::GetWideString() const
{
    if (m_type != kWideText || WideText().empty())
        return nullptr;
    return m_wide->c_str();
}

int32_t ExcelCell::GetTextLength() const
{
    const size_t length = m_type == kNarrowText ? NarrowText().size() : WideText().size();
    // For example, u"abc" gives 3, and a cell with no text gives -1.
    return length == 0 ? -1 : static_cast<int32_t>(length);
}

void ExcelCell::SetInteger(int32_t value)
{
    m_type = kInteger;
    m_integer = value;
}

void ExcelCell::SetError(BYTE code)
{
    m_type = kError;
    // The error code is kept in m_integer, where GetErrorCode reads it back.
    m_integer = code;
}

void ExcelCell::SetDouble(double value)
{
    m_type = kDouble;
    m_double = value;
}

void ExcelCell::SetString(const char* text)
{
    if (text == nullptr || *text == '\0') {
        Clear();
        return;
    }
    // ASCII, the most common text, is the same in both forms: it is widened byte by byte
    // rather than through the converter, into a string made at its length at once.
    const size_t length = std::strlen(text);
    // A single byte at or above 0x80 sends the whole text through the converter; "abc" is instead
    // copied unit by unit into u"abc".
    if (std::any_of(text, text + length, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        SetWideString(codepage::ToUtf16(text, CP_ACP));
        return;
    }
    auto wide = std::make_shared<std::u16string>(length, u'\0');
    std::copy(text, text + length, wide->begin());
    SetSharedText(std::move(wide));
}

void ExcelCell::SetWideString(const char16_t* text)
{
    SetWideString(text ? std::u16string(text) : std::u16string());
}

void ExcelCell::SetWideString(std::u16string text)
{
    // u"ab\0cd" keeps u"ab", while u"\0x" and an empty text clear the cell.
    const size_t zero = text.find(u'\0');
    if (text.empty() || zero == 0) {
        Clear();
        return;
    }
    if (zero != std::u16string::npos)
        text.resize(zero);  // the text ends at its terminator
    SetSharedText(std::make_shared<const std::u16string>(std::move(text)));
}

void ExcelCell::SetSharedText(std::shared_ptr<const std::u16string> text)
{
    // A kWideText cell therefore always holds non-empty text.
    if (!text || text->empty()) {
        Clear();
        return;
    }
    m_type = kWideText;
    m_wide = std::move(text);
    // The narrow bytes are cleared so that a former formula's STRING bytes are not taken as this
    // cell's text.
    if (m_extra)
        m_extra->narrow.clear();
}

void ExcelCell::Clear()
{
    // Extra's formula pointer stays set; only the type and the two texts are reset.
    m_type = kUndefined;
    m_wide.reset();
    if (m_extra)
        m_extra->narrow.clear();
}

void ExcelCell::DecodeRK(DWORD rk)
{
    const Varnex::RKValue value = Varnex::DecodeRK(rk);
    // An RK of kind 1 is an integer; any other kind is a double.
    if (value.kind == 1)
        SetInteger(value.integer);
    else
        SetDouble(value.number);
}

void ExcelCell::SetFormula(const Varnex::Worksheet::CellTable::RowBlock::CellBlock::Formula& record)
{
    m_type = kFormula;
    Extra& extra = MakeExtra();
    // The STRING record's raw bytes are kept so CachedText can parse them when asked, and any
    // earlier wide text is dropped.
    extra.narrow.assign(record.string.bytes.begin(), record.string.bytes.end());
    m_wide.reset();
    auto result = std::make_shared<FormulaResult>();
    result->followingCode = record.kind;
    result->tokens = record.tokens;
    result->result = record.result;
    result->options = record.options;
    using Formula = Varnex::Worksheet::CellTable::RowBlock::CellBlock::Formula;
    auto keepRange = [&](const Formula::RangeRecord& range) {
        result->sharedFirstRow = range.firstRow;
        result->sharedLastRow = range.lastRow;
        result->sharedFirstColumn = range.firstColumn;
        result->sharedLastColumn = range.lastColumn;
    };
    // The record behind is kept whole, so a saved book still has what the cells of a
    // shared or array formula point at.
    switch (record.kind) {
    // Both codes carry a shared formula, read from shrFmla or from shrFmla1 to match the record's
    // code.
    case 0x00BC:
    case 0x04BC: {
        const Formula::ShrFmla& shared = record.kind == 0x00BC ? record.shrFmla : record.shrFmla1;
        keepRange(shared);
        result->sharedUseCount = shared.useCount;
        result->sharedTokens = shared.tokens;
        break;
    }
    // An array formula's tokens are stored in the same sharedTokens field that a shared formula
    // uses.
    case 0x0221:
        keepRange(record.array);
        result->followerOptions = record.array.options;
        result->sharedTokens = record.array.tokens;
        break;
    // A data table keeps its range, its flags and its four input-cell words, but no tokens.
    case 0x0236:
        keepRange(record.table);
        result->followerOptions = record.table.options;
        result->tableInputs = record.table.inputCells;
        break;
    default: break;
    }
    // The result is stored as a const shared object, so cell copies share it and never change it.
    extra.formula = std::move(result);
}
