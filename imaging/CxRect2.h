#pragma once
// An axis-aligned rectangle in floating point, given by its bottom-left and top-right
// corners. Right below left or top below bottom means empty.
#include "imaging/CxPoint2.h"

class CxRect2 {
public:
    CxRect2() = default;
    CxRect2(float const left, float const bottom, float const right, float const top)
        : botLeft(left, bottom), topRight(right, top)
    {
    }
    CxRect2(const CxRect2&) = default;
    CxRect2& operator=(const CxRect2&) = default;

    float Width() const { return topRight.x - botLeft.x; }
    float Height() const { return topRight.y - botLeft.y; }
    float Surface() const { return Height() * Width(); }
    CxPoint2 Center() const;
    // The common part of both rectangles; the all-zero rectangle when they do not meet.
    // Rectangles that only touch share a rectangle of width or height 0.
    CxRect2 CrossSection(const CxRect2& other) const;

    CxPoint2 botLeft;
    CxPoint2 topRight;
};
