#pragma once
// Image type numbers. There is no type 6.
#include "platform/base/WinTypes.h"

enum CxImageFormat : DWORD {
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
    CXIMAGE_FORMAT_ICO = 5,
    CXIMAGE_FORMAT_TGA = 7,
    CXIMAGE_FORMAT_PCX = 8,
    CXIMAGE_FORMAT_WBMP = 9,
    CXIMAGE_FORMAT_WMF = 10,
};

// Index into the codec option words: 0 for unknown numbers, else 1..9 in type order.
inline DWORD CxImageCodecOptionIndex(DWORD type)
{
    switch (type) {
    case CXIMAGE_FORMAT_BMP: return 1;
    case CXIMAGE_FORMAT_GIF: return 2;
    case CXIMAGE_FORMAT_JPG: return 3;
    case CXIMAGE_FORMAT_PNG: return 4;
    case CXIMAGE_FORMAT_ICO: return 5;
    case CXIMAGE_FORMAT_TGA: return 6;
    case CXIMAGE_FORMAT_PCX: return 7;
    case CXIMAGE_FORMAT_WBMP: return 8;
    case CXIMAGE_FORMAT_WMF: return 9;
    default: return 0;
    }
}

constexpr int CMAX_IMAGE_FORMATS = 10;
