#pragma once
// Reads a text file line by line. The encoding comes from the byte-order mark; without one
// a file of well-formed UTF-8 holding multi-byte characters is UTF-8, any other the code
// page. Lines are returned in the code page whatever the file holds. CR, LF and CR LF each
// end a line.
#include "mapdoc/TextFileBase.h"
#include "platform/base/CString.h"

#include <string>

class CTextFileRead : public CTextFileBase {
public:
    explicit CTextFileRead(const CString& fileName);

    // The next line without its end; false at the end of the file.
    bool ReadLine(CString& line);

private:
    void readByteOrderMark();
    // Reads the whole file to tell whether it is UTF-8 without a mark.
    bool IsUtf8File();
    void rewind();
    // The next byte; at the end of the file sets end of file and gives 0.
    unsigned char readByte();
    // The next character of the file's encoding, as one 16-bit unit (a byte in the code page).
    WCHAR readChar();
    void appendPiece(std::string& line, const std::u16string& units);

    WCHAR m_pushedBack = 0;
    bool m_hasPushedBack = false;
    bool m_firstLine = true;
};
