// Pixel access, palette, byte order helpers, alpha and selection planes.
#include "imaging/CxImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Byte count of a plane with one byte per pixel, as the alpha and selection planes are; width is
// widened to size_t before the multiply, so the product is not formed in 32-bit DWORD arithmetic.
size_t PlaneSize(DWORD width, DWORD height)
{
    return size_t{width} * height;
}

} // namespace

////////////////////////////////////////////////////////////////////////////////
// Pixels

bool CxImage::IsInside(LONG x, LONG y) const
{
    // Half-open test against the header size: x in [0, width), y in [0, height). Negative
    // coordinates fail, and the Blind accessors rely on callers passing only points that pass
    // here.
    return 0 <= y && y < m_header.biHeight && 0 <= x && x < m_header.biWidth;
}

// No buffer or bounds checks. At 4 bpp two pixels share a byte, even x in the high nibble: x = 5
// reads byte 2 with shift 0. At 1 bpp, x = 10 reads byte 1 with shift 7 - 2 = 5. Depths without an
// index return 0.
BYTE CxImage::BlindGetPixelIndex(LONG x, LONG y)
{
    BYTE* row = m_info.firstRow + size_t(y) * m_info.rowStride;
    switch (m_header.biBitCount) {
    case 8: return row[x];
    case 4: return static_cast<BYTE>((row[x >> 1] >> (4 * (1 - x % 2))) & 0x0F);
    case 1: return static_cast<BYTE>((row[x >> 3] >> (7 - x % 8)) & 0x01);
    default: return 0;
    }
}

// With no buffer or no palette the answer is 0. A point outside the image yields the transparent
// index when one is set, otherwise the first byte of the first row.
BYTE CxImage::GetPixelIndex(LONG x, LONG y)
{
    if (!m_dib || m_header.biClrUsed == 0)
        return 0;
    if (!IsInside(x, y)) {
        if (m_info.transIndex >= 0)
            return static_cast<BYTE>(m_info.transIndex);
        return *m_info.firstRow;
    }
    return BlindGetPixelIndex(x, y);
}

// Read-modify-write of one field: the mask clears only this pixel's bits and the index is cut to
// the field width, so at 4 bpp an index of 0x13 stores 3 and the neighbouring nibble is kept.
void CxImage::BlindSetPixelIndex(LONG x, LONG y, BYTE i)
{
    BYTE* row = m_info.firstRow + size_t(y) * m_info.rowStride;
    switch (m_header.biBitCount) {
    case 8:
        row[x] = i;
        return;
    case 4: {
        BYTE& b = row[x >> 1];
        int shift = 4 * (1 - x % 2);
        b = static_cast<BYTE>((b & ~(0x0F << shift)) | ((i & 0x0F) << shift));
        return;
    }
    case 1: {
        BYTE& b = row[x >> 3];
        int shift = 7 - x % 8;
        b = static_cast<BYTE>((b & ~(1 << shift)) | ((i & 0x01) << shift));
        return;
    }
    default: return;
    }
}

void CxImage::SetPixelIndex(LONG x, LONG y, BYTE i)
{
    if (!m_dib || m_header.biClrUsed == 0 || !IsInside(x, y))
        return;
    BlindSetPixelIndex(x, y, i);
}

// Palette images return the whole entry, reserved byte included; 24-bit images read blue, green,
// red at x * 3 with reserved 0. When asked for, and when a plane exists, the alpha level replaces
// the reserved byte.
RGBQUAD CxImage::BlindGetPixelColor(LONG x, LONG y, bool bGetAlpha)
{
    RGBQUAD c;
    if (m_header.biClrUsed) {
        c = GetPaletteColor(BlindGetPixelIndex(x, y));
    } else {
        BYTE* p = m_info.firstRow + size_t(y) * m_info.rowStride + size_t(x) * 3;
        c.rgbBlue = p[0];
        c.rgbGreen = p[1];
        c.rgbRed = p[2];
        c.rgbReserved = 0;
    }
    if (bGetAlpha && m_alpha)
        c.rgbReserved = BlindAlphaGet(x, y);
    return c;
}

// Outside the image, a transparent image answers with its transparent colour (the palette entry
// below 24 bpp); otherwise the point falls back to pixel (0, 0). With no buffer the result is all
// zero.
RGBQUAD CxImage::GetPixelColor(LONG x, LONG y, bool bGetAlpha)
{
    RGBQUAD c = {0, 0, 0, 0};
    if (!m_dib)
        return c;
    if (!IsInside(x, y)) {
        if (m_info.transIndex >= 0) {
            if (m_header.biBitCount < 24)
                return GetPaletteColor(static_cast<BYTE>(m_info.transIndex));
            return m_info.transColour;
        }
        x = 0;
        y = 0;
    }
    return BlindGetPixelColor(x, y, bGetAlpha);
}

// Palette images store the nearest entry from GetNearestIndex, so the colour may change. The alpha
// write goes through AlphaSet, which does nothing without a plane.
void CxImage::BlindSetPixelColor(LONG x, LONG y, RGBQUAD c, bool bSetAlpha)
{
    if (m_header.biClrUsed) {
        BlindSetPixelIndex(x, y, GetNearestIndex(c));
    } else {
        BYTE* p = m_info.firstRow + size_t(y) * m_info.rowStride + size_t(x) * 3;
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
    }
    if (bSetAlpha)
        AlphaSet(x, y, c.rgbReserved);
}

void CxImage::SetPixelColor(LONG x, LONG y, RGBQUAD c, bool bSetAlpha)
{
    if (!m_dib || !IsInside(x, y))
        return;
    BlindSetPixelColor(x, y, c, bSetAlpha);
}

void CxImage::SetPixelColor(LONG x, LONG y, COLORREF cr)
{
    SetPixelColor(x, y, RGBtoRGBQUAD(cr));
}

// Only 24-bit images give a direct pointer; palette images and an empty image give null. The point
// itself is not checked.
BYTE* CxImage::BlindGetPixelPointer(LONG x, LONG y)
{
    if (!m_dib || m_header.biClrUsed)
        return nullptr;
    return m_info.firstRow + size_t(y) * m_info.rowStride + size_t(x) * 3;
}

RGBQUAD CxImage::GetTransColor()
{
    if (m_header.biBitCount < 24 && m_info.transIndex >= 0)
        return GetPaletteColor(static_cast<BYTE>(m_info.transIndex));
    return m_info.transColour;
}

bool CxImage::IsTransparent() const
{
    return m_info.transIndex >= 0;
}

// Non-positive values fall back to 96. Pixels per metre is dpi / 0.0254, rounded: 96 gives
// 3779.53, and floor(3780.03) = 3780. The buffer's own header is updated too, so both copies
// agree.
void CxImage::SetXDPI(LONG dpi)
{
    if (dpi <= 0)
        dpi = 96;
    m_info.xDpi = dpi;
    m_header.biXPelsPerMeter = ClampToLong(std::floor(dpi * 10000.0 / 254.0 + 0.5));
    if (m_dib)
        static_cast<BITMAPINFOHEADER*>(m_dib)->biXPelsPerMeter = m_header.biXPelsPerMeter;
}

void CxImage::SetYDPI(LONG dpi)
{
    if (dpi <= 0)
        dpi = 96;
    m_info.yDpi = dpi;
    m_header.biYPelsPerMeter = ClampToLong(std::floor(dpi * 10000.0 / 254.0 + 0.5));
    if (m_dib)
        static_cast<BITMAPINFOHEADER*>(m_dib)->biYPelsPerMeter = m_header.biYPelsPerMeter;
}

////////////////////////////////////////////////////////////////////////////////
// Palette

RGBQUAD* CxImage::GetPalette() const
{
    // The palette lies directly after the BITMAPINFOHEADER at the start of the DIB block.
    if (m_dib && m_header.biClrUsed)
        return reinterpret_cast<RGBQUAD*>(static_cast<BYTE*>(m_dib) + sizeof(BITMAPINFOHEADER));
    return nullptr;
}

RGBQUAD CxImage::GetPaletteColor(BYTE idx)
{
    RGBQUAD c = {0, 0, 0, 0};
    if (RGBQUAD* pal = GetPalette(); pal && idx < m_header.biClrUsed)
        c = pal[idx];
    return c;
}

// Fails only when there is no palette; an out-of-range index still succeeds and reports black.
bool CxImage::GetPaletteColor(BYTE i, BYTE* r, BYTE* g, BYTE* b)
{
    RGBQUAD* pal = GetPalette();
    if (!pal)
        return false;
    RGBQUAD c = i < m_header.biClrUsed ? pal[i] : RGBQUAD{0, 0, 0, 0};
    *r = c.rgbRed;
    *g = c.rgbGreen;
    *b = c.rgbBlue;
    return true;
}

// Squared RGB distance to each entry, keeping the first minimum (strict <) and stopping at an
// exact match. The starting best, 200000, is above the largest possible distance, 3 * 255^2 =
// 195075, so entry 0 is always taken as a candidate. A one-colour cache keyed on all four bytes
// skips the search, so every palette edit must clear nearestCacheValid.
BYTE CxImage::GetNearestIndex(RGBQUAD c)
{
    RGBQUAD* pal = GetPalette();
    if (!pal)
        return 0;
    DWORD key;
    std::memcpy(&key, &c, sizeof key);
    DWORD cached;
    std::memcpy(&cached, &m_info.nearestCacheColour, sizeof cached);
    if (m_info.nearestCacheValid && key == cached)
        return m_info.nearestCacheIndex;
    m_info.nearestCacheColour = c;
    m_info.nearestCacheValid = true;

    // When biClrImportant is set, only that many leading entries are searched, never more than
    // biClrUsed.
    DWORD entries = m_header.biClrImportant ? m_header.biClrImportant : m_header.biClrUsed;
    if (entries > m_header.biClrUsed)
        entries = m_header.biClrUsed;
    long best = 200000;
    BYTE bestIndex = 0;
    for (DWORD i = 0; i < entries; i++) {
        long db = long{pal[i].rgbBlue} - c.rgbBlue;
        long dg = long{pal[i].rgbGreen} - c.rgbGreen;
        long dr = long{pal[i].rgbRed} - c.rgbRed;
        long distance = db * db + dg * dg + dr * dr;
        if (distance == 0) {
            bestIndex = static_cast<BYTE>(i);
            break;
        }
        if (distance < best) {
            best = distance;
            bestIndex = static_cast<BYTE>(i);
        }
    }
    m_info.nearestCacheIndex = bestIndex;
    return bestIndex;
}

// The red, green, blue arguments are put into RGBQUAD's blue, green, red, reserved layout, with
// alpha in rgbReserved.
void CxImage::SetPaletteColor(BYTE idx, BYTE r, BYTE g, BYTE b, BYTE alpha)
{
    SetPaletteColor(idx, RGBQUAD{b, g, r, alpha});
}

void CxImage::SetPaletteColor(BYTE idx, RGBQUAD c)
{
    RGBQUAD* pal = GetPalette();
    if (pal && idx < m_header.biClrUsed) {
        pal[idx] = c;
        m_info.nearestCacheValid = false;
    }
}

void CxImage::SetPalette(const RGBQUAD* pPal, DWORD nColors)
{
    RGBQUAD* pal = GetPalette();
    if (!pPal || !pal)
        return;
    size_t bytes = std::min<size_t>(size_t{nColors} * sizeof(RGBQUAD), GetPaletteSize());
    std::memcpy(pal, pPal, bytes);
    m_info.nearestCacheValid = false;
}

void CxImage::SetPalette(const RGBTRIPLE* rgb, DWORD nColors)
{
    RGBQUAD* pal = GetPalette();
    if (!rgb || !pal)
        return;
    // The triplets come in red, green, blue order.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(rgb);
    // Fills only min(nColors, biClrUsed) entries and leaves each rgbReserved as it was.
    DWORD n = std::min(nColors, m_header.biClrUsed);
    for (DWORD i = 0; i < n; i++) {
        pal[i].rgbRed = bytes[3 * i];
        pal[i].rgbGreen = bytes[3 * i + 1];
        pal[i].rgbBlue = bytes[3 * i + 2];
    }
    m_info.nearestCacheValid = false;
}

// A missing green table reuses red and a missing blue table reuses green, so passing only r builds
// a grey palette.
void CxImage::SetPalette(DWORD n, const BYTE* r, const BYTE* g, const BYTE* b)
{
    RGBQUAD* pal = GetPalette();
    if (!r || !pal)
        return;
    if (!g)
        g = r;
    if (!b)
        b = g;
    n = std::min(n, m_header.biClrUsed);
    for (DWORD i = 0; i < n; i++) {
        pal[i].rgbRed = r[i];
        pal[i].rgbGreen = g[i];
        pal[i].rgbBlue = b[i];
    }
    m_info.nearestCacheValid = false;
}

void CxImage::SetGrayPalette()
{
    RGBQUAD* pal = GetPalette();
    if (!pal || m_header.biClrUsed < 2)
        return;
    // Integer step: 2 colours give 0 and 255, 16 give 0, 17, ..., 255. Counts that don't divide
    // 255, such as 3 (step 127: 0, 127, 254), stop short of white.
    DWORD step = 255 / (m_header.biClrUsed - 1);
    for (DWORD i = 0; i < m_header.biClrUsed; i++) {
        BYTE v = static_cast<BYTE>(step * i);
        pal[i] = RGBQUAD{v, v, v, 0};
    }
    m_info.nearestCacheValid = false;
}

// True only when entry i is exactly (i, i, i) for every i, reserved ignored. A 16-entry ramp of 0,
// 17, ... therefore does not count.
bool CxImage::IsGrayScale()
{
    RGBQUAD* pal = GetPalette();
    if (!pal || m_header.biClrUsed == 0)
        return false;
    for (DWORD i = 0; i < m_header.biClrUsed; i++) {
        if (pal[i].rgbBlue != i || pal[i].rgbGreen != i || pal[i].rgbRed != i)
            return false;
    }
    return true;
}

// 0 or more than 256 means all colours matter. The count is capped at 2 or 16 for 1 or 4 bpp, and
// at other depths the old value stays. The cache is cleared because the search range may change.
void CxImage::SetClrImportant(DWORD ncolors)
{
    if (ncolors == 0 || ncolors > 256) {
        m_header.biClrImportant = 0;
    } else {
        switch (m_header.biBitCount) {
        case 1: m_header.biClrImportant = std::min<DWORD>(ncolors, 2); break;
        case 4: m_header.biClrImportant = std::min<DWORD>(ncolors, 16); break;
        case 8: m_header.biClrImportant = ncolors; break;
        default: break;
        }
    }
    if (m_dib)
        static_cast<BITMAPINFOHEADER*>(m_dib)->biClrImportant = m_header.biClrImportant;
    m_info.nearestCacheValid = false;
}

// Exchanges two entries and rewrites every pixel holding either index, so the picture looks
// unchanged. Out-of-range indices do nothing.
void CxImage::SwapIndex(BYTE idx1, BYTE idx2)
{
    RGBQUAD* pal = GetPalette();
    if (!pal || idx1 >= m_header.biClrUsed || idx2 >= m_header.biClrUsed)
        return;
    std::swap(pal[idx1], pal[idx2]);
    m_info.nearestCacheValid = false;
    for (LONG y = 0; y < m_header.biHeight; y++) {
        for (LONG x = 0; x < m_header.biWidth; x++) {
            BYTE idx = BlindGetPixelIndex(x, y);
            if (idx == idx1)
                BlindSetPixelIndex(x, y, idx2);
            else if (idx == idx2)
                BlindSetPixelIndex(x, y, idx1);
        }
    }
}

void CxImage::RGBtoBGR(BYTE* buffer, int length)
{
    if (!buffer || m_header.biClrUsed != 0 || length <= 0)
        return;
    // Works only on 24-bit images. The length is capped at the row stride and at width * 3, and
    // the i + 2 < n test leaves a trailing partial triple alone.
    size_t n = std::min<size_t>({size_t(length), size_t{m_info.rowStride}, size_t(m_header.biWidth) * 3});
    for (size_t i = 0; i + 2 < n; i += 3)
        std::swap(buffer[i], buffer[i + 2]);
}

// COLORREF keeps red in its low byte while RGBQUAD stores blue first; alpha is 0 here and is
// dropped by RGBQUADtoRGB.
RGBQUAD CxImage::RGBtoRGBQUAD(COLORREF cr)
{
    return RGBQUAD{GetBValue(cr), GetGValue(cr), GetRValue(cr), 0};
}

COLORREF CxImage::RGBQUADtoRGB(RGBQUAD c)
{
    return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
}

// qsort-style comparator by brightness. The weights sum to 1024, so >> 10 maps white to 255 and
// black to 0, and darker colours sort first.
int CxImage::CompareColors(const void* elem1, const void* elem2)
{
    const RGBQUAD* a = static_cast<const RGBQUAD*>(elem1);
    const RGBQUAD* b = static_cast<const RGBQUAD*>(elem2);
    int ga = (601 * a->rgbGreen + 306 * a->rgbRed + 117 * a->rgbBlue) >> 10;
    int gb = (601 * b->rgbGreen + 306 * b->rgbRed + 117 * b->rgbBlue) >> 10;
    return ga - gb;
}

////////////////////////////////////////////////////////////////////////////////
// Byte order

WORD CxImage::ntohs(WORD word) const
{
    // Little-endian values pass through on a little-endian host and are byte-swapped otherwise:
    // 0x1234 becomes 0x3412. The swap is its own inverse, so the same call turns host values back.
    if (m_info.littleEndianHost)
        return word;
    return static_cast<WORD>((word >> 8) | (word << 8));
}

DWORD CxImage::ntohl(DWORD dword) const
{
    if (m_info.littleEndianHost)
        return dword;
    return ((dword & 0xFF) << 24) | ((dword & 0xFF00) << 8) | ((dword >> 8) & 0xFF00) | (dword >> 24);
}

void CxImage::bihtoh(BITMAPINFOHEADER* bih) const
{
    bih->biSize = ntohl(bih->biSize);
    // Signed fields go through DWORD so they share the 32-bit swap.
    bih->biWidth = static_cast<LONG>(ntohl(static_cast<DWORD>(bih->biWidth)));
    bih->biHeight = static_cast<LONG>(ntohl(static_cast<DWORD>(bih->biHeight)));
    bih->biPlanes = ntohs(bih->biPlanes);
    bih->biBitCount = ntohs(bih->biBitCount);
    bih->biCompression = ntohl(bih->biCompression);
    bih->biSizeImage = ntohl(bih->biSizeImage);
    bih->biXPelsPerMeter = static_cast<LONG>(ntohl(static_cast<DWORD>(bih->biXPelsPerMeter)));
    bih->biYPelsPerMeter = static_cast<LONG>(ntohl(static_cast<DWORD>(bih->biYPelsPerMeter)));
    bih->biClrUsed = ntohl(bih->biClrUsed);
    bih->biClrImportant = ntohl(bih->biClrImportant);
}

////////////////////////////////////////////////////////////////////////////////
// Alpha plane

bool CxImage::AlphaCreate()
{
    if (!m_dib)
        return false;
    // A plane is made only once and starts fully opaque (255); an existing plane keeps its levels.
    // Fails without an image buffer or when allocation fails.
    if (!m_alpha) {
        m_alpha = static_cast<BYTE*>(std::malloc(PlaneSize(GetWidth(), GetHeight())));
        if (m_alpha)
            std::memset(m_alpha, 255, PlaneSize(GetWidth(), GetHeight()));
    }
    return m_alpha != nullptr;
}

void CxImage::AlphaDelete()
{
    std::free(m_alpha);
    m_alpha = nullptr;
}

void CxImage::AlphaInvert()
{
    if (!m_alpha)
        return;
    size_t n = PlaneSize(GetWidth(), GetHeight());
    for (size_t i = 0; i < n; i++)
        m_alpha[i] = static_cast<BYTE>(255 - m_alpha[i]);
}

void CxImage::AlphaSet(BYTE level)
{
    if (m_alpha)
        std::memset(m_alpha, level, PlaneSize(GetWidth(), GetHeight()));
}

// The alpha plane is row-major without padding (index y * width + x), unlike the DIB rows with
// their rowStride.
void CxImage::AlphaSet(LONG x, LONG y, BYTE level)
{
    if (m_alpha && IsInside(x, y))
        m_alpha[size_t(y) * GetWidth() + size_t(x)] = level;
}

// Accepts only an 8-bit image of the same size whose palette passes IsGrayScale, so each index
// equals its grey level and rows copy straight into the plane.
bool CxImage::AlphaSet(CxImage& from)
{
    if (!from.IsGrayScale() || from.GetBpp() != 8 || from.GetWidth() != GetWidth() ||
        from.GetHeight() != GetHeight())
        return false;
    if (!AlphaCreate())
        return false;
    for (DWORD y = 0; y < GetHeight(); y++)
        std::memcpy(m_alpha + size_t{y} * GetWidth(), from.GetBits(y), GetWidth());
    return true;
}

BYTE CxImage::AlphaGet(LONG x, LONG y) const
{
    if (m_alpha && IsInside(x, y))
        return m_alpha[size_t(y) * GetWidth() + size_t(x)];
    return 0;
}

BYTE CxImage::BlindAlphaGet(LONG x, LONG y) const
{
    return m_alpha[size_t(y) * GetWidth() + size_t(x)];
}

BYTE* CxImage::AlphaGetPointer(LONG x, LONG y) const
{
    if (m_alpha && IsInside(x, y))
        return m_alpha + size_t(y) * GetWidth() + size_t(x);
    return nullptr;
}

bool CxImage::AlphaPaletteIsValid()
{
    RGBQUAD* pal = GetPalette();
    if (!pal)
        return false;
    for (DWORD i = 0; i < m_header.biClrUsed; i++) {
        if (pal[i].rgbReserved != 0)
            return true;
    }
    return false;
}

namespace {

// Swaps rows y and height - 1 - y through a one-row buffer; the middle row of an odd height stays
// put. A failed allocation leaves the plane unchanged.
bool FlipPlane(BYTE* plane, DWORD width, DWORD height)
{
    if (!plane)
        return false;
    BYTE* buffer = static_cast<BYTE*>(std::malloc(width));
    if (!buffer)
        return false;
    for (DWORD y = 0; y < height / 2; y++) {
        BYTE* a = plane + size_t{y} * width;
        BYTE* b = plane + size_t{height - 1 - y} * width;
        std::memcpy(buffer, a, width);
        std::memcpy(a, b, width);
        std::memcpy(b, buffer, width);
    }
    std::free(buffer);
    return true;
}

// Builds a reversed copy and replaces the caller's pointer, which is passed by reference; on
// allocation failure the old plane stays.
bool MirrorPlane(BYTE*& plane, DWORD width, DWORD height)
{
    if (!plane)
        return false;
    BYTE* mirrored = static_cast<BYTE*>(std::malloc(PlaneSize(width, height)));
    if (!mirrored)
        return false;
    for (DWORD y = 0; y < height; y++) {
        const BYTE* src = plane + size_t{y} * width;
        BYTE* dst = mirrored + size_t{y} * width + width - 1;
        for (DWORD x = 0; x < width; x++)
            *dst-- = *src++;
    }
    std::free(plane);
    plane = mirrored;
    return true;
}

} // namespace

bool CxImage::AlphaFlip()
{
    return FlipPlane(m_alpha, GetWidth(), GetHeight());
}

bool CxImage::AlphaMirror()
{
    return MirrorPlane(m_alpha, GetWidth(), GetHeight());
}

////////////////////////////////////////////////////////////////////////////////
// Selection plane. The box is the half-open range [left, right) x [bottom, top);
// with no selection it is left = width, bottom = height, right = top = 0.

bool CxImage::SelectionCreate()
{
    // Deleting first resets the box. The new plane is zeroed, which reads as nothing selected.
    SelectionDelete();
    if (!m_dib)
        return false;
    m_selection = static_cast<BYTE*>(std::calloc(PlaneSize(GetWidth(), GetHeight()), 1));
    return m_selection != nullptr;
}

bool CxImage::SelectionDelete()
{
    std::free(m_selection);
    m_selection = nullptr;
    m_info.selectionBox.left = m_header.biWidth;
    m_info.selectionBox.bottom = m_header.biHeight;
    m_info.selectionBox.right = 0;
    m_info.selectionBox.top = 0;
    return true;
}

bool CxImage::SelectionIsInside(LONG x, LONG y) const
{
    if (!IsInside(x, y))
        return false;
    if (!m_selection)
        return true;
    return m_selection[size_t(y) * GetWidth() + size_t(x)] != 0;
}

BYTE* CxImage::SelectionGetPointer(LONG x, LONG y) const
{
    if (m_selection && IsInside(x, y))
        return m_selection + size_t(y) * GetWidth() + size_t(x);
    return nullptr;
}

bool CxImage::SelectionFlip()
{
    if (!FlipPlane(m_selection, GetWidth(), GetHeight()))
        return false;
    // Rows [bottom, top) map to [height - top, height - bottom): with height 10, rows 2..4 become
    // 5..7. The empty box (bottom = height, top = 0) stays empty.
    LONG top = m_info.selectionBox.top;
    m_info.selectionBox.top = m_header.biHeight - m_info.selectionBox.bottom;
    m_info.selectionBox.bottom = m_header.biHeight - top;
    return true;
}

bool CxImage::SelectionMirror()
{
    if (!MirrorPlane(m_selection, GetWidth(), GetHeight()))
        return false;
    // Same mapping across columns: with width 10, left 1 and right 4 become left 6 and right 9.
    LONG right = m_info.selectionBox.right;
    m_info.selectionBox.right = m_header.biWidth - m_info.selectionBox.left;
    m_info.selectionBox.left = m_header.biWidth - right;
    return true;
}

////////////////////////////////////////////////////////////////////////////////
// Bit fields to 24 bits

LONG CxImage::ClampToLong(double value)
{
    // Only NaN fails value == value, and it maps to 0; values beyond the 32-bit range saturate.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<LONG>(value);
}

BYTE CxImage::MaskedChannel(DWORD pixel, DWORD mask)
{
    if (mask == 0)
        return 0;
    // shift is the mask's lowest set bit and bits its count of set bits. Green 0x07E0 gives shift
    // 5 and bits 6, so a value of 32 becomes (32 * 255 + 31) / 63 = 130, and 63 becomes 255.
    int shift = 0;
    while (!((mask >> shift) & 1))
        shift++;
    int bits = 0;
    for (DWORD m = mask >> shift; m; m >>= 1)
        bits += int(m & 1);
    const DWORD value = (pixel & mask) >> shift;
    if (bits >= 8)
        return static_cast<BYTE>(value >> (bits - 8));  // wider fields keep their top 8 bits
    // Narrower fields are scaled to the whole byte, so a full field is 255 (a set 1-bit
    // alpha is opaque, full 5-bit red is 255) and a half one lands in the middle.
    // (A mask with gaps is held to its count of bits.)
    const DWORD largest = (DWORD{1} << bits) - 1;
    return static_cast<BYTE>((std::min(value, largest) * 255 + largest / 2) / largest);
}

void CxImage::Bitfield2RGB(const BYTE* src, DWORD redmask, DWORD greenmask, DWORD bluemask, BYTE bpp)
{
    // Converts packed pixels at src into this 24-bit image; any other image depth, or a bpp other
    // than 16 or 32, does nothing.
    if (!m_dib || !src || m_header.biBitCount != 24)
        return;
    DWORD width = GetWidth();
    DWORD height = GetHeight();
    BYTE* dst = m_info.firstRow;
    if (bpp == 16) {
        // The pixel is built from two bytes, low byte first, so only the low 16 bits of each mask
        // can match.
        redmask &= 0xFFFF;
        greenmask &= 0xFFFF;
        bluemask &= 0xFFFF;
        // 16-bit source rows are padded to 4 bytes: width 3 gives (4 / 2) * 4 = 8 bytes, of which
        // 6 hold pixels.
        size_t srcStride = size_t((width + 1) / 2) * 4;
        // Last row and column first, so the source may be this image's own buffer.
        for (LONG y = LONG(height) - 1; y >= 0; y--) {
            for (LONG x = LONG(width) - 1; x >= 0; x--) {
                const BYTE* s = src + size_t(y) * srcStride + size_t(x) * 2;
                DWORD p = DWORD{s[0]} | (DWORD{s[1]} << 8);
                BYTE* d = dst + size_t(y) * m_info.rowStride + size_t(x) * 3;
                d[0] = MaskedChannel(p, bluemask);
                d[1] = MaskedChannel(p, greenmask);
                d[2] = MaskedChannel(p, redmask);
            }
        }
    } else if (bpp == 32) {
        size_t srcStride = size_t{width} * 4;
        // First row first: 24-bit rows are shorter than the source rows.
        for (DWORD y = 0; y < height; y++) {
            for (DWORD x = 0; x < width; x++) {
                const BYTE* s = src + size_t{y} * srcStride + size_t{x} * 4;
                BYTE* d = dst + size_t{y} * m_info.rowStride + size_t{x} * 3;
                const DWORD p = DWORD{s[0]} | (DWORD{s[1]} << 8) | (DWORD{s[2]} << 16) | (DWORD{s[3]} << 24);
                d[0] = MaskedChannel(p, bluemask);
                d[1] = MaskedChannel(p, greenmask);
                d[2] = MaskedChannel(p, redmask);
            }
        }
    }
}
