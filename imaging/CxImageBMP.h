#pragma once
// Windows bitmaps: with or without the 14-byte file header, OS/2 core headers, RLE4
// and RLE8, 16- and 32-bit bit fields on input; 32-bit output for images with alpha.
#include "imaging/CxImage.h"

class CxImageBMP : public CxImage {
public:
    CxImageBMP() : CxImage(CxImageFormat::Bmp) {}

    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile);

    // Reads the info header at the stream position and brings it to the 40-byte form
    // (core headers widened, larger headers skipped); false when it is not usable.
    bool DibReadBitmapInfo(CxFile* fh, BITMAPINFOHEADER* pdib);

private:
    const char* DecodeBody(CxFile* hFile, bool& dimensionsOnly);
    // False when the data painted no pixel.
    bool ReadRle8(CxFile* hFile);
    bool ReadRle4(CxFile* hFile);
    // `fileMasks`: red, green, blue and alpha masks from the file (alpha 0 when it gives none).
    const char* ReadBitfields(CxFile* hFile, const BITMAPINFOHEADER& bmp, const DWORD* fileMasks);
    void ReadAlphaField(const BYTE* pixels, size_t stride, int pixelBytes, DWORD mask);
};
