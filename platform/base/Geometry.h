/*
 * Plain POINT, SIZE and RECT records with zero defaults, plus CPoint, CSize and CRect, which
 * derive from them and so pass wherever a record is expected. The free functions repeat the member
 * operations on pointers: IsRectEmpty returns TRUE for null, and the others return FALSE.
 */
#pragma once
// Points, sizes and rectangles. A rectangle excludes its right and bottom edges.
#include "platform/base/WinTypes.h"

#include <algorithm>

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(LONG px, LONG py) { x = px; y = py; }
    CPoint(const POINT& p) : POINT(p) {}
    // A mouse message's lParam: two signed 16-bit coordinates.
    explicit CPoint(LPARAM packed)
    {
        // Each half is taken as signed so that a point left of or above the window comes out
        // negative: 0xFFFF0005 gives x 5 and y -1.
        x = static_cast<SHORT>(packed & 0xffff);
        y = static_cast<SHORT>((packed >> 16) & 0xffff);
    }
    void Offset(LONG dx, LONG dy) { x += dx; y += dy; }
    void SetPoint(LONG px, LONG py) { x = px; y = py; }
    bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const POINT& o) const { return !(*this == o); }
    CPoint operator+(const POINT& o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(const POINT& o) const { return CPoint(x - o.x, y - o.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint& operator+=(const POINT& o) { x += o.x; y += o.y; return *this; }
    CPoint& operator-=(const POINT& o) { x -= o.x; y -= o.y; return *this; }
};

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(LONG w, LONG h) { cx = w; cy = h; }
    CSize(const SIZE& s) : SIZE(s) {}
    bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const SIZE& o) const { return !(*this == o); }
    CSize operator+(const SIZE& o) const { return CSize(cx + o.cx, cy + o.cy); }
    CSize operator-(const SIZE& o) const { return CSize(cx - o.cx, cy - o.cy); }
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) : RECT(r) {}
    CRect(const POINT& topLeft, const SIZE& size)
    {
        left = topLeft.x; top = topLeft.y; right = left + size.cx; bottom = top + size.cy;
    }
    CRect(const POINT& topLeft, const POINT& bottomRight)
    {
        left = topLeft.x; top = topLeft.y; right = bottomRight.x; bottom = bottomRight.y;
    }

    // This is negative when left exceeds right; NormalizeRect orders the edges.
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division truncates toward zero, so (0,0,5,5) has its centre at (2,2).
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // An inverted rectangle counts as empty too. (5,5,5,5) is empty but not null, since only
    // all-zero edges make IsRectNull true.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Half-open: for (0,0,10,10), (0,0) is inside while (10,5) is not.
    bool PtInRect(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // A null source leaves the rectangle unchanged.
    void CopyRect(const RECT* r) { if (r) *static_cast<RECT*>(this) = *r; }
    void OffsetRect(LONG dx, LONG dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(const POINT& p) { OffsetRect(p.x, p.y); }
    // Moves the top-left corner and keeps the width and height.
    void MoveToXY(LONG x, LONG y) { OffsetRect(x - left, y - top); }
    void MoveToX(LONG x) { OffsetRect(x - left, 0); }
    void MoveToY(LONG y) { OffsetRect(0, y - top); }
    // Positive amounts grow the rectangle on both sides, so (10,10,20,20) inflated by 2,3 becomes
    // (8,7,22,23); negative amounts shrink it.
    void InflateRect(LONG dx, LONG dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    void InflateRect(LONG l, LONG t, LONG r, LONG b) { left -= l; top -= t; right += r; bottom += b; }
    void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
    void DeflateRect(LONG l, LONG t, LONG r, LONG b) { InflateRect(-l, -t, -r, -b); }
    void NormalizeRect()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // Both return false and leave an empty rectangle when the result is empty.
    bool IntersectRect(const RECT& a, const RECT& b)
    {
        // (0,0,10,10) and (5,5,20,20) give (5,5,10,10). (0,0,5,5) and (6,0,9,5) give left 6 and
        // right 5, which is empty, so the result is zeroed.
        SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
        if (IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        return true;
    }
    bool UnionRect(const RECT& a, const RECT& b)
    {
        const CRect ra(a), rb(b);
        // An empty input is ignored rather than stretched to, so (0,0,0,0) with (2,2,4,4) gives
        // (2,2,4,4), not (0,0,4,4). False comes only when both inputs are empty.
        if (ra.IsRectEmpty()) { *this = rb; return !IsRectEmpty(); }
        if (rb.IsRectEmpty()) { *this = ra; return !IsRectEmpty(); }
        SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
        return true;
    }
    bool operator==(const RECT& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const RECT& o) const { return !(*this == o); }
    // This lets a CRect be passed directly where a RECT pointer is expected.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

inline BOOL PtInRect(const RECT* r, POINT p) { return r && CRect(*r).PtInRect(p) ? TRUE : FALSE; }
inline BOOL IsRectEmpty(const RECT* r) { return !r || CRect(*r).IsRectEmpty() ? TRUE : FALSE; }
inline BOOL SetRect(RECT* r, int l, int t, int rr, int b) { if (!r) return FALSE; *r = RECT{l, t, rr, b}; return TRUE; }
inline BOOL InflateRect(RECT* r, int dx, int dy) { if (!r) return FALSE; CRect c(*r); c.InflateRect(dx, dy); *r = c; return TRUE; }
inline BOOL OffsetRect(RECT* r, int dx, int dy) { if (!r) return FALSE; CRect c(*r); c.OffsetRect(dx, dy); *r = c; return TRUE; }
inline BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b) return FALSE;
    // `out` is written even when the intersection is empty, in which case it receives a zeroed
    // rectangle.
    CRect c; BOOL ok = c.IntersectRect(*a, *b) ? TRUE : FALSE; *out = c; return ok;
}
inline BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b) return FALSE;
    CRect c; BOOL ok = c.UnionRect(*a, *b) ? TRUE : FALSE; *out = c; return ok;
}
