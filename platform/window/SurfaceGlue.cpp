#include "platform/window/SurfaceGlue.h"

#include "platform/base/LargeArrayAllocator.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <new>

namespace window::glue {

namespace {

// The bytes of a window's pixels; never none, so the surface is always a view over a block.
size_t BlockBytes(int width, int height)
{
    return std::max<size_t>(static_cast<size_t>(width) * static_cast<size_t>(height), 1) * sizeof(uint32_t);
}

// A window's pixels: a zeroed (black) block under a surface that views it. A large one comes on
// huge pages, claimed as the window is first drawn: a window is drawn whole, and taking its
// pixels a small page at a time costs a fault for every 4 KB (some 15 ms for a 1280 x 800 window
// on a virtual machine).
uint32_t* NewBlock(int width, int height)
{
    return static_cast<uint32_t*>(AllocateLargeArray(BlockBytes(width, height), true));
}

uint32_t* BlockOf(gdi::Surface& surface)
{
    return surface.Row(0);
}

void FreeBlock(gdi::Surface& surface)
{
    FreeLargeArray(BlockOf(surface), BlockBytes(surface.Width(), surface.Height()));
}

// Puts `surface` over another block, in place (device contexts keep pointing at it), and frees
// the block it viewed.
void Rebase(gdi::Surface& surface, uint32_t* block, int width, int height)
{
    FreeBlock(surface);
    surface.~Surface();
    new (&surface) gdi::Surface(block, width, height, static_cast<std::ptrdiff_t>(width) * 4);
}

} // namespace

std::shared_ptr<gdi::Surface> MakeSurface(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    return std::shared_ptr<gdi::Surface>(
        new gdi::Surface(NewBlock(width, height), width, height, static_cast<std::ptrdiff_t>(width) * 4),
        [](gdi::Surface* surface) {
            FreeBlock(*surface);
            delete surface;
        });
}

void ResizeSurface(gdi::Surface& surface, int width, int height, bool keepPixels)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == surface.Width() && height == surface.Height())
        return;
    uint32_t* block = NewBlock(width, height);
    if (keepPixels) {
        // The part both sizes share is copied; the rest stays as the system zeroed it.
        const int keepW = std::min(width, surface.Width());
        const int keepH = std::min(height, surface.Height());
        for (int y = 0; y < keepH; ++y)
            std::copy_n(surface.Row(y), keepW, block + static_cast<size_t>(y) * static_cast<size_t>(width));
    }
    Rebase(surface, block, width, height);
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
