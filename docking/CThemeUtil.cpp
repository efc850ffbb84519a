/*
 * Wraps the process-wide visual-styles library around one theme handle at a time. The constructor
 * takes whatever library InstallLibrary last set, so a later install leaves existing objects as
 * they were. OpenThemeData must succeed before the Get* calls and LoadThemeBitmap do anything, and
 * CloseThemeData, also run by the destructor, returns the object to its closed state.
 */
#include "docking/CThemeUtil.h"

namespace {

ThemeLibrary* g_library = nullptr;

// The platform answers version 6.1 (minor * 65536 + major); styles need 5.1 or later.
constexpr DWORD kVersionValue = (1u << 16) | 6u;
constexpr DWORD kStylesVersion = 0x10005;

} // namespace

void CThemeUtil::InstallLibrary(ThemeLibrary* library)
{
    g_library = library;
}

CThemeUtil::CThemeUtil()
{
    if (kVersionValue >= kStylesVersion)
        m_library = g_library;
}

CThemeUtil::~CThemeUtil()
{
    CloseThemeData();
}

bool CThemeUtil::Callable(const char* function) const
{
    // Every Get* call passes through here: a library, an open theme and an operation of that name
    // must all be present.
    return m_library && m_theme && m_library->Has(function);
}

BOOL CThemeUtil::OpenThemeData(HWND hwnd, const wchar_t* className)
{
    // An object already holding a theme refuses a second open; CloseThemeData must come first.
    if (!m_library || !hwnd || !className || m_theme)
        return FALSE;
    if (!m_library->Has("IsThemeActive") || !m_library->IsThemeActive())
        return FALSE;
    if (!m_library->Has("OpenThemeData"))
        return FALSE;
    m_theme = m_library->OpenThemeData(hwnd, className);
    if (!m_theme)
        return FALSE;
    std::string file, colour, size;
    // A theme with no current style file name is closed again, so a theme that stays open has a
    // non-empty m_styleFile for LoadThemeBitmap.
    if (!m_library->Has("GetCurrentThemeName") || m_library->GetCurrentThemeName(&file, &colour, &size) != 0 ||
        file.empty()) {
        CloseThemeData();
        return FALSE;
    }
    m_styleFile = file;
    return TRUE;
}

void CThemeUtil::CloseThemeData()
{
    if (m_theme && m_library && m_library->Has("CloseThemeData"))
        m_library->CloseThemeData(m_theme);
    // Cleared whether or not a theme was open, so a second call, or a call on an object never
    // opened, does nothing more.
    m_theme = nullptr;
    m_styleFile.clear();
}

// Each answers 1 whenever the call could be made, whatever it returned: callers check the
// values they get (as the tab strip does).
BOOL CThemeUtil::GetThemeColor(int part, int state, int prop, COLORREF* colour)
{
    if (!Callable("GetThemeColor"))
        return FALSE;
    m_library->GetThemeColor(m_theme, part, state, prop, colour);
    return TRUE;
}

BOOL CThemeUtil::GetThemeEnumValue(int part, int state, int prop, int* value)
{
    if (!Callable("GetThemeEnumValue"))
        return FALSE;
    m_library->GetThemeEnumValue(m_theme, part, state, prop, value);
    return TRUE;
}

BOOL CThemeUtil::GetThemeInt(int part, int state, int prop, int* value)
{
    if (!Callable("GetThemeInt"))
        return FALSE;
    m_library->GetThemeInt(m_theme, part, state, prop, value);
    return TRUE;
}

BOOL CThemeUtil::GetThemeMargins(int part, int state, int prop, MARGINS* margins)
{
    if (!Callable("GetThemeMargins"))
        return FALSE;
    m_library->GetThemeMargins(m_theme, part, state, prop, margins);
    return TRUE;
}

BOOL CThemeUtil::GetThemeFilename(int part, int state, int prop, std::string* file)
{
    if (!Callable("GetThemeFilename"))
        return FALSE;
    m_library->GetThemeFilename(m_theme, part, state, prop, file);
    return TRUE;
}

BOOL CThemeUtil::GetCurrentThemeName(std::string* file, std::string* colour, std::string* size)
{
    if (!Callable("GetCurrentThemeName"))
        return FALSE;
    m_library->GetCurrentThemeName(file, colour, size);
    return TRUE;
}

HBITMAP CThemeUtil::LoadThemeBitmap(const std::string& fileName)
{
    if (!m_library || m_styleFile.empty())
        return nullptr;
    // Worked: "parts\tab.bmp" becomes "parts_tab_bmp" before the style file is asked for it.
    std::string name = fileName;
    for (char& c : name) {
        if (c == '\\' || c == '.')
            c = '_';
    }
    return m_library->LoadStyleBitmap(m_styleFile, name);
}
