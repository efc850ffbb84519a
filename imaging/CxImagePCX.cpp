/*
 * Reads and writes ZSoft PCX pictures through CxFile. Decode hands the work to DecodeBody, which
 * checks the 128-byte header and creates the image. DecodeBody then expands the whole run-length
 * stream into one buffer and turns each plane row into pixels with PCX_UnpackPixels,
 * PCX_PlanesToPixels or a direct copy for 24-bit pictures. Encode writes the header and packs
 * every row into an in-memory CxMemFile: 8 and 24-bit rows go through PCX_PackPixels, 1 and 4-bit
 * rows through PCX_PixelsToPlanes and PCX_PackPlanes. It then writes that buffer to the file in
 * one call. PCX rows run top to bottom, so both directions flip rows against the bottom-up bitmap.
 */
#include "imaging/CxImagePCX.h"

#include "imaging/CxMemFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Applies ntohs to every 16-bit header field in place. Encode runs it on a copy of the header
// before writing, relying on the conversion being its own inverse.
void CxImagePCX::PCX_toh(PCXHEADER* p)
{
    p->Xmin = ntohs(p->Xmin);
    p->Ymin = ntohs(p->Ymin);
    p->Xmax = ntohs(p->Xmax);
    p->Ymax = ntohs(p->Ymax);
    p->Hres = ntohs(p->Hres);
    p->Vres = ntohs(p->Vres);
    p->BytesPerLine = ntohs(p->BytesPerLine);
    p->PaletteType = ntohs(p->PaletteType);
}

bool CxImagePCX::Decode(CxFile* hFile)
{
    if (!hFile)
        return false;
    // DecodeBody returns null on success, an empty string when Create failed (so no message is set
    // here) and a message otherwise. A dimensions-only probe also counts as success.
    bool dimensionsOnly = false;
    const char* error = DecodeBody(hFile, dimensionsOnly);
    if (!error || dimensionsOnly)
        return true;
    if (*error)
        SetLastError(error);
    return false;
}

const char* CxImagePCX::DecodeBody(CxFile* hFile, bool& dimensionsOnly)
{
    PCXHEADER pcx;
    if (hFile->Read(&pcx, sizeof pcx, 1) != 1)
        return "Can't read PCX image";
    PCX_toh(&pcx);
    // Manufacturer 10 and Encoding 1 are the only values accepted; anything else ends the decode
    // before the image is touched.
    if (pcx.Manufacturer != 10)
        return "Error: Not a PCX file";
    if (pcx.Encoding != 1)
        return "PCX file has unknown encoding scheme";
    if (pcx.Xmax < pcx.Xmin || pcx.Ymax < pcx.Ymin)
        return "corrupted PCX";
    // Example: Xmin 0 and Xmax 639 give width 640. Computing in LONG keeps Xmax 65535 with Xmin 0
    // from wrapping at 16 bits.
    const LONG width = LONG(pcx.Xmax) - pcx.Xmin + 1;
    const LONG height = LONG(pcx.Ymax) - pcx.Ymin + 1;
    SetXDPI(pcx.Hres);
    SetYDPI(pcx.Vres);

    // An escape of -1 asks only for size and type. The header fields are filled without allocating
    // pixels, and Decode reports success.
    if (m_info.escape == -1) {
        m_header.biWidth = width;
        m_header.biHeight = height;
        m_info.type = CxImageFormat::Pcx;
        dimensionsOnly = true;
        return nullptr;
    }

    const int planes = pcx.ColorPlanes;
    const int bits = pcx.BitsPerPixel;
    if (planes > 4)
        return "Can't handle image with more than 4 planes";
    if (planes < 1 || bits < 1 || bits > 8 || pcx.BytesPerLine == 0)
        return "corrupted PCX";
    // Examples: 3 or 4 planes of 8 bits give 24 bpp, with a fourth plane going to alpha. 4 planes
    // of 1 bit give 4 bpp, and 1 plane of 8 bits gives 8 bpp. Other multi-plane depths fall to the
    // last branch and are then rejected by PCX_PlanesToPixels.
    DWORD bpp;
    if (planes >= 3 && bits == 8)
        bpp = 24;
    else if (planes >= 2 && bits == 1)
        bpp = DWORD(planes);  // 2 to 4 one-bit planes: 4-bit indexes
    else
        bpp = DWORD(bits);
    if (!Create(DWORD(width), DWORD(height), bpp, CxImageFormat::Pcx))
        return "";
    SetXDPI(pcx.Hres);
    SetYDPI(pcx.Vres);
    if (planes == 4 && bits == 8)
        AlphaCreate();
    // Any nonzero escape other than the probe value cancels the decode.
    if (m_info.escape)
        return "Cancelled";

    // run-length data of every plane row; it can expand at most 63 times its size
    const size_t lineBytes = size_t(pcx.BytesPerLine) * size_t(planes);
    const size_t total = lineBytes * size_t(height);
    const int32_t fileSize = hFile->Size();
    // Worked: a 1,000-byte file allows at most 1,000 × 64 + 65,536 = 129,536 decoded bytes, so a
    // header claiming huge dimensions is refused before allocation. A negative size skips the
    // test.
    if (fileSize >= 0 && total > size_t(fileSize) * 64 + 65536)
        return "corrupted PCX";
    std::vector<BYTE> data;
    try {
        data.resize(total);
    } catch (...) {
        return "can't allocate memory";
    }
    size_t filled = 0;
    // Runs are not cut at row ends. One count byte may fill the end of one plane row and the start
    // of the next, since all rows share one buffer.
    while (filled < total) {
        int c = hFile->GetC();
        if (c < 0)
            return "corrupted PCX";
        // A byte with both top bits set is a count (low six bits, 0 to 63) followed by the value
        // byte, and a count of 0 adds nothing. Any other byte is one literal.
        if ((c & 0xC0) == 0xC0) {
            size_t count = size_t(c & 0x3F);
            int value = hFile->GetC();
            if (value < 0)
                return "corrupted PCX";
            if (count > total - filled)
                return "repeat count spans end of image";
            std::memset(&data[filled], value, count);
            filled += count;
        } else {
            data[filled++] = BYTE(c);
        }
    }

    // The 16 header colours are stored as red, green, blue and become RGBQUADs in blue, green, red
    // order; entries 16 and up start black.
    RGBQUAD pal[256] = {};
    for (int i = 0; i < 16; i++)
        pal[i] = RGBQUAD{pcx.ColorMap[i][2], pcx.ColorMap[i][1], pcx.ColorMap[i][0], 0};
    if (bits == 8 && planes == 1) {
        // For a single 8-bit plane, a 0x0C marker and 768 bytes of RGB triples follow the pixel
        // data and replace the header colours.
        if (hFile->GetC() != 0x0C)
            return "bad color map signature";
        BYTE map[768] = {};
        hFile->Read(map, 1, sizeof map);
        for (int i = 0; i < 256; i++)
            pal[i] = RGBQUAD{map[3 * i + 2], map[3 * i + 1], map[3 * i], 0};
    }
    // One-bit single-plane pictures ignore the header colours and use black for 0 and white for 1,
    // which is what Encode writes.
    if (bits == 1 && planes == 1) {
        pal[0] = RGBQUAD{0, 0, 0, 0};
        pal[1] = RGBQUAD{255, 255, 255, 0};
    }
    if (GetPalette())
        SetPalette(pal, GetNumColors());

    // Sized for the widest unpack (eight pixels per byte of BytesPerLine) plus width. Reading
    // pixels[x] for every x below width therefore stays inside even when BytesPerLine is too short
    // for the width; the extra bytes stay zero.
    std::vector<BYTE> pixels(size_t(pcx.BytesPerLine) * 8 + size_t(width) + 8, 0);
    for (LONG y = 0; y < height; y++) {
        if (m_info.escape)
            return "Cancelled";
        const BYTE* line = &data[size_t(y) * lineBytes];
        // PCX row 0 is the top and is stored in the last bitmap row.
        const LONG row = height - 1 - y;
        if (planes >= 3 && bits == 8) {
            BYTE* dst = GetBits(DWORD(row));
            // Plane rows are R, G, B and optionally A, each BytesPerLine long, and are interleaved
            // into BGR order. For example, pixel 2 takes its blue from line[2*BytesPerLine+2].
            const size_t n = std::min<size_t>(size_t(width), pcx.BytesPerLine);
            for (size_t x = 0; x < n; x++) {
                dst[3 * x] = line[2 * size_t(pcx.BytesPerLine) + x];
                dst[3 * x + 1] = line[size_t(pcx.BytesPerLine) + x];
                dst[3 * x + 2] = line[x];
                if (planes == 4)
                    AlphaSet(LONG(x), row, line[3 * size_t(pcx.BytesPerLine) + x]);
            }
            continue;
        }
        const char* error;
        // Single-plane rows hold packed pixels; multi-plane rows are 1-bit planes combined into
        // indexes.
        if (planes == 1)
            error = PCX_UnpackPixels(pixels.data(), line, int(pcx.BytesPerLine), planes, bits);
        else
            error = PCX_PlanesToPixels(pixels.data(), line, int(pcx.BytesPerLine), planes, bits);
        if (error)
            return error;
        for (LONG x = 0; x < width; x++)
            SetPixelIndex(x, row, pixels[size_t(x)]);
    }
    return nullptr;
}

const char* CxImagePCX::PCX_UnpackPixels(BYTE* pixels, const BYTE* bitplanes, int bytesperline, int planes,
                                         int bitsperpixel)
{
    if (planes != 1)
        return "PCX_UnpackPixels: Can't handle packed pixels with more than 1 plane";
    if (bitsperpixel == 8) {
        std::memcpy(pixels, bitplanes, size_t(bytesperline));
        return nullptr;
    }
    // Example for 2 bits: perByte is 4 and mask is 3, so the byte 0xE4 (11 10 01 00) yields 3, 2,
    // 1, 0, high bits first. bytesperline × perByte bytes are written.
    const int perByte = 8 / bitsperpixel;
    const int mask = (1 << bitsperpixel) - 1;
    for (int i = 0; i < bytesperline; i++) {
        BYTE bits = bitplanes[i];
        for (int k = 0; k < perByte; k++)
            *pixels++ = BYTE((bits >> (8 - bitsperpixel * (k + 1))) & mask);
    }
    return nullptr;
}

const char* CxImagePCX::PCX_PlanesToPixels(BYTE* pixels, const BYTE* bitplanes, int bytesperline, int planes,
                                           int bitsperpixel)
{
    if (planes > 4 || bitsperpixel != 1)
        return "PCX_PlanesToPixels: more than 4 planes or more than 1 bit per pixel";
    // Bit p of each index comes from plane p, taking the most significant bit of each byte first.
    // A pixel set in planes 0 and 2 gets index 5. Exactly bytesperline × 8 bytes are written.
    const size_t npixels = size_t(bytesperline) * 8;
    std::memset(pixels, 0, npixels);
    for (int p = 0; p < planes; p++) {
        const BYTE* plane = bitplanes + size_t(p) * size_t(bytesperline);
        for (size_t i = 0; i < npixels; i++) {
            if (plane[i >> 3] & (0x80 >> (i & 7)))
                pixels[i] |= BYTE(1 << p);
        }
    }
    return nullptr;
}

void CxImagePCX::PCX_PixelsToPlanes(const BYTE* raw, long width, BYTE* buf, long plane)
{
    // Inverse of PCX_PlanesToPixels for one plane: bit `plane` of raw[x] goes to bit 7-(x&7) of
    // buf[x/8]. buf needs (width+7)/8 bytes, and the unused trailing bits stay zero.
    const long bytes = (width + 7) / 8;
    std::memset(buf, 0, size_t(bytes));
    for (long x = 0; x < width; x++) {
        if (raw[x] & (1 << plane))
            buf[x >> 3] |= BYTE(0x80 >> (x & 7));
    }
}

// Run-length state machine for one plane row: c holds the value of the pending run and n its
// length, which is 0 before the first call. A negative p (-1, or -2 to add a pad byte) never
// equals a byte, so it flushes the pending run; the caller then discards c and n.
void CxImagePCX::PCX_PackPixels(const long p, BYTE& c, BYTE& n, CxFile& f)
{
    if (p != c && n) {
        // A single value below 0xC0 may go as a literal. A value of 0xC0 or above must be written
        // behind a count of one, or the reader would take it as a count.
        if (n == 1 && c < 0xC0) {
            f.PutC(c);
        } else {
            f.PutC(BYTE(0xC0 | n));
            f.PutC(c);
        }
        n = 0;
    }
    // A run that has reached 63, the most a count byte holds, is emitted as 0xFF plus the value
    // before the new value is counted.
    if (n == 0x3F) {
        f.PutC(0xFF);
        f.PutC(c);
        n = 0;
    }
    // The zero pad byte written for -2 brings an odd-width row up to the even BytesPerLine.
    if (p == -2)
        f.PutC(0);
    c = BYTE(p);
    n++;
}

// Codes a whole buffer at once with the same rules: runs are capped at 63, and values 0xC0 and
// above always go behind a count. Example: the bytes 5 5 5 0xC3 become 0xC3 5 0xC1 0xC3.
void CxImagePCX::PCX_PackPlanes(const BYTE* buff, const long size, CxFile& f)
{
    long i = 0;
    while (i < size) {
        BYTE value = buff[i];
        long run = 1;
        while (i + run < size && run < 63 && buff[i + run] == value)
            run++;
        if (run > 1 || value >= 0xC0)
            f.PutC(BYTE(0xC0 | run));
        f.PutC(value);
        i += run;
    }
}

bool CxImagePCX::Encode(CxFile* hFile)
{
    if (!EncodeSafeCheck(hFile))
        return false;
    // The last column and row are 16-bit numbers, and rows of byte pixels are padded to an
    // even, 16-bit BytesPerLine.
    const bool wideRows = m_header.biBitCount == 8 || m_header.biBitCount == 24;
    if (!EncodeSizeCheck(wideRows ? 65534 : 65535, 65535))
        return false;

    PCXHEADER pcx;
    std::memset(&pcx, 0, sizeof pcx);
    pcx.Manufacturer = 10;
    pcx.Version = 5;
    pcx.Encoding = 1;
    pcx.Xmax = WORD(m_header.biWidth - 1);
    pcx.Ymax = WORD(m_header.biHeight - 1);
    pcx.Hres = WORD(GetXDPI());
    pcx.Vres = WORD(GetYDPI());
    pcx.PaletteType = GetPalette() ? 0 : 1;

    const LONG width = m_header.biWidth;
    const bool bytePixels = m_header.biBitCount == 8 || m_header.biBitCount == 24;
    if (bytePixels) {
        pcx.BitsPerPixel = 8;
        // A palette gives one 8-bit plane, with the 256-colour table appended after the data.
        // Without a palette, the picture goes as three 8-bit planes, or four when an alpha channel
        // exists.
        pcx.ColorPlanes = GetPalette() ? 1 : (AlphaIsValid() ? 4 : 3);
        pcx.BytesPerLine = WORD(width);
    } else {
        pcx.BitsPerPixel = 1;
        // A non-byte image with 16 colours becomes four 1-bit planes; any other is written as a
        // single 1-bit plane.
        pcx.ColorPlanes = GetNumColors() == 16 ? 4 : 1;
        pcx.BytesPerLine = WORD((width + 7) / 8);
    }
    if (pcx.BitsPerPixel == 1) {
        if (pcx.ColorPlanes == 1) {
            std::memset(pcx.ColorMap[0], 0, 3);
            std::memset(pcx.ColorMap[1], 255, 3);
        } else {
            for (int i = 0; i < 16; i++) {
                RGBQUAD c = GetPaletteColor(BYTE(i));
                pcx.ColorMap[i][0] = c.rgbRed;
                pcx.ColorMap[i][1] = c.rgbGreen;
                pcx.ColorMap[i][2] = c.rgbBlue;
            }
        }
    }
    // Rounds up to even. An 8-bit width of 5 gives 6, and a 1-bit width of 17 gives (17+7)/8 = 3,
    // then 4.
    pcx.BytesPerLine = WORD((pcx.BytesPerLine + 1) & ~1);

    PCXHEADER fileHeader = pcx;
    PCX_toh(&fileHeader);
    if (hFile->Write(&fileHeader, sizeof fileHeader, 1) != 1) {
        SetLastError("cannot write PCX header");
        return false;
    }

    CxMemFile buffer;
    buffer.Open();
    // -1 for an even width and -2 for an odd one. It is passed to PCX_PackPixels after each 8 or
    // 24-bit plane row to flush the last run and, for odd widths, add the pad byte.
    const long flush = -1 - (width & 1);
    if (m_header.biBitCount == 24) {
        // Bitmap rows are bottom-up, so y counts down to write the top row first.
        for (LONG y = m_header.biHeight - 1; y >= 0; y--) {
            const BYTE* row = GetBits(DWORD(y));
            for (int plane = 0; plane < pcx.ColorPlanes; plane++) {
                BYTE c = 0, n = 0;
                for (LONG x = 0; x < width; x++) {
                    // Plane 0 takes red from offset 2 of each BGR pixel, plane 1 green, plane 2
                    // blue, and plane 3 the alpha value.
                    long value = plane == 3 ? AlphaGet(x, y) : row[3 * size_t(x) + size_t(2 - plane)];
                    PCX_PackPixels(value, c, n, buffer);
                }
                PCX_PackPixels(flush, c, n, buffer);
            }
        }
    } else if (m_header.biBitCount == 8) {
        for (LONG y = m_header.biHeight - 1; y >= 0; y--) {
            const BYTE* row = GetBits(DWORD(y));
            BYTE c = 0, n = 0;
            for (LONG x = 0; x < width; x++)
                PCX_PackPixels(row[x], c, n, buffer);
            PCX_PackPixels(flush, c, n, buffer);
        }
        // The same trailer that DecodeBody reads: the 0x0C marker and 256 RGB triples from the
        // palette.
        buffer.PutC(0x0C);
        RGBQUAD* pal = GetPalette();
        for (int i = 0; i < 256; i++) {
            BYTE rgb[3] = {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
            buffer.Write(rgb, 1, 3);
        }
    } else {
        RGBQUAD p0 = GetPaletteColor(0), p1 = GetPaletteColor(1);
        // The header fixes index 0 as black and 1 as white. A 1-bit image whose entry 0 compares
        // above entry 1 therefore has its indexes flipped to keep its colours.
        const bool invert = m_header.biBitCount == 1 && CompareColors(&p0, &p1) > 0;
        std::vector<BYTE> raw(static_cast<size_t>(width));
        std::vector<BYTE> plane(pcx.BytesPerLine, 0);
        for (LONG y = m_header.biHeight - 1; y >= 0; y--) {
            for (LONG x = 0; x < width; x++) {
                BYTE index = GetPixelIndex(x, y);
                raw[size_t(x)] = invert ? BYTE(1 - index) : index;
            }
            for (int p = 0; p < pcx.ColorPlanes; p++) {
                std::fill(plane.begin(), plane.end(), BYTE(0));
                PCX_PixelsToPlanes(raw.data(), width, plane.data(), p);
                // Each plane is coded at the padded BytesPerLine length, so zero bits fill the row
                // up to the even size.
                PCX_PackPlanes(plane.data(), long(plane.size()), buffer);
            }
        }
    }
    const size_t size = size_t(buffer.Size());
    if (hFile->Write(buffer.GetBuffer(false), 1, size) != size) {
        SetLastError("Write error");
        return false;
    }
    return true;
}
