#pragma once
// The part of a window that needs painting, kept as a list of rectangles that do not overlap,
// so that validating a piece leaves exactly the rest.
#include "platform/base/Geometry.h"

#include <vector>

class UpdateRegion {
public:
    bool IsEmpty() const { return m_rects.empty(); }
    void Clear() { m_rects.clear(); }
    void Add(const RECT& rect);
    void Subtract(const RECT& rect);
    void Intersect(const RECT& bounds);  // keeps only what lies inside bounds
    void Offset(int dx, int dy);
    RECT Bounds() const;
    const std::vector<RECT>& Rects() const { return m_rects; }

private:
    std::vector<RECT> m_rects;
};

namespace rects {

bool IsEmpty(const RECT& r);
RECT Intersect(const RECT& a, const RECT& b);
RECT Union(const RECT& a, const RECT& b);
RECT Offset(RECT r, int dx, int dy);
bool Contains(const RECT& r, POINT p);
// The pieces of a that lie outside b (at most four).
std::vector<RECT> Subtract(const RECT& a, const RECT& b);

} // namespace rects
