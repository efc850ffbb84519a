#pragma once
// The string table: texts registered by id in code (there are no resource files), loaded by id.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <string>

void RegisterStringResource(UINT id, const std::string& utf8);
// Copies the string (code page 936) into `buffer`, cut to size - 1 bytes and terminated;
// returns the bytes copied, 0 when the id has no string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
