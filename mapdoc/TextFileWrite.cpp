/*
 * Encodes code-page text into the chosen encoding and collects the bytes in a fixed buffer that
 * goes to the file when it is full or on Close. Write turns the text into UTF-16 units, and
 * writeUnit makes each unit big- or little-endian bytes or UTF-8; the code page encoding copies
 * bytes as given. After a failed create the handle is empty, and the writing methods then do
 * nothing.
 */
#include "mapdoc/TextFileWrite.h"

#include "mapdoc/ChineseCodeLib.h"
#include "platform/base/CodePage.h"

#include <cstring>
#include <string>

CTextFileWrite::CTextFileWrite(const CString& fileName, TEXTENCODING encoding)
{
    m_encoding = encoding;
    m_file = std::make_unique<FileHandle>();
    if (!m_file->CreateReplacing(fileName.str())) {
        m_failed = true;
        m_file.reset();
        return;
    }
    // The mark goes through the same buffer as the text; the code page encoding gets no mark.
    if (m_encoding == UTF_8) {
        writeByte(static_cast<char>(0xEF));
        writeByte(static_cast<char>(0xBB));
        writeByte(static_cast<char>(0xBF));
    } else if (m_encoding == UNI16_BE || m_encoding == UNI16_LE) {
        writeUnit(0xFEFF);
    }
}

CTextFileWrite::~CTextFileWrite()
{
    CTextFileWrite::Close();
}

void CTextFileWrite::Write(const char* text)
{
    if (!m_file || !text)
        return;
    if (m_encoding == ASCII) {
        for (const char* p = text; *p; ++p)
            writeByte(*p);
        return;
    }
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return;
    // The first call only measures: it gives the number of UTF-16 units the text needs.
    std::u16string units(static_cast<size_t>(MultiByteToWideChar(m_codePage, 0, text, length, nullptr, 0)), u'\0');
    MultiByteToWideChar(m_codePage, 0, text, length, units.data(), static_cast<int>(units.size()));
    for (WCHAR unit : units)
        writeUnit(unit);
}

void CTextFileWrite::WriteEndOfLine()
{
    if (m_encoding == ASCII) {
        writeByte('\r');
        writeByte('\n');
        return;
    }
    writeUnit(u'\r');
    writeUnit(u'\n');
}

void CTextFileWrite::Close()
{
    if (!m_file)
        return;
    flush();
    if (!m_failed && !m_file->Commit())
        m_failed = true;
    CTextFileBase::Close();
}

void CTextFileWrite::writeByte(char byte)
{
    if (!m_file)
        return;
    // m_bufferPos is the index of the last byte stored, -1 when empty, so the buffer is flushed
    // only once its last slot is used.
    if (m_bufferPos + 1 >= kBufferSize)
        flush();
    m_buffer[++m_bufferPos] = byte;
}

void CTextFileWrite::writeUnit(WCHAR unit)
{
    switch (m_encoding) {
    case UNI16_BE:
        writeByte(static_cast<char>(unit >> 8));
        writeByte(static_cast<char>(unit & 0xFF));
        break;
    case UNI16_LE:
        writeByte(static_cast<char>(unit & 0xFF));
        writeByte(static_cast<char>(unit >> 8));
        break;
    default: {
        char bytes[3];
        const int length = CChineseCodeLib().UnicodeToUtf8(unit, bytes);
        for (int i = 0; i < length; ++i)
            writeByte(bytes[i]);
        break;
    }
    }
}

void CTextFileWrite::flush()
{
    // The position is reset even when the write fails, so the buffer is reused and m_failed alone
    // carries the error.
    if (m_file && m_bufferPos >= 0 && !m_file->Write(m_buffer, static_cast<size_t>(m_bufferPos + 1)))
        m_failed = true;
    m_bufferPos = -1;
}
