/*
 * Reads a text file line by line into the code page. The constructor opens the file and settles
 * the encoding, from a byte-order mark or by scanning for UTF-8. readByte serves bytes from the
 * buffer, and readChar makes one UTF-16 unit per character. ReadLine collects units up to a line
 * end and converts them. A failed open marks the end, so ReadLine returns false at once.
 */
#include "mapdoc/TextFileRead.h"

#include "platform/base/CodePage.h"
#include "platform/base/Utf8Scan.h"

#include <string_view>

namespace {

// A longer line is converted in pieces of this many units, so no buffer grows with the line.
constexpr size_t kPieceUnits = 1023;

} // namespace

CTextFileRead::CTextFileRead(const CString& fileName)
{
    m_file = std::make_unique<FileHandle>();
    if (!m_file->OpenForReading(fileName.str())) {
        m_file.reset();
        m_endOfFile = true;
        return;
    }
    readByteOrderMark();
}

void CTextFileRead::readByteOrderMark()
{
    const unsigned char first = readByte();
    const unsigned char second = readByte();
    if (first == 0xFF && second == 0xFE) {
        m_encoding = UNI16_LE;
        return;
    }
    if (first == 0xFE && second == 0xFF) {
        m_encoding = UNI16_BE;
        return;
    }
    if (first == 0xEF && second == 0xBB && readByte() == 0xBF) {
        m_encoding = UTF_8;
        return;
    }
    // Without a mark, text that is UTF-8 as this desktop writes it is read as UTF-8.
    rewind();
    m_encoding = IsUtf8File() ? UTF_8 : ASCII;
    rewind();
}

bool CTextFileRead::IsUtf8File()
{
    Utf8Scan scan;
    for (std::ptrdiff_t n = 0; m_file && (n = m_file->Read(m_buffer, kBufferSize)) > 0;)
        scan.Feed(std::string_view(m_buffer, static_cast<size_t>(n)));
    return scan.IsUtf8();
}

void CTextFileRead::rewind()
{
    if (m_file)
        m_file->SeekTo(0);
    m_bufferPos = -1;
    m_bufferSize = 0;
    m_endOfFile = false;
    m_hasPushedBack = false;
    m_firstLine = true;
}

unsigned char CTextFileRead::readByte()
{
    // A refill happens when no valid byte is left. End of file and a read error both set
    // m_endOfFile and give 0.
    if (m_bufferPos + 1 >= m_bufferSize) {
        const std::ptrdiff_t n = m_file ? m_file->Read(m_buffer, kBufferSize) : -1;
        m_bufferPos = -1;
        m_bufferSize = n > 0 ? static_cast<int>(n) : 0;
        if (m_bufferSize == 0) {
            m_endOfFile = true;
            return 0;
        }
    }
    return static_cast<unsigned char>(m_buffer[++m_bufferPos]);
}

WCHAR CTextFileRead::readChar()
{
    if (m_hasPushedBack) {
        m_hasPushedBack = false;
        return m_pushedBack;
    }
    switch (m_encoding) {
    case UNI16_BE: {
        const unsigned high = readByte();
        return static_cast<WCHAR>((high << 8) | readByte());
    }
    case UNI16_LE: {
        const unsigned low = readByte();
        return static_cast<WCHAR>(low | (readByte() << 8));
    }
    case UTF_8: {
        const unsigned lead = readByte();
        if (lead < 0x80)
            return static_cast<WCHAR>(lead);
        int ones = 0;
        // This counts the lead's high one bits: 0xC3 gives 2 and 0xE4 gives 3.
        while (ones < 8 && (lead & (0x80u >> ones)))
            ++ones;
        if (ones == 2) {
            const unsigned next = readByte();
            // Example: C3 A9 gives (0x03<<6)|0x29 = 0xE9.
            return static_cast<WCHAR>(((lead & 0x1F) << 6) | (next & 0x3F));
        }
        if (ones == 3) {
            const unsigned second = readByte();
            const unsigned third = readByte();
            // The lead's upper bits fall outside the 16-bit result: E4 B8 AD gives 0x4E2D.
            return static_cast<WCHAR>((lead << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
        }
        return 0xFFFD;
    }
    default:
        return readByte();
    }
}

bool CTextFileRead::ReadLine(CString& line)
{
    line.Empty();
    if (m_endOfFile)
        return false;

    WCHAR ch = readChar();
    // Each call leaves the character that ended its line pushed back, and the next call skips it.
    // "\r\n" counts as one end, as do a lone "\r" or "\n". The first call has nothing to skip.
    if (m_firstLine) {
        m_firstLine = false;
    } else if (ch == u'\r') {
        // The end of the previous line, pushed back by the last call.
        ch = readChar();
        if (ch == u'\n' && !m_endOfFile)
            ch = readChar();
    } else if (ch == u'\n') {
        ch = readChar();
    }

    std::string text;
    std::u16string piece;
    while (!m_endOfFile && ch != u'\r' && ch != u'\n') {
        if (m_encoding == ASCII) {
            text.push_back(static_cast<char>(ch));
        } else {
            piece.push_back(ch);
            if (piece.size() == kPieceUnits) {
                appendPiece(text, piece);
                piece.clear();
            }
        }
        ch = readChar();
    }
    if (!piece.empty())
        appendPiece(text, piece);
    // At end of file nothing is pushed back, so the next call returns false.
    if (!m_endOfFile) {
        m_pushedBack = ch;
        m_hasPushedBack = true;
    }
    line = CString(std::move(text));
    return true;
}

void CTextFileRead::appendPiece(std::string& line, const std::u16string& units)
{
    const char defaultChar[2] = {m_unknownChar, '\0'};
    BOOL usedDefault = FALSE;
    const int length = static_cast<int>(units.size());
    // The first call measures the output and the second converts into it. When m_unknownChar is 0,
    // null is passed and the code page's default replacement applies.
    const int size = WideCharToMultiByte(m_codePage, 0, units.data(), length, nullptr, 0,
                                         m_unknownChar ? defaultChar : nullptr, &usedDefault);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(m_codePage, 0, units.data(), length, bytes.data(), size,
                        m_unknownChar ? defaultChar : nullptr, &usedDefault);
    if (usedDefault)
        m_dataLost = true;
    line += bytes;
}
