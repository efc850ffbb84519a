// The pixel side of drawing an image: sampling (nearest, or smoothed by bilinear and
// area interpolation) and blending by the transparent index or colour, the alpha
// plane, the alpha maximum and the palette's alpha.
#include "imaging/CxImage.h"

#include <algorithm>
#include <cmath>

// Zero in either size, no image or a disabled image means nothing is drawn; a negative size stands
// for the image's own size.
bool CxImage::DrawnSize(LONG& cx, LONG& cy) const
{
    if (!m_dib || !m_info.enabled || cx == 0 || cy == 0)
        return false;
    if (cx < 0)
        cx = m_header.biWidth;
    if (cy < 0)
        cy = m_header.biHeight;
    return true;
}

bool CxImage::DrawToBuffer(const DrawTarget& target, LONG x, LONG y, LONG cx, LONG cy, bool smooth)
{
    if (!target.bits || target.width <= 0 || target.height <= 0 || !DrawnSize(cx, cy))
        return false;
    LONG width = m_header.biWidth;
    LONG height = m_header.biHeight;
    // Source pixels per target pixel: drawing 200 columns into 100 gives 2.
    float fx = float(width) / float(cx);
    float fy = float(height) / float(cy);
    bool oneToOne = cx == width && cy == height;
    bool blended = m_info.transIndex >= 0 || m_alpha || m_info.paletteAlphaEnabled;
    LONG paintBottom = target.top + target.height;
    RGBQUAD transColour = GetTransColor();

    for (LONG yy = 0; yy < target.height; yy++) {
        // Target rows count down from the target's top, but the source row is found by measuring
        // back from height; it is then clamped to a valid row.
        float dy = float(height) - float(paintBottom - yy - y) * fy;
        LONG sy = std::clamp<LONG>(LONG(std::floor(dy)), 0, height - 1);
        BYTE* out = target.bits + size_t(yy) * size_t(target.stride);
        for (LONG xx = 0; xx < target.width; xx++, out += 3) {
            float dx = float(xx + target.left - x) * fx;
            LONG sx = std::clamp<LONG>(LONG(std::floor(dx)), 0, width - 1);
            RGBQUAD c;
            // When shrinking both ways, an area average is used, otherwise bilinear sampling; the
            // −0.5 moves to pixel centres.
            if (smooth && !oneToOne) {
                if (fx > 1 && fy > 1)
                    c = GetAreaColorInterpolated(dx - 0.5f, dy - 0.5f, fx, fy, InterpolateBilinear, OverflowRepeat);
                else
                    c = GetPixelColorInterpolated(dx - 0.5f, dy - 0.5f, InterpolateBilinear, OverflowRepeat);
            } else {
                c = BlindGetPixelColor(sx, sy, false);
            }
            if (!blended) {
                out[0] = c.rgbBlue;
                out[1] = c.rgbGreen;
                out[2] = c.rgbRed;
                continue;
            }
            if (m_info.transIndex >= 0) {
                // Paletted images compare the pixel index, others compare its colour with the
                // transparent colour.
                bool transparent = m_header.biClrUsed
                                       ? BlindGetPixelIndex(sx, sy) == m_info.transIndex
                                       : (c.rgbBlue == transColour.rgbBlue && c.rgbGreen == transColour.rgbGreen &&
                                          c.rgbRed == transColour.rgbRed);
                if (transparent)
                    continue;
            }
            LONG a = m_alpha ? BlindAlphaGet(sx, sy) : 255;
            // Scales by alphaMax: a = 255 with alphaMax 127 gives (255 × 128) >> 8 = 127. Palette
            // alpha scales the result the same way.
            a = (a * (1 + m_info.alphaMax)) >> 8;
            if (m_header.biClrUsed && m_info.paletteAlphaEnabled)
                a = (a * (1 + GetPaletteColor(BlindGetPixelIndex(sx, sy)).rgbReserved)) >> 8;
            if (a == 0)
                continue;
            if (a == 255) {
                out[0] = c.rgbBlue;
                out[1] = c.rgbGreen;
                out[2] = c.rgbRed;
                continue;
            }
            // Blends with >> 8 rather than dividing by 255, so mixed pixels come out slightly
            // darker.
            out[0] = BYTE((out[0] * (255 - a) + c.rgbBlue * a) >> 8);
            out[1] = BYTE((out[1] * (255 - a) + c.rgbGreen * a) >> 8);
            out[2] = BYTE((out[2] * (255 - a) + c.rgbRed * a) >> 8);
        }
    }
    return true;
}
