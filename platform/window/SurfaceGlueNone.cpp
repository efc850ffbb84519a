// Stand-in used until platform/gdi provides surfaces: nothing is drawn.
#include "platform/window/SurfaceGlue.h"

namespace window::glue {

std::shared_ptr<gdi::Surface> MakeSurface(int, int) { return nullptr; }
void ResizeSurface(gdi::Surface&, int, int) {}
HDC MakeDC(gdi::Surface&, POINT, const RECT&) { return nullptr; }
void FreeDC(HDC) {}
void FillSolid(HDC, const RECT&, COLORREF) {}
void FillBrush(HDC, const RECT&, HBRUSH) {}
void InvertRect(gdi::Surface&, const RECT&) {}
bool SavePng(const gdi::Surface&, const std::string&, const RECT*) { return false; }

} // namespace window::glue
