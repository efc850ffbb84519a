#pragma once
// Image type numbers. There is no type 6.
#include "platform/base/WinTypes.h"

struct CxImageFormat {
    static constexpr DWORD Unknown = 0;  // detect while decoding
    static constexpr DWORD Bmp = 1;
    static constexpr DWORD Gif = 2;
    static constexpr DWORD Jpeg = 3;
    static constexpr DWORD Png = 4;
    static constexpr DWORD Ico = 5;
    static constexpr DWORD Tga = 7;
    static constexpr DWORD Pcx = 8;
    static constexpr DWORD Wbmp = 9;
    static constexpr DWORD Wmf = 10;
};

// Index into the codec option words: 0 for unknown numbers, else 1..9 in type order.
inline DWORD CxImageCodecOptionIndex(DWORD type)
{
    switch (type) {
    case CxImageFormat::Bmp: return 1;
    case CxImageFormat::Gif: return 2;
    case CxImageFormat::Jpeg: return 3;
    case CxImageFormat::Png: return 4;
    case CxImageFormat::Ico: return 5;
    case CxImageFormat::Tga: return 6;
    case CxImageFormat::Pcx: return 7;
    case CxImageFormat::Wbmp: return 8;
    case CxImageFormat::Wmf: return 9;
    default: return 0;
    }
}

constexpr int kCodecOptionCount = 10;
