#include "platform/window/SurfaceGlue.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace window::glue {

std::shared_ptr<gdi::Surface> MakeSurface(int width, int height)
{
    return std::make_shared<gdi::Surface>(width, height);
}

void ResizeSurface(gdi::Surface& surface, int width, int height)
{
    surface.Resize(width, height);
}

HDC MakeDC(gdi::Surface& surface, POINT origin, const RECT& clip)
{
    return gdi::CreateSurfaceDC(surface, origin, clip);
}

void FreeDC(HDC dc)
{
    if (dc)
        DeleteDC(dc);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FillBrush(HDC dc, const RECT& rect, HBRUSH brush)
{
    FillRect(dc, &rect, brush);  // takes (HBRUSH)(COLOR_x + 1) as well
}

void InvertRect(gdi::Surface& surface, const RECT& rect)
{
    int left = std::max<int>(rect.left, 0);
    int right = std::min<int>(rect.right, surface.Width());
    int top = std::max<int>(rect.top, 0);
    int bottom = std::min<int>(rect.bottom, surface.Height());
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = surface.Row(y);
        for (int x = left; x < right; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

bool SavePng(const gdi::Surface& surface, const std::string& utf8Path, const RECT* part)
{
    return gdi::SaveSurfacePng(surface, utf8Path, part);
}

} // namespace window::glue
