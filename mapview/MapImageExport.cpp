/*
 * Exports a rendered map picture: it checks size limits, fits a picture to a printed page, packs a
 * GDI bitmap into one global memory block, and writes pictures as JPEG or PNG files. For JPEG,
 * DibFromBitmap builds the block, then WriteJpegFile reads its size, builds row buffers that
 * DibToRgb fills, and hands them to Compress. For PNG, EncodePng fills an in-memory PngSink that
 * is written out only once encoding has finished. Both libraries leave an error by a long jump
 * back to a setjmp point inside a small function that holds only C data.
 */
#include "mapview/MapImageExport.h"

#include "platform/base/CodePage.h"
#include "platform/base/DibTypes.h"
#include "platform/base/FileSystem.h"
#include "platform/base/GlobalMemory.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <png.h>

bool ExportSizeAllowed(std::int64_t width, std::int64_t height)
{
    // The side checks run first, so each side is at most 2^20 and the 64-bit product at most 2^40.
    // For example, 20000 x 10000 is 200,000,000 pixels, which is above 134,217,728, so it is
    // refused.
    return width > 0 && height > 0 && width <= kMaxExportSide && height <= kMaxExportSide &&
           width * height <= kMaxExportPixels;
}

SIZE FitPictureToPage(int w, int h, int pw, int ph)
{
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0)
        return SIZE{0, 0};
    // If the page is relatively narrower than the picture, the width is the limit. For w=400,
    // h=200, pw=ph=100: 1 < 2, so the result is {100, 100*200/400 = 50}.
    if (static_cast<double>(pw) / ph < static_cast<double>(w) / h)
        return SIZE{pw, static_cast<LONG>(static_cast<double>(pw) * h / w)};
    return SIZE{static_cast<LONG>(static_cast<double>(ph) * w / h), ph};
}

namespace {

// Depths of 8 bits or fewer get 2^bits entries; 16 bits and up get no table.
int ColourTableEntries(int bits) { return bits <= 8 ? 1 << bits : 0; }

// Each row is rounded up to a whole number of 32-bit words. For 3 pixels at 24 bits: 72 bits, plus
// 31 is 103, masked down to 96 bits, which is 12 bytes.
std::size_t RowBytes(std::int64_t width, int bits) { return static_cast<std::size_t>(((width * bits + 31) & ~31) / 8); }

} // namespace

HGLOBAL DibFromBitmap(HBITMAP bitmap, DWORD compression, HPALETTE palette)
{
    // The block reserves no room for the three colour masks that bit fields need.
    if (compression == BI_BITFIELDS || !bitmap)
        return nullptr;
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    const int bits = bm.bmPlanes * bm.bmBitsPixel;
    if (!ExportSizeAllowed(bm.bmWidth, bm.bmHeight))
        return nullptr;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;  // rows bottom-up
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = compression;
    const std::size_t table = static_cast<std::size_t>(ColourTableEntries(bits)) * sizeof(RGBQUAD);
    std::size_t image = RowBytes(bm.bmWidth, bits) * static_cast<std::size_t>(bm.bmHeight);
    // For compressed output, 1.5 times the unpacked size is reserved as room.
    if (compression != BI_RGB)
        image = image * 3 / 2;

    HDC screen = gdi::CreateScreenDC();
    // The palette selected into the screen DC is the one GetDIBits maps colours through. The old
    // palette is put back before the DC is deleted.
    HPALETTE usePalette = palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    HPALETTE old = SelectPalette(screen, usePalette, FALSE);
    RealizePalette(screen);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + table + image);
    bool ok = block != nullptr;
    if (ok) {
        auto* info = static_cast<BITMAPINFO*>(GlobalLock(block));
        info->bmiHeader = header;
        auto* pixels = reinterpret_cast<std::uint8_t*>(info) + sizeof(BITMAPINFOHEADER) + table;
        // GetDIBits writes the colour table right after the header, which is why the table's room
        // sits between the header and the pixels. It returns the number of scan lines copied, and
        // zero counts as failure.
        ok = GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), pixels, info, DIB_RGB_COLORS) != 0;
        // Set after the call, so the field holds the reserved room whatever the call left there.
        info->bmiHeader.biSizeImage = static_cast<DWORD>(image);
        GlobalUnlock(block);
    }
    SelectPalette(screen, old, FALSE);
    DeleteDC(screen);
    // On failure the block is freed here, so the caller only ever frees a block that was returned.
    if (!ok && block) {
        GlobalFree(block);
        block = nullptr;
    }
    return block;
}

bool DibToRgb(HGLOBAL dib, int rowBytes, jpeg_compress_struct*, std::uint8_t** rows, CString& error)
{
    if (!dib || rowBytes <= 0) {
        error = Gbk("数据错误!");
        return false;
    }
    // A null row array fails without setting `error`.
    if (!rows)
        return false;
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib));
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bits = h.biBitCount;
    const int width = h.biWidth;
    // A negative height marks top-down rows; only its size is kept.
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        GlobalUnlock(dib);
        error = Gbk("编码错误!");
        return false;
    }
    // The table is found at biSize past the start, not at a fixed 40 bytes.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(info) + h.biSize);
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(table) + ColourTableEntries(bits) * sizeof(RGBQUAD);
    const std::size_t stride = RowBytes(width, bits);
    // Clamped so that no row is written past the rowBytes it was given.
    const int outWidth = std::min(width, rowBytes / 3);
    for (int y = 0; y < height; ++y) {
        // Bottom-up rows: the block's last row is the picture's top.
        const std::uint8_t* src = pixels + stride * static_cast<std::size_t>(h.biHeight < 0 ? y : height - 1 - y);
        std::uint8_t* out = rows[y];
        for (int x = 0; x < outWidth; ++x, out += 3) {
            std::uint8_t r = 0, g = 0, b = 0;
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                // For 4 bits, perByte is 2. At x=3 the shift is (2-1-1)*4 = 0, which reads the low
                // nibble of byte 1.
                const int perByte = 8 / bits;
                const int shift = (perByte - 1 - x % perByte) * bits;
                const int index = (src[x / perByte] >> shift) & ((1 << bits) - 1);
                r = table[index].rgbRed, g = table[index].rgbGreen, b = table[index].rgbBlue;
                break;
            }
            case 16: {
                // Two little-endian bytes in 5-5-5 form. widen repeats the top bits into the low
                // ones: 31 becomes 255, and 16 becomes 128|4 = 132.
                const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
                auto widen = [](unsigned five) { return static_cast<std::uint8_t>((five << 3) | (five >> 2)); };
                r = widen((v >> 10) & 31), g = widen((v >> 5) & 31), b = widen(v & 31);
                break;
            }
            default: {
                const std::uint8_t* p = src + static_cast<std::size_t>(x) * (bits / 8);
                // 24- and 32-bit pixels are stored blue first; the fourth byte of a 32-bit pixel
                // is skipped.
                b = p[0], g = p[1], r = p[2];
                break;
            }
            }
            out[0] = r, out[1] = g, out[2] = b;
        }
    }
    GlobalUnlock(dib);
    return true;
}

namespace {

// libjpeg's own handler ends the process on an error: this one returns to the writer instead.
struct JpegError {
    // Must stay the first member: OnJpegError casts the library's err pointer back to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf resume;
    // Filled by format_message only when an error happened, so it stays empty otherwise.
    char text[JMSG_LENGTH_MAX] = {};
};

void OnJpegError(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->text);
    // Jumps back to the setjmp in Compress.
    std::longjmp(error->resume, 1);
}

// The part of the writer that may jump back: plain C calls on memory the caller owns.
bool Compress(jpeg_compress_struct& c, JpegError& jerr, FILE* file, int width, int height, int quality,
              std::uint8_t** rows)
{
    // Nonzero only when reached again through longjmp. Aborting leaves the compressor ready for
    // jpeg_destroy_compress in the caller.
    if (setjmp(jerr.resume)) {
        jpeg_abort_compress(&c);
        return false;
    }
    jpeg_stdio_dest(&c, file);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    jpeg_write_scanlines(&c, rows, static_cast<JDIMENSION>(height));
    jpeg_finish_compress(&c);
    return true;
}

} // namespace

bool WriteJpegFile(HGLOBAL dib, int quality, const CString& path, CString* error)
{
    CString scratch;
    // Every later step writes one string, whether or not the caller asked for the text.
    CString& text = error ? *error : scratch;
    if (quality > 100 || !dib || path.IsEmpty()) {
        if (error)
            *error = Gbk("数据错误!");
        return false;
    }
    text.Empty();
    jpeg_compress_struct c{};
    JpegError jerr;
    c.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = OnJpegError;
    jpeg_create_compress(&c);
    // Written beside the target under a unique name, renamed over it once complete.
    const std::string target = files::NativePath(path.view());
    std::string temp = target + ".XXXXXX";
    // mkstemp replaces the X's in `temp` in place and creates the file, with owner-only
    // permissions. fchmod then widens them to 0644.
    const int fd = mkstemp(temp.data());
    if (fd >= 0)
        fchmod(fd, 0644);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        // When fdopen fails, the descriptor is closed and the empty file removed.
        if (fd >= 0) {
            close(fd);
            unlink(temp.c_str());
        }
        text = Gbk("无法打开!") + path;
        jpeg_destroy_compress(&c);
        return false;
    }
    // The size is read under a short lock that is released before DibToRgb locks the block again.
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib));
    const int width = info->bmiHeader.biWidth;
    const int height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    GlobalUnlock(dib);
    // Three bytes per pixel with no padding, the layout jpeg_write_scanlines reads.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = pixels.data() + rowBytes * static_cast<std::size_t>(y);
    bool compressed = DibToRgb(dib, static_cast<int>(rowBytes), &c, rows.data(), text);
    if (compressed) {
        compressed = Compress(c, jerr, file, width, height, quality, rows.data());
        if (!compressed)
            text = jerr.text[0] ? CString(jerr.text) : Gbk("编码错误!");
    }
    jpeg_destroy_compress(&c);
    // Always closed. A failed close means the buffered data may not have reached the file.
    const bool closed = std::fclose(file) == 0;
    if (compressed && !closed)
        text = Gbk("无法打开!") + path;
    // Renamed only when every step succeeded. rename replaces the target in one step.
    if (compressed && closed && text.IsEmpty() && std::rename(temp.c_str(), target.c_str()) != 0)
        text = Gbk("无法打开!") + path;
    // After any failure the temporary file is removed and the target is left as it was.
    if (!text.IsEmpty())
        unlink(temp.c_str());
    return text.IsEmpty();
}

namespace {

struct PngSink {
    // Holds the whole encoded file until it is written in one go.
    std::string bytes;
};

void PngWrite(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<PngSink*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), size);
}

// Nothing to flush: the output is memory.
void PngFlush(png_structp) {}

// The part that libpng may leave by its error jump: C calls on memory the caller owns.
bool EncodePng(png_structp png, png_infop info, const std::uint32_t* pixels, int width, int height,
               std::uint8_t* row)
{
    // libpng jumps back here on an error. Returning false leaves cleanup to WritePngFile.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A map is mostly plain background: the fastest level loses little and keeps large maps quick.
    png_set_compression_level(png, 1);
    // Each byte is stored as its difference from the one to its left, which suits long runs of one
    // colour.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            // 0x00RRGGBB becomes R, G, B bytes; the top byte is dropped.
            row[3 * x] = static_cast<std::uint8_t>(src[x] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(src[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

bool WritePngFile(const std::uint32_t* pixels, int width, int height, const CString& path)
{
    if (!pixels || width <= 0 || height <= 0 || path.IsEmpty())
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngSink sink;
    // One row buffer, reused for every row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    const bool encoded = EncodePng(png, info, pixels, width, height, row.data());
    // Freed whether or not encoding succeeded.
    png_destroy_write_struct(&png, &info);
    // The file is written only if encoding succeeded.
    return encoded && files::WriteAtomically(files::NativePath(path.view()), sink.bytes);
}
