/*
 * Lists each fontconfig family once, with its name converted from UTF-8 to code page 936 and type
 * 4 when any of its fonts is scalable, 1 otherwise. The std::map merges duplicate names and sorts
 * the result by the converted name.
 */
#include "platform/gdi/FontFamilies.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/FontconfigScope.h"

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <map>

namespace fonts {

std::vector<Family> InstalledFamilies()
{
    std::map<std::string, int> faces;
    FontconfigScope::Untracked([] { return FcInit(); });
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch || !name)
                continue;
            FcBool scalable = FcFalse;
            FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable);
            const std::string face = codepage::Utf8ToGbk(reinterpret_cast<const char*>(name));
            // A name that converts to nothing is skipped rather than listed as an empty face.
            if (face.empty())
                continue;
            // faces[face] starts at 0, and max keeps the larger kind, so a family seen first as a
            // bitmap and later as scalable ends at 4.
            int& type = faces[face];
            type = std::max(type, scalable ? 4 : 1);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::vector<Family> out;
    for (const auto& [face, type] : faces)
        out.push_back({face, type});
    return out;
}

} // namespace fonts
