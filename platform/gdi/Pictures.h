#pragma once
// The pixels behind the program's picture resources (platform/base/Resources.h): PNG bytes or
// files decoded with libpng, drawn pictures rendered through a memory DC, and scaling between
// sizes.
#include "platform/base/Resources.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace resources {

// 0xAARRGGBB with straight (not premultiplied) alpha, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
    bool Opaque() const;
};

// The largest picture accepted, in pixels, so a broken or hostile file cannot claim gigabytes.
constexpr std::size_t kMaxPicturePixels = 4096 * 4096;

std::optional<Pixels> DecodePng(const std::vector<BYTE>& bytes);
std::vector<BYTE> EncodePng(const Pixels& pixels);  // empty on failure

// A picture's own size: the PNG's, or the size given with a drawn picture; {0, 0} when it
// cannot be read.
SIZE NaturalSize(const Source& source);
// The picture at width x height (0 means the natural width or height); nullopt when it cannot be
// read. A drawn picture is drawn at that size; a PNG is scaled to it.
std::optional<Pixels> Render(const Source& source, int width = 0, int height = 0);
// Area-averaged resampling (in premultiplied space, so transparent pixels do not bleed colour).
Pixels Scale(const Pixels& pixels, int width, int height);

} // namespace resources
