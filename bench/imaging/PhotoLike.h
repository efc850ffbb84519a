#pragma once
// A photo-like 24-bit picture for the image benchmarks: smooth gradients with a little noise
// drawn from `seed`, so it compresses like a real photo rather than like a flat fill.
#include "imaging/CxImage.h"

#include <algorithm>
#include <cmath>

inline CxImage PhotoLikePicture(DWORD width, DWORD height, unsigned seed)
{
    CxImage image(width, height, 24, 0);
    for (DWORD y = 0; y < height; y++) {
        BYTE* row = image.GetBits(y);
        for (DWORD x = 0; x < width; x++) {
            seed = seed * 1103515245u + 12345u;
            int noise = int((seed >> 16) & 7) - 3;
            double fx = double(x) / width, fy = double(y) / height;
            row[3 * x] = BYTE(std::clamp(int(128 + 100 * std::sin(fx * 9 + fy * 4)) + noise, 0, 255));
            row[3 * x + 1] = BYTE(std::clamp(int(255 * fy) + noise, 0, 255));
            row[3 * x + 2] = BYTE(std::clamp(int(255 * fx * fy) + noise, 0, 255));
        }
    }
    return image;
}
