/*
 * Wraps a device-context handle so drawing code calls members instead of the flat functions; most
 * inline members forward to the platform function of the same or a close name, with m_hDC as the
 * first argument. Overloads that take a wrapper pointer mostly turn a null pointer into a null
 * handle before the call, but FillRgn, FrameRgn, PaintRgn and InvertRgn dereference theirs. The
 * GetCurrent getters wrap the selected object through FromHandle, so what they return is a
 * temporary wrapper owned by CGdiObject's per-thread table, not by the caller. CMemDC builds on
 * this class and takes over m_hDC and m_hAttribDC.
 */
#pragma once
// The framework's device context: a wrapper around an HDC with the drawing members callers use.
// A CDC deletes the DC it holds when destroyed, unless it was detached first.
#include "platform/base/CString.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPalette.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    // Copying is disabled because a CDC deletes its DC when destroyed; two copies would both try
    // to delete the same handle.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The handle every inline member draws on; both the HDC conversion and GetSafeHdc return it as
    // it is, so an empty CDC hands out null.
    HDC m_hDC = nullptr;
    // A second handle beside m_hDC that the inline members here do not use; CMemDC copies it from
    // a printing target and clears it before destruction.
    HDC m_hAttribDC = nullptr;

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC hdc);
    HDC Detach();
    static CDC* FromHandle(HDC hdc);
    static void DeleteTempMap();

    // CMemDC calls this with its target before selecting into it a bitmap made compatible with the
    // same target.
    BOOL CreateCompatibleDC(CDC* other);
    BOOL DeleteDC();
    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number a SaveDC call returned; the platform API also accepts a negative count
    // relative to the most recent save, so -1 restores the last one.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    BOOL IsPrinting() const { return ::IsDcPrinting(m_hDC); }

    // Objects
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* rgn);
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    CGdiObject* SelectStockObject(int index);
    CPalette* SelectPalette(CPalette* palette, BOOL background);
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    // The returned wrapper must not be deleted and stays valid only until
    // CGdiObject::DeleteTempMap; asking again for the same handle before then gives back the same
    // wrapper.
    CPen* GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
    CBrush* GetCurrentBrush() const { return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH))); }
    CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
    CBitmap* GetCurrentBitmap() const
    {
        return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
    }

    // Attributes
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    // Only TRANSPARENT and OPAQUE are taken; any other mode returns 0 and leaves the current mode
    // as it was.
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    // Raster operations outside R2_BLACK to R2_WHITE are refused with 0 and change nothing.
    int SetROP2(int rop) { return ::SetROP2(m_hDC, rop); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT p) { return SetBrushOrg(p.x, p.y); }

    // Mapping
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const;
    CPoint OffsetWindowOrg(int dx, int dy);
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int dx, int dy);
    CSize SetWindowExt(int x, int y);
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const;
    CSize SetViewportExt(int x, int y);
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const;
    void LPtoDP(POINT* points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
    // Treats the RECT as two POINTs, left-top then right-bottom, and converts them in place;
    // nothing reorders the result, so under a mapping mode that flips an axis the converted left
    // can exceed right or top exceed bottom.
    void LPtoDP(RECT* r) const { ::LPtoDP(m_hDC, reinterpret_cast<POINT*>(r), 2); }
    void LPtoDP(SIZE* s) const;
    void DPtoLP(POINT* points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
    void DPtoLP(RECT* r) const { ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(r), 2); }
    void DPtoLP(SIZE* s) const;

    // Clipping
    int GetClipBox(RECT* r) const { return ::GetClipBox(m_hDC, r); }
    // A null region passes a null handle, which with RGN_COPY removes the user clip altogether;
    // the mode overload below refuses a null region for any other mode and returns ERROR.
    int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr); }
    int SelectClipRgn(CRgn* rgn, int mode) { return ::ExtSelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr, mode); }
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    // These RECT-pointer overloads, like those of Rectangle, RoundRect, Ellipse, Arc and Pie, read
    // the fields directly, so r must not be null.
    int IntersectClipRect(const RECT* r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(const RECT* r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int OffsetClipRgn(int dx, int dy) { return ::OffsetClipRgn(m_hDC, dx, dy); }
    BOOL RectVisible(const RECT* r) const { return ::RectVisible(m_hDC, r); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL PtVisible(POINT p) const { return ::PtVisible(m_hDC, p.x, p.y); }

    // Lines and shapes
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons) { return ::PolyPolygon(m_hDC, points, counts, polygons); }
    // The count is one start point plus three per curve, so 7 points draw two joined curves;
    // PolyBezierTo starts from the current position and takes three per curve.
    BOOL PolyBezier(const POINT* points, int count) { return ::PolyBezier(m_hDC, points, static_cast<DWORD>(count)); }
    BOOL PolyBezierTo(const POINT* points, int count) { return ::PolyBezierTo(m_hDC, points, static_cast<DWORD>(count)); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL RoundRect(const RECT* r, POINT p) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(const RECT* r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    BOOL Arc(const RECT* r, POINT s, POINT e) { return ::Arc(m_hDC, r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    BOOL Pie(const RECT* r, POINT s, POINT e) { return ::Pie(m_hDC, r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
    BOOL Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Chord(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return ::SetPixel(m_hDC, p.x, p.y, c); }
    BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }

    // Fills and frames
    void FillRect(const RECT* r, CBrush* brush) { ::FillRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
    // Fills with a colour through the background colour, which it leaves set to that colour.
    void FillSolidRect(const RECT* r, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* r, CBrush* brush) { ::FrameRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
    void InvertRect(const RECT* r) { ::InvertRect(m_hDC, r); }
    // The frame of `rect`, `size` thick on each side, inverted through `brush` (the halftone
    // brush when null); the frame of `last` (if any) is inverted back first through `brushLast`
    // (or `brush`). Drawing the same frame twice restores the pixels under it.
    void DrawDragRect(const RECT* rect, SIZE size, const RECT* last, SIZE sizeLast, CBrush* brush = nullptr,
                      CBrush* brushLast = nullptr);
    // The shared halftone brush (a checkerboard of single pixels). Not to be deleted.
    static CBrush* GetHalftoneBrush();
    void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(RECT* r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
    void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }
    BOOL DrawFrameControl(RECT* r, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, r, type, state); }
    // mesh points at an array of GRADIENT_RECT or GRADIENT_TRIANGLE entries, count long and chosen
    // by mode; v holds the n vertices those entries index.
    BOOL GradientFill(TRIVERTEX* v, ULONG n, void* mesh, ULONG count, ULONG mode)
    {
        return ::GradientFill(m_hDC, v, n, mesh, count, mode);
    }
    // These region members dereference both rgn and brush, so neither may be null, unlike FillRect
    // and FrameRect, which pass a null brush on as a null handle.
    BOOL FillRgn(CRgn* rgn, CBrush* brush) { return ::FillRgn(m_hDC, *rgn, *brush); }
    BOOL FrameRgn(CRgn* rgn, CBrush* brush, int w, int h) { return ::FrameRgn(m_hDC, *rgn, *brush, w, h); }
    BOOL PaintRgn(CRgn* rgn) { return ::PaintRgn(m_hDC, *rgn); }
    BOOL InvertRgn(CRgn* rgn) { return ::InvertRgn(m_hDC, *rgn); }

    // Blits
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    // A null src passes a null source DC, which only suits raster operations that read no source,
    // such as PATCOPY or BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    // key is the source colour left out of the copy; unlike BitBlt there is no raster operation to
    // choose.
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT key)
    {
        return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, key);
    }
    BOOL AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend)
    {
        return ::AlphaBlend(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, blend);
    }
    BOOL ScrollDC(int dx, int dy, const RECT* scroll, const RECT* clip, CRgn* update, RECT* updateRect)
    {
        return ::ScrollDC(m_hDC, dx, dy, scroll, clip, update ? static_cast<HRGN>(*update) : nullptr, updateRect);
    }

    // Text
    BOOL TextOut(int x, int y, LPCSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOut(m_hDC, x, y, text, text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, LPCSTR text, UINT count, const INT* dx)
    {
        return ::ExtTextOut(m_hDC, x, y, options, r, text, count, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const CString& text, const INT* dx)
    {
        return ::ExtTextOut(m_hDC, x, y, options, r, text, static_cast<UINT>(text.GetLength()), dx);
    }
    CSize TabbedTextOut(int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs, int origin);
    CSize TabbedTextOut(int x, int y, const CString& text, int tabCount, const INT* tabs, int origin)
    {
        return TabbedTextOut(x, y, text, text.GetLength(), tabCount, tabs, origin);
    }
    // A count of -1 makes DrawText measure the text up to its terminating null; with DT_CALCRECT
    // it only sizes r and draws nothing.
    int DrawText(LPCSTR text, int count, RECT* r, UINT format) { return ::DrawText(m_hDC, text, count, r, format); }
    int DrawText(const CString& text, RECT* r, UINT format) { return ::DrawText(m_hDC, text, text.GetLength(), r, format); }
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    CSize GetOutputTextExtent(LPCSTR text, int count) const { return GetTextExtent(text, count); }
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    CSize GetTabbedTextExtent(LPCSTR text, int count, int tabCount, const INT* tabs) const;
    CSize GetTabbedTextExtent(const CString& text, int tabCount, const INT* tabs) const
    {
        return GetTabbedTextExtent(text, text.GetLength(), tabCount, tabs);
    }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const { return ::GetTextMetrics(m_hDC, tm); }
    int GetTextFace(int size, LPSTR out) const { return ::GetTextFace(m_hDC, size, out); }
    int SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }
    // Uses GetCharWidth32; widths must hold last - first + 1 entries, so 'A' to 'Z' needs 26.
    BOOL GetCharWidth(UINT first, UINT last, INT* widths) const { return ::GetCharWidth32(m_hDC, first, last, widths); }

private:
    bool m_temporary = false;
};
