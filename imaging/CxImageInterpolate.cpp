// Reading colours between and outside pixels: overflow modes, point and area
// interpolation, and the interpolation kernels.
#include "imaging/CxImage.h"
#include "imaging/CxRect2.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr RGBQUAD kWhite = {255, 255, 255, 0};

BYTE ClampChannel(float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<BYTE>(v);
}

LONG WrapInto(std::int64_t v, LONG size)
{
    std::int64_t r = v % size;
    if (r < 0)
        r += size;
    return LONG(r);
}

LONG MirrorInto(std::int64_t v, LONG size)
{
    if (v < 0)
        return LONG((-v) % size);
    if (v >= size)
        return LONG(size - (v % size) - 1);
    return LONG(v);
}

float Sinc(float x)
{
    if (x == 0.0f)
        return 1.0f;
    float px = std::numbers::pi_v<float> * x;
    return std::sin(px) / px;
}

} // namespace

////////////////////////////////////////////////////////////////////////////////
// Overflow

void CxImage::OverflowCoordinates(LONG& x, LONG& y, OverflowMethod const ofMethod)
{
    if (IsInside(x, y) || head.biWidth <= 0 || head.biHeight <= 0)
        return;
    switch (ofMethod) {
    case OM_REPEAT:
        x = std::clamp<LONG>(x, 0, head.biWidth - 1);
        y = std::clamp<LONG>(y, 0, head.biHeight - 1);
        break;
    case OM_WRAP:
        x = WrapInto(x, head.biWidth);
        y = WrapInto(y, head.biHeight);
        break;
    case OM_MIRROR:
        x = MirrorInto(x, head.biWidth);
        y = MirrorInto(y, head.biHeight);
        break;
    default:
        break;
    }
}

void CxImage::OverflowCoordinates(float& x, float& y, OverflowMethod const ofMethod)
{
    float width = float(head.biWidth);
    float height = float(head.biHeight);
    if ((x >= 0 && x < width && y >= 0 && y < height) || width <= 0 || height <= 0)
        return;
    switch (ofMethod) {
    case OM_REPEAT:
        x = std::clamp(x, 0.0f, width - 1);
        y = std::clamp(y, 0.0f, height - 1);
        break;
    case OM_WRAP:
        x = std::fmod(x, width);
        y = std::fmod(y, height);
        if (x < 0)
            x += width;
        if (y < 0)
            y += height;
        break;
    case OM_MIRROR:
        if (x < 0)
            x = std::fmod(-x, width);
        else if (x >= width)
            x = width - (std::fmod(x, width) + 1);
        if (y < 0)
            y = std::fmod(-y, height);
        else if (y >= height)
            y = height - (std::fmod(y, height) + 1);
        break;
    default:
        break;
    }
}

RGBQUAD CxImage::GetPixelColorWithOverflow(LONG x, LONG y, OverflowMethod ofMethod, const RGBQUAD* rplColor)
{
    RGBQUAD replacement = rplColor ? *rplColor : kWhite;
    if (!pDib)
        return replacement;
    if (!IsInside(x, y)) {
        switch (ofMethod) {
        case OM_COLOR:
            return replacement;
        case OM_BACKGROUND:
            if (info.nBkgndIndex >= 0)
                return head.biBitCount < 24 ? GetPaletteColor(BYTE(info.nBkgndIndex)) : info.nBkgndColor;
            return replacement;
        case OM_TRANSPARENT:
            if (pAlpha) {
                replacement.rgbReserved = 0;
                return replacement;
            }
            if (info.nBkgndIndex >= 0)
                return head.biBitCount < 24 ? GetPaletteColor(BYTE(info.nBkgndIndex)) : info.nBkgndColor;
            return replacement;
        case OM_WRAP:
        case OM_REPEAT:
        case OM_MIRROR:
            OverflowCoordinates(x, y, ofMethod);
            break;
        default:
            return replacement;
        }
    }
    return BlindGetPixelColor(x, y, true);
}

////////////////////////////////////////////////////////////////////////////////
// Point interpolation

RGBQUAD CxImage::GetPixelColorInterpolated(float x, float y, InterpolationMethod inMethod, OverflowMethod ofMethod,
                                           const RGBQUAD* rplColor)
{
    if (!pDib)
        return rplColor ? *rplColor : kWhite;
    if (inMethod == IM_NEAREST_NEIGHBOUR)
        return GetPixelColorWithOverflow(LONG(std::floor(x + 0.5f)), LONG(std::floor(y + 0.5f)), ofMethod, rplColor);

    LONG width = head.biWidth;
    LONG height = head.biHeight;
    LONG xi = LONG(std::floor(x));
    LONG yi = LONG(std::floor(y));
    if (xi < -1 || xi >= width || yi < -1 || yi >= height) {
        if (ofMethod == OM_COLOR || ofMethod == OM_BACKGROUND || ofMethod == OM_TRANSPARENT)
            return GetPixelColorWithOverflow(-999, -999, ofMethod, rplColor);
        OverflowCoordinates(x, y, ofMethod);
        xi = LONG(std::floor(x));
        yi = LONG(std::floor(y));
    }

    if (inMethod == IM_BILINEAR) {
        if (xi >= 0 && yi >= 0 && xi < width - 1 && yi < height - 1 && head.biBitCount == 24) {
            // Fixed-point weights of 8 bits: the fast path for whole neighbourhoods.
            LONG wt1 = LONG((x - xi) * 256.0f);
            LONG wt2 = LONG((y - yi) * 256.0f);
            LONG wd = (wt1 * wt2) >> 8;
            LONG wb = wt1 - wd;
            LONG wc = wt2 - wd;
            LONG wa = 256 - wt1 - wc;
            const BYTE* p00 = BlindGetPixelPointer(xi, yi);
            const BYTE* p10 = p00 + 3;
            const BYTE* p01 = BlindGetPixelPointer(xi, yi + 1);
            const BYTE* p11 = p01 + 3;
            RGBQUAD c;
            c.rgbBlue = BYTE((wa * p00[0] + wb * p10[0] + wc * p01[0] + wd * p11[0]) >> 8);
            c.rgbGreen = BYTE((wa * p00[1] + wb * p10[1] + wc * p01[1] + wd * p11[1]) >> 8);
            c.rgbRed = BYTE((wa * p00[2] + wb * p10[2] + wc * p01[2] + wd * p11[2]) >> 8);
            c.rgbReserved = 0;
            if (pAlpha) {
                c.rgbReserved = BYTE((wa * BlindAlphaGet(xi, yi) + wb * BlindAlphaGet(xi + 1, yi) +
                                      wc * BlindAlphaGet(xi, yi + 1) + wd * BlindAlphaGet(xi + 1, yi + 1)) >>
                                     8);
            }
            return c;
        }
        float t1 = x - xi;
        float t2 = y - yi;
        float d = t1 * t2;
        float b = t1 - d;
        float c = t2 - d;
        float a = 1 - t1 - c;
        RGBQUAD r00 = GetPixelColorWithOverflow(xi, yi, ofMethod, rplColor);
        RGBQUAD r10 = GetPixelColorWithOverflow(xi + 1, yi, ofMethod, rplColor);
        RGBQUAD r01 = GetPixelColorWithOverflow(xi, yi + 1, ofMethod, rplColor);
        RGBQUAD r11 = GetPixelColorWithOverflow(xi + 1, yi + 1, ofMethod, rplColor);
        RGBQUAD out;
        out.rgbBlue = ClampChannel(a * r00.rgbBlue + b * r10.rgbBlue + c * r01.rgbBlue + d * r11.rgbBlue);
        out.rgbGreen = ClampChannel(a * r00.rgbGreen + b * r10.rgbGreen + c * r01.rgbGreen + d * r11.rgbGreen);
        out.rgbRed = ClampChannel(a * r00.rgbRed + b * r10.rgbRed + c * r01.rgbRed + d * r11.rgbRed);
        out.rgbReserved = 0;
        if (pAlpha) {
            out.rgbReserved = ClampChannel(a * r00.rgbReserved + b * r10.rgbReserved + c * r01.rgbReserved +
                                           d * r11.rgbReserved);
        }
        return out;
    }

    // Separable kernels over their support; the weights are normalised so a flat
    // area stays flat whatever the kernel.
    auto kernel = [inMethod](float t) -> float {
        switch (inMethod) {
        case IM_BSPLINE: return KernelBSpline(t);
        case IM_BICUBIC: return KernelCubic(t);
        case IM_BICUBIC2: return KernelGeneralizedCubic(t, 0.5f);
        case IM_LANCZOS: return KernelLanczosSinc(t, 3.0f);
        case IM_BOX: return KernelBox(t);
        case IM_HERMITE: return KernelHermite(t);
        case IM_HAMMING: return KernelHamming(t);
        case IM_SINC: return KernelSinc(t);
        case IM_BLACKMAN: return KernelBlackman(t);
        case IM_BESSEL: return KernelBessel(t);
        case IM_GAUSSIAN: return KernelGaussian(t);
        case IM_QUADRATIC: return KernelQuadratic(t);
        case IM_MITCHELL: return KernelMitchell(t);
        case IM_CATROM: return KernelCatrom(t);
        case IM_HANNING: return KernelHanning(t);
        case IM_POWER: return KernelPower(t);
        default: return KernelLinear(t);
        }
    };
    int first = inMethod == IM_LANCZOS ? -2 : -1;
    int last = inMethod == IM_LANCZOS ? 3 : 2;
    float sum[4] = {0, 0, 0, 0};
    float weightSum = 0;
    for (int m = first; m <= last; m++) {
        float wy = kernel(y - float(yi + m));
        if (wy == 0.0f)
            continue;
        for (int n = first; n <= last; n++) {
            float w = wy * kernel(x - float(xi + n));
            if (w == 0.0f)
                continue;
            RGBQUAD c = GetPixelColorWithOverflow(xi + n, yi + m, ofMethod, rplColor);
            sum[0] += w * c.rgbBlue;
            sum[1] += w * c.rgbGreen;
            sum[2] += w * c.rgbRed;
            sum[3] += w * c.rgbReserved;
            weightSum += w;
        }
    }
    if (weightSum != 0.0f) {
        for (float& s : sum)
            s /= weightSum;
    }
    RGBQUAD out{ClampChannel(sum[0]), ClampChannel(sum[1]), ClampChannel(sum[2]), 0};
    if (pAlpha)
        out.rgbReserved = ClampChannel(sum[3]);
    return out;
}

////////////////////////////////////////////////////////////////////////////////
// Area interpolation

RGBQUAD CxImage::GetAreaColorInterpolated(float const xc, float const yc, float const w, float const h,
                                          InterpolationMethod const inMethod, OverflowMethod const ofMethod,
                                          const RGBQUAD* const rplColor)
{
    if (w <= 1 && h <= 1)
        return GetPixelColorInterpolated(xc, yc, inMethod, ofMethod, rplColor);
    if (!pDib)
        return rplColor ? *rplColor : kWhite;

    CxRect2 area(xc - w / 2.0f, yc - h / 2.0f, xc + w / 2.0f, yc + h / 2.0f);
    LONG xi1 = LONG(area.botLeft.x + 0.5f);
    LONG yi1 = LONG(area.botLeft.y + 0.5f);
    LONG xi2 = LONG(area.topRight.x + 0.5f);
    LONG yi2 = LONG(area.topRight.y + 0.5f);
    bool both = w > 1 && h > 1;

    float sum[4] = {0, 0, 0, 0};
    for (LONG y = yi1; y <= yi2; y++) {
        for (LONG x = xi1; x <= xi2; x++) {
            CxRect2 pixel(float(x) - 0.5f, float(y) - 0.5f, float(x) + 0.5f, float(y) + 0.5f);
            CxRect2 cross = area.CrossSection(pixel);
            float weight = cross.Surface();
            if (weight <= 0.0f)
                continue;
            RGBQUAD c;
            if (both) {
                c = GetPixelColorWithOverflow(x, y, ofMethod, rplColor);
            } else {
                CxPoint2 centre = cross.Center();
                c = GetPixelColorInterpolated(centre.x, centre.y, inMethod, ofMethod, rplColor);
            }
            sum[0] += weight * c.rgbBlue;
            sum[1] += weight * c.rgbGreen;
            sum[2] += weight * c.rgbRed;
            sum[3] += weight * c.rgbReserved;
        }
    }
    float surface = area.Surface();
    RGBQUAD out{ClampChannel(sum[0] / surface), ClampChannel(sum[1] / surface), ClampChannel(sum[2] / surface), 0};
    if (pAlpha)
        out.rgbReserved = ClampChannel(sum[3] / surface);
    return out;
}

////////////////////////////////////////////////////////////////////////////////
// Kernels

float CxImage::KernelBSpline(const float x)
{
    float ax = std::fabs(x);
    if (ax < 1.0f)
        return (4.0f - 6.0f * ax * ax + 3.0f * ax * ax * ax) / 6.0f;
    if (ax < 2.0f) {
        float t = 2.0f - ax;
        return t * t * t / 6.0f;
    }
    return 0.0f;
}

float CxImage::KernelLinear(const float t)
{
    float at = std::fabs(t);
    return at < 1.0f ? 1.0f - at : 0.0f;
}

float CxImage::KernelCubic(const float t)
{
    return KernelGeneralizedCubic(t, -1.0f);
}

float CxImage::KernelGeneralizedCubic(const float t, const float a)
{
    float at = std::fabs(t);
    float at2 = at * at;
    float at3 = at2 * at;
    if (at <= 1.0f)
        return (a + 2.0f) * at3 - (a + 3.0f) * at2 + 1.0f;
    if (at < 2.0f)
        return a * at3 - 5.0f * a * at2 + 8.0f * a * at - 4.0f * a;
    return 0.0f;
}

float CxImage::KernelLanczosSinc(const float t, const float r)
{
    if (std::fabs(t) >= r)
        return 0.0f;
    return Sinc(t) * Sinc(t / r);
}

float CxImage::KernelBox(const float x)
{
    return (x >= -0.5f && x < 0.5f) ? 1.0f : 0.0f;
}

float CxImage::KernelHermite(const float x)
{
    float ax = std::fabs(x);
    if (ax >= 1.0f)
        return 0.0f;
    return (2.0f * ax - 3.0f) * ax * ax + 1.0f;
}

float CxImage::KernelHamming(const float x)
{
    if (x < -1.0f || x > 1.0f)
        return 0.0f;
    return (0.54f + 0.46f * std::cos(std::numbers::pi_v<float> * x)) * Sinc(x);
}

float CxImage::KernelSinc(const float x)
{
    return Sinc(x);
}

float CxImage::KernelBlackman(const float x)
{
    if (x < -1.0f || x > 1.0f)
        return 0.0f;
    float px = std::numbers::pi_v<float> * x;
    return 0.42f + 0.5f * std::cos(px) + 0.08f * std::cos(2.0f * px);
}

float CxImage::KernelBessel_Order1(float x)
{
    return float(std::cyl_bessel_j(1.0, double(std::fabs(x)))) * (x < 0 ? -1.0f : 1.0f);
}

float CxImage::KernelBessel(const float x)
{
    if (x == 0.0f)
        return std::numbers::pi_v<float> / 4.0f;
    return KernelBessel_Order1(std::numbers::pi_v<float> * x) / (2.0f * x);
}

float CxImage::KernelGaussian(const float x)
{
    return std::exp(-2.0f * x * x) * std::sqrt(2.0f / std::numbers::pi_v<float>);
}

float CxImage::KernelQuadratic(const float x)
{
    float ax = std::fabs(x);
    if (ax < 0.5f)
        return 0.75f - ax * ax;
    if (ax < 1.5f) {
        float t = ax - 1.5f;
        return 0.5f * t * t;
    }
    return 0.0f;
}

float CxImage::KernelMitchell(const float x)
{
    constexpr float b = 1.0f / 3.0f;
    constexpr float c = 1.0f / 3.0f;
    float ax = std::fabs(x);
    float ax2 = ax * ax;
    float ax3 = ax2 * ax;
    if (ax < 1.0f)
        return ((12 - 9 * b - 6 * c) * ax3 + (-18 + 12 * b + 6 * c) * ax2 + (6 - 2 * b)) / 6.0f;
    if (ax < 2.0f)
        return ((-b - 6 * c) * ax3 + (6 * b + 30 * c) * ax2 + (-12 * b - 48 * c) * ax + (8 * b + 24 * c)) / 6.0f;
    return 0.0f;
}

float CxImage::KernelCatrom(const float x)
{
    return KernelGeneralizedCubic(x, -0.5f);
}

float CxImage::KernelHanning(const float x)
{
    if (x < -1.0f || x > 1.0f)
        return 0.0f;
    return (0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * x)) * Sinc(x);
}

float CxImage::KernelPower(const float x, const float a)
{
    float ax = std::fabs(x);
    if (ax >= 1.0f)
        return 0.0f;
    return 1.0f - std::pow(ax, a);
}
