/*
 * Reads one entry of an icon or cursor file, and writes icons. Decode checks the header, picks the
 * directory entry named by m_info.frame and seeks to its data. A PNG stream goes to CxImagePNG; a
 * bitmap goes through DecodeDib, which passes its AND mask to ApplyMask, where the mask becomes an
 * alpha plane or a transparent colour. Encode works the other way: MaskBit rebuilds the mask from
 * alpha and transparency, and pictures wider or taller than 255 are stored through EncodePngEntry.
 * m_dwImageOffset carries the position of the next entry's data from one Encode call to the next.
 */
#include "imaging/CxImageICO.h"

#include "imaging/CxImagePNG.h"
#include "imaging/CxMemFile.h"

#include <cstring>
#include <vector>

namespace {

// The eight bytes that begin every PNG stream; an entry whose data starts with them is decoded as
// PNG rather than as a bitmap.
constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Peeks at the next eight bytes and then restores the file position, so the caller reads the entry
// from its start either way; a short read counts as not PNG.
bool StartsWithPng(CxFile* file)
{
    int32_t at = file->Tell();
    BYTE sig[8];
    bool png = file->Read(sig, 1, 8) == 8 && std::memcmp(sig, kPngSignature, 8) == 0;
    file->Seek(at, SEEK_SET);
    return png;
}

// The height of a bitmap entry. The bitmap header gives the colour rows and the mask's
// together, twice the picture's height; some writers put that doubled height in the directory
// too, and then the picture is half as high as the directory says.
DWORD EntryHeight(const CxImageICO::ICONDIRENTRY& entry, const BITMAPINFOHEADER& bih)
{
    // A zero byte in the directory stands for 256. Example: the directory lists 64 and the header
    // says 64, so the picture is 32 high; with a header height of 128 the listed 64 stands.
    const DWORD listed = entry.bHeight ? entry.bHeight : 256;
    if (listed >= 2 && listed % 2 == 0 && bih.biHeight == static_cast<LONG>(listed))
        return listed / 2;
    return listed;
}

} // namespace

// Once the header is accepted, frameCount holds the directory's entry count. The file position on
// entry is the base for every entry offset.
bool CxImageICO::Decode(CxFile* hFile)
{
    if (!hFile)
        return false;
    int32_t start = hFile->Tell();
    ICONHEADER icon;
    if (hFile->Read(&icon, sizeof icon, 1) != 1)
        return false;
    icon.idReserved = ntohs(icon.idReserved);
    icon.idType = ntohs(icon.idType);
    icon.idCount = ntohs(icon.idCount);
    // Only a header with reserved word 0 and type 1 or 2 is accepted; anything else is refused
    // before the directory is read.
    if (icon.idReserved != 0 || (icon.idType != 1 && icon.idType != 2))
        return false;
    m_info.frameCount = icon.idCount;

    std::vector<ICONDIRENTRY> entries(icon.idCount);
    // The whole directory is read even though only one entry is used; an empty directory or a
    // short read fails.
    if (icon.idCount == 0 || hFile->Read(entries.data(), sizeof(ICONDIRENTRY), icon.idCount) != icon.idCount)
        return false;
    // A frame number outside 0..idCount-1 fails here, after frameCount has been set, so a caller
    // can still learn how many entries exist.
    if (m_info.frame < 0 || m_info.frame >= icon.idCount)
        return false;
    ICONDIRENTRY entry = entries[size_t(m_info.frame)];
    entry.wBitCount = ntohs(entry.wBitCount);
    entry.dwBytesInRes = ntohl(entry.dwBytesInRes);
    entry.dwImageOffset = ntohl(entry.dwImageOffset);

    // The offset is relative to where the icon began, and the sum is taken in 64 bits so a large
    // offset cannot wrap before the range check.
    int64_t dataAt = int64_t(start) + entry.dwImageOffset;
    if (dataAt > INT32_MAX || !hFile->Seek(int32_t(dataAt), SEEK_SET))
        return false;
    bool png = StartsWithPng(hFile);

    // Header-only mode (escape -1) for bitmap entries: the bitmap header is read only to detect a
    // doubled height. An unreadable header is zeroed, so it never matches and the listed height
    // stands.
    if (m_info.escape == -1 && !png) {
        // Without its bitmap header the entry is taken at the directory's word.
        BITMAPINFOHEADER bih{};
        if (hFile->Read(&bih, sizeof bih, 1) == 1)
            bihtoh(&bih);
        else
            bih = BITMAPINFOHEADER{};
        m_header.biWidth = entry.bWidth ? entry.bWidth : 256;
        m_header.biHeight = static_cast<LONG>(EntryHeight(entry, bih));
        m_info.type = CxImageFormat::Ico;
        return true;
    }

    if (png) {
        // PNG-compressed entry: its failure is this decode's failure
        CxImagePNG entryImage;
        entryImage.CopyInfo(*this);
        // A PNG stream holds one picture, so frame 0 is requested whichever icon entry this is.
        entryImage.SetFrame(0);
        if (!entryImage.Decode(hFile)) {
            CopyLastErrorFrom(entryImage);
            return false;
        }
        // The directory count is kept aside and written back last, so frameCount ends as the
        // icon's entry count whatever the PNG decode left there.
        LONG frames = icon.idCount;
        // In header-only mode only the PNG's dimensions are taken; otherwise Transfer moves the
        // decoded picture into this image.
        if (m_info.escape == -1) {
            m_header.biWidth = entryImage.GetHeader().biWidth;
            m_header.biHeight = entryImage.GetHeader().biHeight;
        } else {
            Transfer(entryImage);
        }
        m_info.frameCount = frames;
        m_info.type = CxImageFormat::Ico;
        return true;
    }
    return DecodeDib(hFile, entry);
}

// Reads, in order, the bitmap header, the palette, the colour pixels and the AND mask. Width and
// height come from the directory through EntryHeight; the bit depth comes from the header.
bool CxImageICO::DecodeDib(CxFile* hFile, const ICONDIRENTRY& entry)
{
    BITMAPINFOHEADER bih;
    if (hFile->Read(&bih, sizeof bih, 1) != 1)
        return false;
    bihtoh(&bih);
    DWORD width = entry.bWidth ? entry.bWidth : 256;
    DWORD height = EntryHeight(entry, bih);
    if (!Create(width, height, bih.biBitCount, CxImageFormat::Ico))
        return false;

    // The palette holds biClrUsed entries, or the created image's colour count when biClrUsed is
    // 0, and never more than 256 entries: biClrUsed 300 gives 1,024 bytes.
    DWORD paletteBytes = bih.biClrUsed ? bih.biClrUsed * 4 : GetNumColors() * 4;
    if (bih.biClrUsed > 256)
        paletteBytes = 256 * 4;
    if (paletteBytes) {
        std::vector<RGBQUAD> pal(paletteBytes / 4);
        size_t got = hFile->Read(pal.data(), 1, paletteBytes);
        // A short palette read leaves the remaining entries zeroed instead of failing.
        std::memset(reinterpret_cast<BYTE*>(pal.data()) + got, 0, paletteBytes - got);
        if (GetPalette())
            SetPalette(pal.data(), DWORD(pal.size()));
    }

    const size_t pixels = size_t(width) * height;
    // 32-bit entries are stored as BGRA. They are split into colour rows filled three bytes per
    // pixel and a separate alpha plane.
    if (bih.biBitCount > 24) {
        std::vector<BYTE> buffer(pixels * 4);
        size_t got = hFile->Read(buffer.data(), 1, buffer.size());
        std::memset(buffer.data() + got, 0, buffer.size() - got);
        if (!AlphaCreate())
            return false;
        BYTE* alpha = AlphaGetPointer();
        bool anyAlpha = false;
        for (DWORD y = 0; y < height; y++) {
            BYTE* row = GetBits(y);
            // Source rows are packed at width×4 bytes with no padding; file row y goes to image
            // row y.
            const BYTE* src = &buffer[size_t(y) * width * 4];
            for (DWORD x = 0; x < width; x++) {
                std::memcpy(row + 3 * size_t(x), src + 4 * size_t(x), 3);
                alpha[size_t(y) * width + x] = src[4 * size_t(x) + 3];
                anyAlpha |= src[4 * size_t(x) + 3] != 0;
            }
        }
        // A 32-bit entry with alpha is shown by its alpha alone: its AND mask (often all set)
        // is not applied. One whose alpha is all 0 is an old-style entry: its mask decides.
        if (anyAlpha)
            return true;
        // An all-zero alpha plane is dropped, and the mask below decides transparency instead.
        AlphaDelete();
    } else {
        // Lower depths are copied straight into the pixel buffer. The size used is the created
        // image's biSizeImage, not the file header's, and a short read is zero-filled.
        size_t got = hFile->Read(m_info.firstRow, 1, m_header.biSizeImage);
        std::memset(m_info.firstRow + got, 0, m_header.biSizeImage - got);
    }

    // Mask rows hold one bit per pixel, padded to 32 bits: width 16 gives 4 bytes and width 40
    // gives 8.
    DWORD maskRow = ((width + 31) / 32) * 4;
    std::vector<BYTE> mask(size_t(maskRow) * height);
    if (hFile->Read(mask.data(), 1, mask.size()) != mask.size())
        return true;  // an icon without its AND mask stays as read
    ApplyMask(mask, maskRow, bih.biBitCount);
    return true;
}

// Turns the AND mask into transparency. A set bit marks a masked pixel, and bits run from the most
// significant bit of each byte.
void CxImageICO::ApplyMask(const std::vector<BYTE>& mask, DWORD maskRow, WORD bitCount)
{
    const LONG width = m_header.biWidth, height = m_header.biHeight;
    bool allSet = true;
    for (BYTE b : mask)
        allSet &= b == 0xFF;
    // A mask whose every byte is 0xFF takes its own path: index 0 becomes the transparent index,
    // Negative inverts the picture, and no alpha plane is built.
    if (allSet) {
        SetTransIndex(0);
        Negative();
        return;
    }

    // Example: x = 10 reads byte 1 of row y and shifts right by 5, which tests bit 0x20.
    auto masked = [&](LONG x, LONG y) { return (mask[size_t(y) * maskRow + size_t(x >> 3)] >> (7 - (x & 7))) & 1; };

    // Whether an alpha plane existed before (from 32-bit data) decides below whether the mask may
    // give way to a transparent colour.
    bool hadAlpha = AlphaIsValid();
    AlphaCreate();
    bool anyMasked = false;
    bool oneColour = true;
    RGBQUAD firstColour{};
    LONG firstX = -1, firstY = -1;
    for (LONG y = 0; y < height; y++) {
        for (LONG x = 0; x < width; x++) {
            if (!masked(x, y))
                continue;
            // Each masked pixel gets alpha 0. Its blue, green and red are compared with the first
            // masked pixel's, and the reserved byte is ignored.
            AlphaSet(x, y, 0);
            RGBQUAD c = GetPixelColor(x, y, false);
            if (!anyMasked) {
                firstColour = c;
                firstX = x;
                firstY = y;
            } else if (c.rgbBlue != firstColour.rgbBlue || c.rgbGreen != firstColour.rgbGreen ||
                       c.rgbRed != firstColour.rgbRed) {
                oneColour = false;
            }
            anyMasked = true;
        }
    }
    // With no masked pixel and no earlier alpha, the plane just created carries nothing and is
    // removed.
    if (!hadAlpha && !anyMasked)
        AlphaDelete();

    // An indexed entry whose masked pixels share one colour gets that colour as its
    // transparent one; other entries keep the mask as their alpha plane.
    if (anyMasked && oneColour && !hadAlpha && IsIndexed()) {
        SetTransColor(firstColour);
        if (IsIndexed())
            SetTransIndex(GetPixelIndex(firstX, firstY));
        AlphaDelete();
    }

    // For indexed entries of 8 bits or fewer, the highest palette index that no pixel uses is
    // chosen. Masked pixels are repainted with it, it becomes the transparent index, and the alpha
    // plane goes. Example: 16 colours with 0..14 in use picks 15. If every index is used, the
    // alpha plane stays.
    if (bitCount <= 8 && IsIndexed()) {
        std::vector<bool> used(m_header.biClrUsed, false);
        for (LONG y = 0; y < height; y++)
            for (LONG x = 0; x < width; x++)
                used[BlindGetPixelIndex(x, y)] = true;
        LONG unused = -1;
        for (LONG i = LONG(m_header.biClrUsed) - 1; i >= 0; i--) {
            if (!used[size_t(i)]) {
                unused = i;
                break;
            }
        }
        if (unused >= 0) {
            for (LONG y = 0; y < height; y++)
                for (LONG x = 0; x < width; x++)
                    if (masked(x, y))
                        BlindSetPixelIndex(x, y, BYTE(unused));
            if (anyMasked)
                SetTransIndex(unused);
            AlphaDelete();
        }
    }
}

// Decides whether a pixel is written as transparent, checked in this order: alpha 0; a palette
// entry whose reserved byte is 0 when the palette carries alpha; the transparent index; or, for
// true colour, a blue, green and red that equal the transparent colour.
bool CxImageICO::MaskBit(LONG x, LONG y)
{
    if (AlphaIsValid() && AlphaGet(x, y) == 0)
        return true;
    if (IsIndexed()) {
        BYTE index = BlindGetPixelIndex(x, y);
        if (AlphaPaletteIsValid() && GetPaletteColor(index).rgbReserved == 0)
            return true;
        if (m_info.transIndex >= 0 && index == BYTE(m_info.transIndex))
            return true;
        return false;
    }
    if (m_info.transIndex >= 0) {
        RGBQUAD c = BlindGetPixelColor(x, y, false);
        RGBQUAD t = GetTransColor();
        return c.rgbBlue == t.rgbBlue && c.rgbGreen == t.rgbGreen && c.rgbRed == t.rgbRed;
    }
    return false;
}

// Encodes a copy of the image as PNG into memory and copies the bytes out; on failure it takes
// over the copy's error text.
bool CxImageICO::EncodePngEntry(std::vector<BYTE>& png)
{
    CxImage copy(*this);
    CxMemFile mem;
    mem.Open();
    if (!copy.Encode(&mem, CxImageFormat::Png)) {
        CopyLastErrorFrom(copy);
        return false;
    }
    const BYTE* data = mem.GetBuffer(false);
    png.assign(data, data + mem.Size());
    return true;
}

// Writes the icon header, a directory entry and the entry data in whatever combination bAppend and
// nPageCount select, so that several calls can build a file with many entries.
bool CxImageICO::Encode(CxFile* hFile, bool bAppend, int nPageCount)
{
    if (!EncodeSafeCheck(hFile))
        return false;
    // An indexed image must have a palette to be written.
    if (GetBpp() <= 8 && !GetPalette())
        return false;

    const LONG width = m_header.biWidth, height = m_header.biHeight;
    // Example: a 32×32 picture has mask rows of 4 bytes and a mask of 128 bytes.
    const DWORD maskRow = ((DWORD(width) + 31) / 32) * 4;
    const DWORD maskSize = maskRow * DWORD(height);
    // An alpha plane on a true-colour image is written as 32-bit BGRA. For an indexed image, alpha
    // reaches the file only through the AND mask.
    const bool alpha32 = AlphaIsValid() && !GetPalette();
    const WORD bitCount = alpha32 ? 32 : m_header.biBitCount;
    DWORD imageSize = alpha32 ? DWORD(width) * DWORD(height) * 4 : m_header.biSizeImage;
    const DWORD colours = m_header.biClrUsed;

    ICONHEADER icon{0, 1, WORD(nPageCount > 1 ? nPageCount : 1)};
    // A fresh file places entry data after the header and the whole directory, at 6 + 16 × count:
    // 54 for three entries.
    if (!bAppend)
        m_dwImageOffset = sizeof(ICONHEADER) + sizeof(ICONDIRENTRY) * icon.idCount;

    ICONDIRENTRY entry;
    entry.bWidth = BYTE(width);
    entry.bHeight = BYTE(height);
    entry.bColorCount = BYTE(colours);
    entry.bReserved = 0;
    entry.wPlanes = 0;
    entry.wBitCount = bitCount;
    // The entry's size is pixels plus palette plus the 40-byte bitmap header plus the mask.
    // Example: 32×32 with alpha gives 4096 + 0 + 40 + 128 = 4264.
    entry.dwBytesInRes = imageSize + colours * 4 + sizeof(BITMAPINFOHEADER) + maskSize;
    entry.dwImageOffset = m_dwImageOffset;

    std::vector<BYTE> png;
    // Sides above 255 cannot fit the byte fields, so such entries are stored as PNG with width and
    // height written as 0, which Decode reads as 256.
    const bool asPng = width > 255 || height > 255;
    if (asPng) {
        entry.bWidth = 0;
        entry.bHeight = 0;
        if (!EncodePngEntry(png))
            return false;
        entry.dwBytesInRes = DWORD(png.size());
    }

    bool ok = true;
    if (!bAppend)
        ok &= hFile->Write(&icon, sizeof icon, 1) == 1;
    // A directory entry is written on a fresh file, or when appending with nPageCount equal to
    // frameCount. Each entry written advances m_dwImageOffset by its size, so the next entry's
    // data follows this one.
    if (!bAppend || nPageCount == m_info.frameCount) {
        ok &= hFile->Write(&entry, sizeof entry, 1) == 1;
        m_dwImageOffset += entry.dwBytesInRes;
    }
    // On a fresh file, entry data is written only when nPageCount is 0; when appending, only while
    // nPageCount is below frameCount.
    bool writeData = (!bAppend && nPageCount == 0) || (bAppend && nPageCount < m_info.frameCount);
    if (writeData) {
        if (asPng) {
            ok &= hFile->Write(png.data(), 1, png.size()) == png.size();
        } else {
            BITMAPINFOHEADER bih{};
            bih.biSize = sizeof bih;
            bih.biWidth = width;
            // The bitmap header counts colour rows and mask rows together, so it stores twice the
            // height.
            bih.biHeight = height * 2;
            bih.biPlanes = 1;
            bih.biBitCount = bitCount;
            bih.biSizeImage = imageSize;
            ok &= hFile->Write(&bih, sizeof bih, 1) == 1;

            if (RGBQUAD* pal = GetPalette()) {
                std::vector<RGBQUAD> copy(pal, pal + colours);
                // The transparent index is written as black with reserved byte 0.
                if (m_info.transIndex >= 0 && DWORD(m_info.transIndex) < colours)
                    copy[size_t(m_info.transIndex)] = RGBQUAD{0, 0, 0, 0};
                ok &= hFile->Write(copy.data(), 4, colours) == colours;
            }
            if (alpha32) {
                std::vector<BYTE> row(size_t(width) * 4);
                for (LONG y = 0; y < height; y++) {
                    const BYTE* src = GetBits(DWORD(y));
                    for (LONG x = 0; x < width; x++) {
                        std::memcpy(&row[4 * size_t(x)], src + 3 * size_t(x), 3);
                        row[4 * size_t(x) + 3] = AlphaGet(x, y);
                    }
                    ok &= hFile->Write(row.data(), 1, row.size()) == row.size();
                }
            } else {
                ok &= hFile->Write(m_info.firstRow, 1, m_header.biSizeImage) == m_header.biSizeImage;
            }

            // The mask is built one bit per pixel from MaskBit, most significant bit first within
            // each byte.
            std::vector<BYTE> mask(maskSize, 0);
            for (LONG y = 0; y < height; y++)
                for (LONG x = 0; x < width; x++)
                    if (MaskBit(x, y))
                        mask[size_t(y) * maskRow + size_t(x >> 3)] |= BYTE(0x80 >> (x & 7));
            ok &= hFile->Write(mask.data(), 1, mask.size()) == mask.size();
        }
    }
    // Each write result is folded into ok, so a failure anywhere gives one error after the
    // remaining writes have been tried.
    if (!ok) {
        SetLastError("Write error");
        return false;
    }
    return true;
}
