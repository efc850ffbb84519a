#pragma once
// The pictures of the card lists, the sticky-notes window and the left bar, drawn in code and
// registered as the program's resources under the ids the windows load them by: the symbol
// palette's PNG pictures, the sticky-notes window's buttons, background and logo, the percent
// slider's channel, and the left bar's page icons. Registering is done once; a resource that
// something else registered first is left as it is.
#include "platform/base/WinTypes.h"

namespace cardart {

// PNG resources of the basic symbols: the first id of each group of ten, and the single
// picture of the last group.
constexpr UINT kGeneralFirst = 217;
constexpr UINT kNumbersFirst = 187;
constexpr UINT kStatusFirst = 197;
constexpr UINT kColoursFirst = 207;
constexpr UINT kExtension = 241;

// Bitmaps of the left bar's page icons: twelve 24 x 24 and twelve 16 x 16 pictures in a strip.
constexpr UINT kPageIconsLarge = 131;
constexpr UINT kPageIconsSmall = 133;

void RegisterAll();

} // namespace cardart
