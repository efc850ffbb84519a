#pragma once
// The region behind a region handle, for the layers above that keep regions of their own (the
// window layer's window shapes).
#include "platform/base/Handles.h"
#include "platform/gdi/Region.h"

#include <optional>

namespace gdi {

// A copy of the region a handle stands for; nullopt for a handle that is no region.
std::optional<Region> RegionOfHandle(HRGN region);

} // namespace gdi
