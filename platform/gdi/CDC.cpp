/*
 * Implements the device-context wrapper, which owns its HDC unless it came from FromHandle.
 * FromHandle keeps such wrappers alive in a per-thread map until DeleteTempMap clears it. Most
 * members forward to the GDI call of the same name on m_hDC and turn out-parameters into CPoint or
 * CSize returns, usually the previous setting. DrawDragRect builds frame regions in device
 * coordinates and inverts them through a brush, so drawing the same frame twice erases it.
 */
#include "platform/gdi/CDC.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Per thread, so a wrapper from FromHandle is only reused on the thread that made it. The map owns
// the wrappers, and clearing it destroys them.
std::unordered_map<HDC, std::unique_ptr<CDC>>& TempDcs()
{
    thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> map;
    return map;
}

} // namespace

CDC::~CDC()
{
    // Temporary wrappers never delete the DC they describe; an owning one deletes it once, since
    // Detach clears the handle first.
    if (!m_temporary && m_hDC)
        ::DeleteDC(Detach());
}

BOOL CDC::Attach(HDC hdc)
{
    // A null handle leaves the current handles untouched and reports FALSE; otherwise the output
    // and attribute DCs get the same handle.
    if (!hdc)
        return FALSE;
    m_hDC = hdc;
    m_hAttribDC = hdc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return hdc;
}

CDC* CDC::FromHandle(HDC hdc)
{
    if (!hdc)
        return nullptr;
    auto& map = TempDcs();
    // operator[] inserts an empty slot the first time, so each HDC gets one wrapper and later
    // calls return the same pointer.
    auto& slot = map[hdc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        // Marked temporary before Attach so its destructor, run when the map is cleared, leaves
        // the DC alone.
        slot->m_temporary = true;
        slot->Attach(hdc);
    }
    return slot.get();
}

void CDC::DeleteTempMap()
{
    // Destroys every temporary wrapper of this thread; pointers from FromHandle dangle afterwards.
    TempDcs().clear();
}

CBrush* CDC::GetHalftoneBrush()
{
    // Its destructor's DeleteObject leaves the shared brush alone.
    static CBrush brush;
    if (!brush.m_hObject)
        brush.m_hObject = gdi::HalftoneBrush();
    return &brush;
}

namespace {

// The frame of r, `size` thick, as a region in device coordinates (the whole rectangle when the
// frame's sides meet).
HRGN FrameRegion(HDC dc, const RECT& r, SIZE size)
{
    RECT outer = r;
    ::LPtoDP(dc, reinterpret_cast<POINT*>(&outer), 2);
    CRect o(outer);
    o.NormalizeRect();
    HRGN frame = ::CreateRectRgnIndirect(&o);
    CRect inner = o;
    // Negative thicknesses are clamped to zero, which leaves inner equal to the outer box and the
    // frame empty.
    inner.DeflateRect(std::max(0, static_cast<int>(size.cx)), std::max(0, static_cast<int>(size.cy)));
    if (!inner.IsRectEmpty()) {
        HRGN hole = ::CreateRectRgnIndirect(&inner);
        ::CombineRgn(frame, frame, hole, RGN_DIFF);
        ::DeleteObject(hole);
    }
    return frame;
}

// Inverts the region through the brush, clipped to whatever clip the DC already had.
void InvertThrough(HDC dc, HRGN region, HBRUSH brush)
{
    // SaveDC and RestoreDC bracket the colour, clip and brush changes so the caller's DC state is
    // unchanged afterwards.
    const int saved = ::SaveDC(dc);
    // A mono pattern inverts where its bits take the background colour: white, whatever the
    // DC was left with.
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::ExtSelectClipRgn(dc, region, RGN_AND);
    RECT box{};
    // An empty clip leaves nothing to invert, so the brush is never selected.
    if (::GetClipBox(dc, &box) != NULLREGION) {
        HGDIOBJ old = ::SelectObject(dc, brush);
        ::PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
        ::SelectObject(dc, old);
    }
    ::RestoreDC(dc, saved);
}

} // namespace

void CDC::DrawDragRect(const RECT* rect, SIZE size, const RECT* last, SIZE sizeLast, CBrush* brush,
                       CBrush* brushLast)
{
    if (!m_hDC)
        return;
    // Without a brush the shared halftone brush is used; without brushLast the previous frame is
    // taken as drawn with the same ink.
    HBRUSH ink = brush ? static_cast<HBRUSH>(*brush) : gdi::HalftoneBrush();
    HBRUSH lastInk = brushLast ? static_cast<HBRUSH>(*brushLast) : ink;
    // With no new rectangle an empty region stands in, so the call only erases the previous frame.
    HRGN next = rect ? FrameRegion(m_hDC, *rect, size) : ::CreateRectRgn(0, 0, 0, 0);
    HRGN previous = last ? FrameRegion(m_hDC, *last, sizeLast) : nullptr;
    // PATINVERT is its own inverse, so the erase matches only if the caller passes exactly the
    // previous rect, size and brush.
    if (previous && lastInk == ink) {
        // One pass: what both frames cover would be inverted twice, so it is left alone.
        ::CombineRgn(next, next, previous, RGN_XOR);
        InvertThrough(m_hDC, next, ink);
    } else {
        // Different inks cannot share one pass: the old frame is erased with its own brush first,
        // then the new one is drawn.
        if (previous)
            InvertThrough(m_hDC, previous, lastInk);
        InvertThrough(m_hDC, next, ink);
    }
    ::DeleteObject(next);
    if (previous)
        ::DeleteObject(previous);
}

BOOL CDC::CreateCompatibleDC(CDC* other)
{
    // A null other asks for a memory DC compatible with the screen.
    return Attach(::CreateCompatibleDC(other ? other->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Detach clears the member before deletion so the destructor does not delete it again.
    return ::DeleteDC(Detach());
}

CPen* CDC::SelectObject(CPen* pen)
{
    // Each object overload returns the previously selected object, wrapped by that class's
    // FromHandle.
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr)));
}

CFont* CDC::SelectObject(CFont* font)
{
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}

int CDC::SelectObject(CRgn* rgn)
{
    // Regions go through SelectClipRgn, so this returns the clip-region type rather than an old
    // object; a null region removes the clip.
    return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr);
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object ? object->m_hObject : nullptr));
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, GetStockObject(index)));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL background)
{
    return CPalette::FromHandle(::SelectPalette(m_hDC, palette ? static_cast<HPALETTE>(*palette) : nullptr, background));
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT old{};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old{};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetWindowOrg() const
{
    POINT p{};
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::OffsetWindowOrg(int dx, int dy)
{
    POINT old{};
    ::OffsetWindowOrgEx(m_hDC, dx, dy, &old);
    return old;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
}

CSize CDC::SetWindowExt(int x, int y)
{
    SIZE old{};
    ::SetWindowExtEx(m_hDC, x, y, &old);
    return old;
}

CSize CDC::GetWindowExt() const
{
    SIZE s{};
    ::GetWindowExtEx(m_hDC, &s);
    return s;
}

CSize CDC::SetViewportExt(int x, int y)
{
    SIZE old{};
    ::SetViewportExtEx(m_hDC, x, y, &old);
    return old;
}

CSize CDC::GetViewportExt() const
{
    SIZE s{};
    ::GetViewportExtEx(m_hDC, &s);
    return s;
}

void CDC::LPtoDP(SIZE* s) const
{
    // A size is converted as the difference of two mapped points, so origin offsets cancel and
    // only the scaling applies. With the window origin at 100,100 and equal extents, the points
    // become -100,-100 and -90,-95. The size therefore stays 10,5.
    POINT p[2] = {{0, 0}, {s->cx, s->cy}};
    ::LPtoDP(m_hDC, p, 2);
    s->cx = p[1].x - p[0].x;
    s->cy = p[1].y - p[0].y;
}

void CDC::DPtoLP(SIZE* s) const
{
    POINT p[2] = {{0, 0}, {s->cx, s->cy}};
    ::DPtoLP(m_hDC, p, 2);
    s->cx = p[1].x - p[0].x;
    s->cy = p[1].y - p[0].y;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetCurrentPosition() const
{
    POINT p{};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

void CDC::FillSolidRect(const RECT* r, COLORREF color)
{
    ::SetBkColor(m_hDC, color);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Right and bottom are exclusive, so cx and cy are exactly the filled width and height.
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // Top and left edges in the first colour; the bottom and right edges, in the second,
    // take the two corners they share with them.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::TabbedTextOut(int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs, int origin)
{
    const LONG packed = ::TabbedTextOut(m_hDC, x, y, text, count, tabCount, tabs, origin);
    // The API packs the width into the low word and the height into the high word; unpacking them
    // as unsigned words keeps each in 0–65535.
    return CSize(LOWORD(static_cast<DWORD>(packed)), HIWORD(static_cast<DWORD>(packed)));
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    SIZE s{};
    ::GetTextExtentPoint32(m_hDC, text, count, &s);
    return s;
}

CSize CDC::GetTabbedTextExtent(LPCSTR text, int count, int tabCount, const INT* tabs) const
{
    const DWORD packed = ::GetTabbedTextExtent(m_hDC, text, count, tabCount, tabs);
    // Same packing as TabbedTextOut's result.
    return CSize(LOWORD(packed), HIWORD(packed));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h)
{
    // Reads the DC's m_hDC directly; a null dc passes a null handle.
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, w, h));
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCSTR face, CDC* dc)
{
    return Attach(::CreatePointFont(pointSizeTenths, face, dc ? dc->m_hDC : nullptr));
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* log, CDC* dc)
{
    return Attach(::CreatePointFontIndirect(log, dc ? dc->m_hDC : nullptr));
}
