/*
 * Reads a TGA file into the image and writes one back. Decode hands the work to DecodeBody, which
 * checks the header, skips the ID field, builds the palette from any colour map and then fills
 * rows either raw or run-length coded. Every pixel goes through StorePixel, which unpacks it by
 * m_depth. The run state (m_packetLeft, m_packetIsRun, m_runPixel) lives in members, so a packet
 * can carry on into the next row. Encode writes uncompressed data only: 8-bit colour-mapped,
 * 24-bit, or 32-bit when a 24-bit image has alpha.
 */
#include "imaging/CxImageTGA.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The channels of a 15- or 16-bit pixel (its top bit is no colour).
constexpr DWORD kRed5 = 0x7C00;
constexpr DWORD kGreen5 = 0x03E0;
constexpr DWORD kBlue5 = 0x001F;

} // namespace

// Only the 16-bit fields need converting. The same swap also turns host values back into file
// order, which Encode relies on.
void CxImageTGA::tga_toh(TGAHEADER* p)
{
    p->CmapIndex = ntohs(p->CmapIndex);
    p->CmapLength = ntohs(p->CmapLength);
    p->X_Origin = ntohs(p->X_Origin);
    p->Y_Origin = ntohs(p->Y_Origin);
    p->ImageWidth = ntohs(p->ImageWidth);
    p->ImageHeight = ntohs(p->ImageHeight);
}

// A null reason means success, and so does a size-only probe. An empty reason means Create already
// recorded its own error, so that error isn't overwritten.
bool CxImageTGA::Decode(CxFile* hFile)
{
    if (!hFile)
        return false;
    bool dimensionsOnly = false;
    const char* error = DecodeBody(hFile, dimensionsOnly);
    if (!error)
        return true;
    if (dimensionsOnly)
        return true;
    if (*error)
        SetLastError(error);
    return false;
}

const char* CxImageTGA::DecodeBody(CxFile* hFile, bool& dimensionsOnly)
{
    TGAHEADER tgaHead;
    if (hFile->Read(&tgaHead, sizeof tgaHead, 1) == 0)
        return "Not a TGA";
    tga_toh(&tgaHead);

    bool compressed;
    // Types 1-3 are stored raw (colour-mapped, true-colour, grey) and 9-11 are their run-length
    // forms; anything else is refused.
    switch (tgaHead.ImageType) {
    case 1:
    case 2:
    case 3: compressed = false; break;
    case 9:
    case 10:
    case 11: compressed = true; break;
    default: return "Unknown TGA image type";
    }
    // A map longer than 256 entries is refused because the palette holds at most 256.
    if (tgaHead.ImageWidth == 0 || tgaHead.ImageHeight == 0 || tgaHead.PixelDepth == 0 || tgaHead.CmapLength > 256)
        return "bad TGA header";
    switch (tgaHead.PixelDepth) {
    case 8:
    case 15:
    case 16:
    case 24:
    case 32: break;
    default: return "bad TGA header";
    }

    // escape == -1 asks for the size only, and no pixels are read.
    if (m_info.escape == -1) {
        m_header.biWidth = tgaHead.ImageWidth;
        m_header.biHeight = tgaHead.ImageHeight;
        m_info.type = CxImageFormat::Tga;
        dimensionsOnly = true;
        return nullptr;
    }

    if (tgaHead.IdLength)
        hFile->Seek(tgaHead.IdLength, SEEK_CUR);
    const bool grey = tgaHead.ImageType == 3 || tgaHead.ImageType == 11;
    // 16-bit grey holds a grey byte and an alpha byte, so the image is built as 8-bit with an
    // alpha plane.
    m_greyAlpha = grey && tgaHead.PixelDepth == 16;
    // A picture that can't be made says why (the memory cap, mostly): its reason stays.
    if (!Create(tgaHead.ImageWidth, tgaHead.ImageHeight, m_greyAlpha ? 8 : tgaHead.PixelDepth, CxImageFormat::Tga))
        return "";
    if (tgaHead.PixelDepth == 32 || m_greyAlpha)
        AlphaCreate();
    if (m_info.escape)
        return "Cancelled";
    m_depth = tgaHead.PixelDepth;

    if (tgaHead.CmapType != 0) {
        // map entries of 15/16, 24 or 32 bits; each is read at its own size
        int entryBytes = (tgaHead.CmapEntrySize + 7) / 8;
        if (entryBytes < 2 || entryBytes > 4)
            entryBytes = 3;
        std::vector<BYTE> map(size_t(tgaHead.CmapLength) * size_t(entryBytes), 0);
        hFile->Read(map.data(), 1, map.size());
        for (DWORD i = 0; i < tgaHead.CmapLength; i++) {
            DWORD index = tgaHead.CmapIndex + i;
            if (index >= GetNumColors())
                break;
            const BYTE* e = &map[size_t(i) * size_t(entryBytes)];
            if (entryBytes == 2) {
                // A little-endian 5-5-5 entry: 0x7FFF gives 255, 255, 255. A 4-byte entry's fourth
                // byte is ignored below.
                const WORD p = WORD(e[0] | (e[1] << 8));
                SetPaletteColor(BYTE(index), MaskedChannel(p, kRed5), MaskedChannel(p, kGreen5),
                                MaskedChannel(p, kBlue5));
            } else {
                SetPaletteColor(BYTE(index), e[2], e[1], e[0]);
            }
        }
    }
    // Grey images always get a ramp, which replaces any colour map read above.
    if (grey)
        SetGrayPalette();

    const bool topDown = (tgaHead.ImagDesc & 0x20) != 0;
    // Cleared so that a run left over from an earlier decode doesn't spill into the first row.
    m_packetLeft = 0;
    for (LONG y = 0; y < m_header.biHeight; y++) {
        if (m_info.escape)
            return "Cancelled";
        if (hFile->Eof())
            return "corrupted TGA";
        // File row y goes to image row y, or to height - 1 - y when bit 0x20 is set.
        LONG row = topDown ? m_header.biHeight - 1 - y : y;
        if (compressed)
            ExpandCompressedLine(row, hFile, tgaHead.ImageWidth);
        else
            ExpandUncompressedLine(row, hFile, tgaHead.ImageWidth, 0);
    }
    if (tgaHead.ImagDesc & 0x10)
        Mirror();
    return nullptr;
}

// 24- and 32-bit pixels are copied as stored into the blue, green, red layout; the 32-bit fourth
// byte goes to the alpha plane.
void CxImageTGA::StorePixel(LONG row, LONG x, const BYTE* pixel)
{
    BYTE* dst = GetBits(DWORD(row));
    switch (m_depth) {
    case 8: dst[x] = pixel[0]; break;
    case 15:
    case 16: {
        if (m_greyAlpha) {
            dst[x] = pixel[0];
            AlphaSet(x, row, pixel[1]);
            break;
        }
        // Five bits a channel, scaled so that full intensity is 255.
        const WORD p = WORD(pixel[0] | (pixel[1] << 8));
        BYTE* d = dst + 3 * size_t(x);
        d[0] = MaskedChannel(p, kBlue5);
        d[1] = MaskedChannel(p, kGreen5);
        d[2] = MaskedChannel(p, kRed5);
        break;
    }
    case 24: std::memcpy(dst + 3 * size_t(x), pixel, 3); break;
    case 32:
        std::memcpy(dst + 3 * size_t(x), pixel, 3);
        AlphaSet(x, row, pixel[3]);
        break;
    default: break;
    }
}

void CxImageTGA::ExpandUncompressedLine(LONG row, CxFile* hFile, WORD count, WORD startX)
{
    // 15 and 16 bits take 2 bytes. A short read leaves the rest of the zeroed line at 0. A whole
    // 24-bit row starting at x 0 is copied in one go.
    const size_t pixelBytes = size_t((m_depth + 7) / 8);
    std::vector<BYTE> line(size_t(count) * pixelBytes, 0);
    hFile->Read(line.data(), 1, line.size());
    if (m_depth == 24 && startX == 0) {
        std::memcpy(GetBits(DWORD(row)), line.data(), line.size());
        return;
    }
    for (LONG x = 0; x < count; x++)
        StorePixel(row, startX + x, &line[size_t(x) * pixelBytes]);
}

void CxImageTGA::ExpandCompressedLine(LONG row, CxFile* hFile, WORD width)
{
    const size_t pixelBytes = size_t((m_depth + 7) / 8);
    LONG x = 0;
    while (x < width) {
        if (m_packetLeft == 0) {
            int header = hFile->GetC();
            // At end of file the row stops, and its remaining pixels keep whatever they held.
            if (header < 0)
                return;
            // With the high bit set, one pixel repeats; otherwise literal pixels follow. The low 7
            // bits plus 1 give 1 to 128 pixels, so 0x85 is a run of 6 and 0x02 is three literal
            // pixels.
            m_packetIsRun = (header & 0x80) != 0;
            m_packetLeft = (header & 0x7F) + 1;
            if (m_packetIsRun) {
                // Zeroed so that a short read can't keep bytes from the previous run.
                std::memset(m_runPixel, 0, sizeof m_runPixel);
                hFile->Read(m_runPixel, 1, pixelBytes);
            }
        }
        // the packet is cut at the row end; the rest goes on in the next row
        LONG n = std::min<LONG>(m_packetLeft, width - x);
        if (m_packetIsRun) {
            for (LONG i = 0; i < n; i++)
                StorePixel(row, x + i, m_runPixel);
        } else {
            BYTE pixel[4] = {};
            for (LONG i = 0; i < n; i++) {
                std::memset(pixel, 0, sizeof pixel);
                hFile->Read(pixel, 1, pixelBytes);
                StorePixel(row, x + i, pixel);
            }
        }
        x += n;
        m_packetLeft -= int(n);
    }
}

bool CxImageTGA::Encode(CxFile* hFile)
{
    if (!EncodeSafeCheck(hFile) || !EncodeSizeCheck(65535, 65535))
        return false;
    if (m_header.biBitCount < 8) {
        SetLastError("Bit depth must be 8 or 24");
        return false;
    }
    // A 24-bit image with a valid alpha plane is written as 32 bits, with alpha as the fourth
    // byte.
    const bool alpha = m_header.biBitCount == 24 && AlphaIsValid();
    TGAHEADER tgaHead{};
    tgaHead.IdLength = 0;
    tgaHead.CmapType = GetPalette() ? 1 : 0;
    tgaHead.ImageType = m_header.biBitCount == 8 ? 1 : 2;
    tgaHead.CmapIndex = 0;
    tgaHead.CmapLength = m_header.biBitCount == 8 ? 256 : 0;
    tgaHead.CmapEntrySize = m_header.biBitCount == 8 ? 24 : 0;
    tgaHead.ImageWidth = WORD(m_header.biWidth);
    tgaHead.ImageHeight = WORD(m_header.biHeight);
    tgaHead.PixelDepth = alpha ? 32 : BYTE(m_header.biBitCount);
    tgaHead.ImagDesc = 0;
    tga_toh(&tgaHead);
    // ok gathers every write. Writing goes on after a failure, and a single error is reported at
    // the end.
    bool ok = hFile->Write(&tgaHead, sizeof tgaHead, 1) == 1;

    if (m_header.biBitCount == 8) {
        RGBQUAD* pal = GetPalette();
        BYTE map[768];
        for (int i = 0; i < 256; i++) {
            map[3 * i] = pal[i].rgbBlue;
            map[3 * i + 1] = pal[i].rgbGreen;
            map[3 * i + 2] = pal[i].rgbRed;
        }
        ok &= hFile->Write(map, 1, 768) == 768;
    }

    const size_t width = size_t(m_header.biWidth);
    if (!alpha) {
        // Rows are written unpadded, width times bytes per pixel, starting with row 0.
        const size_t rowBytes = width * (m_header.biBitCount / 8);
        for (LONG y = 0; y < m_header.biHeight; y++)
            ok &= hFile->Write(GetBits(DWORD(y)), 1, rowBytes) == rowBytes;
    } else {
        std::vector<BYTE> row(width * 4);
        for (LONG y = 0; y < m_header.biHeight; y++) {
            const BYTE* src = GetBits(DWORD(y));
            for (size_t x = 0; x < width; x++) {
                std::memcpy(&row[4 * x], src + 3 * x, 3);
                row[4 * x + 3] = AlphaGet(LONG(x), y);
            }
            ok &= hFile->Write(row.data(), 1, row.size()) == row.size();
        }
    }
    if (!ok) {
        SetLastError("Write error");
        return false;
    }
    return true;
}
