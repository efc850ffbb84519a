#pragma once
// Process-wide settings that every map takes its defaults from. The shell reads them
// from the settings rows at start-up; until then the built-in values hold.
#include "platform/base/CString.h"

// Font face of every new node, relation line and central topic ("新宋体" until start-up).
const CString& DefaultFontFace();
void SetDefaultFontFace(const CString& face);

// Shape type the two central-topic heads take when a map is first set up (1 until start-up).
int DefaultMapStyle();
void SetDefaultMapStyle(int style);

// Applies the two settings values as read at start-up: the face only when it is not
// empty, the style only when it is above 0.
void ApplyMapSettings(const CString& fontFace, int mapStyle);

// The program's data folder, which holds the autosave files of open maps: the local
// application-data folder plus "Tovrelde/Quorvane.2/2011", as a code page 936 path.
// Nothing is created here.
CString MapDataFolder();
