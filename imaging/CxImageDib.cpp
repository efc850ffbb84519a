// Packed DIB blocks: a bitmap header (the 40-byte one or the 12-byte core one), the
// colour table and the pixel rows, as the clipboard and global memory carry them. The
// block usually comes from another program, so every size its header announces is
// checked against the bytes actually there.
#include "imaging/CxImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The one message every rejected block leaves through SetLastError; the caller sees false together
// with this text.
constexpr const char* kBadDib = "CreateFromHANDLE: invalid or truncated bitmap";

// Copies four bytes rather than casting, so a field may sit at any alignment inside the caller's
// block; the value is read in host byte order.
DWORD ReadDword(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Fields of either header kind brought to one shape. paletteEntry is the size of one colour-table
// entry: 4 bytes after the 40-byte header, 3 after the core header.
struct DibLayout {
    DWORD headerSize = 0;
    LONG width = 0;
    LONG height = 0;  // negative: rows top first
    WORD bitCount = 0;
    DWORD compression = BI_RGB;
    // Colour-table entries; for 8 bits or fewer a zero count becomes 1 << bitCount, so a 4-bit
    // image with no count gets 16.
    DWORD colours = 0;
    DWORD important = 0;
    LONG xPels = 0;
    LONG yPels = 0;
    DWORD sizeImage = 0;
    size_t paletteEntry = 4;
};

// False when there are fewer than 4 bytes, when a core header is cut short, or when an info header
// announces less than 40 bytes or more than the block holds. Core headers leave compression at
// BI_RGB and the resolution at 0.
bool ReadLayout(const BYTE* data, size_t size, DibLayout& dib)
{
    if (size < 4)
        return false;
    dib.headerSize = ReadDword(data);
    if (dib.headerSize == sizeof(BITMAPCOREHEADER)) {
        if (size < sizeof(BITMAPCOREHEADER))
            return false;
        BITMAPCOREHEADER core;
        std::memcpy(&core, data, sizeof core);
        dib.width = core.bcWidth;
        dib.height = core.bcHeight;
        dib.bitCount = core.bcBitCount;
        dib.paletteEntry = 3;
        if (dib.bitCount <= 8)
            dib.colours = 1u << dib.bitCount;
        return true;
    }
    // Headers longer than 40 bytes are accepted, but only their first 40 bytes are read; the
    // colour table is taken to start after headerSize.
    if (dib.headerSize < sizeof(BITMAPINFOHEADER) || dib.headerSize > size)
        return false;
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, data, sizeof bih);
    dib.width = bih.biWidth;
    dib.height = bih.biHeight;
    dib.bitCount = bih.biBitCount;
    dib.compression = bih.biCompression;
    dib.colours = bih.biClrUsed;
    dib.important = bih.biClrImportant;
    dib.xPels = bih.biXPelsPerMeter;
    dib.yPels = bih.biYPelsPerMeter;
    dib.sizeImage = bih.biSizeImage;
    if (dib.colours == 0 && dib.bitCount <= 8)
        dib.colours = 1u << dib.bitCount;
    return true;
}

bool ValidBitCount(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Expands RLE8 or RLE4 data into an 8- or 4-bit image. Pixels that fall outside the
// image are dropped and the data ends where the bytes end.
void ExpandRle(CxImage& image, const BYTE* src, size_t size, bool fourBits)
{
    LONG width = LONG(image.GetWidth());
    LONG height = LONG(image.GetHeight());
    LONG x = 0, y = 0;
    size_t pos = 0;
    // Pixels go only inside the image, and x stops growing at the width, so a run that overruns a
    // row is dropped instead of wrapping onto the next one.
    auto put = [&](BYTE index) {
        if (x < width && y < height)
            image.BlindSetPixelIndex(x, y, index);
        if (x < width)
            x++;
    };
    // Each record takes two bytes. A nonzero count repeats value count times, and RLE4 alternates
    // its high and low nibbles: count 5 with 0x3A gives 3, A, 3, A, 3.
    while (pos + 2 <= size && y < height) {
        BYTE count = src[pos++];
        BYTE value = src[pos++];
        if (count > 0) {
            for (int i = 0; i < count; i++)
                put(fourBits ? BYTE(i % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            y++;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // delta
            if (pos + 2 > size)
                return;
            // The delta is clamped to the edges, so a jump past them only makes the following
            // pixels be dropped.
            x = std::min<LONG>(x + src[pos], width);
            y = std::min<LONG>(y + src[pos + 1], height);
            pos += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            // RLE4 packs two pixels per byte, so 5 pixels take 3 bytes, and pos then moves by 4 to
            // keep to a 16-bit boundary. A run that is not wholly present ends the expansion.
            size_t bytes = fourBits ? (size_t(value) + 1) / 2 : value;
            if (pos + bytes > size)
                return;
            for (int i = 0; i < value; i++) {
                BYTE b = fourBits ? src[pos + size_t(i) / 2] : src[pos + size_t(i)];
                put(fourBits ? BYTE(i % 2 ? b & 0x0F : b >> 4) : b);
            }
            pos += bytes + (bytes & 1);
        }
    }
}

} // namespace

// An empty vector when there is no image; otherwise GetSize() bytes copied from the start of
// m_dib.
std::vector<BYTE> CxImage::CopyToMemory() const
{
    if (!m_dib)
        return {};
    const BYTE* block = static_cast<const BYTE*>(m_dib);
    return std::vector<BYTE>(block, block + GetSize());
}

bool CxImage::CreateFromDibMemory(const BYTE* data, size_t size)
{
    // A ghost image returns false without setting an error message.
    if (m_info.ghostSource)
        return false;
    if (!data || size == 0) {
        SetLastError(kBadDib);
        return false;
    }
    return CreateFromDibMemoryChecked(data, size);
}

bool CxImage::CreateFromDibMemoryChecked(const BYTE* data, size_t size)
{
    auto Reject = [this] {
        SetLastError(kBadDib);
        return false;
    };
    DibLayout dib;
    // INT32_MIN is refused because negating it overflows. The colour count may exceed neither 256
    // nor what the depth allows, so a 4-bit header asking for 20 colours is refused.
    if (!ReadLayout(data, size, dib) || dib.width <= 0 || dib.height == 0 || dib.height == INT32_MIN ||
        !ValidBitCount(dib.bitCount) || dib.colours > 256 || (dib.bitCount <= 8 && dib.colours > (1u << dib.bitCount)))
        return Reject();
    bool topDown = dib.height < 0;
    LONG height = topDown ? -dib.height : dib.height;
    bool rle = dib.compression == BI_RLE8 || dib.compression == BI_RLE4;
    // RLE rows cannot be top-down, and each RLE kind goes only with its own depth: RLE8 with 8
    // bits, RLE4 with 4.
    if (rle && (topDown || dib.bitCount != (dib.compression == BI_RLE8 ? 8 : 4)))
        return Reject();
    if (dib.compression == BI_BITFIELDS && dib.bitCount != 16 && dib.bitCount != 32)
        return Reject();
    if (dib.compression != BI_RGB && dib.compression != BI_BITFIELDS && !rle)
        return Reject();

    // Computed in 64 bits so that the header size plus at most 256 times 4 palette bytes cannot
    // wrap.
    std::uint64_t paletteBytes = std::uint64_t{dib.colours} * dib.paletteEntry;
    std::uint64_t offset = dib.headerSize + paletteBytes;
    DWORD masks[3] = {0, 0, 0};
    // The three masks follow the 40-byte header, and the pixels start after them or after
    // headerSize, whichever is later.
    if (dib.compression == BI_BITFIELDS) {
        if (dib.headerSize < sizeof(BITMAPINFOHEADER) || size < sizeof(BITMAPINFOHEADER) + 12)
            return Reject();
        for (int i = 0; i < 3; i++)
            masks[i] = ReadDword(data + sizeof(BITMAPINFOHEADER) + 4 * i);
        offset = std::max<std::uint64_t>(sizeof(BITMAPINFOHEADER) + 12, dib.headerSize);
    } else if (dib.bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (dib.bitCount == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    if (offset > size)
        return Reject();
    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3, so a row is 12
    // bytes.
    std::uint64_t stride = ((std::uint64_t(dib.width) * dib.bitCount + 31) / 32) * 4;
    // Uncompressed data must hold every row; RLE data instead ends wherever its bytes end.
    if (!rle && offset + stride * std::uint64_t(height) > size)
        return Reject();

    if (!Create(DWORD(dib.width), DWORD(height), dib.bitCount, 0))
        return false;
    // Converts pixels per metre to dots per inch (0.0254 m per inch), rounded: 2835 becomes 72.
    SetXDPI(ClampToLong(std::floor(dib.xPels * 254.0 / 10000.0 + 0.5)));
    SetYDPI(ClampToLong(std::floor(dib.yPels * 254.0 / 10000.0 + 0.5)));

    // Only the first three bytes of each entry are read, so the 3-byte and 4-byte layouts share
    // this loop; the reserved byte is set to 0.
    if (RGBQUAD* pal = GetPalette()) {
        const BYTE* entries = data + dib.headerSize;
        for (DWORD i = 0; i < dib.colours; i++) {
            const BYTE* e = entries + size_t{i} * dib.paletteEntry;
            pal[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
        SetClrImportant(dib.important);
    }

    const BYTE* pixels = data + offset;
    if (rle) {
        // The pixel span is capped at sizeImage when that is smaller. Clear(0) gives index 0 to
        // pixels that end-of-line or delta skips.
        size_t available = size - size_t(offset);
        if (dib.sizeImage && dib.sizeImage < available)
            available = dib.sizeImage;
        Clear(0);
        ExpandRle(*this, pixels, available, dib.compression == BI_RLE4);
    } else if (dib.bitCount == 16 || dib.bitCount == 32) {
        Bitfield2RGB(pixels, masks[0], masks[1], masks[2], BYTE(dib.bitCount));
    } else {
        // Copies stride × height bytes, which the size check above has already required to be
        // present.
        std::memcpy(m_info.firstRow, pixels, size_t(stride) * size_t(height));
    }
    // Rows were stored in the order the block gave them, so a top-down block is flipped to match.
    if (topDown)
        Flip(false, false);
    return true;
}
