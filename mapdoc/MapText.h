#pragma once
// The small text forms a map uses everywhere: colour texts, the per-line colour runs
// kept beside every text ("line-style string"), and the numbers packed in ";" lists.
#include "platform/base/CString.h"
#include "platform/base/HexDigits.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

// "#RRGGBB" in upper-case hex.
CString ColorToHex(COLORREF color);
// "#RRGGBB" (the first character is not checked) back to a colour; 0xC0C0C0 when shorter than 7.
COLORREF HexToColor(std::string_view text);
// The same up to the text's NUL; 0xC0C0C0 for no text.
inline COLORREF HexToColor(const char* text) { return text ? HexToColor(std::string_view(text)) : 0xC0C0C0; }
CString FormatThreeDigits(int value);

// Line `n` (from 0) of a text split at "\n"; empty when there are fewer lines.
CString GetTextLine(const CString& text, int n);
// One 13-character run per line: start column "000", end column (inclusive) in three
// digits, then the colour; lines joined by "\n". An empty line has end column -01.
CString BuildLineStyleCodes(const CString& text, COLORREF color);

// A title as a map keeps it: without NUL characters, which no XML text can carry (they
// would cut the title short on the next reading).
CString TitleText(const CString& text);

int ParseFirstNumber(const CString& text);
int ParseSecondNumber(const CString& text);

// Bytes as upper-case hex pairs, and back. Reading gives nothing (and false) for a
// text with any character that is no hex digit; an odd length ends with a half byte.
std::string BytesToHexText(std::string_view bytes);
bool HexTextToBytes(std::string_view hex, std::string& bytes);
