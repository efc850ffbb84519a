#pragma once
// Writes a text file in the code page, UTF-16 (big- or little-endian) or UTF-8, starting
// with the encoding's byte-order mark. Text is given in the code page.
#include "mapdoc/TextFileBase.h"
#include "platform/base/CString.h"

class CTextFileWrite : public CTextFileBase {
public:
    // Creates the file (it replaces an existing one when Close succeeds) and writes the mark.
    CTextFileWrite(const CString& fileName, TEXTENCODING encoding);
    ~CTextFileWrite() override;

    void Write(const char* text);
    CTextFileWrite& operator<<(const char* text)
    {
        Write(text);
        return *this;
    }
    // CR LF in the file's encoding.
    void WriteEndOfLine();
    // Writes out the buffer and closes the file.
    void Close() override;

    // True when creating or writing the file failed; nothing then replaces the target.
    bool Failed() const { return m_failed; }

private:
    void writeByte(char byte);
    void writeUnit(WCHAR unit);
    void flush();

    bool m_failed = false;
};
