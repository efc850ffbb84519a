#pragma once
// ZSoft PCX (version 5, run-length coded): 1 to 4 bit planes, 8-bit with a 256-colour
// palette after the data, 24-bit as three planes (four with alpha).
#include "imaging/CxImage.h"

class CxImagePCX : public CxImage {
public:
    CxImagePCX() : CxImage(CxImageFormat::Pcx) {}

    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile);

#pragma pack(push, 1)
    struct PCXHEADER {
        BYTE Manufacturer;
        BYTE Version;
        BYTE Encoding;
        BYTE BitsPerPixel;
        WORD Xmin, Ymin, Xmax, Ymax;
        WORD Hres, Vres;
        BYTE ColorMap[16][3];
        BYTE Reserved;
        BYTE ColorPlanes;
        WORD BytesPerLine;
        WORD PaletteType;
        BYTE Filler[58];
    };
#pragma pack(pop)

    // Spreads the bytes of one plane row to one byte per pixel (8, 4, 2, 1 bits). The row
    // length is the header's unsigned BytesPerLine, up to 65,535.
    const char* PCX_UnpackPixels(BYTE* pixels, const BYTE* bitplanes, int bytesperline, int planes,
                                 int bitsperpixel);
    // Builds pixel indexes from several 1-bit planes.
    const char* PCX_PlanesToPixels(BYTE* pixels, const BYTE* bitplanes, int bytesperline, int planes,
                                   int bitsperpixel);
    void PCX_PixelsToPlanes(const BYTE* raw, long width, BYTE* buf, long plane);
    void PCX_PackPixels(const long p, BYTE& c, BYTE& n, CxFile& f);
    void PCX_PackPlanes(const BYTE* buff, const long size, CxFile& f);
    void PCX_toh(PCXHEADER* p);

private:
    const char* DecodeBody(CxFile* hFile, bool& dimensionsOnly);
};

static_assert(sizeof(CxImagePCX::PCXHEADER) == 128);
