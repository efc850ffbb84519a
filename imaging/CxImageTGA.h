#pragma once
// Truevision TGA: colour-mapped, true-colour and grey pictures, raw or run-length
// coded, any origin corner; writes 8-bit mapped, 24-bit and 32-bit (with alpha).
#include "imaging/CxImage.h"

class CxImageTGA : public CxImage {
public:
    CxImageTGA() : CxImage(CxImageFormat::Tga) {}

    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile);

#pragma pack(push, 1)
    struct TGAHEADER {
        BYTE IdLength;
        BYTE CmapType;
        BYTE ImageType;
        WORD CmapIndex;
        WORD CmapLength;
        BYTE CmapEntrySize;
        WORD X_Origin;
        WORD Y_Origin;
        WORD ImageWidth;
        WORD ImageHeight;
        BYTE PixelDepth;
        BYTE ImagDesc;
    };
#pragma pack(pop)

private:
    void tga_toh(TGAHEADER* p);
    void ExpandUncompressedLine(LONG row, CxFile* hFile, WORD count, WORD startX);
    void ExpandCompressedLine(LONG row, CxFile* hFile, WORD width);
    void StorePixel(LONG row, LONG x, const BYTE* pixel);
    const char* DecodeBody(CxFile* hFile, bool& dimensionsOnly);

    BYTE m_depth = 0;
    bool m_greyAlpha = false;  // 16-bit grey pictures: a grey byte and an alpha byte per pixel
    // a run-length packet carries over from one row to the next
    int m_packetLeft = 0;
    bool m_packetIsRun = false;
    BYTE m_runPixel[4] = {};
};

static_assert(sizeof(CxImageTGA::TGAHEADER) == 18);
