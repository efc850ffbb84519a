#pragma once
// The image list behind HIMAGELIST: equal-sized images kept as 32-bit pixels with alpha
// (0 = transparent), whatever colour depth was asked for.
#include "platform/controls/CommCtrl.h"

#include <cstdint>
#include <vector>

struct HIMAGELIST__ {
    int cx = 16;
    int cy = 16;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<std::vector<uint32_t>> images;  // cx * cy pixels each, rows top-down
};

namespace controls {

// The pixels of a bitmap, top-down 0xFFRRGGBB; false for a bad handle.
bool BitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& pixels);
// Draws 0xAARRGGBB pixels (straight alpha) at (x, y) of the DC.
void DrawPixels(HDC dc, int x, int y, int cx, int cy, const std::vector<uint32_t>& pixels);

} // namespace controls
