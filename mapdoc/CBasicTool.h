#pragma once
// Small text helpers of the map's record formats, above all the MPX reader: record
// kinds, fields of a separated line, counting and repeating.
//
// Fields follow the usual quoting of separated records: a field that holds the separator,
// a double quote or a line break is written between double quotes with its inner quotes
// doubled, and reading takes such a field as one part and gives it back unquoted. Only
// a field that opens with a double quote is quoted: a quote further into a field (a task
// named `Buy 3.5" disks`) is a character like any other.
#include "platform/base/CString.h"

#include <string_view>

// Follows the quoting of one record as its text arrives, piece by piece, so that a
// record going on over several lines is scanned once in all.
class RecordQuoteState {
public:
    explicit RecordQuoteState(char separator) : m_separator(separator) {}
    void Feed(std::string_view text);
    // True when the text so far ends inside a quoted field.
    bool InsideQuotes() const { return m_quoted && !m_quoteSeen; }

private:
    char m_separator;
    bool m_fieldStart = true;  // the next character opens a field
    bool m_quoted = false;     // inside a field that opened with a quote
    bool m_quoteSeen = false;  // a quote inside that field: its end, or the first of a pair
};

class CBasicTool {
public:
    CBasicTool() = default;
    virtual ~CBasicTool() = default;

    // At least 3 bytes beginning with "MPX".
    bool IsMpxText(const CString& text) const;
    // At least 2 bytes beginning with "70" (a task) or "61" (the task field list).
    bool IsTaskRecord(const CString& line) const;
    bool IsFieldRecord(const CString& line) const;

    // Part n of the line (part 0 before the first separator); an n beyond the last part
    // gives the last part, an empty line the empty text.
    CString GetField(const CString& line, char separator, int n) const;
    // The number in part n; -1 when that part is empty.
    int GetIntField(const CString& line, char separator, int n) const;
    // The first n whose part equals `code`, the last part included; 0 when none does.
    int FindFieldColumn(const CString& line, char separator, const CString& code) const;

    int CountChar(const CString& text, char ch) const;
    CString RepeatText(const CString& text, int count) const;
    // The part of the path behind its last separator (either slash).
    void SplitPath(const CString& path, CString& name) const;

    // The field as it must be written: quoted when it holds the separator, a double
    // quote, a carriage return or a line feed; else unchanged.
    CString QuoteField(const CString& text, char separator) const;
    // True when the line ends inside a quoted field, so the record goes on in the next line.
    bool EndsInsideQuotes(const CString& line, char separator = ',') const;
};
