#pragma once
// The string table: texts registered by id in code (there are no resource files) and
// loaded by id: LoadString, tooltips given as (instance, string id), the frame's command
// tips ("prompt\ntip") and AfxMessageBox by id all read it. Texts are held in code page 936.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <string>

namespace controls {

void RegisterString(UINT id, std::string text);  // code page 936; replaces an earlier string of that id
bool FindString(UINT id, std::string& text);      // false when none is registered

} // namespace controls

// The same table, filled from UTF-8 source text.
void RegisterStringResource(UINT id, const std::string& utf8);
// Copies the string (code page 936) into `buffer`, cut to size - 1 bytes and terminated;
// returns the bytes copied, 0 when the id has no string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
