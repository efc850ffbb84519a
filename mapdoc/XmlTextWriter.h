#pragma once
// The program's one XML printer: writes XML text straight into a string, element by element,
// without building a document first. Two printed forms come out of it, each byte for byte as
// its readers and peers know it:
// - the map files' (Form::Map): the XML library's printed form, one given indent a level, a
//   given line break, " />" closing an empty element, names and values escaped as markup, a
//   value that holds a double quote put between single quotes. The map writers run after
//   every edit over maps of many thousands of nodes, where building and printing a document
//   tree costs several times as much;
// - the tables' (Form::Table): the spreadsheet library's printed form, three blanks a level,
//   CR LF, "/>" closing an empty element, names as given, values always in double quotes with
//   & < " escaped. The spreadsheet library prints its trees with it and the table writer its
//   workbooks.
// An element's start tag takes attributes until something is put into the element; an element
// ended with nothing in it is closed in its start tag. The text printed so far can be taken out
// at any time (Text, Clear) while elements are still open, so a large document goes out piece by
// piece, and a piece printed apart starts at the level where it will stand.
#include "platform/base/AlignedMapping.h"

#include <string>
#include <string_view>
#include <vector>

class XmlEscapes;

class XmlTextWriter {
public:
    struct Form {
        std::string_view indent;     // one level
        std::string_view lineBreak;
        std::string_view emptyEnd;   // closes an element that holds nothing
        const XmlEscapes* values;    // attribute values (and names, where names are escaped)
        bool escapeNames;
        bool singleQuotesAroundDoubleQuotes;  // a value holding '"' goes between single quotes

        static Form Map(std::string_view indent, std::string_view lineBreak);
        static Form Table();
    };

    // An attribute name written in the code, of ASCII letters and digits only, which no form
    // escapes: it is printed without a look at each byte. A name that holds anything else does
    // not compile.
    class PlainName {
    public:
        consteval PlainName(const char* name) : m_text(name)
        {
            for (const char c : m_text) {
                const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                if (!letterOrDigit)
                    throw "an attribute name of letters and digits only";
            }
        }
        std::string_view text() const { return m_text; }

    private:
        std::string_view m_text;
    };

    // The map files' form with this indent and line break.
    XmlTextWriter(std::string_view indent, std::string_view lineBreak);
    // `depth`: the level the text will stand at (a piece printed apart from its document).
    explicit XmlTextWriter(const Form& form, int depth = 0);

    void Declaration(std::string_view version, std::string_view encoding);
    void BeginElement(std::string_view name);
    void Attribute(std::string_view name, std::string_view value);
    void Attribute(std::string_view name, int value);
    // A value the caller knows to hold no character that needs escaping (hex digits,
    // numbers): copied without a look at each byte.
    void PlainAttribute(std::string_view name, std::string_view value);
    // The same as Attribute under a name known to need no escaping (a map prints a dozen of
    // them a node).
    void TextAttribute(PlainName name, std::string_view value);
    void NumberAttribute(PlainName name, int value);
    // A value printed as it is, without quotes (the spreadsheet library's numbers).
    void UnquotedAttribute(std::string_view name, std::string_view value);
    // Ends the start tag of the element being printed, so that it is printed open and closed
    // even when nothing more goes into it.
    void EndStartTag();
    void EndElement();
    // One line at the current level, printed as `open`, `text` and `close` are (comments,
    // character data, processing instructions, text that is already escaped).
    void Line(std::string_view open, std::string_view text = {}, std::string_view close = {});
    // A line at the current level written by the caller into the string returned (the text
    // so far, which it only appends to), ended by EndLine.
    std::string& BeginLine();
    void EndLine() { m_out += m_lineBreak; }
    // Text printed apart at the current level (see the constructor's depth), put in as it is.
    void Printed(std::string_view text);
    // Attributes printed apart by a printer of this form, put into the start tag being printed
    // as they are.
    void PrintedAttributes(std::string_view text) { m_out += text; }
    // A printer of this one's form for a piece printed apart (on another thread, say) whose
    // first element will stand `deeper` levels below the element being printed here.
    XmlTextWriter Apart(int deeper) const;

    // A place in the text to come back to: what is printed after it (an element found to be
    // wanted nowhere once its content is known) is taken back by Rewind. The text must not
    // have been cleared in between, nor an element open at the place ended.
    struct Place {
        size_t text;
        size_t open;
        size_t names;
        bool startTagOpen;
    };
    Place Here() const { return Place{m_out.size(), m_open.size(), m_names.size(), m_startTagOpen}; }
    void Rewind(const Place& place);

    // The text printed so far, and its removal; open elements stay open.
    std::string_view Text() const { return m_out; }
    void Clear() { m_out.clear(); }

    // The text, holding not much more memory than it needs (undo keeps several of
    // them); every element must have been ended. A text that filled most of what was
    // reserved for it is not copied again just to give back the rest.
    std::string Take()
    {
        if (m_out.capacity() - m_out.size() > m_out.size() / 4)
            m_out.shrink_to_fit();
        return std::move(m_out);
    }
    // A text of many megabytes gets huge pages: it is written from start to end once.
    void Reserve(size_t bytes)
    {
        m_out.reserve(bytes);
        AdviseHugePages(m_out);
    }
    // Writes into the memory of `buffer` (emptied first); TakeBuffer hands it back as it
    // is. A caller that writes texts of about the same size again and again allocates
    // (and has the system hand it fresh pages) only once.
    void UseBuffer(std::string&& buffer)
    {
        m_out = std::move(buffer);
        m_out.clear();
    }
    // Writes on after what `buffer` holds, in its memory: several pieces printed one after the
    // other into one buffer (TakeBuffer hands it back).
    void WriteOnAfter(std::string&& buffer) { m_out = std::move(buffer); }
    std::string TakeBuffer() { return std::move(m_out); }

private:
    void CloseStartTag();
    void Indent();
    void Name(std::string_view name);
    // ` name="value"` added in one step, for a name and a value that need no escaping.
    void PlainPair(std::string_view name, std::string_view value);
    void Escape(std::string_view text);

    std::string m_indent;
    std::string m_lineBreak;
    std::string m_emptyEnd;
    const XmlEscapes* m_values;
    bool m_escapeNames;
    bool m_singleQuotes;
    size_t m_depth = 0;               // the level of the first element printed
    bool m_uniformIndent = false;     // the indent is one character repeated (blanks, a tab)
    bool m_plainNumbers = true;       // the form escapes no digit and no minus sign
    bool m_quoteEscaped = false;      // the form escapes '"', so a value it leaves alone holds none
    std::string m_indents;            // else the indent repeated, as deep as printed so far
    std::string m_out;
    std::string m_names;              // the names of the open elements, one after the other
    std::vector<size_t> m_open;       // where each open element's name begins in m_names
    bool m_startTagOpen = false;      // the last element's start tag still takes attributes
};
