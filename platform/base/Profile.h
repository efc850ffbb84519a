#pragma once
// Ini files: the private-profile calls, and the application profile, an ini file in the
// user's config folder ($XDG_CONFIG_HOME/brellix/brellix.ini, or BRELLIX_PROFILE when set).
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

DWORD GetPrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR out, DWORD size,
                              LPCTSTR fileName);
UINT GetPrivateProfileInt(LPCTSTR section, LPCTSTR key, int defaultValue, LPCTSTR fileName);
BOOL WritePrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR fileName);

namespace profile {

// The path of the application profile (code page 936 bytes).
CString AppProfilePath();
CString GetString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue = "");
int GetInt(LPCTSTR section, LPCTSTR key, int defaultValue);
bool WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value);
bool WriteInt(LPCTSTR section, LPCTSTR key, int value);

} // namespace profile
