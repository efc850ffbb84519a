/*
 * Reads and writes PNG through libpng. CxFile is reached only through the read, write and flush
 * callbacks, and every libpng error goes through user_error_fn, which records the message and
 * longjmps back. Decode and Encode create the libpng structures and call DecodeRows or EncodeRows,
 * the only functions that call setjmp. They then free whatever the state record holds on both
 * success and error paths. DecodeRows maps the file's colour type to bitmap pixels plus an
 * optional alpha plane, sets palette, resolution and transparency, and reads rows into the bitmap,
 * through StoreRow when layouts differ. EncodeRows makes the reverse choice and writes the rows
 * out.
 */
#include "imaging/CxImagePNG.h"

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

// libpng reports errors by longjmp. The functions that call setjmp below hold only
// plain pointers and numbers; everything that must be freed after an error lives in a
// state record owned by the caller's frame, which cleans it up on every path.

struct CxImagePNG::ReadState {
    png_structp png = nullptr;
    png_infop pngInfo = nullptr;
    // Scratch buffer for one row when rows cannot be read straight into the bitmap; Decode frees
    // it.
    BYTE* row = nullptr;
    BYTE* whole = nullptr;  // all rows of an interlaced picture
    // Set once the dimensions-only probe has filled the header, so an error jump after that still
    // counts as success.
    bool dimensionsOnly = false;
};

struct CxImagePNG::WriteState {
    png_structp png = nullptr;
    png_infop pngInfo = nullptr;
    // One RGBA or grey-alpha row assembled for output; Encode frees it.
    BYTE* row = nullptr;
    // Copy of the palette handed to png_set_PLTE; it stays allocated until Encode finishes.
    png_colorp palette = nullptr;
    bool swapped = false;  // palette entry 0 and the transparent index are exchanged
    // The transparent index that was moved to entry 0, so Encode can swap it back.
    BYTE swappedIndex = 0;
};

namespace {

// Warnings are dropped; only errors stop decoding or encoding.
void SilentWarning(png_structp, png_const_charp) {}

// The largest block libpng may take for one chunk: far beyond the palette, transparency
// and colour-profile chunks of real pictures (pixel data is read in small pieces).
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// The widest and tallest picture read, as libpng's own default.
constexpr png_uint_32 kMaxSide = 1000000;

// Text, suggested palettes and calibration chunks are never used. libpng only warns about
// such a chunk longer than the limit and then allocates and reads it anyway (seconds and
// gigabytes for a 57-byte file claiming two gigabytes), so they are skipped unread.
void LimitChunks(png_structp png)
{
    // Caps any single chunk allocation at 8 MiB and each image side at one million pixels.
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0sCAL\0";
    // The list holds six NUL-separated four-letter names, and the count 6 must match it.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
}

} // namespace

////////////////////////////////////////////////////////////////////////////////
// libpng callbacks

void CxImagePNG::user_read_data(png_structp png_ptr, png_bytep data, png_size_t length)
{
    CxFile* file = static_cast<CxFile*>(png_get_io_ptr(png_ptr));
    // A short read raises a libpng error, which does not return: control goes to the setjmp in
    // DecodeRows.
    if (!file || file->Read(data, 1, length) != length)
        png_error(png_ptr, "Read Error");
}

void CxImagePNG::user_write_data(png_structp png_ptr, png_bytep data, png_size_t length)
{
    CxFile* file = static_cast<CxFile*>(png_get_io_ptr(png_ptr));
    // A short write also ends in the setjmp of EncodeRows.
    if (!file || file->Write(data, 1, length) != length)
        png_error(png_ptr, "Write Error");
}

void CxImagePNG::user_flush_data(png_structp png_ptr)
{
    CxFile* file = static_cast<CxFile*>(png_get_io_ptr(png_ptr));
    if (!file || !file->Flush())
        png_error(png_ptr, "Flush Error");
}

void CxImagePNG::user_error_fn(png_structp png_ptr, png_const_charp error_msg)
{
    // The error pointer is m_info.lastError, installed by DecodeRows and EncodeRows. At most 255
    // characters are copied and byte 255 is always set to the terminator, so the buffer must hold
    // 256 bytes.
    if (char* text = static_cast<char*>(png_get_error_ptr(png_ptr))) {
        std::strncpy(text, error_msg ? error_msg : "", 255);
        text[255] = '\0';
    }
    // Must not return to libpng; the jump lands in the setjmp of DecodeRows or EncodeRows with
    // value 1.
    png_longjmp(png_ptr, 1);
}

////////////////////////////////////////////////////////////////////////////////
// Decoding

bool CxImagePNG::Decode(CxFile* hFile)
{
    ReadState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!state.png) {
        SetLastError("Failed to create PNG structure");
        return false;
    }
    state.pngInfo = png_create_info_struct(state.png);
    if (!state.pngInfo) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        SetLastError("Failed to initialize PNG info structure");
        return false;
    }
    // DecodeRows may leave by longjmp, so the buffers it allocated are freed here rather than
    // inside it. free does nothing on null pointers.
    bool ok = DecodeRows(hFile, state);
    std::free(state.row);
    std::free(state.whole);
    png_destroy_read_struct(&state.png, &state.pngInfo, nullptr);
    return ok;
}

// Moves one row as libpng delivers it (after its 16-bit strip and BGR order) into
// image row y, splitting off the alpha channel and widening 2-bit pixels to 4 bits.
void CxImagePNG::StoreRow(LONG y, const BYTE* src, int colorType, int bitDepth)
{
    BYTE* dst = GetBits(DWORD(y));
    LONG width = m_header.biWidth;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // Grey-alpha gives two bytes per pixel: the grey byte goes to the 8-bit bitmap and the
        // alpha byte to m_alpha at y × width + x.
        for (LONG x = 0; x < width; x++) {
            dst[x] = src[2 * x];
            m_alpha[size_t(y) * GetWidth() + size_t(x)] = src[2 * x + 1];
        }
        return;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        for (LONG x = 0; x < width; x++) {
            // After png_set_bgr the four bytes are B, G, R, A, and the first three match the
            // 24-bit bitmap layout.
            std::memcpy(dst + 3 * size_t(x), src + 4 * size_t(x), 3);
            m_alpha[size_t(y) * GetWidth() + size_t(x)] = src[4 * x + 3];
        }
        return;
    case PNG_COLOR_TYPE_RGB:
        std::memcpy(dst, src, 3 * size_t(width));
        return;
    default:
        if (bitDepth == 2) {
            for (LONG x = 0; x < width; x++) {
                // Four pixels per source byte, high bits first. For x = 5, byte 1 is read and
                // shifted right by 6 - 2 = 4.
                BYTE pixel = BYTE((src[x >> 2] >> (6 - 2 * (x & 3))) & 3);
                BlindSetPixelIndex(x, y, pixel);
            }
        } else {
            // Rounds bits up to whole bytes: width 10 copies 2 bytes at 1 bit and 5 bytes at 4
            // bits.
            std::memcpy(dst, src, (size_t(width) * size_t(bitDepth > 8 ? 8 : bitDepth) + 7) / 8);
        }
    }
}

bool CxImagePNG::DecodeRows(CxFile* hFile, ReadState& state)
{
    png_structp png = state.png;
    png_infop pinfo = state.pngInfo;
    // Any libpng error returns control here. The result is false unless the probe had already
    // completed.
    if (setjmp(png_jmpbuf(png)))
        return state.dimensionsOnly;

    // The error and read hooks are installed before png_read_info, so a bad signature or header
    // already reports through user_error_fn.
    png_set_error_fn(png, m_info.lastError, user_error_fn, SilentWarning);
    png_set_read_fn(png, hFile, user_read_data);
    LimitChunks(png);
    png_read_info(png, pinfo);

    png_uint_32 width = png_get_image_width(png, pinfo);
    png_uint_32 height = png_get_image_height(png, pinfo);
    const int fileColorType = png_get_color_type(png, pinfo);
    int bitDepth = png_get_bit_depth(png, pinfo);

    // The probe fills only size and type and returns before any pixel allocation.
    if (m_info.escape == -1) {
        m_header.biWidth = LONG(width);
        m_header.biHeight = LONG(height);
        m_info.type = CxImageFormat::Png;
        state.dimensionsOnly = true;
        return true;
    }

    // A transparent colour of a 16-bit picture names one 16-bit value: it is turned into
    // an alpha channel before the samples are cut to 8 bits, where many values would meet.
    const bool transparentColourToAlpha =
        bitDepth == 16 && (fileColorType == PNG_COLOR_TYPE_GRAY || fileColorType == PNG_COLOR_TYPE_RGB) &&
        png_get_valid(png, pinfo, PNG_INFO_tRNS) != 0;
    if (transparentColourToAlpha)
        png_set_tRNS_to_alpha(png);
    // For example, 16-bit RGB with a tRNS chunk is treated as RGBA from here on.
    const int colorType = transparentColourToAlpha ? (fileColorType | PNG_COLOR_MASK_ALPHA) : fileColorType;

    int channels;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default:
        SetLastError("unknown PNG color type");
        return false;
    }
    // Examples: a 4-bit palette stays 4, and 16-bit grey becomes 8 because samples are stripped.
    // Grey-alpha becomes 8, with the alpha in its own plane. RGB and RGBA of any depth become 24,
    // with alpha kept apart.
    DWORD pixelDepth = DWORD(channels * bitDepth);
    if (bitDepth > 8 || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        pixelDepth = 8;
    if (channels >= 3)
        pixelDepth = 24;
    if (!Create(width, height, pixelDepth, CxImageFormat::Png))
        return false;

    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    if (png_get_pHYs(png, pinfo, &xRes, &yRes, &unit)) {
        if (unit == PNG_RESOLUTION_UNKNOWN) {
            SetXDPI(LONG(xRes > INT32_MAX ? INT32_MAX : xRes));
            SetYDPI(LONG(yRes > INT32_MAX ? INT32_MAX : yRes));
        } else if (unit == PNG_RESOLUTION_METER) {
            // Converts pixels per metre to per inch: 3,780 × 0.0254 = 96.012, which rounds to 96.
            // Unknown units keep the raw numbers, clamped to the LONG range.
            SetXDPI(LONG(std::floor(xRes * 254.0 / 10000.0 + 0.5)));
            SetYDPI(LONG(std::floor(yRes * 254.0 / 10000.0 + 0.5)));
        }
    }

    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, pinfo, &palette, &paletteSize)) {
        // Copies no more entries than the file gives or the image palette holds. SetClrImportant
        // records the file's count, which Encode writes back as the palette length.
        for (int i = 0; i < paletteSize && DWORD(i) < m_header.biClrUsed; i++)
            SetPaletteColor(BYTE(i), palette[i].red, palette[i].green, palette[i].blue);
        SetClrImportant(DWORD(paletteSize));
    } else if (bitDepth == 2) {
        // Two-bit grey has no palette in the file, so four evenly spaced greys stand for levels 0
        // to 3.
        SetPaletteColor(0, 0, 0, 0);
        SetPaletteColor(1, 0x55, 0x55, 0x55);
        SetPaletteColor(2, 0xAA, 0xAA, 0xAA);
        SetPaletteColor(3, 0xFF, 0xFF, 0xFF);
    } else {
        SetGrayPalette();
    }

    int shift = bitDepth > 8 ? 8 : 0;
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    // Skipped in the 16-bit case, whose transparency has already gone into the alpha channel.
    if (!transparentColourToAlpha && png_get_tRNS(png, pinfo, &transAlpha, &transCount, &transColor)) {
        // A single palette entry that is fully transparent becomes the transparent
        // index; any other palette alpha is kept per entry.
        bool singleClearEntry = transCount == 1 && (colorType != PNG_COLOR_TYPE_PALETTE || !transAlpha ||
                                                     transAlpha[0] == 0);
        if (singleClearEntry) {
            // The one clear palette value belongs to entry 0, so that entry becomes the
            // transparent index. For grey, the transparent level itself becomes the index: level
            // 17 of an 8-bit picture gives index 17.
            if (colorType == PNG_COLOR_TYPE_PALETTE)
                m_info.transIndex = 0;
            else if (transColor)
                m_info.transIndex = transColor->gray >> shift;
        } else if (transCount >= 1 && colorType == PNG_COLOR_TYPE_PALETTE && transAlpha) {
            RGBQUAD* pal = GetPalette();
            // Entries without a tRNS value are opaque: with 3 values and 16 colours, entries 3 to
            // 15 get 255.
            for (DWORD i = 0; i < m_header.biClrUsed; i++)
                pal[i].rgbReserved = i < DWORD(transCount) ? transAlpha[i] : 255;
            m_info.paletteAlphaEnabled = true;
        }
        // For RGB the colour itself is kept in transColour, and transIndex is set to 0, replacing
        // the value taken above from the grey field.
        if (colorType == PNG_COLOR_TYPE_RGB && transColor) {
            m_info.transColour.rgbRed = BYTE(transColor->red >> shift);
            m_info.transColour.rgbGreen = BYTE(transColor->green >> shift);
            m_info.transColour.rgbBlue = BYTE(transColor->blue >> shift);
            m_info.transColour.rgbReserved = 0;
            m_info.transIndex = 0;
        }
    }

    if (colorType & PNG_COLOR_MASK_ALPHA) {
        // Alpha plane for StoreRow to fill. An allocation failure becomes a libpng error, so the
        // common cleanup applies.
        if (!AlphaCreate())
            png_error(png, "CxImage::Create can't allocate memory");
    }
    // The bitmap holds colour as BGR, so libpng is asked for that order. png_set_strip_16 keeps
    // the high byte of each 16-bit sample.
    if (colorType & PNG_COLOR_MASK_COLOR)
        png_set_bgr(png);
    if (bitDepth > 8)
        png_set_strip_16(png);
    if (m_info.escape)
        return false;

    // Adam7 gives 7 passes. Storing the interlace flag as the codec option lets Encode write an
    // interlaced file again.
    int passes = png_set_interlace_handling(png);
    SetCodecOption(passes > 1 ? 1 : 0, CxImageFormat::Png);
    // Applies the requested transformations, so rowBytes describes rows as delivered, e.g. 8-bit
    // BGR rather than 16-bit RGB.
    png_read_update_info(png, pinfo);
    size_t rowBytes = png_get_rowbytes(png, pinfo);
    int outDepth = bitDepth > 8 ? 8 : bitDepth;

    // Rows go straight into the bitmap only when the delivered layout equals it: 24-bit BGR, or
    // one channel of 1, 4 or 8 bits. 2-bit and alpha-carrying rows pass through StoreRow instead.
    bool direct = colorType == PNG_COLOR_TYPE_RGB || (channels == 1 && outDepth != 2);
    if (passes == 1) {
        if (!direct) {
            state.row = static_cast<BYTE*>(std::malloc(rowBytes + 8));
            if (!state.row)
                png_error(png, "CxImage::Create can't allocate memory");
        }
        for (png_uint_32 r = 0; r < height; r++) {
            if (m_info.escape)
                return false;
            // The file's first row is the top and is stored in the last bitmap row.
            LONG y = LONG(height - 1 - r);
            if (direct) {
                png_read_row(png, GetBits(DWORD(y)), nullptr);
            } else {
                png_read_row(png, state.row, nullptr);
                StoreRow(y, state.row, colorType, outDepth);
            }
        }
        png_read_end(png, nullptr);
        return true;
    }

    // Interlaced: libpng fills in each pass over the rows of the earlier ones, so all
    // rows are kept in its own layout until the last pass.
    state.whole = static_cast<BYTE*>(std::calloc(height, rowBytes));
    if (!state.whole)
        png_error(png, "CxImage::Create can't allocate memory");
    for (int pass = 0; pass < passes; pass++) {
        for (png_uint_32 r = 0; r < height; r++) {
            if (m_info.escape)
                return false;
            png_read_row(png, state.whole + size_t(r) * rowBytes, nullptr);
        }
    }
    // Each buffered row is converted only after the last pass, flipped the same way as in the
    // non-interlaced loop.
    for (png_uint_32 r = 0; r < height; r++)
        StoreRow(LONG(height - 1 - r), state.whole + size_t(r) * rowBytes, colorType, outDepth);
    png_read_end(png, nullptr);
    return true;
}

////////////////////////////////////////////////////////////////////////////////
// Encoding

bool CxImagePNG::Encode(CxFile* hFile)
{
    if (!EncodeSafeCheck(hFile))
        return false;
    WriteState state;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!state.png) {
        SetLastError("Failed to create PNG structure");
        return false;
    }
    state.pngInfo = png_create_info_struct(state.png);
    if (!state.pngInfo) {
        png_destroy_write_struct(&state.png, nullptr);
        SetLastError("Failed to initialize PNG info structure");
        return false;
    }
    // EncodeRows may leave by longjmp, so the palette swap, buffers and libpng structures are
    // undone here on both paths. On failure the generic message replaces any libpng text.
    bool ok = EncodeRows(hFile, state);
    // The caller's palette order comes back whether or not the write succeeded.
    if (state.swapped)
        SwapIndex(0, state.swappedIndex);
    std::free(state.row);
    std::free(state.palette);
    png_destroy_write_struct(&state.png, &state.pngInfo);
    if (!ok)
        SetLastError("Error saving PNG file");
    return ok;
}

bool CxImagePNG::EncodeRows(CxFile* hFile, WriteState& state)
{
    png_structp png = state.png;
    png_infop pinfo = state.pngInfo;
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_error_fn(png, m_info.lastError, user_error_fn, SilentWarning);
    png_set_write_fn(png, hFile, user_write_data, user_flush_data);

    LONG width = m_header.biWidth;
    LONG height = m_header.biHeight;
    // An image with any colours in use counts as indexed; 24-bit images with biClrUsed 0 go as
    // RGB.
    bool indexed = m_header.biClrUsed != 0;
    // Only an 8-bit identity grey palette means the same as PNG grey levels.
    bool grey = indexed && m_header.biBitCount == 8 && IsGrayScale();
    bool alpha = m_alpha != nullptr;
    int channels = m_header.biBitCount > 8 ? 3 : 1;
    // Examples: 24 bits give 3 channels of 8, while 8, 4 and 1 bits give one channel of that
    // depth.
    int bitDepth = m_header.biBitCount / channels;
    int colorType = !indexed ? PNG_COLOR_TYPE_RGB : (grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE);
    // With alpha, rows are rebuilt as 8-bit samples whatever the bitmap depth.
    if (alpha) {
        // PNG has no palette with an alpha channel: a colour palette picture with an
        // alpha plane is written as RGBA.
        colorType = colorType == PNG_COLOR_TYPE_GRAY ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA;
        channels = colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 4;
        bitDepth = 8;
    }
    // Interlacing follows the codec option, which DecodeRows sets from the file it read.
    int interlace = GetCodecOption(CxImageFormat::Png) == 1 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;

    png_color_16 background;
    std::memset(&background, 0, sizeof background);
    background.red = background.green = background.blue = 255;
    // The background is white unless a transparent colour exists, in which case that colour is
    // used.
    if (m_info.transIndex >= 0) {
        RGBQUAD t = GetTransColor();
        background.red = t.rgbRed;
        background.green = t.rgbGreen;
        background.blue = t.rgbBlue;
    }

    png_set_IHDR(png, pinfo, png_uint_32(width), png_uint_32(height), bitDepth, colorType, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, pinfo, png_uint_32(m_header.biXPelsPerMeter), png_uint_32(m_header.biYPelsPerMeter),
                 PNG_RESOLUTION_METER);

    png_byte transTable[256];
    std::memset(transTable, 255, sizeof transTable);
    int transCount = 0;
    png_color_16 transColor;
    std::memset(&transColor, 0, sizeof transColor);
    // With an alpha plane, transparency travels in the alpha channel instead of tRNS.
    if (m_info.transIndex >= 0 && !alpha) {
        RGBQUAD t = GetTransColor();
        transColor.index = BYTE(m_info.transIndex);
        transColor.red = t.rgbRed;
        transColor.green = t.rgbGreen;
        transColor.blue = t.rgbBlue;
        // Masked to the sample depth: index 5 in a 4-bit image stays 5, and for 8 bits the mask is
        // 255.
        transColor.gray = png_uint_16(m_info.transIndex & ((1 << bitDepth) - 1));
        // The tRNS table marks entry 0 as clear, because the swap below puts the transparent
        // colour there.
        transTable[0] = 0;
        transCount = 1;
        // Index 0 needs no swap, and an index outside the palette is left alone.
        if (colorType == PNG_COLOR_TYPE_PALETTE && m_info.transIndex > 0 &&
            DWORD(m_info.transIndex) < m_header.biClrUsed) {
            state.swappedIndex = BYTE(m_info.transIndex);
            SwapIndex(0, state.swappedIndex);
            state.swapped = true;
        }
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Writes biClrImportant entries when set, which keeps the palette length that a decoded
        // file had.
        int count = int(m_header.biClrImportant ? m_header.biClrImportant : m_header.biClrUsed);
        state.palette = static_cast<png_colorp>(std::calloc(size_t(count), sizeof(png_color)));
        if (!state.palette)
            png_error(png, "out of memory");
        RGBQUAD* pal = GetPalette();
        for (int i = 0; i < count; i++) {
            state.palette[i].red = pal[i].rgbRed;
            state.palette[i].green = pal[i].rgbGreen;
            state.palette[i].blue = pal[i].rgbBlue;
        }
        png_set_PLTE(png, pinfo, state.palette, count);
        // Per-entry palette alpha overrides the single clear entry, giving one tRNS value per
        // written entry.
        if (m_info.paletteAlphaEnabled) {
            for (int i = 0; i < count; i++)
                transTable[i] = pal[i].rgbReserved;
            transCount = count;
        }
    }
    png_set_bKGD(png, pinfo, &background);
    // tRNS is written only when there is a transparent index or palette alpha.
    if (transCount > 0)
        png_set_tRNS(png, pinfo, transTable, transCount, &transColor);

    png_write_info(png, pinfo);
    // Only plain RGB rows come straight from the BGR bitmap; rows built for alpha are already in
    // RGB order.
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_bgr(png);
    // With Adam7, libpng takes every full row once per pass, hence the outer loop over passes.
    int passes = png_set_interlace_handling(png);

    if (alpha) {
        // Width × 2 or 4 bytes, plus 8 spare.
        state.row = static_cast<BYTE*>(std::malloc(size_t(width) * size_t(channels) + 8));
        if (!state.row)
            png_error(png, "out of memory");
    }
    // A transparent colour is applied this way only for 24-bit images with alpha; its pixels get
    // alpha 0.
    bool transparentColour = alpha && m_info.transIndex >= 0 && m_header.biBitCount == 24;
    RGBQUAD trans = m_info.transColour;
    for (int pass = 0; pass < passes; pass++) {
        for (LONG r = 0; r < height; r++) {
            // Rows go out top first, which is the last bitmap row.
            LONG y = height - 1 - r;
            if (!alpha) {
                png_write_row(png, GetBits(DWORD(y)));
                continue;
            }
            BYTE* out = state.row;
            for (LONG x = 0; x < width; x++) {
                RGBQUAD c = BlindGetPixelColor(x, y, true);
                if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                    *out++ = BlindGetPixelIndex(x, y);
                } else {
                    *out++ = c.rgbRed;
                    *out++ = c.rgbGreen;
                    *out++ = c.rgbBlue;
                }
                // The alpha is taken from rgbReserved of the colour fetched above.
                BYTE a = c.rgbReserved;
                // Pixels of the transparent colour go out fully transparent.
                if (transparentColour && c.rgbRed == trans.rgbRed && c.rgbGreen == trans.rgbGreen &&
                    c.rgbBlue == trans.rgbBlue)
                    a = 0;
                *out++ = a;
            }
            png_write_row(png, state.row);
        }
    }
    // Writes the chunks that follow the image data and closes the file structure.
    png_write_end(png, pinfo);
    return true;
}
