#pragma once
// The first byte of a stored text that no text of the program holds: a zero byte, another control
// byte (tab and line ends are text), or a byte above 0x7F that is not a character of code page
// 936 as the program's conversion writes it. That conversion gives ASCII, the single byte 0x80
// (the euro sign) and double-byte characters whose lead byte is 0x81..0xFE and whose trail byte
// is 0x40..0x7E or 0x80..0xFE; so 0xFF, a lead byte at the end of the text and a lead byte before
// any other byte are faults. The noise of a damaged store page rarely goes on for long without
// one of these bytes, so the first such byte is where the text stops being what was saved.
//
// Control bytes depend on the kind of text. Today's writers put control characters other than
// tab and line ends as references, and the map writer always did; but earlier versions of the
// program stored the control characters of pasted text as they came in a table's SpreadsheetML
// and in a plain-text document. Those texts are read with `ControlBytes::AreText`: there a
// control byte is a character, and only zero bytes and broken characters are faults.
#include <cstddef>
#include <string_view>

struct TextByteFault {
    enum class Kind { None, ZeroByte, ControlByte, BrokenCharacter };
    enum class ControlBytes { AreFaults, AreText };
    Kind kind = Kind::None;
    size_t at = 0;  // offset of the faulty byte; the text's size when there is none

    bool Found() const { return kind != Kind::None; }

    static TextByteFault FirstIn(std::string_view text, ControlBytes controls = ControlBytes::AreFaults);
};
