// The stored-text check against what the program's own conversion writes: every character a
// user can type or paste, as code page 936 bytes, reads as text; bytes no conversion gives are
// found where they stand.
#include "mapdoc/TextByteFault.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every character of the Basic Multilingual Plane (the ones code page 936 has: the others come
// out as '?'), converted one by one as typed text is, then put one after another.
std::string EveryConvertedCharacter()
{
    std::string all;
    for (char32_t cp = 1; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        all += codepage::FromUtf16(std::u16string(1, static_cast<char16_t>(cp)));
    }
    return all;
}

std::string WithoutControls(const std::string& text)
{
    std::string kept;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            kept.push_back(c);
    }
    return kept;
}

} // namespace

TEST(TextByteFault, EveryCharacterTheConversionWritesReadsAsText)
{
    const std::string all = WithoutControls(EveryConvertedCharacter());
    ASSERT_GT(all.size(), 40000u);
    ASSERT_NE(all.find('\x80'), std::string::npos) << "the euro sign is the code page's byte 0x80";
    const TextByteFault fault = TextByteFault::FirstIn(all);
    EXPECT_FALSE(fault.Found()) << "at " << fault.at << ": " << std::hex
                                << static_cast<int>(static_cast<unsigned char>(all[fault.at]));
    // Pasted or imported text from outside comes through the same conversion.
    for (const char* utf8 : {"€", "€100", "价格 €5\t合计\r\n€", "丂", "齄", "﹫", "〇", "ˊ", "\xF0\x9F\x98\x80"}) {
        const std::string bytes = codepage::Utf8ToGbk(utf8);
        EXPECT_FALSE(TextByteFault::FirstIn(bytes).Found()) << utf8;
    }
}

TEST(TextByteFault, BytesNoConversionWritesAreFoundWhereTheyStand)
{
    const struct {
        std::string text;
        TextByteFault::Kind kind;
        size_t at;
    } cases[] = {
        {"\x80", TextByteFault::Kind::None, 1},
        {"\x80\x80\xD6\xD0\x80", TextByteFault::Kind::None, 5},
        {"ab\xD6\xD0\x81\x40\xFE\x4F\x81\xFE", TextByteFault::Kind::None, 10},
        {std::string("a\0b", 3), TextByteFault::Kind::ZeroByte, 1},
        {"a\x01", TextByteFault::Kind::ControlByte, 1},
        {"\x80\x1F", TextByteFault::Kind::ControlByte, 1},
        {"ab\xD6", TextByteFault::Kind::BrokenCharacter, 2},          // a lead byte at the end
        {"\xD6\xD0\xD6\x20x", TextByteFault::Kind::BrokenCharacter, 2},  // a trail byte below 0x40
        {"\xD6\x3F", TextByteFault::Kind::BrokenCharacter, 0},
        {"\xD6\x7F", TextByteFault::Kind::BrokenCharacter, 0},
        {"\xD6\xFF", TextByteFault::Kind::BrokenCharacter, 0},
        {"\x80\xFF", TextByteFault::Kind::BrokenCharacter, 1},
        {"\xFF\x40", TextByteFault::Kind::BrokenCharacter, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TextByteFault fault = TextByteFault::FirstIn(c.text);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.at, c.at);
    }
}

// Texts that earlier versions stored with pasted control characters as they came (a table's
// SpreadsheetML, a plain-text document): a control byte is a character there, while zero bytes
// and broken characters stay faults; a control byte never completes a double-byte character.
TEST(TextByteFault, ControlBytesAreCharactersWhereTheyAreText)
{
    const struct {
        std::string text;
        TextByteFault::Kind kind;
        size_t at;
    } cases[] = {
        {"A\x01" "B", TextByteFault::Kind::None, 3},
        {"\x01\x02\x08\x0B\x0C\x0E\x1B\x1F", TextByteFault::Kind::None, 8},
        {"\xD6\xD0\x1F\x80", TextByteFault::Kind::None, 4},
        {std::string("\x01\0b", 3), TextByteFault::Kind::ZeroByte, 1},
        {"\x01\xD6\x01", TextByteFault::Kind::BrokenCharacter, 1},
        {"\x1F\xFF", TextByteFault::Kind::BrokenCharacter, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TextByteFault fault = TextByteFault::FirstIn(c.text, TextByteFault::ControlBytes::AreText);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.at, c.at);
    }
}
