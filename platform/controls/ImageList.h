#pragma once
// The image list behind HIMAGELIST: equal-sized images kept as 32-bit pixels with alpha
// (0 = transparent), whatever colour depth was asked for. An image that holds no pixels yet
// (ImageList_SetImageCount makes them) is wholly transparent; it takes memory only once
// something is put in its place, so a list can be sized for hundreds of pictures at once.
#include "platform/controls/CommCtrl.h"

#include <cstdint>
#include <vector>

struct HIMAGELIST__ {
    int cx = 16;
    int cy = 16;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<std::vector<uint32_t>> images;  // cx * cy pixels each (or none: blank), rows top-down
};

namespace controls {

// The pixels of a bitmap, top-down 0xFFRRGGBB; false for a bad handle.
bool BitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& pixels);
// The cx * cy pixels of image `index` (which must exist), a blank image's as transparent ones.
const std::vector<uint32_t>& ImagePixels(const HIMAGELIST__& list, std::size_t index);
// Draws 0xAARRGGBB pixels (straight alpha) at (x, y) of the DC.
void DrawPixels(HDC dc, int x, int y, int cx, int cy, const std::vector<uint32_t>& pixels);

} // namespace controls
