/*
 * Looks a handle up among the registered regions and returns a copy of its region, or nullopt if
 * the handle is not a region.
 */
#include "platform/gdi/RegionHandles.h"

#include "platform/gdi/GdiObject.h"

namespace gdi {

std::optional<Region> RegionOfHandle(HRGN region)
{
    auto object = FindRegion(region);
    if (!object)
        return std::nullopt;
    return object->region;
}

} // namespace gdi
