// Reading colours between and outside pixels: overflow modes, point and area
// interpolation, and the interpolation kernels.
#include "imaging/CxImage.h"
#include "imaging/CxRect2.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The fallback colour when no replacement is given: white with reserved byte 0.
constexpr RGBQUAD kWhite = {255, 255, 255, 0};

// Clamps to 0..255 and truncates any fraction: 127.9 gives 127 and -3 gives 0.
BYTE ClampChannel(float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<BYTE>(v);
}

// A modulo that stays non-negative: with size 10, v = -1 gives 9 and v = 23 gives 3.
LONG WrapInto(std::int64_t v, LONG size)
{
    std::int64_t r = v % size;
    if (r < 0)
        r += size;
    return LONG(r);
}

// Reflects a coordinate back into 0..size-1: with size 10, -3 gives 3, 10 gives 9 and 12 gives 7.
// In 64 bits, -v cannot overflow even for the most negative LONG.
LONG MirrorInto(std::int64_t v, LONG size)
{
    if (v < 0)
        return LONG((-v) % size);
    if (v >= size)
        return LONG(size - (v % size) - 1);
    return LONG(v);
}

// Normalised sinc, sin(πx)/(πx), with its limit of 1 returned at 0.
float Sinc(float x)
{
    if (x == 0.0f)
        return 1.0f;
    float px = std::numbers::pi_v<float> * x;
    return std::sin(px) / px;
}

// A linear tent of half-width 1; it is the kernel used for any method the switch below does not
// name.
float Triangle(float t)
{
    float at = std::fabs(t);
    return at < 1.0f ? 1.0f - at : 0.0f;
}

// Bessel function of the first kind, order 1 (odd in x).
float BesselJ1(float x)
{
    // The Bessel function is evaluated at |x|, and the sign is put back afterwards.
    return float(std::cyl_bessel_j(1.0, double(std::fabs(x)))) * (x < 0 ? -1.0f : 1.0f);
}

} // namespace

////////////////////////////////////////////////////////////////////////////////
// Overflow

void CxImage::ApplyOverflow(LONG& x, LONG& y, OverflowMethod const overflow)
{
    // Points inside the image are left alone, as is every point of an empty image, which also
    // keeps the modulo from dividing by zero. Methods other than repeat, wrap and mirror leave the
    // point unchanged.
    if (IsInside(x, y) || m_header.biWidth <= 0 || m_header.biHeight <= 0)
        return;
    switch (overflow) {
    case OverflowRepeat:
        // Repeat clamps to the nearest edge pixel: x = -5 becomes 0 and x = width + 3 becomes
        // width - 1.
        x = std::clamp<LONG>(x, 0, m_header.biWidth - 1);
        y = std::clamp<LONG>(y, 0, m_header.biHeight - 1);
        break;
    case OverflowWrap:
        x = WrapInto(x, m_header.biWidth);
        y = WrapInto(y, m_header.biHeight);
        break;
    case OverflowMirror:
        x = MirrorInto(x, m_header.biWidth);
        y = MirrorInto(y, m_header.biHeight);
        break;
    default:
        break;
    }
}

// The float form of the same mapping, which keeps the fractional position for interpolation.
// Example with width 10: wrap takes -0.5 to 9.5, and mirror takes -2.5 to 2.5 and 12.5 to 6.5.
void CxImage::ApplyOverflow(float& x, float& y, OverflowMethod const overflow)
{
    float width = float(m_header.biWidth);
    float height = float(m_header.biHeight);
    if ((x >= 0 && x < width && y >= 0 && y < height) || width <= 0 || height <= 0)
        return;
    switch (overflow) {
    case OverflowRepeat:
        // Clamping stops at width - 1, so a repeated point never lies past the last pixel index.
        x = std::clamp(x, 0.0f, width - 1);
        y = std::clamp(y, 0.0f, height - 1);
        break;
    case OverflowWrap:
        x = std::fmod(x, width);
        y = std::fmod(y, height);
        if (x < 0)
            x += width;
        if (y < 0)
            y += height;
        break;
    case OverflowMirror:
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

// Reads one pixel, with the overflow method deciding what a point outside the image yields; with
// no image at all it returns the fallback.
RGBQUAD CxImage::GetPixelColorWithOverflow(LONG x, LONG y, OverflowMethod overflow, const RGBQUAD* replacement)
{
    RGBQUAD fallback = replacement ? *replacement : kWhite;
    if (!m_dib)
        return fallback;
    if (!IsInside(x, y)) {
        switch (overflow) {
        case OverflowColour:
            return fallback;
        case OverflowBackground:
            // Background gives the transparent colour, taken from the palette below 24 bits or
            // from the stored transparent colour otherwise; with no transparent colour it gives
            // the fallback.
            if (m_info.transIndex >= 0)
                return m_header.biBitCount < 24 ? GetPaletteColor(BYTE(m_info.transIndex)) : m_info.transColour;
            return fallback;
        case OverflowTransparent:
            // Transparent with an alpha plane returns the fallback with its reserved byte cleared;
            // without one it behaves like background.
            if (m_alpha) {
                fallback.rgbReserved = 0;
                return fallback;
            }
            if (m_info.transIndex >= 0)
                return m_header.biBitCount < 24 ? GetPaletteColor(BYTE(m_info.transIndex)) : m_info.transColour;
            return fallback;
        case OverflowWrap:
        case OverflowRepeat:
        case OverflowMirror:
            // Wrap, repeat and mirror move the point inside and then fall through to the read
            // below.
            ApplyOverflow(x, y, overflow);
            break;
        default:
            return fallback;
        }
    }
    return BlindGetPixelColor(x, y, true);
}

////////////////////////////////////////////////////////////////////////////////
// Point interpolation

RGBQUAD CxImage::GetPixelColorInterpolated(float x, float y, InterpolationMethod interpolation, OverflowMethod overflow,
                                           const RGBQUAD* replacement)
{
    // Returns the colour at a fractional position using nearest, bilinear or a separable kernel;
    // without an image it returns the fallback.
    if (!m_dib)
        return replacement ? *replacement : kWhite;
    if (interpolation == InterpolateNearest)
        return GetPixelColorWithOverflow(LONG(std::floor(x + 0.5f)), LONG(std::floor(y + 0.5f)), overflow, replacement);

    LONG width = m_header.biWidth;
    LONG height = m_header.biHeight;
    LONG xi = LONG(std::floor(x));
    LONG yi = LONG(std::floor(y));
    // xi = -1 is still accepted, because its neighbourhood reaches pixel 0. Further out,
    // colour-type methods return their outside colour by asking for a point with negative
    // coordinates, which is always outside; the other methods first move the point into the image.
    if (xi < -1 || xi >= width || yi < -1 || yi >= height) {
        if (overflow == OverflowColour || overflow == OverflowBackground || overflow == OverflowTransparent)
            return GetPixelColorWithOverflow(-999, -999, overflow, replacement);
        ApplyOverflow(x, y, overflow);
        xi = LONG(std::floor(x));
        yi = LONG(std::floor(y));
    }

    if (interpolation == InterpolateBilinear) {
        // Fast path, taken when the whole 2×2 neighbourhood is inside and pixels are 3 bytes:
        // neighbours are read by pointer with 8-bit fixed-point weights.
        if (xi >= 0 && yi >= 0 && xi < width - 1 && yi < height - 1 && m_header.biBitCount == 24) {
            // Fixed-point weights of 8 bits: the fast path for whole neighbourhoods.
            LONG wt1 = LONG((x - xi) * 256.0f);
            LONG wt2 = LONG((y - yi) * 256.0f);
            // The four weights always sum to 256. Example: fractions 0.5 and 0.25 give wt1 = 128,
            // wt2 = 64, wd = 32, wb = 96, wc = 32 and wa = 96.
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
            if (m_alpha) {
                c.rgbReserved = BYTE((wa * BlindAlphaGet(xi, yi) + wb * BlindAlphaGet(xi + 1, yi) +
                                      wc * BlindAlphaGet(xi, yi + 1) + wd * BlindAlphaGet(xi + 1, yi + 1)) >>
                                     8);
            }
            return c;
        }
        // The general bilinear weights are a = (1-t1)(1-t2), b = t1(1-t2), c = (1-t1)t2 and d =
        // t1t2. Each corner is read through the overflow method, so edges and other depths work
        // here.
        float t1 = x - xi;
        float t2 = y - yi;
        float d = t1 * t2;
        float b = t1 - d;
        float c = t2 - d;
        float a = 1 - t1 - c;
        RGBQUAD r00 = GetPixelColorWithOverflow(xi, yi, overflow, replacement);
        RGBQUAD r10 = GetPixelColorWithOverflow(xi + 1, yi, overflow, replacement);
        RGBQUAD r01 = GetPixelColorWithOverflow(xi, yi + 1, overflow, replacement);
        RGBQUAD r11 = GetPixelColorWithOverflow(xi + 1, yi + 1, overflow, replacement);
        RGBQUAD out;
        out.rgbBlue = ClampChannel(a * r00.rgbBlue + b * r10.rgbBlue + c * r01.rgbBlue + d * r11.rgbBlue);
        out.rgbGreen = ClampChannel(a * r00.rgbGreen + b * r10.rgbGreen + c * r01.rgbGreen + d * r11.rgbGreen);
        out.rgbRed = ClampChannel(a * r00.rgbRed + b * r10.rgbRed + c * r01.rgbRed + d * r11.rgbRed);
        // The reserved byte carries alpha only when an alpha plane exists; otherwise it is 0.
        out.rgbReserved = 0;
        if (m_alpha) {
            out.rgbReserved = ClampChannel(a * r00.rgbReserved + b * r10.rgbReserved + c * r01.rgbReserved +
                                           d * r11.rgbReserved);
        }
        return out;
    }

    // Separable kernels over their support; the weights are normalised so a flat
    // area stays flat whatever the kernel.
    auto kernel = [interpolation](float t) -> float {
        switch (interpolation) {
        case InterpolateBSpline: return KernelBSpline(t);
        case InterpolateBicubic: return KernelCubic(t);
        case InterpolateBicubic2: return KernelGeneralizedCubic(t, 0.5f);
        case InterpolateLanczos: return KernelLanczosSinc(t, 3.0f);
        case InterpolateBox: return KernelBox(t);
        case InterpolateHermite: return KernelHermite(t);
        case InterpolateHamming: return KernelHamming(t);
        case InterpolateSinc: return KernelSinc(t);
        case InterpolateBlackman: return KernelBlackman(t);
        case InterpolateBessel: return KernelBessel(t);
        case InterpolateGaussian: return KernelGaussian(t);
        case InterpolateQuadratic: return KernelQuadratic(t);
        case InterpolateMitchell: return KernelMitchell(t);
        case InterpolateCatmullRom: return KernelCatrom(t);
        case InterpolateHanning: return KernelHanning(t);
        case InterpolatePower: return KernelPower(t);
        default: return Triangle(t);
        }
    };
    // Most kernels take four taps, xi-1..xi+2; Lanczos of radius 3 takes six, xi-2..xi+3. Kernels
    // with wider support are cut to these taps.
    int first = interpolation == InterpolateLanczos ? -2 : -1;
    int last = interpolation == InterpolateLanczos ? 3 : 2;
    float sum[4] = {0, 0, 0, 0};
    float weightSum = 0;
    for (int m = first; m <= last; m++) {
        float wy = kernel(y - float(yi + m));
        // Rows and taps with zero weight are skipped, and their pixels are never read.
        if (wy == 0.0f)
            continue;
        for (int n = first; n <= last; n++) {
            float w = wy * kernel(x - float(xi + n));
            if (w == 0.0f)
                continue;
            RGBQUAD c = GetPixelColorWithOverflow(xi + n, yi + m, overflow, replacement);
            sum[0] += w * c.rgbBlue;
            sum[1] += w * c.rgbGreen;
            sum[2] += w * c.rgbRed;
            sum[3] += w * c.rgbReserved;
            weightSum += w;
        }
    }
    // If every weight was zero, the sums stay 0 and the result is black.
    if (weightSum != 0.0f) {
        for (float& s : sum)
            s /= weightSum;
    }
    RGBQUAD out{ClampChannel(sum[0]), ClampChannel(sum[1]), ClampChannel(sum[2]), 0};
    if (m_alpha)
        out.rgbReserved = ClampChannel(sum[3]);
    return out;
}

////////////////////////////////////////////////////////////////////////////////
// Area interpolation

RGBQUAD CxImage::GetAreaColorInterpolated(float const xc, float const yc, float const w, float const h,
                                          InterpolationMethod const interpolation, OverflowMethod const overflow,
                                          const RGBQUAD* const replacement)
{
    // An area no larger than a pixel in both directions falls back to point interpolation.
    if (w <= 1 && h <= 1)
        return GetPixelColorInterpolated(xc, yc, interpolation, overflow, replacement);
    if (!m_dib)
        return replacement ? *replacement : kWhite;

    // The area is a rectangle centred on (xc, yc). Each pixel counts as a unit square centred on
    // its integer coordinates and is weighted by its overlap with the area. Example: w = h = 2 at
    // (5, 5) covers 4..6, so on each axis pixels 4 and 6 get half weight and pixel 5 full weight,
    // and the weights total 4.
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
            // When both sides exceed one pixel, each pixel is read as it is. When one side is
            // thin, the colour is interpolated at the centre of the overlap, so the sub-pixel
            // position still counts.
            if (both) {
                c = GetPixelColorWithOverflow(x, y, overflow, replacement);
            } else {
                CxPoint2 centre = cross.Center();
                c = GetPixelColorInterpolated(centre.x, centre.y, interpolation, overflow, replacement);
            }
            sum[0] += weight * c.rgbBlue;
            sum[1] += weight * c.rgbGreen;
            sum[2] += weight * c.rgbRed;
            sum[3] += weight * c.rgbReserved;
        }
    }
    // Each channel is the overlap-weighted sum divided by the area's surface.
    float surface = area.Surface();
    RGBQUAD out{ClampChannel(sum[0] / surface), ClampChannel(sum[1] / surface), ClampChannel(sum[2] / surface), 0};
    if (m_alpha)
        out.rgbReserved = ClampChannel(sum[3] / surface);
    return out;
}

////////////////////////////////////////////////////////////////////////////////
// Kernels

float CxImage::KernelBSpline(const float x)
{
    // Cubic B-spline with support 2: 2/3 at 0, 1/6 at ±1 and never negative.
    float ax = std::fabs(x);
    if (ax < 1.0f)
        return (4.0f - 6.0f * ax * ax + 3.0f * ax * ax * ax) / 6.0f;
    if (ax < 2.0f) {
        float t = 2.0f - ax;
        return t * t * t / 6.0f;
    }
    return 0.0f;
}

float CxImage::KernelCubic(const float t)
{
    return KernelGeneralizedCubic(t, -1.0f);
}

// A cubic family with parameter a; for any a it is 1 at 0 and 0 at ±1 and ±2. KernelCubic uses a =
// -1, KernelCatrom uses a = -0.5, and the Bicubic2 method passes 0.5.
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
    // Lanczos: sinc windowed by a sinc r times wider, zero from |t| = r outward; interpolation
    // uses r = 3.
    if (std::fabs(t) >= r)
        return 0.0f;
    return Sinc(t) * Sinc(t / r);
}

float CxImage::KernelBox(const float x)
{
    // The interval is half-open, so a point exactly between two pixels falls into one box only.
    return (x >= -0.5f && x < 0.5f) ? 1.0f : 0.0f;
}

float CxImage::KernelHermite(const float x)
{
    float ax = std::fabs(x);
    if (ax >= 1.0f)
        return 0.0f;
    // 2|x|³ - 3|x|² + 1: 1 at 0 and 0 at ±1, with zero slope at both ends.
    return (2.0f * ax - 3.0f) * ax * ax + 1.0f;
}

float CxImage::KernelHamming(const float x)
{
    // Sinc under a Hamming window on [-1, 1]; at ±1 the window is 0.08.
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
    // The Blackman window itself on [-1, 1]: 0.42 + 0.5 + 0.08 = 1 at 0 and 0 at ±1.
    if (x < -1.0f || x > 1.0f)
        return 0.0f;
    float px = std::numbers::pi_v<float> * x;
    return 0.42f + 0.5f * std::cos(px) + 0.08f * std::cos(2.0f * px);
}

float CxImage::KernelBessel(const float x)
{
    // J1(πx)/(2x), with its limit π/4 given directly at 0; it has no cut-off, so only the tap
    // range bounds it.
    if (x == 0.0f)
        return std::numbers::pi_v<float> / 4.0f;
    return BesselJ1(std::numbers::pi_v<float> * x) / (2.0f * x);
}

float CxImage::KernelGaussian(const float x)
{
    // A Gaussian scaled by √(2/π), about 0.798 at 0. It never reaches zero, so every tap in range
    // contributes.
    return std::exp(-2.0f * x * x) * std::sqrt(2.0f / std::numbers::pi_v<float>);
}

float CxImage::KernelQuadratic(const float x)
{
    // Quadratic B-spline: 0.75 at 0; its two pieces meet at 0.5 with value 0.5 and reach 0 at 1.5.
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
    // Mitchell–Netravali cubic with B = C = 1/3: 8/9 at 0, with support 2.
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
    // Sinc under a Hann window, which falls to 0 at ±1.
    if (x < -1.0f || x > 1.0f)
        return 0.0f;
    return (0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * x)) * Sinc(x);
}

// 1 - |x|^a for |x| < 1. The switch above passes x alone, so a comes from the declaration's
// default.
float CxImage::KernelPower(const float x, const float a)
{
    float ax = std::fabs(x);
    if (ax >= 1.0f)
        return 0.0f;
    return 1.0f - std::pow(ax, a);
}
