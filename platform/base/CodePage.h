#pragma once
// Code-page conversion between code page 936 (GBK), UTF-8 and UTF-16, over iconv.
// Bytes that do not form a character of the source code page become U+FFFD;
// characters that the target code page lacks become '?'.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;  // the ANSI code page, which is 936 here
constexpr UINT CP_GBK = 936;
constexpr UINT CP_UTF16LE = 1200;
constexpr UINT CP_UTF16BE = 1201;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

// Length -1 means "up to and including the terminating zero". A zero output size asks
// for the size needed. Returns the number of units written (or needed), 0 on failure.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstSize,
                        LPCSTR defaultChar, BOOL* usedDefault);

namespace codepage {

std::u16string ToUtf16(std::string_view bytes, UINT codePage = CP_ACP);
std::string FromUtf16(std::u16string_view text, UINT codePage = CP_ACP);
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
std::u32string Utf8ToUtf32(std::string_view utf8);
std::u32string GbkToUtf32(std::string_view gbk);

} // namespace codepage

// A Chinese literal written in UTF-8 in the source, as the program's own code-page text.
CString Gbk(std::string_view utf8);
