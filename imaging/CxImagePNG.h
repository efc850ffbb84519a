#pragma once
// PNG decoding and encoding over libpng. libpng does the chunks, filters and
// compression; this class maps colour types, bit depths, transparency, background
// and resolution to and from the image.
#include "imaging/CxImage.h"

#include <png.h>

class CxImagePNG : public CxImage {
public:
    CxImagePNG() : CxImage(CxImageFormat::Png) {}

    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile);
    bool Decode(FILE* hFile) { return CxImage::Decode(hFile, CxImageFormat::Png); }
    bool Encode(FILE* hFile) { return CxImage::Encode(hFile, CxImageFormat::Png); }

    static void user_read_data(png_structp png_ptr, png_bytep data, png_size_t length);
    static void user_write_data(png_structp png_ptr, png_bytep data, png_size_t length);
    static void user_flush_data(png_structp png_ptr);
    static void user_error_fn(png_structp png_ptr, png_const_charp error_msg);

private:
    struct ReadState;
    struct WriteState;
    bool DecodeRows(CxFile* hFile, ReadState& state);
    bool EncodeRows(CxFile* hFile, WriteState& state);
    void StoreRow(LONG y, const BYTE* src, int colorType, int bitDepth);
};
