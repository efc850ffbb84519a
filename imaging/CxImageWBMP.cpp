/*
 * Reads and writes type-0 wireless bitmaps: four multi-byte integers (type, fixed header, width,
 * height) followed by rows of packed 1-bit pixels. Decode checks the header and the data length
 * before creating a 1-bit picture with a grey palette. Encode writes the same layout from a 1-bit
 * picture.
 */
#include "imaging/CxImageWBMP.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

bool CxImageWBMP::ReadOctet(CxFile* hFile, DWORD* data)
{
    uint64_t value = 0;
    for (int n = 0; n < 5; n++) {
        int c = hFile->GetC();
        if (c < 0)
            return false;
        // Each byte adds seven bits below those already read, so 0x81 0x00 gives 128. The 64-bit
        // total lets a five-byte value above 32 bits be caught and refused.
        value = (value << 7) | DWORD(c & 0x7F);
        if (!(c & 0x80)) {
            if (value > UINT32_MAX)
                return false;
            *data = DWORD(value);
            return true;
        }
    }
    return false;
}

bool CxImageWBMP::WriteOctet(CxFile* hFile, const DWORD data)
{
    BYTE groups[5];
    int n = 0;
    DWORD value = data;
    do {
        // Groups are collected least significant first and written in reverse, with bit 7 set on
        // all but the final byte. For example, 300 is written as 0x82 0x2C, and 0 as the single
        // byte 0x00.
        groups[n++] = BYTE(value & 0x7F);
        value >>= 7;
    } while (value);
    bool ok = true;
    while (n-- > 0)
        ok &= hFile->PutC(BYTE(groups[n] | (n ? 0x80 : 0)));
    return ok;
}

bool CxImageWBMP::Decode(CxFile* hFile)
{
    if (!hFile)
        return false;
    DWORD type = 0, fixHeader = 0, width = 0, height = 0;
    if (!ReadOctet(hFile, &type) || !ReadOctet(hFile, &fixHeader) || !ReadOctet(hFile, &width) ||
        !ReadOctet(hFile, &height)) {
        SetLastError("Not a WBMP");
        return false;
    }
    if (type != 0) {
        SetLastError("Unsupported WBMP type");
        return false;
    }
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) {
        SetLastError("Corrupted WBMP");
        return false;
    }
    // An escape of -1 asks only for the dimensions, so the pixel data is not read.
    if (m_info.escape == -1) {
        m_header.biWidth = LONG(width);
        m_header.biHeight = LONG(height);
        m_info.type = CxImageFormat::Wbmp;
        return true;
    }
    // One bit a pixel, uncompressed: a file shorter than its rows is refused before the
    // picture is made (a few bytes can declare gigabytes).
    const int32_t size = hFile->Size();
    const int32_t at = hFile->Tell();
    // Width 9 needs 2 bytes per row, so 100 rows require 200 bytes after the header. A negative
    // Size or Tell skips this check.
    if (size >= 0 && at >= 0 && (uint64_t(width) + 7) / 8 * height > uint64_t(size - std::min(size, at))) {
        SetLastError("Corrupted WBMP: the picture is larger than its data");
        return false;
    }
    if (!Create(width, height, 1, CxImageFormat::Wbmp)) {
        SetLastError("WBMP Create failed");
        return false;
    }
    SetGrayPalette();
    const size_t rowBytes = (size_t(width) + 7) / 8;
    // Rows are filled from the last index to the first, the order in which Encode writes them. A
    // short read zero-fills the rest of the row.
    for (LONG y = LONG(height) - 1; y >= 0; y--) {
        BYTE* row = GetBits(DWORD(y));
        size_t got = hFile->Read(row, 1, rowBytes);
        if (got < rowBytes)
            std::memset(row + got, 0, rowBytes - got);
    }
    return true;
}

bool CxImageWBMP::Encode(CxFile* hFile)
{
    if (!EncodeSafeCheck(hFile))
        return false;
    if (m_header.biBitCount != 1) {
        SetLastError("Can't save this image as WBMP");
        return false;
    }
    bool ok = WriteOctet(hFile, 0) && WriteOctet(hFile, 0) && WriteOctet(hFile, DWORD(m_header.biWidth)) &&
              WriteOctet(hFile, DWORD(m_header.biHeight));
    const size_t rowBytes = (size_t(m_header.biWidth) + 7) / 8;
    for (LONG y = m_header.biHeight - 1; y >= 0 && ok; y--)
        ok = hFile->Write(GetBits(DWORD(y)), 1, rowBytes) == rowBytes;
    if (!ok) {
        SetLastError("Write error");
        return false;
    }
    return true;
}
