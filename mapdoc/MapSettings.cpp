/*
 * Holds the process-wide default font face and map style as file-level state behind plain
 * accessors. ApplyMapSettings overwrites them only with a non-empty face or a positive style.
 */
#include "mapdoc/MapSettings.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

namespace {

CString& FontFaceValue()
{
    // A function-local static, so the face is built on first use rather than during static
    // initialization.
    static CString face = Gbk("新宋体");
    return face;
}

int g_mapStyle = 1;

} // namespace

const CString& DefaultFontFace() { return FontFaceValue(); }
void SetDefaultFontFace(const CString& face) { FontFaceValue() = face; }
int DefaultMapStyle() { return g_mapStyle; }
void SetDefaultMapStyle(int style) { g_mapStyle = style; }

void ApplyMapSettings(const CString& fontFace, int mapStyle)
{
    if (!fontFace.IsEmpty())
        SetDefaultFontFace(fontFace);
    if (mapStyle > 0)
        SetDefaultMapStyle(mapStyle);
}

CString MapDataFolder() { return CString(codepage::Utf8ToGbk(files::DataHome() + "/Tovrelde/Quorvane.2/2011")); }
