/*
 * Draws the blended lines and ellipse outlines with GetPixel and SetPixel on the context. Blend
 * mixes a colour into the pixel already there, Split spreads one sub-pixel point over two
 * neighbouring pixels through Blend, and DrawLine and DrawEllipse step along the curve calling
 * Split at each step.
 */
#include "controls/CTGraphics.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

COLORREF CTGraphics::Blend(COLORREF old, COLORREF colour, double weight)
{
    // Example: old channel 200, new 100, weight 0.25 gives 200 * 0.75 + 100 * 0.25 = 175;
    // fractions are truncated, not rounded.
    const auto channel = [&](int o, int c) { return static_cast<BYTE>(static_cast<int>(o * (1 - weight) + c * weight)); };
    return RGB(channel(GetRValue(old), GetRValue(colour)), channel(GetGValue(old), GetGValue(colour)),
               channel(GetBValue(old), GetBValue(colour)));
}

namespace {

// The two pixels beside a point at fraction `f` past pixel `near`: the near one takes 1 - f of
// the colour, the far one f.
void Split(CDC* dc, int nearX, int nearY, int farX, int farY, double f, COLORREF colour)
{
    dc->SetPixel(nearX, nearY, CTGraphics::Blend(dc->GetPixel(nearX, nearY), colour, 1 - f));
    dc->SetPixel(farX, farY, CTGraphics::Blend(dc->GetPixel(farX, farY), colour, f));
}

} // namespace

void CTGraphics::DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    // Both ends are plain pixels in full colour; the loops cover only the points strictly between
    // them.
    dc->SetPixel(x1, y1, colour);
    int dx = x2 - x1;
    int dy = y2 - y1;
    if (dx == 0 && dy == 0)
        return;
    // Steps along the longer axis, so each step is one whole pixel there and the other axis moves
    // by a fraction of at most 1.
    if (std::abs(dx) <= std::abs(dy)) {
        // Swapping the ends makes the loop always run upward.
        if (dy < 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            dx = -dx;
            dy = -dy;
        }
        // Example: (0,0) to (1,4) gives step 0.25; at y = 1, x = 0.25, so (0,1) takes 0.75 of the
        // colour and (1,1) takes 0.25.
        const float step = static_cast<float>(dx) / static_cast<float>(dy);
        float x = static_cast<float>(x1) + step;
        for (int y = y1 + 1; y < y2; ++y, x += step) {
            const int xi = static_cast<int>(std::floor(x));
            Split(dc, xi, y, xi + 1, y, x - static_cast<float>(xi), colour);
        }
    } else {
        if (dx < 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            dx = -dx;
            dy = -dy;
        }
        const float step = static_cast<float>(dy) / static_cast<float>(dx);
        float y = static_cast<float>(y1) + step;
        for (int x = x1 + 1; x < x2; ++x, y += step) {
            const int yi = static_cast<int>(std::floor(y));
            Split(dc, x, yi, x, yi + 1, y - static_cast<float>(yi), colour);
        }
    }
    dc->SetPixel(x2, y2, colour);
}

void CTGraphics::DrawEllipse(CDC* dc, int left, int top, int right, int bottom, COLORREF colour)
{
    const int cx = (left + right) / 2;
    const int cy = (top + bottom) / 2;
    // Half-sizes are truncated: a width of 5 gives a = 2.
    const int a = (right - left) / 2;
    const int b = (bottom - top) / 2;
    // A flat or empty rectangle has no curve to draw.
    if (a <= 0 || b <= 0)
        return;
    // Sweeping x covers the flat top and bottom; the y sweep below covers the steep sides, where
    // one point per column would leave gaps.
    for (int x = -a; x <= a; ++x) {
        const double y = b * std::sqrt(std::max(0.0, 1.0 - static_cast<double>(x) * x / (static_cast<double>(a) * a)));
        const int yi = static_cast<int>(y);
        const double f = y - yi;
        // Each column puts mirrored points above and below cy. Example: a = 4, b = 2, x = 2 gives
        // y about 1.73, so (cx+2, cy+1) takes 0.27 and (cx+2, cy+2) takes 0.73.
        Split(dc, cx + x, cy + yi, cx + x, cy + yi + 1, f, colour);
        Split(dc, cx + x, cy - yi, cx + x, cy - yi - 1, f, colour);
    }
    for (int y = -b; y <= b; ++y) {
        const double x = a * std::sqrt(std::max(0.0, 1.0 - static_cast<double>(y) * y / (static_cast<double>(b) * b)));
        const int xi = static_cast<int>(x);
        const double f = x - xi;
        Split(dc, cx + xi, cy + y, cx + xi + 1, cy + y, f, colour);
        Split(dc, cx - xi, cy + y, cx - xi - 1, cy + y, f, colour);
    }
}
