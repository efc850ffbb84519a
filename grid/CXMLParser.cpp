#include "grid/CXMLParser.h"

#include "mapdoc/XmlEscapes.h"
#include "platform/base/DateTime.h"
#include "platform/gdi/CFont.h"
#include "spreadsheet/COXParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

constexpr double kPointsPerPixel = 0.75;  // a fixed 96 pixels per inch
constexpr int kLogPixelsY = 96;
constexpr double kMaxRowPoints = 2047.0;
constexpr int kFirstStyleNumber = 50;
constexpr int kMaxParentStyles = 16;  // a chain of parents longer than this is a loop
constexpr double kMaxPoints = 100000.0;

// Style mask bits: which properties differ from the grid-wide default cell.
constexpr int kMaskHorizontal = 0x1;
constexpr int kMaskVertical = 0x2;
constexpr int kMaskFace = 0x4;
constexpr int kMaskHeight = 0x8;
constexpr int kMaskWeight = 0x10;
constexpr int kMaskItalic = 0x20;
constexpr int kMaskUnderline = 0x40;
constexpr int kMaskTextColor = 0x80;
constexpr int kMaskBackColor = 0x100;
constexpr int kMaskDecimals = 0x400;
constexpr int kMaskWrap = 0x800;
constexpr int kMaskFont = kMaskFace | kMaskHeight | kMaskWeight | kMaskItalic | kMaskUnderline;

constexpr short kVerticalBits = 8 | 16 | 32;
constexpr short kHorizontalBits = 1 | 2 | 4;

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Decimal(long value) { return std::to_string(value); }

const char* Attr(COXParserElement* element, const char* name)
{
    COXAttribute* attribute = element ? element->FindAttributeByName(name, 1) : nullptr;
    return attribute ? attribute->GetText() : nullptr;
}

// The element's name is `name`, also when written with the format's "ss:" prefix (as other
// programs write "ss:Worksheet").
bool Named(COXParserObject* object, const char* name, bool caseSensitive = true)
{
    if (object->GetType() != OX_ELEMENT)
        return false;
    const int sensitive = caseSensitive ? 1 : 0;
    return object->NameEquals(name, sensitive) || object->NameEquals((std::string("ss:") + name).c_str(), sensitive);
}

// What a start tag opens on the way from the document down to a sheet's table, for the readers
// that follow the workbook, the worksheet being read and its table as the text streams past.
enum class SheetStep { Other, Worksheet, Table };

// Notes the document's workbook in `workbook`; says whether `element` starts a worksheet of it
// or the first table of `sheet`.
SheetStep StepOf(COXParserElement* element, COXParserElement* root, COXParserElement*& workbook,
                 const COXParserElement* sheet, const COXParserElement* table)
{
    COXParserElement* parent = element->GetParentElement();
    if (parent == root) {
        if (!workbook && element->NameEquals("Workbook", 0))
            workbook = element;
        return SheetStep::Other;
    }
    if (parent && parent == workbook)
        return Named(element, "Worksheet") ? SheetStep::Worksheet : SheetStep::Other;
    if (parent && parent == sheet && !table && Named(element, "Table"))
        return SheetStep::Table;
    return SheetStep::Other;
}

COXParserElement* ChildElement(COXParserElement* element, const char* name, bool caseSensitive)
{
    for (int i = 0; element && i < element->CountChildren(); ++i) {
        COXParserObject* child = element->GetChild(i);
        if (Named(child, name, caseSensitive))
            return static_cast<COXParserElement*>(child);
    }
    return nullptr;
}

long Clamped(const char* text, long low, long high)
{
    if (!text)
        return low;
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<long>(std::clamp<long long>(value, low, high));
}

double Points(const char* text)
{
    const double value = text ? std::strtod(text, nullptr) : 0.0;
    if (!std::isfinite(value))
        return 0.0;
    return std::clamp(value, 0.0, kMaxPoints);
}

bool GetLogFont(CFont* font, LOGFONT& out)
{
    return font && font->GetLogFont(&out) != 0;
}

// Text for the Data line, appended to `out`: markup characters and carriage returns as
// entities and references (line feeds too where `lineFeeds`), other control characters (which
// pasted or imported text may hold) as references, so that the stored text holds none of them,
// and the blanks at either end as references so that no reader takes them for layout.
void AppendEscapedValue(std::string& out, std::string_view text, bool lineFeeds)
{
    static const XmlEscapes kept = XmlEscapes()
                                       .Replace('&', "&amp;")
                                       .Replace('<', "&lt;")
                                       .Replace('>', "&gt;")
                                       .Replace('\r', "&#13;")
                                       .Replace('\n', "\n")
                                       .Replace('\t', "\t")
                                       .ControlsAsReferences();
    static const XmlEscapes lines = XmlEscapes(kept).Replace('\n', "&#10;");
    static const XmlEscapes edge = XmlEscapes().Replace(' ', "&#32;").Replace('\t', "&#9;");
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && blank(text[last - 1]))
        --last;
    edge.Append(out, text.substr(0, first));
    (lineFeeds ? lines : kept).Append(out, text.substr(first, last - first));
    edge.Append(out, text.substr(last));
}

} // namespace

bool CXMLStyle::SameProperties(const CXMLStyle& o) const
{
    return horizontal == o.horizontal && vertical == o.vertical && fontName == o.fontName &&
           fontFamily == o.fontFamily && charSet == o.charSet && fontSize == o.fontSize && bold == o.bold &&
           italic == o.italic && underline == o.underline && fontColor == o.fontColor &&
           interiorColor == o.interiorColor && interiorPattern == o.interiorPattern &&
           numberFormat == o.numberFormat && wrapText == o.wrapText;
}

// ---- colours and numbers -------------------------------------------------------------------------

std::string CXMLParser::ColorToText(COLORREF color)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06x", static_cast<unsigned>(color & 0xFFFFFF));
    // bbggrr -> #rrggbb
    return std::string("#") + std::string(digits + 4, 2) + std::string(digits + 2, 2) + std::string(digits, 2);
}

bool CXMLParser::TextToColor(const char* text, COLORREF& color)
{
    if (!text)
        return false;
    std::string digits;
    for (const char* p = text; *p; ++p) {
        if (*p != '#')
            digits.push_back(*p);
    }
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    const std::string reordered = digits.substr(4, 2) + digits.substr(2, 2) + digits.substr(0, 2);
    color = static_cast<COLORREF>(std::strtoul(reordered.c_str(), nullptr, 16));
    return true;
}

std::string CXMLParser::NumberText(double value)
{
    // The short form ("12.5", "100.", ".25") whenever it reads back as the same number; the
    // shortest exact form when six decimals are not enough.
    //
    // Below 2^31 a double's spacing is under 2.5e-7, so when its shortest exact form has six
    // decimals or fewer, rounding it to six decimals ("%f") gives that very form: the short
    // form is made from it without printing and reading the number back.
    if (std::isfinite(value) && std::fabs(value) < 2147483648.0) {
        char digits[64];
        const auto printed = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
        const std::string_view shortest(digits, static_cast<size_t>(printed.ptr - digits));
        const size_t dot = shortest.find('.');
        if (printed.ec == std::errc() && (dot == std::string_view::npos || shortest.size() - dot - 1 <= 6)) {
            std::string text(shortest);
            if (dot == std::string_view::npos)
                text += '.';
            size_t lead = 0;
            while (lead < text.size() && text[lead] == '0')
                ++lead;
            text.erase(0, lead);
            return text;
        }
    }
    std::string text = Format("%f", value);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    size_t lead = 0;
    while (lead < text.size() && text[lead] == '0')
        ++lead;
    text.erase(0, lead);
    if (std::isfinite(value) && std::strtod(text.c_str(), nullptr) == value)
        return text;
    for (int digits = 15; digits <= 17; ++digits) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value || digits == 17)
            return buffer;
    }
    return text;
}

// ---- writing ------------------------------------------------------------------------------------

void CXMLParser::SaveGrid(CMemory& out)
{
    if (!m_grid)
        return;
    const int remembered = m_grid->GetSheetNumber();
    m_grid->EnableUpdate(0);
    m_grid->SetSheetNumber(0);
    m_styles.clear();
    m_styleKeys.clear();
    // The worksheets go straight into the buffer; the styles they name are collected on the
    // way (at their place in the Styles element) and put in before them at the end, so a large
    // sheet's text is written only once.
    m_stylePrinter.emplace(XmlTextWriter::Form::Table(), 2);
    const size_t start = out.GetSize();
    XmlTextWriter sheets(XmlTextWriter::Form::Table(), 1);
    const int count = m_grid->GetNumberSheets();
    for (int i = 0; i < count; ++i) {
        m_grid->SetSheetNumber(i);
        WriteWorksheet(sheets, out);
    }
    XmlTextWriter book(XmlTextWriter::Form::Table());
    // The text is code page 936: the declaration says so, so that other readers take the bytes right.
    book.Line("<?xml version=\"1.0\" encoding=\"GBK\"?>");
    book.BeginElement("Workbook");
    AddAttribute(book, "xmlns", "urn:schemas-microsoft-com:office:spreadsheet");
    AddAttribute(book, "xmlns:o", "urn:schemas-microsoft-com:office:office");
    AddAttribute(book, "xmlns:x", "urn:schemas-microsoft-com:office:excel");
    AddAttribute(book, "xmlns:ss", "urn:schemas-microsoft-com:office:spreadsheet");
    AddAttribute(book, "xmlns:html", "http://www.w3.org/TR/REC-html40");
    book.BeginElement("Styles");
    if (!m_stylePrinter->Text().empty())
        book.Printed(m_stylePrinter->Text());
    book.EndElement();
    out.Insert(start, book.Text().data(), book.Text().size());
    book.Clear();
    book.EndElement();
    out.Append(book.Text());
    m_styles.clear();
    m_styleKeys.clear();
    m_stylePrinter.reset();
    m_grid->SetSheetNumber(remembered);
    m_grid->EnableUpdate(1);
}

// An empty value prints as "Sheet 1", as the XML library stores it.
void CXMLParser::AddAttribute(XmlTextWriter& out, const char* name, std::string_view value)
{
    out.Attribute(name, value.empty() ? std::string_view("Sheet 1") : value);
}

namespace {

// What the printer holds goes to the buffer once it is this large, so a large sheet is never
// held twice over.
constexpr size_t kFlushBytes = 1 << 16;

void Flush(XmlTextWriter& printer, CMemory& out)
{
    out.Append(printer.Text());
    printer.Clear();
}

} // namespace

void CXMLParser::WriteWorksheet(XmlTextWriter& sheet, CMemory& out)
{
    sheet.BeginElement("Worksheet");
    AddAttribute(sheet, "ss:Name", m_grid->GetTabLabel(m_grid->GetSheetNumber()).GetString());
    const int cols = m_grid->GetNumberCols();
    const long rows = m_grid->GetNumberRows();
    if (cols >= 1 && rows >= 1) {
        sheet.BeginElement("Table");
        AddAttribute(sheet, "ss:ExpandedColumnCount", Decimal(cols));
        AddAttribute(sheet, "ss:ExpandedRowCount", Decimal(rows));
        WriteColumns(sheet);
        WriteRows(sheet, out);
        sheet.EndElement();
    }
    sheet.EndElement();
    Flush(sheet, out);
}

void CXMLParser::WriteColumns(XmlTextWriter& out)
{
    CUGCell base;
    m_grid->GetGridDefault(&base);
    const int defaultWidth = m_grid->GetDefColWidth();
    int previous = -1;
    for (int c = 0; c < m_grid->GetNumberCols(); ++c) {
        CUGCell cell;
        cell.SetPropertyFlags(0);  // a cleared record: no property given
        m_grid->GetColDefault(c, &cell);
        const int mask = GetStyleMask(base, cell);
        const std::string style = mask ? AddStyle(cell, mask) : std::string();
        const int width = m_grid->GetColWidth(c);
        const std::string widthText = width != defaultWidth ? Format("%.2f", width * kPointsPerPixel) : std::string();
        if (style.empty() && widthText.empty())
            continue;
        out.BeginElement("Column");
        if (previous != c - 1)
            AddAttribute(out, "ss:Index", Decimal(c + 1));
        previous = c;
        if (!style.empty())
            AddAttribute(out, "ss:StyleID", style);
        if (!widthText.empty()) {
            AddAttribute(out, "ss:AutoFitWidth", "0");
            AddAttribute(out, "ss:Width", widthText);
        }
        out.EndElement();
    }
}

void CXMLParser::WriteRows(XmlTextWriter& sheet, CMemory& out)
{
    const int defaultHeight = m_grid->GetDefRowHeight();
    CUGCell base;
    m_grid->GetGridDefault(&base);
    long previous = -1;
    const long rows = m_grid->GetNumberRows();
    for (long r = 0; r < rows; ++r) {
        const int height = m_grid->GetRowHeight(r);
        const std::string heightText =
            height != defaultHeight ? Format("%.2f", std::min(height * kPointsPerPixel, kMaxRowPoints)) : std::string();
        // A row without cells that keeps the default height is taken back once that is known.
        const XmlTextWriter::Place before = sheet.Here();
        sheet.BeginElement("Row");
        if (previous != r - 1)
            AddAttribute(sheet, "ss:Index", Decimal(r + 1));
        if (!heightText.empty()) {
            AddAttribute(sheet, "ss:AutoFitHeight", "0");
            AddAttribute(sheet, "ss:Height", heightText);
        }
        if (!WriteCells(sheet, base, r) && heightText.empty()) {
            sheet.Rewind(before);
            continue;
        }
        previous = r;
        sheet.EndElement();
        if (sheet.Text().size() >= kFlushBytes)
            Flush(sheet, out);
    }
}

bool CXMLParser::WriteCells(XmlTextWriter& out, CUGCell& base, long r)
{
    bool any = false;
    int previous = -1;
    CUGCell cell;
    const int cols = m_grid->GetNumberCols();
    for (int c = 0; c < cols; ++c) {
        m_grid->GetCellIndirect(c, r, &cell);
        int origin = 0, spanCols = 0;
        long spanRows = 0;
        const bool joined = cell.IsPropertySet(UGCELL_JOIN_SET) != 0;
        if (joined) {
            cell.GetJoinInfo(&origin, &spanCols, &spanRows);
            if (!origin)
                continue;
        }
        const int mask = GetStyleMask(base, cell);
        const std::string style = mask ? AddStyle(cell, mask) : std::string();
        const bool hasText = cell.IsPropertySet(UGCELL_TEXT_SET) != 0;
        if (style.empty() && !hasText && !joined)
            continue;
        any = true;
        out.BeginElement("Cell");
        if (previous != c - 1)
            AddAttribute(out, "ss:Index", Decimal(c + 1));
        previous = c;
        if (joined && spanCols > 0)
            AddAttribute(out, "ss:MergeAcross", Decimal(spanCols));
        if (joined && spanRows > 0)
            AddAttribute(out, "ss:MergeDown", Decimal(spanRows));
        if (!style.empty())
            AddAttribute(out, "ss:StyleID", style);
        if (cell.IsPropertySet(UGCELL_PARAM_SET) && cell.GetParam() == kMaskedParam)
            AddAttribute(out, "ss:Param", "YES");
        if (hasText) {
            AppendDataLine(out.BeginLine(), cell);
            out.EndLine();
        }
        out.EndElement();
    }
    return any;
}

void CXMLParser::AppendDataLine(std::string& out, CUGCell& cell)
{
    out += "<Data ss:Type='";
    switch (cell.GetDataType()) {
    case UGCELLDATA_STRING: {
        const char* text = cell.GetTextAsString();
        out += "String'>";
        AppendEscapedValue(out, text ? std::string_view(text) : std::string_view(),
                           cell.IsPropertySet(UGCELL_MULTILINE_SET) != 0);
        break;
    }
    case UGCELLDATA_NUMBER:
    case UGCELLDATA_CURRENCY:
        out += "Number'>";
        out += NumberText(cell.GetNumber());
        break;
    case UGCELLDATA_NUMERIC_TEXT:
        out += "Boolean'>";
        out += Decimal(static_cast<long>(std::clamp(cell.GetNumber(), -2147483648.0, 2147483647.0)));
        break;
    case UGCELLDATA_TIME: {
        const COleDateTime date(cell.GetNumber());
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02dT%02d:%02d:%02d.000", date.GetYear(), date.GetMonth(),
                      date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond());
        out += "DateTime'>";
        out += buffer;
        break;
    }
    default:
        out += "'>";
        break;
    }
    out += "</Data>";
}

int CXMLParser::GetStyleMask(CUGCell& base, CUGCell& cell)
{
    int mask = 0;
    if (cell.IsPropertySet(UGCELL_ALIGNMENT_SET)) {
        const short a = cell.GetAlignment();
        const short b = base.GetAlignment();
        if ((a & ~kVerticalBits) != (b & ~kVerticalBits))
            mask |= kMaskHorizontal;
        if ((a & kVerticalBits) != (b & kVerticalBits))
            mask |= kMaskVertical;
    }
    if ((cell.GetPropertyFlags() & UGCELL_MULTILINE_SET) != (base.GetPropertyFlags() & UGCELL_MULTILINE_SET))
        mask |= kMaskWrap;
    // The same font object as the base's is the same font: most cells carry the grid's own.
    const bool baseFont = base.IsPropertySet(UGCELL_FONT_SET) && cell.GetFont() == base.GetFont();
    if (cell.IsPropertySet(UGCELL_FONT_SET) && !baseFont) {
        LOGFONT a{}, b{};
        if (!base.IsPropertySet(UGCELL_FONT_SET) || !GetLogFont(base.GetFont(), b)) {
            mask |= kMaskFont;
        } else if (GetLogFont(cell.GetFont(), a)) {
            if (std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) != 0)
                mask |= kMaskFace;
            if (a.lfHeight != b.lfHeight)
                mask |= kMaskHeight;
            if (a.lfWeight != b.lfWeight)
                mask |= kMaskWeight;
            if (a.lfItalic != b.lfItalic)
                mask |= kMaskItalic;
            if (a.lfUnderline != b.lfUnderline)
                mask |= kMaskUnderline;
        }
    }
    if (cell.IsPropertySet(UGCELL_TEXTCOLOR_SET) && cell.GetTextColor() != base.GetTextColor())
        mask |= kMaskTextColor;
    if (cell.IsPropertySet(UGCELL_BACKCOLOR_SET) && cell.GetBackColor() != base.GetBackColor())
        mask |= kMaskBackColor;
    if (cell.IsPropertySet(UGCELL_NUMBERDEC_SET) &&
        (!base.IsPropertySet(UGCELL_NUMBERDEC_SET) || base.GetNumberDecimals() != cell.GetNumberDecimals()))
        mask |= kMaskDecimals;
    return mask;
}

void CXMLParser::FillStyle(CXMLStyle& style, CUGCell& cell, int mask)
{
    const short a = cell.GetAlignment();
    if (mask & kMaskHorizontal)
        style.horizontal = (a & UG_ALIGNRIGHT) ? "Right" : (a & UG_ALIGNCENTER) ? "Center" : "Left";
    if (mask & kMaskVertical)
        style.vertical = (a & 8) ? "Top" : (a & UG_ALIGNVCENTER) ? "Center" : "Bottom";
    if (mask & kMaskWrap)
        style.wrapText = "1";
    LOGFONT font{};
    if (cell.IsPropertySet(UGCELL_FONT_SET) && GetLogFont(cell.GetFont(), font)) {
        if (mask & kMaskFace) {
            style.fontName.assign(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
            switch (font.lfPitchAndFamily & 0xF0) {
            case 0x20: style.fontFamily = "Swiss"; break;
            case 0x10: style.fontFamily = "Roman"; break;
            case 0x40: style.fontFamily = "Script"; break;
            case 0x30: style.fontFamily = "Modern"; break;
            default: break;
            }
            if (font.lfCharSet > 1)
                style.charSet = Decimal(font.lfCharSet);
        }
        if (mask & kMaskHeight)
            style.fontSize = Format("%.0f", -(font.lfHeight * 72.0 / kLogPixelsY));
        if (mask & kMaskWeight)
            style.bold = font.lfWeight > 400 ? "1" : "0";
        if (mask & kMaskItalic)
            style.italic = font.lfItalic ? "1" : "0";
        // Not underlined is written "None": an empty value would print as a placeholder text.
        if (mask & kMaskUnderline)
            style.underline = font.lfUnderline ? "Single" : "None";
    }
    if (mask & kMaskTextColor)
        style.fontColor = ColorToText(cell.GetTextColor());
    if (mask & kMaskBackColor)
        style.interiorColor = ColorToText(cell.GetBackColor());
    if (mask & kMaskDecimals) {
        const int n = std::clamp(cell.GetNumberDecimals(), 0, UGCELL_MAX_DECIMALS);
        style.numberFormat = n == 0 ? "0" : n == 2 ? "Fixed" : "0." + std::string(static_cast<size_t>(n), '0');
    }
}

std::string CXMLParser::AddStyle(CUGCell& cell, int mask)
{
    // A style is made of the mask and these properties of the cell; cells that agree in all of
    // them (a styled column's, say) find their style without filling one in again.
    const StyleKey key{mask, cell.GetAlignment(), cell.IsPropertySet(UGCELL_FONT_SET) ? cell.GetFont() : nullptr,
                       cell.GetTextColor(), cell.GetBackColor(), cell.GetNumberDecimals()};
    for (const auto& [known, id] : m_styleKeys)
        if (known == key)
            return id;
    CXMLStyle style;
    FillStyle(style, cell, mask);
    const std::string id = AddFilledStyle(style, mask);
    if (m_styleKeys.size() < kMaxStyleKeys)
        m_styleKeys.emplace_back(key, id);
    return id;
}

std::string CXMLParser::AddFilledStyle(CXMLStyle& style, int mask)
{
    for (const CXMLStyle& existing : m_styles) {
        if (existing.SameProperties(style))
            return existing.id;
    }
    style.id = "s" + Decimal(kFirstStyleNumber + static_cast<long>(m_styles.size()));
    XmlTextWriter& out = *m_stylePrinter;
    out.BeginElement("Style");
    AddAttribute(out, "ss:ID", style.id);
    if (mask & (kMaskHorizontal | kMaskVertical | kMaskWrap)) {
        out.BeginElement("Alignment");
        if (mask & kMaskHorizontal)
            AddAttribute(out, "ss:Horizontal", style.horizontal);
        if (mask & kMaskVertical)
            AddAttribute(out, "ss:Vertical", style.vertical);
        if (mask & kMaskWrap)
            AddAttribute(out, "ss:WrapText", style.wrapText);
        out.EndElement();
    }
    const bool anyFont = !style.fontName.empty() || !style.fontSize.empty() || !style.bold.empty() ||
                         !style.italic.empty() || !style.underline.empty() || !style.fontColor.empty();
    if (anyFont) {
        out.BeginElement("Font");
        if (!style.fontName.empty())
            AddAttribute(out, "ss:FontName", style.fontName);
        if (!style.fontFamily.empty())
            AddAttribute(out, "x:Family", style.fontFamily);
        if (!style.charSet.empty())
            AddAttribute(out, "x:CharSet", style.charSet);
        if (!style.fontSize.empty())
            AddAttribute(out, "ss:Size", style.fontSize);
        if (!style.bold.empty())
            AddAttribute(out, "ss:Bold", style.bold);
        if (!style.italic.empty())
            AddAttribute(out, "ss:Italic", style.italic);
        if (!style.underline.empty())
            AddAttribute(out, "ss:Underline", style.underline);
        if (!style.fontColor.empty())
            AddAttribute(out, "ss:Color", style.fontColor);
        out.EndElement();
    }
    if (!style.interiorColor.empty()) {
        out.BeginElement("Interior");
        AddAttribute(out, "ss:Color", style.interiorColor);
        AddAttribute(out, "ss:Pattern", "Solid");
        out.EndElement();
    }
    if (!style.numberFormat.empty()) {
        out.BeginElement("NumberFormat");
        AddAttribute(out, "ss:Format", style.numberFormat);
        out.EndElement();
    }
    out.EndElement();
    m_styles.push_back(style);
    return m_styles.back().id;
}

// ---- reading ------------------------------------------------------------------------------------

namespace sheetstream {

// The parser under the readers that keep only what they need as the text streams past: it
// follows the document's workbook, the worksheet being read and that sheet's first table, and
// hands each Column and Row of the table over as soon as the element is complete, letting its
// tree go. The hooks see each element twice: when its start tag is read (RejectElement, which
// rejects nothing) and when it is complete (AddChild).
class SheetStream : public COXParser {
protected:
    // A worksheet of the workbook starts; false leaves it unread.
    virtual bool StartSheet(COXParserElement* worksheet) = 0;
    // The sheet's table starts (m_table is set).
    virtual void StartTable(COXParserElement* table) = 0;
    virtual void Column(COXParserElement* column) = 0;
    virtual void Row(COXParserElement* row) = 0;
    // Every other complete object, for the reader to keep (COXParser::AddChild) or let go.
    virtual void Completed(COXParserElement* parent, std::unique_ptr<COXParserObject> object) = 0;

    int RejectElement(COXParserElement* element, bool) final
    {
        switch (StepOf(element, GetRoot(), m_workbook, m_sheet, m_table)) {
        case SheetStep::Worksheet:
            if (StartSheet(element)) {
                m_sheet = element;
                m_table = nullptr;
            }
            break;
        case SheetStep::Table:
            m_table = element;
            StartTable(element);
            break;
        case SheetStep::Other: break;
        }
        return 0;
    }

    void AddChild(COXParserElement* parent, std::unique_ptr<COXParserObject> object) final
    {
        if (!object)
            return;
        if (parent && parent == m_table && object->GetType() == OX_ELEMENT) {
            auto* element = static_cast<COXParserElement*>(object.get());
            if (Named(element, "Column"))
                Column(element);
            else if (Named(element, "Row"))
                Row(element);
            return;  // read: its tree is let go
        }
        Completed(parent, std::move(object));
    }

    COXParserElement* m_workbook = nullptr;
    COXParserElement* m_sheet = nullptr;  // the worksheet being read
    COXParserElement* m_table = nullptr;  // its table
};

} // namespace sheetstream

// The parser of LoadGrid: it hands every Row and Column of a sheet's table to the grid as soon
// as the element is read and lets it go, so a large sheet is never held as a whole tree.
class CXMLParser::Reader : public sheetstream::SheetStream {
public:
    explicit Reader(CXMLParser& owner) : m_owner(owner) { SetTrimText(false); }  // a cell's blanks are its own

    int sheets = 0;
    bool workbookComplete = false;
    bool sheetsLeftOut = false;  // the text has more sheets than a grid holds

protected:
    bool StartSheet(COXParserElement* worksheet) override
    {
        if (sheets >= kMaxSheets) {
            sheetsLeftOut = true;
            return false;
        }
        m_owner.BeginSheet(worksheet, ++sheets);
        return true;
    }

    void StartTable(COXParserElement* table) override { m_owner.BeginTable(table); }
    void Column(COXParserElement* column) override { m_owner.ReadColumn(column, m_column); }
    void Row(COXParserElement* row) override { m_owner.ReadRow(row, m_row); }

    void Completed(COXParserElement* parent, std::unique_ptr<COXParserObject> object) override
    {
        if (object.get() == m_table)
            m_owner.ApplyJoins();
        if (object.get() == m_sheet) {
            m_owner.ApplyJoins();  // a table that did not close
            m_sheet = nullptr;
            m_table = nullptr;
            m_column = 0;
            m_row = 0;
            return;
        }
        if (object.get() == m_workbook)
            workbookComplete = true;
        if (parent && parent == m_workbook && !m_owner.m_stylesElement && Named(object.get(), "Styles", false))
            m_owner.m_stylesElement = static_cast<COXParserElement*>(object.get());
        COXParser::AddChild(parent, std::move(object));
    }

private:
    CXMLParser& m_owner;
    int m_column = 0;
    long m_row = 0;
};

namespace {

// Parses as the reader reads, keeping only the open elements and the row being read, and
// counts the cells the joins of each table cover within the cells that table has: its
// counts where it gives them, else as far as its columns, rows and cells reach.
class JoinTally : public sheetstream::SheetStream {
public:
    JoinTally() { SetTrimText(false); }

    long long joined = 0;
    int sheets = 0;

protected:
    bool StartSheet(COXParserElement*) override
    {
        ++sheets;
        return true;
    }

    void StartTable(COXParserElement* table) override
    {
        const char* cols = Attr(table, "ss:ExpandedColumnCount");
        const char* rows = Attr(table, "ss:ExpandedRowCount");
        m_cols = cols ? Clamped(cols, 0, CXMLParser::kMaxCols) : -1;
        m_rows = rows ? Clamped(rows, 0, CXMLParser::kMaxRows) : -1;
        m_reachCols = 0;
        m_reachRows = 0;
        m_column = 0;
        m_row = 0;
        m_merges.clear();
    }

    void Completed(COXParserElement* parent, std::unique_ptr<COXParserObject> object) override
    {
        if (object.get() == m_table || object.get() == m_sheet)
            EndTable();
        if (object.get() == m_sheet)
            m_sheet = nullptr;
        if (parent && (parent == m_workbook || parent == m_sheet))
            return;  // done with: only the tables count
        COXParser::AddChild(parent, std::move(object));
    }

    void Column(COXParserElement* element) override
    {
        const char* given = Attr(element, "ss:Index");
        const long at = given ? Clamped(given, 1, CXMLParser::kMaxCols) : std::min(m_column + 1, long(CXMLParser::kMaxCols));
        m_column = std::min(at + Clamped(Attr(element, "ss:Span"), 0, CXMLParser::kMaxCols), long(CXMLParser::kMaxCols));
        m_reachCols = std::max(m_reachCols, m_column);
    }

    void Row(COXParserElement* row) override
    {
        const char* given = Attr(row, "ss:Index");
        m_row = given ? Clamped(given, 1, CXMLParser::kMaxRows) : std::min(m_row + 1, CXMLParser::kMaxRows);
        m_reachRows = std::max(m_reachRows, m_row);
        long index = 0;
        for (int i = 0; i < row->CountChildren(); ++i) {
            COXParserObject* child = row->GetChild(i);
            if (child->GetType() != OX_ELEMENT)
                continue;
            auto* cell = static_cast<COXParserElement*>(child);
            const char* at = Attr(cell, "ss:Index");
            index = at ? Clamped(at, 1, CXMLParser::kMaxCols) : std::min(index + 1, long(CXMLParser::kMaxCols));
            m_reachCols = std::max(m_reachCols, index);
            const long across = Clamped(Attr(cell, "ss:MergeAcross"), 0, CXMLParser::kMaxCols);
            const long down = Clamped(Attr(cell, "ss:MergeDown"), 0, CXMLParser::kMaxRows);
            if (across > 0 || down > 0)
                m_merges.push_back({index - 1, m_row - 1, across, down});
            index = std::min(index + across, long(CXMLParser::kMaxCols));
        }
    }

private:
    void EndTable()
    {
        if (!m_table)
            return;
        const long cols = m_cols >= 0 ? m_cols : m_reachCols;
        const long rows = m_rows >= 0 ? m_rows : m_reachRows;
        for (const Merge& m : m_merges) {
            if (m.col >= cols || m.row >= rows)
                continue;
            const long long cells =
                (std::min(m.col + m.across, cols - 1) - m.col + 1LL) * (std::min(m.row + m.down, rows - 1) - m.row + 1LL);
            if (cells > 1)
                joined += cells;
        }
        m_merges.clear();
        m_table = nullptr;
    }

    struct Merge {
        long col, row, across, down;
    };
    long m_cols = -1, m_rows = -1;  // the table's counts; -1 where it gives none
    long m_reachCols = 0, m_reachRows = 0;
    long m_column = 0, m_row = 0;
    std::vector<Merge> m_merges;
};

} // namespace

bool CXMLParser::IsWorkbookText(const char* text)
{
    if (!text)
        return false;
    JoinTally parser;
    return parser.Parse(text) == 1 && parser.GetRoot()->FindElementByPath("Workbook", 0) != nullptr &&
           parser.joined <= kMaxJoinedCells && parser.sheets <= kMaxSheets;
}

int CXMLParser::LoadGrid(const char* text)
{
    if (!m_grid || !text)
        return 0;
    m_grid->ClearAllFonts();
    m_stylesElement = nullptr;
    m_joins.clear();
    m_joinedCells = 0;
    m_tooManyJoined = false;
    Reader reader(*this);
    reader.Parse(text);  // a text with errors gives what was read
    if (reader.sheets > 0 && !m_tooManyJoined)
        ApplyJoins();  // those of a table the text cut short
    for (int i = 0; i < reader.sheets; ++i) {
        m_grid->SetSheetNumber(i);
        m_grid->EnableUpdate(1);
    }
    if (reader.sheets > 0)
        m_grid->SetSheetNumber(0);
    m_stylesElement = nullptr;
    m_joins.clear();
    return reader.workbookComplete && !m_tooManyJoined && !reader.sheetsLeftOut ? 1 : 0;
}

void CXMLParser::BeginSheet(COXParserElement* worksheet, int number)
{
    if (number == 1)
        m_grid->SetTabWidth(0);
    else
        m_grid->SetNumberSheets(number);
    const char* name = Attr(worksheet, "ss:Name");
    m_grid->AddTab(name ? name : "", number);
    m_grid->SetSheetNumber(number - 1);
}

void CXMLParser::BeginTable(COXParserElement* table)
{
    if (m_keepGridLook) {
        ReadTable(table);
        return;
    }
    m_grid->SetSideHdgWidth(26);
    m_grid->SetTopHdgHeight(17);
    m_grid->SetDefColWidth(64);
    m_grid->SetDefRowHeight(17);
    CUGCell defaults;
    m_grid->GetGridDefault(&defaults);
    if (CFont* font = CreatePointFont(m_defaultFontName.GetString(), m_defaultFontSize, 0, 0, 0, 0))
        defaults.SetFont(font);
    defaults.SetAlignment(UG_ALIGNLEFT | UG_ALIGNBOTTOM);
    m_grid->SetGridDefault(&defaults);
    ReadTable(table);
}

void CXMLParser::ApplyJoins()
{
    if (m_tooManyJoined)
        m_joins.clear();
    const int cols = m_grid->GetNumberCols();
    const long rows = m_grid->GetNumberRows();
    for (const Join& join : m_joins) {
        const int endCol = static_cast<int>(std::min<long>(static_cast<long>(join.col) + join.across, cols - 1L));
        const long endRow = std::min(join.row + join.down, rows - 1);
        if (join.col > endCol || join.row > endRow || (join.col == endCol && join.row == endRow))
            continue;  // outside the table, or held to a single cell
        // Every joined cell gets a record: a text whose joins cover more cells than a table
        // holds is not read on.
        const long long cells = (endCol - join.col + 1LL) * (endRow - join.row + 1LL);
        if (cells > kMaxJoinedCells - m_joinedCells) {
            m_tooManyJoined = true;
            break;
        }
        m_joinedCells += cells;
        m_grid->JoinCells(join.col, join.row, endCol, endRow);
    }
    m_joins.clear();
}

void CXMLParser::Fit(int col, long row)
{
    if (m_growCols && col >= m_grid->GetNumberCols() && col < kMaxCols)
        m_grid->SetNumberCols(col + 1);
    if (m_growRows && row >= m_grid->GetNumberRows() && row < kMaxRows)
        m_grid->SetNumberRows(row + 1);
}

void CXMLParser::ReadTable(COXParserElement* table)
{
    // Without the counts (other programs leave them out) the grid grows to what the table holds.
    const char* cols = Attr(table, "ss:ExpandedColumnCount");
    const char* rows = Attr(table, "ss:ExpandedRowCount");
    m_growCols = cols == nullptr;
    m_growRows = rows == nullptr;
    if (cols)
        m_grid->SetNumberCols(static_cast<int>(Clamped(cols, 0, kMaxCols)));
    if (rows)
        m_grid->SetNumberRows(Clamped(rows, 0, kMaxRows));
    // The table's Column and Row elements follow as the reader completes them.
}

void CXMLParser::ReadColumn(COXParserElement* element, int& index)
{
    const char* given = Attr(element, "ss:Index");
    const int at = given ? static_cast<int>(Clamped(given, 1, kMaxCols)) : std::min(index + 1, kMaxCols);
    const int span = static_cast<int>(Clamped(Attr(element, "ss:Span"), 0, kMaxCols));
    const char* width = Attr(element, "ss:Width");
    const char* style = Attr(element, "ss:StyleID");
    for (int k = 0; k <= span; ++k) {
        const int col = at - 1 + k;
        Fit(col, 0);
        if (col >= m_grid->GetNumberCols())
            break;
        if (width)
            m_grid->SetColWidth(col, static_cast<int>(Points(width) / kPointsPerPixel));
        if (style) {
            CUGCell cell;
            cell.SetPropertyFlags(0);
            m_grid->GetColDefault(col, &cell);
            ApplyStyle(style, m_stylesElement, cell);
            m_grid->SetColDefault(col, &cell);
        }
    }
    // The next Column without an index follows the spanned ones, as the format has it.
    index = std::min(at + span, kMaxCols);
}

void CXMLParser::ReadRow(COXParserElement* element, long& index)
{
    const char* given = Attr(element, "ss:Index");
    const long at = given ? Clamped(given, 1, kMaxRows) : std::min(index + 1, kMaxRows);
    index = at;
    const long r = at - 1;
    Fit(0, r);
    if (r >= m_grid->GetNumberRows())
        return;
    if (const char* height = Attr(element, "ss:Height"))
        m_grid->SetRowHeight(r, static_cast<int>(Points(height) / kPointsPerPixel));
    if (const char* style = Attr(element, "ss:StyleID")) {
        for (int c = 0; c < m_grid->GetNumberCols(); ++c) {
            CUGCell cell;
            m_grid->GetCellIndirect(c, r, &cell);
            ApplyStyle(style, m_stylesElement, cell);
            m_grid->SetCell(c, r, &cell);
        }
    }
    ReadCells(element, r);
}

void CXMLParser::ReadCells(COXParserElement* row, long r)
{
    int index = 0;
    for (int i = 0; i < row->CountChildren(); ++i) {
        COXParserObject* child = row->GetChild(i);
        if (child->GetType() != OX_ELEMENT)
            continue;
        auto* element = static_cast<COXParserElement*>(child);
        const char* given = Attr(element, "ss:Index");
        index = given ? static_cast<int>(Clamped(given, 1, kMaxCols)) : std::min(index + 1, kMaxCols);
        const int c = index - 1;
        const int across = static_cast<int>(Clamped(Attr(element, "ss:MergeAcross"), 0, kMaxCols));
        const long down = Clamped(Attr(element, "ss:MergeDown"), 0, kMaxRows);
        // The cell itself makes room in a table without counts; what it joins does not: the
        // join is made when the table is complete, over the cells the table has by then.
        Fit(c, r);
        if (c >= m_grid->GetNumberCols())
            continue;
        if (across > 0 || down > 0)
            m_joins.push_back(Join{c, r, across, down});
        // A cell without a style starts from its own stored record only: the grid shows it merged
        // with its column's and the grid's defaults all the same, and the record of a plain text
        // stays small, which counts on a large sheet. A styled cell starts from the cell as
        // shown, whose font is the one its style's font is built on.
        const char* style = Attr(element, "ss:StyleID");
        CUGCell cell;
        if (style)
            m_grid->GetCellIndirect(c, r, &cell);
        else
            m_grid->GetCell(c, r, &cell);
        if (COXParserElement* data = ChildElement(element, "Data", false)) {
            const char* typeText = Attr(data, "ss:Type");
            const std::string type = typeText ? typeText : "String";
            for (int k = 0; k < data->CountChildren(); ++k) {
                COXParserObject* part = data->GetChild(k);
                if (part->GetType() != OX_TEXT && part->GetType() != OX_CDATA)
                    continue;
                std::string text(part->Name().View());
                if (text.find('\n') != std::string::npos)
                    cell.SetPropertyFlags(cell.GetPropertyFlags() | UGCELL_MULTILINE_SET);
                cell.SetText(text.c_str());
                if (type == "Number") {
                    cell.SetDataType(UGCELLDATA_NUMBER);
                    cell.SetAlignment(UG_ALIGNRIGHT | UG_ALIGNBOTTOM);
                } else if (type == "DateTime") {
                    std::replace(text.begin(), text.end(), '-', '/');
                    std::replace(text.begin(), text.end(), 'T', ' ');
                    // Date and time to the second; a date alone stays whole.
                    const size_t blank = text.find(' ');
                    if (blank != std::string::npos)
                        text = text.substr(0, std::min(text.size(), blank + 9));
                    cell.SetText(text.c_str());
                    cell.SetDataType(UGCELLDATA_TIME);
                }
            }
        }
        if (style)
            ApplyStyle(style, m_stylesElement, cell);
        if (const char* param = Attr(element, "ss:Param"); param && std::strcmp(param, "YES") == 0)
            cell.SetParam(kMaskedParam);
        m_grid->SetCell(c, r, &cell);
        // A cell without an index follows the columns a merged one covers, as the format has it.
        index = std::min(index + across, kMaxCols);
    }
}

int CXMLParser::ApplyStyle(const char* id, COXParserElement* styles, CUGCell& cell, int depth)
{
    if (!id || std::strcmp(id, "Default") == 0)
        return 1;
    if (!styles || depth > kMaxParentStyles)
        return 0;
    COXParserElement* found = nullptr;
    for (int i = 0; i < styles->CountChildren() && !found; ++i) {
        COXParserObject* child = styles->GetChild(i);
        if (child->GetType() != OX_ELEMENT)
            continue;
        auto* element = static_cast<COXParserElement*>(child);
        const char* own = Attr(element, "ss:ID");
        if (own && std::strcmp(own, id) == 0)
            found = element;
    }
    if (!found)
        return 0;
    if (const char* parent = Attr(found, "ss:Parent"))
        ApplyStyle(parent, styles, cell, depth + 1);
    if (COXParserElement* e = ChildElement(found, "Alignment", true))
        ReadAlignment(e, cell);
    if (COXParserElement* e = ChildElement(found, "Font", true))
        ReadFont(e, cell);
    if (COXParserElement* e = ChildElement(found, "Interior", true))
        ReadInterior(e, cell);
    if (COXParserElement* e = ChildElement(found, "NumberFormat", true))
        ReadNumberFormat(e, cell);
    return 1;
}

void CXMLParser::ReadAlignment(COXParserElement* element, CUGCell& cell)
{
    short a = cell.GetAlignment();
    const char* horizontal = Attr(element, "ss:Horizontal");
    a = static_cast<short>(a & ~kHorizontalBits);
    if (horizontal && std::strcmp(horizontal, "Right") == 0)
        a = static_cast<short>(a + UG_ALIGNRIGHT);
    else if (horizontal && std::strcmp(horizontal, "Center") == 0)
        a = static_cast<short>(a + UG_ALIGNCENTER);
    else
        a = static_cast<short>(a + UG_ALIGNLEFT);
    const char* vertical = Attr(element, "ss:Vertical");
    a = static_cast<short>(a & ~kVerticalBits);
    if (vertical && std::strcmp(vertical, "Top") == 0)
        a = static_cast<short>(a | 8);
    else if (vertical && std::strcmp(vertical, "Center") == 0)
        a = static_cast<short>(a | UG_ALIGNVCENTER);
    else
        a = static_cast<short>(a | UG_ALIGNBOTTOM);
    cell.SetAlignment(a);
}

void CXMLParser::ReadFont(COXParserElement* element, CUGCell& cell)
{
    CFont* base = cell.IsPropertySet(UGCELL_FONT_SET) ? cell.GetFont() : nullptr;
    const char* face = Attr(element, "ss:FontName");
    const long charSet = Clamped(Attr(element, "x:CharSet"), -1, 255);
    long height = 0;
    if (const char* size = Attr(element, "ss:Size"))
        height = static_cast<long>(kLogPixelsY * Points(size) / -72.0);
    auto flag = [&](const char* name, const char* on) {
        const char* value = Attr(element, name);
        return value ? (std::strcmp(value, on) == 0 ? 1 : 0) : -1;
    };
    const int bold = flag("ss:Bold", "1");
    const int italic = flag("ss:Italic", "1");
    const int underline = flag("ss:Underline", "Single");
    if (CFont* font = MakeFont(base, face ? face : "", height, bold, italic, underline, charSet))
        cell.SetFont(font);
    COLORREF color = 0;
    if (TextToColor(Attr(element, "ss:Color"), color))
        cell.SetTextColor(color);
}

void CXMLParser::ReadInterior(COXParserElement* element, CUGCell& cell)
{
    COLORREF color = 0;
    if (TextToColor(Attr(element, "ss:Color"), color))
        cell.SetBackColor(color);
}

void CXMLParser::ReadNumberFormat(COXParserElement* element, CUGCell& cell)
{
    const char* format = Attr(element, "ss:Format");
    if (!format)
        return;
    cell.SetLabelText(format);
    if (cell.GetDataType() != UGCELLDATA_NUMBER)
        return;
    const std::string text = format;
    int decimals = 0;
    if (text == "Fixed") {
        decimals = 2;
    } else if (text.size() > 1) {
        const size_t dot = text.find('.');
        decimals = static_cast<int>(dot == std::string::npos ? text.size() : text.size() - dot - 1);
    }
    cell.SetNumberDecimals(std::min(decimals, UGCELL_MAX_DECIMALS));
}

CFont* CXMLParser::CreatePointFont(const char* name, int points, int family, int bold, int italic, int underline)
{
    LOGFONT font{};
    font.lfHeight = static_cast<LONG>(static_cast<long>(points * static_cast<double>(kLogPixelsY)) / -72);
    font.lfWeight = bold == 1 ? 700 : 400;
    font.lfItalic = static_cast<BYTE>(italic == 1);
    font.lfUnderline = static_cast<BYTE>(underline == 1);
    font.lfCharSet = 0;
    font.lfPitchAndFamily = static_cast<BYTE>(family);
    std::strncpy(font.lfFaceName, name ? name : "", LF_FACESIZE - 1);
    const int index = m_grid->AddFontIndirect(font);
    return index >= 0 ? m_grid->GetFont(index) : nullptr;
}

CFont* CXMLParser::MakeFont(CFont* base, const std::string& face, long height, int bold, int italic, int underline,
                            long charSet)
{
    LOGFONT font{};
    if (!GetLogFont(base ? base : m_grid->GetDefFont(), font))
        return nullptr;
    if (!face.empty()) {
        std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
        std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    }
    if (height != 0)
        font.lfHeight = static_cast<LONG>(height);
    if (bold == 0)
        font.lfWeight = 400;
    else if (bold == 1)
        font.lfWeight = 700;
    if (italic != -1)
        font.lfItalic = static_cast<BYTE>(italic);
    if (underline != -1)
        font.lfUnderline = static_cast<BYTE>(underline);
    font.lfCharSet = static_cast<BYTE>(charSet > 0 ? charSet : 1);
    const int index = m_grid->AddFontIndirect(font);
    return index >= 0 ? m_grid->GetFont(index) : nullptr;
}
