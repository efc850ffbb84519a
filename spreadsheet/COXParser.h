#pragma once
// The program's own XML reader and printer: parses a zero-terminated multibyte text into
// a tree under a root element and prints a tree back as indented text (through the program's
// one XML printer, in the tables' form). Problems are reported with a code, a message, a line
// and a column; every step is an overridable hook.
// A '<' that opens no tag (no name follows it, or another '<' comes before its '>') is read
// as a character of the text around it, as tables hold such characters unescaped.
#include "mapdoc/XmlEscapes.h"
#include "mapdoc/XmlTextWriter.h"
#include "spreadsheet/CMemory.h"
#include "spreadsheet/COXHashTable.h"
#include "spreadsheet/COXParserElement.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class COXParser {
public:
    // (code, message, line, column, user data); the result is ignored.
    using ErrorCallback = int (*)(int code, const char* message, int line, int column, void* userData);

    // Elements nested deeper than this end the parse with an error instead of
    // exhausting the stack.
    static constexpr int kMaxDepth = 256;

    COXParser();
    virtual ~COXParser();
    COXParser(const COXParser&) = delete;
    COXParser& operator=(const COXParser&) = delete;

    // 1 when the whole text was parsed, 0 on failure (the tree built so far is kept).
    int Parse(const char* text);
    // Prints each child of the root into `out`; 0 when the root has no children.
    int Write(CMemory& out);
    // The same into an open file; 0 also when a write fails.
    int Write(FILE* file);

    COXParserElement* GetRoot() { return &m_root; }
    void SetErrorCallback(ErrorCallback callback, void* userData)
    {
        m_errorCallback = callback;
        m_errorUserData = userData;
    }
    void SetStrictEndTags(bool strict) { m_strictEndTags = strict; }
    // Kept for callers; text is never wrapped, since a line break put into it would
    // become part of it when it is read again.
    void SetWrapWidth(int width) { m_wrapWidth = width; }
    void AddEntity(const char* name, const std::string& value)
    {
        m_entities.Add(name, value);
        m_escapesKnown = false;
    }
    // Off: text keeps its trailing blanks and those written as references (the blanks right
    // after a tag are never part of the text). Readers of values whose blanks matter use it.
    void SetTrimText(bool trim) { m_trimText = trim; }

    virtual void Reset();
    virtual const char* ErrorText(int code) const;

protected:
    enum Token {
        kNoToken = -1,
        kStartTag = 0,
        kEndTag = 1,
        kProcessingInstruction = 2,
        kTagEnd = 4,
        kEmptyElementEnd = 5,
        kComment = 6,
        kMarkup = 7,
        kCommentEnd = 8,
        kEquals = 9,
        kDoubleQuote = 10,
        kSingleQuote = 11,
        kText = 12,
    };

    virtual void BeginParse();
    virtual int EndParse() { return 1; }
    virtual std::unique_ptr<COXParserObject> ParseProcessingInstruction(COXParserElement* parent);
    virtual std::unique_ptr<COXParserObject> ParseMarkup(COXParserElement* parent);
    virtual std::unique_ptr<COXParserObject> ParseComment(COXParserElement* parent);
    virtual std::unique_ptr<COXParserObject> ParseText(COXParserElement* parent);
    virtual std::unique_ptr<COXParserElement> ParseStartTag(COXParserElement* parent, bool& emptyElement);
    virtual int ClosesParent(const char* parentName, const char* name, int isEndTag) { return 0; }
    virtual int RejectElement(COXParserElement* element, bool emptyElement) { return 0; }
    virtual int IgnoreObject(COXParserObject* object) { return 0; }
    virtual void AddChild(COXParserElement* parent, std::unique_ptr<COXParserObject> object);
    virtual int ParseAttributes(COXParserElement* element);
    virtual int ParseContent(COXParserElement* element, int depth);
    virtual int ParseEndTag(std::string& name);
    virtual std::optional<std::string> ResolveEntity(const char* name);
    virtual const char* EntityForChar(char ch);
    virtual std::string EscapeText(const char* text);
    // An attribute value as read, with its entity and character references resolved.
    std::string DecodeEntities(const std::string& value);
    // The printing hooks print each object's lines at the printer's current level.
    virtual int WriteAttributes(XmlTextWriter& out, COXParserElement* element);
    virtual int WriteCData(XmlTextWriter& out, COXParserObject* object);
    virtual int WriteComment(XmlTextWriter& out, COXParserObject* object);
    virtual int WriteElement(XmlTextWriter& out, COXParserElement* element);
    virtual int WriteMarkup(XmlTextWriter& out, COXParserObject* object);
    virtual int WriteProcessingInstruction(XmlTextWriter& out, COXParserObject* object);
    virtual int WriteText(XmlTextWriter& out, COXParserObject* object);
    virtual int WriteObject(XmlTextWriter& out, COXParserObject* object);
    virtual int OnError(int code, const char* message, int line, int column, void* userData) { return 0; }

    // Reports a problem at the current line and column.
    void Error(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    struct State {
        const char* pos = nullptr;
        int line = 1;
        int column = 1;
    };

    bool AtEnd() const { return m_state.pos == nullptr || m_state.pos >= m_end; }
    char PeekChar(size_t ahead = 0) const;
    bool LookingAt(const char* text) const;
    char GetChar();
    void SkipWhitespace();
    int ReadToken();
    // Reads a name at the current position; false after reporting 102 or 105. The name is
    // a view of the text, or of m_collected, valid until the next name or value is read.
    bool ReadName(std::string_view& name);
    // Reads an attribute value up to its closing quote (consumed, not kept); false at the
    // end. The value is a view as ReadName's.
    bool ReadQuoted(char quote, std::string_view& value);
    // Collects characters up to `terminator` (consumed, not kept); false at the end.
    bool ReadUntil(const char* terminator, std::string& text);
    std::unique_ptr<COXParserObject> MakeObject(int type, std::string_view text);
    void ParseDoctypeSubset(std::string& text);
    void RegisterEntityDeclaration(const std::string& declaration);
    // The entity of each byte that text escapes, from the entity table.
    void LearnEscapes();
    int WriteEnclosed(XmlTextWriter& out, COXParserObject* object, const char* open, const char* close);
    int WriteAll();
    // Hands what the printer holds to the target of the write (m_out or m_file).
    void Flush(XmlTextWriter& printer);

    CMemory* m_out = nullptr;
    FILE* m_file = nullptr;
    bool m_writeFailed = false;
    XmlEscapes m_escapes;  // what text escapes, from the entity table
    bool m_escapesKnown = false;
    int m_wrapWidth = 80;
    COXHashTable m_entities;
    bool m_strictEndTags = true;
    bool m_trimText = true;
    COXParserElement m_root;
    int m_token = kNoToken;
    State m_tokenStart;  // where the current token's characters began
    const char* m_text = nullptr;
    const char* m_end = nullptr;
    State m_state;
    std::string m_collected;  // a name or value that is not one run of the text
    ErrorCallback m_errorCallback = nullptr;
    void* m_errorUserData = nullptr;
};
