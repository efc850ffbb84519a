#pragma once
// Short forms over the program's string resources (platform/base/Resources.h): tooltips given
// as (instance, string id), the frame's command tips ("prompt\ntip") and AfxMessageBox by id
// read them; LoadString is declared there.
#include "platform/base/Resources.h"

#include <string>

namespace controls {

void RegisterString(UINT id, std::string text);  // code page 936; replaces an earlier string of that id
bool FindString(UINT id, std::string& text);      // false when none is registered

} // namespace controls

// The same table, filled from UTF-8 source text.
void RegisterStringResource(UINT id, const std::string& utf8);
