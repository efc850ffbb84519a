#pragma once
// Blending a glyph's coverage into a surface, for the text the DC draws. Internal to
// platform/gdi.
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace gdi {

namespace glyph_blend {

// A pixel 0xAARRGGBB spread into four 16-bit lanes (B, R, G, A from the low end), so that one
// multiplication scales every channel at once, and back.
constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
inline uint64_t Spread(uint32_t p)
{
    return (p & 0x00FF00FFu) | (uint64_t{(p >> 8) & 0x00FF00FFu} << 32);
}
inline uint32_t Gather(uint64_t x)
{
    x &= kLanes;
    return static_cast<uint32_t>(x) | (static_cast<uint32_t>(x >> 32) << 8);
}

} // namespace glyph_blend

// Blends columns [a, b) of one glyph row (`cov` is the row's coverage from column `gx`) into
// `dst` in `color`: full coverage writes the colour, partial coverage c mixes each channel as
// (ink * c + pixel * (255 - c) + 127) / 255; a monochrome surface takes the colour where coverage
// is at least half. The mix runs in all channels at once: a lane's sum stays below 65,153, where
// v / 255 equals (v + 1 + (v >> 8)) >> 8.
inline void BlendGlyphRow(uint32_t* dst, const uint8_t* cov, int gx, int a, int b, uint32_t color, bool mono)
{
    using namespace glyph_blend;
    const uint64_t ink = Spread(color);
    for (int px = a; px < b; ++px) {
        const unsigned c = cov[px - gx];
        if (c == 0)
            continue;
        if (mono) {
            if (c >= 128)
                dst[px] = color;
            continue;
        }
        if (c == 255) {
            dst[px] = color;
            continue;
        }
        const uint64_t v = ink * c + Spread(dst[px]) * (255 - c) + 0x007F007F007F007Full;
        const uint64_t mixed = (v + 0x0001000100010001ull + ((v >> 8) & kLanes)) >> 8;
        dst[px] = 0xFF000000u | Gather(mixed);
    }
}

// Blends one glyph's coverage in `color` at pen position (x, baseline) on the rows
// [rowsTop, rowsBottom) of the surface, inside `clip` and the optional extra clip rectangle. The
// rows and columns the clip leaves are found once per glyph; only a clip of several rectangles
// is looked up row by row.
inline void BlendGlyph(Surface& s, const Region& clip, bool mono, const Glyph& g, int x, int baseline, uint32_t color,
                       const RECT* extraClip, int rowsTop = INT_MIN, int rowsBottom = INT_MAX)
{
    if (g.width == 0 || g.height == 0)
        return;
    const int gx = x + g.left;
    const int gy = baseline - g.top;
    RECT box = clip.Bounds();
    if (extraClip) {
        box.left = std::max(box.left, extraClip->left);
        box.top = std::max(box.top, extraClip->top);
        box.right = std::min(box.right, extraClip->right);
        box.bottom = std::min(box.bottom, extraClip->bottom);
    }
    const int left = std::max<int>(gx, box.left), right = std::min<int>(gx + g.width, box.right);
    const int top = std::max({gy, static_cast<int>(box.top), rowsTop});
    const int bottom = std::min({gy + g.height, static_cast<int>(box.bottom), rowsBottom});
    if (left >= right || top >= bottom)
        return;
    // Text lands at scattered places, so each row of a glyph is mostly a cache line the
    // processor does not hold yet; asking for all of them first lets those waits overlap
    // instead of coming one row after another. Only a hint; no pixel changes.
    for (int y = top; y < bottom; ++y) {
        __builtin_prefetch(s.Row(y) + left, 1);
        __builtin_prefetch(s.Row(y) + right - 1, 1);
    }
    const bool rect = clip.IsRect();
    for (int y = top; y < bottom; ++y) {
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(y - gy) * g.width;
        uint32_t* dst = s.Row(y);
        if (rect) {
            BlendGlyphRow(dst, cov, gx, left, right, color, mono);
            continue;
        }
        const SpanList* spans = clip.RowSpans(y);
        if (!spans)
            continue;
        for (const auto& span : *spans) {
            const int a = std::max(span.first, left), b = std::min(span.second, right);
            if (a < b)
                BlendGlyphRow(dst, cov, gx, a, b, color, mono);
        }
    }
}

} // namespace gdi
