#pragma once
// The first byte of a stored text that no text of the program holds: a zero byte, another control
// byte (tab and line ends are text), or a byte above 0x7F that is not part of a whole double-byte
// character of code page 936. The program writes none of them, and the noise of a damaged store
// page rarely goes on for long without one, so the first such byte is where the text stops being
// what was saved.
#include <cstddef>
#include <string_view>

struct TextByteFault {
    enum class Kind { None, ZeroByte, ControlByte, BrokenCharacter };
    Kind kind = Kind::None;
    size_t at = 0;  // offset of the faulty byte; the text's size when there is none

    bool Found() const { return kind != Kind::None; }

    static TextByteFault FirstIn(std::string_view text);
};
