#pragma once
// TIFF through the image library's byte streams: libtiff handles that read and write a
// CxFile (a memory stream above all), and the writer that turns a bottom-up BGR(A)
// pixel array into a PackBits-compressed RGB TIFF. The map's PDF export writes its
// picture this way and the PDF writer reads it back from the same stream.
#include "imaging/CxFile.h"
#include "platform/base/WinTypes.h"

#include "platform/base/CString.h"

#include <cstdint>
#include <functional>
#include <tiffio.h>

class CxImage;

// The client procedures; each takes the stream as its handle. The handle never owns the
// stream: closing it leaves the stream open.
tmsize_t TiffCxReadProc(thandle_t handle, void* buffer, tmsize_t size);
tmsize_t TiffCxWriteProc(thandle_t handle, void* buffer, tmsize_t size);
// An offset with all bits set gives -1 at once; a failed seek gives -1. After a seek
// from the start the result is the offset, otherwise the stream's position.
toff_t TiffCxSeekProc(thandle_t handle, toff_t offset, int origin);
int ReturnZero(thandle_t handle);
toff_t TiffCxSizeProc(thandle_t handle);

// A libtiff handle over the stream with the given name and mode; null on failure, also when
// libtiff cannot be loaded. Close it with TiffLibrary::Get().Close.
TIFF* TIFFFdOpenCxFile(CxFile* stream, const char* name, const char* mode);
// The same with the name "TIFF IMAGE"; mode "w" writes, "r" reads.
TIFF* TIFFOpenCxFile(CxFile* stream, const char* mode);

// Writes the picture into the stream as an RGB TIFF, one PackBits strip per row, top
// row first. The pixel rows lie bottom-up, `rowWidth` pixels of `bytesPerPixel` bytes
// (B, G, R and an ignored fourth byte) apart; `bitsPerPixel` is not used. Returns false,
// with the stream untouched, for an empty picture or fewer than 3 bytes per pixel, and
// false when libtiff refuses a field or a row or cannot be loaded. The stream's position afterwards is
// wherever libtiff wrote last: seek to the start before reading.
bool WriteDibToTiff(CxFile* stream, int width, int height, int rowWidth, int bitsPerPixel, int bytesPerPixel,
                    const BYTE* pixels);
// The same for a 24- or 32-bit image of the image library (its rows padded as it keeps them).
bool WriteDibToTiff(CxFile* stream, CxImage& image);

// Where libtiff's error messages and the PDF writer's messages go: a title ("%s Error"
// with the module name) and the text. The shell installs one that shows a message box
// on the user-interface thread; without one they are written to standard error.
// libtiff's warnings about foreign tags are not passed on.
using TiffMessageSink = std::function<void(const CString& title, const CString& text)>;
void SetTiffMessageSink(TiffMessageSink sink);
// Sends one message through the sink, formatted like printf.
void TiffReportError(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
