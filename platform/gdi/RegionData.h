#pragma once
// A region's rectangles as one block, the way GetRegionData hands them out.
#include "platform/gdi/Gdi.h"

constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};

struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};

// The region's rectangles, top to bottom and left to right in each band: with `data` null (or
// `size` too small for them) only the bytes needed come back, otherwise the bytes written.
DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data);
