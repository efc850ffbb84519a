#pragma once
// A 32-bit pixel surface that device contexts draw on, and the window DC over a part of one.
//
// Pixels are BGRA in memory, rows top-down: as a uint32_t a pixel reads 0xAARRGGBB
// (little-endian). Drawing through a DC writes opaque pixels (alpha 0xFF).
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/gdi/Region.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gdi {

class Surface {
public:
    // An owned surface; its pixels start opaque black.
    Surface(int w, int h);
    // A view over memory owned by someone else (a DIB section): `strideBytes` may be negative
    // for a bottom-up bitmap, in which case `firstRow` is the top row's address.
    Surface(uint32_t* firstRow, int w, int h, std::ptrdiff_t strideBytes);

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Keeps the pixels the old and new sizes share; new pixels are opaque black.
    // A view cannot be resized (the call does nothing).
    void Resize(int w, int h);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::ptrdiff_t StrideBytes() const { return m_stride; }
    bool IsView() const { return m_pixels.empty() && m_first != nullptr; }

    uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(reinterpret_cast<std::byte*>(m_first) + y * m_stride); }
    const uint32_t* Row(int y) const
    {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const std::byte*>(m_first) + y * m_stride);
    }
    uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    void Fill(uint32_t argb);

private:
    std::vector<uint32_t> m_pixels;
    uint32_t* m_first = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::ptrdiff_t m_stride = 0;
};

// A window DC over `surface`: logical (0,0) is `origin` on the surface (before any map mode or
// origin the caller sets), and all drawing is clipped to `clip` (surface coordinates).
// The DC does not own the surface, which must outlive it.
// Release it with DeleteDC(hdc); the window layer's ReleaseDC(hwnd, hdc) should call DeleteDC.
HDC CreateSurfaceDC(Surface& surface, POINT origin, const RECT& clip);

// A DC for the whole screen (GetDC(NULL), CreateDC("DISPLAY")): it measures text and answers
// device queries like a window DC; drawing on it has no visible effect. Release with DeleteDC.
HDC CreateScreenDC();

// Changes where an existing surface DC points (after the window moved or its surface was resized);
// the DC's own state (objects, colours, clip region, map mode) is kept.
void RetargetSurfaceDC(HDC hdc, Surface& surface, POINT origin, const RECT& clip);

// Narrows where a surface DC may draw to `visible` (surface coordinates) within its clip
// rectangle: the part of a window that other windows leave uncovered, or the update region while
// painting. It is the DC's own visible region: SelectClipRgn, SaveDC and RestoreDC work inside it
// and do not change it. Null restores the plain clip rectangle.
void SetSurfaceDCVisibleRegion(HDC hdc, const Region* visible);

// The surface (and the offset of the DC's device origin on it) a DC draws on: a window DC's surface,
// or the surface of the bitmap selected into a memory DC. Null for an unknown DC.
Surface* SurfaceOf(HDC hdc, POINT* origin = nullptr);

// Writes the surface (or the `part` of it, surface coordinates) as an opaque RGB PNG.
bool SaveSurfacePng(const Surface& surface, const std::string& utf8Path, const RECT* part = nullptr);

} // namespace gdi
