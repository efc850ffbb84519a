#pragma once
// Reads a text file line by line. The encoding comes from the byte-order mark (none: the
// code page); lines are returned in the code page whatever the file holds. CR, LF and
// CR LF each end a line.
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
