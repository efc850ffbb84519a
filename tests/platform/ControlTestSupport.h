#pragma once
// Helpers for the common-control tests: bitmaps from pixel patterns, notifications caught at
// the parent, and screenshots.
#include "WindowTestSupport.h"

#include "platform/backend/HeadlessBackend.h"
#include "platform/controls/CommCtrl.h"
#include "platform/gdi/Gdi.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace controltest {

// A 32-bit top-down bitmap; `color(x, y)` gives each pixel as a COLORREF.
template <typename ColorAt>
HBITMAP MakeBitmap(int width, int height, ColorAt color)
{
    BITMAPINFO info = TopDownInfo32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = color(x, y);
            pixels[y * width + x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    return bitmap;
}

struct Notification {
    UINT code;
    std::vector<unsigned char> record;  // a copy of the record as it was sent
    template <typename T>
    const T& As() const
    {
        return *reinterpret_cast<const T*>(record.data());
    }
};

inline std::string OutPath(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    return std::string(out ? out : "/tmp") + "/" + name;
}

inline COLORREF PixelOf(HWND hwnd, int x, int y)
{
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

} // namespace controltest
