/*
 * Holds a 32-bit pixel surface that either owns its pixel block or views memory owned elsewhere,
 * and saves all or part of one as a PNG. Row addresses come from the first row's pointer plus y
 * times the byte stride, so the same code serves owned top-down blocks and views with a negative
 * stride. Resize rebuilds an owned block, keeping the overlap with the old size. SaveSurfacePng
 * clips the requested part, packs it as RGB, encodes it with libpng and writes it with
 * files::WriteAtomically.
 */
#include "platform/gdi/Surface.h"

#include "platform/base/FileSystem.h"
#include "platform/gdi/DeviceContext.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace gdi {

namespace {
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
}

Surface::Surface(int w, int h)
{
    // Members start at zero size, so Resize keeps nothing and every pixel becomes kOpaqueBlack.
    Resize(w, h);
}

Surface::Surface(uint32_t* firstRow, int w, int h, std::ptrdiff_t strideBytes)
    : m_first(firstRow), m_width(std::max(0, w)), m_height(std::max(0, h)), m_stride(strideBytes)
{
}

void Surface::Resize(int w, int h)
{
    if (IsView())
        return;
    w = std::max(0, w);
    h = std::max(0, h);
    // Each pixel of the new block is written once, row by row: the kept part copied, the rest of
    // the row and the new rows opaque black. Appending into reserved room leaves nothing to fill
    // beforehand.
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    const int keepW = std::min(w, m_width);
    const int keepH = std::min(h, m_height);
    // Row(y) still reads the old block through the old m_first and m_stride, so the fields may
    // only be replaced after the loop. Example: 2x2 resized to 3x1 keeps two pixels of row 0 and
    // adds one black pixel.
    for (int y = 0; y < h && w > 0; ++y) {
        const int kept = y < keepH ? keepW : 0;
        if (kept > 0)
            pixels.insert(pixels.end(), Row(y), Row(y) + kept);
        pixels.insert(pixels.end(), static_cast<size_t>(w - kept), kOpaqueBlack);
    }
    m_pixels = std::move(pixels);
    m_width = w;
    m_height = h;
    m_stride = static_cast<std::ptrdiff_t>(w) * 4;
    // A zero-area owned surface ends with empty m_pixels and a null m_first, so IsView stays false
    // and a later Resize still works.
    m_first = m_pixels.empty() ? nullptr : m_pixels.data();
}

void Surface::Fill(uint32_t argb)
{
    for (int y = 0; y < m_height; ++y)
        std::fill_n(Row(y), m_width, argb);
}

bool SaveSurfacePng(const Surface& surface, const std::string& utf8Path, const RECT* part)
{
    RECT r{0, 0, surface.Width(), surface.Height()};
    // The part is intersected with the surface bounds, so a part reaching outside is cut rather
    // than refused.
    if (part) {
        r.left = std::max<LONG>(r.left, part->left);
        r.top = std::max<LONG>(r.top, part->top);
        r.right = std::min<LONG>(r.right, part->right);
        r.bottom = std::min<LONG>(r.bottom, part->bottom);
    }
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = surface.Row(r.top + y) + r.left;
        uint8_t* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            dst[x * 3] = (src[x] >> 16) & 0xFF;
            dst[x * 3 + 1] = (src[x] >> 8) & 0xFF;
            dst[x * 3 + 2] = src[x] & 0xFF;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the encoded size. The positive row stride
    // of w * 3 bytes means rows are top-down.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), w * 3, nullptr))
        return false;
    std::string encoded(size, '\0');
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), w * 3, nullptr))
        return false;
    encoded.resize(size);
    return files::WriteAtomically(utf8Path, encoded);
}

} // namespace gdi
