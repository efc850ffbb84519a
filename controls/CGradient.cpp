#include "controls/CGradient.h"

#include "platform/gdi/Gdi.h"

#include <cmath>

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
    HDC hdc = dc->GetSafeHdc();
    for (int i = 0; i < n; ++i) {
        const int x = box.left + i;
        HBRUSH brush = ::CreateSolidBrush(ColumnColour(i, n, start, end, curve, power));
        int y = box.top;
        while (y < box.bottom) {
            while (y < box.bottom && !::PtInRegion(region, x, y))
                ++y;
            if (y >= box.bottom)
                break;
            int runEnd = y + 1;
            while (runEnd < box.bottom && ::PtInRegion(region, x, runEnd))
                ++runEnd;
            RECT run{x, y, x + 1, runEnd};
            ::FillRect(hdc, &run, brush);
            y = runEnd;
        }
        ::DeleteObject(brush);
    }
}
