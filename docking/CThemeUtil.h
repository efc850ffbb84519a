#pragma once
// Late-bound access to a visual-styles library. The program runs where no such library exists
// (this platform has none of its own): then every operation answers 0 and callers keep their
// built-in classic look. A library can be installed process-wide (tests install a fake one);
// CThemeUtil looks each operation up by name, as it would in a library loaded at run time.
#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"

#include <string>

// Theme property ids and values the tab strip reads.
constexpr int TMT_IMAGECOUNT = 2401;
constexpr int TMT_IMAGEFILE = 3001;
constexpr int TMT_GLYPHIMAGEFILE = 3008;
constexpr int TMT_SIZINGMARGINS = 3601;
constexpr int TMT_TRANSPARENTCOLOR = 3805;
constexpr int TMT_GLYPHTEXTCOLOR = 3819;
constexpr int TMT_BGTYPE = 4001;
constexpr int TMT_IMAGELAYOUT = 4011;
constexpr int TMT_GLYPHTYPE = 4012;
constexpr int BT_IMAGEFILE = 0;
constexpr int GT_NONE = 0;
constexpr int GT_IMAGEGLYPH = 1;
constexpr int GT_FONTGLYPH = 2;

struct MARGINS {
    int cxLeftWidth = 0;
    int cxRightWidth = 0;
    int cyTopHeight = 0;
    int cyBottomHeight = 0;
};

using HTHEME = void*;

// What a visual-styles library offers. `Has` says whether an operation of that name exists.
class ThemeLibrary {
public:
    virtual ~ThemeLibrary() = default;
    virtual bool Has(const char* function) const = 0;
    virtual bool IsThemeActive() = 0;
    virtual HTHEME OpenThemeData(HWND hwnd, const wchar_t* className) = 0;
    virtual void CloseThemeData(HTHEME theme) = 0;
    virtual long GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* colour) = 0;
    virtual long GetThemeEnumValue(HTHEME theme, int part, int state, int prop, int* value) = 0;
    virtual long GetThemeInt(HTHEME theme, int part, int state, int prop, int* value) = 0;
    virtual long GetThemeMargins(HTHEME theme, int part, int state, int prop, MARGINS* margins) = 0;
    virtual long GetThemeFilename(HTHEME theme, int part, int state, int prop, std::string* file) = 0;
    virtual long GetCurrentThemeName(std::string* file, std::string* colour, std::string* size) = 0;
    // The style file's bitmap resource of that name (the caller owns it), or null.
    virtual HBITMAP LoadStyleBitmap(const std::string& styleFile, const std::string& resourceName) = 0;
};

class CThemeUtil {
public:
    // The library every later CThemeUtil finds (null: none, the default here). Not owned.
    static void InstallLibrary(ThemeLibrary* library);

    CThemeUtil();
    ~CThemeUtil();
    CThemeUtil(const CThemeUtil&) = delete;
    CThemeUtil& operator=(const CThemeUtil&) = delete;

    BOOL OpenThemeData(HWND hwnd, const wchar_t* className);
    void CloseThemeData();
    BOOL GetThemeColor(int part, int state, int prop, COLORREF* colour);
    BOOL GetThemeEnumValue(int part, int state, int prop, int* value);
    BOOL GetThemeInt(int part, int state, int prop, int* value);
    BOOL GetThemeMargins(int part, int state, int prop, MARGINS* margins);
    BOOL GetThemeFilename(int part, int state, int prop, std::string* file);
    BOOL GetCurrentThemeName(std::string* file, std::string* colour, std::string* size);
    // A bitmap of the open style file named like `fileName` with every '\' and '.' turned into
    // '_'; null without a style file. The caller owns it.
    HBITMAP LoadThemeBitmap(const std::string& fileName);
    BOOL IsOpen() const { return m_theme != nullptr; }

private:
    bool Callable(const char* function) const;

    ThemeLibrary* m_library = nullptr;  // null where no visual-styles library exists
    std::string m_styleFile;            // the current style file, "loaded" while a theme is open
    HTHEME m_theme = nullptr;
};
