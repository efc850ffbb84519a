#pragma once
// What the text-file reader and writer share: the file, the encoding, a 1024-byte buffer
// and the handling of characters the code page lacks.
#include "mapdoc/FileHandle.h"
#include "platform/base/WinTypes.h"

#include <memory>

class CTextFileBase {
public:
    enum TEXTENCODING { ASCII = 0, UNI16_BE = 1, UNI16_LE = 2, UTF_8 = 3 };

    CTextFileBase() = default;
    virtual ~CTextFileBase();
    CTextFileBase(const CTextFileBase&) = delete;
    CTextFileBase& operator=(const CTextFileBase&) = delete;

    bool IsOpen() const { return m_file && m_file->IsOpen(); }
    bool Eof() const { return m_endOfFile; }
    virtual void Close();

    TEXTENCODING GetEncoding() const { return m_encoding; }

    // The byte written for a character the code page lacks; 0 keeps the default '?'.
    void SetUnknownChar(char replacement) { m_unknownChar = replacement; }
    // True when a conversion has had to use the replacement.
    bool IsDataLost() const { return m_dataLost; }
    void ResetDataLostFlag() { m_dataLost = false; }

protected:
    static constexpr int kBufferSize = 1024;

    TEXTENCODING m_encoding = ASCII;
    std::unique_ptr<FileHandle> m_file;  // owned: opened and closed by this object
    bool m_endOfFile = false;
    char m_buffer[kBufferSize] = {};
    int m_bufferPos = -1;   // the last byte used, -1 when empty
    int m_bufferSize = 0;   // valid bytes (reader)
    char m_unknownChar = 0;
    bool m_dataLost = false;
    UINT m_codePage = 0;    // CP_ACP
};
