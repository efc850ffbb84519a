/*
 * Splits separated records into fields and puts fields together again, keeping the quoting rules.
 * RecordQuoteState follows those rules one character at a time. SplitRecord and EndsInsideQuotes
 * run it over a line, while Unquote and QuoteField undo and apply the quoting of a single field.
 */
#include "mapdoc/CBasicTool.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The parts of a line, each as it stands in the line (quotes still on).
std::vector<std::string_view> SplitRecord(std::string_view line, char separator)
{
    std::vector<std::string_view> parts;
    RecordQuoteState state(separator);
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // The state is read both before and after the character, so a separator inside quotes
        // stays text. A separator right after a closing quote still splits, as the quote's end is
        // only settled by the character after it.
        const bool inside = state.InsideQuotes();
        state.Feed(line.substr(i, 1));
        if (line[i] == separator && !inside && !state.InsideQuotes()) {
            parts.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last part is always added, so an empty line gives one empty part and a trailing
    // separator gives an empty last part. For example, `a,"b,c",d` gives `a`, `"b,c"` and `d`.
    parts.push_back(line.substr(start));
    return parts;
}

// A part without its quotes: "a ""b""" gives a "b".
CString Unquote(std::string_view part)
{
    // A part is unquoted only when it both starts and ends with a quote. A quote further in stays
    // as it stands.
    if (part.size() < 2 || part.front() != '"' || part.back() != '"')
        return CString(part);
    std::string text;
    text.reserve(part.size() - 2);
    for (size_t i = 1; i + 1 < part.size(); ++i) {
        text += part[i];
        // Of a doubled quote only the first is kept. For example, `"a ""b"""` gives `a "b"`.
        if (part[i] == '"' && i + 2 < part.size() && part[i + 1] == '"')
            ++i;
    }
    return CString(std::move(text));
}

} // namespace

bool CBasicTool::IsMpxText(const CString& text) const { return text.GetLength() >= 3 && text.view().starts_with("MPX"); }

bool CBasicTool::IsTaskRecord(const CString& line) const
{
    return line.GetLength() >= 2 && line.view().starts_with("70");
}

bool CBasicTool::IsFieldRecord(const CString& line) const
{
    return line.GetLength() >= 2 && line.view().starts_with("61");
}

CString CBasicTool::GetField(const CString& line, char separator, int n) const
{
    if (line.IsEmpty())
        return CString();
    const std::vector<std::string_view> parts = SplitRecord(line.view(), separator);
    const size_t index = n < 0 ? 0 : static_cast<size_t>(n);
    // SplitRecord never returns an empty list, so the last index is always valid. For example,
    // "a,b" with n = 5 gives "b".
    return Unquote(parts[index < parts.size() ? index : parts.size() - 1]);
}

int CBasicTool::GetIntField(const CString& line, char separator, int n) const
{
    const CString field = GetField(line, separator, n);
    // A part that is not a number gives 0 through atoi, which is not the same as the -1 for an
    // empty part.
    return field.IsEmpty() ? -1 : std::atoi(field.GetString());
}

int CBasicTool::FindFieldColumn(const CString& line, char separator, const CString& code) const
{
    const std::vector<std::string_view> parts = SplitRecord(line.view(), separator);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (Unquote(parts[i]) == code)
            return static_cast<int>(i);
    }
    return 0;
}

int CBasicTool::CountChar(const CString& text, char ch) const
{
    int count = 0;
    for (char c : text.view())
        count += c == ch;
    return count;
}

CString CBasicTool::RepeatText(const CString& text, int count) const
{
    std::string out;
    // A count of zero or less gives the empty text.
    if (count > 0)
        out.reserve(text.str().size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out += text.str();
    return CString(std::move(out));
}

void CBasicTool::SplitPath(const CString& path, CString& name) const
{
    const size_t at = path.view().find_last_of("/\\");
    // A path ending in a slash gives an empty name.
    name = at == std::string_view::npos ? path : CString(path.view().substr(at + 1));
}

CString CBasicTool::QuoteField(const CString& text, char separator) const
{
    const std::string_view view = text.view();
    if (view.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
        return text;
    std::string out = "\"";
    for (char c : view) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return CString(std::move(out));
}

bool CBasicTool::EndsInsideQuotes(const CString& line, char separator) const
{
    // The state starts fresh, so only quotes opened within this line count.
    RecordQuoteState state(separator);
    state.Feed(line.view());
    return state.InsideQuotes();
}

void RecordQuoteState::Feed(std::string_view text)
{
    for (const char c : text) {
        if (m_quoted) {
            if (m_quoteSeen) {
                m_quoteSeen = false;
                if (c == '"')
                    continue;  // a doubled quote stands for one
                // The character after the closing quote then goes through the field-start check
                // below, so a separator there opens the next field.
                m_quoted = false;  // the quote before ended the field
            } else {
                m_quoteSeen = c == '"';
                continue;
            }
        }
        // A quote opens a quoted field only as the first character of a field; anywhere else it is
        // an ordinary character.
        if (m_fieldStart && c == '"') {
            m_quoted = true;
            m_fieldStart = false;
            continue;
        }
        m_fieldStart = c == m_separator;
    }
}
