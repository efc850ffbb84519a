#include "imaging/CxImageBMP.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr WORD kBitmapSignature = 0x4D42;  // "BM"

// Reads up to size bytes; the part that did not arrive is cleared so a short file
// never leaves uninitialised memory in the picture.
void ReadOrClear(CxFile* file, BYTE* dst, size_t size)
{
    size_t got = file->Read(dst, 1, size);
    if (got < size)
        std::memset(dst + got, 0, size - got);
}

// Whether the file from `dataStart` on can hold the pixels the header declares; checked
// before the picture is made, since a few bytes can declare gigabytes. Plain and
// bit-field rows must all be there (the last one may lack its padding). Run-length data
// is bounded by what it can reach: two bytes paint at most 255 pixels and a delta of
// four moves at most 255 columns and 255 rows.
bool DataCanHoldPixels(CxFile* file, const BITMAPINFOHEADER& bmp, int64_t dataStart)
{
    const int32_t size = file->Size();
    if (size < 0)
        return true;  // a stream of unknown length: the readers clear what does not arrive
    const uint64_t available = uint64_t(std::max<int64_t>(0, int64_t(size) - dataStart));
    const uint64_t width = uint64_t(bmp.biWidth);
    const uint64_t height = uint64_t(bmp.biHeight);
    if (bmp.biCompression == BI_RLE8 || bmp.biCompression == BI_RLE4)
        return width * height <= (available / 2 + 1) * 255 * 255;
    const uint64_t rowBits = uint64_t(bmp.biBitCount) * width;
    const uint64_t rowBytes = (rowBits + 31) / 32 * 4;
    return rowBytes * (height - 1) + (rowBits + 7) / 8 <= available;
}

// Compressions that name pictures this reader does not decode: a JPEG or PNG file inside the
// bitmap, and the two of the OS/2 2.x header (whose codes 3 and 4 mean other things there).
// Null for the rest, which the decoder reads or refuses by bit count.
const char* UnsupportedCompression(const BITMAPINFOHEADER& bmp)
{
    constexpr DWORD kJpeg = 4;
    constexpr DWORD kPng = 5;
    constexpr DWORD kOs2Huffman = 3;
    constexpr DWORD kOs2Rle24 = 4;
    if (bmp.biSize == 64) {
        if (bmp.biCompression == kOs2Huffman)
            return "BMP: OS/2 Huffman 1D compression is not supported";
        if (bmp.biCompression == kOs2Rle24)
            return "BMP: OS/2 RLE24 compression is not supported";
        return nullptr;
    }
    if (bmp.biCompression == kJpeg)
        return "BMP: JPEG compression is not supported";
    if (bmp.biCompression == kPng)
        return "BMP: PNG compression is not supported";
    return nullptr;
}

} // namespace

bool CxImageBMP::DibReadBitmapInfo(CxFile* fh, BITMAPINFOHEADER* pdib)
{
    if (!fh || !pdib)
        return false;
    if (fh->Read(pdib, sizeof(BITMAPINFOHEADER), 1) != 1)
        return false;
    bihtoh(pdib);

    switch (pdib->biSize) {
    case sizeof(BITMAPINFOHEADER):
        break;
    case sizeof(BITMAPCOREHEADER): {
        // width/height and planes/bit count are the halves of the second and third words
        DWORD sizes = DWORD(pdib->biWidth);
        DWORD planes = DWORD(pdib->biHeight);
        pdib->biWidth = LONG(sizes & 0xFFFF);
        pdib->biHeight = LONG(sizes >> 16);
        pdib->biPlanes = WORD(planes & 0xFFFF);
        pdib->biBitCount = WORD(planes >> 16);
        pdib->biCompression = 0;
        pdib->biSizeImage = 0;
        pdib->biXPelsPerMeter = 0;
        pdib->biYPelsPerMeter = 0;
        pdib->biClrUsed = 0;
        pdib->biClrImportant = 0;
        fh->Seek(LONG(sizeof(BITMAPCOREHEADER)) - LONG(sizeof(BITMAPINFOHEADER)), SEEK_CUR);
        break;
    }
    case 64:  // OS/2 2.x
        fh->Seek(24, SEEK_CUR);
        break;
    default:
        // The larger headers (52, 56, 108 and 124 bytes) begin with this one; the masks they
        // carry are read by the decoder, which then moves past them to the palette.
        if (pdib->biSize < sizeof(BITMAPINFOHEADER) || pdib->biSize > 4096)
            return false;
        break;
    }

    if (pdib->biSizeImage == 0) {
        int64_t rowBytes = ((int64_t(pdib->biBitCount) * pdib->biWidth + 31) / 8) & ~int64_t{3};
        int64_t rows = pdib->biHeight;
        bool fits = rowBytes > 0 && rows > 0 && rows <= int64_t(UINT32_MAX) / rowBytes;
        pdib->biSizeImage = fits ? DWORD(rowBytes * rows) : 0;
    }
    if (pdib->biClrUsed == 0)
        pdib->biClrUsed = pdib->biBitCount <= 8 ? (1u << pdib->biBitCount) : 0;
    return true;
}

bool CxImageBMP::Decode(CxFile* hFile)
{
    if (!hFile)
        return false;
    bool dimensionsOnly = false;
    const char* error = DecodeBody(hFile, dimensionsOnly);
    if (!error)
        return true;
    if (*error)
        SetLastError(error);
    return dimensionsOnly && m_info.escape == -1 && m_info.type == CxImageFormat::Bmp;
}

const char* CxImageBMP::DecodeBody(CxFile* hFile, bool& dimensionsOnly)
{
    int32_t start = hFile->Tell();
    BITMAPFILEHEADER bf;
    int32_t infoStart = start + int32_t(sizeof bf);
    if (hFile->Read(&bf, sizeof bf, 1) != 1)
        return "Not a BMP";
    bf.bfSize = ntohl(bf.bfSize);
    bf.bfOffBits = ntohl(bf.bfOffBits);
    if (ntohs(bf.bfType) != kBitmapSignature) {
        hFile->Seek(start, SEEK_SET);
        bf.bfOffBits = 0;
        infoStart = start;
    }

    BITMAPINFOHEADER bmp;
    if (!DibReadBitmapInfo(hFile, &bmp))
        return "Error reading BMP info";
    bool coreHeader = bmp.biSize == sizeof(BITMAPCOREHEADER);

    bool topDown = false;
    if (bmp.biHeight < 0) {
        if (bmp.biHeight == INT_MIN)
            return "Error reading BMP info";
        bmp.biHeight = -bmp.biHeight;
        topDown = true;
    }
    if (bmp.biWidth <= 0 || bmp.biHeight == 0)
        return "Error reading BMP info";
    if (const char* compression = UnsupportedCompression(bmp))
        return compression;
    // Any other bit count would give a picture without a single pixel read.
    switch (bmp.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return "BMP: unsupported bit count";
    }

    // Masks inside the larger headers: red, green and blue at byte 40, alpha at byte 52.
    DWORD masks[4] = {0, 0, 0, 0};
    bool haveMasks = false;
    const bool largeHeader = bmp.biSize > sizeof(BITMAPINFOHEADER) && bmp.biSize != 64;
    if (largeHeader) {
        BYTE extra[16] = {};
        const size_t n = std::min<size_t>(sizeof extra, bmp.biSize - sizeof(BITMAPINFOHEADER));
        hFile->Seek(infoStart + LONG(sizeof(BITMAPINFOHEADER)), SEEK_SET);
        if (hFile->Read(extra, 1, n) != n)
            return "Error reading BMP info";
        for (size_t i = 0; i < n / 4; i++)
            masks[i] = DWORD(extra[4 * i]) | DWORD(extra[4 * i + 1]) << 8 | DWORD(extra[4 * i + 2]) << 16 |
                       DWORD(extra[4 * i + 3]) << 24;
        haveMasks = bmp.biCompression == BI_BITFIELDS && n >= 12;
        hFile->Seek(infoStart + LONG(bmp.biSize), SEEK_SET);
    }

    if (m_info.escape == -1) {
        m_header.biWidth = bmp.biWidth;
        m_header.biHeight = bmp.biHeight;
        m_info.type = CxImageFormat::Bmp;
        dimensionsOnly = true;
        return "output dimensions returned";
    }

    // Without a data offset the pixels follow the palette: counting from here errs on the
    // side of the file.
    const int64_t dataStart = bf.bfOffBits != 0 ? int64_t(start) + bf.bfOffBits : int64_t(hFile->Tell());
    if (!DataCanHoldPixels(hFile, bmp, dataStart))
        return "BMP: the picture is larger than its data";

    if (!Create(DWORD(bmp.biWidth), DWORD(bmp.biHeight), bmp.biBitCount, CxImageFormat::Bmp))
        return "";
    SetXDPI(ClampToLong(std::floor(bmp.biXPelsPerMeter * 254.0 / 10000.0 + 0.5)));
    SetYDPI(ClampToLong(std::floor(bmp.biYPelsPerMeter * 254.0 / 10000.0 + 0.5)));
    if (m_info.escape)
        return "Cancelled";

    if (RGBQUAD* pRgb = GetPalette()) {
        DWORD entries = bmp.biClrUsed ? bmp.biClrUsed : (1u << bmp.biBitCount);
        if (entries > m_header.biClrUsed)
            entries = m_header.biClrUsed;
        if (coreHeader) {
            // 3-byte entries, widened in place from the last one down
            ReadOrClear(hFile, reinterpret_cast<BYTE*>(pRgb), size_t(entries) * 3);
            BYTE* bytes = reinterpret_cast<BYTE*>(pRgb);
            for (LONG i = LONG(entries) - 1; i >= 0; i--) {
                RGBQUAD q{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2], 0};
                pRgb[i] = q;
            }
        } else {
            ReadOrClear(hFile, reinterpret_cast<BYTE*>(pRgb), size_t(entries) * 4);
            for (DWORD i = 0; i < entries; i++)
                pRgb[i].rgbReserved = 0;
        }
        m_info.nearestCacheValid = false;
        if (m_info.escape)
            return "Cancelled";
    }

    // with the 40-byte header, the bit-field masks follow it, before the data offset
    if (!largeHeader && (bmp.biBitCount == 16 || bmp.biBitCount == 32) && bmp.biCompression == BI_BITFIELDS &&
        hFile->Read(masks, 3 * sizeof(DWORD), 1) == 1) {
        for (int i = 0; i < 3; i++)
            masks[i] = ntohl(masks[i]);
        haveMasks = true;
    }

    if (bf.bfOffBits != 0)
        hFile->Seek(LONG(int64_t(start) + bf.bfOffBits > INT32_MAX ? INT32_MAX : start + int64_t(bf.bfOffBits)),
                    SEEK_SET);

    switch (bmp.biBitCount) {
    case 1:
    case 4:
    case 8:
        switch (bmp.biCompression) {
        case BI_RGB: ReadOrClear(hFile, m_info.firstRow, m_header.biSizeImage); break;
        case BI_RLE8:
            if (!ReadRle8(hFile))
                return "BMP: no pixel data";
            break;
        case BI_RLE4:
            if (!ReadRle4(hFile))
                return "BMP: no pixel data";
            break;
        default: return "compression type not supported";
        }
        break;
    case 24:
        if (bmp.biCompression != BI_RGB)
            return "unknown compression";
        ReadOrClear(hFile, m_info.firstRow, m_header.biSizeImage);
        break;
    case 16:
    case 32:
        if (const char* error = ReadBitfields(hFile, bmp, haveMasks ? masks : nullptr))
            return error;
        break;
    default:
        break;
    }

    if (topDown)
        Flip(false, true);
    return nullptr;
}

const char* CxImageBMP::ReadBitfields(CxFile* hFile, const BITMAPINFOHEADER& bmp, const DWORD* fileMasks)
{
    DWORD masks[4] = {0, 0, 0, 0};
    if (bmp.biBitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
    if (bmp.biCompression == BI_BITFIELDS) {
        if (fileMasks)
            std::memcpy(masks, fileMasks, sizeof masks);
        // alpha only from bits that no colour uses
        masks[3] &= ~(masks[0] | masks[1] | masks[2]);
    } else if (bmp.biCompression != BI_RGB) {
        return "unknown compression";
    }

    size_t width = GetWidth(), height = GetHeight();
    if (bmp.biBitCount == 16) {
        // 16-bit rows are never longer than the 24-bit rows they turn into
        const size_t srcStride = ((width + 1) / 2) * 4;
        ReadOrClear(hFile, m_info.firstRow, srcStride * height);
        if (masks[3])
            ReadAlphaField(m_info.firstRow, srcStride, 2, masks[3]);
        Bitfield2RGB(m_info.firstRow, masks[0], masks[1], masks[2], 16);
        return nullptr;
    }

    BYTE* buffer = static_cast<BYTE*>(std::malloc(width * height * 4));
    if (!buffer)
        return "can't allocate memory";
    ReadOrClear(hFile, buffer, width * height * 4);
    // Plain 32-bit pictures keep alpha in their fourth byte; bit-field ones where the alpha
    // mask says.
    const DWORD alphaMask = bmp.biCompression == BI_RGB ? 0xFF000000u : masks[3];
    if (alphaMask)
        ReadAlphaField(buffer, width * 4, 4, alphaMask);
    Bitfield2RGB(buffer, masks[0], masks[1], masks[2], 32);
    std::free(buffer);
    return nullptr;
}

// The alpha plane from the field `mask` of 2- or 4-byte pixels; dropped again when every
// pixel has alpha 0 (the field is then unused, not a wholly transparent picture).
void CxImageBMP::ReadAlphaField(const BYTE* pixels, size_t stride, int pixelBytes, DWORD mask)
{
    if (!AlphaCreate())
        return;
    const size_t width = GetWidth(), height = GetHeight();
    BYTE* alpha = AlphaGetPointer();
    bool anyAlpha = false;
    for (size_t y = 0; y < height; y++) {
        const BYTE* row = pixels + y * stride;
        for (size_t x = 0; x < width; x++) {
            const BYTE* s = row + x * size_t(pixelBytes);
            DWORD p = DWORD(s[0]) | DWORD(s[1]) << 8;
            if (pixelBytes == 4)
                p |= DWORD(s[2]) << 16 | DWORD(s[3]) << 24;
            alpha[y * width + x] = MaskedChannel(p, mask);
            anyAlpha |= alpha[y * width + x] != 0;
        }
    }
    if (!anyAlpha)
        AlphaDelete();
}

// The escapes both run-length forms share: 0 ends the line, 1 ends the picture, 2 moves
// the position by the two bytes that follow. False where decoding stops.
static bool ReadRleEscape(CxFile* hFile, BYTE code, DWORD& x, DWORD& y)
{
    if (code == 0) {
        y++;
        x = 0;
        return true;
    }
    if (code == 1)
        return false;
    BYTE delta[2];
    if (hFile->Read(delta, 1, 2) != 2)
        return false;
    x += delta[0];
    y += delta[1];
    return true;
}

// RLE8: runs and absolute runs are clipped to the row; rows past the image end it. False
// when no pixel was painted.
bool CxImageBMP::ReadRle8(CxFile* hFile)
{
    std::memset(m_info.firstRow, 0, m_header.biSizeImage);
    const DWORD stride = m_info.rowStride;
    const DWORD height = GetHeight();
    DWORD x = 0, y = 0;
    BYTE pair[2];
    BYTE run[256];
    bool painted = false;
    while (y < height && hFile->Read(pair, 1, 2) == 2) {
        BYTE* row = m_info.firstRow + size_t(y) * stride;
        if (pair[0] != 0) {
            for (DWORD n = 0; n < pair[0] && x < stride; n++)
                row[x++] = pair[1];
            painted = true;
            continue;
        }
        if (pair[1] < 3) {
            if (!ReadRleEscape(hFile, pair[1], x, y))
                return painted;
            continue;
        }
        DWORD count = pair[1];
        DWORD padded = count + (count & 1);
        DWORD got = DWORD(hFile->Read(run, 1, padded));
        for (DWORD n = 0; n < count && n < got && x < stride; n++)
            row[x++] = run[n];
        painted |= got > 0;
        if (got < padded)
            return painted;
    }
    return painted;
}

// RLE4: positions are counted in pixels, so deltas of an odd number of pixels land
// on the right nibble. False when no pixel was painted.
bool CxImageBMP::ReadRle4(CxFile* hFile)
{
    std::memset(m_info.firstRow, 0, m_header.biSizeImage);
    const DWORD stride = m_info.rowStride;
    const DWORD rowPixels = stride * 2;
    const DWORD height = GetHeight();
    DWORD x = 0, y = 0;
    auto put = [&](BYTE value) {
        if (x < rowPixels && y < height) {
            BYTE& b = m_info.firstRow[size_t(y) * stride + x / 2];
            b = (x & 1) ? BYTE((b & 0xF0) | (value & 0x0F)) : BYTE((b & 0x0F) | (value << 4));
        }
        x++;
    };
    BYTE pair[2];
    BYTE run[128];
    bool painted = false;
    while (y < height && hFile->Read(pair, 1, 2) == 2) {
        if (pair[0] != 0) {
            DWORD count = pair[0];
            for (DWORD n = 0; n < count && x < rowPixels; n++)
                put((n & 1) ? BYTE(pair[1] & 0x0F) : BYTE(pair[1] >> 4));
            painted = true;
            continue;
        }
        if (pair[1] < 3) {
            if (!ReadRleEscape(hFile, pair[1], x, y))
                return painted;
            continue;
        }
        DWORD count = pair[1];
        DWORD bytes = (count + 1) / 2;
        DWORD padded = bytes + (bytes & 1);
        DWORD got = DWORD(hFile->Read(run, 1, padded));
        for (DWORD n = 0; n < count && n / 2 < got && x < rowPixels; n++)
            put((n & 1) ? BYTE(run[n / 2] & 0x0F) : BYTE(run[n / 2] >> 4));
        painted |= got > 0;
        if (got < padded)
            return painted;
    }
    return painted;
}

bool CxImageBMP::Encode(CxFile* hFile)
{
    if (!EncodeSafeCheck(hFile))
        return false;

    BITMAPFILEHEADER hdr;
    hdr.bfType = kBitmapSignature;
    hdr.bfSize = GetSize() + 14;
    hdr.bfReserved1 = hdr.bfReserved2 = 0;
    hdr.bfOffBits = 14 + sizeof(BITMAPINFOHEADER) + GetPaletteSize();

    if (!GetPalette() && AlphaIsValid()) {
        BITMAPINFOHEADER infohdr = m_header;
        infohdr.biBitCount = 32;
        infohdr.biCompression = BI_RGB;
        infohdr.biClrUsed = 0;
        infohdr.biClrImportant = 0;
        infohdr.biSizeImage = ((m_header.biWidth * 32 + 31) / 32) * 4 * m_header.biHeight;
        hdr.bfSize = sizeof(BITMAPINFOHEADER) + infohdr.biSizeImage + 14;
        hdr.bfOffBits = 14 + sizeof(BITMAPINFOHEADER);
        if (hFile->Write(&hdr, sizeof hdr, 1) != 1 || hFile->Write(&infohdr, sizeof infohdr, 1) != 1) {
            SetLastError("Write error");
            return false;
        }
        std::vector<BYTE> row(size_t(m_header.biWidth) * 4);
        for (LONG y = 0; y < m_header.biHeight; y++) {
            const BYTE* src = GetBits(DWORD(y));
            const BYTE* alpha = AlphaGetPointer(0, y);
            for (LONG x = 0; x < m_header.biWidth; x++) {
                std::memcpy(&row[4 * size_t(x)], src + 3 * size_t(x), 3);
                row[4 * size_t(x) + 3] = alpha[x];
            }
            if (hFile->Write(row.data(), 1, row.size()) != row.size()) {
                SetLastError("Write error");
                return false;
            }
        }
        return true;
    }

    std::memcpy(m_dib, &m_header, sizeof(BITMAPINFOHEADER));
    if (hFile->Write(&hdr, sizeof hdr, 1) != 1 || hFile->Write(m_dib, GetSize(), 1) != 1) {
        SetLastError("Write error");
        return false;
    }
    return true;
}
