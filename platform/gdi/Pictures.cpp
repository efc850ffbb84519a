/*
 * Turns picture resources into straight-alpha 0xAARRGGBB pixel arrays. PNG bytes are decoded and
 * encoded through libpng's simplified png_image API, and a drawn picture is rendered by selecting
 * a DIB section into a memory DC and copying its bits out. Render picks the path: a drawn source
 * is drawn at the requested size, while a PNG is decoded at its own size and passed to Scale only
 * when the sizes differ. Scale resamples each axis with precomputed AxisWeights.
 */
#include "platform/gdi/Pictures.h"

#include "platform/gdi/Gdi.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace resources {
namespace {

// Starts reading a PNG held in memory; false when the header is not a PNG's.
bool BeginPng(png_image& image, const std::vector<BYTE>& bytes)
{
    // libpng reads the struct's fields, so it is zeroed and its version set before the begin call;
    // an empty vector is rejected before libpng sees it.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // The begin call succeeded, so the image must be freed here; on true the caller owns it and
    // must finish or free it.
    if (image.width == 0 || image.height == 0 ||
        static_cast<std::size_t>(image.width) * image.height > kMaxPicturePixels) {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::optional<Pixels> DrawPicture(const Source& source, int width, int height)
{
    // Rejects non-positive or oversized requests before the DIB section is allocated.
    if (width <= 0 || height <= 0 || static_cast<std::size_t>(width) * height > kMaxPicturePixels)
        return std::nullopt;
    BITMAPINFO info = TopDownInfo32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return std::nullopt;
    // The section starts as transparent black; drawing writes opaque pixels, so whatever the
    // code leaves untouched stays transparent.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // The source draws through the DC while the bitmap is selected; the bits are copied before the
    // DC and bitmap are released.
    source.draw(dc, width, height);
    Pixels out;
    out.width = width;
    out.height = height;
    const auto* first = static_cast<const std::uint32_t*>(bits);
    out.argb.assign(first, first + static_cast<std::size_t>(width) * height);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
    return out;
}

// For one axis: which source pixels cover destination pixel i, and by how much.
struct Weights {
    std::vector<int> first;                  // first source index per destination index
    std::vector<std::vector<double>> share;  // weights, summing to 1
};

Weights AxisWeights(int from, int to)
{
    Weights w;
    // Each destination pixel covers a window of `step` source pixels, widened to at least 1. From
    // 4 to 2: step 2, pixel 1 spans [2,4) with shares 1 and 1, normalised to 0.5 each. From 2 to
    // 4: step 0.5, pixel 1 spans [0.5,1.5) with shares 0.5 and 0.5.
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * step;
        const double end = std::min<double>(from, begin + std::max(step, 1.0));
        // Clamped so the first index is never past the last source pixel.
        const int a = std::min(from - 1, static_cast<int>(begin));
        std::vector<double> shares;
        for (int s = a; s < from && s < end; ++s) {
            const double overlap = std::min<double>(s + 1, end) - std::max<double>(s, begin);
            shares.push_back(std::max(0.0, overlap));
        }
        double total = 0;
        for (double v : shares)
            total += v;
        // With no overlap, all weight falls on source pixel `a`.
        if (total <= 0) {
            shares.assign(1, 1.0);
            total = 1;
        }
        for (double& v : shares)
            v /= total;
        w.first.push_back(a);
        w.share.push_back(std::move(shares));
    }
    return w;
}

} // namespace

bool Pixels::Opaque() const
{
    // An empty picture counts as opaque, since all_of holds on no elements.
    return std::all_of(argb.begin(), argb.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
}

std::optional<Pixels> DecodePng(const std::vector<BYTE>& bytes)
{
    png_image image;
    if (!BeginPng(image, bytes))
        return std::nullopt;
    image.format = PNG_FORMAT_BGRA;  // as a little-endian 32-bit word: 0xAARRGGBB
    Pixels out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
    // The row stride is width * 4 bytes, one 32-bit word per pixel, with no padding.
    if (!png_image_finish_read(&image, nullptr, out.argb.data(), out.width * 4, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

std::vector<BYTE> EncodePng(const Pixels& pixels)
{
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.argb.size() != static_cast<std::size_t>(pixels.width) * pixels.height)
        return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only measures. The second call writes into a buffer of
    // that size, and `size` is then set to the actual length.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.argb.data(), pixels.width * 4, nullptr))
        return {};
    std::vector<BYTE> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.argb.data(), pixels.width * 4, nullptr))
        return {};
    out.resize(size);
    return out;
}

SIZE NaturalSize(const Source& source)
{
    // A drawn picture reports its given size without being drawn.
    if (source.draw)
        return source.size;
    const auto bytes = ReadBytes(source);
    png_image image;
    if (!bytes || !BeginPng(image, *bytes))
        return {0, 0};
    SIZE size{static_cast<LONG>(image.width), static_cast<LONG>(image.height)};
    png_image_free(&image);
    return size;
}

std::optional<Pixels> Render(const Source& source, int width, int height)
{
    // A non-positive width or height falls back to the drawn picture's given size.
    if (source.draw)
        return DrawPicture(source, width > 0 ? width : source.size.cx, height > 0 ? height : source.size.cy);
    const auto bytes = ReadBytes(source);
    if (!bytes)
        return std::nullopt;
    auto pixels = DecodePng(*bytes);
    if (!pixels)
        return std::nullopt;
    const int w = width > 0 ? width : pixels->width;
    const int h = height > 0 ? height : pixels->height;
    // At the decoded size there is no resampling.
    if (w == pixels->width && h == pixels->height)
        return pixels;
    if (static_cast<std::size_t>(w) * h > kMaxPicturePixels)
        return std::nullopt;
    return Scale(*pixels, w, h);
}

Pixels Scale(const Pixels& pixels, int width, int height)
{
    Pixels out;
    out.width = std::max(0, width);
    out.height = std::max(0, height);
    out.argb.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    // When the target is empty or the source has no pixels, the all-zero (transparent black)
    // buffer is returned.
    if (pixels.width <= 0 || pixels.height <= 0 || out.argb.empty())
        return out;
    const Weights across = AxisWeights(pixels.width, out.width);
    const Weights down = AxisWeights(pixels.height, out.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (size_t j = 0; j < down.share[y].size(); ++j) {
                for (size_t i = 0; i < across.share[x].size(); ++i) {
                    const std::uint32_t p = pixels.At(across.first[x] + static_cast<int>(i),
                                                      down.first[y] + static_cast<int>(j));
                    const double weight = down.share[y][j] * across.share[x][i];
                    // Colour is weighted by alpha as well as area, so a fully transparent pixel
                    // adds nothing to r, g or b.
                    const double alpha = (p >> 24) * weight;
                    a += alpha;
                    r += ((p >> 16) & 0xFF) * alpha;
                    g += ((p >> 8) & 0xFF) * alpha;
                    b += (p & 0xFF) * alpha;
                }
            }
            // No alpha reached this pixel, so it stays transparent black.
            if (a <= 0)
                continue;
            // Dividing by the summed alpha turns the premultiplied sums back into straight colour.
            auto channel = [&](double premultiplied) {
                return static_cast<std::uint32_t>(std::clamp(premultiplied / a + 0.5, 0.0, 255.0));
            };
            const auto alpha = static_cast<std::uint32_t>(std::clamp(a + 0.5, 0.0, 255.0));
            out.argb[static_cast<size_t>(y) * out.width + x] =
                (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    return out;
}

} // namespace resources
