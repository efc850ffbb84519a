#include "mapdoc/XmlTextWriter.h"

#include "mapdoc/XmlEscapes.h"

#include <charconv>

XmlTextWriter::XmlTextWriter(std::string_view indent, std::string_view lineBreak)
    : m_indent(indent), m_lineBreak(lineBreak)
{
}

void XmlTextWriter::Indent()
{
    for (size_t i = 0; i < m_open.size(); ++i)
        m_out += m_indent;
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

void XmlTextWriter::BeginElement(std::string_view name)
{
    CloseStartTag();
    Indent();
    m_out += '<';
    m_out += name;
    m_open.emplace_back(name);
    m_startTagOpen = true;
}

void XmlTextWriter::Escape(std::string_view text)
{
    XmlEscapes::Markup().Append(m_out, text);
}

void XmlTextWriter::Attribute(std::string_view name, std::string_view value)
{
    // A value holding a double quote is put between single quotes, as the printer does.
    const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
    m_out += ' ';
    Escape(name);
    m_out += '=';
    m_out += quote;
    Escape(value);
    m_out += quote;
}

void XmlTextWriter::PlainAttribute(std::string_view name, std::string_view value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    m_out += value;
    m_out += '"';
}

void XmlTextWriter::Attribute(std::string_view name, int value)
{
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Attribute(name, std::string_view(digits, static_cast<size_t>(end - digits)));
}

void XmlTextWriter::EndElement()
{
    if (m_startTagOpen) {
        m_out += " />";
        m_out += m_lineBreak;
        m_startTagOpen = false;
        m_open.pop_back();
        return;
    }
    const std::string name = std::move(m_open.back());
    m_open.pop_back();
    Indent();
    m_out += "</";
    m_out += name;
    m_out += '>';
    m_out += m_lineBreak;
}
