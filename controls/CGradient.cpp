#include "controls/CGradient.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <vector>

COLORREF CGradient::ColumnColour(int i, int n, COLORREF start, COLORREF end, BOOL curve, double power)
{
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

// Which pixels of the box lie in the region, one byte each, row after row. A row where the
// region is a single span is read from that span's box at once; only rows the region splits
// are asked pixel by pixel, so a smooth shape costs one region intersection per row.
std::vector<unsigned char> Coverage(HRGN region, const RECT& box)
{
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    std::vector<unsigned char> inside(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    HRGN strip = ::CreateRectRgn(0, 0, 0, 0);
    HRGN row = ::CreateRectRgn(0, 0, 0, 0);
    for (int y = box.top; y < box.bottom; ++y) {
        unsigned char* line = inside.data() + static_cast<size_t>(y - box.top) * static_cast<size_t>(width);
        ::SetRectRgn(strip, box.left, y, box.right, y + 1);
        const int kind = strip && row ? ::CombineRgn(row, region, strip, RGN_AND) : ERROR;
        if (kind == NULLREGION)
            continue;
        RECT span{};
        if (kind == SIMPLEREGION && ::GetRgnBox(row, &span) == SIMPLEREGION) {
            const int from = std::max(span.left, box.left) - box.left;
            const int to = std::min(span.right, box.right) - box.left;
            if (from < to)
                std::fill(line + from, line + to, static_cast<unsigned char>(1));
            continue;
        }
        for (int x = box.left; x < box.right; ++x)
            line[x - box.left] = ::PtInRegion(region, x, y) ? 1 : 0;
    }
    ::DeleteObject(row);
    ::DeleteObject(strip);
    return inside;
}

} // namespace

void CGradient::FillRegion(CDC* dc, HRGN region, COLORREF start, COLORREF end, BOOL curve, double power)
{
    if (!dc || !region)
        return;
    RECT box{};
    if (::GetRgnBox(region, &box) == NULLREGION)
        return;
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
