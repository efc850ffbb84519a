#pragma once
// Toolbar resources described in code (there are no resource files): per resource id, the size
// of one button's picture, the buttons' command ids (0 for a separator) and the picture strip,
// one picture per button that is not a separator, left to right.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <vector>

struct ToolBarResource {
    CSize imageSize{16, 15};
    std::vector<UINT> commands;
    // Makes the strip; the caller deletes the bitmap. Empty: the bitmap resource with the
    // toolbar's id, and without one the bar gets its pictures otherwise (image lists).
    std::function<HBITMAP()> bitmap;
};

void RegisterToolBarResource(UINT id, ToolBarResource resource);  // replaces an earlier one
bool FindToolBarResource(UINT id, ToolBarResource& resource);    // false when none is registered
