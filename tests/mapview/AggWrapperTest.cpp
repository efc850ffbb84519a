// The drawing wrapper on a raw pixel buffer, and the 15-bit colour table.
#include "mapview/CAggWrapper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Buffer {
    int w, h;
    std::vector<uint32_t> px;
    Buffer(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), 0xFFFFFFFFu) {}
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * w + x)] & 0xFFFFFF; }
};

TEST(AggWrapper, Rgb555TableEnds)
{
    EXPECT_EQ(Rgb555ToColor(0x7FFF), 0xFFFFFFu);
    EXPECT_EQ(Rgb555ToColor(0x0001), 0x000010u);
    EXPECT_EQ(Rgb555ToColor(0), 0u);
}

} // namespace
