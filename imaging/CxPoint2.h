#pragma once
// A point in floating point, for image geometry.

class CxPoint2 {
public:
    CxPoint2() = default;
    CxPoint2(float const x_, float const y_) : x(x_), y(y_) {}

    float x = 0.0f;
    float y = 0.0f;
};
