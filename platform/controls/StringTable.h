#pragma once
// Strings looked up by id, as a string resource table holds them: tooltips given as
// (instance, string id) and the frame's command tips ("prompt\ntip") read them from here.
// Texts are code page 936.
#include "platform/base/WinTypes.h"

#include <string>

namespace controls {

void RegisterString(UINT id, std::string text);  // replaces an earlier string of that id
bool FindString(UINT id, std::string& text);      // false when none is registered

} // namespace controls
