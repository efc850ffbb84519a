#pragma once
// Icon and cursor files: reads the entry chosen by the frame number (DIB entries with
// their AND mask, and PNG-compressed entries), writes a one-image icon.
#include "imaging/CxImage.h"

#include <vector>

class CxImageICO : public CxImage {
public:
    CxImageICO() : CxImage(CxImageFormat::Ico) {}

    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile) { return Encode(hFile, false, 0); }
    bool Encode(CxFile* hFile, bool bAppend, int nPageCount);

#pragma pack(push, 1)
    struct ICONHEADER {
        WORD idReserved;
        WORD idType;
        WORD idCount;
    };
    struct ICONDIRENTRY {
        BYTE bWidth;
        BYTE bHeight;
        BYTE bColorCount;
        BYTE bReserved;
        WORD wPlanes;
        WORD wBitCount;
        DWORD dwBytesInRes;
        DWORD dwImageOffset;
    };
#pragma pack(pop)

private:
    bool DecodeDib(CxFile* hFile, const ICONDIRENTRY& entry);
    void ApplyMask(const std::vector<BYTE>& mask, DWORD maskRow, WORD bitCount);
    bool EncodePngEntry(std::vector<BYTE>& png);
    bool MaskBit(LONG x, LONG y);

    DWORD m_dwImageOffset = 0;  // where the next entry's data is written
};

static_assert(sizeof(CxImageICO::ICONHEADER) == 6);
static_assert(sizeof(CxImageICO::ICONDIRENTRY) == 16);
