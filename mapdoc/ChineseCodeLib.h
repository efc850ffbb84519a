#pragma once
// Conversions between the program's code page (936, GBK), UTF-16, UTF-8, XML character
// references, hexadecimal text and Base64, for the file formats that leave the code page.
// The class has no state: build one on the stack, call one operation, let it go.
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <string>

class CChineseCodeLib {
public:
    virtual ~CChineseCodeLib() = default;

    // Code-page text of `count` bytes to UTF-8. Bytes that form no character become '?'.
    void GB2312ToUtf8(std::string& out, const char* text, int count);
    // UTF-8 of `count` bytes to code-page text. Malformed sequences, characters outside
    // the Basic Multilingual Plane and characters the code page lacks become one '?' each.
    void Utf8ToGB2312(std::string& out, const char* text, int count);
    // Code-page text to ASCII: ASCII bytes are copied, every other character is written
    // as "&#xHHHH;" with four upper-case hexadecimal digits.
    void GB2312ToXmlCharRefs(std::string& out, const char* text, int count);

    // Writes 2 x count upper-case hexadecimal characters, no terminating zero.
    void BytesToHex(const BYTE* bytes, char* out, int count);
    // Reads hexadecimal text up to its terminating zero into `out`, at most `capacity`
    // bytes. Returns the number of bytes written; 0 for an empty text, a character that is
    // not a hexadecimal digit, or a text whose bytes do not fit. A text of odd length ends
    // with a byte whose low nibble is 0.
    int HexToBytes(const char* hex, BYTE* out, std::size_t capacity);

    // One character at a time. A code-page character is one byte below 0x80 (or the euro
    // sign 0x80) or a lead byte 0x81..0xFE with its trail byte.
    // Returns the UTF-16 unit of the character at `gbk` (`available` bytes readable there),
    // U+FFFD when it forms no character; `length` receives the bytes it takes (1 or 2).
    WCHAR GB2312ToUnicode(const char* gbk, int available, int& length);
    // Writes the code-page bytes of one unit (1 or 2, '?' when the code page lacks it)
    // and returns their number.
    int UnicodeToGB2312(WCHAR unit, char out[2]);
    // Writes the shortest UTF-8 form of one unit (1 to 3 bytes) and returns its length.
    int UnicodeToUtf8(WCHAR unit, char out[3]);
    // Decodes one UTF-8 sequence of at most `available` bytes into a unit; `length`
    // receives the bytes consumed. Returns false for a malformed sequence or a character
    // outside the Basic Multilingual Plane (its bytes are consumed all the same).
    bool Utf8ToUnicode(const char* utf8, int available, WCHAR& unit, int& length);
};

// Base64 of `count` bytes (alphabet and padding of RFC 4648, no line breaks).
void Base64Encode(std::string& out, const BYTE* bytes, std::size_t count);
