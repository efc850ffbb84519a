#pragma once
// The font families installed, as font pickers list them: each face name once (in code page
// 936), with its kind as the enumeration reports it (1 raster, 2 device, 4 TrueType).
#include <string>
#include <vector>

namespace fonts {

struct Family {
    std::string face;
    int type = 0;
};

std::vector<Family> InstalledFamilies();

} // namespace fonts
