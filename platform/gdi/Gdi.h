#pragma once
// The drawing interface: device contexts, objects, shapes, blits, bitmaps, text, system colours.
// Coordinates are logical units of the DC's mapping mode unless a comment says otherwise.
// Shapes are aliased and pixel-exact: right and bottom edges and line end points are excluded.
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Surface.h"

// ---- device contexts
HDC CreateCompatibleDC(HDC hdc);  // a memory DC holding a 1x1 monochrome bitmap; hdc may be null
BOOL DeleteDC(HDC hdc);           // any DC: memory DCs and surface (window) DCs
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode);  // "DISPLAY" only
int SaveDC(HDC hdc);              // returns the new depth (1-based), 0 on failure
BOOL RestoreDC(HDC hdc, int saved);  // a depth, or -1 for the last one
int GetDeviceCaps(HDC hdc, int index);
void SetDcPrinting(HDC hdc, bool printing);  // for printer DCs built on surfaces
BOOL IsDcPrinting(HDC hdc);
void SetDcResolution(HDC hdc, int dotsPerInch);  // LOGPIXELSX/Y and the sizes in mm (default 96)

// ---- objects
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);  // returns the previous object; regions return the clip kind
BOOL DeleteObject(HGDIOBJ object);              // stock objects and selected objects are safe to pass
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
DWORD GetObjectType(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, LPVOID out);  // LOGPEN, LOGBRUSH, LOGFONT, BITMAP, DIBSECTION

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* log);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
HBRUSH CreateBrushIndirect(const LOGBRUSH* log);
HFONT CreateFontIndirect(const LOGFONT* log);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR face);
// Height in tenths of a point at the DC's vertical resolution (96 dpi when hdc is null).
HFONT CreatePointFont(int pointSizeTenths, LPCSTR face, HDC hdc = nullptr);
HFONT CreatePointFontIndirect(const LOGFONT* log, HDC hdc = nullptr);
HPALETTE CreatePalette(const LOGPALETTE* log);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC hdc);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);

// ---- attributes
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC hdc, POINT* out);

// ---- mapping
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC hdc, POINT* out);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* previous);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC hdc, POINT* out);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL GetWindowExtEx(HDC hdc, SIZE* out);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL GetViewportExtEx(HDC hdc, SIZE* out);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

// ---- regions
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* r);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
BOOL EqualRgn(HRGN a, HRGN b);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int GetRgnBox(HRGN rgn, RECT* out);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* r);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL PaintRgn(HDC hdc, HRGN rgn);
BOOL InvertRgn(HDC hdc, HRGN rgn);

// ---- clipping (regions given to these are in device units)
int GetClipBox(HDC hdc, RECT* out);  // logical units
int GetClipRgn(HDC hdc, HRGN out);   // 1 and a copy when there is a clip region, 0 when none
int SelectClipRgn(HDC hdc, HRGN rgn);
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
BOOL RectVisible(HDC hdc, const RECT* r);
BOOL PtVisible(HDC hdc, int x, int y);

// ---- lines and shapes
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC hdc, POINT* out);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count);
BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Arcs run counter-clockwise from the radial through (xs, ys) to the radial through (xe, ye).
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count);    // 1 + 3n points
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count);  // 3n points from the current position
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);  // CLR_INVALID outside the clip
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- fills and frames
int FillRect(HDC hdc, const RECT* r, HBRUSH brush);  // brush may be (HBRUSH)(COLOR_x + 1)
int FrameRect(HDC hdc, const RECT* r, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* r);
BOOL DrawFocusRect(HDC hdc, const RECT* r);  // dotted XOR: drawing it twice restores the pixels
BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC hdc, RECT* r, UINT type, UINT state);
// DrawState with text (DST_TEXT, DST_PREFIXTEXT; data is the text, length its bytes or 0) or a
// bitmap (DST_BITMAP; data is the HBITMAP): DSS_NORMAL, DSS_DISABLED (embossed) or DSS_MONO (in
// the brush's colour). Output procedures and icons are not taken (the callback must be null).
BOOL DrawState(HDC hdc, HBRUSH brush, void* callback, LPARAM data, WPARAM length, int x, int y, int cx, int cy,
               UINT flags);
BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

// ---- blits and bitmaps
BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
BOOL TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT key);
BOOL AlphaBlend(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend);
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);
HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h);
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits);  // 1 or 32 bpp
// Fails (ERROR_NOT_ENOUGH_MEMORY) past kMaxDibPixels pixels or kMaxDibSide a side, or when
// memory runs out.
constexpr std::uint64_t kMaxDibPixels = 1ULL << 29;  // 2 GiB at 32 bits a pixel
constexpr int kMaxDibSide = 1 << 24;
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
constexpr DWORD CBM_INIT = 4;
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* out);

// ---- text (strings are code page 936 bytes; a count of -1 means "up to the terminating zero")
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* r, LPCSTR text, UINT count, const INT* dx);
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs, int tabOrigin);
DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int count, int tabCount, const INT* tabs);
int DrawText(HDC hdc, LPCSTR text, int count, RECT* r, UINT format);  // returns the text height
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, SIZE* out);
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* out);
BOOL GetTextExtentExPoint(HDC hdc, LPCSTR text, int count, int maxExtent, INT* fit, INT* dx, SIZE* out);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out);
int GetTextFace(HDC hdc, int size, LPSTR out);
BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, INT* widths);
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, INT* widths);

// ---- system colours, metrics and the screen
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
int GetSystemMetrics(int index);
// SPI_GETWORKAREA (the screen), SPI_GETANIMATION (off), SPI_GETDRAGFULLWINDOWS (on) and
// SPI_GETNONCLIENTMETRICS (the UI's Song face at 9 points for caption, menu, status and messages).
BOOL SystemParametersInfo(UINT action, UINT param, void* data, UINT winIni);

namespace gdi {
// The screen size that SM_CXSCREEN/SM_CYSCREEN, HORZRES and VERTRES report (the back end sets it).
void SetScreenSize(int width, int height);
// The shared halftone brush: a checkerboard of single pixels, 0 in the DC's text colour and 1 in
// its background colour (black and white by default). DeleteObject leaves it alone.
HBRUSH HalftoneBrush();
// A pixel straight from a surface as a COLORREF.
inline COLORREF PixelColor(const Surface& s, int x, int y)
{
    const uint32_t p = s.Pixel(x, y);
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}
} // namespace gdi
