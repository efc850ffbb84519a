#pragma once
// Writes XML text straight into a string, byte for byte as the XML library's printer
// prints the same document (declaration, attribute quoting and escaping, " />" for
// empty elements, one indent per level), without building a document first. The map
// writers run after every edit over maps of many thousands of nodes, where building
// and printing a document tree costs several times as much.
#include <string>
#include <string_view>
#include <vector>

class XmlTextWriter {
public:
    XmlTextWriter(std::string_view indent, std::string_view lineBreak);

    void Declaration(std::string_view version, std::string_view encoding);
    void BeginElement(std::string_view name);
    void Attribute(std::string_view name, std::string_view value);
    void Attribute(std::string_view name, int value);
    // A value the caller knows to hold no character that needs escaping (hex digits,
    // numbers): copied without a look at each byte.
    void PlainAttribute(std::string_view name, std::string_view value);
    void EndElement();

    // The text, holding not much more memory than it needs (undo keeps several of
    // them); every element must have been ended. A text that filled most of what was
    // reserved for it is not copied again just to give back the rest.
    std::string Take()
    {
        if (m_out.capacity() - m_out.size() > m_out.size() / 4)
            m_out.shrink_to_fit();
        return std::move(m_out);
    }
    void Reserve(size_t bytes) { m_out.reserve(bytes); }
    // Writes into the memory of `buffer` (emptied first); TakeBuffer hands it back as it
    // is. A caller that writes texts of about the same size again and again allocates
    // (and has the system hand it fresh pages) only once.
    void UseBuffer(std::string&& buffer)
    {
        m_out = std::move(buffer);
        m_out.clear();
    }
    std::string TakeBuffer() { return std::move(m_out); }

private:
    void CloseStartTag();
    void Indent();
    void Escape(std::string_view text);

    std::string m_indent;
    std::string m_lineBreak;
    std::string m_out;
    std::vector<std::string> m_open;  // names of the open elements
    bool m_startTagOpen = false;      // the last element's start tag still takes attributes
};
