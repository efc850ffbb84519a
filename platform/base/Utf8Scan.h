#pragma once
// Tells whether text of a file that names no encoding is UTF-8. Files written on this
// desktop (text editors, spreadsheet exports) are UTF-8 without a byte-order mark, while
// the program's own files and older ones are in code page 936. Text counts as UTF-8 when
// all of it is well-formed UTF-8 and it holds at least one multi-byte character: plain
// ASCII reads the same either way, and GBK text of any length is almost never well-formed
// UTF-8. The bytes may come in pieces; a character split between pieces is joined.
#include <cstdint>
#include <string>
#include <string_view>

class Utf8Scan {
public:
    // Scans the next piece of the text.
    void Feed(std::string_view bytes);
    // True when everything fed so far, ended there, is well-formed UTF-8 with a multi-byte
    // character in it.
    bool IsUtf8() const { return m_valid && m_pending == 0 && m_multiByte; }

    // The text of a whole file in code page 936: a UTF-8 byte-order mark is dropped and
    // UTF-8 text (as above, or after such a mark) is converted; other text is kept as it is.
    static std::string FileTextToGbk(std::string_view bytes);
    // True when the bytes open with the UTF-8 byte-order mark.
    static bool HasByteOrderMark(std::string_view bytes);

private:
    bool m_valid = true;
    bool m_multiByte = false;
    int m_pending = 0;            // continuation bytes still due for the current character
    std::uint32_t m_lowest = 0;   // lowest value the current character may have (no overlong forms)
    std::uint32_t m_value = 0;    // the current character so far
};
