/*
 * Builds a one-bit mask the size of a bitmap, set where its pixels match a given or sampled
 * colour, and blackens those pixels in the bitmap.
 */
#include "controls/ColourMask.h"

#include "platform/gdi/Gdi.h"

HBITMAP CreateColourMask(HBITMAP bitmap, COLORREF colour, const POINT* sampleAt)
{
    BITMAP info{};
    if (!bitmap || !::GetObject(bitmap, sizeof info, &info))
        return nullptr;
    HBITMAP mask = ::CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
    if (!mask)
        return nullptr;
    HDC source = ::CreateCompatibleDC(nullptr);
    HDC target = ::CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = ::SelectObject(source, bitmap);
    HGDIOBJ oldTarget = ::SelectObject(target, mask);
    // The first blit sets mask bits where pixels equal the source's background colour. The second
    // blit ANDs the mask back with white text and black background, so matched pixels turn black
    // and the others keep their colour.
    if (sampleAt && colour == 0xFF000000)
        colour = ::GetPixel(source, sampleAt->x, sampleAt->y);
    ::SetBkColor(source, colour);
    ::BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    ::SetTextColor(source, RGB(255, 255, 255));
    ::SetBkColor(source, RGB(0, 0, 0));
    ::BitBlt(source, 0, 0, info.bmWidth, info.bmHeight, target, 0, 0, SRCAND);
    ::SelectObject(source, oldSource);
    ::SelectObject(target, oldTarget);
    ::DeleteDC(source);
    ::DeleteDC(target);
    return mask;
}
