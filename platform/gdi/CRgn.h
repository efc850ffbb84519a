/*
 * Wraps a region handle. The Create members attach a new region, and the remaining members work on
 * the held one, so it must be created before they are called.
 */
#pragma once
#include "platform/gdi/CGdiObject.h"

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(const RECT* r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateEllipticRgnIndirect(const RECT* r) { return Attach(::CreateEllipticRgnIndirect(r)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { return Attach(::CreateRoundRectRgn(l, t, r, b, w, h)); }
    BOOL CreatePolygonRgn(const POINT* points, int count, int mode) { return Attach(::CreatePolygonRgn(points, count, mode)); }
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        /* The result goes into this region; the return is the platform's region kind, or ERROR. */
        return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr, mode);
    }
    /* A null source gives ERROR without touching this region; RGN_COPY ignores the second operand. */
    int CopyRgn(const CRgn* source) { return source ? ::CombineRgn(*this, *source, nullptr, RGN_COPY) : ERROR; }
    /* A null other compares unequal. */
    BOOL EqualRgn(const CRgn* other) const { return other && ::EqualRgn(*this, *other); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
    int OffsetRgn(POINT p) { return ::OffsetRgn(*this, p.x, p.y); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    BOOL PtInRegion(POINT p) const { return ::PtInRegion(*this, p.x, p.y); }
    BOOL RectInRegion(const RECT* r) const { return ::RectInRegion(*this, r); }
    int GetRgnBox(RECT* out) const { return ::GetRgnBox(*this, out); }
    void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(*this, l, t, r, b); }
    /* A null rectangle is ignored and the region keeps its shape. */
    void SetRectRgn(const RECT* r) { if (r) ::SetRectRgn(*this, r->left, r->top, r->right, r->bottom); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    static CRgn* FromHandle(HRGN rgn) { return TempFromHandle<CRgn>(rgn); }
};
