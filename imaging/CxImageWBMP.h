#pragma once
// Wireless bitmaps of type 0: one bit per pixel, sizes as multi-byte integers.
#include "imaging/CxImage.h"

class CxImageWBMP : public CxImage {
public:
    CxImageWBMP() : CxImage(CxImageFormat::Wbmp) {}

    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile);

    // A multi-byte integer: 7 value bits per byte, most significant group first, bit 7
    // set on every byte but the last. At most five bytes (32 bits) are read.
    bool ReadOctet(CxFile* hFile, DWORD* data);
    bool WriteOctet(CxFile* hFile, const DWORD data);
};
