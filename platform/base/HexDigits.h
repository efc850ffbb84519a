#pragma once
// Hexadecimal digits as the readers of colours, RTF escapes and hex-coded bytes take them.
#include <array>

namespace hexdigits_detail {

// The value of each byte as a hexadecimal digit (either case), -1 for any other byte.
constexpr std::array<signed char, 256> MakeTable()
{
    std::array<signed char, 256> value{};
    for (auto& v : value)
        v = -1;
    for (int i = 0; i < 10; ++i)
        value[static_cast<size_t>('0' + i)] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        value[static_cast<size_t>('A' + i)] = static_cast<signed char>(10 + i);
        value[static_cast<size_t>('a' + i)] = static_cast<signed char>(10 + i);
    }
    return value;
}

inline constexpr std::array<signed char, 256> kTable = MakeTable();

} // namespace hexdigits_detail

// The value of a hexadecimal digit (either case), or -1.
constexpr int HexDigitValue(char c)
{
    return hexdigits_detail::kTable[static_cast<unsigned char>(c)];
}
