#pragma once
// Anti-aliased lines and ellipse outlines drawn pixel by pixel: each point of the exact curve
// is shared between the two pixels beside it by its distance from them, blended with what the
// context already holds.
#include "platform/gdi/CDC.h"

class CTGraphics {
public:
    static void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour);
    static void DrawEllipse(CDC* dc, int left, int top, int right, int bottom, COLORREF colour);
    // `old` with `weight` parts of `colour` (0..1), each channel truncated.
    static COLORREF Blend(COLORREF old, COLORREF colour, double weight);
};
