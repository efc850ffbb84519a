/*
 * Computes the centre and the intersection of axis-aligned float rectangles.
 */
#include "imaging/CxRect2.h"

#include <algorithm>

CxPoint2 CxRect2::Center() const
{
    return CxPoint2((topRight.x + botLeft.x) * 0.5f, (topRight.y + botLeft.y) * 0.5f);
}

CxRect2 CxRect2::CrossSection(const CxRect2& other) const
{
    CxRect2 cross(std::max(botLeft.x, other.botLeft.x), std::max(botLeft.y, other.botLeft.y),
                  std::min(topRight.x, other.topRight.x), std::min(topRight.y, other.topRight.y));
    // Touching rectangles pass, with zero width or height.
    if (cross.topRight.x >= cross.botLeft.x && cross.topRight.y >= cross.botLeft.y)
        return cross;
    return CxRect2();
}
