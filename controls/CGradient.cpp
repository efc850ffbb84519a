/*
 * Paints a horizontal gradient clipped to an arbitrary GDI region. Coverage turns the region's
 * rectangle list into a per-pixel mask over its bounding box. FillRegion then walks the box column
 * by column, colouring each column with ColumnColour and filling only the vertical runs the mask
 * marks. One brush is created and deleted per column, and each covered run costs one FillRect
 * call.
 */
#include "controls/CGradient.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/RegionData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

COLORREF CGradient::ColumnColour(int i, int n, COLORREF start, COLORREF end, BOOL curve, double power)
{
    // The weight b runs from 0 at the first column towards 1 as i nears n, and each channel is the
    // truncated blend of start and end. For example, i=5 and n=10 blend 200 and 100 to 150. With
    // curve on and power 2, that becomes 255*(150/255)^2, truncated to 88.
    const double b = static_cast<double>(i) / n;
    const double a = 1.0 - b;
    auto channel = [&](int s, int e) {
        int value = (static_cast<int>(s * a) + static_cast<int>(e * b)) & 0xFF;
        if (curve)
            value = static_cast<int>(255.0 * std::pow(value / 255.0, power));
        return static_cast<BYTE>(value);
    };
    return RGB(channel(GetRValue(start), GetRValue(end)), channel(GetGValue(start), GetGValue(end)),
               channel(GetBValue(start), GetBValue(end)));
}

namespace {

// Which pixels of the box lie in the region, one byte each, row after row, filled from the
// region's own rectangles: one pass over them, however many rows the shape's edge splits.
std::vector<unsigned char> Coverage(HRGN region, const RECT& box)
{
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    std::vector<unsigned char> inside(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // A first call with no buffer asks for the size needed. A size below the header, or a short
    // second read, leaves the mask all zero, so nothing is painted.
    const DWORD size = ::GetRegionData(region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return inside;
    std::vector<unsigned char> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (::GetRegionData(region, size, data) != size)
        return inside;
    std::vector<RECT> rects(data->rdh.nCount);
    std::memcpy(rects.data(), data->Buffer, rects.size() * sizeof(RECT));
    for (const RECT& r : rects) {
        // Rectangles are clipped to the box and shifted into mask coordinates. With box.left at
        // 10, a rectangle starting at 5 begins at column 0.
        const int left = std::max(r.left, box.left) - box.left;
        const int right = std::min(r.right, box.right) - box.left;
        if (left >= right)
            continue;
        for (int y = std::max(r.top, box.top); y < std::min(r.bottom, box.bottom); ++y) {
            unsigned char* line = inside.data() + static_cast<size_t>(y - box.top) * static_cast<size_t>(width);
            std::fill(line + left, line + right, static_cast<unsigned char>(1));
        }
    }
    return inside;
}

} // namespace

void CGradient::FillRegion(CDC* dc, HRGN region, COLORREF start, COLORREF end, BOOL curve, double power)
{
    if (!dc || !region)
        return;
    RECT box{};
    // An empty region has nothing to paint.
    if (::GetRgnBox(region, &box) == NULLREGION)
        return;
    // The value n is the divisor in ColumnColour, so a box only one pixel wide returns here before
    // any division happens.
    const int n = box.right - box.left - 1;
    if (n < 1)
        return;
    const std::vector<unsigned char> inside = Coverage(region, box);
    const size_t width = static_cast<size_t>(box.right - box.left);
    const int height = box.bottom - box.top;
    auto covered = [&](int i, int row) { return inside[static_cast<size_t>(row) * width + static_cast<size_t>(i)] != 0; };
    HDC hdc = dc->GetSafeHdc();
    for (int i = 0; i < n; ++i) {
        const int x = box.left + i;
        HBRUSH brush = ::CreateSolidBrush(ColumnColour(i, n, start, end, curve, power));
        int row = 0;
        // Each pass skips uncovered rows, then extends the run while rows stay covered. A column
        // cut by a hole therefore gets one FillRect per covered stretch, for example rows 0-3 and
        // 7-9.
        while (row < height) {
            while (row < height && !covered(i, row))
                ++row;
            if (row >= height)
                break;
            int runEnd = row + 1;
            while (runEnd < height && covered(i, runEnd))
                ++runEnd;
            RECT run{x, box.top + row, x + 1, box.top + runEnd};
            ::FillRect(hdc, &run, brush);
            row = runEnd;
        }
        ::DeleteObject(brush);
    }
}
