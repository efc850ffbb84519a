#pragma once
// The pictures of the left bar's list panes, drawn in code and registered as the program's
// resources under the ids the panes load them by: the template icons (a stored template, a
// built-in plan), the saved-search icon, and the note tree's strip of a group and a note.
// Registering is done once; a resource that something else registered first is kept.
#include "platform/base/WinTypes.h"

namespace paneart {

constexpr UINT kTemplateIcon = 245;   // 32 x 32, a stored template
constexpr UINT kBuiltInPlanIcon = 244; // 32 x 32, a built-in plan
constexpr UINT kSavedQueryIcon = 286; // 32 x 32
constexpr UINT kNoteTreeBitmap = 268; // 16 x 16 pictures on white: a group, a note

void RegisterAll();

} // namespace paneart
