/*
 * Implements the printer: every method appends to m_out, while m_open and m_names track the open
 * elements and m_startTagOpen says whether the last start tag still takes attributes. BeginElement
 * leaves its tag open and attribute methods add to it. Anything that puts content in calls
 * CloseStartTag first, so an element ended with its tag still open comes out empty. Attribute
 * writers take a one-copy path, PlainPair, when the form's escape set leaves name and value
 * unchanged.
 */
#include "mapdoc/XmlTextWriter.h"

#include "mapdoc/XmlEscapes.h"

#include <algorithm>
#include <charconv>

XmlTextWriter::Form XmlTextWriter::Form::Map(std::string_view indent, std::string_view lineBreak)
{
    return Form{indent, lineBreak, " />", &XmlEscapes::Markup(), true, true};
}

XmlTextWriter::Form XmlTextWriter::Form::Table()
{
    return Form{"   ", "\r\n", "/>", &XmlEscapes::QuotedAttribute(), false, false};
}

XmlTextWriter::XmlTextWriter(std::string_view indent, std::string_view lineBreak)
    : XmlTextWriter(Form::Map(indent, lineBreak))
{
}

XmlTextWriter::XmlTextWriter(const Form& form, int depth)
    : m_indent(form.indent), m_lineBreak(form.lineBreak), m_emptyEnd(form.emptyEnd), m_values(form.values),
      m_escapeNames(form.escapeNames), m_singleQuotes(form.singleQuotesAroundDoubleQuotes),
      m_depth(depth > 0 ? static_cast<size_t>(depth) : 0)
{
    // "    " or "\t" is uniform and goes out as one append of a repeated character; "\t " is not
    // and is cut from m_indents.
    m_uniformIndent = !m_indent.empty() && m_indent.find_first_not_of(m_indent[0]) == std::string::npos;
    for (const char c : std::string_view("-0123456789"))
        m_plainNumbers = m_plainNumbers && !m_values->Escapes(static_cast<unsigned char>(c));
    // A value this set leaves alone then holds no double quote, so PlainPair's double quotes never
    // need switching.
    m_quoteEscaped = m_values->Escapes('"');
}

void XmlTextWriter::Indent()
{
    // Example: depth 2, three elements open and a one-tab indent give five tabs. Since length is a
    // multiple of the indent's size, the prefix of m_indents taken always ends on a whole indent.
    const size_t length = (m_depth + m_open.size()) * m_indent.size();
    if (m_uniformIndent) {
        m_out.append(length, m_indent[0]);
        return;
    }
    while (m_indents.size() < length)
        m_indents += m_indent;
    m_out.append(m_indents.data(), length);
}

void XmlTextWriter::Declaration(std::string_view version, std::string_view encoding)
{
    m_out += "<?xml version=\"";
    m_out += version;
    m_out += "\" encoding=\"";
    m_out += encoding;
    m_out += "\" ?>";
    m_out += m_lineBreak;
}

void XmlTextWriter::CloseStartTag()
{
    if (!m_startTagOpen)
        return;
    m_out += '>';
    m_out += m_lineBreak;
    m_startTagOpen = false;
}

void XmlTextWriter::EndStartTag() { CloseStartTag(); }

void XmlTextWriter::BeginElement(std::string_view name)
{
    CloseStartTag();
    Indent();
    m_out += '<';
    m_out += name;
    // The name's offset is recorded before the name is appended; EndElement cuts m_names back to
    // it.
    m_open.push_back(m_names.size());
    m_names += name;
    m_startTagOpen = true;
}

void XmlTextWriter::Escape(std::string_view text)
{
    m_values->Append(m_out, text);
}

void XmlTextWriter::Name(std::string_view name)
{
    m_out += ' ';
    if (m_escapeNames)
        Escape(name);
    else
        m_out += name;
    m_out += '=';
}

void XmlTextWriter::PlainPair(std::string_view name, std::string_view value)
{
    // Put together on the stack and appended in one copy: a large map prints a dozen attributes
    // a node, and appending the five parts one at a time costs more than the bytes themselves.
    char pair[192];
    // Four bytes for the blank, '=' and two quotes: name "x" and value "12" give the 7 bytes `
    // x="12"`; a pair longer than the 192-byte buffer is appended piece by piece.
    const size_t length = name.size() + value.size() + 4;
    if (length > sizeof pair) {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        m_out += value;
        m_out += '"';
        return;
    }
    char* to = pair;
    *to++ = ' ';
    to = std::copy(name.begin(), name.end(), to);
    *to++ = '=';
    *to++ = '"';
    to = std::copy(value.begin(), value.end(), to);
    *to = '"';
    m_out.append(pair, length);
}

void XmlTextWriter::Attribute(std::string_view name, std::string_view value)
{
    if (m_quoteEscaped && m_values->Plain(value) && (!m_escapeNames || m_values->Plain(name))) {
        PlainPair(name, value);
        return;
    }
    // A value holding a double quote is put between single quotes, where the form does so.
    const char quote = m_singleQuotes && value.find('"') != std::string_view::npos ? '\'' : '"';
    Name(name);
    m_out += quote;
    Escape(value);
    m_out += quote;
}

void XmlTextWriter::PlainAttribute(std::string_view name, std::string_view value) { PlainPair(name, value); }

void XmlTextWriter::TextAttribute(PlainName name, std::string_view value)
{
    if (m_quoteEscaped && m_values->Plain(value)) {
        PlainPair(name.text(), value);
        return;
    }
    Attribute(name.text(), value);
}

void XmlTextWriter::NumberAttribute(PlainName name, int value)
{
    if (!m_plainNumbers) {
        Attribute(name.text(), value);
        return;
    }
    // Sixteen bytes hold any int; the longest, -2147483648, is 11 characters.
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    PlainPair(name.text(), std::string_view(digits, static_cast<size_t>(end - digits)));
}

void XmlTextWriter::UnquotedAttribute(std::string_view name, std::string_view value)
{
    m_out += ' ';
    m_out += name;
    m_out += '=';
    m_out += value;
}

void XmlTextWriter::Attribute(std::string_view name, int value)
{
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view text(digits, static_cast<size_t>(end - digits));
    if (!m_plainNumbers) {
        Attribute(name, text);
        return;
    }
    // Nothing in a number is escaped, and it holds no quote: a map prints about a dozen of them
    // a node.
    if (!m_escapeNames || m_values->Plain(name)) {
        PlainPair(name, text);
        return;
    }
    Name(name);
    m_out += '"';
    m_out += text;
    m_out += '"';
}

void XmlTextWriter::EndElement()
{
    // Needs an open element. The entry is popped before Indent, so the end tag stands at its
    // element's own level; a start tag still open means nothing went in, and it is closed with the
    // form's empty ending.
    const size_t name = m_open.back();
    m_open.pop_back();
    if (m_startTagOpen) {
        m_out += m_emptyEnd;
        m_startTagOpen = false;
    } else {
        Indent();
        m_out += "</";
        m_out.append(m_names, name);
        m_out += '>';
    }
    m_out += m_lineBreak;
    m_names.resize(name);
}

void XmlTextWriter::Line(std::string_view open, std::string_view text, std::string_view close)
{
    CloseStartTag();
    Indent();
    m_out += open;
    m_out += text;
    m_out += close;
    m_out += m_lineBreak;
}

std::string& XmlTextWriter::BeginLine()
{
    CloseStartTag();
    Indent();
    return m_out;
}

void XmlTextWriter::Rewind(const Place& place)
{
    // Everything is restored by truncation only, so nothing printed before the place changes.
    m_out.resize(place.text);
    m_open.resize(place.open);
    m_names.resize(place.names);
    m_startTagOpen = place.startTagOpen;
}

void XmlTextWriter::Printed(std::string_view text)
{
    CloseStartTag();
    m_out += text;
}

XmlTextWriter XmlTextWriter::Apart(int deeper) const
{
    const Form form{m_indent, m_lineBreak, m_emptyEnd, m_values, m_escapeNames, m_singleQuotes};
    // Example: at depth 0 with two elements open and deeper 1, the piece's first element is
    // indented three levels; the new printer shares this one's escape set by pointer.
    return XmlTextWriter(form, static_cast<int>(m_depth + m_open.size()) + deeper);
}
