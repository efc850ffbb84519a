/*
 * Connects libtiff to CxFile streams and writes pixel arrays as TIFF through them.
 * TIFFFdOpenCxFile checks that the library loaded and installs the error and warning handlers once
 * per process. It then hands libtiff the stream as client data, with the read, write, seek and
 * size procedures below and do-nothing close and mapping procedures. WriteRows opens such a handle
 * for writing, sets the tags, turns each bottom-up BGR(A) row into a top-down RGB scanline, then
 * flushes and closes it; both WriteDibToTiff overloads only work out the row stride. Error
 * messages from libtiff or TiffReportError pass through Deliver to the sink SetTiffMessageSink
 * last stored.
 */
#include "mapdoc/TiffStream.h"

#include "imaging/CxImage.h"
#include "mapdoc/TiffLibrary.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

TiffMessageSink& Sink()
{
    static TiffMessageSink sink;
    return sink;
}

void Deliver(const char* module, const char* format, va_list args)
{
    CString text;
    text.FormatV(format, args);
    CString title;
    title.Format("%s Error", module ? module : "");
    // The sink is copied under the lock and called after the lock is released, so a sink that
    // itself calls SetTiffMessageSink does not block on the mutex, and a replacement made
    // meanwhile leaves the copy being called alone.
    TiffMessageSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    if (sink)
        sink(title, text);
    else
        std::fprintf(stderr, "%s: %s\n", title.GetString(), text.GetString());
}

void ErrorHandler(const char* module, const char* format, va_list args) { Deliver(module, format, args); }

void IgnoreWarning(const char*, const char*, va_list) {}

// Called with the library open, before its first handle is made.
void InstallHandlers(const TiffLibrary& tiff)
{
    // The handlers are set by whichever thread opens the first handle, and never again.
    static std::once_flag once;
    std::call_once(once, [&tiff] {
        tiff.SetErrorHandler(ErrorHandler);
        tiff.SetWarningHandler(IgnoreWarning);
    });
}

CxFile* StreamOf(thandle_t handle) { return static_cast<CxFile*>(handle); }

void Unmap(thandle_t, void*, toff_t) {}

// Returning 0 tells libtiff the stream cannot be mapped, so it reads everything through
// TiffCxReadProc.
int NoMapping(thandle_t, void**, toff_t*) { return 0; }

// The picture as rows of bytes `stride` apart, bottom row first.
bool WriteRows(CxFile* stream, int width, int height, size_t stride, int bytesPerPixel, const BYTE* pixels)
{
    if (!stream || !pixels || width <= 0 || height <= 0 || bytesPerPixel < 3)
        return false;
    TIFF* tif = TIFFOpenCxFile(stream, "w");
    if (!tif)
        return false;
    const TiffLibrary& tiff = TiffLibrary::Get();
    bool ok = tiff.SetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_ROWSPERSTRIP, 1) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE) == 1;
    ok = ok && tiff.SetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1;

    // One RGB row of width * 3 bytes, reused for every scanline whatever bytesPerPixel is.
    std::vector<BYTE> row(static_cast<size_t>(width) * 3);
    for (int r = 0; ok && r < height; ++r) {
        // TIFF row r comes from source row height - 1 - r: with height 3, scanline 0 is taken from
        // row 2, the last one stored, which the bottom-up order puts on top.
        const BYTE* source = pixels + static_cast<size_t>(height - 1 - r) * stride;
        BYTE* out = row.data();
        // Source bytes run B, G, R, so the first and third are swapped into RGB; with 4 bytes per
        // pixel the step skips the fourth byte.
        for (int x = 0; x < width; ++x, source += bytesPerPixel, out += 3) {
            out[0] = source[2];
            out[1] = source[1];
            out[2] = source[0];
        }
        ok = tiff.WriteScanline(tif, row.data(), static_cast<uint32_t>(r), 0) == 1;
    }
    // Closing writes the directory; a failure there shows as a failed flush.
    ok = ok && tiff.Flush(tif) == 1;
    // Close runs on every path once the handle has opened, also after a refused field or row.
    tiff.Close(tif);
    return ok;
}

} // namespace

tmsize_t TiffCxReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    // A count of zero or less reads nothing; otherwise Read with an element size of 1 makes its
    // count a count of bytes, which is what libtiff expects back.
    if (size <= 0)
        return 0;
    return static_cast<tmsize_t>(StreamOf(handle)->Read(buffer, 1, static_cast<size_t>(size)));
}

tmsize_t TiffCxWriteProc(thandle_t handle, void* buffer, tmsize_t size)
{
    if (size <= 0)
        return 0;
    return static_cast<tmsize_t>(StreamOf(handle)->Write(buffer, 1, static_cast<size_t>(size)));
}

toff_t TiffCxSeekProc(thandle_t handle, toff_t offset, int origin)
{
    const toff_t failed = static_cast<toff_t>(-1);
    if (offset == failed)
        return failed;
    // The stream seeks with a signed 32-bit offset; libtiff passes negative offsets
    // from the current position or the end as wrapped unsigned values.
    const auto signedOffset = static_cast<int64_t>(offset);
    // Example: an offset of -16 from the end arrives as 2^64 - 16, is -16 again as int64_t, fits
    // the range and is passed on, and the result is the new position from Tell; an offset of 3 GiB
    // fails here.
    if (signedOffset > std::numeric_limits<int32_t>::max() || signedOffset < std::numeric_limits<int32_t>::min())
        return failed;
    CxFile* stream = StreamOf(handle);
    if (!stream->Seek(static_cast<int32_t>(signedOffset), origin))
        return failed;
    return origin == SEEK_SET ? offset : static_cast<toff_t>(stream->Tell());
}

// Passed as the close procedure, so closing a handle does nothing to the stream.
int ReturnZero(thandle_t) { return 0; }

toff_t TiffCxSizeProc(thandle_t handle) { return static_cast<toff_t>(StreamOf(handle)->Size()); }

void SetTiffMessageSink(TiffMessageSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    // Stored under the same lock that Deliver copies it under.
    Sink() = std::move(sink);
}

void TiffReportError(const char* module, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Deliver(module, format, args);
    va_end(args);
}

TIFF* TIFFFdOpenCxFile(CxFile* stream, const char* name, const char* mode)
{
    const TiffLibrary& tiff = TiffLibrary::Get();
    // All the table's functions are null when it is not usable, so none is called before this
    // check.
    if (!stream || !tiff.Usable())
        return nullptr;
    InstallHandlers(tiff);
    // The stream is the client data; libtiff never reads a descriptor from it, so none is
    // kept beside it (a pointer does not fit the descriptor's int).
    return tiff.ClientOpen(name, mode, static_cast<thandle_t>(stream), TiffCxReadProc, TiffCxWriteProc, TiffCxSeekProc,
                          ReturnZero, TiffCxSizeProc, NoMapping, Unmap);
}

TIFF* TIFFOpenCxFile(CxFile* stream, const char* mode) { return TIFFFdOpenCxFile(stream, "TIFF IMAGE", mode); }

bool WriteDibToTiff(CxFile* stream, int width, int height, int rowWidth, int /*bitsPerPixel*/, int bytesPerPixel,
                    const BYTE* pixels)
{
    // rowWidth counts pixels: width 100, rowWidth 104 and 3 bytes per pixel give a stride of 312
    // bytes; a row narrower than the picture is refused.
    if (rowWidth < width)
        return false;
    return WriteRows(stream, width, height, static_cast<size_t>(rowWidth) * static_cast<size_t>(bytesPerPixel),
                     bytesPerPixel, pixels);
}

bool WriteDibToTiff(CxFile* stream, CxImage& image)
{
    // Only 24 and 32 bits give the 3 or 4 bytes per pixel WriteRows accepts; GetEffWidth goes in
    // as the stride in bytes.
    const int bpp = image.GetBpp();
    if (bpp != 24 && bpp != 32)
        return false;
    return WriteRows(stream, static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()),
                     image.GetEffWidth(), bpp / 8, image.GetBits(0));
}
