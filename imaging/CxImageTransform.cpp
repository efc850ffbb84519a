// Flip, mirror, negative, canvas expansion, resampling, thumbnails and bit depths.
#include "imaging/CxImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Saturates a 64-bit value into 0..255, so -3 gives 0 and 300 gives 255. The resamplers need this
// because weighted sums and spline overshoot can leave the byte range.
BYTE ClampByte(std::int64_t v)
{
    return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

////////////////////////////////////////////////////////////////////////////////
// Flip, mirror, negative

bool CxImage::Flip(bool bFlipSelection, bool bFlipAlpha)
{
    if (!m_dib)
        return false;
    // One row of scratch space lets each pair of rows swap in place with three copies. The middle
    // row of an odd height has no partner and stays where it is.
    BYTE* buffer = static_cast<BYTE*>(std::malloc(m_info.rowStride));
    if (!buffer)
        return false;
    DWORD height = GetHeight();
    for (DWORD y = 0; y < height / 2; y++) {
        BYTE* a = GetBits(y);
        BYTE* b = GetBits(height - 1 - y);
        std::memcpy(buffer, a, m_info.rowStride);
        std::memcpy(a, b, m_info.rowStride);
        std::memcpy(b, buffer, m_info.rowStride);
    }
    std::free(buffer);
    // The selection and alpha planes are separate from the pixel rows, so each is flipped only
    // when asked; otherwise it keeps its old orientation.
    if (bFlipSelection)
        SelectionFlip();
    if (bFlipAlpha)
        AlphaFlip();
    return true;
}

bool CxImage::Mirror(bool bMirrorSelection, bool bMirrorAlpha)
{
    if (!m_dib)
        return false;
    // The reversed rows are written into a second image and then transferred in, so every source
    // row is still intact when it is read.
    CxImage mirrored(*this, false, true, true);
    if (!mirrored.IsValid()) {
        CopyLastErrorFrom(mirrored);
        return false;
    }
    LONG width = m_header.biWidth;
    for (LONG y = 0; y < m_header.biHeight; y++) {
        const BYTE* src = GetBits(DWORD(y));
        BYTE* dst = mirrored.GetBits(DWORD(y));
        // 24-bit and 8-bit rows have whole bytes per pixel and are reversed by direct copies. Any
        // other depth goes through the per-pixel index accessors.
        switch (m_header.biBitCount) {
        case 24:
            for (LONG x = 0; x < width; x++)
                std::memcpy(dst + size_t(width - 1 - x) * 3, src + size_t(x) * 3, 3);
            break;
        case 8:
            for (LONG x = 0; x < width; x++)
                dst[width - 1 - x] = src[x];
            break;
        default:
            for (LONG x = 0; x < width; x++)
                mirrored.BlindSetPixelIndex(width - 1 - x, y, BlindGetPixelIndex(x, y));
        }
    }
    if (bMirrorSelection)
        mirrored.SelectionMirror();
    if (bMirrorAlpha)
        mirrored.AlphaMirror();
    Transfer(mirrored);
    return true;
}

bool CxImage::Negative()
{
    if (!m_dib)
        return false;
    const SelectionBox& box = m_info.selectionBox;
    // 24-bit pictures invert each channel. With a selection, only pixels inside the selection's
    // bounding box (clipped to the picture, rows from box.bottom up to box.top) and inside the
    // mask change.
    if (m_header.biBitCount == 24) {
        if (m_selection) {
            for (LONG y = std::max<LONG>(box.bottom, 0); y < std::min(box.top, m_header.biHeight); y++) {
                for (LONG x = std::max<LONG>(box.left, 0); x < std::min(box.right, m_header.biWidth); x++) {
                    if (SelectionIsInside(x, y)) {
                        BYTE* p = BlindGetPixelPointer(x, y);
                        p[0] = BYTE(255 - p[0]);
                        p[1] = BYTE(255 - p[1]);
                        p[2] = BYTE(255 - p[2]);
                    }
                }
            }
        } else {
            // Without a selection every byte of the pixel buffer is complemented, row padding
            // included; for a byte, ~v equals 255 - v.
            for (DWORD i = 0; i < m_header.biSizeImage; i++)
                m_info.firstRow[i] = BYTE(~m_info.firstRow[i]);
        }
        // The transparent colour is inverted along with the pixels, so pixels that matched it
        // still match.
        m_info.transColour.rgbRed = BYTE(255 - m_info.transColour.rgbRed);
        m_info.transColour.rgbGreen = BYTE(255 - m_info.transColour.rgbGreen);
        m_info.transColour.rgbBlue = BYTE(255 - m_info.transColour.rgbBlue);
        return true;
    }
    // For grey pictures the indices themselves become 255 minus the index, and the palette is left
    // as it is.
    if (IsGrayScale()) {
        if (m_selection) {
            for (LONG y = std::max<LONG>(box.bottom, 0); y < std::min(box.top, m_header.biHeight); y++) {
                for (LONG x = std::max<LONG>(box.left, 0); x < std::min(box.right, m_header.biWidth); x++) {
                    if (SelectionIsInside(x, y))
                        BlindSetPixelIndex(x, y, BYTE(255 - BlindGetPixelIndex(x, y)));
                }
            }
        } else {
            for (DWORD i = 0; i < m_header.biSizeImage; i++)
                m_info.firstRow[i] = BYTE(~m_info.firstRow[i]);
        }
        return true;
    }
    // Other indexed pictures keep their indices and invert the palette entries instead, which
    // changes every pixel using an entry at once; the selection is not consulted on this path.
    RGBQUAD* pal = GetPalette();
    for (DWORD i = 0; i < m_header.biClrUsed; i++) {
        pal[i].rgbBlue = BYTE(255 - pal[i].rgbBlue);
        pal[i].rgbGreen = BYTE(255 - pal[i].rgbGreen);
        pal[i].rgbRed = BYTE(255 - pal[i].rgbRed);
    }
    // The palette colours changed, so cached nearest-index lookups are marked stale.
    m_info.nearestCacheValid = false;
    return true;
}

////////////////////////////////////////////////////////////////////////////////
// Canvas expansion and thumbnails

bool CxImage::Expand(LONG left, LONG top, LONG right, LONG bottom, RGBQUAD canvascolor, CxImage* iDst)
{
    // Every margin must be non-negative. The new size is computed in 64 bits so that adding
    // margins to a large picture cannot wrap before the INT32_MAX check.
    if (!m_dib || left < 0 || top < 0 || right < 0 || bottom < 0)
        return false;
    std::int64_t newWidth = std::int64_t{m_header.biWidth} + left + right;
    std::int64_t newHeight = std::int64_t{m_header.biHeight} + top + bottom;
    if (newWidth > INT32_MAX || newHeight > INT32_MAX) {
        SetLastError("CXIMAGE_MAX_MEMORY exceeded");
        return false;
    }
    CxImage expanded;
    expanded.CopyInfo(*this);
    if (!expanded.Create(DWORD(newWidth), DWORD(newHeight), m_header.biBitCount, GetType())) {
        CopyLastErrorFrom(expanded);
        return false;
    }
    // The palette is copied first so that GetNearestIndex maps the canvas colour to an entry that
    // exists in the new image.
    expanded.SetPalette(GetPalette(), m_header.biClrUsed);
    LONG width = m_header.biWidth;
    LONG height = m_header.biHeight;
    switch (m_header.biBitCount) {
    case 1:
    case 4: {
        BYTE canvas = expanded.GetNearestIndex(canvascolor);
        for (LONG y = 0; y < LONG(newHeight); y++) {
            m_info.progress = LONG(100 * y / newHeight);
            for (LONG x = 0; x < LONG(newWidth); x++) {
                // The bottom margin is added to row numbers, so row 0 is the lower edge. For a 4x3
                // picture with left=2 and bottom=1, new pixel (2,1) reads old (0,0), while new
                // (1,1) gets the canvas index.
                bool inside = x >= left && x < left + width && y >= bottom && y < bottom + height;
                expanded.BlindSetPixelIndex(x, y, inside ? BlindGetPixelIndex(x - left, y - bottom) : canvas);
            }
        }
        break;
    }
    case 8:
    case 24: {
        if (m_header.biBitCount == 8) {
            // An 8-bit canvas is filled with one memset of the nearest palette index. A 24-bit
            // canvas is painted pixel by pixel in blue, green, red byte order.
            std::memset(expanded.m_info.firstRow, expanded.GetNearestIndex(canvascolor), expanded.m_header.biSizeImage);
        } else {
            for (LONG y = 0; y < LONG(newHeight); y++) {
                BYTE* row = expanded.GetBits(DWORD(y));
                for (LONG x = 0; x < LONG(newWidth); x++) {
                    row[3 * x] = canvascolor.rgbBlue;
                    row[3 * x + 1] = canvascolor.rgbGreen;
                    row[3 * x + 2] = canvascolor.rgbRed;
                }
            }
        }
        // Each old row is then copied whole to its offset position; for a 24-bit picture with
        // left=5, the copy starts 15 bytes into the new row.
        size_t bytesPerPixel = m_header.biBitCount / 8;
        for (LONG y = 0; y < height; y++) {
            m_info.progress = 100 * y / height;
            std::memcpy(expanded.GetBits(DWORD(y + bottom)) + size_t(left) * bytesPerPixel, GetBits(DWORD(y)),
                        size_t(width) * bytesPerPixel);
        }
        break;
    }
    }
    // The selection and alpha planes hold one byte per pixel, so they take the same placement with
    // width-byte copies. New alpha margins take the canvas colour's reserved byte as their value.
    if (m_selection && expanded.SelectionCreate()) {
        for (LONG y = 0; y < height; y++)
            std::memcpy(expanded.SelectionGetPointer(left, y + bottom), SelectionGetPointer(0, y), size_t(width));
    }
    if (m_alpha && expanded.AlphaCreate()) {
        expanded.AlphaSet(canvascolor.rgbReserved);
        for (LONG y = 0; y < height; y++)
            std::memcpy(expanded.AlphaGetPointer(left, y + bottom), AlphaGetPointer(0, y), size_t(width));
    }
    // When iDst is given it receives the result and this image is left unchanged; otherwise the
    // result replaces this image.
    if (iDst)
        iDst->Transfer(expanded);
    else
        Transfer(expanded);
    return true;
}

bool CxImage::Expand(LONG newx, LONG newy, RGBQUAD canvascolor, CxImage* iDst)
{
    if (!m_dib || newx < m_header.biWidth || newy < m_header.biHeight)
        return false;
    // Centres the picture by splitting the extra size in half, with any odd pixel going to the
    // right and bottom. For example, 10x10 expanded to 15x14 gives left 2, right 3, top 2 and
    // bottom 2.
    LONG left = (newx - m_header.biWidth) / 2;
    LONG top = (newy - m_header.biHeight) / 2;
    LONG right = newx - m_header.biWidth - left;
    LONG bottom = newy - m_header.biHeight - top;
    return Expand(left, top, right, bottom, canvascolor, iDst);
}

bool CxImage::Thumbnail(LONG newx, LONG newy, RGBQUAD canvascolor, CxImage* iDst)
{
    if (!m_dib || newx <= 0 || newy <= 0)
        return false;
    // The picture is scaled straight into the working copy (or copied when it already
    // fits), so this image is read only once.
    CxImage thumb;
    if (m_header.biWidth > newx || m_header.biHeight > newy) {
        float aspect = float(newx) / float(newy);
        // The tighter side sets the scale so the whole picture fits. For 400x200 into 100x100, 400
        // is not less than 200*1, so the scale is 100/400 = 0.25; that gives 100x50, which Expand
        // then centres with 25-row margins above and below.
        float scale = m_header.biWidth < m_header.biHeight * aspect ? float(newy) / float(m_header.biHeight)
                                                            : float(newx) / float(m_header.biWidth);
        // A very thin picture keeps at least one pixel across.
        LONG width = std::clamp<LONG>(LONG(scale * m_header.biWidth), 1, newx);
        LONG height = std::clamp<LONG>(LONG(scale * m_header.biHeight), 1, newy);
        // Resample with mode 0 writes straight into thumb, using bilinear interpolation or the
        // area average.
        if (!Resample(width, height, 0, &thumb))
            return false;
    } else {
        // A picture already within the box on both sides is copied unchanged and only padded.
        thumb.Copy(*this, true, false, true);
    }
    if (!thumb.IsValid()) {
        CopyLastErrorFrom(thumb);
        return false;
    }
    if (!thumb.Expand(newx, newy, canvascolor)) {
        CopyLastErrorFrom(thumb);
        return false;
    }
    if (iDst)
        iDst->Transfer(thumb);
    else
        Transfer(thumb);
    return true;
}

////////////////////////////////////////////////////////////////////////////////
// Resampling

namespace {

// Adds one source row into destination accumulators (blue, green, red and the weight
// per pixel) with the vertical weight rowWeight (of kAccuracy), splitting pixels that
// straddle a column edge between both columns.
constexpr std::int64_t kAccuracy = 1000;
// Each accumulator slot holds four sums: blue, green, red and the total weight.
constexpr size_t kSlot = 4;

void AccumulateRow(const BYTE* src, LONG width, LONG newx, float xScale, std::int64_t rowWeight, std::int64_t* acc)
{
    // A zero vertical weight would add nothing, so the whole row is skipped.
    if (rowWeight == 0)
        return;
    // Pixel x lies wholly in the current column while x < fEndX; otherwise (x - fEndX) of it falls
    // into the next column. With width 10 into 4 columns, xScale is 2.5 and fEndX starts at 1.5.
    // Pixels 0 and 1 go to column 0, pixel 2 splits 500/500 between columns 0 and 1, and fEndX
    // moves to 4.0.
    float fEndX = xScale - 1.0f;
    LONG column = 0;
    for (LONG x = 0; x < width; x++, src += 3) {
        std::int64_t* here = acc + kSlot * size_t(column);
        if (x < fEndX) {
            std::int64_t w = kAccuracy * rowWeight;
            here[0] += w * src[0];
            here[1] += w * src[1];
            here[2] += w * src[2];
            here[3] += w;
        } else {
            // Float rounding may find one edge more than there are columns; the slot
            // after the last column takes what falls beyond it.
            std::int64_t* next = acc + kSlot * size_t(std::min(column + 1, newx));
            // wx is the share beyond the edge in thousandths. At x=4 with fEndX 4.0 it is 0, so
            // pixel 4 goes wholly to column 1 while the column still advances.
            std::int64_t wx = std::int64_t((x - fEndX) * kAccuracy);
            std::int64_t wHere = (kAccuracy - wx) * rowWeight;
            std::int64_t wNext = wx * rowWeight;
            here[0] += wHere * src[0];
            here[1] += wHere * src[1];
            here[2] += wHere * src[2];
            here[3] += wHere;
            next[0] += wNext * src[0];
            next[1] += wNext * src[1];
            next[2] += wNext * src[2];
            next[3] += wNext;
            fEndX += xScale;
            column = std::min(column + 1, newx);
        }
    }
}

// Each result is its sources' weighted mean, rounded; dividing by the weight that
// actually arrived (rather than the nominal area) keeps flat areas exactly flat.
void WriteRow(BYTE* dst, const std::int64_t* acc, LONG newx)
{
    for (LONG x = 0; x < newx; x++, acc += kSlot, dst += 3) {
        // A slot that received no weight is written black.
        std::int64_t w = acc[3];
        if (w <= 0) {
            dst[0] = dst[1] = dst[2] = 0;
            continue;
        }
        // Adding w/2 before dividing rounds half up; a sum of 1500 over weight 1000 gives
        // (1500+500)/1000 = 2.
        dst[0] = ClampByte((acc[0] + w / 2) / w);
        dst[1] = ClampByte((acc[1] + w / 2) / w);
        dst[2] = ClampByte((acc[2] + w / 2) / w);
    }
}

} // namespace

// Exact area average for 24-bit pictures shrunk in both directions: every source
// pixel adds its covered share to one, two or four destination pixels, in fixed point
// with two rolling accumulator rows. 64-bit sums keep large shrink factors exact.
bool CxImage::ResampleAreaAverage(CxImage& newImage, LONG newx, LONG newy, float xScale, float yScale)
{
    // One extra slot takes any spill past the last column, hence newx + 1.
    size_t accSize = kSlot * (size_t(newx) + 1);
    std::vector<std::int64_t> current(accSize, 0), carry(accSize, 0);
    // fEndY works down the rows the way fEndX works across. A row before it goes wholly into
    // current. The straddling row is split between current (kAccuracy - wy) and carry (wy), and
    // then current is written out.
    float fEndY = yScale - 1.0f;
    LONG dstY = 0;
    LONG width = m_header.biWidth;
    // The loop stops once every output row is written or escape is set.
    for (LONG y = 0; y < m_header.biHeight && dstY < newy; y++) {
        if (m_info.escape)
            break;
        m_info.progress = 100 * y / m_header.biHeight;
        const BYTE* src = GetBits(DWORD(y));
        if (y < fEndY) {
            AccumulateRow(src, width, newx, xScale, kAccuracy, current.data());
            continue;
        }
        std::int64_t wy = std::int64_t((y - fEndY) * kAccuracy);
        AccumulateRow(src, width, newx, xScale, kAccuracy - wy, current.data());
        AccumulateRow(src, width, newx, xScale, wy, carry.data());
        WriteRow(newImage.GetBits(DWORD(dstY)), current.data(), newx);
        // Swapping hands the carried share over as the next current without copying, and the old
        // current is zeroed for reuse as carry.
        std::swap(current, carry);
        std::fill(carry.begin(), carry.end(), 0);
        fEndY += yScale;
        dstY++;
    }
    // Rounding can leave the last row unfinished: write what it holds.
    if (dstY < newy && !m_info.escape)
        WriteRow(newImage.GetBits(DWORD(dstY)), current.data(), newx);
    return true;
}

bool CxImage::Resample(LONG newx, LONG newy, int mode, CxImage* iDst)
{
    if (newx <= 0 || newy <= 0 || !m_dib)
        return false;
    // At the same size the picture is copied into iDst when one is given; without iDst nothing
    // changes.
    if (newx == m_header.biWidth && newy == m_header.biHeight) {
        if (iDst)
            iDst->Copy(*this);
        return true;
    }
    // Scales are source pixels per destination pixel, so they are above 1 when shrinking.
    float xScale = float(m_header.biWidth) / float(newx);
    float yScale = float(m_header.biHeight) / float(newy);

    CxImage resampled;
    resampled.CopyInfo(*this);
    resampled.Create(DWORD(newx), DWORD(newy), m_header.biBitCount, GetType());
    resampled.SetPalette(GetPalette(), m_header.biClrUsed);
    // A failed Create shows up here as an invalid image, and its error is passed on.
    if (!resampled.IsValid()) {
        CopyLastErrorFrom(resampled);
        return false;
    }

    LONG width = m_header.biWidth;
    LONG height = m_header.biHeight;
    switch (mode) {
    // Mode 1 takes the nearest source pixel by truncation; with xScale 2.5, destination x=3
    // samples source column 7.
    case 1:
        for (LONG y = 0; y < newy && !m_info.escape; y++) {
            m_info.progress = 100 * y / newy;
            for (LONG x = 0; x < newx; x++)
                resampled.SetPixelColor(x, y, GetPixelColor(LONG(x * xScale), LONG(y * yScale), true), false);
        }
        break;
    // Mode 2 weights the 4x4 source neighbourhood with KernelBSpline. The -0.5 centres samples on
    // pixel middles, and neighbours beyond an edge are clamped to the edge pixel.
    case 2:
        for (LONG y = 0; y < newy && !m_info.escape; y++) {
            m_info.progress = 100 * y / newy;
            float fy = y * yScale - 0.5f;
            LONG iy = LONG(std::floor(fy));
            float a = fy - iy;
            for (LONG x = 0; x < newx; x++) {
                float fx = x * xScale - 0.5f;
                LONG ix = LONG(std::floor(fx));
                float b = fx - ix;
                float red = 0, green = 0, blue = 0;
                for (int m = -1; m < 3; m++) {
                    float r1 = KernelBSpline(float(m) - a);
                    LONG sy = std::clamp<LONG>(iy + m, 0, height - 1);
                    for (int n = -1; n < 3; n++) {
                        float r2 = r1 * KernelBSpline(b - float(n));
                        LONG sx = std::clamp<LONG>(ix + n, 0, width - 1);
                        RGBQUAD c = BlindGetPixelColor(sx, sy, false);
                        red += c.rgbRed * r2;
                        green += c.rgbGreen * r2;
                        blue += c.rgbBlue * r2;
                    }
                }
                // The float sums are truncated, then clamped into bytes.
                RGBQUAD out{ClampByte(std::int64_t(blue)), ClampByte(std::int64_t(green)),
                            ClampByte(std::int64_t(red)), 0};
                resampled.BlindSetPixelColor(x, y, out, false);
            }
        }
        break;
    default:
        // Default mode: a 24-bit picture shrunk on both axes gets the exact area average. Any
        // other depth, or enlargement on either axis, uses bilinear interpolation between the four
        // surrounding pixels.
        if (m_header.biBitCount != 24 || width <= newx || height <= newy) {
            for (LONG y = 0; y < newy && !m_info.escape; y++) {
                m_info.progress = 100 * y / newy;
                float fy = y * yScale;
                LONG iy = LONG(fy);
                // ix1 and iy1 are clamped to the last column and row, so the far edge interpolates
                // with itself.
                LONG iy1 = std::min(height - 1, iy + 1);
                float dy = fy - iy;
                for (LONG x = 0; x < newx; x++) {
                    float fx = x * xScale;
                    LONG ix = LONG(fx);
                    LONG ix1 = std::min(width - 1, ix + 1);
                    float dx = fx - ix;
                    RGBQUAD p00 = BlindGetPixelColor(ix, iy, false);
                    RGBQUAD p10 = BlindGetPixelColor(ix1, iy, false);
                    RGBQUAD p01 = BlindGetPixelColor(ix, iy1, false);
                    RGBQUAD p11 = BlindGetPixelColor(ix1, iy1, false);
                    // mix blends vertically by dy, then horizontally by dx. Corners c00=0,
                    // c10=100, c01=0, c11=100 with dx 0.25 give 25.
                    auto mix = [&](BYTE c00, BYTE c10, BYTE c01, BYTE c11) {
                        float left = c00 + (c01 - c00) * dy;
                        float right = c10 + (c11 - c10) * dy;
                        return ClampByte(std::int64_t(left + (right - left) * dx));
                    };
                    RGBQUAD out{mix(p00.rgbBlue, p10.rgbBlue, p01.rgbBlue, p11.rgbBlue),
                                mix(p00.rgbGreen, p10.rgbGreen, p01.rgbGreen, p11.rgbGreen),
                                mix(p00.rgbRed, p10.rgbRed, p01.rgbRed, p11.rgbRed), 0};
                    resampled.BlindSetPixelColor(x, y, out, false);
                }
            }
        } else {
            ResampleAreaAverage(resampled, newx, newy, xScale, yScale);
        }
    }

    // Alpha is taken by nearest sample in every mode, whatever method produced the colours. If
    // AlphaCreate fails, the result has no alpha.
    if (m_alpha && resampled.AlphaCreate()) {
        for (LONG y = 0; y < newy; y++) {
            for (LONG x = 0; x < newx; x++) {
                LONG sx = std::min(width - 1, LONG(x * xScale));
                LONG sy = std::min(height - 1, LONG(y * yScale));
                resampled.AlphaSet(x, y, BlindAlphaGet(sx, sy));
            }
        }
    }
    if (iDst)
        iDst->Transfer(resampled);
    else
        Transfer(resampled);
    return true;
}

////////////////////////////////////////////////////////////////////////////////
// Bit depths

namespace {

// The 16 colours of the standard 4-bit palette.
constexpr BYTE kStandard16[16][3] = {
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255},
    {255, 255, 255},
};

// Fills the palette by bit depth: 1 bit gets black and white, 4 bits the standard 16 colours, and
// any other depth an even 3-3-2 colour cube.
void DefaultPalette(CxImage& image)
{
    switch (image.GetBpp()) {
    case 1:
        image.SetPaletteColor(0, 0, 0, 0);
        image.SetPaletteColor(1, 255, 255, 255);
        break;
    case 4:
        for (BYTE i = 0; i < 16; i++)
            image.SetPaletteColor(i, kStandard16[i][0], kStandard16[i][1], kStandard16[i][2]);
        break;
    default:
        // 3 bits of red, 3 of green, 2 of blue, spread over the full range.
        for (int i = 0; i < 256; i++) {
            // Index 224 (binary 111 000 00) gives red 255, green 0, blue 0, and index 255 gives
            // white.
            image.SetPaletteColor(BYTE(i), BYTE(((i >> 5) & 7) * 255 / 7), BYTE(((i >> 2) & 7) * 255 / 7),
                                  BYTE((i & 3) * 255 / 3));
        }
    }
}

} // namespace

bool CxImage::GrayScale()
{
    if (!m_dib)
        return false;
    // An 8-bit grey picture needs no work.
    if (m_header.biBitCount == 8 && IsGrayScale())
        return true;
    CxImage grey;
    grey.CopyInfo(*this);
    if (!grey.Create(GetWidth(), GetHeight(), 8, GetType())) {
        CopyLastErrorFrom(grey);
        return false;
    }
    grey.SetGrayPalette();
    for (LONG y = 0; y < m_header.biHeight; y++) {
        BYTE* dst = grey.GetBits(DWORD(y));
        for (LONG x = 0; x < m_header.biWidth; x++) {
            RGBQUAD c = BlindGetPixelColor(x, y, false);
            // The weights 306, 601 and 117 sum to 1024, so shifting by 10 yields a weighted mean
            // in 0..255. White stays 255, and pure red becomes 306*255 >> 10 = 76.
            dst[x] = BYTE((601 * c.rgbGreen + 306 * c.rgbRed + 117 * c.rgbBlue) >> 10);
        }
    }
    // A transparent index becomes the grey level of the transparent colour, computed with the same
    // weights.
    if (m_info.transIndex >= 0) {
        RGBQUAD t = GetTransColor();
        grey.m_info.transIndex = (601 * t.rgbGreen + 306 * t.rgbRed + 117 * t.rgbBlue) >> 10;
    }
    // Alpha is one byte per pixel and the size is unchanged, so it is copied across as one block.
    if (m_alpha && grey.AlphaCreate())
        std::memcpy(grey.m_alpha, m_alpha, size_t{GetWidth()} * GetHeight());
    Transfer(grey, false);
    return true;
}

bool CxImage::IncreaseBpp(DWORD nbit)
{
    if (!m_dib)
        return false;
    // Asking for no more bits than the picture has succeeds without change.
    if (nbit <= m_header.biBitCount)
        return true;
    CxImage wider;
    wider.CopyInfo(*this);
    if (!wider.Create(GetWidth(), GetHeight(), nbit, GetType())) {
        CopyLastErrorFrom(wider);
        return false;
    }
    // An indexed target keeps the palette and every index. Otherwise each pixel's colour is
    // written, and a transparent index turns into a transparent colour with its reserved byte
    // cleared.
    if (wider.IsIndexed()) {
        wider.SetPalette(GetPalette(), m_header.biClrUsed);
        for (LONG y = 0; y < m_header.biHeight; y++) {
            for (LONG x = 0; x < m_header.biWidth; x++)
                wider.BlindSetPixelIndex(x, y, BlindGetPixelIndex(x, y));
        }
    } else {
        for (LONG y = 0; y < m_header.biHeight; y++) {
            for (LONG x = 0; x < m_header.biWidth; x++)
                wider.BlindSetPixelColor(x, y, BlindGetPixelColor(x, y, false), false);
        }
        if (m_info.transIndex >= 0) {
            wider.m_info.transColour = GetTransColor();
            wider.m_info.transColour.rgbReserved = 0;
        }
    }
    if (m_alpha && wider.AlphaCreate())
        std::memcpy(wider.m_alpha, m_alpha, size_t{GetWidth()} * GetHeight());
    Transfer(wider, false);
    return true;
}

bool CxImage::DecreaseBpp(DWORD nbit, const RGBQUAD* ppal, DWORD clrimportant)
{
    if (!m_dib)
        return false;
    // Only the indexed depths 1, 4 and 8 are accepted. A target not below the current depth
    // succeeds without change.
    if (nbit != 1 && nbit != 4 && nbit != 8)
        return false;
    if (nbit >= m_header.biBitCount)
        return true;
    CxImage narrower;
    narrower.CopyInfo(*this);
    if (!narrower.Create(GetWidth(), GetHeight(), nbit, GetType())) {
        CopyLastErrorFrom(narrower);
        return false;
    }
    // A caller palette is read for as many entries as the new depth holds; without one,
    // DefaultPalette supplies the entries.
    if (ppal)
        narrower.SetPalette(ppal, narrower.GetNumColors());
    else
        DefaultPalette(narrower);
    narrower.SetClrImportant(clrimportant);
    for (LONG y = 0; y < m_header.biHeight; y++) {
        for (LONG x = 0; x < m_header.biWidth; x++) {
            RGBQUAD c = BlindGetPixelColor(x, y, false);
            c.rgbReserved = 0;
            // Each pixel becomes the nearest palette index, with no dithering; the reserved byte
            // is cleared before matching.
            narrower.BlindSetPixelIndex(x, y, narrower.GetNearestIndex(c));
        }
    }
    if (m_info.transIndex >= 0) {
        RGBQUAD t = GetTransColor();
        t.rgbReserved = 0;
        // The transparent colour is remapped to its nearest index in the new palette.
        narrower.m_info.transIndex = narrower.GetNearestIndex(t);
    }
    if (m_alpha && narrower.AlphaCreate())
        std::memcpy(narrower.m_alpha, m_alpha, size_t{GetWidth()} * GetHeight());
    Transfer(narrower, false);
    return true;
}
