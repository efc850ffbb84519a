#pragma once
// The pixel format the anti-aliased canvas draws through: 32-bit BGRA with premultiplied
// blending, giving exactly the integers of AGG's premultiplied BGRA format, computed faster.
//
// AGG blends one channel at a time through generic per-pixel calls. Here the four channels of a
// pixel sit in the four 16-bit lanes of one 64-bit word, so each step of the blend (scaling the
// colour by the coverage, scaling the pixel by the inverse alpha, adding) is one multiplication
// for all four channels, with the same rounding: for a channel p and a factor a,
//     t = p * a + 128,  p * a / 255  ~  ((t >> 8) + t) >> 8,
// where t stays below 65,408, so no lane carries into the next. Runs of opaque colour at full
// coverage are plain stores. Internal to platform/gdi.
#include <agg_pixfmt_rgba.h>

#include <algorithm>
#include <cstdint>

namespace gdi {

class PixelBlender : public agg::pixfmt_bgra32_pre {
public:
    using Base = agg::pixfmt_bgra32_pre;
    using Base::Base;

    void blend_pixel(int x, int y, const color_type& c, agg::int8u cover)
    {
        if (c.a == 0)
            return;
        uint32_t* p = Pixels(x, y);
        if (c.a == 255 && cover == 255)
            *p = Packed(c);
        else
            *p = Blend(*p, Spread(Packed(c)), cover);
    }

    void blend_hline(int x, int y, unsigned len, const color_type& c, agg::int8u cover)
    {
        if (c.a == 0 || len == 0)
            return;
        uint32_t* p = Pixels(x, y);
        FetchBelow(x, y);
        FetchBelow(x + static_cast<int>(len) - 1, y);
        if (c.a == 255 && cover == 255) {
            std::fill_n(p, len, Packed(c));
            return;
        }
        const uint64_t q = Covered(Spread(Packed(c)), cover);
        const unsigned a = Alpha(q);
        for (unsigned i = 0; i < len; ++i)
            p[i] = Over(p[i], q, a);
    }

    void blend_vline(int x, int y, unsigned len, const color_type& c, agg::int8u cover)
    {
        if (c.a == 0)
            return;
        const uint32_t packed = Packed(c);
        const bool copy = c.a == 255 && cover == 255;
        // AGG's vertical line at full coverage weighs a translucent colour by its alpha once
        // more; kept, so that a line looks as it did.
        const uint64_t q = Covered(Spread(packed), cover == 255 ? c.a : cover);
        const unsigned a = Alpha(q);
        for (unsigned i = 0; i < len; ++i) {
            uint32_t* p = Pixels(x, y + static_cast<int>(i));
            *p = copy ? packed : Over(*p, q, a);
        }
    }

    void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const agg::int8u* covers)
    {
        if (c.a == 0)
            return;
        uint32_t* p = Pixels(x, y);
        FetchBelow(x, y);
        // Every pixel goes through the blend: at coverage 0 it gives the pixel back and at 255
        // in an opaque colour the colour, as the shortcuts would, without a branch on the
        // coverage, which at a shape's edge changes from pixel to pixel.
        const uint64_t spread = Spread(Packed(c));
        for (unsigned i = 0; i < len; ++i)
            p[i] = Blend(p[i], spread, covers[i]);
    }

    void blend_solid_vspan(int x, int y, unsigned len, const color_type& c, const agg::int8u* covers)
    {
        if (c.a == 0)
            return;
        const uint64_t spread = Spread(Packed(c));
        for (unsigned i = 0; i < len; ++i) {
            uint32_t* p = Pixels(x, y + static_cast<int>(i));
            *p = Blend(*p, spread, covers[i]);
        }
    }

private:
    uint32_t* Pixels(int x, int y) { return reinterpret_cast<uint32_t*>(row_ptr(y)) + x; }

    // Shapes are painted a row at a time, and the same columns of the rows below are a stride of
    // kilobytes further on, too far for the processor to see coming: nearly every row of a shape
    // starts by waiting for memory. Asking for the pixels two rows down while this row is
    // blended has them at hand when the shape gets there. Only a hint; no pixel changes.
    void FetchBelow(int x, int y)
    {
        if (y + 2 < static_cast<int>(height()))
            __builtin_prefetch(Pixels(x, y + 2), 1);
    }

public:
    // The lane arithmetic, shared with the thin-line renderer, which blends its pixels itself.
    static constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
    static constexpr uint64_t kHalf = 0x0080008000800080ull;

    // The colour as a pixel of this format reads as a 32-bit word: 0xAARRGGBB.
    static uint32_t Packed(const color_type& c)
    {
        return (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
    // 0xAARRGGBB -> lanes (from the low end) B, R, G, A, each a 16-bit lane holding 0..255.
    static uint64_t Spread(uint32_t p)
    {
        return (p & 0x00FF00FFu) | (uint64_t{(p >> 8) & 0x00FF00FFu} << 32);
    }
    // Back from lanes; each lane keeps its low 8 bits, as storing an int in a byte does.
    static uint32_t Gather(uint64_t x)
    {
        x &= kLanes;
        return static_cast<uint32_t>(x) | (static_cast<uint32_t>(x >> 32) << 8);
    }
    // Every lane times a / 255, rounded as AGG's rgba8 multiply rounds.
    static uint64_t Scale(uint64_t x, unsigned a)
    {
        const uint64_t t = x * a + kHalf;
        return ((((t >> 8) & kLanes) + t) >> 8) & kLanes;
    }
    // Scale(x, 255) is x and Scale(x, 0) is 0 for every lane value 0..255, so full and no
    // coverage need no case of their own.
    static uint64_t Covered(uint64_t color, unsigned cover) { return Scale(color, cover); }
    static unsigned Alpha(uint64_t lanes) { return static_cast<unsigned>(lanes >> 48); }
    // dst + colour - dst * alpha / 255 in every channel, the premultiplied "over".
    static uint32_t Over(uint32_t dst, uint64_t color, unsigned alpha)
    {
        const uint64_t d = Spread(dst);
        return Gather(d - Scale(d, alpha) + color);
    }
    static uint32_t Blend(uint32_t dst, uint64_t color, unsigned cover)
    {
        const uint64_t q = Covered(color, cover);
        return Over(dst, q, Alpha(q));
    }
};

} // namespace gdi
