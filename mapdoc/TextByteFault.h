#pragma once
// The first byte of a stored text that no text of the program holds: a zero byte, another control
// byte (tab and line ends are text), or a byte above 0x7F that is not a character of code page
// 936 as the program's conversion writes it. That conversion gives ASCII, the single byte 0x80
// (the euro sign) and double-byte characters whose lead byte is 0x81..0xFE and whose trail byte
// is 0x40..0x7E or 0x80..0xFE; so 0xFF, a lead byte at the end of the text and a lead byte before
// any other byte are faults. The writers of stored texts put control characters other than tab
// and line ends as references, and the noise of a damaged store page rarely goes on for long
// without one of these bytes, so the first such byte is where the text stops being what was saved.
#include <cstddef>
#include <string_view>

struct TextByteFault {
    enum class Kind { None, ZeroByte, ControlByte, BrokenCharacter };
    Kind kind = Kind::None;
    size_t at = 0;  // offset of the faulty byte; the text's size when there is none

    bool Found() const { return kind != Kind::None; }

    static TextByteFault FirstIn(std::string_view text);
};
