#pragma once
// The packed bitmap block of a rendered map and its JPEG writer: DibFromBitmap packs a bitmap
// as one global memory block (the 40-byte header, the colour table at 8 bits per pixel or fewer,
// then the rows bottom-up, each padded to 4 bytes); DibToRgb turns such a block into RGB rows,
// top row first; WriteJpegFile compresses them. Texts are code page 936.
#include "platform/base/CString.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>

struct jpeg_compress_struct;

// The largest picture of a map that is made at all: no more than 128 Mi pixels (half a gigabyte
// at 32 bits) and no side above 2^20 pixels, whatever the zoom. Formats with smaller limits (JPEG
// 65,500 and GIF 65,535 pixels a side) refuse larger pictures when they are written.
constexpr std::int64_t kMaxExportSide = std::int64_t{1} << 20;
constexpr std::int64_t kMaxExportPixels = std::int64_t{128} * 1024 * 1024;
bool ExportSizeAllowed(std::int64_t width, std::int64_t height);

// The printed size of a w x h picture on a pw x ph printable area: as large as fits, the aspect
// kept (worked out in floating point, truncated).
SIZE FitPictureToPage(int w, int h, int pw, int ph);

// Writes top-down 32-bit pixels (0x00RRGGBB) as an RGB PNG, beside the target first and renamed
// over it when complete. Whole rows go to the compressor one at a time, so no second copy of a
// large picture is made. False when the picture cannot be encoded or written.
bool WritePngFile(const std::uint32_t* pixels, int width, int height, const CString& path);

// Null for compression 3 (bit fields) or when the bitmap cannot be read; the caller frees it.
HGLOBAL DibFromBitmap(HBITMAP bitmap, DWORD compression, HPALETTE palette);

// `rows` has one pointer per picture row, each to `rowBytes` bytes. False with "数据错误!" for
// no block or no row length, "编码错误!" for a depth it cannot read.
bool DibToRgb(HGLOBAL dib, int rowBytes, jpeg_compress_struct* compressor, std::uint8_t** rows, CString& error);

// Writes the block as a baseline JPEG of the given quality. The file is written beside the
// target and renamed over it when complete, so a failed write keeps an older file. True when
// `error` stays empty; otherwise it says why ("无法打开!" and the path, or the library's text).
bool WriteJpegFile(HGLOBAL dib, int quality, const CString& path, CString* error);
