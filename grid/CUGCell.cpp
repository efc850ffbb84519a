/*
 * Stores and reads back the properties of one cell. Each property sits behind a bit of m_mask, so
 * a getter answers a default when its bit is clear, and a merge copies only the fields whose bits
 * are set. A number is kept as a double, and its text is rebuilt from it through the current
 * locale whenever the cell's text is asked for. SetDataType converts the held value between text,
 * number, time and currency. AddInfoFrom, CopyInfoFrom and the Look pair build a cell from layers,
 * and StoreCopy with RestoreCopy keeps one snapshot beside the live record.
 */
#include "grid/CUGCell.h"

#include "grid/CUGLocale.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The shortest text that reads back as `value`, in fixed notation with '.' ("2.5", "100", "-0.25").
std::string PlainNumber(double value)
{
    // std::to_chars with no precision writes the shortest digits that read back as the same value,
    // so 2.5 gives "2.5" and 100 gives "100". A failure returns empty text.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

std::string PlainNumber(double value, int decimals)
{
    // The first call has no buffer and only measures. The string gets one more byte for the
    // terminator that snprintf writes, and is cut back to n afterwards. For example, 2.5 with 2
    // decimals measures 4 and ends as "2.50".
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", decimals, value);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

CUGCell::CUGCell() { ClearAll(); }

int CUGCell::SetText(const char* text)
{
    // Null or empty text leaves the text bit clear, so the cell reads as having no text and does
    // not override an earlier text in a merge. m_dataType still becomes string even then.
    m_text = text ? text : "";
    m_dataType = UGCELLDATA_STRING;
    if (m_text.IsEmpty()) {
        m_mask &= ~UGCELL_TEXT_SET;
        return 0;
    }
    m_mask |= UGCELL_TEXT_SET | UGCELL_DATATYPE_SET;
    return 0;
}

int CUGCell::GetTextLength() const
{
    // For a number cell, m_text holds only the last formatted text, so this is 0 until
    // GetTextAsString has formatted it.
    return (m_mask & UGCELL_TEXT_SET) ? m_text.GetLength() : 0;
}

void CUGCell::FormatNumberText()
{
    // The decimal count is clamped to 0..UGCELL_MAX_DECIMALS, so a negative count formats with no
    // fraction.
    const bool haveDecimals = (m_mask & UGCELL_NUMBERDEC_SET) != 0;
    const int decimals = std::clamp(m_decimals, 0, UGCELL_MAX_DECIMALS);
    std::string plain = haveDecimals ? PlainNumber(m_number, decimals) : PlainNumber(m_number);
    // Infinity and NaN are written as fixed words instead of digits, with infinity chosen by its
    // sign.
    if (plain.empty() || !std::isfinite(m_number)) {
        m_text = std::isnan(m_number) ? "NaN" : (m_number < 0 ? "-Inf" : "Inf");
        return;
    }
    const size_t dot = plain.find('.');
    // This is the number of fraction digits the locale is told to show. For 1234.5 with no
    // decimals set, the text is "1234.5", the dot is at 4, and shown is 6-4-1 = 1. With 2 decimals
    // set, the text is "1234.50" and shown is 2.
    const int shown = haveDecimals ? decimals : (dot == std::string::npos ? 0 : static_cast<int>(plain.size() - dot - 1));
    // With UGCELL_DONOT_LOCALIZE set, the plain text is used as it is, with '.' and no locale
    // work.
    const bool group = !(m_mask & UGCELL_DONOT_LOCALIZE);
    if (!group) {
        m_text = plain;
        return;
    }
    std::string out;
    const CUGLocale& locale = CUGLocale::Current();
    if (locale.FormatNumber(plain, shown, true, out)) {
        m_text = out;
        return;
    }
    // When the locale cannot format the number, only the '.' is swapped for the locale's decimal
    // separator. With a comma separator, "1234.5" becomes "1234,5".
    CString fallback{plain};
    fallback.Replace(".", locale.decimalSep.c_str());
    m_text = fallback;
}

const char* CUGCell::GetTextAsString()
{
    if (!(m_mask & UGCELL_TEXT_SET))
        return nullptr;
    // SetNumber empties m_text but sets the text bit, so for a number the bit means a value is
    // held. The text is rebuilt from m_number on every call, following the current locale and
    // decimals.
    if (GetDataType() == UGCELLDATA_NUMBER)
        FormatNumberText();
    return m_text.GetString();
}

int CUGCell::SetNumber(double number)
{
    m_text.Empty();
    m_number = number;
    m_dataType = UGCELLDATA_NUMBER;
    m_mask |= UGCELL_TEXT_SET | UGCELL_DATATYPE_SET;
    return 0;
}

double CUGCell::GetNumber() const
{
    if (!(m_mask & UGCELL_TEXT_SET))
        return 0.0;
    // Number, time and currency keep their value in m_number. Other types parse the stored text
    // with the current locale on each call, so an unset text gives 0.
    const short type = GetDataType();
    if (type == UGCELLDATA_NUMBER || type == UGCELLDATA_TIME || type == UGCELLDATA_CURRENCY)
        return m_number;
    return CUGLocale::Current().ParseNumber(m_text.view());
}

int CUGCell::SetNumberDecimals(int decimals)
{
    m_decimals = decimals;
    m_mask |= UGCELL_NUMBERDEC_SET;
    return 0;
}

int CUGCell::GetNumberDecimals() const { return (m_mask & UGCELL_NUMBERDEC_SET) ? m_decimals : 0; }

short CUGCell::GetDataType() const { return (m_mask & UGCELL_DATATYPE_SET) ? m_dataType : UGCELLDATA_STRING; }

int CUGCell::SetDataType(short type)
{
    // When the same type is already set, nothing is converted.
    if (type == m_dataType && (m_mask & UGCELL_DATATYPE_SET))
        return 0;
    const bool hasText = (m_mask & UGCELL_TEXT_SET) != 0;
    const CUGLocale& locale = CUGLocale::Current();
    // GetTextAsString still sees the old type here, because m_dataType changes only at the end, so
    // a string cell's own text is what gets parsed. The text is emptied so that it is rebuilt from
    // the number on the next read.
    if (type == UGCELLDATA_NUMBER && hasText) {
        const char* shown = GetTextAsString();
        m_number = locale.ParseNumber(shown ? shown : "");
        m_text.Empty();
    } else if (type == UGCELLDATA_TIME && hasText) {
        const char* shown = GetTextAsString();
        m_number = UGParseDateTime(shown ? shown : "");
    } else if (type == UGCELLDATA_CURRENCY && hasText) {
        // From a number, the value stays and the text becomes that value with two decimals, so 3.5
        // gives "3.50". From any other type, the text is read as currency and the amount read is
        // divided by 10000. An unreadable text gives 0.
        if (GetDataType() == UGCELLDATA_NUMBER) {
            m_text = PlainNumber(m_number, 2);
        } else {
            const char* shown = GetTextAsString();
            long long amount = 0;
            // The amount keeps its fraction: an edited "12.99" stays 12.99.
            m_number = locale.ParseCurrency(shown ? shown : "", amount) ? static_cast<double>(amount) / 10000.0 : 0.0;
        }
    }
    // Any other type, string among them, changes only the type. The held text and number stay as
    // they are.
    m_dataType = type;
    m_mask |= UGCELL_DATATYPE_SET;
    return 0;
}

bool CUGCell::TakesText(short type, std::string_view text)
{
    switch (type) {
    case UGCELLDATA_NUMBER:
    case UGCELLDATA_NUMERIC_TEXT:
    case UGCELLDATA_CURRENCY: return CUGLocale::Current().ReadsAsNumber(text);
    case UGCELLDATA_TIME: return UGParseDateTime(text) > 0;
    default: return true;
    }
}

int CUGCell::SetLabelText(const char* text)
{
    // Null becomes empty text. Unlike SetText, an empty label still sets its bit.
    m_label = text ? text : "";
    m_mask |= UGCELL_LABEL_SET;
    return 0;
}

const char* CUGCell::GetLabelText() const { return (m_mask & UGCELL_LABEL_SET) ? m_label.GetString() : nullptr; }

int CUGCell::GetLabelText(CString& out) const
{
    if (!(m_mask & UGCELL_LABEL_SET))
        return 1;
    out = m_label;
    return 0;
}

int CUGCell::SetMask(const char* mask)
{
    m_maskText = mask ? mask : "";
    m_mask |= UGCELL_MASK_SET;
    return 0;
}

const char* CUGCell::GetMask() const { return (m_mask & UGCELL_MASK_SET) ? m_maskText.GetString() : nullptr; }

int CUGCell::SetParam(long param)
{
    m_param = param;
    m_mask |= UGCELL_PARAM_SET;
    return 0;
}

long CUGCell::GetParam() const { return (m_mask & UGCELL_PARAM_SET) ? m_param : 0; }

int CUGCell::SetCellType(int index)
{
    m_cellType = index;
    m_mask |= UGCELL_CELLTYPE_SET;
    return 0;
}

int CUGCell::GetCellType() const { return (m_mask & UGCELL_CELLTYPE_SET) ? m_cellType : 0; }

int CUGCell::SetCellTypeEx(long bits)
{
    m_cellTypeEx = bits;
    m_mask |= UGCELL_CELLTYPEEX_SET;
    return 0;
}

long CUGCell::GetCellTypeEx() const { return (m_mask & UGCELL_CELLTYPEEX_SET) ? m_cellTypeEx : 0; }

int CUGCell::SetTextColor(COLORREF color)
{
    m_textColor = color;
    m_mask |= UGCELL_TEXTCOLOR_SET;
    return 0;
}

COLORREF CUGCell::GetTextColor() const
{
    // Without a set colour, these getters answer the system's current colour, read at each call.
    return (m_mask & UGCELL_TEXTCOLOR_SET) ? m_textColor : ::GetSysColor(COLOR_WINDOWTEXT);
}

int CUGCell::SetBackColor(COLORREF color)
{
    m_backColor = color;
    m_mask |= UGCELL_BACKCOLOR_SET;
    return 0;
}

COLORREF CUGCell::GetBackColor() const
{
    return (m_mask & UGCELL_BACKCOLOR_SET) ? m_backColor : ::GetSysColor(COLOR_WINDOW);
}

int CUGCell::SetHighlightTextColor(COLORREF color)
{
    m_hTextColor = color;
    m_mask |= UGCELL_HTEXTCOLOR_SET;
    return 0;
}

COLORREF CUGCell::GetHighlightTextColor() const
{
    return (m_mask & UGCELL_HTEXTCOLOR_SET) ? m_hTextColor : ::GetSysColor(COLOR_HIGHLIGHTTEXT);
}

int CUGCell::SetHighlightBackColor(COLORREF color)
{
    m_hBackColor = color;
    m_mask |= UGCELL_HBACKCOLOR_SET;
    return 0;
}

COLORREF CUGCell::GetHighlightBackColor() const
{
    return (m_mask & UGCELL_HBACKCOLOR_SET) ? m_hBackColor : ::GetSysColor(COLOR_HIGHLIGHT);
}

int CUGCell::SetBorder(short bits)
{
    m_border = bits;
    m_mask |= UGCELL_BORDER_SET;
    return 0;
}

short CUGCell::GetBorder() const { return (m_mask & UGCELL_BORDER_SET) ? m_border : 0; }

int CUGCell::SetBorderPen(CPen* pen)
{
    m_borderPen = pen;
    m_mask |= UGCELL_BORDERCOLOR_SET;
    return 0;
}

CPen* CUGCell::GetBorderPen() const { return (m_mask & UGCELL_BORDERCOLOR_SET) ? m_borderPen : nullptr; }

int CUGCell::SetFont(CFont* font)
{
    m_font = font;
    m_mask |= UGCELL_FONT_SET;
    return 0;
}

CFont* CUGCell::GetFont() const { return (m_mask & UGCELL_FONT_SET) ? m_font : nullptr; }

int CUGCell::SetBitmap(CBitmap* bitmap)
{
    m_bitmap = bitmap;
    // A null bitmap clears the bit instead of setting it, so merging this cell leaves an earlier
    // bitmap in place. The pen and font setters set their bit even for null, so a merged null pen
    // or font replaces the earlier one.
    if (bitmap)
        m_mask |= UGCELL_BITMAP_SET;
    else
        m_mask &= ~UGCELL_BITMAP_SET;
    return 0;
}

CBitmap* CUGCell::GetBitmap() const { return (m_mask & UGCELL_BITMAP_SET) ? m_bitmap : nullptr; }

int CUGCell::SetAlignment(short bits)
{
    m_alignment = bits;
    m_mask |= UGCELL_ALIGNMENT_SET;
    return 0;
}

short CUGCell::GetAlignment() const { return (m_mask & UGCELL_ALIGNMENT_SET) ? m_alignment : 0; }

int CUGCell::SetReadOnly(int flag)
{
    m_readOnly = flag ? 1 : 0;
    m_mask |= UGCELL_READONLY_SET;
    return 0;
}

int CUGCell::GetReadOnly() const { return (m_mask & UGCELL_READONLY_SET) ? m_readOnly : 0; }

int CUGCell::SetJoinInfo(int origin, int col, long row)
{
    m_joinOrigin = origin;
    m_joinCol = col;
    m_joinRow = row;
    m_mask |= UGCELL_JOIN_SET;
    return 0;
}

int CUGCell::GetJoinInfo(int* origin, int* col, long* row) const
{
    // When no join is set, this returns 1 and leaves the outputs untouched. Any null output
    // pointer is skipped.
    if (!(m_mask & UGCELL_JOIN_SET))
        return 1;
    if (origin)
        *origin = m_joinOrigin;
    if (col)
        *col = m_joinCol;
    if (row)
        *row = m_joinRow;
    return 0;
}

int CUGCell::SetCellStyle(std::shared_ptr<CUGCellStyle> style)
{
    m_style = std::move(style);
    m_mask |= UGCELL_CELLSTYLE_SET;
    return 0;
}

CUGCellStyle* CUGCell::GetCellStyle() const { return (m_mask & UGCELL_CELLSTYLE_SET) ? m_style.get() : nullptr; }

int CUGCell::SetLinkedCell(std::shared_ptr<CUGCell> cell)
{
    m_linked = std::move(cell);
    m_mask |= UGCELL_LINKED_SET;
    return 0;
}

CUGCell* CUGCell::GetLinkedCell() const { return (m_mask & UGCELL_LINKED_SET) ? m_linked.get() : nullptr; }

int CUGCell::SetExtraMemory(std::vector<unsigned char> bytes)
{
    // The bytes move into one shared, read-only block, so copies and merges of the cell refer to
    // the same block instead of duplicating it.
    m_extra = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
    m_mask |= UGCELL_EXTRAMEMORY_SET;
    return 0;
}

const std::vector<unsigned char>* CUGCell::GetExtraMemory() const
{
    return (m_mask & UGCELL_EXTRAMEMORY_SET) ? m_extra.get() : nullptr;
}

int CUGCell::ClearExtraMemory()
{
    // This drops only this record's reference; other cells that share the block keep it.
    m_mask &= ~UGCELL_EXTRAMEMORY_SET;
    m_extra.reset();
    return 0;
}

int CUGCell::ClearMemory()
{
    m_keptCopy.reset();
    return ClearExtraMemory();
}

int CUGCell::SetPropertyFlags(DWORD mask)
{
    // This replaces the whole mask without touching any values, so setting a bit exposes whatever
    // that field already holds, such as the -1 cell type that ClearAll leaves.
    m_mask = mask;
    return 0;
}

int CUGCell::SetDefaultInfo()
{
    // Marks the data type, the four colours and the alignment as set, so later merges of this
    // record carry them. The colours are fixed at the system values of this moment. Every other
    // bit, text included, is cleared.
    m_mask = UGCELL_DATATYPE_SET | UGCELL_TEXTCOLOR_SET | UGCELL_BACKCOLOR_SET | UGCELL_HTEXTCOLOR_SET |
             UGCELL_HBACKCOLOR_SET | UGCELL_ALIGNMENT_SET;
    m_text.Empty();
    m_label.Empty();
    m_maskText.Empty();
    m_number = 0.0;
    m_style.reset();
    m_linked.reset();
    m_keptCopy.reset();
    m_decimals = 0;
    m_dataType = UGCELLDATA_STRING;
    m_param = -1;
    m_readOnly = 0;
    m_textColor = ::GetSysColor(COLOR_WINDOWTEXT);
    m_backColor = ::GetSysColor(COLOR_WINDOW);
    m_hTextColor = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_hBackColor = ::GetSysColor(COLOR_HIGHLIGHT);
    m_alignment = UG_ALIGNLEFT;
    return 0;
}

int CUGCell::ClearAll()
{
    // On top of SetDefaultInfo, this resets border, pen, font, bitmap and join to empty values,
    // and both cell type fields to -1.
    SetDefaultInfo();
    m_border = 0;
    m_borderPen = nullptr;
    m_font = nullptr;
    m_bitmap = nullptr;
    m_cellType = -1;
    m_cellTypeEx = -1;
    m_joinOrigin = 0;
    m_joinRow = -1;
    m_joinCol = -1;
    return 0;
}

int CUGCell::AddInfoFrom(const CUGCell& source)
{
    const DWORD m = source.m_mask;
    // Bits are only added, so a property the source does not set keeps this record's value. Text
    // and number travel together under the text bit. Pointers and shared blocks are copied as
    // references, not duplicated.
    m_mask |= m;
    if (m & UGCELL_TEXT_SET) {
        m_text = source.m_text;
        m_number = source.m_number;
    }
    if (m & UGCELL_MASK_SET)
        m_maskText = source.m_maskText;
    if (m & UGCELL_LABEL_SET)
        m_label = source.m_label;
    if (m & UGCELL_CELLSTYLE_SET)
        m_style = source.m_style;
    if (m & UGCELL_LINKED_SET)
        m_linked = source.m_linked;
    if (m & UGCELL_DATATYPE_SET)
        m_dataType = source.m_dataType;
    if (m & UGCELL_PARAM_SET)
        m_param = source.m_param;
    if (m & UGCELL_CELLTYPE_SET)
        m_cellType = source.m_cellType;
    if (m & UGCELL_CELLTYPEEX_SET)
        m_cellTypeEx = source.m_cellTypeEx;
    if (m & UGCELL_TEXTCOLOR_SET)
        m_textColor = source.m_textColor;
    if (m & UGCELL_BACKCOLOR_SET)
        m_backColor = source.m_backColor;
    if (m & UGCELL_HTEXTCOLOR_SET)
        m_hTextColor = source.m_hTextColor;
    if (m & UGCELL_HBACKCOLOR_SET)
        m_hBackColor = source.m_hBackColor;
    if (m & UGCELL_BORDER_SET)
        m_border = source.m_border;
    if (m & UGCELL_BORDERCOLOR_SET)
        m_borderPen = source.m_borderPen;
    if (m & UGCELL_FONT_SET)
        m_font = source.m_font;
    if (m & UGCELL_BITMAP_SET)
        m_bitmap = source.m_bitmap;
    if (m & UGCELL_ALIGNMENT_SET)
        m_alignment = source.m_alignment;
    if (m & UGCELL_JOIN_SET) {
        m_joinOrigin = source.m_joinOrigin;
        m_joinCol = source.m_joinCol;
        m_joinRow = source.m_joinRow;
    }
    if (m & UGCELL_NUMBERDEC_SET)
        m_decimals = source.m_decimals;
    if (m & UGCELL_READONLY_SET)
        m_readOnly = source.m_readOnly;
    // The block is shared with one owner count; neither record is stripped of its own.
    if (m & UGCELL_EXTRAMEMORY_SET)
        m_extra = source.m_extra;
    // The kept copy is always taken from the source, even when the source has none, so merging a
    // cell without a copy drops this record's copy.
    m_keptCopy = source.m_keptCopy;
    return 0;
}

int CUGCell::AddTextInfo(DWORD mask, short dataType, double number, const CString& text)
{
    // This matches AddInfoFrom with a cell that holds only text, number and type. Such a cell has
    // no kept copy, so this record's copy is dropped too.
    m_mask |= mask;
    if (mask & UGCELL_TEXT_SET) {
        m_text = text;
        m_number = number;
    }
    if (mask & UGCELL_DATATYPE_SET)
        m_dataType = dataType;
    m_keptCopy.reset();
    return 0;
}

size_t CUGCell::Look::Hash() const
{
    // The mask seeds the hash, and each field is folded in by xor and then multiply. Alignment and
    // border share one word: alignment takes the low 16 bits and border the next 16. Decimals,
    // readOnly and cellType share another word. Fields whose bits are clear are 0 from GetLook, so
    // equal looks hash equal. Pointers are hashed by their address.
    size_t h = mask;
    auto mix = [&h](size_t value) { h = (h ^ value) * 0x100000001b3ull; };
    mix(static_cast<size_t>(static_cast<unsigned short>(alignment)) | static_cast<size_t>(static_cast<unsigned short>(border)) << 16);
    mix(textColor);
    mix(backColor);
    mix(hTextColor);
    mix(hBackColor);
    mix(static_cast<size_t>(decimals) ^ static_cast<size_t>(readOnly) << 8 ^ static_cast<size_t>(cellType) << 16);
    mix(static_cast<size_t>(cellTypeEx));
    mix(static_cast<size_t>(param));
    mix(reinterpret_cast<size_t>(borderPen));
    mix(reinterpret_cast<size_t>(font));
    mix(reinterpret_cast<size_t>(bitmap));
    return h;
}

bool CUGCell::GetLook(Look& look) const
{
    // A kept copy cannot go through a look, because AddTextInfo would drop it.
    if ((m_mask & kNotInLook) || m_keptCopy)
        return false;
    // Only the values whose bits are set: cells that set the same look compare equal.
    look = Look{};
    // Text and data type travel through AddTextInfo instead. Bits with no field in a look, such as
    // UGCELL_DONOT_LOCALIZE and UGCELL_MULTILINE_SET, stay in the look's mask and come back
    // through AddLookInfo.
    const DWORD m = m_mask & ~(UGCELL_TEXT_SET | UGCELL_DATATYPE_SET);
    look.mask = m;
    if (m & UGCELL_ALIGNMENT_SET)
        look.alignment = m_alignment;
    if (m & UGCELL_BORDER_SET)
        look.border = m_border;
    if (m & UGCELL_TEXTCOLOR_SET)
        look.textColor = m_textColor;
    if (m & UGCELL_BACKCOLOR_SET)
        look.backColor = m_backColor;
    if (m & UGCELL_HTEXTCOLOR_SET)
        look.hTextColor = m_hTextColor;
    if (m & UGCELL_HBACKCOLOR_SET)
        look.hBackColor = m_hBackColor;
    if (m & UGCELL_NUMBERDEC_SET)
        look.decimals = m_decimals;
    if (m & UGCELL_READONLY_SET)
        look.readOnly = m_readOnly;
    if (m & UGCELL_CELLTYPE_SET)
        look.cellType = m_cellType;
    if (m & UGCELL_CELLTYPEEX_SET)
        look.cellTypeEx = m_cellTypeEx;
    if (m & UGCELL_PARAM_SET)
        look.param = m_param;
    if (m & UGCELL_BORDERCOLOR_SET)
        look.borderPen = m_borderPen;
    if (m & UGCELL_FONT_SET)
        look.font = m_font;
    if (m & UGCELL_BITMAP_SET)
        look.bitmap = m_bitmap;
    return true;
}

int CUGCell::AddLookInfo(const Look& look)
{
    // This mirrors AddInfoFrom over the look's fields: bits are ORed in, and only fields whose bit
    // is set overwrite this record.
    const DWORD m = look.mask;
    m_mask |= m;
    if (m & UGCELL_ALIGNMENT_SET)
        m_alignment = look.alignment;
    if (m & UGCELL_BORDER_SET)
        m_border = look.border;
    if (m & UGCELL_TEXTCOLOR_SET)
        m_textColor = look.textColor;
    if (m & UGCELL_BACKCOLOR_SET)
        m_backColor = look.backColor;
    if (m & UGCELL_HTEXTCOLOR_SET)
        m_hTextColor = look.hTextColor;
    if (m & UGCELL_HBACKCOLOR_SET)
        m_hBackColor = look.hBackColor;
    if (m & UGCELL_NUMBERDEC_SET)
        m_decimals = look.decimals;
    if (m & UGCELL_READONLY_SET)
        m_readOnly = look.readOnly;
    if (m & UGCELL_CELLTYPE_SET)
        m_cellType = look.cellType;
    if (m & UGCELL_CELLTYPEEX_SET)
        m_cellTypeEx = look.cellTypeEx;
    if (m & UGCELL_PARAM_SET)
        m_param = look.param;
    if (m & UGCELL_BORDERCOLOR_SET)
        m_borderPen = look.borderPen;
    if (m & UGCELL_FONT_SET)
        m_font = look.font;
    if (m & UGCELL_BITMAP_SET)
        m_bitmap = look.bitmap;
    return 0;
}

int CUGCell::AddInfoTo(CUGCell& target) const { return target.AddInfoFrom(*this); }

int CUGCell::CopyInfoFrom(const CUGCell& source)
{
    // The mask is replaced first, so bits the source lacks end up clear. The fields behind those
    // bits keep their old values but are hidden.
    m_mask = source.m_mask;
    return AddInfoFrom(source);
}

int CUGCell::CopyInfoTo(CUGCell& target) const { return target.CopyInfoFrom(*this); }

int CUGCell::StoreCopy()
{
    // The copy's own kept copy is dropped, so snapshots never chain.
    auto copy = std::make_shared<CUGCell>(*this);
    copy->m_keptCopy.reset();
    m_keptCopy = std::move(copy);
    return 0;
}

int CUGCell::RestoreCopy()
{
    if (!m_keptCopy)
        return 0;
    // Assigning from the copy sets m_keptCopy to the copy's empty pointer, which would release the
    // copy while it is still being read. The local reference keeps it alive, and it is put back
    // afterwards so the cell can restore again later.
    std::shared_ptr<const CUGCell> keep = m_keptCopy;
    *this = *keep;
    m_keptCopy = keep;
    return 0;
}
