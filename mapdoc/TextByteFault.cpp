#include "mapdoc/TextByteFault.h"

TextByteFault TextByteFault::FirstIn(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            return {Kind::ZeroByte, i};
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return {Kind::ControlByte, i};
        if (c < 0x80)
            continue;
        if (c == 0x80 || c == 0xFF || i + 1 >= text.size())
            return {Kind::BrokenCharacter, i};
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
            return {Kind::BrokenCharacter, i};
        ++i;
    }
    return {Kind::None, text.size()};
}
