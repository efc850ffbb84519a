#pragma once
// Comma-separated text, one record per line, each record an array of fields. Fields
// that hold the separator, the quote character or a line break are written between
// quotes (inner quotes doubled), and a quoted field may run over several lines when read:
// a line break in a field is written as CR LF and a CR LF reads back as LF, so a field reads
// back as it was written (a lone CR or LF in a field stays as it is). A separator at the end
// of a line opens no empty last field: "a,b," reads as two fields, so a record whose last
// field is empty reads back one field shorter (a quoted empty field, "a,\"\"", is a field).
// A quote that does not close its field before a separator or a line end is an ordinary
// character; spaces before an opening quote are dropped. Lines end with CR LF on disk; a
// lone LF or a lone CR is accepted when reading. A file in UTF-8 (after a byte-order mark,
// which is skipped, or without one when it is well-formed UTF-8 with multi-byte characters)
// is read into code-page fields; any other file is code-page text already. Records are
// written in UTF-8 after a byte-order mark.
#include "platform/base/CString.h"
#include "platform/base/Collections.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when the file cannot be opened.
class CCSVFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CCSVFile {
public:
    // Opens `path` (code page 936) for writing (created, an existing file emptied, the
    // byte-order mark written) when write is non-zero, for reading otherwise.
    CCSVFile(const char* path, int write);
    ~CCSVFile();
    CCSVFile(const CCSVFile&) = delete;
    CCSVFile& operator=(const CCSVFile&) = delete;

    // Reads the next record; false at the end of the file (fields untouched).
    bool ReadData(CStringArray& fields);
    // Writes one record; false when the file refused the bytes.
    bool WriteData(const CStringArray& fields);
    void Close();

private:
    // One line without its line end, which goes to `ending` ("\r\n", "\n", "\r", or empty at
    // the end of the file); false at the end of the file.
    bool ReadLine(std::string& line, std::string& ending);
    void ChooseEncoding();
    std::optional<std::string> ReadQuotedField(std::string& line, std::string& ending, size_t& at);

    FILE* m_file = nullptr;
    bool m_utf8 = false;  // lines are converted from UTF-8 as they are read
};
