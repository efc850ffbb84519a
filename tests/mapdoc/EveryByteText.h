#pragma once
// The text the XML printers' byte checks print (the map writer, the FreeMind export, the
// spreadsheet library's printer, the table's stored form): every byte from 1 to 255, with blanks
// at both ends, a Chinese word in code page 936 and a lone lead byte before a markup character.
#include "platform/base/CodePage.h"

#include <string>

inline std::string EveryByteText()
{
    std::string text = " \t";
    for (int b = 1; b < 256; ++b)
        text += static_cast<char>(b);
    return text + codepage::Utf8ToGbk("中文") + "\x81<" + "\t ";
}
