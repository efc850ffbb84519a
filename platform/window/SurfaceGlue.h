#pragma once
// The few drawing services the window layer needs from platform/gdi: surfaces for top-level
// windows, device contexts over parts of them, and plain fills. Internal.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>

namespace gdi {
class Surface;
}

namespace window::glue {

// A window's surface: its pixels start black (zero), and a large one's memory is claimed only as it is
// drawn on.
std::shared_ptr<gdi::Surface> MakeSurface(int width, int height);
// Gives a window's surface (from MakeSurface) a new size, in place. With keepPixels the pixels
// both sizes share are kept and the others start black; without, all start black (for a surface
// whose pixels will all be drawn again).
void ResizeSurface(gdi::Surface& surface, int width, int height, bool keepPixels);
// A DC whose (0,0) is at origin in the surface and which draws only inside clip (surface
// coordinates).
HDC MakeDC(gdi::Surface& surface, POINT origin, const RECT& clip);
void FreeDC(HDC dc);
// Fills in DC coordinates.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
void FillBrush(HDC dc, const RECT& rect, HBRUSH brush);
// Inverts the colours of a rectangle of the surface (the caret).
void InvertRect(gdi::Surface& surface, const RECT& rect);
bool SavePng(const gdi::Surface& surface, const std::string& utf8Path, const RECT* part);

} // namespace window::glue
