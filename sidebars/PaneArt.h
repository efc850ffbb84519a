#pragma once
// The pictures of the left bar's list panes, drawn in code and registered as the program's
// resources under the ids the panes load them by: the template icons (a stored template, a
// built-in plan), the saved-search icon, the tree strip of a group, a note and an outline
// entry, and the library tree's strip of a folder and a map.
// Registering is done once; a resource that something else registered first is kept.
#include "platform/base/WinTypes.h"

namespace paneart {

constexpr UINT kTemplateIcon = 245;   // 32 x 32, a stored template
constexpr UINT kBuiltInPlanIcon = 244; // 32 x 32, a built-in plan
constexpr UINT kSavedQueryIcon = 286; // 32 x 32
constexpr UINT kNoteTreeBitmap = 268; // 16 x 16 pictures on white: a group, a note, an outline entry
constexpr UINT kLibraryTreeBitmap = 163; // 16 x 16 pictures on white: a folder, a map

void RegisterAll();

} // namespace paneart
